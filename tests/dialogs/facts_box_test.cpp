// The info box of a document the reader read itself: its facts below its info lines, in the
// box that grows and scrolls, over a classic document as over a wide one.
#include "dialogs/info_box.h"
#include "fixture/pc_keys.h"
#include "fixture/test_reader.h"
#include "support/cp437.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tome::test {
namespace {

std::string Repeat(std::string_view piece, int count) {
    std::string text;
    for (int k = 0; k < count; ++k)
        text += piece;
    return text;
}

std::vector<std::string> Numbered(std::string_view word, int count) {
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n)
        lines.push_back(std::string(word) + " " + std::to_string(n));
    return lines;
}

DocumentPlan ClassicPlan(std::vector<std::string> info) {
    DocumentPlan plan = UnpackedLines(Numbered("Line", 40));
    plan.Title = "Facts";
    plan.Sections = {1, 21};
    plan.Info = std::move(info);
    return plan;
}

DocumentFacts Facts(std::string name, DocumentKind kind, std::size_t latin,
                    std::optional<std::size_t> folded) {
    DocumentFacts facts;
    facts.Name = std::move(name);
    facts.Kind = kind;
    facts.Windows1252Bytes = latin;
    facts.FoldedLines = folded;
    return facts;
}

// Rows top to bottom of the last frame, columns left to right, as UTF-8.
std::vector<std::string> ShownBox(const TestReader& t, int left, int top, int right, int bottom) {
    const int columns = t.Console.LastFrameInfo.Columns;
    std::vector<std::string> rows;
    for (int row = top; row <= bottom; ++row) {
        std::string text;
        for (int column = left; column <= right; ++column) {
            const Cell& cell =
                t.Console.LastFrame[static_cast<std::size_t>((row - 1) * columns + column - 1)];
            if (cell.Kind != CellKind::Tail)
                AppendUtf8(text, cell.Ch);
        }
        rows.push_back(text);
    }
    return rows;
}

