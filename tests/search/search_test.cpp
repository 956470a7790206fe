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
    PushKeys(t.console, script);
    SearchDocument(t.reader, t.reader.search, t.reader.chosenLines, false);
    EXPECT_EQ(t.console.readsPastEnd, 0u) << "the search read more keys than " << script;
}

// R, as the key loop runs it.
void Repeat(TestReader& t) {
    SearchDocument(t.reader, t.reader.search, t.reader.chosenLines, true);
}

std::string ShownBottom(const TestReader& t) {
    std::string text;
    for (int column = 1; column <= 80; ++column)
        text += static_cast<char>(
            t.console.lastFrame[static_cast<std::size_t>((Bottom - 1) * 80 + column - 1)].ch);
    return text;
}

// Columns of `row` painted in MatchColour.
std::vector<int> MarkedColumns(const TestReader& t, int row) {
    std::vector<int> columns;
    for (int column = 1; column <= 80; ++column) {
        if (t.AttrAt(column, row) == t.reader.view.MatchColour)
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
    plan.lines.assign(static_cast<std::size_t>(count), filler);
    for (auto& [n, text] : special)
        plan.lines[static_cast<std::size_t>(n - 1)] = text;
    return plan;
}

TEST(FindText, Table) {
    struct Case {
        std::string_view key, text;
        int position;
    };
    const Case cases[] = {
        {"AB", "XABAB", 2},  {"ABC", "AB", 0},         {"", "ABC", 0},
        {"A", "BA", 2},      {"ABA", "ABABA", 1},      {"A", "", 0},
        {"A", "A", 1},       {"ABC", "ABC", 1},        {"BC", "ABC", 2},
        {"AAB", "AAAAB", 3}, {"XYZ", "XYXYZ", 3},      {"ABAB", "ABAAABAB", 5},
        {"Q", "ABC", 0},     {"\x84", "A\x8e\x84", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindText(c.key, c.text), c.position) << c.key << " in " << c.text;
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
        std::string text;
        std::uint16_t line, firstShown;
        int row;
    };
    const Case cases[] = {
        {"Line 5", 5, 1, 6},
        {"line 11", 11, 1, 12}, // lower case finds the capital
        {"LINE 500", 500, 490, 12},
        {"lInE 1125", 1125, 1115, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestReader t(NumberedLines(1125));
        t.Start();
        Find(t, c.text + "<Enter><Enter>");
        EXPECT_EQ(t.reader.search.FoundLine, c.line);
        EXPECT_EQ(t.reader.view.FirstShownLine, c.firstShown);
        std::vector<int> expected;
        for (int k = 1; k <= static_cast<int>(c.text.size()); ++k)
            expected.push_back(k);
        EXPECT_EQ(MarkedColumns(t, c.row), expected);
        EXPECT_EQ(t.RowText(c.row).substr(0, c.text.size() + 1),
                  "Line " + std::to_string(c.line) + " ");
        ExpectNoMarksBut(t, c.row);
        if (c.line == 1125) { // the page is not pulled back at the end
            EXPECT_EQ(t.RowText(13), std::string(80, ' '));
        }
    }
}

// Marks go exactly where the page drawing shows the matched characters.
TEST(SearchDocument, MarksTheCellsThatShowTheMatch) {
    struct Case {
        const char* name;
        std::uint8_t margin;
        std::uint8_t columnOffset;
        std::string line;
        std::string text;
        int firstColumn;
        std::string marked; // the marked cells' characters, upper-cased; empty: no marks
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
        SCOPED_TRACE(c.name);
        DocumentPlan plan;
        plan.margin = c.margin;
        plan.phrases = {"the ", "abcde"};
        plan.lines = {c.line};
        TestReader t(plan);
        t.Start();
        t.reader.view.ColumnOffset = c.columnOffset;
        Find(t, c.text + "<Enter><Enter>");
        ASSERT_EQ(t.reader.search.FoundLine, 1);
        std::vector<int> expected;
        for (int k = 0; k < static_cast<int>(c.marked.size()); ++k)
            expected.push_back(c.firstColumn + k);
        EXPECT_EQ(MarkedColumns(t, 2), expected);
        std::string shown;
        for (int column : MarkedColumns(t, 2))
            shown += static_cast<char>(UpperCaseChar(t.CharAt(column, 2)));
        EXPECT_EQ(shown, c.marked);
        ExpectNoMarksBut(t, 2); // never on the next row
    }
}

TEST(SearchDocument, LocalAndGlobalRangesAndRepeats) {
    DocumentPlan plan =
        Lines(60, {{5, "target"}, {21, "a target"}, {25, "an target target"}, {45, "target"}});
    plan.sections = {1, 20, 40};
    TestReader t(plan);
    t.Start();
    t.reader.view.FirstShownLine = 30;
    RedrawText(t.reader);

    // Local: the section that holds line 30, from its first line.
    Find(t, "TARGET<Enter>l");
    EXPECT_EQ(t.reader.search.FoundLine, 21);
    EXPECT_EQ(t.reader.chosenLines.first, 20);
    EXPECT_EQ(t.reader.chosenLines.last, 39);
    EXPECT_FALSE(t.reader.search.GlobalSearch);
    EXPECT_EQ(t.reader.search.SearchKey.View(), "TARGET");
    Repeat(t);
    EXPECT_EQ(t.reader.search.FoundLine, 25); // the next line, once however often it holds it
    EXPECT_EQ(MarkedColumns(t, 12).size(), 6u);
    EXPECT_EQ(MarkedColumns(t, 12).front(), 4);
    Repeat(t);
    EXPECT_EQ(ShownBottom(t).find("- Repeat (local) search unsuccessful -"), 21u);
    EXPECT_EQ(t.reader.search.FoundLine, 25);
    EXPECT_EQ(t.reader.view.FirstShownLine, 15);

    // Enter keeps the text and the scope shown; G then searches from line 1.
    Find(t, "<Enter><Enter>");
    EXPECT_EQ(t.reader.search.FoundLine, 5); // line 15 lies in the first section
    Find(t, "<Enter>g");
    EXPECT_EQ(t.reader.search.FoundLine, 5);
    EXPECT_EQ(t.reader.chosenLines.last, 60);
    for (int line : {21, 25, 45}) {
        Repeat(t);
        EXPECT_EQ(t.reader.search.FoundLine, line);
    }
    Repeat(t);
    EXPECT_EQ(ShownBottom(t).find("- Repeat (global) search unsuccessful -"), 20u);
    EXPECT_EQ(t.reader.search.FoundLine, 45);
}

TEST(SearchDocument, StyleCodesAndTabsInTheLine) {
    TestReader t(Lines(3, {{2, "A\x06"
                               "B"},
                           {3, "x\ty"}}));
    t.Start();
    Find(t, "ab<Enter><Enter>");
    EXPECT_EQ(t.reader.search.FoundLine, 2);
    Find(t, "        <Enter><Enter>");
    EXPECT_EQ(t.reader.search.FoundLine, 3);
    EXPECT_EQ(MarkedColumns(t, 4), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
}

struct FindCase {
    const char* what;
    std::string script;  // the keys after F
    std::uint16_t found; // the line found, 0 for none
};

// Each case searches a fresh reader of plan.
void ExpectFoundLines(const DocumentPlan& plan, std::span<const FindCase> cases) {
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestReader t(plan);
        t.Start();
        Find(t, c.script);
        EXPECT_EQ(t.reader.search.FoundLine, c.found);
    }
}

// The search is case-blind over the code page 437 letters that have both cases, and a tilde
// in the key finds a visible tilde (a phrase's) but never the hidden mark, which takes no
// column of the text searched.
TEST(SearchDocument, AccentedLettersAndTildes) {
    DocumentPlan plan;
    plan.phrases = {"~"};
    plan.lines = {"x",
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
    plan.phrases = {"zq", "ab", "cd", "kw"};
    plan.lines = {"plain text",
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
    plan.sections = {1, 20, 40};
    TestReader t(plan);
    t.Start();
    t.reader.view.FirstShownLine = 22;
    Find(t, "none<Enter>l");
    EXPECT_EQ(t.reader.search.FoundLine, 0);
    Find(t, "target<Enter><Esc>"); // new text, Esc at the scope: the range stays local
    EXPECT_EQ(t.reader.search.SearchText.View(), "target");
    EXPECT_EQ(t.reader.chosenLines.first, 20);
    Repeat(t);
    EXPECT_EQ(t.reader.search.FoundLine, 25);
}

TEST(SearchDocument, EscAtTheTextQuestionChangesNothing) {
    TestReader t(Lines(30, {{12, "target"}}));
    t.Start();
    t.reader.search.SearchText.Assign("old");
    t.reader.chosenLines = {3, 4};
    Find(t, "target<Esc>");
    EXPECT_EQ(t.reader.search.SearchText.View(), "old");
    EXPECT_EQ(t.reader.chosenLines.first, 3);
    EXPECT_EQ(t.reader.search.FoundLine, 0);
    EXPECT_EQ(t.console.clockMs, 0u);
}

TEST(SearchDocument, FailureMessages) {
    struct Case {
        bool repeat, global;
        std::string text;
        std::string_view message;
    };
    const Case cases[] = {
        {false, true, "zz", "- Global search unsuccessful -"},
        {false, true, "", "- Global search unsuccessful -"}, // an empty text finds nothing
        {false, false, "zz", "- Local search unsuccessful -"},
        {true, true, "zz", "- Repeat (global) search unsuccessful -"},
        {true, false, "zz", "- Repeat (local) search unsuccessful -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        DocumentPlan plan = Lines(60);
        plan.sections = {1, 30};
        TestReader t(plan);
        t.Start();
        std::vector<std::string> before;
        for (int row = 1; row <= Bottom; ++row)
            before.push_back(t.RowText(row));
        SearchState& search = t.reader.search;
        search.SearchText.Assign(c.text);
        search.SearchKey.Assign(UpperCase(c.text).View());
        search.GlobalSearch = c.global;
        t.reader.chosenLines = {1, 29};
        if (c.repeat)
            Repeat(t);
        else
            Find(t, "<Enter>" + std::string(c.global ? "g" : "l"));
        std::string expected(80, ' ');
        std::size_t column = (80 - c.message.size()) / 2;
        expected.replace(column, c.message.size(), c.message);
        EXPECT_EQ(ShownBottom(t), expected);
        const Cell* row = &t.console.lastFrame[(Bottom - 1) * 80];
        EXPECT_EQ(row[column].attr, 0x0E);
        EXPECT_EQ(row[column + c.message.size() - 1].attr, 0x0E);
        EXPECT_EQ(row[0].attr, t.reader.view.TextColour);
        EXPECT_EQ(t.console.clockMs, 1500u); // no key: the message stays its whole time
        for (int r = 1; r <= Bottom; ++r)
            EXPECT_EQ(t.RowText(r), before[static_cast<std::size_t>(r - 1)]) << "row " << r;
        EXPECT_EQ(search.FoundLine, 0);
    }
}

// A key typed while the failure message shows ends the wait there and is then handled by
// the key loop as any key; with no key the message stays its 1,500 ms.
TEST(SearchDocument, AKeyEndsTheFailureMessage) {
    struct Case {
        const char* name;
        std::vector<std::pair<Key, std::uint64_t>> typed; // after the search's own keys
        std::uint64_t quitAt;                             // when q is read
        std::uint16_t firstShown;
    };
    const Key q{false, 'q'}, down{true, scan::Down};
    const Case cases[] = {
        {"q quits at once", {{q, 300}}, 300, 1},
        {"Down scrolls at once", {{down, 300}, {q, 300}}, 300, 2},
        {"a key after the message waits for it", {{q, 2000}}, 2000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestReader t(Lines(60));
        t.Start();
        PushKeys(t.console, "fzz<Enter><Enter>");
        for (const auto& [key, at] : c.typed)
            t.console.PushAt(key, at);
        KeyLoop(t.reader);
        EXPECT_TRUE(t.console.keys.empty());
        EXPECT_EQ(t.console.readsPastEnd, 0u);
        ASSERT_FALSE(t.console.readTimes.empty());
        EXPECT_EQ(t.console.readTimes.back(), c.quitAt);
        EXPECT_EQ(t.reader.view.FirstShownLine, c.firstShown);
    }
}

// Keeps the four progress columns of the bottom row at every Present.
class ProgressConsole : public HeadlessConsole {
  public:
    void Present(const Frame& frame) override {
        HeadlessConsole::Present(frame);
        std::string row; // the bottom row, whatever the screen's size
        for (int column = 1; column <= 80; ++column)
            row +=
                static_cast<char>((*frame.cells)[static_cast<std::size_t>(
                                                     (frame.rows - 1) * frame.columns + column - 1)]
                                      .ch);
        if (row.starts_with(" Searching (") &&
            (figures.empty() || figures.back() != row.substr(12, 4)))
            figures.push_back(row.substr(12, 4));
    }
    std::vector<std::string> figures;
};

struct ProgressReader {
    explicit ProgressReader(int lines) : image(NumberedLines(lines)) {
        UseImage(reader, image.image);
        StartScreenLayers(reader, console);
        StartViewer(reader);
    }
    TestImage image;
    ProgressConsole console;
    Reader reader;
};

// The figure is worked out every 80 lines, but shown only once the scan has run 50 ms and
// then at most every 100 ms; a scan that ends sooner shows no notice at all.
TEST(SearchDocument, ProgressFigureShownAfter50MsThenEvery100) {
    struct Case {
        const char* name;
        unsigned msPer80Lines;
        std::vector<std::string> figures;
    };
    const Case cases[] = {
        {"a quick scan shows nothing", 0, {}},
        {"25 ms per 80 lines: lines 160, 480, 800 and 1,120", 25, {" 14%", " 43%", " 71%", " 99%"}},
        {"50 ms per 80 lines: every other poll from line 80",
         50,
         {"  7%", " 21%", " 35%", " 50%", " 64%", " 78%", " 92%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressReader p(1125);
        PushKeys(p.console, "zzz<Enter><Enter>");
        p.console.msPerClockRead = c.msPer80Lines; // the clock is read once every 80 lines
        SearchDocument(p.reader, p.reader.search, p.reader.chosenLines, false);
        EXPECT_EQ(p.console.figures, c.figures);
    }
}

// A new screen size during the scan: the notice and its figures go on, on the new bottom row.
TEST(SearchDocument, TheNoticeFollowsANewScreenSize) {
    ProgressReader p(1125);
    PushKeys(p.console, "zzz<Enter><Enter>");
    p.console.PushResize(30, 100);  // seen at line 80
    p.console.msPerClockRead = 100; // every figure is shown
    SearchDocument(p.reader, p.reader.search, p.reader.chosenLines, false);
    EXPECT_EQ(ScreenRows(p.reader), 30);
    // Reading the new size shows the screen first, the notice without a figure yet.
    const std::vector<std::string> expected = {"    ", "  7%", " 14%", " 21%", " 28%",
                                               " 35%", " 43%", " 50%", " 57%", " 64%",
                                               " 71%", " 78%", " 85%", " 92%", " 99%"};
    EXPECT_EQ(p.console.figures, expected);
}

TEST(SearchDocument, ProgressAboveTheRangeShowsZero) {
    ProgressReader p(1125);
    p.reader.search.SearchText.Assign("zzz");
    p.reader.search.SearchKey.Assign("ZZZ");
    p.reader.search.FoundLine = 10;
    p.reader.chosenLines = {200, 1125}; // moved by a later question
    p.console.msPerClockRead = 100;     // every figure is shown
    SearchDocument(p.reader, p.reader.search, p.reader.chosenLines, true);
    ASSERT_GE(p.console.figures.size(), 2u);
    EXPECT_EQ(p.console.figures[0], "  0%"); // lines 80 and 160
    EXPECT_EQ(p.console.figures[1], "  4%"); // line 240
}

TEST(SearchDocument, EscDuringTheScan) {
    struct Case {
        const char* name;
        std::string key;
        unsigned delayPolls;
        std::uint16_t foundLine;
    };
    const Case cases[] = {
        {"Esc at line 240 stops", "<Esc>", 2, 0},
        {"another key is swallowed", "x", 0, 1000},
        {"an extended Esc look-alike is swallowed", "<AltRightBracket>", 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestReader t(Lines(1125, {{1000, "target"}}));
        t.Start();
        std::vector<std::string> before;
        for (int row = 1; row <= Bottom; ++row)
            before.push_back(t.RowText(row));
        PushKeys(t.console, "target<Enter><Enter>" + c.key);
        t.console.keyDelayPolls = c.delayPolls;
        SearchDocument(t.reader, t.reader.search, t.reader.chosenLines, false);
        EXPECT_TRUE(t.console.keys.empty());
        EXPECT_EQ(t.reader.search.FoundLine, c.foundLine);
        EXPECT_EQ(t.console.clockMs, 0u);
        if (c.foundLine == 0) {
            // Stopped at line 240, before its figure; the last one shown is line 160's.
            EXPECT_EQ(ShownBottom(t).substr(0, 18), " Searching ( 14%) ");
            for (int r = 1; r <= Bottom; ++r)
                EXPECT_EQ(t.RowText(r), before[static_cast<std::size_t>(r - 1)]) << "row " << r;
        }
    }
}

} // namespace
} // namespace tome::test
