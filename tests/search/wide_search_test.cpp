/*
 * Runs the text search end to end on documents whose text is Unicode: each test queues keystrokes,
 * calls SearchDocument, then reads the result from the session and the last screen drawn. The
 * session carries state from one call to the next, namely the text, the chosen range, the line
 * found and the view, so the order of calls inside a test matters. A repeat starts from what the
 * search before it left. The last test turns to a classic document, whose field takes only code
 * page 437 characters.
 */
#include "fixture/key_script.h"
#include "fixture/test_reader.h"
#include "fixture/wide_element.h"
#include "page/page_drawing.h"
#include "search/search.h"
#include "support/cp437.h"
#include "viewer/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tome::test {
namespace {

constexpr int Bottom = 25;

// F: the text typed in any script, Enter, then the scope script.
void FindWide(TestReader& t, std::string_view text, std::string_view scope = "<Enter>") {
    // The text goes in as plain characters, while the scope goes through PushKeys, which turns
    // names such as <Enter> and <Esc> into keys. With the default scope, the second Enter accepts
    // the scope the question already shows.
    PushUtf8(t.Console, text);
    PushKeys(t.Console, "<Enter>");
    PushKeys(t.Console, scope);
    SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, false);
    EXPECT_EQ(t.Console.ReadsPastEnd, 0u) << "the search read more keys than " << text;
}

// Needs no queued keys, since a repeat asks no questions: it goes on after FoundLine within
// ChosenLines, both left by an earlier search.
void Repeat(TestReader& t) {
    SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, true);
}

// Looks at colours, not characters, so a marked wide character gives two columns, one for each of
// its cells. Columns count from 1, as in Span.
std::vector<int> MarkedColumns(const TestReader& t, int row) {
    std::vector<int> columns;
    for (int column = 1; column <= 80; ++column)
        if (t.AttrAt(column, row) == t.Session.View.MatchColour)
            columns.push_back(column);
    return columns;
}

// Both ends are included: Span(4, 6) gives 4, 5, 6.
std::vector<int> Span(int first, int last) {
    std::vector<int> columns;
    for (int c = first; c <= last; ++c)
        columns.push_back(c);
    return columns;
}

// LastFrame is one flat array counted from 0, so row 25 starts at cell 24 * 80 = 1920. One char is
// added per cell, which makes an offset from find() the screen column less one.
std::string ShownBottom(const TestReader& t) {
    std::string text;
    for (int column = 1; column <= 80; ++column)
        text += static_cast<char>(
            Cp437Of(t.Console.LastFrame[static_cast<std::size_t>((Bottom - 1) * 80 + column - 1)]));
    return text;
}

// A wide document of 30 lines with `line` as line 3; a match there shows on row 4.
struct MatchCase {
    const char* What;
    std::string Line;
    std::string Typed;
    std::vector<int> Marked; // the columns of row 4 in MatchColour
    std::uint8_t Margin = 0;
    // Columns the view is scrolled sideways before the search; a character shows at its text
    // column plus the margin less this offset.
    std::uint16_t OffsetBefore = 0;
    std::uint16_t OffsetAfter = 0;
};

