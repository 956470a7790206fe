#include "fixture/key_script.h"
#include "fixture/test_reader.h"
#include "page/page_drawing.h"
#include "search/search.h"
#include "viewer/key_loop.h"
#include "viewer/startup.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

namespace tome::test {
namespace {

constexpr int Bottom = 25;

// F with the keys the reader types for the two questions.
void Find(TestReader& t, std::string_view script) {
    PushKeys(t.Console, script);
    SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, false);
    EXPECT_EQ(t.Console.ReadsPastEnd, 0u) << "the search read more keys than " << script;
}

// R, as the key loop runs it.
void Repeat(TestReader& t) {
    SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, true);
}

std::string ShownBottom(const TestReader& t) {
    std::string text;
    for (int column = 1; column <= 80; ++column)
        text += static_cast<char>(
            Cp437Of(t.Console.LastFrame[static_cast<std::size_t>((Bottom - 1) * 80 + column - 1)]));
    return text;
}

// Columns of `row` painted in MatchColour.
std::vector<int> MarkedColumns(const TestReader& t, int row) {
    std::vector<int> columns;
    for (int column = 1; column <= 80; ++column) {
        if (t.AttrAt(column, row) == t.Session.View.MatchColour)
            columns.push_back(column);
    }
    return columns;
}

// Every text row but `row` is free of marks.
void ExpectNoMarksBut(const TestReader& t, int row) {
    for (int r = 2; r < Bottom; ++r) {
        if (r != row) {
            EXPECT_TRUE(MarkedColumns(t, r).empty()) << "row " << r;
        }
    }
}

DocumentPlan Lines(int count, std::vector<std::pair<int, std::string>> special = {},
                   std::string filler = "filler") {
    DocumentPlan plan;
    plan.Lines.assign(static_cast<std::size_t>(count), filler);
    for (auto& [n, text] : special)
        plan.Lines[static_cast<std::size_t>(n - 1)] = text;
    return plan;
}

TEST(FindText, Table) {
    struct Case {
        std::string_view Key, Text;
        int Position;
    };
    const Case cases[] = {
        {"AB", "XABAB", 2},  {"ABC", "AB", 0},         {"", "ABC", 0},
        {"A", "BA", 2},      {"ABA", "ABABA", 1},      {"A", "", 0},
        {"A", "A", 1},       {"ABC", "ABC", 1},        {"BC", "ABC", 2},
        {"AAB", "AAAAB", 3}, {"XYZ", "XYXYZ", 3},      {"ABAB", "ABAAABAB", 5},
        {"Q", "ABC", 0},     {"\x84", "A\x8e\x84", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindText(c.Key, c.Text), c.Position) << c.Key << " in " << c.Text;
}

TEST(FindText, AgreesWithAPlainScan) {
    std::mt19937 random(7);
    auto make = [&](std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i)
            s += static_cast<char>('A' + random() % 3);
        return s;
    };
    for (int i = 0; i < 5000; ++i) {
        std::string key = make(1 + random() % 5);
        std::string text = make(random() % 30);
        std::size_t p = text.find(key);
        int expected = p == std::string::npos ? 0 : static_cast<int>(p) + 1;
        ASSERT_EQ(FindText(key, text), expected) << key << " in " << text;
    }
}

