/*
 * Pins down what the line, field and image checks accept and the exact words of their refusals.
 * Line and field tests hand text straight to the checks. Frame tests go through a chain: Compress
 * makes the zstd bytes, ImageAround wraps them in an otherwise plain one-frame image, and
 * FirstFrameProblem reads and decodes that image down to one string. Whole messages are compared,
 * so a new wording or byte position breaks a test.
 */
#include "document/wide_image.h"

#include "fixture/wide_element.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstring>
#include <string>
#include <vector>

namespace tome {
namespace {

using test::Element;

// Kind counts only when Fault has text, as the test returns early for a fine line. It defaults to
// Damaged, so just the two cases of an unknown kind have to name it.
struct LineCase {
    const char* Name;
    std::string Line;
    std::string Fault; // empty: the line is fine
    WideFault Kind = WideFault::Damaged;
};

class WideLineCheck : public testing::TestWithParam<LineCase> {};

TEST_P(WideLineCheck, GivesItsFault) {
    const LineCase& c = GetParam();
    std::optional<WideProblem> problem = CheckWideLine(c.Line, nullptr);
    if (c.Fault.empty()) {
        // The message is streamed only when the expectation fails, that is when problem holds a
        // value, so an empty optional is not read here.
        EXPECT_FALSE(problem) << problem->What;
        return;
    }
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->What, c.Fault);
    EXPECT_EQ(problem->Fault, c.Kind);
}

// 0xFF opens an element and cannot occur in UTF-8 text. The byte after it is 128 plus the kind:
// 0x94 is kind 20, 0xC0 is kind 64, whose payload runs to a second 0xFF. Positions count from 1,
// and inside a payload from its own start. Some literals are split because a hex escape would
// swallow a following hex digit, as in \x9B before 2. BytesTooMany is all 0xFF yet gets the size
// message, so size is judged before content.
INSTANTIATE_TEST_SUITE_P(
    Lines, WideLineCheck,
    testing::Values(
        LineCase{"Empty", "", ""},
        LineCase{"ScriptsAndMarks", "Привет, Γειά, 你好, नमस्ते, e\xCC\x81, 😀", ""},
        LineCase{"EveryKnownElement",
                 Element(WideKind::BoldStart) + "b" + Element(WideKind::BoldEnd) +
                     Element(WideKind::Tab) + Element(WideKind::HiddenMark) +
                     Element(WideKind::LinkStart, "https://example.org/~user") + "link" +
                     Element(WideKind::LinkEnd) + Element(WideKind::FoldMark),
                 ""},
        LineCase{"TruncatedSequence", "ab\xC3", "holds a byte that is not UTF-8 at byte 3"},
        LineCase{"Surrogate", "\xED\xA0\x80", "holds a byte that is not UTF-8 at byte 1"},
        LineCase{"C0Control", "a\x1b[2J", "holds the control character 27 at byte 2"},
        LineCase{"C1Control",
                 "\xC2\x9B"
                 "2J",
                 "holds the control character 155 at byte 1"},
        LineCase{"LineFeed", "a\nb", "holds the control character 10 at byte 2"},
        LineCase{"ElementCutOff", "a\xFF", "ends inside an element"},
        LineCase{"KindZero", "\xFF\x80", "holds an element of no kind (byte 128) at byte 2"},
        LineCase{"KindByteBelowBase",
                 "\xFF"
                 "A",
                 "holds an element of no kind (byte 65) at byte 2"},
        LineCase{"KindByteAboveLast", "\xFF\xFF",
                 "holds an element of no kind (byte 255) at byte 2"},
        LineCase{"UnknownKind", "\xFF\x94",
                 "holds an element of kind 20, which this reader does not know", WideFault::Newer},
        LineCase{"UnknownPayloadKind", "\xFF\xC1x\xFF",
                 "holds an element of kind 65, which this reader does not know", WideFault::Newer},
        LineCase{"PayloadWithoutEnd", "\xFF\xC0https://example.org",
                 "ends inside the payload of an element of kind 64"},
        LineCase{"PayloadTooLong", "\xFF\xC0" + std::string(MaxWidePayloadBytes + 1, 'a') + "\xFF",
                 "holds a payload of 4,097 bytes, more than 4,096"},
        LineCase{"PayloadControl",
                 "\xFF\xC0"
                 "a\tb\xFF",
                 "has a payload that holds the control character 9 at byte 2"},
        LineCase{"WidestLine", std::string(MaxWideLineColumns, 'a'), ""},
        LineCase{"ColumnTooMany", std::string(MaxWideLineColumns + 1, 'a'),
                 "is 16,385 columns wide, more than 16,384"},
        LineCase{"TabsCountEight",
                 [] {
                     std::string line;
                     // A tab element counts as eight columns. The limit of 16,384 holds 2,048 of
                     // them, and <= adds one more: 2,049 tabs make 16,392 columns.
                     for (std::size_t i = 0; i <= MaxWideLineColumns / 8; ++i)
                         line += Element(WideKind::Tab);
                     return line;
                 }(),
                 "is 16,392 columns wide, more than 16,384"},
        LineCase{"BytesTooMany", std::string(MaxWideLineBytes + 1, '\xFF'),
                 "is 262,145 bytes, more than 262,144"}),
    [](const testing::TestParamInfo<LineCase>& param) { return std::string(param.param.Name); });

TEST(WideLine, WideCharactersAndMarksTakeTheirColumns) {
    EXPECT_EQ(WideColumns("a你e\xCC\x81😀"), 1u + 2u + 1u + 2u);
    std::string wide;
    // 8,192 characters of two columns fill the 16,384 exactly, which still passes. At three bytes
    // each they take 24,576 bytes, far under the byte limit, so only the width can be at fault
    // below.
    for (std::size_t i = 0; i < MaxWideLineColumns / 2; ++i)
        wide += "你";
    EXPECT_FALSE(CheckWideLine(wide, nullptr));
    std::optional<WideProblem> over = CheckWideLine(wide + "a", nullptr);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->What, "is 16,385 columns wide, more than 16,384");
    // Combining marks take no column but every byte counts.
    EXPECT_FALSE(CheckWideLine("a" + std::string("\xCC\x81") + "b", nullptr));
}