// The box's rows as the reader shows them on 80 by 25: framed from column 9 to 71, row 6 to
// 20, the lines from row 8, whole screens of each kind of document.
TEST(FactsBox, ShowsWhatTheReaderKnowsBelowTheInfoLines) {
    struct Case {
        const char* Name;
        bool Wide;
        std::vector<std::string> Info;
        DocumentFacts Given;
        std::vector<std::string> Box; // rows 6 to 20, columns 9 to 71
    };
    const std::string blank = "│" + std::string(61, ' ') + "│";
    auto framed = [](std::string text) {
        const int pad = std::max(0, 61 - TextColumns(text));
        return "│" + text + std::string(static_cast<std::size_t>(pad), ' ') + "│";
    };
    const std::string top = "┌" + Repeat("─", 61) + "┐";
    const std::string bottom = "└" + Repeat("─", 61) + "┘";
    const std::vector<Case> cases = {
        {"classic plain text without info lines",
         false,
         {},
         Facts("notes.txt", DocumentKind::PlainText, 3, 1),
         {top, blank, framed("    File          notes.txt"), framed("    Kind          plain text"),
          framed("    Encoding      UTF-8 with 3 bytes read as Windows-1252"),
          framed("    Lines         40"), framed("    Sections      2"),
          framed("    Lines folded  1"), framed("    Image         classic"), blank, blank, blank,
          blank, blank, bottom}},
        {"classic source with info lines in code page 437",
         false,
         {"\x9a"
          "ber dieses Handbuch",
          "Zweite Zeile"},
         Facts("handbuch.tome", DocumentKind::TomeSource, 0, 0),
         {top, blank, framed("                    Über dieses Handbuch"),
          framed("                        Zweite Zeile"), blank,
          framed("                 File          handbuch.tome"),
          framed("                 Kind          tome source"),
          framed("                 Encoding      UTF-8"),
          framed("                 Lines         40"), framed("                 Sections      2"),
          framed("                 Lines folded  0"),
          framed("                 Image         classic"), blank, blank, bottom}},
        {"classic image",
         false,
         {},
         Facts("manual.img", DocumentKind::Image, 0, std::nullopt),
         {top, blank, framed("                 File          manual.img"),
          framed("                 Kind          image"),
          framed("                 Encoding      code page 437"),
          framed("                 Lines         40"), framed("                 Sections      2"),
          framed("                 Image         classic"), blank, blank, blank, blank, blank,
          blank, bottom}},
        {"wide text from standard input",
         true,
         {"Справка"},
         [] {
             DocumentFacts facts = Facts("", DocumentKind::PlainText, 1, 0);
             facts.StandardInput = true;
             return facts;
         }(),
         {top, blank, framed("                           Справка"), blank,
          framed("    File          standard input"), framed("    Kind          plain text"),
          framed("    Encoding      UTF-8 with 1 byte read as Windows-1252"),
          framed("    Lines         40"), framed("    Sections      2"),
          framed("    Lines folded  0"), framed("    Image         wide"), blank, blank, blank,
          bottom}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WideFields fields;
        fields.Title = "Facts";
        fields.Info = c.Info;
        fields.Sections = {1, 21};
        auto reader = c.Wide ? std::make_unique<TestReader>(fields, Numbered("Строка", 40))
                             : std::make_unique<TestReader>(ClassicPlan(c.Info));
        TestReader& t = *reader;
        t.Session.Facts = c.Given;
        ASSERT_TRUE(t.Start());
        t.Char('x');
        InfoBox(t.Session);
        EXPECT_EQ(ShownBox(t, 9, 6, 71, 20), c.Box);
        EXPECT_TRUE(t.Console.Keys.empty());
        EXPECT_EQ(t.Session.Boxes.Depth, 0);
    }
}

// Lines of a large text not all counted yet.
class CountingLines final : public WideLines {
  public:
    std::uint32_t LineCount() const override { return 1200; }
    bool Counted() const override { return false; }
    WideLineLookup Line(std::uint32_t) override { return {"text", std::nullopt}; }
};

// Each fact as the box words it: the value after the label, trailing blanks aside.
TEST(FactsBox, WordsEachFactAsTheReaderKnowsIt) {
    struct Case {
        const char* Name;
        DocumentFacts Given;
        bool Counting; // a wide text still counting its lines
        std::string Label, Value;
    };
    const std::vector<Case> cases = {
        {"a control in the name shows as an escape",
         Facts("red\x1b[31m\x9b.txt", DocumentKind::PlainText, 0, 0), false, "File",
         "red^[[31m\\x9b.txt"},
        {"many bytes read as Windows-1252", Facts("a", DocumentKind::PlainText, 12345, 0), false,
         "Encoding", "UTF-8 with 12,345 bytes read as Windows-1252"},
        {"Markdown", Facts("a.md", DocumentKind::Markdown, 0, 0), false, "Kind", "Markdown"},
        {"a packed reader", Facts("manual", DocumentKind::PackedReader, 0, std::nullopt), false,
         "Kind", "packed reader"},
        {"a wide image is UTF-8", Facts("a.img", DocumentKind::Image, 0, std::nullopt), false,
         "Encoding", "UTF-8"},
        {"lines folded grouped", Facts("a", DocumentKind::PlainText, 0, 4321), false,
         "Lines folded", "4,321"},
        {"lines still counted", Facts("big.log", DocumentKind::PlainText, 0, std::nullopt), true,
         "Lines", "1,200 so far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestReader t(WideFields{}, Numbered("Line", 3));
        if (c.Counting)
            t.Wide.Lines = std::make_unique<CountingLines>();
        t.Session.Facts = c.Given;
        std::optional<std::string> value;
        for (const std::string& line : FactLines(t.Session))
            if (line.starts_with(c.Label + "  ")) {
                value = line.substr(line.find_first_not_of(' ', c.Label.size()));
                value->erase(value->find_last_not_of(' ') + 1);
            }
        EXPECT_EQ(value, c.Value);
    }
    // An image has no lines folded to tell of; a document without facts has no facts.
    TestReader image(ClassicPlan({}));
    image.Session.Facts = Facts("a.img", DocumentKind::Image, 0, std::nullopt);
    for (const std::string& line : FactLines(image.Session))
        EXPECT_FALSE(line.starts_with("Lines folded")) << line;
    image.Session.Facts.reset();
    EXPECT_TRUE(FactLines(image.Session).empty());
}

// Ten info lines, a blank and the facts are more than 20 rows show: a classic document's box
// scrolls as a wide one's does, and closing it leaves the page as it was.
TEST(FactsBox, AClassicDocumentsBoxScrollsAndLeavesNoTrace) {
    TestReader t(ClassicPlan(Numbered("Info", 10)), 20);
    t.Session.Facts = Facts("notes.txt", DocumentKind::TomeSource, 0, 0);
    ASSERT_TRUE(t.Start());
    const std::vector<Cell> before = t.Session.Screen.Cells;
    t.Scan(scan::End);
    t.Char('x');
    InfoBox(t.Session);
    // 18 lines in 13 rows from row 4: the last 13, from the sixth info line.
    const std::vector<std::string> rows = ShownBox(t, 10, 4, 70, 16);
    EXPECT_NE(rows.front().find("Info 6"), std::string::npos) << rows.front();
    EXPECT_NE(rows.back().find("Image         classic"), std::string::npos) << rows.back();
    EXPECT_EQ(ShownBox(t, 40, 3, 40, 3).front(), "▲");
    EXPECT_EQ(t.Session.Screen.Cells, before);
    EXPECT_TRUE(t.Console.Keys.empty());
}

} // namespace
} // namespace tome::test
