/*
 * Checks how a source text is given a classic or a wide image, and what the caller receives with
 * that choice. ChooseImageKind gets the source, the options and the request; a classic choice must
 * carry the same packing or fault that PackSourceText gives on its own, and a wide one must name
 * its reason. A wide image is then written by PackWideSourceText and read back through
 * OpenWideImage. Small generators build sources that sit at a limit or just past it.
 */
#include "packing/pack_source.h"

#include "document/wide_image.h"
#include "document/wide_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tome {
namespace {

// Repeats whole strings, so a letter of several UTF-8 bytes stays intact and count means letters,
// not bytes.
std::string Repeat(std::string_view text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// Every section gets a line of text, because an empty section is a fault of its own. Only labelled
// sections enter the menu, so leaving the labels out lets a test pass the section limit without
// touching the menu limit.
std::string Sections(std::size_t count, bool labelled) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += (labelled ? "@section L" + std::to_string(i) : std::string("@section")) + "\nx\n";
    return out;
}

// Lines of letters that no phrase repeats: far more than the classic body holds once packed.
std::string Unpackable(std::size_t lines) {
    std::string out;
    std::uint32_t state = 12345;
    for (std::size_t line = 0; line < lines; ++line) {
        for (int k = 0; k < 120; ++k) {
            // Unsigned arithmetic wraps at 32 bits by definition, so the letters are the same on
            // every platform.
            state = state * 1103515245u + 12345u;
            // Uses the upper half of the state, since the low bits of such a generator repeat
            // after short cycles.
            out += static_cast<char>('a' + (state >> 16) % 26);
        }
        out += '\n';
    }
    return out;
}

TEST(ChooseImageKind, ClassicWhenItHoldsTheTextAsItIsElseWideWithTheReason) {
    SourcePackOptions plain;
    SourcePackOptions lossy;
    lossy.Source.Lossy = true;
    SourcePackOptions strict;
    strict.Source.Strict = true;
    // Switches off phrases, and with them the slots a visible tilde needs, so a tilde alone is
    // enough to rule out the classic image.
    SourcePackOptions noPack;
    noPack.Pack.Packing = false;
    SourcePackOptions noPackLossy = noPack;
    noPackLossy.Pack.Lossy = true;
    SourcePackOptions markdown;
    markdown.Format = SourceFormat::Markdown;
    SourcePackOptions markdownLossy = markdown;
    markdownLossy.Source.Lossy = true;
    struct Case {
        std::string_view Name;
        std::string Source;
        ImageKind Kind;
        // Compared in full, so a change to the wording of a reason must be made here too.
        std::string Reason;
        // Options and Request come last with defaults, so a row names them only when it departs
        // from plain options and a free choice.
        SourcePackOptions Options = {};
        KindRequest Request = KindRequest::Choose;
    };
    // One row sits exactly on several limits and stays classic: a title of 30, a label of 40, a
    // line of 255 columns and 1 + 16,799 = 16,800 lines. The rows named after a limit go just past
    // it, such as 31, 41, 256 or 16,801. In Markdown the four spaces before a code line count as
    // columns, so 251 letters fill 255 and 252 are too many. An explicit request for classic or
    // wide overrides what the text would lead to.
    const std::vector<Case> cases = {
        {"ASCII", "@title Plain\nplain text ~ with a tilde\n", ImageKind::Classic, ""},
        {"code page 437 letters", "café, Straße, │box│, ½\n", ImageKind::Classic, ""},
        {"every classic limit itself",
         "@title " + Repeat("t", 30) + "\n@section " + Repeat("l", 40) + "\n" + Repeat("w", 255) +
             "\n" + Repeat("x\n", 16799),
         ImageKind::Classic, ""},
        {"Russian", "Привет\n", ImageKind::Wide, "characters code page 437 lacks"},
        {"a plain form", "“quoted”\n", ImageKind::Wide, "characters code page 437 lacks"},
        {"a plain form under --strict", "a — b\n", ImageKind::Wide,
         "characters code page 437 lacks", strict},
        {"? under --lossy", "中文\n", ImageKind::Wide, "characters code page 437 lacks", lossy},
        {"a character that means a style code", "a♥\n", ImageKind::Wide,
         "characters code page 437 lacks"},
        {"a title that needs a plain form", "@title “T”\nx\n", ImageKind::Wide,
         "characters code page 437 lacks"},
        {"@wide", "@wide\nplain\n", ImageKind::Wide, "@wide"},
        {"lines", Repeat("x\n", 16801), ImageKind::Wide, "more than 16,800 lines"},
        {"a wide line", Repeat("w", 256) + "\n", ImageKind::Wide, "a line over 255 columns"},
        {"a line too long to decode", Repeat("w", 70000) + "\n", ImageKind::Wide,
         "a line over 255 columns"},
        {"title", "@title " + Repeat("t", 31) + "\nx\n", ImageKind::Wide,
         "a title over 30 characters"},
        {"heading", "@heading " + Repeat("h", 41) + "\nx\n", ImageKind::Wide,
         "a menu heading over 40 characters"},
        {"info", Repeat("@info i\n", 11) + "x\n", ImageKind::Wide,
         "more than 10 info lines or one over 58 characters"},
        {"label", "@section " + Repeat("l", 41) + "\nx\n", ImageKind::Wide,
         "a label over 40 characters"},
        {"menu entries", Sections(57, true), ImageKind::Wide, "more than 56 menu entries"},
        {"sections", Sections(141, false), ImageKind::Wide, "more than 140 sections"},
        {"the body", Unpackable(700), ImageKind::Wide, "too large for the classic body"},
        {"a tilde without phrases", "a ~ b\n", ImageKind::Wide,
         "tildes the classic image cannot store", noPack},
        {"a tilde without phrases under --lossy", "a ~ b\n", ImageKind::Wide,
         "tildes the classic image cannot store", noPackLossy},
        {"no tilde without phrases", "a b\n", ImageKind::Classic, "", noPack},
        {"--classic", "“quoted”\n", ImageKind::Classic, "", plain, KindRequest::Classic},
        {"--wide", "plain\n", ImageKind::Wide, "--wide", plain, KindRequest::Wide},
        {"Markdown", "# Hello\n\nplain\n", ImageKind::Classic, "", markdown},
        {"Markdown with a plain form", "# “Quoted”\n\ntext\n", ImageKind::Wide,
         "characters code page 437 lacks", markdown},
        {"Markdown in Russian", "# Привет\n\nмир\n", ImageKind::Wide,
         "characters code page 437 lacks", markdown},
        {"Markdown with ? under --lossy", "中文\n", ImageKind::Wide,
         "characters code page 437 lacks", markdownLossy},
        {"Markdown of too many lines", "```\n" + Repeat("x\n", 16801) + "```\n", ImageKind::Wide,
         "more than 16,800 lines", markdown},
        {"Markdown with a code line cut", "    " + Repeat("w", 252) + "\n", ImageKind::Wide,
         "a line over 255 columns", markdown},
        {"Markdown with a code line of 255 columns", "    " + Repeat("w", 251) + "\n",
         ImageKind::Classic, "", markdown},
        {"Markdown with a heading past the menu", Repeat("# h\n\n", 57), ImageKind::Wide,
         "more than 56 menu entries", markdown},
        {"Markdown with a heading past the sections", Repeat("# h\n\n", 141), ImageKind::Wide,
         "more than 140 sections", markdown},
        // Its own layout: the classic menu takes levels 1 and 2 and cuts labels at a word.
        {"Markdown with level-3 headings and a long label",
         "# " + Repeat("long ", 20) + "\n\n### three\n\ntext\n", ImageKind::Classic, "", markdown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        KindChoice choice = ChooseImageKind("doc.tome", c.Source, c.Options, c.Request);
        EXPECT_EQ(choice.Kind, c.Kind);
        EXPECT_EQ(choice.Reason, c.Reason);
        // The rest compares classic packings, which a wide choice does not have to carry.
        if (choice.Kind != ImageKind::Classic)
            continue;
        // A classic choice carries the very packing that PackSourceText gives.
        ASSERT_FALSE(choice.Classic.Fault) << choice.Classic.Fault->Detail.Message;
        // Packs the same source again on its own. Equal raw bytes mean a caller can write the
        // packing from the choice without packing twice.
        PackedSource packed = PackSourceText("doc.tome", c.Source, c.Options);
        EXPECT_EQ(choice.Classic.Packed.Raw, packed.Packed.Raw);
        EXPECT_EQ(choice.Classic.PlainForms, packed.PlainForms);
        // Without this, two empty results would pass the comparison above as equal.
        EXPECT_FALSE(choice.Classic.Packed.Raw.empty());
    }
}

TEST(ChooseImageKind, AFaultThatIsNoClassicLimitStaysWithTheClassicPacking) {
    // Each source has a fault other than the limits that lead to a wide image, such as an unknown
    // directive, a byte that is not UTF-8, a scheme number that is refused, a section without
    // lines or too many headings.
    const std::vector<std::string> sources = {"x\n@bogus\n",
                                              "ab\xFF\n",
                                              "@scheme 19\nx\n",
                                              "@section A\n@section B\nx\n",
                                              "",
                                              Repeat("@heading h\n", 4) + "x\n"};
    for (const std::string& source : sources) {
        KindChoice choice = ChooseImageKind("doc.tome", source, {}, KindRequest::Choose);
        // Classic here does not mean that an image exists: the caller must look at Fault before
        // using the packing.
        EXPECT_EQ(choice.Kind, ImageKind::Classic) << source;
        ASSERT_TRUE(choice.Classic.Fault) << source;
        PackedSource packed = PackSourceText("doc.tome", source, {});
        // Asserted, not expected, because the next lines read through the fault.
        ASSERT_TRUE(packed.Fault);
        EXPECT_EQ(choice.Classic.Fault->Detail.Line, packed.Fault->Detail.Line);
        EXPECT_EQ(choice.Classic.Fault->Detail.Message, packed.Fault->Detail.Message);
        EXPECT_TRUE(choice.Classic.Packed.Raw.empty());
    }
}

// A native source written into a wide image that the reader's own checks accept, every
// character kept; a fault of the reading or of the wide limits names its line.
TEST(PackWideSourceText, WritesACheckedImageOrGivesTheFault) {
    // Two sections but one menu entry, since the second has no label. The text mixes Cyrillic,
    // curly quotes and a tab, none of which may be replaced.
    PackedWideSource packed = PackWideSourceText(
        "doc.tome", "@title Тест\n@section Один\n“Привет”\tмир\n@section\nx\n", {}, {});
    ASSERT_FALSE(packed.Fault) << packed.Fault->Detail.Message;
    EXPECT_EQ(packed.Sections, 2u);
    EXPECT_EQ(packed.MenuEntries, 1u);
    // Reads the written bytes back through the opening code, so the writer is not checked against
    // itself.
    WideTextRead read = OpenWideImage(packed.Image.Bytes);
    ASSERT_TRUE(read.Text) << read.Problem.What;
    EXPECT_EQ(read.Text->Fields.Title, "Тест");
    ASSERT_EQ(read.Text->Lines->LineCount(), 2u);
    std::string_view line = read.Text->Lines->Line(1).Line;
    std::string expected = "“Привет”";
    // A tab is stored as a wide element and not as a tab byte, so the expected line is put
    // together from text, element and text.
    AppendWideElement(expected, WideKind::Tab);
    expected += "мир";
    EXPECT_EQ(line, expected);

    struct Case {
        std::string_view Name;
        std::string Source;
        std::size_t Line;
        // Matched as a part of the fault's message, so a row need not repeat the whole wording.
        std::string_view Message;
    };
    // The title row has 81 Cyrillic letters, which are 162 bytes, and the limit it meets is
    // counted in columns.
    const std::vector<Case> cases = {
        {"an unknown directive", "x\n@bogus\n", 2, "unknown directive @bogus"},
        {"a title over 80 columns", "@title " + Repeat("т", 81) + "\nx\n", 1, "80"},
        {"no lines", "", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PackedWideSource failed = PackWideSourceText("doc.tome", c.Source, {}, {});
        ASSERT_TRUE(failed.Fault);
        EXPECT_EQ(failed.Fault->Kind, PackFaultKind::Source);
        EXPECT_EQ(failed.Fault->Detail.Line, c.Line);
        EXPECT_NE(failed.Fault->Detail.Message.find(c.Message), std::string::npos)
            << failed.Fault->Detail.Message;
        // A fault must leave no image bytes, so a caller cannot write half an image by mistake.
        EXPECT_TRUE(failed.Image.Bytes.empty());
    }
}

} // namespace
} // namespace tome