TEST(WideLine, ElementsWalkInOrder) {
    std::string line =
        "Вот " + Element(WideKind::ItalicStart) + "это" + Element(WideKind::ItalicEnd) +
        Element(WideKind::LinkStart, "https://example.org") + "ссылка" + Element(WideKind::LinkEnd);
    ASSERT_FALSE(CheckWideLine(line, nullptr));
    std::vector<std::pair<WideKind, std::string>> seen;
    // NextWideElement takes the first element off the front of rest, which is what ends this loop.
    // A run of plain text comes back as one element, a link start carries its payload in Text, and
    // an element without payload has an empty Text.
    for (std::string_view rest = line; !rest.empty();) {
        WideElement element = NextWideElement(rest);
        seen.emplace_back(element.Kind, std::string(element.Text));
    }
    std::vector<std::pair<WideKind, std::string>> expected = {
        {WideKind::Text, "Вот "},
        {WideKind::ItalicStart, ""},
        {WideKind::Text, "это"},
        {WideKind::ItalicEnd, ""},
        {WideKind::LinkStart, "https://example.org"},
        {WideKind::Text, "ссылка"},
        {WideKind::LinkEnd, ""}};
    EXPECT_EQ(seen, expected);
}

TEST(WideLine, OnlyTheKindsTheHeaderListsMayStand) {
    std::uint8_t kinds[WideKindSetSize] = {};
    // Each kind is one bit, here in the first byte. BoldEnd is known to the reader but its bit is
    // clear, so the fault is Damaged; a kind the reader does not know gives Newer instead. The
    // tests that pass nullptr have no such list to obey.
    kinds[0] = 1u << static_cast<int>(WideKind::BoldStart);
    EXPECT_FALSE(CheckWideLine(Element(WideKind::BoldStart), kinds));
    std::optional<WideProblem> problem = CheckWideLine(Element(WideKind::BoldEnd), kinds);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->What, "holds an element of kind 2, which the header does not list");
    EXPECT_EQ(problem->Fault, WideFault::Damaged);
}

