/*
 * Runs Markdown text through ReadMarkdown and compares the stored lines, sections, title, counts
 * and errors with what is expected. ReadText gathers one call's results in a Read, and Shown turns
 * stored bytes into readable text, so that the Mapping table can hold whole documents as literals.
 * The separate tests after the table compare raw bytes, limits and messages, which that readable
 * form would hide. Some take the native source reader, ReadSource, as the reference: the same text
 * must give the same bytes, counts and messages by either way.
 */
#include "document/document_image.h"
#include "packing/markdown_reader.h"
#include "support/cp437.h"

#include "fixture/repeated_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tome {
namespace {

// The outcome of one ReadMarkdown call. Error is empty on success, so a test checks it before it
// looks into Document or Counts.
struct Read {
    std::optional<Diagnostic> Error;
    SourceDocument Document;
    MarkdownCounts Counts;
};

// The default name matters to the results: a document without a level-1 heading takes its title
// from the file name, so "notes.md" gives the title "notes" that many expectations rely on.
Read ReadText(std::string_view markdown, SourceOptions options = {},
              std::string_view name = "notes.md") {
    Read read;
    read.Error = ReadMarkdown(name, markdown, options, read.Document, read.Counts);
    return read;
}

// A stored line as the tests write it: style codes as {b} {/b} {i} {/i} {u} {/u}, a tab as
// \t and the characters above 127 as their glyphs in UTF-8.
std::string Shown(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        // char may be signed, and then a byte such as 0xCD would be negative: it would pass the
        // test for less than 0x80 below and never be converted to its glyph.
        auto byte = static_cast<std::uint8_t>(c);
        switch (byte) {
        case BoldOn:
            out += "{b}";
            break;
        case BoldOff:
            out += "{/b}";
            break;
        case ItalicOn:
            out += "{i}";
            break;
        case ItalicOff:
            out += "{/i}";
            break;
        case UnderlineOn:
            out += "{u}";
            break;
        case UnderlineOff:
            out += "{/u}";
            break;
        default:
            // Bytes below 0x80 that are no style code go through as they are, a tab included. The
            // others are code page 437 bytes: 0xC4, for example, is written as the UTF-8 form of
            // the light horizontal line.
            out += byte < 0x80 ? std::string(1, c) : Utf8Of(Cp437ToUnicode(byte));
            break;
        }
    }
    return out;
}

// Each stored line gives one string, empty lines too, so an index in the result is the index in
// document.Lines.
std::vector<std::string> ShownLines(const SourceDocument& document) {
    std::vector<std::string> lines;
    for (const DocumentLine& line : document.Lines)
        lines.push_back(Shown(line.Bytes));
    return lines;
}

using test::Times;

// The part of a DocumentSection that the table checks. FirstLine counts stored lines from 1, not
// source lines.
struct Section {
    std::size_t FirstLine;
    std::string Label;
    // EXPECT_EQ on two vectors of sections needs this comparison.
    bool operator==(const Section&) const = default;
};

// Labels go through Shown as lines do, so an expected label can be written in UTF-8.
std::vector<Section> Sections(const SourceDocument& document) {
    std::vector<Section> sections;
    for (const DocumentSection& s : document.Sections)
        sections.push_back({s.FirstLine, Shown(s.Label)});
    return sections;
}

// One row of the table: a whole Markdown document and all that it must become. The defaults are
// expectations as well: a row that leaves Sections out demands that there are none, and one that
// leaves Title out demands the title taken from the file name.
struct MappingCase {
    std::string Name;
    std::string Markdown;
    std::vector<std::string> Lines;
    std::vector<Section> Sections = {};
    std::string Title = "notes";
};

// GoogleTest prints a parameter with this operator, so a failure names the case instead of dumping
// the whole structure.
std::ostream& operator<<(std::ostream& out, const MappingCase& c) {
    return out << c.Name;
}

class Mapping : public ::testing::TestWithParam<MappingCase> {};