TEST(WideSearch, FoldsMarksAndMovesSideways) {
    const std::string han = "\u4E2D\u6587"; // 中文, two columns each
    // Folding can change the length: STRASSE has seven letters but marks the six cells of Straße,
    // 5 to 10. With margin 2, the letter a and an eight-column tab put xyz at text columns 10 to
    // 12, shown at 12 to 14. After 100 dashes, target fills columns 101 to 106: from offset 0 the
    // view moves by 26, just enough to bring 106 to column 80, but offset 30 already shows it at
    // 71 to 76 and stays.
    const MatchCase cases[] = {
        {"accents fold", "Un été chaud", "ÉTÉ", Span(4, 6)},
        {"Cyrillic folds", "Скажи привет", "ПРИВЕТ", Span(7, 12)},
        {"sharp s folds as ss", "Die Straße hier", "STRASSE", Span(5, 10)},
        {"a key of lower case finds capitals", "ЁЛКА", "ёлка", Span(1, 4)},
        {"both cells of wide characters", "我们学" + han, han, Span(7, 10)},
        {"a combining mark is part of its letter", "cafe\u0301 noir", "CAFÉ", Span(1, 4)},
        {"a precomposed key finds a decomposed letter", "x e\u0301t\u00E9", "été", Span(3, 5)},
        {"margin and tab counted", "a" + Element(WideKind::Tab) + "xyz", "XYZ", Span(12, 14), 2},
        {"elements take no column",
         "a" + Element(WideKind::BoldStart) + "bc" + Element(WideKind::BoldEnd) + "d", "bcd",
         Span(2, 4)},
        {"a match past the right edge moves the view", std::string(100, '-') + "target", "target",
         Span(75, 80), 0, 0, 26},
        {"a match the view shows keeps the offset", std::string(100, '-') + "target", "target",
         Span(71, 76), 0, 30, 30},
        {"a match left of the view moves back to the start", "target" + std::string(200, '-'),
         "target", Span(1, 6), 0, 50, 0},
        {"a wide match past the edge shows whole", std::string(79, '-') + han, han, Span(77, 80), 0,
         0, 3},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.What);
        WideFields fields;
        fields.Margin = c.Margin;
        std::vector<std::string> lines(30, "filler");
        lines[2] = c.Line;
        TestReader t(fields, lines);
        t.Start();
        t.Session.View.ColumnOffset = c.OffsetBefore;
        FindWide(t, c.Typed);
        EXPECT_EQ(t.Session.Search.FoundLine, 3u);
        // The text is kept as typed, not in its folded form, so the next question can offer it
        // unchanged.
        EXPECT_EQ(t.Session.Search.WideSearchText, c.Typed);
        EXPECT_EQ(t.Session.View.ColumnOffset, c.OffsetAfter);
        EXPECT_EQ(MarkedColumns(t, 4), c.Marked);
        // Catches marks that spill into a neighbouring row, which a wide match ending at column 80
        // could cause.
        for (int r = 2; r < Bottom; ++r)
            if (r != 4) {
                EXPECT_TRUE(MarkedColumns(t, r).empty()) << "row " << r;
            }
    }
}

// Near misses. The key cafe equals the first four code points of the decomposed line, so the line
// is rejected only because a match may not end between a letter and its combining mark. An empty
// text fails with the usual message instead of matching everywhere.
TEST(WideSearch, WhatFindsNothing) {
    const struct {
        const char* What;
        std::string Line, Typed;
    } cases[] = {
        {"a letter without its accent", "été", "ete"},
        {"a letter without its mark", "cafe\u0301", "cafe"},
        {"half a wide text", "中文", "中x"},
        {"an ASCII key in another script", "привет", "privet"},
        {"the empty text", "anything", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TestReader t(WideFields{}, {"one", c.Line, "three"});
        t.Start();
        FindWide(t, c.Typed);
        EXPECT_EQ(t.Session.Search.FoundLine, 0u);
        // The message is 30 characters long and centred: (80 - 30) / 2 = 25.
        EXPECT_EQ(ShownBottom(t).find("- Global search unsuccessful -"), 25u);
    }
}

TEST(WideSearch, ScopesRepeatsAndFailureMessages) {
    std::vector<std::string> lines(60, "filler");
    for (int n : {5, 21, 25, 45})
        lines[static_cast<std::size_t>(n - 1)] = "слово Привет";
    WideFields fields;
    fields.Sections = {1, 20, 40};
    TestReader t(fields, lines);
    t.Start();
    t.Session.View.FirstShownLine = 30;
    RedrawText(t.Session);

    // Local: the section that holds line 30.
    FindWide(t, "привет", "l");
    EXPECT_EQ(t.Session.Search.FoundLine, 21u);
    EXPECT_EQ(t.Session.ChosenLines.First, 20u);
    EXPECT_EQ(t.Session.ChosenLines.Last, 39u);
    EXPECT_EQ(MarkedColumns(t, 12), Span(7, 12));
    Repeat(t);
    EXPECT_EQ(t.Session.Search.FoundLine, 25u);
    Repeat(t);
    EXPECT_EQ(ShownBottom(t).find("- Repeat (local) search unsuccessful -"), 21u);
    // A failed repeat leaves FoundLine on the last match.
    EXPECT_EQ(t.Session.Search.FoundLine, 25u);

    // Enter keeps the text; G searches the whole document.
    PushKeys(t.Console, "<Enter>g");
    SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, false);
    EXPECT_EQ(t.Session.Search.WideSearchText, "привет");
    EXPECT_EQ(t.Session.Search.FoundLine, 5u);
    EXPECT_EQ(t.Session.ChosenLines.Last, 60u);
    for (std::uint32_t line : {21u, 25u, 45u}) {
        Repeat(t);
        EXPECT_EQ(t.Session.Search.FoundLine, line);
    }
    Repeat(t);
    EXPECT_EQ(ShownBottom(t).find("- Repeat (global) search unsuccessful -"), 20u);
    // Differs from the end of привет by one letter, so it fails in whichever section is searched.
    FindWide(t, "нет", "l");
    EXPECT_EQ(ShownBottom(t).find("- Local search unsuccessful -"), 25u);
}

