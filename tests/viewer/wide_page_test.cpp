/*
 * Checks how wide documents, UTF-8 text with elements among the characters, come out on an
 * 80-column screen. The first two tests call DrawLine on a reader that was never started, which
 * isolates one row; the rest call Start and read the page, two of them after queued keys have run.
 * Rows come back as UTF-8, so their length in bytes is not their width, and TextColumns measures
 * them where the width matters.
 */
#include "fixture/test_reader.h"
#include "fixture/wide_element.h"
#include "page/page_drawing.h"
#include "viewer/startup.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

std::string Blanks(std::size_t count) {
    return std::string(count, ' ');
}

// A row of a one-line wide document drawn at a margin and a column offset.
struct WideLineCase {
    const char* What;
    std::string Line;
    std::uint8_t Margin;
    std::uint16_t Offset;
    std::string Expected; // the whole row, 80 columns
};

TEST(WideDrawLine, CharactersWidthsAndEdges) {
    const std::string han = "\u4E2D"; // 中, two columns
    // Blanks fill each row to 80 columns, not bytes: "привет" is 12 bytes but 6 columns, so 74
    // follow. A wide character is never shown by half: where an edge cuts it, its remaining column
    // is blank.
    const WideLineCase cases[] = {
        {"Cyrillic", "привет", 0, 0, "привет" + Blanks(74)},
        {"margin", "Ελλάδα", 2, 0, "  Ελλάδα" + Blanks(72)},
        {"wide characters", han + han, 0, 0, han + han + Blanks(76)},
        // 79 narrow columns, then a wide character that would need columns 80 and 81.
        {"wide character over the right edge", std::string(79, 'x') + han, 0, 0,
         std::string(79, 'x') + " "},
        {"wide character over the left edge", han + "ab", 0, 1, " ab" + Blanks(77)},
        {"combining mark stays with its letter", "e\u0301t\u00E9", 0, 0,
         "e\u0301t\u00E9" + Blanks(77)},
        {"tab", "a" + Element(WideKind::Tab) + "b", 0, 0, "a" + Blanks(8) + "b" + Blanks(70)},
        {"elements take no column",
         Element(WideKind::BoldStart) + "b" + Element(WideKind::BoldEnd) +
             Element(WideKind::HiddenMark) + Element(WideKind::LinkStart, "https://x") + "l" +
             Element(WideKind::LinkEnd),
         0, 0, "bl" + Blanks(78)},
        {"tilde shows as itself", "a~b", 0, 0, "a~b" + Blanks(77)},
    };
    for (const WideLineCase& c : cases) {
        WideFields fields;
        fields.Margin = c.Margin;
        TestReader reader(fields, {c.Line});
        reader.Session.View.ColumnOffset = c.Offset;
        DrawLine(reader.Session, 1, 2);
        EXPECT_EQ(reader.RowUtf8(2), c.Expected) << c.What;
    }
}

TEST(WideDrawLine, StylesTakeTheStyleColourUntilTheyEnd) {
    TestReader reader(WideFields{}, {"a" + Element(WideKind::CodeStart) + "bc" +
                                     Element(WideKind::CodeEnd) + "d"});
    // The elements take no column, so "abcd" stands in columns 1 to 4 and the style covers columns
    // 2 and 3.
    DrawLine(reader.Session, 1, 2);
    const ViewState& view = reader.Session.View;
    EXPECT_EQ(reader.AttrAt(1, 2), view.TextColour);
    EXPECT_EQ(reader.AttrAt(2, 2), view.StyleColour);
    EXPECT_EQ(reader.AttrAt(3, 2), view.StyleColour);
    EXPECT_EQ(reader.AttrAt(4, 2), view.TextColour);
}

TEST(WideDrawLine, SidewaysReachIsTheWidestLineSeen) {
    std::vector<std::string> lines = {std::string(300, 'a'), "b"};
    TestReader reader(WideFields{}, lines);
    reader.Start();
    // Sixty steps ask for 480 columns, well past the reach. The offset must stop at 300 - 80 =
    // 220, which is no multiple of eight, so the last step that moves is a shortened one: 27 steps
    // reach 216.
    for (int k = 0; k < 60; ++k)
        reader.Char('\t'); // eight columns right
    reader.RunKeys();
    // 300 columns on an 80-column row: the line's last column shows in the row's last cell.
    EXPECT_EQ(reader.Session.View.ColumnOffset, 220);
    // A larger offset would leave blanks at the end of this row.
    EXPECT_EQ(reader.RowUtf8(2), std::string(80, 'a'));
}

// The title is 47 columns, the label 50 with its "§-" and the keys 16: 113 in all for a row of 80,
// so the texts have to give way.
TEST(WideBars, TitleAndLabelShareTheTopBar) {
    WideFields fields;
    fields.Sections = {1};
    fields.Menu = {{1, 1, "Введение в предмет, очень длинная глава о многом"}};
    fields.Title = "Руководство пользователя по всем вещам на свете";
    TestReader reader(fields, {"x"});
    reader.Start();
    std::string top = reader.RowUtf8(1);
    // Both cut with an ellipsis; the label keeps at least 24 columns; the keys stay.
    EXPECT_NE(top.find("Руководство"), std::string::npos) << top;
    EXPECT_NE(top.find("\u00A7-Введение"), std::string::npos) << top;
    EXPECT_NE(top.find("\u2026"), std::string::npos) << top;
    EXPECT_NE(top.find(" <I>nfo, <M>enu "), std::string::npos) << top;
    EXPECT_EQ(TextColumns(top), 80);
}

// The 42 columns from 23 to 64 leave 35 beside the label; half of that, rounded down, is 17, and
// 23 + 17 = 40. Cells counts from 0, so column 40 of row 1 is index 39.
TEST(WideBars, ShortTitleAndLabelStandWhereTheClassicBarHasThem) {
    WideFields fields;
    fields.Sections = {1};
    fields.Menu = {{1, 1, "Глава"}};
    fields.Title = "Книга";
    TestReader reader(fields, {"x"});
    reader.Start();
    std::string top = reader.RowUtf8(1);
    EXPECT_EQ(top.substr(0, std::string("Книга").size()), "Книга");
    // "§-Глава" is 7 columns, centred in columns 23 to 64: from column 40.
    EXPECT_EQ(reader.Session.Screen.Cells[39].Ch, U'\u00A7');
}

TEST(WideBars, LargeDocumentsWidenTheLineNumber) {
    // A million is the smallest count with seven digits, two more than the five columns the number
    // takes in the classic bar.
    std::vector<std::string> lines(1'000'000, "x");
    TestReader reader(WideFields{}, std::move(lines));
    reader.Start();
    reader.Scan(79); // End
    reader.RunKeys();
    std::string bottom = reader.RowUtf8(25);
    EXPECT_NE(bottom.find("1000000 100%"), std::string::npos) << bottom;
    // The wider number must not push the bar past the edge of the row.
    EXPECT_EQ(TextColumns(bottom), 80);
}

} // namespace
} // namespace tome::test
