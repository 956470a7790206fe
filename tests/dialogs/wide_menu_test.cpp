// The contents menu of a wide document: levels, cut labels, scrolling, letters in any script.
#include "dialogs/contents_menu.h"
#include "dialogs/wide_menu.h"
#include "fixture/test_reader.h"
#include "support/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tome::test {
namespace {

// A document whose entry k opens section k, which starts at line 3k - 2.
WideFields MenuFields(std::vector<WideMenuItem> items) {
    WideFields fields;
    fields.Title = "Книга";
    for (std::size_t k = 0; k < items.size(); ++k) {
        items[k].Section = static_cast<std::uint32_t>(k + 1);
        fields.Sections.push_back(static_cast<std::uint32_t>(3 * k + 1));
    }
    fields.Menu = std::move(items);
    return fields;
}

std::vector<std::string> TextLines(std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t n = 1; n <= count; ++n)
        lines.push_back("Строка " + std::to_string(n));
    return lines;
}

// count entries "Entry 0001" and on, all of level 1.
std::vector<WideMenuItem> NumberedEntries(int count) {
    std::vector<WideMenuItem> items;
    for (int k = 1; k <= count; ++k) {
        std::string number = std::to_string(k);
        items.push_back({1, 0, "Entry " + std::string(4 - number.size(), '0') + number});
    }
    return items;
}

// The console's last frame: the menu as it stood when it read its last key.
const Cell& Shown(const TestReader& t, int column, int row) {
    const int columns = t.Console.LastFrameInfo.Columns;
    return t.Console.LastFrame[static_cast<std::size_t>((row - 1) * columns + column - 1)];
}

// The characters of the last frame's row from column on, count columns, as UTF-8.
std::string ShownUtf8(const TestReader& t, int column, int row, int count) {
    std::string text;
    for (int c = column; c < column + count; ++c) {
        const Cell& cell = Shown(t, c, row);
        if (cell.Kind != CellKind::Tail)
            AppendUtf8(text, cell.Ch);
    }
    return text;
}

// The row of the frame where the entry's label begins after its indent, or 0.
int RowOf(const TestReader& t, const std::string& label) {
    const int columns = t.Console.LastFrameInfo.Columns;
    for (int row = 1; row <= t.Console.LastFrameInfo.Rows; ++row)
        if (ShownUtf8(t, 1, row, columns).find(label) != std::string::npos)
            return row;
    return 0;
}

// Starts the reader on its page, then opens the menu on the keys queued.
// Starts the reader on its menu: a document of two entries or more opens on it, one of a
// single entry has it opened here.
bool OpenMenu(TestReader& t) {
    if (!t.Start())
        return false;
    if (PageMenuCount(t.Session) < 2)
        ContentsMenu(t.Session, t.Session.Menu);
    return true;
}

