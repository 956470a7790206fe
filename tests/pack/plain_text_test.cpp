#include "document/document_image.h"
#include "document/wide_image.h"
#include "packing/document_file.h"
#include "packing/plain_text.h"
#include "packing/source_reader.h"
#include "packing/wide_source_reader.h"
#include "support/cp437.h"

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
    const std::string bold = Element(WideKind::BoldStart), unbold = Element(WideKind::BoldEnd);
    const std::string boldOn(1, static_cast<char>(BoldOn)), boldOff(1, static_cast<char>(BoldOff));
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
        {"an SGR style goes on into the next lines",
         "\x1B[1mone\ntwo\n\x1B[0mthree\n",
         {bold + "one" + unbold, bold + "two" + unbold, "three"},
         {boldOn + "one" + boldOff, boldOn + "two" + boldOff, "three"}},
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

namespace tome {
namespace {

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t code : text)
        AppendUtf8(out, code);
    return out;
}

// A line as a pager shows it, in tome's marks: SGR and overstrike as styles, other escape
// sequences dropped, a control as ^X, a byte that is no UTF-8 read as Windows-1252.
TEST(DecodePlainLine, StylesControlsAndEncodings) {
    struct Case {
        const char* What;
        std::string Bytes;
        std::string Text;
        std::size_t Columns;
        std::size_t Recoded = 0;
    };
    const Case cases[] = {
        {"plain", "a {b} ~ @", "a {{b} ~ @", 9},
        {"SGR bold and reset", "\x1B[1mbold\x1B[0m plain", "{b}bold{/b} plain", 10},
        {"SGR with no parameter resets", "\x1B[4mu\x1B[m.", "{u}u{/u}.", 2},
        {"SGR italic, underline and their ends", "\x1B[3;4mx\x1B[23my\x1B[24mz",
         "{i}{u}x{/i}y{/u}z", 3},
        {"SGR reverse shows bold", "\x1B[7mr\x1B[27m.", "{b}r{/b}.", 2},
        {"SGR colours have no style", "\x1B[31;42mred\x1B[39;49m", "red", 3},
        {"256 colours and true colours", "\x1B[38;5;1;1mx\x1B[48;2;1;4;7;4my\x1B[0m",
         "{b}x{u}y{/b}{/u}", 2},
        {"a colour given by sub-parameters", "\x1B[38:2::1:4:7mx", "x", 1},
        {"underline turned off by 4:0", "\x1B[4mx\x1B[4:0my", "{u}x{/u}y", 2},
        {"styles end with the line", "\x1B[1mopen", "{b}open{/b}", 4},
        {"faint has no style", "\x1B[2mdim", "dim", 3},
        {"a cursor move is dropped", "a\x1B[2Kb\x1B[10;20Hc", "abc", 3},
        {"a private sequence is dropped", "\x1B[?25lx", "x", 1},
        {"a title sequence is dropped to its BEL", "\x1B]0;title\x07x", "x", 1},
        {"a string ended by ESC backslash", "\x1B]8;;http://x\x1B\\link", "link", 4},
        {"a two-byte escape is dropped",
         "\x1B(Bx\x1B"
         "7y",
         "xy", 2},
        {"an escape cut short by the line's end", "x\x1B[1", "x", 1},
        {"overstrike x^Hx is bold", "b\bbo\bol\bld\bd", "{b}bold{/b}", 4},
        {"overstrike _^Hx is underline", "_\bu_\bn", "{u}un{/u}", 2},
        {"overstrike x^H_ is underline", "u\b_", "{u}u{/u}", 1},
        {"a bullet struck over", "+\bo", "o", 1},
        {"overstrike of a letter of two bytes", "\xC3\xA9\b\xC3\xA9", "{b}\xC3\xA9{/b}", 1},
        {"a backspace with nothing to strike", "\bx", "^Hx", 3},
        {"a control shows as ^X", "a\x01z\x7F", "a^Az^?", 6},
        {"a carriage return cannot be here, a bell can", "\x07", "^G", 2},
        {"Latin-1 is read as Windows-1252", "S\xF6ren", "S\xC3\xB6ren", 5, 1},
        {"Windows-1252's own", "\x80 \x93q\x94 \x85",
         "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\xA6", 7, 4},
        {"the five bytes Windows-1252 leaves undefined", "\x81\x8D\x8F\x90\x9D",
         "<81><8D><8F><90><9D>", 20, 5},
        {"a C1 control in UTF-8", "\xC2\x85", "<85>", 4},
        {"UTF-8 kept", "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87", 4},
        {"a tab after SGR and a control", "\x1B[1mb\x1B[0m^\x01\tx", "{b}b{/b}^^A    x", 9},
        {"a tab inside a style", "\x1B[4ma\tb", "{u}a       b{/u}", 9},
    };
    for (const Case& c : cases) {
        TextStyles styles;
        std::size_t column = 0;
        PlainLine line;
        DecodePlainLine(c.Bytes, styles, column, line);
        EXPECT_EQ(Utf8(line.Text), c.Text) << c.What;
        EXPECT_EQ(column, c.Columns) << c.What;
        EXPECT_EQ(line.RecodedBytes, c.Recoded) << c.What;
    }
}