// Checks every row in the same way. The message after ASSERT_FALSE is evaluated only when the
// assertion fails, that is, when Error holds a value to read.
TEST_P(Mapping, GivesTheLinesStylesSectionsAndLabels) {
    const MappingCase& c = GetParam();
    Read read = ReadText(c.Markdown);
    ASSERT_FALSE(read.Error) << read.Error->Message;
    EXPECT_EQ(ShownLines(read.Document), c.Lines);
    EXPECT_EQ(Sections(read.Document), c.Sections);
    EXPECT_EQ(Shown(read.Document.Title), c.Title);
    // The margin is the same for every document in the table, so it is no field of MappingCase.
    EXPECT_EQ(read.Document.Margin, 2);
}

// 107 characters, enough to wrap once at the text width of 78. Its first 76 characters end at
// "through the", and " field" would bring the line to 82. Behind a quote bar and its blank the
// same 76 characters fill the 78 exactly.
const std::string Long = "The quick brown fox jumps over the lazy dog and keeps on running "
                         "through the field until the sun goes down.";

INSTANTIATE_TEST_SUITE_P(
    Markdown, Mapping,
    ::testing::Values(
        MappingCase{"Headings",
                    "# Top Title\n\nText.\n\nSub\n---\n\n### Deep *one*\n",
                    {"{b}Top Title{/b}", "═════════", "", "Text.", "", "{b}Sub{/b}", "───", "",
                     "{b}Deep {i}one{/i}{/b}"},
                    {{1, "Top Title"}, {6, "Sub"}},
                    "Top Title"},
        MappingCase{"ParagraphReflowsAtBlanks",
                    Long + "\n" + Long + "\n",
                    {"The quick brown fox jumps over the lazy dog and keeps on running through "
                     "the",
                     "field until the sun goes down. The quick brown fox jumps over the lazy dog "
                     "and",
                     "keeps on running through the field until the sun goes down."}},
        MappingCase{"HeadingLabelsTakeTheWordsOnly",
                    "# Tool [![CI](https://ci/b.svg)](https://ci)\n\n## [Install](#install) "
                    "now\n\n## ![Logo](logo.png)\n",
                    {"{b}Tool [image: CI] <https://ci>{/b}", Times("═", 29), "",
                     "{b}Install <#install> now{/b}", Times("─", 22), "", "{b}[image: Logo]{/b}",
                     Times("─", 13)},
                    {{1, "Tool"}, {4, "Install now"}, {7, "[image: Logo]"}},
                    "Tool"},
        MappingCase{
            "CrLfLineEnds", "a\r\nb  \r\nc\r\n\r\n```\r\nx\r\n```\r\n", {"a b", "c", "", "    x"}},
        MappingCase{"WordLongerThanTheWidth",
                    "short " + std::string(90, 'x') + " end\n",
                    {"short", std::string(90, 'x'), "end"}},
        MappingCase{"HardBreaks",
                    "one  \ntwo\\\nthree<br>four<br/>five\n",
                    {"one", "two", "three", "four", "five"}},
        MappingCase{"InlineStyles",
                    "**strong** *emph* `code` ~~struck~~ **bold *both* bold**\n",
                    {"{b}strong{/b} {i}emph{/i} {u}code{/u} struck {b}bold {i}both{/i}{b} "
                     "bold{/b}"}},
        MappingCase{"StyleSpanningALineBreakIsClosedAndReopened",
                    "**" + Long + "**\n",
                    {"{b}The quick brown fox jumps over the lazy dog and keeps on running "
                     "through the{/b}",
                     "{b}field until the sun goes down.{/b}"}},
        MappingCase{"Links",
                    "[the site](https://example.com/a) <https://example.com/b> "
                    "https://example.com/c www.example.org <me@example.com> "
                    "[**bold**](x.md)\n",
                    {"the site <https://example.com/a> https://example.com/b "
                     "https://example.com/c",
                     "www.example.org me@example.com {b}bold{/b} <x.md>"}},
        MappingCase{"ImagesAndBadges",
                    "![A logo](logo.png) ![](blank.png) "
                    "[![CI](https://ci/badge.svg)](https://ci/job)\n",
                    {"[image: A logo] [image] [image: CI] <https://ci/job>"}},
        MappingCase{"NestedBulletLists",
                    "- one\n  - two\n    - three " + Long + "\n- four\n",
                    {"∙ one", "  ∙ two",
                     "    ∙ three The quick brown fox jumps over the lazy dog and keeps on "
                     "running",
                     "      through the field until the sun goes down.", "∙ four"}},
        MappingCase{"OrderedListsHangByTheMarkerWidth",
                    "8. eight\n9. nine " + Long + "\n10. ten\n\n    - inner\n",
                    {" 8. eight", "",
                     " 9. nine The quick brown fox jumps over the lazy dog and keeps on running",
                     "    through the field until the sun goes down.", "", "10. ten", "",
                     "    ∙ inner"}},
        MappingCase{"TaskItems",
                    "- [x] done\n- [ ] to do\n- plain\n1) [x] numbered\n",
                    {"[x] done", "[ ] to do", "∙ plain", "", "1) [x] numbered"}},
        MappingCase{
            "BlockQuotes",
            "> " + Long + "\n>\n> > inner\n",
            {"│ The quick brown fox jumps over the lazy dog and keeps on running through the",
             "│ field until the sun goes down.", "│", "│ │ inner"}},
        MappingCase{
            "ThematicBreak", "above\n\n***\n\nbelow\n", {"above", "", Times("─", 78), "", "below"}},
        MappingCase{"CodeBlocksStayAsWritten",
                    "```c\nint  main()  {\n    return 0;  }\n```\n\n    indented   **code**\n",
                    {"    int  main()  {", "        return 0;  }", "", "    indented   **code**"}},
        MappingCase{"TableWithAlignments",
                    "| Name | Middle | Count |\n|:-----|:------:|------:|\n| a | b | 1 |\n"
                    "| longer name | `c` | 12345 |\n",
                    {"┌─────────────┬────────┬───────┐",
                     "│ {b}Name{/b}        │ {b}Middle{/b} │ {b}Count{/b} │",
                     "├─────────────┼────────┼───────┤", "│ a           │   b    │     1 │",
                     "│ longer name │   {u}c{/u}    │ 12345 │",
                     "└─────────────┴────────┴───────┘"}},
        MappingCase{
            "WideTableWrapsItsWidestCells",
            "| Key | What it does |\n|---|---|\n| q | " + Long + " " + Long + " |\n",
            {"┌─────┬" + Times("─", 70) + "┐",
             "│ {b}Key{/b} │ {b}What it does{/b}" + std::string(57, ' ') + "│",
             "├─────┼" + Times("─", 70) + "┤",
             "│ q   │ The quick brown fox jumps over the lazy dog and keeps on running     │",
             "│     │ through the field until the sun goes down. The quick brown fox jumps │",
             "│     │ over the lazy dog and keeps on running through the field until the   │",
             "│     │ sun goes down.                                                       │",
             "└─────┴" + Times("─", 70) + "┘"}},
        MappingCase{"Html",
                    "<!-- a comment\nover lines -->\n\nKept <span class=\"x\">inner</span> "
                    "<!-- gone --> text.\n\n<div align=\"center\">\n<p>Block &amp; "
                    "<b>text</b></p>\n<img src=\"a.png\" alt=\"Logo\">\n</div>\n",
                    {"Kept inner text.", "", "Block & text", "", "[image: Logo]"}},
        MappingCase{"FootnotesGatherUnderNotes",
                    "# Doc\n\nSee this[^x] and that[^y].\n\n[^y]: The second.\n[^x]: The "
                    "first.\n",
                    {"{b}Doc{/b}", "═══", "", "See this[1] and that[2].", "", "{b}Notes{/b}",
                     "─────", "", "[1] The first.", "", "[2] The second."},
                    {{1, "Doc"}, {6, "Notes"}},
                    "Doc"},
        MappingCase{
            "LongHeadingLabelAndTitleAreCutAtAWord",
            "# Installing and configuring the whole system from scratch\n",
            {"{b}Installing and configuring the whole system from scratch{/b}", Times("═", 56)},
            {{1, "Installing and configuring the whole"}},
            "Installing and configuring the"},
        MappingCase{"FrontMatterIsLeftOut",
                    "---\ntitle: A page\ntags:\n  - one\n---\n\nText after.\n\n---\n\nend\n",
                    {"Text after.", "", Times("─", 78), "", "end"}},
        MappingCase{"ThematicBreakFirstIsNoFrontMatter",
                    "---\n\nSome text.\n\n---\n",
                    {Times("─", 78), "", "Some text.", "", Times("─", 78)}},
        MappingCase{
            "LessThanInHtmlIsText", "<div>\n1 < 2 and 3 > 2\n</div>\n", {"1 < 2 and 3 > 2"}},
        MappingCase{
            "BracesAndAtSignsAreText", "@title {b}not a mark{/b}\n", {"@title {b}not a mark{/b}"}}),
    [](const ::testing::TestParamInfo<MappingCase>& param) { return param.param.Name; });

