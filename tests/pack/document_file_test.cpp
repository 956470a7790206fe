/*
 * Checks that ReadDocumentFile opens raw images, readers, classic and wide sources and Markdown,
 * and shows what packing the same text would show. Helpers build the inputs and read lines and
 * titles back. A classic result has its image in Raw; a wide one fills Wide and leaves Raw empty.
 * A text too long for the image's body without phrases comes back with KindSettled false and its
 * body in Long; later tests settle its kind, reuse its phrases for a next version and append lines
 * in place. Fault messages are compared word for word near the end.
 */
#include "document/document_image.h"
#include "document/line_access.h"
#include "fixture/elf_builder.h"
#include "fixture/image_builder.h"
#include "fixture/repeated_text.h"
#include "packing/document_file.h"
#include "packing/document_packer.h"
#include "packing/markdown_reader.h"
#include "packing/pack_source.h"
#include "packing/wide_image_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tome {
namespace {

using test::UnpackableText;

// The length is passed because an image may hold zero bytes, and a string made from the bare
// pointer would stop at the first one.
std::string RawBytes(const OwnedImage& image) {
    return std::string(reinterpret_cast<const char*>(image.Raw.get()), RawImageSize);
}

std::string SampleRaw() {
    test::DocumentPlan plan;
    plan.Title = "Sample";
    plan.Lines = {"first line", "second line"};
    return RawBytes(test::BuildImage(plan));
}

std::string Marker() {
    return std::string(ImageMarker, ImageMarkerSize);
}

// A file laid out as a reader is: code, the marker, the image, more code.
std::string ReaderFile(const std::string& raw) {
    return std::string("program code \x01\x02", 15) + Marker() + raw + std::string(300, '\x90');
}

// For a file with a classic image only: BindRawImage gets a bare pointer and no length, so an
// empty Raw, as a fault or a wide document leaves it, must not reach this point. Lines count from
// 1. The text is copied out because the buffer ends with the call.
std::string LineText(const DocumentFile& file, std::uint16_t n) {
    LineBuffer line;
    ExpandLine(BindRawImage(file.Raw.data()), n, line, false);
    return std::string(line.View());
}

std::string TitleOf(const DocumentFile& file) {
    return std::string(Title(BindRawImage(file.Raw.data())));
}

// A damaged copy: the body holds no line end, so line 1 has none.
std::string Damaged(std::string raw) {
    // The header keeps its bytes, so the file is still taken for an image and fails only when its
    // lines are checked.
    for (std::size_t i = HeaderSize; i < HeaderSize + BodySize; ++i)
        raw[i] = 'x';
    return raw;
}

TEST(ReadDocumentFile, EachKindGivesTheImageItHolds) {
    std::string raw = SampleRaw();
    DocumentFile image = ReadDocumentFile("sample.img", raw);
    ASSERT_FALSE(image.Fault) << *image.Fault;
    EXPECT_EQ(image.Kind, DocumentFileKind::RawImage);
    EXPECT_EQ(std::string(image.Raw.begin(), image.Raw.end()), raw);

    DocumentFile reader = ReadDocumentFile("manual", ReaderFile(raw));
    ASSERT_FALSE(reader.Fault) << *reader.Fault;
    EXPECT_EQ(reader.Kind, DocumentFileKind::Reader);
    EXPECT_EQ(std::string(reader.Raw.begin(), reader.Raw.end()), raw);

    DocumentFile source =
        ReadDocumentFile("doc.tome", "@title Set title\n@scheme 4\nthe {b}first{/b} line\n");
    ASSERT_FALSE(source.Fault) << *source.Fault;
    EXPECT_EQ(source.Kind, DocumentFileKind::Source);
    EXPECT_EQ(TitleOf(source), "Set title");
    EXPECT_EQ(SchemeNumber(BindRawImage(source.Raw.data())), 4);
    EXPECT_EQ(LineText(source, 1), "the first line");
}

// tome FILE only reads a reader, so one built for another machine opens as well as its own.
TEST(ReadDocumentFile, ReadersOfEitherArchitectureOpen) {
    std::string raw = SampleRaw();
    for (std::uint16_t machine : {test::X86_64Machine, test::Aarch64Machine}) {
        // Here the marker stands four bytes into a segment of an ELF file, not at the place
        // ReaderFile gives it, so the image has to be found by its marker.
        DocumentFile reader = ReadDocumentFile(
            "manual", test::ElfWithWritableSegment("data" + Marker() + raw, "debug info", machine));
        ASSERT_FALSE(reader.Fault) << machine << ": " << *reader.Fault;
        EXPECT_EQ(reader.Kind, DocumentFileKind::Reader) << machine;
        EXPECT_EQ(std::string(reader.Raw.begin(), reader.Raw.end()), raw) << machine;
    }
}

// A text without directives opens as tome-pack packs it: titled by its file name.
TEST(ReadDocumentFile, PlainTextIsTitledByItsFileName) {
    DocumentFile notes = ReadDocumentFile("some/folder/notes.txt", "Buy milk.\n\tAnd bread.\n");
    ASSERT_FALSE(notes.Fault) << *notes.Fault;
    EXPECT_EQ(TitleOf(notes), "notes");
    EXPECT_EQ(LineCount(BindRawImage(notes.Raw.data())), 2);
    EXPECT_EQ(LineText(notes, 2), "        And bread.");
}

// A name ending in .md or .markdown, in any case, is read as Markdown, into the very image
// tome-pack packs from it; the same text under another name is a native source.
TEST(ReadDocumentFile, MarkdownByNameIsPackedAsTomePackPacksIt) {
    const std::string markdown = "# Widget Tool\n\nSome **bold** text.\n\n## Install\n\n"
                                 "```\nmake ~ install\n```\n";
    for (const char* name : {"README.md", "docs/Guide.MARKDOWN", "notes.Md"}) {
        DocumentFile file = ReadDocumentFile(name, markdown);
        ASSERT_FALSE(file.Fault) << name << ": " << *file.Fault;
        EXPECT_EQ(file.Kind, DocumentFileKind::Source) << name;

        SourceDocument document;
        MarkdownCounts counts;
        // The packing is done by hand as the reference: read the Markdown, fit its tildes, then
        // pack. All three work on the same document, so the order matters, and the tilde in the
        // code block gives the middle step something to look at. ASSERT_FALSE marks success here,
        // since these calls give something back only on failure.
        ASSERT_FALSE(ReadMarkdown(name, markdown, SourceOptions{}, document, counts));
        ASSERT_FALSE(FitVisibleTildes(document, PackOptions{}));
        PackedDocument packed;
        ASSERT_FALSE(PackDocument(document, PackOptions{}, packed));
        // The phrases may differ (a preview chooses them quickly); what shows may not.
        DocumentImage full = BindRawImage(packed.Raw.data());
        DocumentImage shown = BindRawImage(file.Raw.data());
        // The counts must agree before the loop, which uses the count of one image to ask for
        // lines of the other.
        ASSERT_EQ(LineCount(shown), LineCount(full)) << name;
        LineBuffer a, b;
        for (std::uint16_t n = 1; n <= LineCount(full); ++n) {
            ExpandLine(shown, n, a, true);
            ExpandLine(full, n, b, true);
            EXPECT_EQ(a.View(), b.View()) << name << " line " << n;
        }

        DocumentImage image = BindRawImage(file.Raw.data());
        EXPECT_EQ(TitleOf(file), "Widget Tool") << name;
        EXPECT_EQ(LineText(file, 4), "Some bold text.") << name;
        EXPECT_EQ(LineText(file, 9), "    make ~ install") << name;
        // Sections are numbered from 1, so 2 is the last one here, made by the second heading.
        ASSERT_EQ(SectionCount(image), 2) << name;
        EXPECT_EQ(MenuLabel(image, 2), "Install") << name;
    }
    // Only the final ending decides: README.md.orig is no Markdown, and its heading keeps the # as
    // ordinary text.
    for (const char* name : {"README.txt", "README.md.orig", "README"}) {
        DocumentFile file = ReadDocumentFile(name, markdown);
        ASSERT_FALSE(file.Fault) << name << ": " << *file.Fault;
        EXPECT_EQ(LineText(file, 1), "# Widget Tool") << name;
    }
}

// A text of exactly the raw image's size holds no zero byte, so it is a source.
TEST(ReadDocumentFile, TextOfTheRawImageSizeIsASource) {
    // The 15-byte line is added 6,828 times, which gives 102,420 bytes. Cutting to 102,417 and
    // adding a line end gives exactly 102,418, the size of a raw image, with the last line a
    // little shorter than the others.
    std::string text;
    while (text.size() < RawImageSize)
        text += "a line of text\n";
    text.resize(RawImageSize - 1);
    text += '\n';
    DocumentFile file = ReadDocumentFile("long.txt", text);
    ASSERT_FALSE(file.Fault) << *file.Fault;
    EXPECT_EQ(file.Kind, DocumentFileKind::Source);
}

// The lines of a wide document file as text, elements dropped.
std::vector<std::string> WideLinesOf(DocumentFile& file) {
    // Needs a file whose Wide is set, since it is used here without a check.
    std::vector<std::string> lines;
    for (std::uint32_t n = 1; n <= file.Wide->Lines->LineCount(); ++n) {
        // A fresh string for each line, because AppendWidePlainText adds to what is already there.
        std::string text;
        AppendWidePlainText(file.Wide->Lines->Line(n).Line, text);
        lines.push_back(text);
    }
    return lines;
}

std::string WideImageBytes(const std::vector<std::string>& lines) {
    WideDocument document;
    document.Title = "\xCE\xA9";
    document.Lines = lines;
    WrittenWideImage written;
    // A failure is only recorded and the function goes on, because GoogleTest's ASSERT macros can
    // stand only in functions that return void, and this one returns a string.
    EXPECT_FALSE(WriteWideImage(document, {}, written));
    return std::string(written.Bytes.begin(), written.Bytes.end());
}

TEST(ReadDocumentFile, TheKindIsChosenAsTomePackChoosesIt) {
    struct Case {
        const char* What;
        std::string Bytes;
        bool Wide;
        std::vector<std::string> Lines; // of a wide one
    };
    // Accented letters that code page 437 has leave a text classic, while one character outside it
    // is enough to make the whole document wide. 300 columns do the same, being over 255. The
    // @wide line is a directive and is not among the expected lines. Classic cases leave Lines
    // empty because nothing reads it for them.
    const Case cases[] = {
        {"code page 437 text stays classic", "caf\xC3\xA9 na\xC3\xAFve\n", false, {}},
        {"Cyrillic is wide", "\xD0\x9F\xD1\x80\xD0\xB8\n", true, {"\xD0\x9F\xD1\x80\xD0\xB8"}},
        {"a typographic dash is kept, so wide", "a \xE2\x80\x94 b\n", true, {"a \xE2\x80\x94 b"}},
        {"@wide asks for it", "@wide\nplain\n", true, {"plain"}},
        {"a line over 255 columns", std::string(300, 'x') + "\n", true, {std::string(300, 'x')}},
        {"a raw wide image", WideImageBytes({"\xE4\xB8\xAD", "b"}), true, {"\xE4\xB8\xAD", "b"}},
    };
    for (const Case& c : cases) {
        DocumentFile file = ReadDocumentFile("doc.txt", c.Bytes);
        ASSERT_FALSE(file.Fault) << c.What << ": " << *file.Fault;
        EXPECT_EQ(file.Wide.has_value(), c.Wide) << c.What;
        if (file.Wide) {
            // Exactly one of the two forms is filled: a wide document has no raw image, and a
            // classic one has a raw image of full size.
            EXPECT_TRUE(file.Raw.empty()) << c.What;
            EXPECT_EQ(WideLinesOf(file), c.Lines) << c.What;
        } else {
            EXPECT_EQ(file.Raw.size(), RawImageSize) << c.What;
        }
    }
}

TEST(ReadDocumentFile, ADamagedWideImageIsAFault) {
    // The image is valid with its two lines until the count in its header is changed, so the count
    // is the one thing that can be refused.
    std::string bytes = WideImageBytes({"a", "b"});
    bytes[WideLineCountOffset] = 9; // more lines than the frames hold
    DocumentFile file = ReadDocumentFile("doc.img", bytes);
    ASSERT_TRUE(file.Fault);
    EXPECT_TRUE(file.Fault->starts_with("tome: the document in doc.img is damaged: "))
        << *file.Fault;
    EXPECT_FALSE(file.Wide);
}

TEST(ReadDocumentFile, APreviewWithoutPhrasesShowsWhatTheFullPackingShows) {
    // Two hundred lines that differ only in their number offer the full packing plenty of repeats
    // to turn into phrases. The raw bytes of the two images may therefore differ, and the test
    // compares expanded lines instead.
    std::string text;
    for (int k = 0; k < 200; ++k)
        text += "the quick brown fox jumps over the lazy dog " + std::to_string(k) + "\n";
    DocumentFile file = ReadDocumentFile("fox.txt", text);
    ASSERT_FALSE(file.Fault);
    PackedSource packed = PackSourceText("fox.txt", text, SourcePackOptions{});
    ASSERT_FALSE(packed.Fault);
    DocumentImage preview = BindRawImage(file.Raw.data());
    DocumentImage full = BindRawImage(packed.Packed.Raw.data());
    ASSERT_EQ(LineCount(preview), LineCount(full));
    LineBuffer a, b;
    for (std::uint16_t n = 1; n <= LineCount(full); ++n) {
        ExpandLine(preview, n, a, true);
        ExpandLine(full, n, b, true);
        ASSERT_EQ(a.View(), b.View()) << n;
    }
    EXPECT_EQ(Title(preview), Title(full));
}

// Read in binary mode so that line ends arrive unchanged on each platform. If the file cannot be
// opened the result is an empty string, so a failure in a test that uses it may come from a
// missing data file.
std::string Gpl() {
    std::ifstream in(TOME_SOURCE_DIR "/bench/data/GPL-3", std::ios::binary);
    std::stringstream gpl;
    gpl << in.rdbuf();
    return gpl.str();
}

// A text whose body passes the image's without phrases is shown at once from a longer body,
// line for line as the packed image shows it; whether the classic body holds it is settled
// later by the full choice of phrases, as tome-pack settles it.
TEST(ReadDocumentFile, ALongBodyIsShownBeforeItsKindIsSettled) {
    struct Case {
        const char* What;
        std::string Text;
        bool Wide; // once settled
    };
    const Case cases[] = {
        // Twice the GPL: too large for the body without phrases, a third of it with them.
        {"phrases make it fit", Gpl() + Gpl() + "One line more.\n", false},
        {"no phrases make it fit", UnpackableText(), true},
    };
    for (const Case& c : cases) {
        DocumentFile file = ReadDocumentFile("doc.txt", c.Text);
        ASSERT_FALSE(file.Fault) << c.What;
        // An open kind is what this test is about: both texts must be too long for the body
        // without phrases, or the checks on Long below would have nothing to look at.
        ASSERT_FALSE(file.KindSettled) << c.What;
        ASSERT_GT(file.Long.Bytes.size(), BodySize) << c.What;
        // Raw alone does not show the text here. Its image has to be joined with the longer body
        // before lines are read, and the joined image must pass the same validation as a packed
        // one.
        WritableImage shownImage = WithLongBody(BindRawImage(file.Raw.data()), file.Long);
        const DocumentImage shown = shownImage;
        std::string fault;
        ASSERT_TRUE(ValidateImage(shown, fault)) << c.What << ": " << fault;
        SourceDocument document;
        std::vector<Diagnostic> warnings;
        ASSERT_FALSE(ReadSource("doc.txt", c.Text, SourceOptions{}, document, warnings));
        ASSERT_EQ(LineCount(shown), document.Lines.size()) << c.What;
        LineBuffer line;
        for (std::uint16_t n = 1; n <= LineCount(shown); ++n) {
            ExpandLine(shown, n, line, true);
            // Image lines count from 1 and the vector from 0, hence n - 1. The expected text comes
            // from the source reader, without any packing, so a mistake in the long body cannot
            // appear on both sides.
            ASSERT_EQ(line.View(), ShownText(document.Lines[n - 1].Bytes)) << c.What << n;
        }

        // Settling starts again from the name and the text and takes nothing from the file opened
        // above.
        DocumentFile settled = SettleDocumentKind("doc.txt", c.Text);
        ASSERT_FALSE(settled.Fault) << c.What;
        EXPECT_TRUE(settled.KindSettled) << c.What;
        EXPECT_EQ(settled.Wide.has_value(), c.Wide) << c.What;
        // The choice made for packing must agree with the settled kind, or a preview and the
        // packed reader would be of different kinds.
        KindChoice choice = ChooseImageKind("doc.txt", c.Text, {}, KindRequest::Choose);
        EXPECT_EQ(choice.Kind == ImageKind::Wide, c.Wide) << c.What;
        // A text settled as wide has no classic image, so there is nothing to bind and compare in
        // that case.
        if (!c.Wide) {
            // Its phrases may be the quick choice's; what shows is the same.
            const DocumentImage packed = BindRawImage(settled.Raw.data());
            ASSERT_TRUE(ValidateImage(packed, fault)) << c.What << ": " << fault;
            ASSERT_EQ(LineCount(packed), LineCount(shown)) << c.What;
            LineBuffer other;
            for (std::uint16_t n = 1; n <= LineCount(shown); ++n) {
                ExpandLine(shown, n, line, true);
                ExpandLine(packed, n, other, true);
                ASSERT_EQ(line.View(), other.View()) << c.What << n;
            }
        }
    }
}

// The phrases of a version settled classic settle the next version when they still pack it
// into the body, and leave it to the full choice when they do not.
TEST(ReadDocumentFile, TheVersionBeforesPhrasesSettleWhatTheyPack) {
    const std::string first = Gpl() + Gpl();
    DocumentFile settled = SettleDocumentKind("doc.txt", first);
    ASSERT_FALSE(settled.Wide);
    // The cast hands BindRawImage a pointer to const bytes, which data() of a vector that is not
    // const does not give.
    std::optional<PhraseReuse> reuse =
        ReusePhrases(BindRawImage(static_cast<const std::uint8_t*>(settled.Raw.data())));
    ASSERT_TRUE(reuse);
    // What the image's lines were packed into, read back from it, is what packing them gives.
    ASSERT_GT(reuse->PackedBytes.size(), 100u);
    // Each entry pairs a line's bytes with its packed size. A line that must be stored literally
    // costs one byte more than its length, so 10 bytes take 11; other lines are measured with the
    // phrases of the index.
    for (const auto& [bytes, packed] : reuse->PackedBytes)
        ASSERT_EQ(packed,
                  NeedsLiteralLine(bytes) ? bytes.size() + 1 : PackedSize(bytes, reuse->Index))
            << bytes;
    // The second text has its new line in the middle, so reuse does not depend on the old text
    // being a prefix of the new one. The last text shares too little with the phrases to fit.
    const std::pair<std::string, bool> cases[] = {
        {first + "One line more.\n", true},
        {Gpl() + "In between.\n" + Gpl(), true},
        {UnpackableText(), false},
    };
    for (const auto& [text, fits] : cases) {
        DocumentFile next = ReadDocumentFile("doc.txt", text);
        // Phrases are only of use while the kind is open; a text settled at once would have no
        // long body to measure.
        ASSERT_FALSE(next.KindSettled);
        const DocumentImage shown = WithLongBody(BindRawImage(next.Raw.data()), next.Long);
        EXPECT_EQ(HoldsWithPhrases(shown, *reuse), fits);
    }
}

// Plain lines added to a source shown before are added in place, to the same image and body
// that reading the whole new version gives; any other change is left to that reading.
TEST(ReadDocumentFile, PlainLinesAddedAreAddedInPlace) {
    // The 500 lines come to 22,890 bytes: 43 for the fixed part of each line and 1,390 for the
    // digits of all the numbers. Added to the GPL, they serve the case in which the body outgrows
    // the image's.
    std::string many;
    for (int n = 0; n < 500; ++n)
        many += "line " + std::to_string(n) + " of the text that grows past the body\n";
    struct Case {
        const char* What;
        std::string Name, Before, Added;
        bool InPlace;
    };
    // A line is added in place only when nothing before it or in it can change how it reads. A
    // style left on would run into the next line, a Markdown line would join the paragraph above,
    // and \"first\" without a line end would become \"firstsecond\". The wide line has 256
    // columns, one more than the limit of 255. An @ line is plain when it names no directive.
    const Case cases[] = {
        {"a short text grows", "doc.txt", "@title T\nfirst\n", "second\n\tthird\r\n", true},
        {"a last line without its line end", "doc.txt", "first\n", "second", true},
        {"the body passes the image's", "doc.txt", Gpl(), many, true},
        {"a long body grows", "doc.txt", Gpl() + Gpl(), many, true},
        {"a directive", "doc.txt", "first\n", "@title New\n", false},
        {"an @ line that is no directive in a plain text", "doc.txt", "first\n",
         "@home and @@ -1 +1 @@\n", true},
        {"a plain line after an SGR style left on", "doc.txt", "\x1B[1mbold\n", "next\n", false},
        {"a tab in a plain text, which moves to a tab stop", "doc.txt", "first\n", "a\tb\n", false},
        {"a style mark", "doc.txt", "first\n", "{b}bold{/b}\n", false},
        {"a tilde", "doc.txt", "first\n", "a ~ b\n", false},
        {"a character above ASCII", "doc.txt", "first\n", "caf\xC3\xA9\n", false},
        {"a line too wide", "doc.txt", "first\n", std::string(256, 'x') + "\n", false},
        {"Markdown", "doc.md", "first\n", "second\n", false},
        {"the last line grows", "doc.txt", "first", "second\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        DocumentFile file = ReadDocumentFile(c.Name, c.Before);
        ASSERT_FALSE(file.Fault);
        // Copied before the call, since AppendPlainLines works on the file itself. When it
        // declines, Raw must be unchanged, so that the caller can still show the old version while
        // it reads the new one.
        const std::vector<std::uint8_t> raw = file.Raw;
        const std::string after = c.Before + c.Added;
        ASSERT_EQ(AppendPlainLines(c.Name, file, c.Before, after), c.InPlace);
        if (!c.InPlace) {
            EXPECT_EQ(file.Raw, raw);
            continue;
        }
        // Reading the new version from the start gives the reference. Bytes, line starts and
        // KindSettled are compared, not just the shown text, so a file that has grown in place can
        // stand in for a freshly read one.
        DocumentFile whole = ReadDocumentFile(c.Name, after);
        ASSERT_FALSE(whole.Fault);
        EXPECT_EQ(file.Raw, whole.Raw);
        EXPECT_EQ(file.Long.Bytes, whole.Long.Bytes);
        EXPECT_EQ(file.Long.Starts, whole.Long.Starts);
        EXPECT_EQ(file.KindSettled, whole.KindSettled);
    }
}

// A text that fits the body without phrases is settled at once.
TEST(ReadDocumentFile, ABodyThatFitsWithoutPhrasesIsSettledAtOnce) {
    // One copy of the GPL fits, while the tests above need two for a long body. Long stays empty,
    // so Raw is the whole document.
    DocumentFile file = ReadDocumentFile("gpl.txt", Gpl());
    ASSERT_FALSE(file.Fault);
    EXPECT_TRUE(file.KindSettled);
    EXPECT_TRUE(file.Long.Bytes.empty());
    EXPECT_EQ(file.Raw.size(), RawImageSize);
}

// One bad file and the exact message it must give. Name becomes part of the test's name, so it has
// to be unique and made of letters, digits and underscores.
struct FaultCase {
    const char* Name;
    std::string FileName;
    std::string Bytes;
    std::string Fault;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FaultCase. Without it, a failure would print the bytes of the struct in place of its name.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.Name;
}

// Holds no state; it exists to give TEST_P its parameter type and the suite its name.
class ReadDocumentFileFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ReadDocumentFileFault, GivesTheLineForStandardError) {
    const FaultCase& c = GetParam();
    DocumentFile file = ReadDocumentFile(c.FileName, c.Bytes);
    // Checked first because the next line dereferences Fault. A failed file must also leave Raw
    // empty, so that no part of a damaged image can be bound.
    ASSERT_TRUE(file.Fault);
    EXPECT_EQ(*file.Fault, c.Fault);
    EXPECT_TRUE(file.Raw.empty());
}

// In ReaderCutShort, 5,000 bytes less 15 of code and 32 of marker leave 4,953. In MarkdownError,
// \"A control \" fills ten columns, so the character is in column 11. The program's literal is
// split after \x7F because the E of ELF would be read as another hex digit. The last two cases sit
// on either side of BinaryLookBytes: a zero as the last byte within it means binary, while one
// just past it passes that look and is refused later with another message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDocumentFileFault,
    testing::Values(
        FaultCase{"SourceError", "bad.tome", "fine\n@scheme 99\n",
                  "bad.tome:2: @scheme takes a number from 0 to 18, not '99'"},
        FaultCase{"MarkdownError", "c1.md", "# Title\n\nA control \xC2\x85 here\n",
                  "c1.md:3: column 11: U+0085 is a control character, which no document can "
                  "hold (--lossy writes ? for it)"},
        FaultCase{"DamagedRawImage", "doc.img", Damaged(SampleRaw()),
                  "tome: the document in doc.img is damaged: line 1 has no end"},
        FaultCase{"DamagedReader", "manual", ReaderFile(Damaged(SampleRaw())),
                  "tome: the document in manual is damaged: line 1 has no end"},
        FaultCase{"ReaderCutShort", "manual", ReaderFile(SampleRaw()).substr(0, 5000),
                  "tome: manual: the document image after the marker is cut short: 4953 "
                  "bytes of 102418"},
        FaultCase{"ProgramWithoutImage", "/bin/true",
                  std::string("\x7F"
                              "ELF\x02\x01\x01",
                              7) +
                      std::string(4000, '\0'),
                  "tome: /bin/true: it holds no document image marker; is it a tome reader?"},
        FaultCase{"BinaryData", "photo.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
                  "tome: photo.png: looks like a binary file, not a text"},
        FaultCase{"ZeroByteAtTheEndOfTheFirst64KiB", "log.txt",
                  std::string(BinaryLookBytes - 1, 'x') + std::string(1, '\0'),
                  "tome: log.txt: looks like a binary file, not a text"},
        FaultCase{"ZeroBytePastTheFirst64KiB", "log.txt",
                  std::string(BinaryLookBytes, 'x') + std::string(1, '\0'),
                  "tome: log.txt: holds no document: it is no tome reader, no raw image of "
                  "102,418 bytes and no text"}),
    [](const testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.Name); });

} // namespace
} // namespace tome
