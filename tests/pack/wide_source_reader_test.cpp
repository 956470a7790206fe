/*
 * Checks the way from the bytes of a source document to its lines and fields, and for some tests
 * on through a written wide image and back. ReadWide runs the reader and keeps its error beside
 * the document, since a refusal is as much an expected result here as a good read.
 * WriteAndReadBack writes such a document, checks the image and fetches its lines through a frame
 * cache, filling a ReadBack for the caller to compare. The limits are tried from both sides: one
 * test goes just past them, another uses their exact values.
 */
#include "document/wide_image.h"
#include "packing/pack_source.h"
#include "packing/wide_image_writer.h"
#include "packing/wide_source_reader.h"

#include "fixture/wide_element.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tome {
namespace {

using test::Element;

// Error is empty after a successful read; the tests look at it before they use Document.
struct WideRead {
    std::optional<Diagnostic> Error;
    WideDocument Document;
};

// The check on warnings is an EXPECT, so an unexpected warning fails the test but the result still
// comes back. A source that is meant to warn cannot go through this helper.
WideRead ReadWide(std::string_view source, SourceOptions options = {},
                  std::string_view name = "doc.tome") {
    WideRead read;
    std::vector<Diagnostic> warnings;
    read.Error = ReadWideSource(name, source, options, read.Document, warnings);
    EXPECT_TRUE(warnings.empty());
    return read;
}

// A document written as a wide image and read back: the checked image and its lines, each
// through the frame cache as a screen reads it.
struct ReadBack {
    // Declared before Image and so destroyed after it: the bytes last as long as the image read
    // from them.
    WrittenWideImage Written;
    std::optional<WideImage> Image;
    std::vector<std::string> Lines;
};

// ASSERT needs a void function and leaves only that function, so the results go out through back.
// After a failure the caller carries on with what was filled by then, and must check Image before
// it dereferences it.
void WriteAndReadBack(const WideDocument& document, ReadBack& back) {
    WideWriteOptions options;
    options.FrameTextBytes = 64; // several frames even for a few lines
    std::optional<Diagnostic> error = WriteWideImage(document, options, back.Written);
    // The text after << is evaluated only when the check fails, so an empty error is not
    // dereferenced.
    ASSERT_FALSE(error) << error->Line << ": " << error->Message;
    WideImageRead read = ReadWideImage(back.Written.Bytes);
    ASSERT_TRUE(read.Image) << read.Problem.What;
    back.Image = std::move(read.Image);
    WideFrameCache cache;
    // Lines are numbered from 1, so LineCount itself is the last valid number.
    for (std::uint32_t n = 1; n <= back.Image->LineCount; ++n) {
        WideFrameCache::LineLookup line = cache.Line(*back.Image, n);
        ASSERT_FALSE(line.Problem) << n << ": " << line.Problem->What;
        // Copied, because back outlives the cache, which ends with this function.
        back.Lines.emplace_back(line.Line);
    }
}

std::string Repeat(std::string_view text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// Marks stand inside the line's own string, so an expected line can be built by plain
// concatenation.
std::string Bold(std::string_view text) {
    return Element(WideKind::BoldStart) + std::string(text) + Element(WideKind::BoldEnd);
}

TEST(ReadWideSource, KeepsEveryScriptAndElementThroughTheImage) {
    SourceOptions cp437;
    cp437.Encoding = SourceEncoding::Cp437;
    SourceOptions lossy;
    lossy.Lossy = true;
    struct Case {
        std::string_view Name;
        std::string Source;
        std::vector<std::string> Lines;
        // Cases that leave this out are read with the default options.
        SourceOptions Options = {};
    };
    // Some cases pin down less obvious rules. A letter and its combining mark become one character
    // where Unicode has one (é, Å), while q with a dot above stays two. Doubling escapes a mark:
    // "{{b}" gives "{b}" and "@@at" gives "@at". A style left open at the end of a line is not
    // closed for it. A last line without a newline still counts, and "\r\n" ends a line as "\n"
    // does. Under --lossy U+0085, two bytes in UTF-8, becomes a single "?".
    const std::vector<Case> cases = {
        {"Russian", "Война и мир\nГлава первая\n", {"Война и мир", "Глава первая"}},
        {"Greek", "Καλημέρα κόσμε · Λόγος\n", {"Καλημέρα κόσμε · Λόγος"}},
        {"Chinese", "战争与和平，第一章。\n", {"战争与和平，第一章。"}},
        {"Hindi", "नमस्ते दुनिया\n", {"नमस्ते दुनिया"}},
        {"emoji", "ok 👍🏽 👨‍👩‍👧 😀\n", {"ok 👍🏽 👨‍👩‍👧 😀"}},
        {"typography without plain forms", "“quoted” — 3 € … ✓\n", {"“quoted” — 3 € … ✓"}},
        {"combining marks composed", "e\u0301te\u0301 A\u030A q\u0307\n", {"été Å q\u0307"}},
        {"styles",
         "{b}Жирный{/b} {i}κλίση{/i} {u}下划线{/u}\n",
         {Bold("Жирный") + " " + Element(WideKind::ItalicStart) + "κλίση" +
          Element(WideKind::ItalicEnd) + " " + Element(WideKind::UnderlineStart) + "下划线" +
          Element(WideKind::UnderlineEnd)}},
        {"a style mark before a combining mark", "e{b}\u0301{/b}\n", {"e" + Bold("\u0301")}},
        {"tabs",
         "\tОдин\tдва\n",
         {Element(WideKind::Tab) + "Один" + Element(WideKind::Tab) + "два"}},
        {"hidden mark", "中{~}文\n", {"中" + Element(WideKind::HiddenMark) + "文"}},
        {"tilde stays a character", "~user/вики ~ {~\n", {"~user/вики ~ {~"}},
        {"braces and marks that are none", "{{b} {x} {\n", {"{b} {x} {"}},
        {"at sign and blank lines",
         "@@at {b}\n\n\r\nend\r\n",
         {"@at " + Element(WideKind::BoldStart), "", "", "end"}},
        {"controls as the classic screen shows them", "\x0C page\x01\x7F\n", {"♀ page☺⌂"}},
        {"byte-order mark skipped", "\xEF\xBB\xBFПривет", {"Привет"}},
        {"a line the classic image cannot hold", Repeat("中", 1000) + "\n", {Repeat("中", 1000)}},
        {"code page 437 read as its glyphs",
         "\x82t\x82 \xB3 \x01 ~ {b}\xE1{/b}\n",
         {"été │ ☺ ~ " + Bold("ß")},
         cp437},
        {"a code page 437 tab",
         "\tx\x09",
         {Element(WideKind::Tab) + "x" + Element(WideKind::Tab)},
         cp437},
        {"--lossy for a C1 control and a byte that is no UTF-8", "a\u0085b\xFF", {"a?b?"}, lossy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WideRead read = ReadWide(c.Source, c.Options);
        ASSERT_FALSE(read.Error) << read.Error->Line << ": " << read.Error->Message;
        // Compared here and again after the round trip, so a failure of the second check alone
        // points to the writer, the image reader or the cache, not to the source reader.
        EXPECT_EQ(read.Document.Lines, c.Lines);
        ReadBack back;
        WriteAndReadBack(read.Document, back);
        EXPECT_EQ(back.Lines, c.Lines);
    }
}

TEST(ReadWideSource, DirectivesGiveTheFieldsSectionsAndLevelOneMenu) {
    std::string source = "@title Война и мир — 战争与和平\n"
                         "@scheme 4\n"
                         "@margin 2\n"
                         "@output file\n"
                         "@menu-style 3\n"
                         "@wide\n"
                         "@heading   Содержание  \n"
                         "@heading 目录\n"
                         "@info Ελληνικά και русский\n"
                         "@info\n"
                         "Before any section\n"
                         "@section Первая глава\n"
                         "one\n"
                         "@section 第二 " +
                         Repeat("x", 69) +
                         "\n"
                         "two\n"
                         "@section\n"
                         "three\n";
    WideRead read = ReadWide(source);
    ASSERT_FALSE(read.Error) << read.Error->Message;
    ReadBack back;
    WriteAndReadBack(read.Document, back);
    // A failed ASSERT in WriteAndReadBack does not stop this test, so the image is checked before
    // it is used.
    ASSERT_TRUE(back.Image);
    const WideImage& image = *back.Image;
    EXPECT_EQ(image.Title, "Война и мир — 战争与和平");
    EXPECT_EQ(image.Scheme, 4);
    EXPECT_EQ(image.Margin, 2);
    // "@output file" is stored as the number 2.
    EXPECT_EQ(image.OutputRights, 2);
    EXPECT_EQ(image.MenuStyle, 3);
    // The blanks around the first heading's text are gone, and the two headings keep their source
    // order.
    EXPECT_EQ(std::vector<std::string>(image.Headings.begin(), image.Headings.end()),
              (std::vector<std::string>{"Содержание", "目录"}));
    // A bare @info is kept as an empty line, not dropped.
    EXPECT_EQ(std::vector<std::string>(image.Info.begin(), image.Info.end()),
              (std::vector<std::string>{"Ελληνικά και русский", ""}));
    EXPECT_EQ(image.SectionStarts, (std::vector<std::uint32_t>{2, 3, 4}));
    // The third section has no label, so it has a start but no menu entry. Section numbers in the
    // menu count from 1.
    ASSERT_EQ(image.Menu.size(), 2u);
    EXPECT_EQ(image.Menu[0].Level, 1);
    EXPECT_EQ(image.Menu[0].Section, 1u);
    EXPECT_EQ(image.Menu[0].Label, "Первая глава");
    EXPECT_EQ(image.Menu[1].Level, 1);
    EXPECT_EQ(image.Menu[1].Section, 2u);
    // Width counts columns, not characters: 第二 takes 4, the space 1 and the x's 69, which is
    // exactly the limit for a label.
    EXPECT_EQ(image.Menu[1].Label, "第二 " + Repeat("x", 69)); // 74 columns
    EXPECT_EQ(back.Lines, (std::vector<std::string>{"Before any section", "one", "two", "three"}));
}

TEST(ReadWideSource, TitleFromTheFileNameKeepsItsCharacters) {
    WideRead read = ReadWide("x\n", {}, "books/Война и мир.v2.tome");
    ASSERT_FALSE(read.Error);
    // Only the folder and the last extension are dropped, so ".v2" stays.
    EXPECT_EQ(read.Document.Title, "Война и мир.v2");
    // A control character in a file name becomes "?", unlike in a text line, where byte 1 is shown
    // as ☺.
    EXPECT_EQ(WideTitleFromFileName("e\u0301t\x01"
                                    ".md"),
              "ét?");
    // A title from a file name is cut to 80 columns, where a longer @title is refused: 50 wide
    // characters take 100 columns, and 40 of them fit.
    EXPECT_EQ(WideTitleFromFileName(Repeat("中", 50)), Repeat("中", 40));
    EXPECT_EQ(WideTitleFromFileName(Repeat("w", 90)), Repeat("w", 80));
}

std::string Sections(std::size_t count, bool labelled) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += (labelled ? "@section L" + std::to_string(i) : std::string("@section")) + "\nx\n";
    return out;
}

TEST(ReadWideSource, ErrorsNameTheLineAndTheWideLimit) {
    struct Case {
        std::string Source;
        std::size_t Line;
        // Only a part of the message; the check searches for it, so the real one may go on.
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"x\n@bogus\n", 2, "unknown directive @bogus (write @@"},
        {"@wide\n@wide\nx\n", 2, "@wide is given twice (first on line 1)"},
        {"@wide please\nx\n", 1, "@wide takes no argument, not 'please'"},
        {"@title " + Repeat("т", 81) + "\n", 1, "the title is 81 columns wide; the limit is 80"},
        {"@title " + Repeat("中", 41) + "\n", 1, "the title is 82 columns wide; the limit is 80"},
        {"@title a" + Repeat("\u0301", 600) + "\n", 1,
         "the text is 1,200 bytes long in UTF-8; the limit is 1,024"},
        {Repeat("@heading h\n", 4), 4, "this is @heading line 4, and the limit is 3"},
        {"@heading " + Repeat("h", 75) + "\n", 1,
         "the heading line is 75 columns wide; the limit is 74"},
        {Repeat("@info i\n", 21), 21, "this is @info line 21, and the limit is 20"},
        {"@info " + Repeat("и", 121) + "\n", 1,
         "the info line is 121 columns wide; the limit is 120"},
        {"@section " + Repeat("λ", 75) + "\nx\n", 1,
         "the label is 75 columns wide; the limit is 74"},
        {Sections(10001, true), 20001, "this is labelled section 10,001, and the limit is 10,000"},
        {Sections(100001, false), 200001, "this is section 100,001, and the limit is 100,000"},
        {"@scheme 19\n", 1, "@scheme takes a number from 0 to 18, not '19'"},
        {"@output paper\n", 1, "@output takes print, file, both or none, not 'paper'"},
        {"@section A\n@section B\nx\n", 2, "two @section lines with no text line between them"},
        {"@section\nx\n@section Late\ny\n", 3, "a labelled @section after the unlabelled one"},
        {"x\n@section A\n", 2, "@section has no text line after it"},
        {"@title Only directives\n", 1, "the document has no text lines"},
        {"x\n" + Repeat("w", 4194305) + "\n", 2,
         "the line is 4,194,305 bytes long; no line of a document can be longer than "
         "4,194,304 bytes"},
        {"ab\xFF\n", 1, "column 3: byte 255 is not UTF-8 (a code page 437 file needs --encoding"},
        {"a\u0085b\n", 1, "column 2: U+0085 is a control character, which no document can hold"},
        {"@info x\u009B\n", 1, "column 8: U+009B is a control character"},
    };
    for (const Case& c : cases) {
        // Some sources run to megabytes, so a failure shows only the first 40 bytes.
        std::string shown = c.Source.substr(0, 40);
        WideRead read = ReadWide(c.Source);
        // ASSERT, because the next checks dereference the error; a source wrongly accepted ends
        // the test here.
        ASSERT_TRUE(read.Error) << shown;
        EXPECT_EQ(read.Error->Line, c.Line) << shown;
        EXPECT_NE(read.Error->Message.find(c.Message), std::string::npos)
            << shown << "\n  gave: " << read.Error->Message;
    }
}

TEST(ReadWideSource, ALineWiderThanAWideLineIsFoldedIntoLinesOfItsOwn) {
    const std::string fold = Element(WideKind::FoldMark);
    struct Case {
        const char* What;
        std::string Source;
        std::vector<std::string> Lines;
    };
    // A line holds 16,384 columns. A wide character takes 2 and a tab at these positions 8, so
    // 8,192 or 2,048 of them fill it exactly. In the last case é is composed before folding and
    // takes the last free column, which leaves x to the next line. Each continuation begins with a
    // fold mark.
    const Case cases[] = {
        {"one column over",
         "ok\n" + Repeat("w", 16385) + "\n",
         {"ok", Repeat("w", 16384), fold + "w"}},
        {"a wide character never split",
         Repeat("中", 8193) + "\n",
         {Repeat("中", 8192), fold + "中"}},
        {"a tab",
         Repeat("\t", 2049) + "\n",
         {Repeat(Element(WideKind::Tab), 2048), fold + Element(WideKind::Tab)}},
        {"a mark stays with its letter",
         Repeat("w", 16383) + "e\u0301x\n",
         {Repeat("w", 16383) + "\u00E9", fold + "x"}},
    };
    for (const Case& c : cases) {
        WideRead read = ReadWide(c.Source);
        ASSERT_FALSE(read.Error) << c.What << ": " << read.Error->Message;
        EXPECT_EQ(read.Document.Lines, c.Lines) << c.What;
        // The pieces must pass the check for a wide line by themselves, fold mark included.
        for (const std::string& line : read.Document.Lines)
            EXPECT_FALSE(CheckWideLine(line, nullptr)) << c.What;
    }
    // The sections after a folded line move on with it.
    WideRead read = ReadWide("@section A\n" + Repeat("\u00E9", 100'000) + "\n@section B\nb\n");
    ASSERT_FALSE(read.Error) << read.Error->Message;
    // Six full lines hold 98,304 columns, so a seventh is needed for the rest.
    ASSERT_EQ(read.Document.Lines.size(), 8u); // 100,000 columns in 7 pieces, then "b"
    EXPECT_EQ(read.Document.Sections, (std::vector<std::uint32_t>{1, 8}));
    EXPECT_EQ(read.Document.Lines[7], "b");
}

TEST(ReadWideSource, TheWideLimitsThemselvesAreAccepted) {
    // The λ section and the 9,999 labelled ones after it make 10,000 labels, and 90,000 unlabelled
    // sections bring the total to 100,000. The labelled ones must come first, since a label after
    // an unlabelled section is an error.
    std::string source =
        "@title " + Repeat("中", 40) + "\n" + Repeat("@heading " + Repeat("h", 74) + "\n", 3) +
        Repeat("@info " + Repeat("и", 120) + "\n", 20) + "@section " + Repeat("λ", 74) + "\n" +
        Repeat("w", 16384) + "\n" + Repeat("中", 8192) + "\n" + Repeat("\t", 2048) + "\n" +
        Sections(9999, true) + Sections(100000 - 10000, false);
    WideRead read = ReadWide(source);
    ASSERT_FALSE(read.Error) << read.Error->Line << ": " << read.Error->Message;
    EXPECT_EQ(read.Document.Sections.size(), 100000u);
    EXPECT_EQ(read.Document.Menu.size(), 10000u);
    WrittenWideImage written;
    // What the reader accepts at its limits must also be accepted by the writer, here with its
    // default options.
    std::optional<Diagnostic> error = WriteWideImage(read.Document, {}, written);
    EXPECT_FALSE(error) << error->Message;
}

} // namespace
} // namespace tome
