/*
 * Runs ReadSource on sources held in memory and compares the document it fills in, or the
 * diagnostic it returns, with what is expected. Most tests go through ReadText, which gathers the
 * error, document and warnings of one call. They cover directives and style codes, the mapping of
 * characters to code page 437 under the strict, lossy and Cp437 options, and the limits. Repeat
 * and Sections build the long inputs, so that a limit is tried both at its last accepted value and
 * one past it.
 */
#include "document/document_image.h"
#include "packing/source_reader.h"

#include <gtest/gtest.h>

namespace tome {
namespace {

// The outcome of one ReadSource call. An empty Error means the source was accepted; tests assert
// that before they index into Document, whose Lines may otherwise be empty.
struct Read {
    std::optional<Diagnostic> Error;
    SourceDocument Document;
    std::vector<Diagnostic> Warnings;
};

// Starts from a fresh document and warning list on each call, so nothing carries over between the
// cases of a table. The file name is fixed; a test that needs a title made from the name calls
// ReadSource itself.
Read ReadText(std::string_view source, SourceOptions options = {}) {
    Read read;
    read.Error = ReadSource("doc.tome", source, options, read.Document, read.Warnings);
    return read;
}

// Leaves out the source line numbers, so that a whole document's text can be compared in one
// expectation, even between sources whose lines stand at different places.
std::vector<std::string> LineBytes(const SourceDocument& document) {
    std::vector<std::string> lines;
    for (const DocumentLine& line : document.Lines)
        lines.push_back(line.Bytes);
    return lines;
}

TEST(ReadSource, DirectivesStylesAndText) {
    Read read = ReadText("@title The Guide\n"
                         "@scheme 4\n"
                         "@margin 2\n"
                         "@output file\n"
                         "@menu-style 3\n"
                         "@heading   Heading one  \n"
                         "@info First info\n"
                         "@info\n"
                         "Before any section\n"
                         "@section Keys\n"
                         "{b}bold{/b} {i}it{/i} {u}un{/u} {{b} {x} {\n"
                         "@@at sign {b}\n"
                         "\tTabbed\n"
                         "@section   Search  \n"
                         "x\n"
                         "@section\n"
                         "y\n");
    // The message after << is evaluated only when the assertion fails, which is just when Error
    // holds a value, so the dereference is sound.
    ASSERT_FALSE(read.Error) << read.Error->Message;
    const SourceDocument& d = read.Document;
    EXPECT_EQ(d.Title, "The Guide");
    EXPECT_EQ(d.Scheme, 4);
    EXPECT_EQ(d.Margin, 2);
    // "file" is stored as 2; a source with no @output line gets 3, as the defaults test shows.
    EXPECT_EQ(d.OutputRights, 2);
    EXPECT_EQ(d.MenuStyle, 3);
    // Blanks around a directive's argument are dropped, here three in front and two behind.
    EXPECT_EQ(d.Headings, std::vector<std::string>{"Heading one"});
    EXPECT_EQ(d.Info, (std::vector<std::string>{"First info", ""}));
    // {b} and {/b} become codes 6 and 5, {i} and {/i} 0x10 and 0x11, {u} and {/u} 3 and 4. "{{b}"
    // gives a literal "{b}", while "{x}" and a lone "{" stand as written, and "@@" gives one "@".
    // A style may be left open at the end of a line. The literal is split after \x06 because the b
    // of "bold" would otherwise be read as another hex digit.
    EXPECT_EQ(LineBytes(d), (std::vector<std::string>{
                                "Before any section",
                                "\x06"
                                "bold\x05 \x10it\x11 \x03un\x04 {b} {x} {",
                                "@at sign \x06",
                                "\tTabbed",
                                "x",
                                "y",
                            }));
    ASSERT_EQ(d.Sections.size(), 3u);
    // FirstLine counts text lines from 1, without directives: one line stands before "Keys", so it
    // starts at 2, and its three lines put "Search" at 5.
    EXPECT_EQ(d.Sections[0].FirstLine, 2u);
    EXPECT_EQ(d.Sections[0].Label, "Keys");
    EXPECT_EQ(d.Sections[1].FirstLine, 5u);
    EXPECT_EQ(d.Sections[1].Label, "Search");
    EXPECT_EQ(d.Sections[2].FirstLine, 6u);
    EXPECT_EQ(d.Sections[2].Label, "");
    EXPECT_EQ(d.Lines[4].SourceLine, 15u);
    EXPECT_TRUE(read.Warnings.empty());
}

TEST(ReadSource, DefaultsLineEndsAndTitleFromFileName) {
    SourceDocument document;
    std::vector<Diagnostic> warnings;
    // Mixes CR LF and LF, an empty line and a last line without an end, behind a byte-order mark.
    // The empty line must survive as a text line, and neither the mark nor a CR may reach the
    // stored bytes.
    auto error = ReadSource("some/folder/user-guide.v2.tome", "\xEF\xBB\xBFone\r\ntwo\r\n\nlast",
                            {}, document, warnings);
    ASSERT_FALSE(error);
    // The folder and the last extension go, but an earlier dot stays.
    EXPECT_EQ(document.Title, "user-guide.v2");
    EXPECT_EQ(document.Scheme, 0);
    EXPECT_EQ(document.Margin, 0);
    EXPECT_EQ(document.OutputRights, 3);
    EXPECT_EQ(document.MenuStyle, 1);
    EXPECT_EQ(LineBytes(document), (std::vector<std::string>{"one", "two", "", "last"}));
    // A name longer than a title may be is cut to 30 characters, where an @title of 31 is refused.
    EXPECT_EQ(TitleFromFileName(std::string(40, 'n')), std::string(30, 'n'));
    // A compressed file is titled as the file within it.
    for (const char* name : {"notes.txt", "notes.txt.gz", "notes.txt.xz", "a/notes.txt.bz2",
                             "notes.txt.zst", "notes.txt.lzma", "notes.gz"})
        EXPECT_EQ(TitleFromFileName(name), "notes") << name;
}

// How each kind of source character is stored, how many count as written in plain form,
// and whether --strict refuses the line.
TEST(ReadSource, MapsCharactersToCodePage437) {
    struct Case {
        const char* What;
        std::string Source; // one text line
        std::string Bytes;  // its stored bytes
        std::size_t Plain;  // characters written in their plain form
    };
    // In a stored line the byte "~" is the hidden mark, written {~} in the source, so a tilde
    // meant to be seen is stored as this code instead. "a{~}b~" therefore keeps its first tilde
    // and has the second replaced.
    const std::string tilde(1, VisibleTilde);
    const Case cases[] = {
        {"byte-order mark skipped",
         "\xEF\xBB\xBF"
         "abc",
         "abc", 0},
        {"decomposed letter composed", "e\u0301t\u00E9", "\x82t\x82", 0},
        {"decomposed letter without a code becomes its base", "s\u030C", "s", 1},
        {"double quotes", "\u201Cx\u201D \u201E\u2033", "\"x\" \"\"", 4},
        {"single quotes and primes", "\u2018it\u2019s\u2032", "'it's'", 3},
        {"dashes and minus", "a\u2013b\u2014c\u2212d\u2010", "a-b-c-d-", 4},
        {"ellipsis", "so\u2026", "so...", 1},
        {"copyright, registered, trade mark", "\u00A9 \u00AE \u2122", "(c) (R) (TM)", 3},
        {"other bullets", "\u2023\u25E6\u2043", "\xF9\xF9\xF9", 3},
        {"no-break spaces", "a\u00A0b\u202Fc",
         "a\xFF"
         "b\xFF"
         "c",
         1},
        {"soft hyphen and zero-width characters dropped", "a\u00ADb\u200Bc\u2060d\uFEFF", "abcd",
         4},
        {"Latin letters with marks the code page lacks", "\u0161\u0142\u0151\u010D\u0159", "slocr",
         5},
        {"letters the code page has stay", "\u00E9\u00F1\u00C5\u00DF", "\x82\xA4\x8F\xE1", 0},
        {"compatibility forms", "\uFB01 x\u00B3 \u2009", "fi x3  ", 3},
        {"fractions the code page lacks, and the fraction slash", "\u00BE \u2153 1\u20442",
         "3/4 1/3 1/2", 3},
        {"fractions the code page has stay", "\u00BD \u00BC", "\xAB \xAC", 0},
        {"multiplication and euro signs", "2\u00D73 5\u20AC", "2x3 5EUR", 2},
        {"check marks as the square root sign, ballot x as x", "\u2713\u2714 \u2717\u2718",
         "\xFB\xFB xx", 4},
        {"arrows the code page has stay", "\u2192\u2190\u2194\u2191\u2193\u2195",
         "\x1A\x1B\x1D\x18\x19\x12", 0},
        {"heavier and longer arrows as the code page's own",
         "\u27A1\u2794\u279C\u279E\u27F6 \u2B05\u27F5 \u27F7\u2B0C \u2B06\u2B07",
         "\x1A\x1A\x1A\x1A\x1A \x1B\x1B \x1D\x1D \x18\x19", 11},
        {"a variation selector dropped", "\u27A1\uFE0F\u2714\uFE0E", "\x1A\xFB", 4},
        {"double arrows", "a\u21D2b\u21D0c\u21D4d", "a=>b<=c<=>d", 3},
        {"arrowheads and angle ornaments", "\u02C5\u02C4\u02C2\u02C3 \u276F\u276E", "v^<> ><", 6},
        {"visible tilde in a plain line", "lt~obsolete.m4", "lt" + tilde + "obsolete.m4", 0},
        {"visible tilde among accented letters", "caf\u00E9/~user", "caf\x82/" + tilde + "user", 0},
        {"hidden mark", "a{~}b~", "a~b" + tilde, 0},
    };
    for (const Case& c : cases) {
        // Adds the case's name to any failure below it, including those of the strict reading.
        SCOPED_TRACE(c.What);
        Read read = ReadText(c.Source + "\n");
        ASSERT_FALSE(read.Error) << read.Error->Message;
        EXPECT_EQ(read.Document.Lines[0].Bytes, c.Bytes);
        EXPECT_EQ(read.Document.PlainForms, c.Plain);
        SourceOptions strict;
        strict.Strict = true;
        Read refused = ReadText(c.Source + "\n", strict);
        // Strict must refuse exactly the lines that needed a plain form: one curly quote is
        // enough, while a line of accented letters the code page has passes.
        EXPECT_EQ(refused.Error.has_value(), c.Plain != 0);
        if (refused.Error) {
            EXPECT_NE(refused.Error->Message.find("is not in code page 437"), std::string::npos)
                << refused.Error->Message;
        }
    }
    // Directive texts take the plain forms too; a tilde there is the character itself.
    Read title = ReadText("@title \u201CA\u201D ~x\nline\n");
    ASSERT_FALSE(title.Error);
    EXPECT_EQ(title.Document.Title, "\"A\" ~x");
    // The two curly quotes count; the tilde does not, since it is kept as it is.
    EXPECT_EQ(title.Document.PlainForms, 2u);
}

TEST(ReadSource, ConvertsUtf8ToCodePage437) {
    Read read = ReadText("é─┼╔ ☺ ⌂ ß\u00A0\n"
                         "@title Café ♥\n");
    ASSERT_FALSE(read.Error) << read.Error->Message;
    // The smiling face is code 1 and may stand in a line as its glyph. A heart is code 3, which
    // underlines in a line, so it is tried in the title below instead. The @title there follows a
    // text line, which is allowed.
    EXPECT_EQ(read.Document.Lines[0].Bytes, "\x82\xC4\xC5\xC9 \x01 \x7F \xE1\xFF");
    // Directive texts are strings, where even a style code's glyph may stand.
    EXPECT_EQ(read.Document.Title, "Caf\x82 \x03");
}

TEST(ReadSource, LossyWritesQuestionMarks) {
    SourceOptions lossy;
    lossy.Lossy = true;
    Read read = ReadText("中x ♥ ♪ \xFF\n@info 中\n", lossy);
    ASSERT_FALSE(read.Error);
    // Four different troubles each give one question mark: a character the code page lacks, a
    // glyph whose code is a style, one whose code ends a line, and a byte that is not UTF-8.
    // Without Lossy each of them is an error.
    EXPECT_EQ(read.Document.Lines[0].Bytes, "?x ? ? ?");
    EXPECT_EQ(read.Document.Info[0], "?");
}

TEST(ReadSource, Cp437EncodingTakesBytesAsTheyStand) {
    SourceOptions cp437;
    cp437.Encoding = SourceEncoding::Cp437;
    Read read = ReadText("\x82\xC4\xC5{b}\xFF\t\r\n", cp437);
    ASSERT_FALSE(read.Error);
    // Bytes above 127 pass unchanged, even 0xFF, which is not valid UTF-8. The encoding changes
    // only how characters are read: {b} still becomes code 6, and CR LF still ends the line.
    EXPECT_EQ(read.Document.Lines[0].Bytes, "\x82\xC4\xC5\x06\xFF\t");
    // A raw byte 3 is refused although {u} stores that very code, so taking bytes as they stand
    // does not let control codes in.
    Read bad = ReadText("ab\x03", cp437);
    ASSERT_TRUE(bad.Error);
    EXPECT_EQ(bad.Error->Message.substr(0, 25), "column 3: byte 3 is code ");
}

struct ErrorCase {
    std::string Source;
    std::size_t Line;
    std::string Message; // a part of the message
};

// The text brings its own line end when lines are wanted. A count of zero or less gives an empty
// string.
std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

std::string Sections(int count, bool labelled) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (labelled ? "@section L" + std::to_string(i) : std::string("@section")) + "\nx\n";
    return out;
}

TEST(ReadSource, ErrorsNameTheLineTheFigureAndTheLimit) {
    const std::vector<ErrorCase> cases = {
        {"x\n@bogus\n", 2, "unknown directive @bogus (write @@"},
        {"@ x\n", 1, "unknown directive @ "},
        {"@titles x\nx\n", 1, "unknown directive @titles"},
        {"@title " + std::string(31, 't') + "\n", 1,
         "the title is 31 characters long; the limit is 30"},
        {"@title a\n@title b\n", 2, "@title is given twice (first on line 1)"},
        {"@scheme 19\n", 1, "@scheme takes a number from 0 to 18, not '19'"},
        {"@scheme -1\n", 1, "@scheme takes a number from 0 to 18"},
        {"@margin 81\n", 1, "@margin takes a number from 0 to 80"},
        {"@menu-style 0\n", 1, "@menu-style takes a number from 1 to 3"},
        {"@output paper\n", 1, "@output takes print, file, both or none, not 'paper'"},
        {Repeat("@heading h\n", 4), 4, "this is @heading line 4, and the limit is 3"},
        {"@heading " + std::string(41, 'h') + "\n", 1, "heading line is 41 characters long"},
        {Repeat("@info i\n", 11), 11, "this is @info line 11, and the limit is 10"},
        {"@info " + std::string(59, 'i') + "\n", 1,
         "the info line is 59 characters long; the limit is 58"},
        {"@section " + std::string(41, 'l') + "\nx\n", 1,
         "the label is 41 characters long; the limit is 40"},
        {"@section\nx\n@section Late\ny\n", 3,
         "a labelled @section after the unlabelled one on line 1"},
        {Sections(57, true), 113, "this is labelled section 57, and the limit is 56"},
        {Sections(56, true) + Sections(85, false), 281,
         "this is section 141, and the limit is 140"},
        {"@section A\n@section B\nx\n", 2, "two @section lines with no text line between them"},
        {"x\n@section A\n", 2, "@section has no text line after it"},
        {"@title Only directives\n", 1, "the document has no text lines"},
        {"", 1, "the document has no text lines"},
        {"ok\n" + std::string(256, 'w') + "\n", 2,
         "the line is 256 characters wide once tabs are eight blanks; the limit is 255"},
        {std::string(31, '\t') + "12345678\n", 1, "is 256 characters wide"},
        {Repeat("x\n", 16801), 16801, "the document has 16,801 lines; the limit is 16,800"},
        {"ab\xFF\n", 1, "column 3: byte 255 is not UTF-8 (a code page 437 file needs --encoding"},
        {"éé中\n", 1, "column 3: '中' (U+4E2D) is not in code page 437 (--lossy writes ?"},
        {"@info x中\n", 1, "column 8: '中' (U+4E2D) is not in code page 437"},
        {"a\U0001F3B5\n", 1, "column 2: '\U0001F3B5' (U+01F3B5) is not in code page 437"},
        {"ok \u2705\n", 1, "column 4: '\u2705' (U+2705) is not in code page 437"},
        {"\U0001F44D\n", 1, "column 1: '\U0001F44D' (U+01F44D) is not in code page 437"},
        {"a♥\n", 1, "column 2: '♥' (U+2665) is code 3 of code page 437, which means a style code"},
        {"♪\n", 1, "which means the end of a line inside a line"},
        {"a\rb\n", 1, "column 2: U+000D is code 13"},
        {"○\n", 1, "which means a tab"},
        {"\x10\n", 1, "U+0010 is code 16 of code page 437, which means a style code"},
        {"@wide\n@wide\nx\n", 2, "@wide is given twice (first on line 1)"},
        {"@wide yes\nx\n", 1, "@wide takes no argument, not 'yes'"},
    };
    for (const ErrorCase& c : cases) {
        Read read = ReadText(c.Source);
        // Some sources run to thousands of lines, so failures show the first 40 bytes.
        std::string shown = c.Source.substr(0, 40);
        // Stops the whole test when a source is accepted, since the next lines read through Error.
        ASSERT_TRUE(read.Error) << shown;
        EXPECT_EQ(read.Error->Line, c.Line) << shown;
        // Looks for a part of the message, so the wording around it may change without breaking
        // the case.
        EXPECT_NE(read.Error->Message.find(c.Message), std::string::npos)
            << shown << "\n  gave: " << read.Error->Message;
    }
}

TEST(ReadSource, RecordsWideWithoutChangingTheDocument) {
    Read wide = ReadText("@title T\n@wide\nline {b}one{/b}\n");
    Read classic = ReadText("@title T\nline {b}one{/b}\n");
    ASSERT_FALSE(wide.Error) << wide.Error->Message;
    ASSERT_FALSE(classic.Error);
    EXPECT_TRUE(wide.Document.Wide);
    EXPECT_FALSE(classic.Document.Wide);
    // The @wide line moves the text down by one source line, but LineBytes leaves those numbers
    // out. What remains must be identical, so the directive shows in the flag and not in the text
    // or title.
    EXPECT_EQ(LineBytes(wide.Document), LineBytes(classic.Document));
    EXPECT_EQ(wide.Document.Title, classic.Document.Title);
}

TEST(ReadSource, LimitsThemselvesAreAccepted) {
    // Every figure here is the largest allowed. The 255-wide line and the tabbed one (31 * 8 + 7 =
    // 255) belong to the first labelled section; 55 more make 56 labelled, and 84 unlabelled ones
    // make 140. Labelled sections come first because one after an unlabelled section is refused.
    // The 139 added sections hold one text line each, so 16800 - 2 - 139 = 16659 further lines
    // fill the document to its limit. Adding a section or a text line means changing that sum.
    std::string source = "@title " + std::string(30, 't') + "\n" + Repeat("@heading h\n", 3) +
                         Repeat("@info " + std::string(58, 'i') + "\n", 10) + "@section " +
                         std::string(40, 'l') + "\n" + std::string(255, 'w') + "\n" +
                         std::string(31, '\t') + "1234567\n" + Sections(55, true) +
                         Sections(84, false) + Repeat("x\n", 16800 - 2 - 139);
    Read read = ReadText(source);
    ASSERT_FALSE(read.Error) << read.Error->Line << ": " << read.Error->Message;
    EXPECT_EQ(read.Document.Lines.size(), 16800u);
    EXPECT_EQ(read.Document.Sections.size(), 140u);
}

TEST(FormatDiagnostic, FileLineMessage) {
    EXPECT_EQ(FormatDiagnostic("a.tome", {12, "bad"}), "a.tome:12: bad");
    EXPECT_EQ(FormatDiagnostic("a.tome", {0, "bad"}), "a.tome: bad");
    // Commas are set every three digits from the right, as in the "16,801 lines" message above; a
    // number below 1,000 gets none.
    EXPECT_EQ(GroupedNumber(64512), "64,512");
    EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
    EXPECT_EQ(GroupedNumber(999), "999");
}

} // namespace
} // namespace tome
