/*
 * Checks how Markdown with characters beyond ASCII, and with lines wider than the classic 78
 * columns, becomes a WideDocument. A test hands its text to ReadWide, which returns the error, the
 * document and the counts in a fresh WideRead, so no state passes from one case to the next. Shown
 * turns the encoded lines into readable text and MenuOf turns the menu into comparable entries,
 * and both are set against tables of expected values. Several tests also pass the document to
 * ExpectWritable, which writes it as an image and reads it back. The last test calls CutWideField
 * directly, without a document.
 */
#include "document/wide_image.h"
#include "packing/markdown_table.h"
#include "packing/wide_image_writer.h"
#include "packing/wide_markdown_reader.h"
#include "packing/wide_source_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tome {
namespace {

// The count is of copies, not of bytes or columns: Repeat("中文", 25) gives 50 characters, which
// take 100 columns and 150 bytes in UTF-8.
std::string Repeat(std::string_view text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

struct WideRead {
    // Empty when the text was read; the tests look at it before they compare the rest.
    std::optional<Diagnostic> Error;
    WideDocument Document;
    MarkdownCounts Counts;
};

// A piece size of 0 stands for "not given": the call then leaves the argument out and the reader
// uses its own size. The file name is fixed because the expected title "notes" comes from it.
WideRead ReadWide(std::string_view markdown, SourceOptions options = {},
                  std::size_t pieceSize = 0) {
    WideRead read;
    read.Error = pieceSize == 0
                     ? ReadWideMarkdown("notes.md", markdown, options, read.Document, read.Counts)
                     : ReadWideMarkdown("notes.md", markdown, options, read.Document, read.Counts,
                                        pieceSize);
    return read;
}

// A wide line as the tests write it: each element in braces ({b} {/b} {i} {/i} {u} {/u}
// {code} {/code} {s} {/s} {tab} {rule} {link:target} {/link}), the text as it is.
std::string Shown(std::string_view line) {
    std::string out;
    while (!line.empty()) {
        // NextWideElement takes the element it returns off the front of the line, which is what
        // brings the loop to its end.
        WideElement element = NextWideElement(line);
        switch (element.Kind) {
        case WideKind::Text:
            // Text is copied without escaping, so braces in the source come out as they are: the
            // code case with a literal {b} expects exactly that.
            out += element.Text;
            break;
        case WideKind::BoldStart:
            out += "{b}";
            break;
        case WideKind::BoldEnd:
            out += "{/b}";
            break;
        case WideKind::ItalicStart:
            out += "{i}";
            break;
        case WideKind::ItalicEnd:
            out += "{/i}";
            break;
        case WideKind::UnderlineStart:
            out += "{u}";
            break;
        case WideKind::UnderlineEnd:
            out += "{/u}";
            break;
        case WideKind::CodeStart:
            out += "{code}";
            break;
        case WideKind::CodeEnd:
            out += "{/code}";
            break;
        case WideKind::StrikeStart:
            out += "{s}";
            break;
        case WideKind::StrikeEnd:
            out += "{/s}";
            break;
        case WideKind::Tab:
            out += "{tab}";
            break;
        case WideKind::RuleLine:
            out += "{rule}";
            break;
        case WideKind::LinkStart:
            // The target is part of what is shown, so a link with the right text but a wrong
            // address fails the comparison too.
            out += "{link:" + std::string(element.Text) + "}";
            break;
        case WideKind::LinkEnd:
            out += "{/link}";
            break;
        default:
            // No expected line holds {?}, so an element of a kind not listed above makes the
            // comparison fail instead of vanishing.
            out += "{?}";
            break;
        }
    }
    return out;
}

std::vector<std::string> ShownLines(const WideDocument& document) {
    std::vector<std::string> lines;
    for (const std::string& line : document.Lines)
        lines.push_back(Shown(line));
    return lines;
}

struct Entry {
    int Level = 1;
    // Counts from 1, as do the line numbers kept in the document's Sections. With the headings A,
    // a, B the entry for B has Section 3, and Sections[2] is 6, the line where B stands after A,
    // its rule, a blank, a and another blank.
    std::uint32_t Section = 0;
    std::string Label;
    // Lets EXPECT_EQ compare whole menus, order included.
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> MenuOf(const WideDocument& document) {
    std::vector<Entry> menu;
    for (const WideMenuItem& item : document.Menu)
        menu.push_back({item.Level, item.Section, item.Label});
    return menu;
}

// Writes the document as a wide image and checks it as a reader does, every line included.
void ExpectWritable(const WideDocument& document) {
    WrittenWideImage written;
    std::optional<Diagnostic> error = WriteWideImage(document, {}, written);
    // The message is built only when the assertion fails, and so only when the error holds a
    // value. A failed ASSERT returns from this helper alone; the calling test goes on with its
    // next case.
    ASSERT_FALSE(error) << error->Line << ": " << error->Message;
    WideImageRead read = ReadWideImage(written.Bytes);
    ASSERT_TRUE(read.Image) << read.Problem.What;
    std::optional<WideProblem> problem = CheckWideText(*read.Image);
    EXPECT_FALSE(problem) << problem->What;
}

TEST(ReadWideMarkdown, KeepsTheTextWithItsElementsAndHeadingsOfThreeLevels) {
    // A cell of one word longer than the classic line: no narrowing splits it.
    const std::string row = "| " + Repeat("x", 300) + " | b |\n";
    struct Case {
        std::string_view Name;
        std::string Markdown;
        std::vector<std::string> Lines;
        std::vector<Entry> Menu;
        // The title falls back to the file's name without its ending. A # heading replaces it,
        // wherever it stands; a ## heading does not, so the CJK case keeps "notes" and the case of
        // many levels takes "C", its fourth heading.
        std::string Title = "notes";
    };
    // A rule is as wide in columns as its heading, not as long in characters: four Chinese
    // characters get eight dashes, and the emoji, a blank and five letters get eight as well.
    // Level 1 is ruled with ═ and level 2 with ─, while deeper headings get no rule and a
    // fourth-level one no menu entry either. The long heading's label ends at 74 columns (14 × 5 +
    // 3 letters + the ellipsis), its title at 80 (15 × 5 + 4 + 1).
    const std::vector<Case> cases = {
        {"Cyrillic",
         "# Привет, мир\n\nТекст *курсивом* и **жирным**.\n",
         {"{b}Привет, мир{/b}", "{rule}═══════════", "", "Текст {i}курсивом{/i} и {b}жирным{/b}."},
         {{1, 1, "Привет, мир"}},
         "Привет, мир"},
        {"CJK, a wide character two columns",
         "## 中文标题\n\n中文\n",
         {"{b}中文标题{/b}", "{rule}────────", "", "中文"},
         {{1, 1, "中文标题"}}},
        {"an emoji heading",
         "# 🎉 Party\n",
         {"{b}🎉 Party{/b}", "{rule}════════"},
         {{1, 1, "🎉 Party"}},
         "🎉 Party"},
        {"levels 1 to 3, siblings at the level they start at",
         "## A\n\n### a\n\n## B\n\n# C\n\n## c\n\n### d\n\n#### e\n",
         {"{b}A{/b}", "{rule}─", "", "{b}a{/b}", "", "{b}B{/b}", "{rule}─", "", "{b}C{/b}",
          "{rule}═", "", "{b}c{/b}", "{rule}─", "", "{b}d{/b}", "", "{b}e{/b}"},
         {{1, 1, "A"}, {2, 2, "a"}, {1, 3, "B"}, {1, 4, "C"}, {2, 5, "c"}, {3, 6, "d"}},
         "C"},
        {"code, strikethrough and a link",
         "`x` ~~gone~~ [here](https://e.org) <https://e.org>\n",
         {"{code}x{/code} {s}gone{/s} {link:https://e.org}here{/link} <https://e.org> "
          "{link:https://e.org}https://e.org{/link}"},
         {}},
        {"a link's text that goes on to the next line, and two links side by side",
         Repeat("a ", 36) + "[link text here](https://e.org)\n\n<https://a.b><https://c.d>\n",
         {Repeat("a ", 36) + "{link:https://e.org}link{/link}",
          "{link:https://e.org}text here{/link} <https://e.org>", "",
          "{link:https://a.b}https://a.b{/link}{link:https://c.d}https://c.d{/link}"},
         {}},
        {"a code block with a tab, and a rule",
         "```\na\tb\n```\n\n---\n",
         {"    {code}a{tab}b{/code}", "", "{rule}" + Repeat("─", 78)},
         {}},
        {"a composed character from a decomposed one, a tilde as itself",
         "e\xCC\x81t\xC3\xA9 ~ ok\n",
         {"été ~ ok"},
         {}},
        {"a long label cut with …",
         "# " + Repeat("word ", 20) + "\n",
         {"{b}" + Repeat("word ", 14) + "word{/b}", "{b}word word word word word{/b}",
          "{rule}" + Repeat("═", 74)},
         {{1, 1, Repeat("word ", 14) + "wor…"}},
         Repeat("word ", 15) + "word…"},
        {"a long table row kept whole",
         "| a | b |\n|---|---|\n" + row,
         {"┌" + Repeat("─", 302) + "┬───┐", "│ {b}a{/b}" + Repeat(" ", 300) + "│ {b}b{/b} │",
          "├" + Repeat("─", 302) + "┼───┤", "│ " + Repeat("x", 300) + " │ b │",
          "└" + Repeat("─", 302) + "┴───┘"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WideRead read = ReadWide(c.Markdown);
        // An ASSERT ends the whole test, cases still to come included, while the EXPECTs below let
        // one run report each difference of a case.
        ASSERT_FALSE(read.Error) << read.Error->Message;
        EXPECT_EQ(ShownLines(read.Document), c.Lines);
        EXPECT_EQ(MenuOf(read.Document), c.Menu);
        EXPECT_EQ(read.Document.Title, c.Title);
        EXPECT_EQ(read.Document.Margin, MarkdownMargin);
        // Nothing here may be cut, not even the table row that takes 308 columns.
        EXPECT_EQ(read.Counts.CutLines, 0u);
        // Each entry leads to its heading's first line.
        for (const Entry& e : c.Menu)
            EXPECT_TRUE(
                c.Lines.at(read.Document.Sections.at(e.Section - 1) - 1).starts_with("{b}"));
        ExpectWritable(read.Document);
    }
}

// Wrapping goes by columns, so a line of Chinese holds half as many characters as one of Latin or
// Cyrillic letters.
TEST(ReadWideMarkdown, ParagraphsWrapAtTheClassicWidth) {
    struct Case {
        std::string_view Name;
        std::string Markdown;
        std::vector<std::string> Lines;
    };
    // In the Chinese case 39 characters fill 78 columns and 11 of the 50 go on to the second line.
    // In the case with a mark, 38 wide characters and the "a" take 77 columns, so the next wide
    // one has no room and moves down together with its mark. That literal is split before the "b"
    // because a hex escape takes in every hex digit after it, and "b" is one. A link broken over
    // two lines is closed on the first and opened again on the second, so each line stands by
    // itself.
    const std::vector<Case> cases = {
        // Thirteen words of five letters and their blanks take 77 of the 78 columns.
        {"words",
         Repeat("слово ", 30) + "\n",
         {Repeat("слово ", 12) + "слово", Repeat("слово ", 12) + "слово",
          "слово слово слово слово"}},
        // Text without blanks breaks between its wide characters, marks kept with theirs.
        {"Chinese",
         Repeat("中文", 25) + "\n",
         {Repeat("中文", 19) + "中", "文" + Repeat("中文", 5)}},
        {"a mark after a wide character",
         Repeat("中", 38) + "a中\xE3\x82\x99"
                            "b\n",
         {Repeat("中", 38) + "a", "中\xE3\x82\x99"
                                  "b"}},
        {"a link of Chinese text that goes on to the next line",
         Repeat("中", 38) + " [中文](x)\n",
         {Repeat("中", 38), "{link:x}中文{/link} <x>"}},
        // The link's anchor starts the line it goes on to.
        {"a link of words that goes on to the next line",
         Repeat("word ", 14) + "[one two three four](x) after\n",
         {Repeat("word ", 14) + "{link:x}one two{/link}", "{link:x}three four{/link} <x> after"}},
        {"Latin then Chinese",
         "abc " + Repeat("中", 40) + "\n",
         {"abc " + Repeat("中", 37), Repeat("中", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WideRead read = ReadWide(c.Markdown);
        ASSERT_FALSE(read.Error);
        EXPECT_EQ(ShownLines(read.Document), c.Lines);
        for (const std::string& line : read.Document.Lines)
            EXPECT_LE(WideColumns(line), 78u);
    }
}

// These cases put a mark, a byte order mark, a tab or a wide character right before, after or
// between stretches of plain ASCII, where text handled in runs could lose or misplace a character.
TEST(ReadWideMarkdown, KeepsTheCharactersAroundItsPlainRuns) {
    struct Case {
        std::string_view Name;
        std::string Markdown;
        std::vector<std::string> Lines;
    };
    // The mark joins the last letter of the run before it, so "e" and the accent come out as the
    // single character é; a mark with nothing to join stays as it is.
    const std::vector<Case> cases = {
        {"a mark on a letter after a long plain run",
         "plain plain plain plain e\xCC\x81 more\n",
         {"plain plain plain plain \xC3\xA9 more"}},
        {"a mark with no letter before it", "\xCC\x81 first\n", {"\xCC\x81 first"}},
        {"a byte order mark inside", "x\xEF\xBB\xBFy\n", {"xy"}},
        {"code with a tab, a tilde, braces and a plain form's character",
         "```\n\ta ~ {b} \xC2\xBD\n```\n",
         {"    {code}{tab}a ~ {b} \xC2\xBD{/code}"}},
        {"wide characters between plain runs",
         "caf\xC3\xA9 " + Repeat("a", 20) + " 中文 " + Repeat("b", 20) + "\n",
         {"caf\xC3\xA9 " + Repeat("a", 20) + " 中文 " + Repeat("b", 20)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WideRead read = ReadWide(c.Markdown);
        ASSERT_FALSE(read.Error) << read.Error->Message;
        EXPECT_EQ(ShownLines(read.Document), c.Lines);
    }
    // A message names the column that a wide source line of the same text names: the text is
    // decoded whole, its characters counted as composed.
    for (std::string_view text :
         {"Cafe\xCC\x81 with a long run of plain words \xC2\x85",
          "\xC2\x85 then a long plain run \xFF", "plain plain plain plain plain \xFF"}) {
        SCOPED_TRACE(text);
        WideDocument native;
        std::vector<Diagnostic> warnings;
        // The same text goes through the reader of the native source form, whose message serves as
        // the expected value. The second text holds two faults, so both readers must also agree on
        // which one they name.
        std::optional<Diagnostic> nativeError =
            ReadWideSource("n.tome", std::string(text) + "\n", {}, native, warnings);
        ASSERT_TRUE(nativeError);
        WideRead read = ReadWide(std::string(text) + "\n");
        ASSERT_TRUE(read.Error);
        EXPECT_EQ(read.Error->Message, nativeError->Message);
    }
}

// Each bound is tried from just past it, and the code line also from exactly on it, so a
// comparison off by one shows up.
TEST(ReadWideMarkdown, CutsOnlyPastTheWideLimitsAndCountsWhatItLeavesOut) {
    struct Case {
        std::string_view Name;
        std::string Markdown;
        std::size_t Lines = 0;
        std::size_t Menu = 0;
        std::size_t Sections = 0;
        std::size_t CutLines = 0;
        // Sections that exist but found no room in the menu.
        std::size_t Unlabelled = 0;
        // Headings past the section bound: they keep their lines in the text but start no section.
        std::size_t PlainHeadings = 0;
    };
    // A code line is indented by four columns, so MaxWideLineColumns - 4 letters fill it exactly
    // and one more is cut. Headings of level 3 take one line each with a blank between them: n of
    // them make 2n - 1 lines, and with n two past the menu that is 2 × MaxWideMenuEntries + 3. A #
    // heading adds its rule, so n of them make 3n - 1 lines, or 3 × MaxWideSections + 2 for one
    // past the sections.
    const std::vector<Case> cases = {
        {"a code line of the widest", "    " + Repeat("x", MaxWideLineColumns - 4) + "\n", 1, 0, 0,
         0, 0, 0},
        {"a code line past it", "    " + Repeat("x", MaxWideLineColumns - 3) + "\n", 1, 0, 0, 1, 0,
         0},
        {"a code line of wide characters past it",
         "    " + Repeat("中", MaxWideLineColumns / 2) + "\n", 1, 0, 0, 1, 0, 0},
        {"headings past the menu", Repeat("### h\n", MaxWideMenuEntries + 2),
         2 * MaxWideMenuEntries + 3, MaxWideMenuEntries, MaxWideMenuEntries + 2, 0, 2, 0},
        {"headings past the sections", Repeat("# h\n", MaxWideSections + 1),
         3 * MaxWideSections + 2, MaxWideMenuEntries, MaxWideSections, 0,
         MaxWideSections - MaxWideMenuEntries, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WideRead read = ReadWide(c.Markdown);
        ASSERT_FALSE(read.Error) << read.Error->Message;
        EXPECT_EQ(read.Document.Lines.size(), c.Lines);
        EXPECT_EQ(read.Document.Menu.size(), c.Menu);
        EXPECT_EQ(read.Document.Sections.size(), c.Sections);
        EXPECT_EQ(read.Counts.CutLines, c.CutLines);
        EXPECT_EQ(read.Counts.UnlabelledSections, c.Unlabelled);
        EXPECT_EQ(read.Counts.PlainHeadings, c.PlainHeadings);
        for (const std::string& line : read.Document.Lines)
            EXPECT_LE(WideColumns(line), MaxWideLineColumns);
        // A document that fills a limit to the brim must still be accepted by the image writer.
        ExpectWritable(read.Document);
    }
}

TEST(ReadWideMarkdown, ATableWiderThanAClassicLineKeepsItsWidthWhileItsLinesStayInBounds) {
    // Each row one line: a table of n rows, a header and three borders takes n + 4 lines.
    auto table = [](std::size_t rows) {
        return "| " + Repeat("x", 300) + " | b |\n|---|---|\n" + Repeat("| a | b |\n", rows);
    };
    auto widest = [](const WideDocument& document) {
        std::size_t columns = 0;
        for (const std::string& line : document.Lines)
            columns = std::max(columns, WideColumns(line));
        return columns;
    };
    // A row is 308 columns wide: cells of 302 and 3 with their padding, and three borders. The
    // bound is on the columns of all the table's lines together, so the division gives the most
    // lines that fit, and taking off the four that are not body rows leaves the rows.
    const std::size_t kept = markdown::MaxWideTableColumns / 308 - 4;
    WideRead whole = ReadWide(table(kept));
    ASSERT_FALSE(whole.Error);
    EXPECT_EQ(whole.Document.Lines.size(), kept + 4);
    EXPECT_EQ(widest(whole.Document), 308u);
    // One row more and it is laid out as the classic reading lays it out.
    WideRead classic = ReadWide(table(kept + 1));
    ASSERT_FALSE(classic.Error);
    EXPECT_EQ(widest(classic.Document), 255u);
    // The narrower layout folds the header's 300 letters over several lines, so the table takes
    // more than the kept + 5 lines it would have at full width.
    EXPECT_GT(classic.Document.Lines.size(), kept + 5);
}

TEST(ReadWideMarkdown, ReadsInPiecesAsWhole) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "## Раздел " + std::to_string(i) + "\n\nТекст [ссылка](https://e.org/" +
                std::to_string(i) + ") и `код`.\n\n```\nкод\n```\n\n";
    WideRead whole = ReadWide(text);
    WideRead pieces = ReadWide(text, {}, 4096);
    ASSERT_FALSE(whole.Error);
    ASSERT_FALSE(pieces.Error);
    // The text comes to some 28,000 bytes, so a piece size of 4096 divides it several times.
    // Without this check, two undivided readings could agree and prove nothing about pieces.
    EXPECT_GT(pieces.Counts.Pieces, 4u);
    EXPECT_EQ(pieces.Document.Lines, whole.Document.Lines);
    EXPECT_EQ(MenuOf(pieces.Document), MenuOf(whole.Document));
    EXPECT_EQ(pieces.Document.Sections, whole.Document.Sections);
    ExpectWritable(pieces.Document);
}

// A mark alone between blank lines leaves no paragraph and no extra blank line, and one between
// two blanks leaves a single blank. A piece size of 1 makes the reader divide the text even at
// this length.
TEST(ReadWideMarkdown, DropsAByteOrderMarkInsideTheTextInPiecesAsWhole) {
    const std::string text = "a\n\n\xEF\xBB\xBF\n\nb \xEF\xBB\xBF c\n";
    WideRead whole = ReadWide(text);
    WideRead pieces = ReadWide(text, {}, 1);
    ASSERT_FALSE(whole.Error);
    ASSERT_FALSE(pieces.Error);
    EXPECT_GT(pieces.Counts.Pieces, 1u);
    EXPECT_EQ(whole.Document.Lines, (std::vector<std::string>{"a", "", "b c"}));
    EXPECT_EQ(pieces.Document.Lines, whole.Document.Lines);
}

TEST(ReadWideMarkdown, RefusesWhatNoDocumentHolds) {
    SourceOptions lossy;
    lossy.Lossy = true;
    struct Case {
        std::string_view Name;
        std::string Markdown;
        std::size_t Line = 0;
        std::string Message; // what the message holds
        SourceOptions Options = {};
    };
    const std::vector<Case> cases = {
        {"nothing", "", 1, "no text lines"},
        {"a C1 control", "a\n\nb\xC2\x85\n", 3, "control character"},
        {"a byte that is no UTF-8", "ab\xFF\n", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WideRead read = ReadWide(c.Markdown, c.Options);
        ASSERT_TRUE(read.Error);
        // Lines are counted in the source from 1, blank ones included, so the control character in
        // the third line is reported there.
        EXPECT_EQ(read.Error->Line, c.Line);
        EXPECT_NE(read.Error->Message.find(c.Message), std::string::npos) << read.Error->Message;
        // A refusal leaves no lines behind, even when a good line came before the fault, as "a"
        // does in the C1 case.
        EXPECT_TRUE(read.Document.Lines.empty());
    }
    // Under --lossy the C1 control is a "?".
    WideRead read = ReadWide("b\xC2\x85\n", lossy);
    ASSERT_FALSE(read.Error);
    EXPECT_EQ(read.Document.Lines, std::vector<std::string>{"b?"});
    // The control character is two bytes in UTF-8 but counts as one replaced character.
    EXPECT_EQ(read.Counts.LossyCharacters, 1u);
}

TEST(CutWideField, CutsBeforeACharacterWithItsMarksAndEndsWithAnEllipsis) {
    struct Case {
        std::string_view Name;
        std::string Text;
        std::size_t Columns = 0;
        std::string Cut;
    };
    // The ellipsis takes one of the columns: "abcd" in 3 keeps two letters, and "a中文" in 4 keeps
    // the "a" and one wide character, 1 + 2 + 1. A blank left at the cut is dropped, so "ab cd" in
    // 4 gives only three columns.
    const std::vector<Case> cases = {
        {"fits", "abc", 3, "abc"},
        {"one over", "abcd", 3, "ab…"},
        {"a blank before the cut", "ab cd", 4, "ab…"},
        {"a wide character that would straddle", "a中文", 4, "a中…"},
        {"a mark stays with its letter", "a\xE1\xBA\xB9\xCC\x81xy", 3, "a\xE1\xBA\xB9\xCC\x81…"},
        // x and ten acute accents: 21 bytes a column, so the bytes run out first.
        {"bytes past the field's bound", Repeat("x" + Repeat("\xCC\x81", 10), 74), 74,
         Repeat("x" + Repeat("\xCC\x81", 10), 48) + "x" + Repeat("\xCC\x81", 6) + "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string cut = CutWideField(c.Text, c.Columns);
        EXPECT_EQ(cut, c.Cut);
        EXPECT_LE(WideColumns(cut), c.Columns);
        // The bound in bytes holds even where the columns fit: the last case is 74 columns wide
        // but 74 × 21 = 1554 bytes long. What is left is 48 × 21 = 1008 bytes, 13 for a letter
        // with six of its ten accents and 3 for the ellipsis, 1024 together; a seventh accent
        // would make it 1026.
        EXPECT_LE(cut.size(), MaxWideFieldBytes);
    }
}

} // namespace
} // namespace tome
