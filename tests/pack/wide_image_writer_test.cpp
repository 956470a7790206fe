/*
 * Takes documents through WriteWideImage and compares what ReadWideImage, CheckWideText,
 * WideFrameCache or OpenWideImageHead give back. EveryKindDocument builds a rich valid document,
 * which the refusal cases alter one at a time; SmallImage builds a tiny image, whose bytes the
 * damage cases overwrite at fixed offsets. Offsets, messages and line numbers in the tests depend
 * on the exact contents of these two builders, so a change to either has to be carried into the
 * tests that use it. The seed test alone writes files, and only when an environment variable asks
 * for it.
 */
#include "document/wide_image.h"
#include "packing/wide_image_writer.h"

#include "fixture/wide_element.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace tome {
namespace {

using test::Element;

// A document with every element kind, text in several scripts and a menu of three levels.
WideDocument EveryKindDocument() {
    WideDocument d;
    d.Title = "Война и мир — Λόγος — 战争与和平";
    // The four numbers differ from one another, so a field stored or read in another's place shows
    // up in the round trip's comparison.
    d.Scheme = 7;
    d.Margin = 2;
    d.OutputRights = 1;
    d.MenuStyle = 3;
    d.Headings = {"Содержание", "目录"};
    d.Info = {"Ελληνικά και русский", "हिन्दी में जानकारी 😀"};
    d.Lines = {
        "Глава первая",
        Element(WideKind::BoldStart) + "Жирный" + Element(WideKind::BoldEnd) + " " +
            Element(WideKind::ItalicStart) + "κλίση" + Element(WideKind::ItalicEnd) + " " +
            Element(WideKind::UnderlineStart) + "下划线" + Element(WideKind::UnderlineEnd),
        Element(WideKind::Tab) + "tab, a hidden" + Element(WideKind::HiddenMark) +
            "mark and a tilde ~ that shows",
        Element(WideKind::CodeStart) + "x := 1" + Element(WideKind::CodeEnd) + " " +
            Element(WideKind::StrikeStart) + "gone" + Element(WideKind::StrikeEnd),
        Element(WideKind::RuleLine),
        "A long line cut here and " + Element(WideKind::FoldMark) + "folded on",
        "See " + Element(WideKind::LinkStart, "https://example.org/~user/вики") + "the page" +
            Element(WideKind::LinkEnd) + ".",
        "é is composed, and 👍🏽 and 👨‍👩‍👧 stay whole",
        "",
        "The last line",
    };
    for (int i = 0; i < 40; ++i)
        d.Lines.push_back("Строка " + std::to_string(i) + " 中文 ελληνικά");
    // Section starts rise strictly and stay within the 50 lines. Menu entries must lead to rising
    // sections and may go at most one level deeper than the entry before; going back from level 3
    // to level 1 in one step is allowed.
    d.Sections = {1, 4, 9, 30};
    d.Menu = {{1, 1, "Первая глава"}, {2, 2, "Λόγος"}, {3, 3, "第三"}, {1, 4, "Last"}};
    return d;
}

// Writes a document that is expected to be valid. A failure is recorded but does not stop the
// caller, since GoogleTest's ASSERT macros cannot be used in a function that returns a value. The
// message is streamed only when the check fails, that is, when the optional holds a diagnostic.
WrittenWideImage MustWrite(const WideDocument& document, WideWriteOptions options = {}) {
    WrittenWideImage written;
    std::optional<Diagnostic> error = WriteWideImage(document, options, written);
    EXPECT_FALSE(error) << error->Message;
    return written;
}

TEST(WideImageWriter, RoundTripsEveryFieldAndLine) {
    WideDocument d = EveryKindDocument();
    WideWriteOptions options;
    options.FrameTextBytes = 200; // several frames
    WrittenWideImage written = MustWrite(d, options);
    EXPECT_GT(written.Frames, 3u);

    WideImageRead read = ReadWideImage(written.Bytes);
    ASSERT_TRUE(read.Image) << read.Problem.What;
    const WideImage& image = *read.Image;
    EXPECT_EQ(image.Title, d.Title);
    EXPECT_EQ(image.Scheme, d.Scheme);
    EXPECT_EQ(image.Margin, d.Margin);
    EXPECT_EQ(image.OutputRights, d.OutputRights);
    EXPECT_EQ(image.MenuStyle, d.MenuStyle);
    EXPECT_EQ(std::vector<std::string>(image.Headings.begin(), image.Headings.end()), d.Headings);
    EXPECT_EQ(std::vector<std::string>(image.Info.begin(), image.Info.end()), d.Info);
    EXPECT_EQ(image.SectionStarts, d.Sections);
    ASSERT_EQ(image.Menu.size(), d.Menu.size());
    for (std::size_t k = 0; k < d.Menu.size(); ++k) {
        EXPECT_EQ(image.Menu[k].Level, d.Menu[k].Level);
        EXPECT_EQ(image.Menu[k].Section, d.Menu[k].Section);
        EXPECT_EQ(image.Menu[k].Label, d.Menu[k].Label);
    }
    ASSERT_EQ(image.LineCount, d.Lines.size());
    EXPECT_EQ(image.Frames.size(), written.Frames);
    EXPECT_FALSE(CheckWideText(image));

    // Read in order, each frame is decoded once; the kinds used are the kinds written.
    WideFrameCache cache(2);
    // One flag for each kind number met in the text, compared below with the set of kinds the
    // reader knows.
    std::vector<bool> kinds(128, false);
    for (std::uint32_t n = 1; n <= image.LineCount; ++n) {
        WideFrameCache::LineLookup line = cache.Line(image, n);
        ASSERT_FALSE(line.Problem) << line.Problem->What;
        EXPECT_EQ(line.Line, d.Lines[n - 1]) << "line " << n;
        // NextWideElement takes the element off the front of rest, which is what brings the loop
        // to its end.
        for (std::string_view rest = line.Line; !rest.empty();)
            kinds[static_cast<std::size_t>(NextWideElement(rest).Kind)] = true;
    }
    // One decode for each frame over the whole pass means that moving from line to line within a
    // frame reuses the decoded text.
    EXPECT_EQ(cache.Decodes(), image.Frames.size());
    // The comparison works both ways: a known kind missing from the document fails, and so does a
    // kind in the text that KnownWideKind denies. It starts at 1 because kind 0 cannot be stored,
    // as the KindZero damage case shows.
    for (std::uint8_t k = 1; k <= LastWideKind; ++k)
        EXPECT_EQ(kinds[k], KnownWideKind(k)) << "kind " << int(k);
    // A jump back to the first line decodes its frame again, then keeps it.
    EXPECT_EQ(cache.Line(image, 1).Line, d.Lines[0]);
    EXPECT_EQ(cache.Line(image, 2).Line, d.Lines[1]);
    EXPECT_EQ(cache.Decodes(), image.Frames.size() + 1);
}

TEST(WideImageWriter, FramesHoldWholeLinesNearTheirSize) {
    WideDocument d;
    d.Lines.assign(10000, std::string(99, 'x'));
    WideWriteOptions options;
    options.FrameTextBytes = 64u << 10;
    options.EdgeFrameTextBytes = 0; // the first and last frames as large as the others
    WrittenWideImage written = MustWrite(d, options);
    WideImageRead read = ReadWideImage(written.Bytes);
    ASSERT_TRUE(read.Image);
    ASSERT_EQ(read.Image->Frames.size(), 16u); // 1,000,000 bytes in frames of 65,600
    // The last frame is left out because it holds only what remains, 160 lines or 16,000 bytes.
    for (std::size_t k = 0; k + 1 < read.Image->Frames.size(); ++k) {
        EXPECT_EQ(read.Image->Frames[k].DecodedBytes, 65600u);
        EXPECT_EQ(WideFrameOfLine(*read.Image, read.Image->Frames[k].FirstLine), k);
    }
    EXPECT_EQ(WideFrameOfLine(*read.Image, 10000), 15u);
    EXPECT_LT(written.CompressedBytes, written.TextBytes / 100);
}

// A text of more than one frame has a small first and last frame, so that its first page and
// its end each decode no more than the edge size and a line, however long the text; the
// frames between keep their size, and a text of one frame stays whole.
TEST(WideImageWriter, FirstAndLastFramesAreSmall) {
    // The bytes argument includes the line feed that the image adds to a line, so the string is
    // one shorter. It must be at least 1, or the subtraction wraps around.
    auto lines = [](std::size_t count, std::size_t bytes) {
        return std::vector<std::string>(count, std::string(bytes - 1, 'x'));
    };
    struct Case {
        const char* Name;
        std::vector<std::string> Lines;
        WideWriteOptions Options;
        std::size_t Frames;    // 0: any number
        std::size_t FirstSize; // the first frame's decoded bytes
        std::size_t LastSize;  // the last frame's
    };
    // The second value is FrameTextBytes and the third EdgeFrameTextBytes. With lines of 100 bytes
    // an edge frame of 512 closes after six lines, at 600 bytes.
    const WideWriteOptions small{1, 4096, 512};
    std::vector<std::string> longFirst = lines(100, 100);
    longFirst[0] = std::string(4999, 'y'); // a line past the edge size is a frame alone
    std::vector<std::string> longLast = lines(100, 100);
    longLast.back() = std::string(4999, 'y');
    std::vector<std::string> longThenShort = {std::string(4999, 'y'), std::string(99, 'x')};
    // The five lines after the long one make only 500 bytes, short of 512, so the last frame must
    // also take the line before them: 500 + 1,000 = 1,500 bytes.
    std::vector<std::string> longNearEnd = lines(100, 100); // the last frame takes it whole
    longNearEnd[94] = std::string(999, 'z');
    // Forty lines are 4,000 bytes and fit one frame of 4,096; forty-two are 4,200 and split into
    // 600, 3,000 and 600. Without edge frames each frame takes 41 lines, 4,100 bytes, so 1,000
    // lines need 25 frames and the last keeps 16 lines, 1,600 bytes. The default cases fix the
    // default edge size to between 32,701 and 32,800 bytes, and show that doubling the text does
    // not change it.
    const Case cases[] = {
        {"one frame stays whole", lines(40, 100), small, 1, 4000, 4000},
        {"lines of 100", lines(1000, 100), small, 0, 600, 600},
        {"just over one frame", lines(42, 100), small, 3, 600, 600},
        {"a long first line", longFirst, small, 0, 5000, 600},
        {"a long last line", longLast, small, 0, 600, 5000},
        {"a long line near the end", longNearEnd, small, 0, 600, 1500},
        {"a long line, then a short one", longThenShort, small, 2, 5000, 100},
        {"no edge frames", lines(1000, 100), {1, 4096, 0}, 25, 4100, 1600},
        {"the default, 1.2 MB", lines(12'000, 100), {1}, 0, 32'800, 32'800},
        {"the default, 2.4 MB", lines(24'000, 100), {1}, 0, 32'800, 32'800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WideDocument d;
        d.Lines = c.Lines;
        WrittenWideImage written = MustWrite(d, c.Options);
        WideImageRead read = ReadWideImage(written.Bytes);
        ASSERT_TRUE(read.Image) << read.Problem.What;
        EXPECT_FALSE(CheckWideText(*read.Image));
        const std::vector<WideFrame>& frames = read.Image->Frames;
        if (c.Frames != 0) {
            EXPECT_EQ(frames.size(), c.Frames);
        }
        // Besides the two edges, the loop below leaves out the frame before the last, which holds
        // whatever is left between the full frames and the end. Taking 100 bytes off a frame
        // removes its last line, and what remains must be under the frame size, or the frame
        // should have closed one line earlier.
        EXPECT_EQ(frames.front().DecodedBytes, c.FirstSize);
        EXPECT_EQ(frames.back().DecodedBytes, c.LastSize);
        // The frames between close at the first line end at or past their size.
        for (std::size_t k = 1; k + 2 < frames.size(); ++k)
            EXPECT_LT(frames[k].DecodedBytes - 100, c.Options.FrameTextBytes) << "frame " << k;
    }
}

// The writer refuses what the reader would, naming the line or the field.
TEST(WideImageWriter, RefusesWhatTheReaderWould) {
    struct Case {
        const char* Name;
        std::function<void(WideDocument&)> Change;
        std::size_t Line;
        std::string Message;
    };
    const Case cases[] = {
        {"NoLines", [](WideDocument& d) { d.Lines.clear(); }, 0, "the document has no lines"},
        {"LongTitle", [](WideDocument& d) { d.Title = std::string(81, 't'); }, 0,
         "the title is 81 columns wide, more than 80"},
        {"WideTitle",
         [](WideDocument& d) {
             // The limit counts columns, not characters: 41 letters of one column and 21
             // ideographs of two make 41 + 42 = 83, though the title has only 62 characters.
             d.Title = std::string(41, 't') + "日本語日本語日本語日本語日本語日本語日本語";
         },
         0, "the title is 83 columns wide, more than 80"},
        {"DecomposedTitle", [](WideDocument& d) { d.Title = "Cafe\xCC\x81"; }, 0,
         "the title is not in Unicode's composed form (NFC)"},
        {"FourHeadings", [](WideDocument& d) { d.Headings.assign(4, "h"); }, 0,
         "the menu has 4 headings, more than 3"},
        {"InfoLines", [](WideDocument& d) { d.Info.assign(21, "i"); }, 0,
         "the document has 21 info lines, more than 20"},
        {"WideInfo", [](WideDocument& d) { d.Info = {std::string(121, 'i')}; }, 0,
         "info line 1 is 121 columns wide, more than 120"},
        {"LongLabel", [](WideDocument& d) { d.Menu[1].Label = std::string(75, 'l'); }, 0,
         "menu entry 2 is 75 columns wide, more than 74"},
        {"LevelJump", [](WideDocument& d) { d.Menu[1].Level = 3; }, 0,
         "menu entry 2 is at level 3, where the entry before it allows 1 to 2"},
        {"FirstLevel", [](WideDocument& d) { d.Menu[0].Level = 2; }, 0,
         "menu entry 1 is at level 2, where the entry before it allows 1 to 1"},
        {"MenuBack", [](WideDocument& d) { d.Menu[2].Section = 2; }, 0,
         "menu entry 3 leads to section 2, not one after the entry before it among the 4 "
         "sections"},
        {"EmptyLabel", [](WideDocument& d) { d.Menu[0].Label.clear(); }, 0,
         "menu entry 1 has no label"},
        {"SectionOrder", [](WideDocument& d) { d.Sections[2] = 4; }, 0,
         "section 3 does not start after section 2"},
        {"SectionPastEnd", [](WideDocument& d) { d.Sections[3] = 51; }, 0,
         "section 4 starts at line 51, outside the document"},
        {"Scheme", [](WideDocument& d) { d.Scheme = 19; }, 0,
         "the colour scheme is 19, more than 18"},
        {"MenuStyle", [](WideDocument& d) { d.MenuStyle = 0; }, 0,
         "the menu style is 0, outside 1 to 3"},
        {"LineFeedInLine", [](WideDocument& d) { d.Lines[4] = "a\nb"; }, 5,
         "the line holds the control character 10 at byte 2"},
        {"DecomposedLine", [](WideDocument& d) { d.Lines[5] = "Cafe\xCC\x81"; }, 6,
         "the line is not in Unicode's composed form (NFC)"},
        {"WideLine", [](WideDocument& d) { d.Lines[2] = std::string(MaxWideLineColumns + 1, 'w'); },
         3, "the line is 16,385 columns wide, more than 16,384"},
        {"NewerKind", [](WideDocument& d) { d.Lines[0] = "\xFF\x94"; }, 1,
         "the line holds an element of kind 20, which this reader does not know"},
    };
    for (const Case& c : cases) {
        // A new document for each case, so that one change cannot hide or cause the next case's
        // error.
        WideDocument d = EveryKindDocument();
        c.Change(d);
        WrittenWideImage written;
        std::optional<Diagnostic> error = WriteWideImage(d, {}, written);
        // Stops the test here, since the lines below dereference the error.
        ASSERT_TRUE(error) << c.Name;
        EXPECT_EQ(error->Line, c.Line) << c.Name;
        EXPECT_EQ(error->Message, c.Message) << c.Name;
    }
}

// Fills sections, menu, title, labels and info lines to their limits at once and expects the image
// to be written and read whole, then goes one past the limit for sections and for menu entries.
TEST(WideImageWriter, LimitsOfTheWholeHold) {
    WideDocument d;
    d.Lines.assign(MaxWideLines / 4, "");
    d.Sections.reserve(MaxWideSections);
    // Section k starts at line k, so the starts rise strictly and stay well inside the 1,000,000
    // empty lines.
    for (std::uint32_t k = 1; k <= MaxWideSections; ++k)
        d.Sections.push_back(k);
    // Levels run 1, 2, 3, 1, 2, 3, so no entry is more than one level below the one before it, and
    // entry k leads to section k, which exists because there are more sections than menu entries.
    for (std::uint32_t k = 1; k <= MaxWideMenuEntries; ++k)
        d.Menu.push_back(
            {static_cast<std::uint8_t>(1 + (k - 1) % 3), k, std::string(MaxWideLabelColumns, 'm')});
    d.Title = std::string(MaxWideTitleColumns, 't');
    d.Info.assign(MaxWideInfoLines, std::string(MaxWideInfoColumns, 'i'));
    WrittenWideImage written = MustWrite(d, {1, 256u << 10});
    WideImageRead read = ReadWideImage(written.Bytes);
    ASSERT_TRUE(read.Image) << read.Problem.What;
    EXPECT_EQ(read.Image->Menu.size(), MaxWideMenuEntries);
    EXPECT_EQ(read.Image->SectionStarts.size(), MaxWideSections);
    EXPECT_FALSE(CheckWideText(*read.Image));

    // The added section is in order and inside the document, so its number alone is at fault. It
    // is taken off again before the menu is tried, so that the next message can only be the
    // menu's.
    d.Sections.push_back(MaxWideSections + 1);
    EXPECT_EQ(WriteWideImage(d, {}, written)->Message,
              "the document has 100,001 sections, more than 100,000");
    d.Sections.pop_back();
    d.Menu.push_back({1, MaxWideMenuEntries + 1, "m"});
    EXPECT_EQ(WriteWideImage(d, {}, written)->Message,
              "the menu has 10,001 entries, more than 10,000");
}

// A small image with two frames, whose fields stand at known offsets.
std::vector<std::uint8_t> SmallImage() {
    WideDocument d;
    d.Title = "T";
    d.Headings = {"H"};
    d.Info = {"I"};
    // With their line feeds the first two lines make 4 + 4 = 8 bytes, which just reaches the frame
    // size and closes frame 1. The other two make 6 + 5 = 11 in frame 2, for 19 bytes in all. The
    // damage cases quote these sums.
    d.Lines = {"one", "two", "three", "four"};
    d.Sections = {1, 3};
    d.Menu = {{1, 1, "A"}, {2, 2, "B"}};
    WideWriteOptions options;
    options.FrameTextBytes = 8;
    return MustWrite(d, options).Bytes;
}

// Offsets in SmallImage: the fields from 50, the index from 93, the frames from 133.
constexpr std::size_t TitleAt = 50;
// The title before it takes 3 bytes: a length of two bytes and its one letter.
constexpr std::size_t HeadingsAt = 53;
// The headings take 4 bytes: a count of one byte, then a length of two bytes and one letter. The
// info lines have the same form, which puts the sections at 61.
constexpr std::size_t InfoAt = 57;
constexpr std::size_t SectionsAt = 61;
// The sections take 12 bytes: a count of four bytes and two starts of four bytes each.
constexpr std::size_t MenuAt = 73;
// The menu takes 20 bytes: a count of four bytes and two entries of eight, each made of a level
// (1), a section (4), a label length (2) and a label of one letter.
constexpr std::size_t IndexAt = 93;
// An index entry is five numbers of four bytes: first line at +0, line count at +4, offset in the
// image at +8, compressed size at +12 and decoded size at +16.
constexpr std::size_t Frame2At = IndexAt + WideIndexEntrySize;
constexpr std::size_t FramesAt = IndexAt + 2 * WideIndexEntrySize;

// Stores the lowest byte first, as the image does: 100,001 is 0x000186A1 and becomes A1 86 01 00.
// The four bytes must already be there, since the vector is not grown.
void SetLong(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The inverse of SetLong. Each byte is widened to 32 unsigned bits before the shift, because it
// would otherwise be promoted to int and a high byte of 128 or more would be shifted into the
// sign.
std::uint32_t GetLong(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

// The message the reader gives for bytes: the header's, the fields', the index's or the
// first frame's that does not decode; empty when all is well.
std::string ReaderMessage(const std::vector<std::uint8_t>& bytes) {
    // Two steps, because an image whose fields and index are in order can still hold a frame that
    // does not decode or does not match its index entry.
    WideImageRead read = ReadWideImage(bytes);
    if (!read.Image)
        return WideProblemMessage(read.Problem);
    if (std::optional<WideProblem> problem = CheckWideText(*read.Image))
        return WideProblemMessage(*problem);
    return "";
}

// Ties the offsets above to what the writer produces. If this test fails, the damage cases below
// are changing the wrong bytes, so put this one right first.
TEST(WideImageReader, SmallImageLayout) {
    std::vector<std::uint8_t> bytes = SmallImage();
    ASSERT_EQ(ReaderMessage(bytes), "");
    // The fields run from 50 up to the index at 93, so the stated size is 43 bytes.
    EXPECT_EQ(GetLong(bytes, WideMetaBytesOffset), IndexAt - WideHeaderSize);
    EXPECT_EQ(GetLong(bytes, WideFrameCountOffset), 2u);
    EXPECT_EQ(GetLong(bytes, IndexAt + 8), FramesAt);
    EXPECT_EQ(GetLong(bytes, Frame2At), 3u); // frame 2 starts at line 3
    EXPECT_EQ(bytes[TitleAt + 2], 'T');
    EXPECT_EQ(bytes[HeadingsAt], 1);
    EXPECT_EQ(bytes[InfoAt + 3], 'I');
    EXPECT_EQ(GetLong(bytes, SectionsAt + 8), 3u);
    // Past the menu's count (4), then the first entry's level, section and label length (1 + 4 + 2
    // = 7).
    EXPECT_EQ(bytes[MenuAt + 4 + 7], 'A');
}

TEST(WideImageReader, DamagedFieldsGiveTheirMessages) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* Name;
        std::function<void(Bytes&)> Damage;
        std::string Message;
    };
    // Damage and a newer format get different openings: a later version number or an unknown
    // element kind points to a newer tome-pack, while anything inconsistent counts as damage.
    const std::string damaged = "tome: the document in this program is damaged: ";
    const std::string newer = "tome: the document in this program was made by a newer tome-pack: ";
    const std::vector<std::uint8_t> intact = SmallImage();
    const std::size_t total = intact.size();
    // Frame 1's offset plus its compressed size is the only place where frame 2 may start, since
    // frames must follow one another without a gap. It is computed because the compressed size is
    // not fixed by this test.
    const std::uint32_t frame2At = GetLong(intact, IndexAt + 8) + GetLong(intact, IndexAt + 12);
    // Each expected message is that of the first check to fail, so a damage must leave the earlier
    // checks content. In FieldsShort, 20 bytes of fields end at 70, while the two section starts
    // need to reach 73. In KindNewer, mask 0x10 in the third byte of the set is bit 16 + 4 = 20.
    // In LinesInText, 4 lines cannot fit 3 bytes, because even an empty line takes its line feed.
    const Case cases[] = {
        {"Magic", [](Bytes& b) { b[0] = 't'; }, damaged + "it does not begin with TOMEWIDE"},
        {"HeaderCut", [](Bytes& b) { b.resize(20); },
         damaged + "it is 20 bytes, shorter than its header"},
        {"VersionZero", [](Bytes& b) { b[WideVersionOffset] = 0; },
         damaged + "it states version 0"},
        {"VersionNewer", [](Bytes& b) { b[WideVersionOffset] = 2; },
         newer + "it is version 2 of the wide image, and this reader knows version 1"},
        {"Truncated", [](Bytes& b) { b.pop_back(); },
         damaged + "it is cut short: " + std::to_string(total - 1) + " of its " +
             std::to_string(total) + " bytes"},
        {"Trailing", [](Bytes& b) { b.push_back(0); }, damaged + "1 bytes follow its end"},
        {"Scheme", [](Bytes& b) { b[WideSchemeOffset] = 19; },
         damaged + "its colour scheme is 19, more than 18"},
        {"Margin", [](Bytes& b) { b[WideMarginOffset] = 81; },
         damaged + "its left margin is 81, more than 80"},
        {"Rights", [](Bytes& b) { b[WideOutputRightsOffset] = 4; },
         damaged + "its output rights are 4, more than 3"},
        {"MenuStyle", [](Bytes& b) { b[WideMenuStyleOffset] = 4; },
         damaged + "its menu style is 4, outside 1 to 3"},
        {"KindZero", [](Bytes& b) { b[WideKindsUsedOffset] |= 1; },
         damaged + "its set of element kinds holds a kind that cannot be stored"},
        {"KindNewer", [](Bytes& b) { b[WideKindsUsedOffset + 2] |= 0x10; },
         newer + "its text has elements of kind 20, which this reader does not know"},
        {"NoLines", [](Bytes& b) { SetLong(b, WideLineCountOffset, 0); },
         damaged + "it has no lines"},
        {"TooManyLines", [](Bytes& b) { SetLong(b, WideLineCountOffset, MaxWideLines + 1); },
         damaged + "it has 4,000,001 lines, more than 4,000,000"},
        {"TooMuchText", [](Bytes& b) { SetLong(b, WideTextBytesOffset, MaxWideTextBytes + 1); },
         damaged + "it has 100,663,297 bytes of text, more than 100,663,296"},
        {"LinesInText", [](Bytes& b) { SetLong(b, WideTextBytesOffset, 3); },
         damaged + "it has 4 lines in 3 bytes of text"},
        {"NoFrames", [](Bytes& b) { SetLong(b, WideFrameCountOffset, 0); },
         damaged + "it has 0 frames, outside 1 to 4"},
        {"FieldsPastEnd", [](Bytes& b) { SetLong(b, WideMetaBytesOffset, 1000); },
         damaged + "its fields (1,000 bytes) pass the end of the image"},
        {"IndexPastEnd", [](Bytes& b) { SetLong(b, WideMetaBytesOffset, 100); },
         damaged + "its index of 2 frames passes the end of the image"},
        {"FieldsShort", [](Bytes& b) { SetLong(b, WideMetaBytesOffset, 20); },
         damaged + "its 2 sections pass the end of the fields"},
        {"TitleBytes",
         [](Bytes& b) {
             // The length is stored low byte first, so 01 08 reads as 0x0801, which is 2,049.
             b[TitleAt] = 0x01;
             b[TitleAt + 1] = 0x08;
         },
         damaged + "the title is 2,049 bytes, more than 1,024"},
        {"TitleControl", [](Bytes& b) { b[TitleAt + 2] = 0x1B; },
         damaged + "the title holds the control character 27 at byte 1"},
        {"Headings", [](Bytes& b) { b[HeadingsAt] = 4; },
         damaged + "it has 4 menu headings, more than 3"},
        {"HeadingUtf8", [](Bytes& b) { b[HeadingsAt + 3] = 0xC3; },
         damaged + "menu heading 1 holds a byte that is not UTF-8 at byte 1"},
        {"InfoLines", [](Bytes& b) { b[InfoAt] = 21; },
         damaged + "it has 21 info lines, more than 20"},
        {"Sections", [](Bytes& b) { SetLong(b, SectionsAt, MaxWideSections + 1); },
         damaged + "it has 100,001 sections, more than 100,000"},
        {"SectionZero", [](Bytes& b) { SetLong(b, SectionsAt + 4, 0); },
         damaged + "section 1 starts at line 0, outside the document"},
        {"SectionOrder", [](Bytes& b) { SetLong(b, SectionsAt + 8, 1); },
         damaged + "section 2 does not start after section 1"},
        {"SectionPastEnd", [](Bytes& b) { SetLong(b, SectionsAt + 8, 5); },
         damaged + "section 2 starts at line 5, outside the document"},
        {"MenuEntries", [](Bytes& b) { SetLong(b, MenuAt, MaxWideMenuEntries + 1); },
         damaged + "it has 10,001 menu entries, more than 10,000"},
        {"MenuEntriesPastEnd", [](Bytes& b) { SetLong(b, MenuAt, 3); },
         damaged + "its 3 menu entries pass the end of the fields"},
        {"MenuLevel", [](Bytes& b) { b[MenuAt + 4] = 4; },
         damaged + "menu entry 1 is at level 4, outside 1 to 3"},
        {"MenuLevelJump", [](Bytes& b) { b[MenuAt + 12] = 3; },
         damaged + "menu entry 2 is at level 3, deeper than one below the entry before it"},
        {"MenuSection", [](Bytes& b) { SetLong(b, MenuAt + 13, 3); },
         damaged + "menu entry 2 leads to section 3, which is not there"},
        {"MenuSectionBack", [](Bytes& b) { SetLong(b, MenuAt + 13, 1); },
         damaged + "menu entry 2 does not lead past the section of the entry before it"},
        {"MenuLabelEmpty", [](Bytes& b) { b[MenuAt + 4 + 5] = 0; },
         damaged + "menu entry 1 has no label"},
        {"IndexOrder", [](Bytes& b) { SetLong(b, Frame2At, 2); },
         damaged + "frame 2 starts at line 2, not 3: the index is out of order"},
        {"FrameNoLines", [](Bytes& b) { SetLong(b, IndexAt + 4, 0); },
         damaged + "frame 1 holds no lines"},
        {"FramePastLastLine", [](Bytes& b) { SetLong(b, Frame2At + 4, 3); },
         damaged + "frame 2's lines pass the document's last line, 4"},
        {"FrameClaimsTooMuch", [](Bytes& b) { SetLong(b, IndexAt + 16, MaxWideFrameBytes + 1); },
         damaged + "frame 1 claims 1,048,577 bytes, more than 1,048,576"},
        {"FrameLinesInBytes", [](Bytes& b) { SetLong(b, IndexAt + 16, 1); },
         damaged + "frame 1 claims 2 lines in 1 bytes"},
        {"FrameOffset", [](Bytes& b) { SetLong(b, Frame2At + 8, 0); },
         damaged + "frame 2 starts at byte 0, not " + std::to_string(frame2At) +
             ": the index is out of order"},
        {"FrameCompressedZero", [](Bytes& b) { SetLong(b, IndexAt + 12, 0); },
         damaged + "frame 1 is 0 bytes compressed, which 8 bytes cannot be"},
        {"FramePastEnd", [](Bytes& b) { SetLong(b, Frame2At + 12, GetLong(b, Frame2At + 12) + 1); },
         damaged + "frame 2 passes the end of the image"},
        {"FrameLinesShort",
         [](Bytes& b) {
             SetLong(b, IndexAt + 4, 1);
             SetLong(b, Frame2At, 2);
             SetLong(b, Frame2At + 4, 3);
         },
         damaged + "frame 1 holds more lines than the 1 its index gives"},
        {"TextBytes", [](Bytes& b) { SetLong(b, WideTextBytesOffset, 30); },
         damaged + "its frames hold 19 bytes of text, not 30"},
        {"FrameStatesOther",
         [](Bytes& b) {
             // The text size goes up with the frame's, 9 + 11 = 20, so the check of the sum passes
             // and the size stated by the frame itself, 8, is what disagrees.
             SetLong(b, IndexAt + 16, 9);
             SetLong(b, WideTextBytesOffset, 20);
         },
         damaged + "frame 1 states 8 bytes where the index gives 9"},
        {"FrameChecksum", [](Bytes& b) { b[b.size() - 1] ^= 0x40; },
         damaged + "frame 2 does not decode: Restored data doesn't match checksum"},
    };
    for (const Case& c : cases) {
        // Starts again from an intact image, so the damages do not add up.
        Bytes bytes = SmallImage();
        c.Damage(bytes);
        EXPECT_EQ(ReaderMessage(bytes), c.Message) << c.Name;
    }
}

// Every prefix of an image is refused, never read past its end.
TEST(WideImageReader, EveryTruncationIsDamaged) {
    std::vector<std::uint8_t> bytes = SmallImage();
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // A copy of exactly this many bytes, not a view into the full image, so that a read past
        // the end leaves the allocation, where a memory checker can see it.
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        WideImageRead read = ReadWideImage(cut);
        EXPECT_FALSE(read.Image) << size;
        // The fault must be Damaged at every length, including those that cut the version number
        // itself, so a cut image is not taken for one made by a newer tome-pack.
        EXPECT_EQ(read.Problem.Fault, WideFault::Damaged) << size;
    }
}

// The fuzz target's seeds: a few small valid images and a text, written again with
// TOME_WRITE_WIDE_SEEDS=1 and otherwise checked to read whole.
TEST(WideImageReader, FuzzSeedsRead) {
    std::filesystem::path folder =
        std::filesystem::path(TOME_SOURCE_DIR) / "fuzz/corpus/wide_image";
    // Only the first character is looked at, after the test for an unset variable. Writing
    // replaces the three images and the text, and the loop at the end then checks the new files.
    if (const char* write = std::getenv("TOME_WRITE_WIDE_SEEDS"); write && *write == '1') {
        std::filesystem::create_directories(folder);
        WideDocument plain;
        plain.Lines = {"Hello, world", "", "Привет, мир", "你好，世界"};
        WideDocument every = EveryKindDocument();
        const std::pair<const char*, std::vector<std::uint8_t>> seeds[] = {
            {"plain", MustWrite(plain).Bytes},
            {"small", SmallImage()},
            {"every-kind", MustWrite(every, {3, 120}).Bytes},
        };
        std::string text;
        for (const std::string& line : every.Lines)
            text += line + "\n";
        std::ofstream(folder / "text-every-kind", std::ios::binary) << text;
        for (const auto& [name, bytes] : seeds) {
            std::ofstream out(folder / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
    }
    // The seeds written above read as they were written; the fuzzer's own finds, beside
    // them in the folder, may be damaged on purpose.
    for (const char* name : {"plain", "small", "every-kind"}) {
        std::ifstream in(folder / name, std::ios::binary);
        // The empty braces become the end-of-stream iterator. A seed that cannot be opened gives
        // no bytes and fails the next check under its name.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_TRUE(HasWideMagic(bytes)) << name;
        EXPECT_EQ(ReaderMessage(bytes), "") << name;
    }
}

} // namespace
} // namespace tome

namespace tome {
namespace {

// A reader that reads an image by its head fetches each frame only when one of its lines is
// shown, and checks what it fetches as the whole image's reading does.
TEST(WideImageHead, FramesAreFetchedOnlyWhenTheirLinesAreAsked) {
    WideDocument d;
    // The lines come to about 89,000 bytes, which frames of about 4 KB split into more than
    // twenty.
    for (int n = 1; n <= 2000; ++n)
        d.Lines.push_back("line " + std::to_string(n) + " of the text, with a few more words");
    WideWriteOptions small;
    small.FrameTextBytes = 4096;
    WrittenWideImage written = MustWrite(d, small);
    const std::vector<std::uint8_t>& all = written.Bytes;
    std::optional<std::size_t> headBytes = WideHeadBytes(all);
    ASSERT_TRUE(headBytes);
    ASSERT_LT(*headBytes, all.size());
    std::vector<std::uint8_t> head(all.begin(), all.begin() + static_cast<long>(*headBytes));

    // Both variables are captured by reference, so the test can read the count and switch on the
    // failure after the fetch function has been handed over.
    std::size_t fetches = 0;
    bool fail = false;
    WideFrameCache::Fetch fetch = [&](const WideFrame& frame, std::vector<std::uint8_t>& bytes) {
        ++fetches;
        if (fail)
            return std::optional<std::string>("it cannot be read: Input/output error");
        // Offsets in the index count from the start of the whole image, not from the end of the
        // head, so a frame can be copied straight out of the full bytes.
        bytes.assign(all.begin() + frame.Offset,
                     all.begin() + frame.Offset + frame.CompressedBytes);
        // An empty optional reports success and a string the reason for failure. Both returns
        // spell out the type, because a lambda without a stated return type needs them to agree.
        return std::optional<std::string>();
    };
    WideTextRead read = OpenWideImageHead(head, all.size(), fetch);
    ASSERT_TRUE(read.Text) << read.Problem.What;
    WideLines& lines = *read.Text->Lines;
    // Opening uses the head alone. The first and the last line then cost one fetch each, as they
    // lie in different frames.
    EXPECT_EQ(fetches, 0u);
    EXPECT_EQ(lines.LineCount(), 2000u);
    EXPECT_EQ(lines.Line(1).Line, d.Lines[0]);
    EXPECT_EQ(lines.Line(2000).Line, d.Lines[1999]);
    EXPECT_EQ(fetches, 2u);
    for (std::uint32_t n = 1; n <= 2000; ++n)
        ASSERT_EQ(lines.Line(n).Line, d.Lines[n - 1]) << n;
    // Each frame once more at most: a few stay decoded, the last is fetched again.
    EXPECT_LE(fetches, written.Frames + 2);
    // Makes the bound above mean something: with only a few frames, fetching them all would look
    // much the same as fetching them on demand.
    EXPECT_GT(written.Frames, 10u);

    // A frame that cannot be read, or reads as something else, is the line's problem.
    fail = true;
    WideTextRead again = OpenWideImageHead(head, all.size(), fetch);
    ASSERT_TRUE(again.Text);
    WideLineLookup failed = again.Text->Lines->Line(1000);
    ASSERT_TRUE(failed.Problem);
    EXPECT_EQ(failed.Problem->What, "it cannot be read: Input/output error");
    // The head of an image is checked against the whole image's size.
    WideTextRead shorter = OpenWideImageHead(head, all.size() - 1, fetch);
    EXPECT_FALSE(shorter.Text);
}

} // namespace
} // namespace tome