TEST(WideSearch, EscDuringTheScanStops) {
    std::vector<std::string> lines(1125, "filler");
    lines[999] = "target";
    TestReader t(WideFields{}, lines);
    t.Start();
    PushKeys(t.Console, "target<Enter><Enter><Esc>");
    t.Console.KeyDelayPolls = 2;
    SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, false);
    EXPECT_EQ(t.Session.Search.FoundLine, 0u);
    EXPECT_EQ(ShownBottom(t).substr(0, 18), " Searching ( 14%) ");
}

// Lines counted a hundred at a time, as a large text is counted between keys.
class CountingLines final : public WideLines {
  public:
    // `known` is the count reported at the start; it must not exceed the number of lines, because
    // Counted() tests for equality.
    CountingLines(std::vector<std::string> lines, std::uint32_t known)
        : Lines_(std::move(lines)), Known_(known) {}
    std::uint32_t LineCount() const override { return Known_; }
    bool Counted() const override { return Known_ == Lines_.size(); }
    // Ignores the amount asked for and adds 100 lines, capped at the real total: from 950 the next
    // step gives 1000, not 1050.
    bool CountMore(std::size_t) override {
        Known_ = std::min<std::uint32_t>(static_cast<std::uint32_t>(Lines_.size()), Known_ + 100);
        return Counted();
    }
    // Lines count from 1. The lookup is not limited to the lines counted so far; at() throws for 0
    // or a number past the end.
    WideLineLookup Line(std::uint32_t n) override { return {Lines_.at(n - 1), std::nullopt}; }

  private:
    std::vector<std::string> Lines_;
    std::uint32_t Known_;
};