TEST(WideMenu, LevelsIndentsAndCutLabels) {
    std::string chinese;
    for (int k = 0; k < 40; ++k)
        chinese += "\u4E2D"; // 80 columns
    std::string chineseCut;
    for (int k = 0; k < 37; ++k)
        chineseCut += "\u4E2D";
    chineseCut += "\u2026"; // 74 columns and the ellipsis
    const std::string longLabel(74, 'x');
    struct Case {
        const char* What;
        std::vector<WideMenuItem> Items;
        std::uint8_t Columns;
        int Entry;            // the entry looked at, from 1
        int Column;           // where its label begins
        std::string Expected; // what stands there, up to the block's right edge
    };
    const std::vector<WideMenuItem> levels = {
        {1, 0, "Глава первая"}, {2, 0, "Раздел"}, {3, 0, "Пункт"}, {2, 0, "Ελληνικά"}};
    // The block is 12 columns wide, centred: from column 1 + (80 - 12 + 1) / 2 = 35.
    const Case cases[] = {
        {"level 1 at the block's left", levels, 80, 1, 35, "Глава первая"},
        {"level 2 indented by 2", levels, 80, 2, 37, "Раздел    "},
        {"level 3 indented by 4", levels, 80, 3, 39, "Пункт   "},
        {"level 2 again", levels, 80, 4, 37, "Ελληνικά  "},
        // 74 columns at level 3 need 78: the block keeps 76 columns from column 3.
        {"cut where the menu is too narrow",
         {{1, 0, "a"}, {3, 0, longLabel}},
         80,
         2,
         7,
         std::string(71, 'x') + "\u2026"},
        {"whole where it is wide enough", {{1, 0, "a"}, {3, 0, longLabel}}, 120, 2, 26, longLabel},
        {"wide characters cut whole", {{1, 0, chinese}}, 80, 1, 3, chineseCut + " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TestReader t(MenuFields(c.Items), TextLines(40));
        if (c.Columns != 80)
            t.Console.PushResize(25, c.Columns);
        t.Char(KeyEsc);
        ASSERT_TRUE(OpenMenu(t));
        ASSERT_EQ(t.Session.Screen.Columns, c.Columns);
        const int row = RowOf(t, c.Expected);
        ASSERT_NE(row, 0);
        EXPECT_EQ(ShownUtf8(t, c.Column, row, TextColumns(c.Expected)), c.Expected);
        // The indent before the label is blank in the menu's colours.
        EXPECT_EQ(Shown(t, c.Column - 1, row).Ch, U' ');
        EXPECT_EQ(Shown(t, c.Column - 1, row).Attr, 0x1F);
        EXPECT_EQ(Shown(t, c.Column, row).Attr, c.Entry == 1 ? 0x30 : 0x1F);
    }
}

TEST(WideMenu, HeadingsStyleAndPrompt) {
    struct Case {
        bool Colour;
        std::uint8_t Style, Foreground, Background, Highlight, StyleAfter;
    };
    const Case cases[] = {
        {true, 1, 15, 1, 0x30, 1}, {true, 2, 7, 0, 0x30, 2},   {true, 3, 15, 4, 0x70, 3},
        {true, 9, 15, 1, 0x30, 1}, {false, 2, 15, 0, 0x70, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.Colour ? "colour" : "mono") << " style " << int(c.Style));
        WideFields fields = MenuFields({{1, 0, "Один"}, {1, 0, "Два"}, {1, 0, "Три"}});
        fields.MenuStyle = c.Style;
        fields.Headings = {"Содержание", "", "Выберите"};
        TestReader t(fields, TextLines(20), 25, c.Colour);
        t.Char(KeyEsc);
        ASSERT_TRUE(OpenMenu(t));
        const std::uint8_t normal = MakeAttr(c.Foreground, c.Background);
        EXPECT_EQ(Shown(t, 1, 1), (Cp437Cell(0xDA, normal)));
        EXPECT_EQ(Shown(t, 80, 25), (Cp437Cell(0xD9, normal)));
        // "Содержание" is 10 columns: centred from column 36, in yellow.
        EXPECT_EQ(ShownUtf8(t, 36, 1, 10), "Содержание");
        EXPECT_EQ(Shown(t, 36, 1).Attr, MakeAttr(14, c.Background));
        EXPECT_EQ(Cp437Of(Shown(t, 35, 1)), 0xC4);
        EXPECT_EQ(ShownUtf8(t, 37, 3, 8), "Выберите");
        // Three entries on rows 12 to 14, as the classic menu's; the first highlighted.
        EXPECT_EQ(ShownUtf8(t, 39, 12, 4), "Один");
        EXPECT_EQ(Shown(t, 39, 12).Attr, c.Highlight);
        EXPECT_EQ(ShownUtf8(t, 39, 14, 3), "Три");
        EXPECT_EQ(Shown(t, 39, 14).Attr, normal);
        EXPECT_EQ(ShownUtf8(t, 18, 24, 32), "Use arrow keys or type letters: ");
        EXPECT_EQ(t.Console.LastFrameInfo.CursorColumn, 50);
        EXPECT_EQ(t.Console.LastFrameInfo.CursorRow, 24);
        EXPECT_EQ(t.Wide.Fields.MenuStyle, c.StyleAfter);
    }
}