// Compares bytes, not glyphs, so a mistake in Shown or Times cannot hide one in the reader.
TEST(ReadMarkdown, ThematicBreakAndUnderlinesUseBoxCharacters) {
    // The expectations above write the rules short; the real ones are written out here.
    Read read = ReadText("# Title\n\n---\n");
    ASSERT_FALSE(read.Error);
    // The heading, its underline, a blank line and the thematic break. The assertion stops the
    // test before the indexes below could run past the end.
    ASSERT_EQ(read.Document.Lines.size(), 4u);
    // 0xCD is the double horizontal line of code page 437, once for each of the five letters of
    // "Title".
    EXPECT_EQ(read.Document.Lines[1].Bytes, std::string(5, '\xCD'));
    // 0xC4 is the single horizontal line. A thematic break takes the full text width of 78,
    // whatever stands around it.
    EXPECT_EQ(read.Document.Lines[3].Bytes, std::string(78, '\xC4'));
}

// A fenced line is stored with four blanks before it, so the native line it is compared with has
// these four blanks written out.
TEST(ReadMarkdown, CodeTabAndTildeConvertAsANativeSourceLine) {
    Read read = ReadText("```\n\tx ~ y\n```\n");
    ASSERT_FALSE(read.Error);
    SourceDocument native;
    std::vector<Diagnostic> nativeWarnings;
    ASSERT_FALSE(ReadSource("n.tome", "    \tx ~ y\n", {}, native, nativeWarnings));
    ASSERT_EQ(read.Document.Lines.size(), 1u);
    EXPECT_EQ(read.Document.Lines[0].Bytes, native.Lines[0].Bytes);
    // Four blanks, the tab, and the tilde as the tilde that shows, not the hidden mark.
    EXPECT_EQ(read.Document.Lines[0].Bytes, std::string("    \tx ") + VisibleTilde + " y");
    EXPECT_EQ(read.Document.Lines[0].SourceLine, 2u);
}