// A global search before the lines are all counted goes on as they are counted.
TEST(WideSearch, AGlobalSearchReachesLinesNotYetCounted) {
    const struct {
        const char* What;
        std::string Typed;
        std::uint32_t Found, LastAfter;
    } cases[] = {
        {"found past the lines counted", "target", 900, 950},
        {"not found: every line counted", "absent", 0, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> lines(1000, "filler");
        lines[899] = "a target";
        TestReader t(WideFields{}, {});
        // Swapped in before Start, so the reader opens with only 150 lines known.
        t.Wide.Lines = std::make_unique<CountingLines>(lines, 150);
        t.Start();
        FindWide(t, c.Typed, "g");
        EXPECT_EQ(t.Session.Search.FoundLine, c.Found);
        EXPECT_EQ(t.Session.ChosenLines.Last, c.LastAfter);
    }
}

// The field of a wide document: what typing and editing keys leave in it.
TEST(WideSearch, TheFieldTakesAnyScript) {
    // The limit is in columns, not characters: after 36 letters a wide character would need column
    // 38 and is refused, though one column is free. Editing keys treat a letter and its combining
    // mark as one, so a single Del removes both. The closing <Ins> leaves overwrite mode again.
    const struct {
        const char* What;
        std::string Typed; // characters, then the script of editing keys
        std::string Keys;
        std::string Text;
    } cases[] = {
        {"Greek", "αβγ", "", "αβγ"},
        {"Backspace takes a wide character", "中文", "<BS>", "中"},
        {"Backspace takes a letter with its mark", "ae\u0301", "<BS>", "a"},
        {"Left and Del step over whole characters", "中e\u0301x", "<Left><Left><Del>", "中x"},
        {"insert before the start", "ab", "<Home>z", "zab"},
        {"37 columns at most", std::string(40, 'x'), "", std::string(37, 'x')},
        {"a wide character that would pass the last column is not taken",
         std::string(36, 'x') + "中", "", std::string(36, 'x')},
        {"overwrite mode replaces a whole character", "e\u0301b", "<Home><Ins>z<Ins>", "zb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TestReader t(WideFields{}, {"line"});
        t.Start();
        PushUtf8(t.Console, c.Typed);
        PushKeys(t.Console, c.Keys + "<Enter><Enter>");
        SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, false);
        EXPECT_EQ(t.Session.Search.WideSearchText, c.Text);
    }
}

TEST(WideSearch, TheFieldShowsItsTextAndKeepsItAfterEsc) {
    TestReader t(WideFields{}, {"line"});
    t.Start();
    PushUtf8(t.Console, "中文");
    PushKeys(t.Console, "<Enter><Esc>");
    SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, false);
    // The scope question answered with Esc: the text stays for the next F.
    EXPECT_EQ(t.Session.Search.WideSearchText, "中文");
    // Esc at the text question, unlike Esc at the scope question, throws away what was typed.
    PushKeys(t.Console, "x<Esc>");
    SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, false);
    EXPECT_EQ(t.Session.Search.WideSearchText, "中文");
    // While typing, the field shows the text with both cells of each wide character.
    PushUtf8(t.Console, "中文");
    // Input ends in the middle of the question, so the last frame still shows the field.
    t.Console.PushEndOfInput();
    SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, false);
    std::string shown;
    for (std::size_t i = (Bottom - 1) * 80; i < Bottom * 80; ++i)
        if (t.Console.LastFrame[i].Kind != CellKind::Tail)
            AppendUtf8(shown, t.Console.LastFrame[i].Ch);
    // The prompt takes 15 bytes and the two characters three bytes each in UTF-8, 21 in all. On
    // screen they start at cells 15 and 17, which puts their second halves at 16 and 18.
    EXPECT_EQ(shown.substr(0, 21), " Text to find: 中文");
    EXPECT_EQ(t.Console.LastFrame[(Bottom - 1) * 80 + 16].Kind, CellKind::Tail);
    EXPECT_EQ(t.Console.LastFrame[(Bottom - 1) * 80 + 18].Kind, CellKind::Tail);
}

// A classic document's field takes what it always took: a character that code page 437
// lacks is no key there.
TEST(WideSearch, AClassicFieldDropsCharactersBeyondCodePage437) {
    DocumentPlan plan;
    plan.Lines = {"one", "a target", "three"};
    TestReader t(plan);
    t.Start();
    PushUtf8(t.Console, "Жtarget");
    PushKeys(t.Console, "<Enter><Enter>");
    SearchDocument(t.Session, t.Session.Search, t.Session.ChosenLines, false);
    EXPECT_EQ(t.Session.Search.SearchText.View(), "target");
    EXPECT_EQ(t.Session.Search.FoundLine, 2u);
}

} // namespace
} // namespace tome::test