TEST(WideMenu, ScrollsWithTheSelectionInView) {
    struct Case {
        std::uint8_t Rows;
        std::vector<std::uint8_t> Keys;
        int Selected, Top; // the selected entry and the first shown
    };
    using namespace scan;
    // 40 entries: 18 rows of them on 25 rows, 3 on 10.
    const Case cases[] = {
        {25, {}, 1, 1},
        {25, {PgDn}, 19, 19},
        {25, {PgDn, PgDn}, 37, 23},
        {25, {PgDn, PgDn, PgDn}, 40, 23},
        {25, {End}, 40, 23},
        {25, {End, Home}, 1, 1},
        {25, {Up}, 40, 23}, // round from the first to the last
        {25, {End, Down}, 1, 1},
        {25, {PgDn, PgUp}, 1, 1},
        {25, {End, PgUp}, 22, 5},
        {10, {PgDn}, 4, 4},
        {10, {Down, Down, Down}, 4, 2},
        {10, {End}, 40, 38},
        {10, {End, PgUp}, 37, 35},
        {10, {End, Home}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Rows) << " rows, " << c.Keys.size() << " keys");
        TestReader t(MenuFields(NumberedEntries(40)), TextLines(130), c.Rows);
        for (std::uint8_t key : c.Keys)
            t.Scan(key);
        t.Char(KeyEsc);
        ASSERT_TRUE(OpenMenu(t));
        EXPECT_EQ(t.Session.Menu.MenuSelection, c.Selected);
        const int shown = c.Rows == 25 ? 18 : 3;
        const int left = 1 + (80 - 10 + 1) / 2;
        for (int k = 0; k < shown; ++k) {
            const int e = c.Top + k;
            std::string label = NumberedEntries(40)[static_cast<std::size_t>(e - 1)].Label;
            EXPECT_EQ(ShownUtf8(t, left, 5 + k, 10), label) << "row " << 5 + k;
            EXPECT_EQ(Shown(t, left, 5 + k).Attr, e == c.Selected ? 0x30 : 0x1F) << label;
        }
        // Marks beside the block tell of entries above and below it.
        EXPECT_EQ(Cp437Of(Shown(t, left + 10, 5)), c.Top > 1 ? 0x1E : ' ');
        EXPECT_EQ(Cp437Of(Shown(t, left + 10, 4 + shown)), c.Top + shown <= 40 ? 0x1F : ' ');
    }
}

TEST(WideMenu, TypedLettersPickInAnyScriptCaseBlind) {
    struct Case {
        std::vector<std::string> Labels;
        std::string Typed;
        int Selected;
    };
    const std::vector<std::string> russian = {"Альфа", "Бета", "Гамма", "бублик"};
    const std::vector<std::string> greek = {"Αλφα", "Βήτα", "Γάμμα", "ωμέγα"};
    const Case cases[] = {
        {russian, "б", 2},
        {russian, "бу", 4},
        {russian, "БУБ", 4},
        {russian, "гАм", 3},
        {russian, "яб", 1},    // a first letter that begins no label: the selection stays
        {russian, "бz", 2},    // a tie: the lower number wins
        {russian, "бу\bе", 2}, // Backspace, then a new second letter
        {greek, "β", 2},       // typed as the code of ß, yet still β
        {greek, "Ω", 4},
        {greek, "γά", 3},
        {{"Straße", "Strom"}, "STRASS", 1},
        {{"日本語", "中文"}, "中", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.Typed + "\"");
        std::vector<WideMenuItem> items;
        for (const std::string& label : c.Labels)
            items.push_back({1, 0, label});
        TestReader t(MenuFields(items), TextLines(20));
        t.TypeUtf8(c.Typed);
        t.Char(KeyEsc);
        ASSERT_TRUE(OpenMenu(t));
        EXPECT_EQ(t.Session.Menu.MenuSelection, c.Selected);
    }
}

TEST(WideMenu, TypedLettersAreEchoedAndRubbedOut) {
    TestReader t(MenuFields({{1, 0, "Альфа"}, {1, 0, "中文"}}), TextLines(20));
    t.TypeUtf8("中аб\b");
    t.Char(KeyEsc);
    ASSERT_TRUE(OpenMenu(t));
    EXPECT_EQ(t.Session.Menu.TypedLetters, "中а");
    EXPECT_EQ(ShownUtf8(t, 50, 24, 5), "中а  ");
    EXPECT_EQ(t.Console.LastFrameInfo.CursorColumn, 53);

    // Twenty characters are kept; the 21st is not.
    TestReader many(MenuFields({{1, 0, "Альфа"}, {1, 0, "Бета"}}), TextLines(20));
    std::string typed;
    for (int k = 0; k < 21; ++k)
        typed += "ж";
    many.TypeUtf8(typed);
    many.Char(KeyEsc);
    ASSERT_TRUE(OpenMenu(many));
    EXPECT_EQ(many.Session.Menu.TypedLetters.Size(), 40u);
}