// Two limits are passed in one document. Of 142 level-2 headings the first 56 get a labelled
// section, the next 84 a section with an empty label, and the last two no section at all; their
// text is still stored.
TEST(ReadMarkdown, HeadingsPastTheMenuAndPastTheSections) {
    std::string markdown;
    // Each heading becomes three stored lines: the heading, its underline and a blank line.
    // Heading k therefore starts at index (k - 1) * 3, which the checks below use.
    for (int k = 1; k <= 142; ++k)
        markdown += "## H" + std::to_string(k) + "\n\n";
    Read read = ReadText(markdown);
    ASSERT_FALSE(read.Error) << read.Error->Message;
    const SourceDocument& d = read.Document;
    // Checked with ASSERT because the lines below index into the sections.
    ASSERT_EQ(d.Sections.size(), MaxSections);
    EXPECT_EQ(d.Sections[55].Label, "H56");
    EXPECT_EQ(d.Sections[56].Label, ""); // the 57th heading: a section without an entry
    EXPECT_EQ(d.Sections[56].FirstLine, 56u * 3 + 1);
    EXPECT_EQ(Shown(d.Lines[56 * 3].Bytes), "{b}H57{/b}");
    // 140 sections less the 56 with a label leaves 84. The two headings without a section are not
    // counted here but in PlainHeadings.
    EXPECT_EQ(read.Counts.UnlabelledSections, 140u - 56u);
    EXPECT_EQ(read.Counts.PlainHeadings, 2u);
    // Index 423: the 141 headings before it take three lines each, also the one that is already
    // past the last section.
    EXPECT_EQ(Shown(d.Lines[141 * 3].Bytes), "{b}H142{/b}");
    EXPECT_EQ(d.Title, "notes"); // no level-1 heading: the file name
}