TEST(WideField, ColumnsAndCharacters) {
    EXPECT_FALSE(CheckWideField(std::string(MaxWideTitleColumns, 'a'), MaxWideTitleColumns));
    // 60 narrow letters and 21 characters of two columns make 60 + 42 = 102. value_or turns a
    // missing problem into an empty string, so a check that lets the text through fails the
    // comparison instead of reading an empty optional.
    EXPECT_EQ(CheckWideField(std::string(40, 'a') + std::string(20, 'x') +
                                 "日本語日本語日本語日本語日本語日本語日本語",
                             MaxWideTitleColumns)
                  .value_or(""),
              "is 102 columns wide, more than 80");
    EXPECT_EQ(CheckWideField("tab\there", 80).value_or(""),
              "holds the control character 9 at byte 4");
    EXPECT_EQ(CheckWideField("\xFF", 80).value_or(""), "holds a byte that is not UTF-8 at byte 1");
}

// A one-frame image around a frame given as bytes, laid out by hand as the format says.
std::vector<std::uint8_t> ImageAround(const std::vector<std::uint8_t>& frame,
                                      std::uint32_t decodedBytes, std::uint32_t lines) {
    std::vector<std::uint8_t> out(WideHeaderSize, 0);
    std::memcpy(out.data(), WideMagic, WideMagicSize);
    // Stores the low byte first: 0x1234 in two bytes becomes 0x34, 0x12. The bytes must already
    // exist, so out has to be grown before a put beyond its old end.
    auto put = [&out](std::size_t at, std::uint32_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(WideVersionOffset, WideFormatVersion, 2);
    out[WideMenuStyleOffset] = 1;
    put(WideLineCountOffset, lines, 4);
    put(WideTextBytesOffset, decodedBytes, 4);
    put(WideFrameCountOffset, 1, 4);
    // Fields: an empty title, no headings, no info lines, no sections, no menu.
    std::vector<std::uint8_t> fields = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put(WideMetaBytesOffset, static_cast<std::uint32_t>(fields.size()), 4);
    out.insert(out.end(), fields.begin(), fields.end());
    std::size_t entry = out.size();
    out.resize(out.size() + WideIndexEntrySize);
    // The frame's offset counts from the start of the image, so it can be taken only after the
    // index entry has its room.
    std::uint32_t framesStart = static_cast<std::uint32_t>(out.size());
    put(entry, 1, 4);
    put(entry + 4, lines, 4);
    put(entry + 8, framesStart, 4);
    put(entry + 12, static_cast<std::uint32_t>(frame.size()), 4);
    put(entry + 16, decodedBytes, 4);
    out.insert(out.end(), frame.begin(), frame.end());
    // Has to come last, as the total is known only once the frame is in place.
    put(WideImageBytesOffset, static_cast<std::uint32_t>(out.size()), 4);
    return out;
}

std::vector<std::uint8_t> Compress(const std::string& text, bool statesSize) {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    // Decides whether the frame header states the decoded size. Without it a reader could learn
    // the size only by decoding.
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, statesSize ? 1 : 0);
    std::vector<std::uint8_t> out(ZSTD_compressBound(text.size()));
    std::size_t size;
    if (statesSize) {
        size = ZSTD_compress2(context, out.data(), out.size(), text.data(), text.size());
    } else {
        // A stream does not know its size in advance, so its frame does not state one.
        ZSTD_outBuffer output{out.data(), out.size(), 0};
        ZSTD_inBuffer input{text.data(), text.size(), 0};
        size = ZSTD_compressStream2(context, &output, &input, ZSTD_e_end);
        // With ZSTD_e_end a return of 0 means the frame is finished and flushed. It is not the
        // compressed size, which is why size is then taken from output.pos.
        EXPECT_EQ(size, 0u);
        size = output.pos;
    }
    ZSTD_freeCCtx(context);
    EXPECT_FALSE(ZSTD_isError(size));
    out.resize(size);
    return out;
}

