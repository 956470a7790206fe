#include "document/document_image.h"
#include "document/wide_image.h"
#include "packing/document_file.h"
#include "packing/source_reader.h"
#include "packing/wide_source_reader.h"

#include "fixture/wide_element.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tome {
namespace {

using test::Element;

std::vector<std::string> ClassicLines(std::string_view text, std::optional<KindLimit>& limit) {
    SourceDocument document;
    std::optional<Diagnostic> error = ReadPlainText("notes.txt", text, {}, document);
    limit = error ? std::optional<KindLimit>(document.Limit) : std::nullopt;
    std::vector<std::string> lines;
    for (const DocumentLine& line : document.Lines)
        lines.push_back(line.Bytes);
    return error ? std::vector<std::string>{} : lines;
}

std::vector<std::string> ReadWideLines(std::string_view text) {
    WideDocument document;
    std::optional<Diagnostic> error = ReadWidePlainText("notes.txt", text, {}, document);
    EXPECT_FALSE(error) << (error ? error->Message : "");
    for (const std::string& line : document.Lines)
        EXPECT_FALSE(CheckWideLine(line, nullptr)) << line;
    return document.Lines;
}

std::vector<std::string> Folded(std::size_t columns, std::size_t piece) {
    std::vector<std::string> lines;
    for (std::size_t done = 0; done < columns; done += piece)
        lines.push_back((done == 0 ? "" : Element(WideKind::FoldMark)) +
                        std::string(std::min(piece, columns - done), 'x'));
    return lines;
}

// A plain text is shown as it is written: no directive, no style mark, each tab to the next
// tab stop, every kind of line end, a form feed as a rule line, a long line folded. The
// classic reading stores the same characters (a tilde as the visible tilde the packer
// gives its phrase), or stops at the limit that sends the text to the wide image.
TEST(ReadPlainText, EachLineAsItIsWritten) {
    std::string rule = Element(WideKind::RuleLine);
    for (int k = 0; k < 80; ++k)
        rule += "\u2500"; // a rule across the text width
    const std::string fold = Element(WideKind::FoldMark);
    const std::string tilde(1, VisibleTilde);
    struct Case {
        const char* What;
        std::string Text;
        std::vector<std::string> Wide;
        std::vector<std::string> Classic; // empty: stops at Limit
        KindLimit Limit = KindLimit::None;
    };
    std::vector<std::string> long65 = Folded(65'536, MaxWideLineColumns);
    std::vector<std::string> long100 = long65;
    for (const std::string& more : Folded(100'000 - 65'536, MaxWideLineColumns))
        long100.push_back(fold + (more.starts_with(fold) ? more.substr(fold.size()) : more));
    const Case cases[] = {
        {"@ lines as written",
         "@title T\n@@ -489 +489 @@\n@{u}\n",
         {"@title T", "@@ -489 +489 @@", "@{u}"},
         {"@title T", "@@ -489 +489 @@", "@{u}"}},
        {"braces as written",
         "{{rl,hs}tech {b}x{/b} {~} }\n",
         {"{{rl,hs}tech {b}x{/b} {~} }"},
         {"{{rl,hs}tech {b}x{/b} {" + tilde + "} }"}},
        {"a tilde", "a ~ b~\n", {"a ~ b~"}, {"a " + tilde + " b" + tilde}},
        {"a tab at the start", "\tA\n", {"        A"}, {"        A"}},
        {"a tab after two columns", "ab\tc\n", {"ab      c"}, {"ab      c"}},
        {"a tab one column before a stop", "1234567\tx\n", {"1234567 x"}, {"1234567 x"}},
        {"a tab at a stop moves a whole stop",
         "12345678\tx\n",
         {"12345678        x"},
         {"12345678        x"}},
        {"two tabs",
         "a\t\tb\n",
         {"a" + std::string(15, ' ') + "b"},
         {"a" + std::string(15, ' ') + "b"}},
        {"a tab after a letter of two bytes",
         "\xC3\xA9\tx\n",
         {"\xC3\xA9       x"},
         {"\x82       x"}},
        {"a tab after a character two columns wide",
         "\xE4\xB8\xAD\tx\n",
         {"\xE4\xB8\xAD      x"},
         {},
         KindLimit::Character},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}, {"one", "two"}},
        {"a lone CR", "one\rtwo\r", {"one", "two"}, {"one", "two"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"an empty line", "a\n\nb\n", {"a", "", "b"}, {"a", "", "b"}},
        {"a form feed on a line of its own",
         "one\n\f\ntwo\n",
         {"one", rule, "two"},
         {},
         KindLimit::PageBreak},
        {"a form feed inside a line", "one\ftwo\n", {"one", rule, "two"}, {}, KindLimit::PageBreak},
        {"form feeds at the start and the end",
         "\f\fa\f",
         {rule, rule, "a", rule},
         {},
         KindLimit::PageBreak},
        {"a line of 64 KiB", std::string(65'536, 'x'), long65, {}, KindLimit::LineWidth},
        {"a line longer than a piece",
         std::string(100'000, 'x') + "\nend\n",
         [&] {
             std::vector<std::string> lines = long100;
             lines.push_back("end");
             return lines;
         }(),
         {},
         KindLimit::LineWidth},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadWideLines(c.Text), c.Wide) << c.What;
        std::optional<KindLimit> limit;
        EXPECT_EQ(ClassicLines(c.Text, limit), c.Classic) << c.What;
        if (c.Classic.empty())
            EXPECT_EQ(limit, c.Limit) << c.What;
        else
            EXPECT_FALSE(limit) << c.What;
    }
}

// A line longer than any the wide image holds, and longer than a source line may be, is
// folded into pieces, never refused; a character cut between two pieces stays whole.
TEST(ReadPlainText, AVeryLongLineIsFoldedNeverRefused) {
    std::string line;
    while (line.size() < (5u << 20))
        line += "\xC3\xA9\xE4\xB8\xAD\t";
    DocumentFile file = ReadDocumentFile("one-line.txt", line + "\n");
    ASSERT_FALSE(file.Fault) << *file.Fault;
    ASSERT_TRUE(file.Wide);
    WideLines& lines = *file.Wide->Lines;
    ASSERT_GT(lines.LineCount(), 100u);
    std::size_t bytes = 0;
    for (std::uint32_t n = 1; n <= lines.LineCount(); ++n) {
        WideLineLookup found = lines.Line(n);
        ASSERT_FALSE(found.Problem);
        ASSERT_FALSE(CheckWideLine(found.Line, nullptr)) << n;
        EXPECT_EQ(found.Line.starts_with(Element(WideKind::FoldMark)), n > 1) << n;
        EXPECT_EQ(found.Line.find('\t'), std::string::npos) << n;
        bytes += found.Line.size();
    }
    EXPECT_GT(bytes, line.size()); // each tab became blanks, no character was lost
}

// The classic and the wide image are chosen as for any source: classic where nothing of the
// text changes, wide for a form feed or a character the classic image lacks.
TEST(ReadPlainText, ClassicWhereNothingChanges) {
    struct Case {
        const char* What;
        std::string Text;
        bool Wide;
    };
    const Case cases[] = {
        {"tabs, braces, @ and a tilde", "a\tb {b} @x ~\n@@\n", false},
        {"a form feed", "page one\n\fpage two\n", true},
        {"a character code page 437 lacks", "\xE4\xB8\xAD\n", true},
    };
    for (const Case& c : cases) {
        DocumentFile file = ReadDocumentFile("notes.txt", c.Text);
        ASSERT_FALSE(file.Fault) << c.What;
        EXPECT_EQ(file.Wide.has_value(), c.Wide) << c.What;
    }
}

} // namespace
} // namespace tome