// The smallest document that passes the label limit, by one heading. It uses level-1 headings with
// no blank lines between them, so the limit is shown to hold for this level too, and the title
// comes from the first of them.
TEST(ReadMarkdown, FiftySevenHeadingsGiveFiftySixEntries) {
    std::string markdown;
    for (int k = 1; k <= 57; ++k)
        markdown += "# Heading " + std::to_string(k) + "\n";
    Read read = ReadText(markdown);
    ASSERT_FALSE(read.Error);
    ASSERT_EQ(read.Document.Sections.size(), 57u);
    EXPECT_EQ(read.Document.Sections[0].Label, "Heading 1");
    EXPECT_EQ(read.Document.Sections[55].Label, "Heading 56");
    EXPECT_EQ(read.Document.Sections[56].Label, "");
    EXPECT_EQ(read.Counts.UnlabelledSections, 1u);
    EXPECT_EQ(read.Document.Title, "Heading 1");
}

// The second code line is chosen so that only its width is too large: four blanks, one tab and 250
// letters are exactly 255 bytes, but the tab takes more than one column. It is cut and counted
// only because the limit is on the expanded width.
TEST(ReadMarkdown, TooLongCodeLineIsCutAndCounted) {
    Read read = ReadText("```\n" + std::string(300, 'c') + "\n\t" + std::string(250, 't') +
                         "\nshort\n```\n");
    ASSERT_FALSE(read.Error);
    ASSERT_EQ(read.Document.Lines.size(), 3u);
    // The four blanks of the indent count towards the 255, which leaves 251 of the 300 letters.
    EXPECT_EQ(read.Document.Lines[0].Bytes, "    " + std::string(251, 'c'));
    EXPECT_EQ(ExpandedWidth(read.Document.Lines[1].Bytes), 255u);
    EXPECT_EQ(read.Document.Lines[2].Bytes, "    short");
    // The short line after the two long ones is kept whole and adds nothing to the count.
    EXPECT_EQ(read.Counts.CutLines, 2u);
}

// Four outcomes in turn: characters that have a byte in code page 437, one that has none, the same
// one with Lossy set, and a byte that is no UTF-8.
TEST(ReadMarkdown, CharactersConvertAsInANativeSource) {
    Read read = ReadText("Caf\xC3\xA9 \xE2\x94\x80 \xC2\xBD\n");
    ASSERT_FALSE(read.Error);
    EXPECT_EQ(read.Document.Lines[0].Bytes, "Caf\x82 \xC4 \xAB");

    Read bad = ReadText("# Fine\n\nline \xE2\x98\x83 snow\n");
    ASSERT_TRUE(bad.Error);
    // The line is that of the Markdown source, with the heading and the blank line counted.
    EXPECT_EQ(bad.Error->Line, 3u);
    // Columns count from 1, and the five characters of "line " come before the snowman.
    EXPECT_TRUE(bad.Error->Message.starts_with("column 6: ")) << bad.Error->Message;
    EXPECT_NE(bad.Error->Message.find("U+2603"), std::string::npos) << bad.Error->Message;

    SourceOptions lossy;
    lossy.Lossy = true;
    Read kept = ReadText("line \xE2\x98\x83 snow\n", lossy);
    ASSERT_FALSE(kept.Error);
    // With Lossy set, the one character becomes one question mark, not one for each of its three
    // UTF-8 bytes.
    EXPECT_EQ(kept.Document.Lines[0].Bytes, "line ? snow");

    // 0xFF occurs nowhere in valid UTF-8. The error still names the line on which the byte stands.
    Read notUtf8 = ReadText("x\n\nab\xFF\n");
    ASSERT_TRUE(notUtf8.Error);
    EXPECT_EQ(notUtf8.Error->Line, 3u);
}

// A native source line of text's characters: a brace written twice, as a native line writes
// a brace that is no mark.
std::string NativeLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        out += c;
        // Only the opening brace is doubled; a closing one stays single. So "{b} {{" becomes "{{b}
        // {{{{".
        if (c == '{')
            out += c;
    }
    return out;
}