TEST(SearchDocument, PlacesTheMatchOnRow12) {
    struct Case {
        std::string Text;
        std::uint16_t Line, FirstShown;
        int Row;
    };
    const Case cases[] = {
        {"Line 5", 5, 1, 6},
        {"line 11", 11, 1, 12}, // lower case finds the capital
        {"LINE 500", 500, 490, 12},
        {"lInE 1125", 1125, 1115, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TestReader t(NumberedLines(1125));
        t.Start();
        Find(t, c.Text + "<Enter><Enter>");
        EXPECT_EQ(t.Session.Search.FoundLine, c.Line);
        EXPECT_EQ(t.Session.View.FirstShownLine, c.FirstShown);
        std::vector<int> expected;
        for (int k = 1; k <= static_cast<int>(c.Text.size()); ++k)
            expected.push_back(k);
        EXPECT_EQ(MarkedColumns(t, c.Row), expected);
        EXPECT_EQ(t.RowText(c.Row).substr(0, c.Text.size() + 1),
                  "Line " + std::to_string(c.Line) + " ");
        ExpectNoMarksBut(t, c.Row);
        if (c.Line == 1125) { // the page is not pulled back at the end
            EXPECT_EQ(t.RowText(13), std::string(80, ' '));
        }
    }
}

// Marks go exactly where the page drawing shows the matched characters.
TEST(SearchDocument, MarksTheCellsThatShowTheMatch) {
    struct Case {
        const char* Name;
        std::uint8_t Margin;
        std::uint8_t ColumnOffset;
        std::string Line;
        std::string Text;
        int FirstColumn;
        std::string Marked; // the marked cells' characters, upper-cased; empty: no marks
    };
    const std::string dots72(72, '.');
    const Case cases[] = {
        {"plain", 0, 0, "hello world", "world", 7, "WORLD"},
        {"margin", 3, 0, "hello world", "world", 10, "WORLD"},
        {"tildes before", 0, 0, "a~b~world", "world", 3, "WORLD"},
        {"phrase before", 0, 0,
         "\x7f"
         "cat",
         "cat", 5, "CAT"},
        {"inside a phrase", 0, 0,
         "\x7f"
         "cat",
         "he c", 2, "HE C"},
        {"style code inside", 0, 0,
         "A\x06"
         "B",
         "ab", 1, "AB"},
        {"literal line", 0, 0,
         "\x01\x7f"
         "ab",
         "ab", 2, "AB"},
        {"scrolled", 0, 2, "abcdefgh", "cde", 1, "CDE"},
        {"phrase cut at the left edge", 0, 2,
         "\x80"
         "z",
         "cdez", 1, "CDEZ"},
        {"scrolled with margin", 4, 2, "hello", "hello", 3, "HELLO"},
        {"scrolled out of sight", 0, 10, "abcdef", "abc", 0, ""},
        {"at the right edge", 0, 0, std::string(78, '.') + "abcde", "abcde", 79, "AB"},
        {"tab cut at the right edge", 0, 0, dots72.substr(1) + "x\tyz", "x        y", 72,
         "X        "},
        {"phrase cut at the right edge", 0, 0,
         std::string(76, '.') + "\x80"
                                "z",
         "dez", 80, "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DocumentPlan plan;
        plan.Margin = c.Margin;
        plan.Phrases = {"the ", "abcde"};
        plan.Lines = {c.Line};
        TestReader t(plan);
        t.Start();
        t.Session.View.ColumnOffset = c.ColumnOffset;
        Find(t, c.Text + "<Enter><Enter>");
        ASSERT_EQ(t.Session.Search.FoundLine, 1);
        std::vector<int> expected;
        for (int k = 0; k < static_cast<int>(c.Marked.size()); ++k)
            expected.push_back(c.FirstColumn + k);
        EXPECT_EQ(MarkedColumns(t, 2), expected);
        std::string shown;
        for (int column : MarkedColumns(t, 2))
            shown += static_cast<char>(UpperCaseChar(t.CharAt(column, 2)));
        EXPECT_EQ(shown, c.Marked);
        ExpectNoMarksBut(t, 2); // never on the next row
    }
}

TEST(SearchDocument, LocalAndGlobalRangesAndRepeats) {
    DocumentPlan plan =
        Lines(60, {{5, "target"}, {21, "a target"}, {25, "an target target"}, {45, "target"}});
    plan.Sections = {1, 20, 40};
    TestReader t(plan);
    t.Start();
    t.Session.View.FirstShownLine = 30;
    RedrawText(t.Session);

    // Local: the section that holds line 30, from its first line.
    Find(t, "TARGET<Enter>l");
    EXPECT_EQ(t.Session.Search.FoundLine, 21);
    EXPECT_EQ(t.Session.ChosenLines.First, 20);
    EXPECT_EQ(t.Session.ChosenLines.Last, 39);
    EXPECT_FALSE(t.Session.Search.GlobalSearch);
    EXPECT_EQ(t.Session.Search.SearchKey.View(), "TARGET");
    Repeat(t);
    EXPECT_EQ(t.Session.Search.FoundLine, 25); // the next line, once however often it holds it
    EXPECT_EQ(MarkedColumns(t, 12).size(), 6u);
    EXPECT_EQ(MarkedColumns(t, 12).front(), 4);
    Repeat(t);
    EXPECT_EQ(ShownBottom(t).find("- Repeat (local) search unsuccessful -"), 21u);
    EXPECT_EQ(t.Session.Search.FoundLine, 25);
    EXPECT_EQ(t.Session.View.FirstShownLine, 15);

    // Enter keeps the text and the scope shown; G then searches from line 1.
    Find(t, "<Enter><Enter>");
    EXPECT_EQ(t.Session.Search.FoundLine, 5); // line 15 lies in the first section
    Find(t, "<Enter>g");
    EXPECT_EQ(t.Session.Search.FoundLine, 5);
    EXPECT_EQ(t.Session.ChosenLines.Last, 60);
    for (int line : {21, 25, 45}) {
        Repeat(t);
        EXPECT_EQ(t.Session.Search.FoundLine, line);
    }
    Repeat(t);
    EXPECT_EQ(ShownBottom(t).find("- Repeat (global) search unsuccessful -"), 20u);
    EXPECT_EQ(t.Session.Search.FoundLine, 45);
}

TEST(SearchDocument, StyleCodesAndTabsInTheLine) {
    TestReader t(Lines(3, {{2, "A\x06"
                               "B"},
                           {3, "x\ty"}}));
    t.Start();
    Find(t, "ab<Enter><Enter>");
    EXPECT_EQ(t.Session.Search.FoundLine, 2);
    Find(t, "        <Enter><Enter>");
    EXPECT_EQ(t.Session.Search.FoundLine, 3);
    EXPECT_EQ(MarkedColumns(t, 4), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
}

struct FindCase {
    const char* What;
    std::string Script;  // the keys after F
    std::uint16_t Found; // the line found, 0 for none
};

// Each case searches a fresh reader of plan.
void ExpectFoundLines(const DocumentPlan& plan, std::span<const FindCase> cases) {
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.What);
        TestReader t(plan);
        t.Start();
        Find(t, c.Script);
        EXPECT_EQ(t.Session.Search.FoundLine, c.Found);
    }
}

// The search is case-blind over the code page 437 letters that have both cases, and a tilde
// in the key finds a visible tilde (a phrase's) but never the hidden mark, which takes no
// column of the text searched.
TEST(SearchDocument, AccentedLettersAndTildes) {
    DocumentPlan plan;
    plan.Phrases = {"~"};
    plan.Lines = {"x",
                  "\x01"
                  "CAF\x90 au lait", // literal: CAFE with E acute
                  "\x01\x8E"
                  "RGER", // A diaeresis
                  "a~b",  // the hidden mark
                  "a\x7f"
                  "b", // a visible tilde
                  "\x01\x87\x80\xA4\xA5"};
    const FindCase cases[] = {
        {"small e acute finds the capital", "caf<c130><Enter><Enter>", 2},
        {"capital E acute finds it too", "CAF<c144> AU<Enter><Enter>", 2},
        {"a diaeresis typed first", "<c132>rger<Enter><Enter>", 3},
        {"c cedilla and n tilde in both cases", "<c128><c135><c165><c164><Enter><Enter>", 6},
        {"a tilde finds only the visible one", "a~b<Enter><Enter>", 5},
        {"the mark takes no column", "ab<Enter><Enter>", 4},
    };
    ExpectFoundLines(plan, cases);
}

// Lines are passed over unexpanded when no stored byte of theirs can show the key's rarest
// byte; a match whose bytes come from phrases, from two phrases at once, or from a literal
// line's phrase codes shown as characters is still found, and the first such line wins.
TEST(SearchDocument, MatchesMadeOfPhrasesAndLiteralLines) {
    DocumentPlan plan;
    plan.Phrases = {"zq", "ab", "cd", "kw"};
    plan.Lines = {"plain text",
                  "\x7fx",        // 2: "zqx", the rare bytes only in a phrase
                  "x\x80\x81y",   // 3: "xabcdy", "bc" across two phrases
                  "\x01\x82\x7f", // 4: literal: the codes stand for themselves
                  "k w \x82",     // 5: "k w kw"
                  "zq"};          // 6: the letters themselves
    const FindCase cases[] = {
        {"the rare letters only inside a phrase", "zqx<Enter><Enter>", 2},
        {"across two phrases", "bc<Enter><Enter>", 3},
        {"codes shown as characters", "<c130><c127><Enter><Enter>", 4},
        {"a phrase after the same letters apart", "w kw<Enter><Enter>", 5},
        {"letters stored as themselves", "zq<Enter><Enter>", 2},
        {"in no line", "qz<Enter><Enter>", 0},
    };
    ExpectFoundLines(plan, cases);
}

TEST(SearchDocument, RepeatBeforeAnyMatchStartsTheRange) {
    DocumentPlan plan = Lines(60, {{5, "target"}, {25, "target"}});
    plan.Sections = {1, 20, 40};
    TestReader t(plan);
    t.Start();
    t.Session.View.FirstShownLine = 22;
    Find(t, "none<Enter>l");
    EXPECT_EQ(t.Session.Search.FoundLine, 0);
    Find(t, "target<Enter><Esc>"); // new text, Esc at the scope: the range stays local
    EXPECT_EQ(t.Session.Search.SearchText.View(), "target");
    EXPECT_EQ(t.Session.ChosenLines.First, 20);
    Repeat(t);
    EXPECT_EQ(t.Session.Search.FoundLine, 25);
}

TEST(SearchDocument, EscAtTheTextQuestionChangesNothing) {
    TestReader t(Lines(30, {{12, "target"}}));
    t.Start();
    t.Session.Search.SearchText.Assign("old");
    t.Session.ChosenLines = {3, 4};
    Find(t, "target<Esc>");
    EXPECT_EQ(t.Session.Search.SearchText.View(), "old");
    EXPECT_EQ(t.Session.ChosenLines.First, 3);
    EXPECT_EQ(t.Session.Search.FoundLine, 0);
    EXPECT_EQ(t.Console.ClockMs, 0u);
}

TEST(SearchDocument, FailureMessages) {
    struct Case {
        bool Repeat, Global;
        std::string Text;
        std::string_view Message;
    };
    const Case cases[] = {
        {false, true, "zz", "- Global search unsuccessful -"},
        {false, true, "", "- Global search unsuccessful -"}, // an empty text finds nothing
        {false, false, "zz", "- Local search unsuccessful -"},
        {true, true, "zz", "- Repeat (global) search unsuccessful -"},
        {true, false, "zz", "- Repeat (local) search unsuccessful -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        DocumentPlan plan = Lines(60);
        plan.Sections = {1, 30};
        TestReader t(plan);
        t.Start();
        std::vector<std::string> before;
        for (int row = 1; row <= Bottom; ++row)
            before.push_back(t.RowText(row));
        SearchState& search = t.Session.Search;
        search.SearchText.Assign(c.Text);
        search.SearchKey.Assign(UpperCase(c.Text).View());
        search.GlobalSearch = c.Global;
        t.Session.ChosenLines = {1, 29};
        if (c.Repeat)
            Repeat(t);
        else
            Find(t, "<Enter>" + std::string(c.Global ? "g" : "l"));
        std::string expected(80, ' ');
        std::size_t column = (80 - c.Message.size()) / 2;
        expected.replace(column, c.Message.size(), c.Message);
        EXPECT_EQ(ShownBottom(t), expected);
        const Cell* row = &t.Console.LastFrame[(Bottom - 1) * 80];
        EXPECT_EQ(row[column].Attr, 0x0E);
        EXPECT_EQ(row[column + c.Message.size() - 1].Attr, 0x0E);
        EXPECT_EQ(row[0].Attr, t.Session.View.TextColour);
        EXPECT_EQ(t.Console.ClockMs, 1500u); // no key: the message stays its whole time
        for (int r = 1; r <= Bottom; ++r)
            EXPECT_EQ(t.RowText(r), before[static_cast<std::size_t>(r - 1)]) << "row " << r;
        EXPECT_EQ(search.FoundLine, 0);
    }
}

// A key typed while the failure message shows ends the wait there and is then handled by
// the key loop as any key; with no key the message stays its 1,500 ms.
TEST(SearchDocument, AKeyEndsTheFailureMessage) {
    struct Case {
        const char* Name;
        std::vector<std::pair<Key, std::uint64_t>> Typed; // after the search's own keys
        std::uint64_t QuitAt;                             // when q is read
        std::uint16_t FirstShown;
    };
    const Key q{false, 'q'}, down{true, scan::Down};
    const Case cases[] = {
        {"q quits at once", {{q, 300}}, 300, 1},
        {"Down scrolls at once", {{down, 300}, {q, 300}}, 300, 2},
        {"a key after the message waits for it", {{q, 2000}}, 2000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestReader t(Lines(60));
        t.Start();
        PushKeys(t.Console, "fzz<Enter><Enter>");
        for (const auto& [key, at] : c.Typed)
            t.Console.PushAt(key, at);
        KeyLoop(t.Session);
        EXPECT_TRUE(t.Console.Keys.empty());
        EXPECT_EQ(t.Console.ReadsPastEnd, 0u);
        ASSERT_FALSE(t.Console.ReadTimes.empty());
        EXPECT_EQ(t.Console.ReadTimes.back(), c.QuitAt);
        EXPECT_EQ(t.Session.View.FirstShownLine, c.FirstShown);
    }
}

// Keeps the four progress columns of the bottom row at every Present.
class ProgressConsole : public HeadlessConsole {
  public:
    void Present(const Frame& frame) override {
        HeadlessConsole::Present(frame);
        std::string row; // the bottom row, whatever the screen's size
        for (int column = 1; column <= 80; ++column)
            row += static_cast<char>(Cp437Of((*frame.Cells)[static_cast<std::size_t>(
                (frame.Rows - 1) * frame.Columns + column - 1)]));
        if (row.starts_with(" Searching (") &&
            (Figures.empty() || Figures.back() != row.substr(12, 4)))
            Figures.push_back(row.substr(12, 4));
    }
    std::vector<std::string> Figures;
};

struct ProgressReader {
    explicit ProgressReader(int lines) : Image(NumberedLines(lines)) {
        UseImage(Session, Image.Image);
        StartScreenLayers(Session, Console);
        StartViewer(Session);
    }
    TestImage Image;
    ProgressConsole Console;
    Reader Session;
};

// The figure is worked out every 80 lines, but shown only once the scan has run 50 ms and
// then at most every 100 ms; a scan that ends sooner shows no notice at all.
TEST(SearchDocument, ProgressFigureShownAfter50MsThenEvery100) {
    struct Case {
        const char* Name;
        unsigned MsPer80Lines;
        std::vector<std::string> Figures;
    };
    const Case cases[] = {
        {"a quick scan shows nothing", 0, {}},
        {"25 ms per 80 lines: lines 160, 480, 800 and 1,120", 25, {" 14%", " 43%", " 71%", " 99%"}},
        {"50 ms per 80 lines: every other poll from line 80",
         50,
         {"  7%", " 21%", " 35%", " 50%", " 64%", " 78%", " 92%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ProgressReader p(1125);
        PushKeys(p.Console, "zzz<Enter><Enter>");
        p.Console.MsPerClockRead = c.MsPer80Lines; // the clock is read once every 80 lines
        SearchDocument(p.Session, p.Session.Search, p.Session.ChosenLines, false);
        EXPECT_EQ(p.Console.Figures, c.Figures);
    }
}

// A new screen size during the scan: the notice and its figures go on, on the new bottom row.
TEST(SearchDocument, TheNoticeFollowsANewScreenSize) {
    ProgressReader p(1125);
    PushKeys(p.Console, "zzz<Enter><Enter>");
    p.Console.PushResize(30, 100);  // seen at line 80
    p.Console.MsPerClockRead = 100; // every figure is shown
    SearchDocument(p.Session, p.Session.Search, p.Session.ChosenLines, false);
    EXPECT_EQ(ScreenRows(p.Session), 30);
    // Reading the new size shows the screen first, the notice without a figure yet.
    const std::vector<std::string> expected = {"    ", "  7%", " 14%", " 21%", " 28%",
                                               " 35%", " 43%", " 50%", " 57%", " 64%",
                                               " 71%", " 78%", " 85%", " 92%", " 99%"};
    EXPECT_EQ(p.Console.Figures, expected);
}

TEST(SearchDocument, ProgressAboveTheRangeShowsZero) {
    ProgressReader p(1125);
    p.Session.Search.SearchText.Assign("zzz");
    p.Session.Search.SearchKey.Assign("ZZZ");
    p.Session.Search.FoundLine = 10;
    p.Session.ChosenLines = {200, 1125}; // moved by a later question
    p.Console.MsPerClockRead = 100;      // every figure is shown
    SearchDocument(p.Session, p.Session.Search, p.Session.ChosenLines, true);
    ASSERT_GE(p.Console.Figures.size(), 2u);
    EXPECT_EQ(p.Console.Figures[0], "  0%"); // lines 80 and 160
    EXPECT_EQ(p.Console.Figures[1], "  4%"); // line 240
}

TEST(SearchDocument, EscDuringTheScan) {
    struct Case {
        const char* Name;
        std::string Key;
        unsigned DelayPolls;
        std::uint16_t FoundLine;
    };
    const Case cases[] = {
        {"Esc at line 240 stops", "<Esc>", 2, 0},
        {"another key is swallowed", "x", 0, 1000},
        {"an extended Esc look-alike is swallowed", "<AltRightBracket>", 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestReader t(Lines(1125, {{1000, "target"}}));
        t.Start();
        std::vector<std::string> before;
        for (int row = 1; row <= Bottom; ++row)
            before.push_back(t.RowText(row));
        PushKeys(t.Console, "target<Enter><Enter>" + c.Key);
        t.Console.KeyDelayPolls = c.DelayPolls;
        SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, false);
        EXPECT_TRUE(t.Console.Keys.empty());
        EXPECT_EQ(t.Session.Search.FoundLine, c.FoundLine);
        EXPECT_EQ(t.Console.ClockMs, 0u);
        if (c.FoundLine == 0) {
            // Stopped at line 240, before its figure; the last one shown is line 160's.
            EXPECT_EQ(ShownBottom(t).substr(0, 18), " Searching ( 14%) ");
            for (int r = 1; r <= Bottom; ++r)
                EXPECT_EQ(t.RowText(r), before[static_cast<std::size_t>(r - 1)]) << "row " << r;
        }
    }
}

} // namespace
} // namespace tome::test