// SGR styles go on from line to line, as on a terminal; each line opens and ends its own.
TEST(DecodePlainLine, StylesGoOnToTheNextLine) {
    TextStyles styles;
    std::size_t column = 0;
    PlainLine line;
    DecodePlainLine("\x1B[1mone", styles, column, line);
    EXPECT_EQ(Utf8(line.Text), "{b}one{/b}");
    column = 0;
    DecodePlainLine("two\x1B[0m three", styles, column, line);
    EXPECT_EQ(Utf8(line.Text), "{b}two{/b} three");
    column = 0;
    DecodePlainLine("four", styles, column, line);
    EXPECT_EQ(Utf8(line.Text), "four");
}

// What a pager's text becomes in each kind: styles as styles, Latin-1 letters as the letters
// code page 437 has (classic), a character it lacks sending the text to the wide image.
TEST(ReadPlainText, StylesAndWindows1252InEitherKind) {
    struct Case {
        const char* What;
        std::string Text;
        bool Wide;
        std::string FirstLine; // the wide document's, or the classic stored bytes
    };
    const std::string boldOn(1, static_cast<char>(BoldOn)), boldOff(1, static_cast<char>(BoldOff));
    const Case cases[] = {
        {"man's overstrike, classic", "N\bNA\bAM\bME\bE\n", false, boldOn + "NAME" + boldOff},
        {"SGR, classic", "\x1B[1mls\x1B[0m -l\n", false, boldOn + "ls" + boldOff + " -l"},
        {"Latin-1, classic", "S\xF6ren\n", false, "S\x94ren"},
        {"Windows-1252 quotes, wide", "\x93q\x94\n", true, "\xE2\x80\x9Cq\xE2\x80\x9D"},
        {"an undefined byte, classic", "a\x81\n", false, "a<81>"},
        {"SGR, wide", "\x1B[4m\xE4\xB8\xAD\x1B[0m\n", true,
         test::Element(WideKind::UnderlineStart) + "\xE4\xB8\xAD" +
             test::Element(WideKind::UnderlineEnd)},
    };
    for (const Case& c : cases) {
        DocumentFile file = ReadDocumentFile("page.txt", c.Text);
        ASSERT_FALSE(file.Fault) << c.What << ": " << *file.Fault;
        ASSERT_EQ(file.Wide.has_value(), c.Wide) << c.What;
        if (c.Wide) {
            EXPECT_EQ(file.Wide->Lines->Line(1).Line, c.FirstLine) << c.What;
            continue;
        }
        SourceDocument document;
        ASSERT_FALSE(ReadPlainText("page.txt", c.Text, {}, document)) << c.What;
        EXPECT_EQ(document.Lines.at(0).Bytes, c.FirstLine) << c.What;
    }
}

} // namespace
} // namespace tome