// No expected bytes are written here: ReadSource gives the reference for each text, once as an
// indented line against a code block and once as a plain line against a paragraph. A change to how
// native lines convert must therefore reach the Markdown reader as well, or this test fails.
TEST(ReadMarkdown, TextConvertsAsANativeLineWhereverItsPlainRunsStand) {
    // The characters from the blank to the closing brace, without the backtick. The loop stops
    // before the tilde, which the first case adds itself.
    std::string printable;
    for (char c = ' '; c < '~'; ++c)
        if (c != '`')
            printable += c;
    struct Case {
        std::string_view Name;
        std::string Text;
    };
    // The cases mix long runs of plain ASCII with single characters that need more care, and put
    // these at the start, in the middle and at the end of the text. A letter followed by the
    // combining acute U+0301 counts as one composed character.
    const std::vector<Case> cases = {
        {"every printable character", printable + "~"},
        {"tabs, tildes and braces", "a\tb ~ {b} {{"},
        {"a mark on a letter after a long plain run", "plain plain plain plain e\xCC\x81 more"},
        {"plain forms between plain runs",
         "\xC2\xBD and \xE2\x94\x80 among plain plain runs \xC2\xBD"},
        {"a mark with no letter before it", "\xCC\x81 first"},
        {"a byte order mark inside", "x\xEF\xBB\xBFy"},
        {"a character with no glyph", "snow \xE2\x98\x83 here"},
        // The text is decoded whole before any character converts.
        {"no glyph, then no UTF-8", "\xE2\x98\x83 then a long plain run \xFF"},
        // The column counts characters as composed.
        {"a composed letter before no glyph",
         "Cafe\xCC\x81 with a long run of plain words \xE2\x98\x83"},
        {"a C1 control", "c1 \xC2\x85 here"},
    };
    SourceOptions lossy;
    lossy.Lossy = true;
    SourceOptions strict;
    strict.Strict = true;
    // Every case runs under default, lossy and strict options, since the same text may convert
    // under one and be an error under another. The trace names both, as the loops share their
    // assertions.
    for (const SourceOptions& options : {SourceOptions{}, lossy, strict}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (options.Lossy    ? ", lossy"
                                                : options.Strict ? ", strict"
                                                                 : ""));
            std::vector<Diagnostic> warnings;
            SourceDocument native;
            // The four blanks stand for the indent that the Markdown reader puts before a code
            // line, so that the stored bytes can be equal.
            std::optional<Diagnostic> nativeError =
                ReadSource("n.tome", "    " + NativeLine(c.Text) + "\n", options, native, warnings);
            Read code = ReadText("```\n" + c.Text + "\n```\n", options);
            ASSERT_EQ(code.Error.has_value(), nativeError.has_value());
            // After an error there need be no stored line, so the lines and counts are compared
            // only when both readings succeeded.
            if (!nativeError) {
                EXPECT_EQ(code.Document.Lines.at(0).Bytes, native.Lines.at(0).Bytes);
                EXPECT_EQ(code.Document.PlainForms, native.PlainForms);
                EXPECT_EQ(code.Document.LossyCharacters, native.LossyCharacters);
            }
            // A paragraph's message names the column that the native line's names.
            SourceDocument line;
            std::optional<Diagnostic> lineError =
                ReadSource("n.tome", NativeLine(c.Text) + "\n", options, line, warnings);
            Read paragraph = ReadText(c.Text + "\n", options);
            ASSERT_EQ(paragraph.Error.has_value(), lineError.has_value());
            if (lineError) {
                EXPECT_EQ(paragraph.Error->Line, lineError->Line);
                EXPECT_EQ(paragraph.Error->Message, lineError->Message);
            }
        }
    }
}

