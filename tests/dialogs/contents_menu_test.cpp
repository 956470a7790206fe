// The contents menu: layouts, colours, keys, typed letters, and what it leaves behind.
#include "dialogs/contents_menu.h"
#include "fixture/pc_keys.h"
#include "fixture/test_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tome::test {
namespace {

// Runs the contents menu on a test console and compares the frames it shows and the state it
// leaves. A test builds a DocumentPlan, queues keys, and lets Start or OpenMenu consume them;
// since Start opens the menu itself for two entries or more, the key that closes it must be queued
// beforehand. Shown and ShownText read the console's last frame, which still holds the menu, while
// RowText and Session show the reader after the menu has closed.
constexpr std::string_view Prompt = "Use arrow keys or type letters: ";

// count sections, section k starting at line 3k - 2; labels from makeLabel(k).
template <typename MakeLabel> DocumentPlan MenuDocument(int count, MakeLabel makeLabel) {
    DocumentPlan plan;
    plan.Title = "Menu test";
    for (int k = 1; k <= count; ++k) {
        plan.Labels.push_back(makeLabel(k));
        plan.Sections.push_back(static_cast<std::uint16_t>(3 * k - 2));
    }
    for (int n = 1; n <= 3 * count + 30; ++n)
        plan.Lines.push_back("Text line " + std::to_string(n));
    return plan;
}

// "L07" followed by dashes up to the given width, so every label is told apart by its start.
DocumentPlan NumberedMenu(int count, int width) {
    return MenuDocument(count, [width](int k) {
        // The number always takes two digits up to 99, so entry 7 at width 10 is "L07-------". A
        // width below 3 would cut into the number.
        std::string label = (k < 10 ? "L0" : "L") + std::to_string(k);
        label.resize(static_cast<std::size_t>(width), '-');
        return label;
    });
}

DocumentPlan FruitMenu(std::vector<std::string> labels) {
    // The lambda may hold the labels by reference, because MenuDocument calls it only before
    // returning. Its k counts from 1, the vector from 0.
    return MenuDocument(static_cast<int>(labels.size()),
                        [&](int k) { return labels[static_cast<std::size_t>(k - 1)]; });
}

// The console's last frame: the menu as it stood when it read its last key.
Cell Shown(const TestReader& t, int column, int row) {
    // Columns and rows count from 1 on a screen 80 wide: column 18 of row 24 is cell 23 * 80 + 17
    // = 1857.
    return t.Console.LastFrame[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
}

std::string ShownText(const TestReader& t, int column, int row, std::size_t length) {
    std::string text;
    for (std::size_t k = 0; k < length; ++k)
        text += static_cast<char>(Cp437Of(Shown(t, column + static_cast<int>(k), row)));
    return text;
}

// Opens the menu on a started reader with the given keys and Esc after them.
void OpenMenu(TestReader& t, const std::vector<Key>& keys) {
    for (Key key : keys)
        t.Console.Push(key);
    // Without a closing key after the given ones the menu would go on waiting for input. Esc
    // leaves the selection as the keys made it, so the tests can read it afterwards.
    t.Char(KeyEsc);
    ContentsMenu(t.Session, t.Session.Menu);
}

Key Scan(std::uint8_t code) {
    return Key{true, code};
}
Key Char(std::uint8_t code) {
    return Key{false, code};
}

TEST(ContentsMenu, Layouts) {
    // Starts holds the screen column where each menu column's labels begin, and Top the row above
    // the first entry. First and SecondLast are the last entries of the first and second menu
    // columns: 17 entries with First 9 put 1 to 9 on the left and 10 to 17 on the right.
    struct Case {
        int Count, Width;
        std::vector<int> Starts;
        int Top, First, SecondLast, ShownWidth;
        int Rows = 25; // on 24 rows the block is centred one row higher
    };
    // The counts sit on both sides of each change of layout: 15 entries still make one column and
    // 16 make two, 30 make two and 31 make three. In three columns labels wider than 22 are cut to
    // 22.
    const Case cases[] = {
        {2, 10, {36}, 11, 2, 2, 10},
        {15, 10, {36}, 6, 15, 15, 10},
        {16, 40, {1, 41}, 9, 8, 16, 40},
        {17, 12, {15, 55}, 9, 9, 17, 12},
        {30, 20, {11, 51}, 6, 15, 30, 20},
        {31, 10, {12, 36, 60}, 8, 11, 21, 10},
        {31, 30, {6, 30, 54}, 8, 11, 21, 22},
        {56, 40, {6, 30, 54}, 4, 19, 38, 22},
        {56, 40, {6, 30, 54}, 4, 19, 38, 22, 50},
        {2, 10, {36}, 10, 2, 2, 10, 24},
        {15, 10, {36}, 5, 15, 15, 10, 24},
        {30, 20, {11, 51}, 5, 15, 30, 20, 24},
        {56, 40, {6, 30, 54}, 3, 19, 38, 22, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Count << " entries of width " << c.Width << " on " << c.Rows << " rows");
        TestReader t(NumberedMenu(c.Count, c.Width), static_cast<std::uint8_t>(c.Rows));
        t.Char(KeyEsc);
        ASSERT_TRUE(t.Start()); // two entries or more: the menu comes first

        for (int e = 1; e <= c.Count; ++e) {
            int column = e <= c.First ? 0 : (e <= c.SecondLast ? 1 : 2);
            // Place is the entry's position within its column, from 1. For entry 22 of 31, column
            // is 2 and place 22 - 21 = 1, so it is looked for at column 60, row 9.
            int place = e - (column == 0 ? 0 : (column == 1 ? c.First : c.SecondLast));
            int x = c.Starts[static_cast<std::size_t>(column)];
            std::string label(MenuLabel(t.Session.Image, static_cast<std::size_t>(e)));
            // The label is read from the image after the start, by which time it has been cut to
            // the width shown.
            ASSERT_EQ(label.size(), static_cast<std::size_t>(c.ShownWidth));
            EXPECT_EQ(ShownText(t, x, c.Top + place, label.size()), label) << "entry " << e;
            // The high half of an attribute is the background: 0x30 is black on cyan for the
            // highlighted entry, 0x1F white on blue for the others.
            EXPECT_EQ(Shown(t, x, c.Top + place).Attr, e == 1 ? 0x30 : 0x1F) << "entry " << e;
        }
        EXPECT_EQ(t.Session.View.LabelWidth, c.ShownWidth);
        // Back on the page the top bar shows entry 1's label, cut where the menu cut it.
        std::string label(MenuLabel(t.Session.Image, 1));
        // The label and the two characters before it are centred in 42 columns from column 23. A
        // label of 10 starts at 23 + 30 / 2 = 38, and one of 40 fills the field exactly and starts
        // at 23.
        int start = 23 + (42 - static_cast<int>(label.size()) - 2) / 2;
        EXPECT_EQ(t.RowText(1).substr(static_cast<std::size_t>(start - 1), label.size() + 2),
                  "\x15-" + label);
    }
}

TEST(ContentsMenu, ColoursFrameHeadingsAndPrompt) {
    struct Case {
        bool Colour;
        std::uint8_t Style, Rows, Foreground, Background, Highlight, StyleAfter;
    };
    // On a colour screen style 0 looks like style 1 but stays 0 in the header, while 7 is replaced
    // there by 1. Both monochrome cases show 15 on 0, and even style 9 is left as it was.
    const Case cases[] = {
        {true, 1, 25, 15, 1, 0x30, 1},  {true, 2, 25, 7, 0, 0x30, 2},
        {true, 3, 25, 15, 4, 0x70, 3},  {true, 0, 25, 15, 1, 0x30, 0},
        {true, 7, 50, 15, 1, 0x30, 1},  {false, 2, 25, 15, 0, 0x70, 2},
        {false, 9, 43, 15, 0, 0x70, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Colour ? "colour" : "monochrome") << ", style "
                                        << int(c.Style) << ", " << int(c.Rows) << " rows");
        DocumentPlan plan = FruitMenu({"Apple", "Banana", "Berry"});
        plan.MenuStyle = c.Style;
        plan.Headings = {"Contents", "", "Pick one"};
        TestReader t(plan, c.Rows, c.Colour);
        t.Char(KeyEsc);
        ASSERT_TRUE(t.Start());
        const std::uint8_t normal = MakeAttr(c.Foreground, c.Background);
        const int rows = c.Rows;

        // In code page 437 0xDA, 0xBF, 0xC0 and 0xD9 are the corners of a single-line frame, 0xB3
        // its upright and 0xC4 its level line.
        EXPECT_EQ(Shown(t, 1, 1), (Cp437Cell(0xDA, normal)));
        EXPECT_EQ(Shown(t, 80, 1), (Cp437Cell(0xBF, normal)));
        EXPECT_EQ(Shown(t, 1, rows), (Cp437Cell(0xC0, normal)));
        EXPECT_EQ(Shown(t, 80, rows), (Cp437Cell(0xD9, normal)));
        EXPECT_EQ(Shown(t, 80, rows / 2), (Cp437Cell(0xB3, normal)));
        EXPECT_EQ(Shown(t, 40, rows - 2), (Cell{' ', normal}));
        // Headings centred on rows 1 to 3 in yellow; an empty one leaves the frame line.
        EXPECT_EQ(ShownText(t, 37, 1, 8), "Contents");
        EXPECT_EQ(Shown(t, 37, 1).Attr, MakeAttr(14, c.Background));
        // The heading's 8 letters take columns 37 to 44, and the frame line runs right up to them
        // with no blank between.
        EXPECT_EQ(Cp437Of(Shown(t, 36, 1)), 0xC4);
        EXPECT_EQ(Cp437Of(Shown(t, 2, 2)), ' ');
        EXPECT_EQ(ShownText(t, 37, 3, 8), "Pick one");
        // Three entries about row 13 whatever the screen's height, entry 1 highlighted.
        EXPECT_EQ(ShownText(t, 38, 12, 6), "Apple ");
        EXPECT_EQ(Shown(t, 38, 12).Attr, c.Highlight);
        // Labels are padded to the longest, the 6 letters of Banana, hence the blank after Berry.
        // A block 6 wide centred in 80 columns starts at 38.
        EXPECT_EQ(ShownText(t, 38, 14, 6), "Berry ");
        EXPECT_EQ(Shown(t, 38, 14).Attr, normal);
        EXPECT_EQ(ShownText(t, 18, rows - 1, Prompt.size()), Prompt);
        EXPECT_EQ(Shown(t, 18, rows - 1).Attr, normal);
        // The prompt starts at column 18 and is 32 characters long, so the cursor waits at column
        // 50, where typed letters will appear.
        EXPECT_EQ(t.Console.LastFrameInfo.CursorColumn, 50);
        EXPECT_EQ(t.Console.LastFrameInfo.CursorRow, rows - 1);
        // A cursor whose start line is not below its end line is visible. The hidden one, checked
        // after Esc, has its start greater than its end.
        EXPECT_LE(t.Console.LastFrameInfo.CursorStart, t.Console.LastFrameInfo.CursorEnd);
        EXPECT_TRUE(t.Console.LastFrameInfo.BlinkOff || !c.Colour);
        EXPECT_EQ(HeaderByte(t.Session.Image, MenuStyleOffset), c.StyleAfter);
        // Esc: the page as it was, the cursor hidden again.
        EXPECT_EQ(t.Session.View.FirstShownLine, 1);
        EXPECT_EQ(t.RowText(2).substr(0, 11), "Text line 1");
        EXPECT_GT(t.Session.Screen.CursorStart, t.Session.Screen.CursorEnd);
    }
}

TEST(ContentsMenu, ArrowKeys) {
    struct Case {
        int Count, From;
        Key Keystroke;
        int To;
    };
    const Key home = Scan(scan::Home), end = Scan(scan::End), up = Scan(scan::Up),
              down = Scan(scan::Down), left = Scan(scan::Left), right = Scan(scan::Right);
    // Left and right keep the place within the column, wrap round at the sides, and take the last
    // entry where the target column is shorter. With 17 entries, 9 goes right to 17 because the
    // second column has only 8; with 31, entry 1 goes left to 22, the top of the third column. A
    // single column ignores both keys.
    const Case cases[] = {
        {17, 7, home, 1},           {17, 7, end, 17},    {17, 1, up, 17},
        {17, 17, down, 1},          {17, 5, up, 4},      {17, 5, down, 6},
        {17, 5, Scan(scan::F8), 5}, // F8 has the code of B
        {15, 5, left, 5},           {15, 5, right, 5},   {17, 9, right, 17},
        {17, 17, left, 8},          {17, 1, right, 10},  {17, 10, left, 1},
        {17, 12, right, 3},         {31, 1, left, 22},   {31, 11, left, 31},
        {31, 11, right, 22},        {31, 21, right, 31}, {31, 31, left, 21},
        {31, 12, left, 1},          {31, 12, right, 22}, {31, 25, right, 4},
        {31, 1, right, 12},         {31, 21, left, 10},  {56, 19, right, 38},
        {56, 38, right, 56},        {56, 39, left, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << " entries, from " << c.From << ", key "
                                        << int(c.Keystroke.Code));
        TestReader t(NumberedMenu(c.Count, 8));
        t.Char(KeyEsc);
        ASSERT_TRUE(t.Start());
        // The menu opened by Start is closed by now; the selection is set by hand so that the next
        // opening begins from the entry under test.
        t.Session.Menu.MenuSelection = static_cast<std::uint8_t>(c.From);
        OpenMenu(t, {c.Keystroke});
        EXPECT_EQ(t.Session.Menu.MenuSelection, c.To);
        // An extended key must not count as typed text. This check would catch F8 being taken for
        // a letter, which the selection alone might not show.
        EXPECT_TRUE(t.Session.Menu.TypedLetters.Empty());
    }
}

TEST(ContentsMenu, TypedLetters) {
    struct Case {
        std::vector<std::string> Labels;
        std::string Typed;
        int Selected;
    };
    // The entry that agrees with the typed text over the most leading characters is selected,
    // whatever the case. In "step 3" the three labels stay level up to the blank, and only the
    // digit decides for the third.
    const Case cases[] = {
        {{"Apple", "Banana", "Berry"}, "b", 2},
        {{"Apple", "Banana", "Berry"}, "be", 3},
        {{"Apple", "Banana", "Berry"}, "BEx", 3}, // two letters still agree
        {{"Apple", "Banana", "Berry"}, "bz", 2},  // a tie: the lower number wins
        {{"Apple", "Banana", "Berry"}, "qb", 1},  // a first letter that begins no label
        {{"Ab", "A"}, "a ", 2},                   // the padding blank agrees
        {{"Step 1", "Step 2", "Step 3"}, "step 3", 3},
        {{"Apple", "Banana", "Berry"}, "be\ba", 2}, // Backspace, then a new second letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.Typed + "\"");
        TestReader t(FruitMenu(c.Labels));
        // The letters are queued before Start, because the menu that reads them opens inside it.
        t.Type(c.Typed);
        t.Char(KeyEsc);
        ASSERT_TRUE(t.Start());
        EXPECT_EQ(t.Session.Menu.MenuSelection, c.Selected);
    }
}

TEST(ContentsMenu, TypedLettersAreEchoedAndRubbedOut) {
    TestReader t(FruitMenu({"Apple", "Banana", "Berry"}));
    t.Char(KeyEsc);
    ASSERT_TRUE(t.Start());

    OpenMenu(t, {Char('b'), Char('e'), Char(KeyBackspace)});
    EXPECT_EQ(t.Session.Menu.MenuSelection, 3); // Backspace does not move the selection back
    EXPECT_EQ(t.Session.Menu.TypedLetters, "b");
    // The two blanks show that the rubbed-out e is gone from the screen as well as from the stored
    // letters.
    EXPECT_EQ(ShownText(t, 50, 24, 3), "b  ");
    EXPECT_EQ(t.Console.LastFrameInfo.CursorColumn, 51);

    // Twenty letters are kept and echoed; the 21st is neither.
    std::vector<Key> keys(21, Char('x'));
    // The b from the opening before is not carried over: each opening starts with no typed
    // letters, otherwise only 19 of these would fit.
    OpenMenu(t, keys);
    EXPECT_EQ(t.Session.Menu.TypedLetters, std::string(20, 'x'));
    EXPECT_EQ(ShownText(t, 50, 24, 21), std::string(20, 'x') + " ");
    // Twenty letters from column 50 end at 69, which leaves the cursor at 70.
    EXPECT_EQ(t.Console.LastFrameInfo.CursorColumn, 70);
    // Backspace with nothing typed changes nothing.
    OpenMenu(t, {Char(KeyBackspace)});
    EXPECT_EQ(ShownText(t, 18, 24, Prompt.size() + 1), std::string(Prompt) + " ");
    EXPECT_EQ(t.Console.LastFrameInfo.CursorColumn, 50);
}

TEST(ContentsMenu, EnterShowsTheSectionFromItsFirstLine) {
    TestReader t(FruitMenu({"Apple", "Banana", "Berry"}));
    t.Scan(scan::Down);
    t.Scan(scan::Down);
    t.Char(KeyEnter);
    ASSERT_TRUE(t.Start());
    // Two steps down from entry 1 reach entry 3, whose section starts at 3 * 3 - 2 = 7.
    EXPECT_EQ(t.Session.View.FirstShownLine, 7);
    EXPECT_EQ(t.RowText(2).substr(0, 12), "Text line 7 ");
    EXPECT_NE(t.RowText(1).find("\x15-Berry "), std::string::npos);
    EXPECT_GT(t.Session.Screen.CursorStart, t.Session.Screen.CursorEnd);
}

// M reopens the menu on the entry last highlighted; Esc keeps the page that was shown.
TEST(ContentsMenu, EscKeepsThePageAndReopensOnTheSameEntry) {
    TestReader t(FruitMenu({"Apple", "Banana", "Berry"}));
    t.Scan(scan::Down);
    t.Char(KeyEnter); // Banana: line 4
    ASSERT_TRUE(t.Start());
    // Here the menu is reached through the reader's own keys, as M typed on the page, and not by a
    // direct call as in OpenMenu.
    t.Type("m");
    t.Scan(scan::Down);
    t.Char(KeyEsc);
    t.RunKeys();
    EXPECT_EQ(t.Session.View.FirstShownLine, 4);
    EXPECT_EQ(t.Session.Menu.MenuSelection, 3);
    EXPECT_EQ(t.RowText(2).substr(0, 12), "Text line 4 ");
    EXPECT_EQ(t.Console.ReadsPastEnd, 0u);

    OpenMenu(t, {});
    // The three entries stand on rows 12 to 14, so the highlight on row 14 is entry 3, and entry 1
    // on row 12 has the normal colours.
    EXPECT_EQ(Shown(t, 38, 14).Attr, 0x30);
    EXPECT_EQ(Shown(t, 38, 12).Attr, 0x1F);
    EXPECT_EQ(t.Session.View.FirstShownLine, 4);
}

TEST(ContentsMenu, OneEntryOffersMenuButMDoesNothing) {
    TestReader t(FruitMenu({"Only section"}));
    ASSERT_TRUE(t.Start()); // no menu first: the page at once
    // The last 16 columns of the top bar offer the menu even with one entry, although the key
    // table allows M only from two.
    EXPECT_EQ(t.RowText(1).substr(64), " <I>nfo, <M>enu ");
    EXPECT_EQ(t.RowText(2).substr(0, 12), "Text line 1 ");
    // The whole screen is copied before the key, so the comparison afterwards covers every cell
    // and not just the rows a menu would use.
    const std::vector<Cell> before = t.Session.Screen.Cells;
    t.Type("m");
    t.RunKeys();
    EXPECT_EQ(t.Session.Screen.Cells, before);
    EXPECT_EQ(t.Console.ReadsPastEnd, 0u);
}

} // namespace
} // namespace tome::test