// The problem of the first frame of image, or "" when it reads and decodes.
std::string FirstFrameProblem(const std::vector<std::uint8_t>& image) {
    WideImageRead read = ReadWideImage(image);
    if (!read.Image)
        return read.Problem.What;
    WideFrameRead frame = DecodeWideFrame(*read.Image, 0);
    return frame.Frame ? "" : frame.Problem.What;
}

TEST(WideFrame, HandMadeImageReads) {
    std::string text = "one\ntwo\n";
    EXPECT_EQ(FirstFrameProblem(ImageAround(Compress(text, true), 8, 2)), "");
}

TEST(WideFrame, ACompressedBombIsRefusedWithinItsBound) {
    // 8 MiB of blanks in lines of 1,023 compress to a few hundred bytes.
    std::string bomb;
    // Each line is 1,024 bytes with its line feed, so 8,192 lines give exactly 8,388,608 bytes and
    // the division below comes out even.
    while (bomb.size() < (8u << 20))
        bomb += std::string(1023, ' ') + "\n";
    std::vector<std::uint8_t> stated = Compress(bomb, true);
    ASSERT_LT(stated.size(), 4096u);
    auto lines = static_cast<std::uint32_t>(bomb.size() / 1024);
    auto size = static_cast<std::uint32_t>(bomb.size());
    EXPECT_EQ(FirstFrameProblem(ImageAround(stated, size, lines)),
              "frame 1 claims 8,388,608 bytes, more than 1,048,576");
    // An index that claims less than the frame states: refused before decoding.
    EXPECT_EQ(FirstFrameProblem(ImageAround(stated, 1u << 20, 1024)),
              "frame 1 states 8,388,608 bytes where the index gives 1,048,576");
    // A frame that does not state its size is never decoded to find it.
    EXPECT_EQ(FirstFrameProblem(ImageAround(Compress(bomb, false), 1u << 20, 1024)),
              "frame 1 does not state its size");
}

TEST(WideFrame, FramesThatAreNotOneZstdFrame) {
    std::string text = "one\ntwo\n";
    std::vector<std::uint8_t> frame = Compress(text, true);
    // The zstd format allows frames one after another, so both could decode; the index entry must
    // cover exactly one.
    std::vector<std::uint8_t> twice = frame;
    twice.insert(twice.end(), frame.begin(), frame.end());
    EXPECT_EQ(FirstFrameProblem(ImageAround(twice, 8, 2)),
              "frame 1 is not one whole zstd frame of " + std::to_string(twice.size()) + " bytes");
    std::vector<std::uint8_t> noise(frame.size(), 0x55);
    EXPECT_EQ(FirstFrameProblem(ImageAround(noise, 8, 2)), "frame 1 is not a zstd frame");
    std::vector<std::uint8_t> cut(frame.begin(), frame.end() - 1);
    EXPECT_EQ(FirstFrameProblem(ImageAround(cut, 8, 2)),
              "frame 1 is not one whole zstd frame of " + std::to_string(cut.size()) + " bytes");
}

TEST(WideFrame, LinesMustFillTheFrameExactly) {
    struct Case {
        std::string Text;
        std::uint32_t Lines;
        std::string Fault;
    };
    const Case cases[] = {
        {"one\ntwo\n", 1, "frame 1 holds more lines than the 1 its index gives"},
        {"one\ntwo\n", 3, "frame 1 holds 2 lines, not 3"},
        {"one\ntwo", 2, "line 2 has no end in frame 1"},
        {"one\n\x01\n", 2, "line 2 holds the control character 1 at byte 1"},
    };
    for (const Case& c : cases) {
        // The decoded size is right in each case, so only the line count or a line's content can
        // fail.
        auto size = static_cast<std::uint32_t>(c.Text.size());
        EXPECT_EQ(FirstFrameProblem(ImageAround(Compress(c.Text, true), size, c.Lines)), c.Fault)
            << c.Text;
    }
}

} // namespace
} // namespace tome
