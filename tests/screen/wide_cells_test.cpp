#include "headless/headless_console.h"
#include "screen/boxes.h"
#include "screen/text_screen.h"
#include "support/char_width.h"
#include "support/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tome {
namespace {

struct WideScreen {
    HeadlessConsole Console{25, true};
    ScreenState Screen;
    WideScreen() {
        DetectVideo(Screen, Console);
        for (int row = 1; row <= 25; ++row)
            WriteAt(Screen, 1, row, 0x07, std::string(80, '.'));
    }
    // Columns from..to of a row of the frame the console was shown: each cell's characters
    // in UTF-8, a tail as '>' (a tail without its left half as '!', which must never show).
    std::string Shown(int row, int from = 1, int to = 12) {
        PresentScreen(Screen);
        const std::vector<Cell>& cells = Console.LastFrame;
        std::string text;
        for (int column = from; column <= to; ++column) {
            auto i = static_cast<std::size_t>((row - 1) * 80 + column - 1);
            const Cell& cell = cells[i];
            if (cell.Kind == CellKind::Tail) {
                bool paired =
                    column > 1 && cells[i - 1].Kind == CellKind::Wide && cells[i - 1].Ch == cell.Ch;
                text += paired ? ">" : "!";
                continue;
            }
            if (cell.Kind == CellKind::Wide &&
                (column == 80 || cells[i + 1].Kind != CellKind::Tail))
                text += "!";
            const char32_t ch = cell.Ch;
            for (char32_t u : CellPoints(ch, Console.LastFrameInfo.Clusters))
                AppendUtf8(text, u);
        }
        return text;
    }
};

// One width function: the columns TextColumns counts are the ones WriteText fills.
TEST(WideCells, TextTakesTheColumnsItsWidthsSay) {
    struct Case {
        const char* Text;
        int Columns;
        const char* Shows; // columns 1 to 12
    } cases[] = {
        {"abc", 3, "abc........."},
        {"中文", 4, "中>文>........"},
        {"a中b", 4, "a中>b........"},
        {"e\u0301x", 2, "e\u0301x.........."}, // a combining mark
        {"\u0301a", 2, " \u0301a.........."},  // a mark with nothing before it
        {"\U0001F468\u200D\U0001F469!", 5, "\U0001F468\u200D>\U0001F469>!......."}, // ZWJ
        {"\U0001F600\uFE0F", 2, "\U0001F600\uFE0F>.........."}, // a variation selector
        {"a\u200Fb\u202E", 2, "ab.........."},                  // bidirectional controls
        {"a\tb\x7F", 4, "a\uFFFDb\uFFFD........"},              // controls
        {"a\xFF"
         "b",
         3, "a\uFFFDb........."},                                 // no UTF-8
        {"\u00E9\u2554\u2557", 3, "\u00E9\u2554\u2557........."}, // code page 437's own
        {"", 0, "............"},
    };
    for (const Case& c : cases) {
        WideScreen s;
        EXPECT_EQ(TextColumns(c.Text), c.Columns) << c.Text;
        EXPECT_EQ(WriteText(s.Screen, 1, 2, 80, 0, 0x1E, c.Text), c.Columns) << c.Text;
        EXPECT_EQ(s.Shown(2), c.Shows) << c.Text;
        EXPECT_EQ(s.Shown(1), "............") << c.Text;
        EXPECT_EQ(s.Shown(3), "............") << c.Text;
    }
}

// A wide character cut by the window's right edge or by the sideways offset shows as a blank
// in the column it would half cover, never as half of itself.
TEST(WideCells, EdgesAndOffsets) {
    struct Case {
        int Column, Width, Offset;
        const char* Text;
        int Written;
        const char* Shows; // columns 1 to 12
    } cases[] = {
        {1, 3, 0, "ab中", 3, "ab ........."},    // straddles the right edge
        {1, 4, 0, "ab中", 4, "ab中>........"},   // just fits
        {1, 5, 0, "中ab", 4, "中>ab........"},   // offset 0
        {1, 5, 1, "中ab", 3, " ab........."},    // offset 1: the first column blank
        {1, 5, 2, "中ab", 2, "ab.........."},    // offset 2: the character gone
        {1, 3, 1, "中文字", 3, " 文>........."}, // cut at both edges, one each
        {1, 4, 1, "中文字", 4, " 文> ........"},
        {3, 4, 1, "e\u0301中x", 3, "..中>x......."}, // the offset takes the marked character
        {1, 2, 0, "\U0001F600\U0001F600", 2, "\U0001F600>.........."},
        {1, 3, 0, "\U0001F600\U0001F600", 3, "\U0001F600> ........."},
        {1, 10, 20, "too short", 0, "............"}, // offset past the end
        {1, 0, 0, "abc", 0, "............"},
    };
    for (const Case& c : cases) {
        WideScreen s;
        EXPECT_EQ(WriteText(s.Screen, c.Column, 2, c.Width, c.Offset, 0x1E, c.Text), c.Written)
            << c.Text << " offset " << c.Offset;
        EXPECT_EQ(s.Shown(2), c.Shows) << c.Text << " offset " << c.Offset;
    }
    // The row's end cuts as the width does, and nothing runs on into the next row.
    WideScreen s;
    EXPECT_EQ(WriteText(s.Screen, 77, 2, 20, 0, 0x07, "ab中文"), 4);
    EXPECT_EQ(s.Shown(2, 75, 80), "..ab中>");
    EXPECT_EQ(WriteText(s.Screen, 80, 3, 5, 0, 0x07, "中"), 1);
    EXPECT_EQ(s.Shown(3, 79, 80), ". ");
    EXPECT_EQ(s.Shown(4, 1, 3), "...");
    EXPECT_EQ(WriteText(s.Screen, 1, 26, 80, 0, 0x07, "off the screen"), 0);
    EXPECT_EQ(WriteText(s.Screen, 81, 1, 80, 0, 0x07, "off the screen"), 0);
}

// Code page 437 bytes and Unicode text on one screen: writing either over half of a wide
// character blanks its other half, and a box gives back what it covered without halves.
TEST(WideCells, MixedWithCodePage437Bytes) {
    struct Case {
        const char* Name;
        void (*Write)(ScreenState&);
        const char* Shows;
    } cases[] = {
        {"bytes over a tail", [](ScreenState& s) { WriteAt(s, 2, 2, 0x07, "x"); }, " x文>ab......"},
        {"bytes over a lead", [](ScreenState& s) { WriteAt(s, 3, 2, 0x07, "\xC9"); },
         "中>\u2554 ab......"},
        {"bytes over both", [](ScreenState& s) { WriteAt(s, 2, 2, 0x07, "xy"); }, " xy ab......"},
        {"chars only", [](ScreenState& s) { WriteChars(s, 4, 2, "z"); }, "中> zab......"},
        {"text over a tail", [](ScreenState& s) { WriteText(s, 2, 2, 1, 0, 0x07, "q"); },
         " q文>ab......"},
        {"wide over a tail", [](ScreenState& s) { WriteText(s, 2, 2, 2, 0, 0x07, "字"); },
         " 字> ab......"},
        {"attributes keep both halves", [](ScreenState& s) { PaintAttr(s, 2, 2, 0x4F, 1); },
         "中>文>ab......"},
        {"box over half of each",
         [](ScreenState& s) {
             std::vector<Cell> saved;
             SaveArea(s, 2, 1, 3, 3, saved);
             FillArea(s, 2, 1, 3, 3, 15, 1, 0xB0);
             RestoreArea(s, 2, 1, 3, 3, saved);
         },
         "    ab......"},
    };
    for (const Case& c : cases) {
        WideScreen s;
        WriteText(s.Screen, 1, 2, 80, 0, 0x1E, "中文ab");
        c.Write(s.Screen);
        EXPECT_EQ(s.Shown(2), c.Shows) << c.Name;
    }
}

TEST(WideCells, EveryCodePage437CodeHasACellOfItsOwnAndComesBack) {
    std::set<char32_t> seen;
    for (int c = 0; c < 256; ++c) {
        auto code = static_cast<std::uint8_t>(c);
        Cell cell = Cp437Cell(code, 0x07);
        EXPECT_TRUE(seen.insert(cell.Ch).second) << c;
        EXPECT_EQ(Cp437Of(cell), code);
        EXPECT_EQ(cell.Kind, CellKind::Narrow);
    }
    EXPECT_EQ(Cp437Cell(0xC9, 0x07).Ch, U'\u2554');
    EXPECT_EQ(Cp437Cell(0, 0x07).Ch, U'\0'); // not the blank of code 32
    EXPECT_EQ(Cp437Of(Cell{U'中', 0x07, CellKind::Wide}), '?');
}

// A cluster is kept once however often it is written, and the table stops at its bound:
// further new clusters show their base character alone.
TEST(WideCells, TheClusterTableIsBounded) {
    WideScreen s;
    for (int i = 0; i < 3; ++i)
        WriteText(s.Screen, 1 + i, 1, 1, 0, 0x07, "e\u0301");
    EXPECT_EQ(s.Screen.Clusters.Numbers.size(), 1u);
    std::string text;
    for (std::size_t i = 0; i <= MaxClusters; ++i) {
        text.clear();
        AppendUtf8(text, static_cast<char32_t>(0x4E00 + i));
        text += "\u0301";
        WriteText(s.Screen, 1, 2, 2, 0, 0x07, text);
    }
    EXPECT_EQ(s.Screen.Clusters.Numbers.size(), MaxClusters);
    EXPECT_EQ(s.Screen.Clusters.Starts.size(), MaxClusters + 1);
    EXPECT_EQ(ScreenCellAt(s.Screen, 1, 2).Ch, static_cast<char32_t>(0x4E00 + MaxClusters));
    EXPECT_EQ(ScreenCellAt(s.Screen, 1, 2).Kind, CellKind::Wide);
    EXPECT_EQ(s.Shown(1, 1, 3), "e\u0301e\u0301e\u0301");
}

} // namespace
} // namespace tome