// The 300-letter words are first split into 255 and 45 characters. In bold, the first piece has
// room for 253 letters between its two codes, so two letters are lost. With three styles, six
// codes leave 249. Where italic starts after 200 letters, four codes leave 51 of the 55 letters z
// in that piece. In the third case the bold part and its codes take 254 bytes, and the one byte
// left cannot hold an italic start, a letter and an end, so "zz" is dropped together with its
// style.
TEST(ReadMarkdown, AWordPastTheCapacityIsCutWithRoomForItsStylesToEnd) {
    struct Case {
        std::string_view Name;
        std::string Markdown;
        std::vector<std::string> Lines;
    };
    // The word is laid out in lines of 255 characters; a stored line holds 255 bytes, its
    // style codes and the codes that end them included.
    const std::vector<Case> cases = {
        {"bold",
         "**" + Times("x", 300) + "**\n",
         {"{b}" + Times("x", 253) + "{/b}", "{b}" + Times("x", 45) + "{/b}"}},
        {"bold, italic and code",
         "***`" + Times("x", 300) + "`***\n",
         {"{b}{i}{u}" + Times("x", 249) + "{/u}{/i}{/b}",
          "{b}{i}{u}" + Times("x", 45) + "{/u}{/i}{/b}"}},
        {"a style that would start with no room to end",
         "**" + Times("x", 252) + "*zz***\n",
         {"{b}" + Times("x", 252) + "{/b}"}},
        {"a style that starts near the end",
         "**" + Times("x", 200) + "*" + Times("z", 100) + "***\n",
         {"{b}" + Times("x", 200) + "{i}" + Times("z", 51) + "{/i}{/b}",
          "{b}{i}" + Times("z", 45) + "{/i}{/b}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Read read = ReadText(c.Markdown);
        ASSERT_FALSE(read.Error) << read.Error->Message;
        EXPECT_EQ(ShownLines(read.Document), c.Lines);
        // Only the first piece loses letters. The remaining 45 fit with all their codes, so each
        // word counts as one cut line.
        EXPECT_EQ(read.Counts.CutLines, 1u);
    }
}

// With this encoding the input bytes are already code page 437 and are stored unchanged. Read as
// UTF-8, 0x82 alone would be an error.
TEST(ReadMarkdown, Cp437EncodingReadsTheBytesAsTheirGlyphs) {
    SourceOptions cp437;
    cp437.Encoding = SourceEncoding::Cp437;
    Read read = ReadText("# Caf\x82\n\n\xC9\xCD\xBB\n", cp437);
    ASSERT_FALSE(read.Error);
    EXPECT_EQ(read.Document.Title, "Caf\x82");
    // Index 3 follows the heading, its underline and the blank line.
    EXPECT_EQ(read.Document.Lines[3].Bytes, "\xC9\xCD\xBB");
}

// Text that leaves nothing to store is refused, not turned into an empty document. The comment
// case shows that the check looks at what is left after HTML comments are dropped, not at the size
// of the input.
TEST(ReadMarkdown, EmptyDocumentIsAnError) {
    for (std::string_view markdown : {"", "\n\n", "<!-- only a comment -->\n"}) {
        Read read = ReadText(markdown);
        ASSERT_TRUE(read.Error) << markdown;
        EXPECT_NE(read.Error->Message.find("no text lines"), std::string::npos);
    }
}

TEST(ReadMarkdown, EveryLineFitsTheLineCapacity) {
    // A link to a long address and a very long table cell never make a line the format cannot
    // hold.
    std::string address = "https://example.com/" + std::string(400, 'a');
    std::string cells = "|";
    std::string rule = "|";
    // Both strings grow in the same step because Markdown takes the rows for a table only if the
    // header and the rule row have the same number of cells. With 90 columns, the borders and the
    // blanks beside each cell alone are more than a line can hold, so narrowing the cells is not
    // enough.
    for (int c = 0; c < 90; ++c)
        cells += " " + std::string(5, static_cast<char>('a' + c % 26)) + " |", rule += "-|";
    // The address has 420 characters and no blank to break at, and it stands inside bold, so the
    // style codes need room in its lines too.
    Read read = ReadText("**[x](" + address + ")**\n\n" + cells + "\n" + rule + "\n");
    ASSERT_FALSE(read.Error) << read.Error->Message;
    for (const DocumentLine& line : read.Document.Lines)
        EXPECT_LE(ExpandedWidth(line.Bytes), LineCapacity);
}

// The ending is matched without regard to case and includes the dot: "md" alone is no Markdown
// name. It must also be the whole ending, so "notes.mdx" does not match.
TEST(IsMarkdownFileName, ByTheEnding) {
    EXPECT_TRUE(IsMarkdownFileName("README.md"));
    EXPECT_TRUE(IsMarkdownFileName("docs/Guide.MARKDOWN"));
    EXPECT_FALSE(IsMarkdownFileName("guide.tome"));
    EXPECT_FALSE(IsMarkdownFileName("md"));
    EXPECT_FALSE(IsMarkdownFileName("notes.mdx"));
}

} // namespace
} // namespace tome