TEST(WideMenu, EnterShowsTheEntrysSection) {
    WideFields fields = MenuFields({{1, 0, "Один"}, {2, 0, "Два"}, {1, 0, "Три"}});
    fields.Menu[2].Section = 2; // two entries may open one section
    TestReader t(fields, TextLines(40));
    t.Scan(scan::Down);
    t.Char(KeyEnter);
    ASSERT_TRUE(OpenMenu(t));
    EXPECT_EQ(t.Session.View.FirstShownLine, 4u);
    EXPECT_EQ(t.RowUtf8(2).substr(0, std::string("Строка 4 ").size()), "Строка 4 ");
    EXPECT_GT(t.Session.Screen.CursorStart, t.Session.Screen.CursorEnd);

    t.Scan(scan::End);
    t.Char(KeyEnter);
    EXPECT_EQ(ContentsMenu(t.Session, t.Session.Menu), MenuEnd::Picked);
    EXPECT_EQ(t.Session.Menu.MenuSelection, 3);
    EXPECT_EQ(t.Session.View.FirstShownLine, 4u);

    // Esc keeps the page; the menu opens again on the entry last highlighted.
    t.Scan(scan::Up);
    t.Char(KeyEsc);
    EXPECT_EQ(ContentsMenu(t.Session, t.Session.Menu), MenuEnd::Kept);
    EXPECT_EQ(t.Session.View.FirstShownLine, 4u);
    EXPECT_EQ(t.Session.Menu.MenuSelection, 2);
}

TEST(WideMenu, ANewSizeDrawsTheMenuAgain) {
    TestReader t(MenuFields(NumberedEntries(40)), TextLines(130));
    t.Scan(scan::End);
    t.Console.PushResize(10, 100);
    t.Char(KeyEsc);
    ASSERT_TRUE(OpenMenu(t));
    EXPECT_EQ(t.Console.LastFrameInfo.Rows, 10);
    EXPECT_EQ(t.Console.LastFrameInfo.Columns, 100);
    const int left = 1 + (100 - 10 + 1) / 2;
    // Three rows of entries, the last of them the selection.
    EXPECT_EQ(ShownUtf8(t, left, 7, 10), "Entry 0040");
    EXPECT_EQ(Shown(t, left, 7).Attr, 0x30);
    EXPECT_EQ(ShownUtf8(t, left, 5, 10), "Entry 0038");
    EXPECT_EQ(Cp437Of(Shown(t, 100, 10)), 0xD9);
    EXPECT_EQ(ShownUtf8(t, 18 + 10, 9, 32), "Use arrow keys or type letters: ");
}

// The keys draw only the entries they change or the view they scroll to: the same for a menu
// of 2,000 entries as for one of 4,000.
TEST(WideMenu, KeysDrawWhatIsShownNotTheWholeMenu) {
    auto drawn = [](int count) {
        TestReader t(MenuFields(NumberedEntries(count)), TextLines(10));
        for (int k = 0; k < 30; ++k)
            t.Scan(scan::Down);
        for (int k = 0; k < 5; ++k)
            t.Scan(scan::PgDn);
        t.Scan(scan::End);
        t.Scan(scan::Home);
        t.Char(KeyEsc);
        EXPECT_TRUE(OpenMenu(t));
        EXPECT_EQ(t.Session.Menu.MenuSelection, 1);
        return t.Session.Menu.EntriesDrawn;
    };
    const std::uint32_t small = drawn(2000);
    EXPECT_EQ(drawn(4000), small);
    EXPECT_LE(small, 18u * 38); // at most a view for each key
}

TEST(WideMenu, TwoThousandEntriesPickByLetter) {
    std::vector<WideMenuItem> items = NumberedEntries(2000);
    items[1499].Label = "Ёлка";
    TestReader t(MenuFields(items), TextLines(6001));
    t.TypeUtf8("ё");
    t.Char(KeyEnter);
    ASSERT_TRUE(OpenMenu(t));
    EXPECT_EQ(t.Session.Menu.MenuSelection, 1500);
    EXPECT_EQ(t.Session.View.FirstShownLine, 3u * 1499 + 1);
}

TEST(WideMenu, NoEntriesShowsThePage) {
    TestReader t(WideFields{}, TextLines(5));
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(ContentsMenu(t.Session, t.Session.Menu), MenuEnd::Kept);
    EXPECT_EQ(t.RowUtf8(2).substr(0, std::string("Строка 1").size()), "Строка 1");
}

} // namespace
} // namespace tome::test
