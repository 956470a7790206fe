// The wide document image: UTF-8 lines with numbered elements, in independent zstd frames
// with an index, and the checked reading of every field (docs/WIDE-IMAGE.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

constexpr std::size_t WideMagicSize = 8;
constexpr char WideMagic[WideMagicSize + 1] = "TOMEWIDE";
constexpr std::uint16_t WideFormatVersion = 1;

constexpr std::size_t WideHeaderSize = 50;
constexpr std::size_t WideIndexEntrySize = 20;
constexpr std::size_t WideKindSetSize = 16;

// Header field offsets; every number is little-endian.
constexpr std::size_t WideVersionOffset = 8;
constexpr std::size_t WideSchemeOffset = 10;
constexpr std::size_t WideMarginOffset = 11;
constexpr std::size_t WideOutputRightsOffset = 12;
constexpr std::size_t WideMenuStyleOffset = 13;
constexpr std::size_t WideKindsUsedOffset = 14;
constexpr std::size_t WideLineCountOffset = 30;
constexpr std::size_t WideTextBytesOffset = 34;
constexpr std::size_t WideFrameCountOffset = 38;
constexpr std::size_t WideMetaBytesOffset = 42;
constexpr std::size_t WideImageBytesOffset = 46;
static_assert(WideKindsUsedOffset + WideKindSetSize == WideLineCountOffset);
static_assert(WideImageBytesOffset + 4 == WideHeaderSize);

// The limits, each checked by the reader and the writer.
constexpr std::size_t MaxWideLines = 4'000'000;
constexpr std::size_t MaxWideTextBytes = 96u << 20; // every line's bytes and its line feed
constexpr std::size_t MaxWideLineColumns = 16'384;
constexpr std::size_t MaxWideLineBytes = 256u << 10;
constexpr std::size_t MaxWideFrameBytes = 1u << 20; // a frame's decoded text
constexpr std::size_t MaxWideFrames = 65'536;
constexpr std::size_t MaxWideImageBytes = 128u << 20;
constexpr std::size_t MaxWideSections = 100'000;
constexpr std::size_t MaxWideMenuEntries = 10'000;
constexpr std::size_t MaxWideMenuLevel = 3;
constexpr std::size_t MaxWideHeadings = 3;
constexpr std::size_t MaxWideInfoLines = 20;
constexpr std::size_t MaxWideTitleColumns = 80;
constexpr std::size_t MaxWideLabelColumns = 74;
constexpr std::size_t MaxWideHeadingColumns = 74;
constexpr std::size_t MaxWideInfoColumns = 120;
constexpr std::size_t MaxWideFieldBytes = 1024; // a title, heading, label or info line
constexpr std::size_t MaxWidePayloadBytes = 4096;
constexpr std::uint8_t MaxWideScheme = 18;
constexpr std::uint8_t MaxWideMargin = 80;
constexpr std::uint8_t MaxWideMenuStyle = 3;
constexpr std::uint8_t MaxWideOutputRights = 3;

// Inside a line: byte 255 (never part of UTF-8) introduces an element, the byte after it is
// 128 plus the element's kind, and a line feed ends the line. A kind from 64 up carries a
// payload of UTF-8 characters ended by another byte 255.
constexpr std::uint8_t WideElementByte = 0xFF;
constexpr std::uint8_t WideKindBase = 0x80;
constexpr std::uint8_t WideLineEnd = '\n';
constexpr std::uint8_t FirstPayloadKind = 64;
constexpr std::uint8_t LastWideKind = 126;

enum class WideKind : std::uint8_t {
    Text = 0, // a run of characters, stored as themselves
    BoldStart = 1,
    BoldEnd = 2,
    ItalicStart = 3,
    ItalicEnd = 4,
    UnderlineStart = 5,
    UnderlineEnd = 6,
    Tab = 7,
    HiddenMark = 8,
    CodeStart = 9,
    CodeEnd = 10,
    StrikeStart = 11,
    StrikeEnd = 12,
    RuleLine = 13,  // the line is a rule across the text
    FoldMark = 14,  // the line goes on from the line before it
    LinkEnd = 15,   // the end of a link's text
    LinkStart = 64, // the start of a link's text; the payload is its target
};

// Whether this reader knows kind k (1 to 126).
bool KnownWideKind(std::uint8_t k);

// What went wrong with an image: damaged, or written in a form this reader does not know.
enum class WideFault : std::uint8_t { Damaged, Newer };
struct WideProblem {
    WideFault Fault = WideFault::Damaged;
    std::string What; // "frame 3 claims 2,000,000 bytes, more than 1,048,576"
};
// The message for a problem: the classic image's "damaged" message, or "made by a newer
// tome-pack".
std::string WideProblemMessage(const WideProblem& problem);

struct WideFrame {
    std::uint32_t FirstLine = 0; // from 1
    std::uint32_t LineCount = 0;
    std::uint32_t Offset = 0; // from the image's first byte
    std::uint32_t CompressedBytes = 0;
    std::uint32_t DecodedBytes = 0;
};

struct WideMenuEntry {
    std::uint8_t Level = 1;    // 1 to 3
    std::uint32_t Section = 0; // from 1
    std::string_view Label;
};

// A checked image's header, fields and index. Its views point into the image's bytes, which
// must outlive it; the text stays compressed until DecodeWideFrame.
struct WideImage {
    std::span<const std::uint8_t> Bytes; // the whole image, or its head alone (see Size)
    std::size_t Size = 0;                // the whole image's bytes; past Bytes, frames are fetched
    std::uint16_t Version = 0;
    std::uint8_t Scheme = 0;
    std::uint8_t Margin = 0;
    std::uint8_t OutputRights = 0;
    std::uint8_t MenuStyle = 1;
    std::uint32_t LineCount = 0;
    std::uint32_t TextBytes = 0;
    std::string_view Title;
    std::vector<std::string_view> Headings;
    std::vector<std::string_view> Info;
    std::vector<std::uint32_t> SectionStarts; // first lines, ascending
    std::vector<WideMenuEntry> Menu;
    std::vector<WideFrame> Frames;
    std::uint8_t KindsUsed[WideKindSetSize] = {};
};

struct WideImageRead {
    std::optional<WideImage> Image;
    WideProblem Problem; // when there is no image
};

// Whether bytes begin with the wide image's magic number.
bool HasWideMagic(std::span<const std::uint8_t> bytes);

// Checks the header, the fields and the index of bytes (the whole image), in time linear in
// its size; the frames are checked as they are decoded.
WideImageRead ReadWideImage(std::span<const std::uint8_t> bytes);

// ReadWideImage of an image of wholeSize bytes of which head holds the first ones, at least
// the header, the fields and the index (WideHeadBytes): a reader that fetches each frame only
// when it is needed checks the rest as ReadWideImage does.
WideImageRead ReadWideImage(std::span<const std::uint8_t> head, std::size_t wholeSize);

// The bytes of an image's head, the header, fields and index, as its header (at least
// WideHeaderSize bytes) states them; nothing for a header that states more than an image can
// hold.
std::optional<std::size_t> WideHeadBytes(std::span<const std::uint8_t> header);

// One frame's text, decoded and checked: its lines back to back, each ended by a line feed.
struct WideFrameText {
    std::string Text;
    std::vector<std::uint32_t> LineStarts; // offsets into Text, one for each line
};

struct WideFrameRead {
    std::optional<WideFrameText> Frame;
    WideProblem Problem;
};

// Decodes frame k (from 0) into a buffer of its stated size and checks every line of it.
WideFrameRead DecodeWideFrame(const WideImage& image, std::size_t k);
// The same with the frame's compressed bytes fetched apart (an image read by its head alone).
WideFrameRead DecodeWideFrame(const WideImage& image, std::size_t k,
                              std::span<const std::uint8_t> compressed);

// Decodes and checks every frame in turn, keeping none: the whole text's check, for a
// writer's result and for tests.
std::optional<WideProblem> CheckWideText(const WideImage& image);

// The frame (from 0) that holds line n (1 to the line count).
std::size_t WideFrameOfLine(const WideImage& image, std::uint32_t n);

// Line n of a frame that holds it, without its line feed.
std::string_view WideFrameLine(const WideFrame& frame, const WideFrameText& text, std::uint32_t n);

// Checks one line's bytes (no line feed): UTF-8 text without controls, elements of the kinds
// in kindsUsed (any known kind when it is null), payloads within their bound, at most
// MaxWideLineBytes bytes and MaxWideLineColumns columns. Gives what is wrong, or nothing.
std::optional<WideProblem> CheckWideLine(std::string_view line, const std::uint8_t* kindsUsed);

// Checks a field's characters: UTF-8 without controls, at most maxColumns columns.
std::optional<std::string> CheckWideField(std::string_view text, std::size_t maxColumns);

// The columns text takes (UTF-8, checked): a wide character two, a combining mark none.
std::size_t WideColumns(std::string_view text);

// One element of a checked line: a run of characters or an element with its payload.
struct WideElement {
    WideKind Kind = WideKind::Text;
    std::string_view Text; // the characters of a run, the payload of a payload kind
};

// Takes the next element off the front of rest, a checked line; rest must not be empty.
WideElement NextWideElement(std::string_view& rest);

// Appends element kind (not Text) to line, with its payload for a payload kind.
void AppendWideElement(std::string& line, WideKind kind, std::string_view payload = {});

// A few decoded frames, the most recently used kept, so that a screen or a search decodes
// each frame it needs once.
class WideFrameCache {
  public:
    explicit WideFrameCache(std::size_t capacity = 4) : Capacity_(capacity == 0 ? 1 : capacity) {
        Slots_.reserve(Capacity_);
    }
    // Where the frames of an image read by its head alone come from: fills bytes with a
    // frame's compressed bytes, or gives why it cannot.
    using Fetch =
        std::function<std::optional<std::string>(const WideFrame&, std::vector<std::uint8_t>&)>;
    void FetchWith(Fetch fetch) { Fetch_ = std::move(fetch); }

    struct Lookup {
        const WideFrameText* Frame = nullptr; // valid until the next Get
        std::optional<WideProblem> Problem;
    };
    // Frame k of image, decoded now or kept from before. A cache serves one image.
    Lookup Get(const WideImage& image, std::size_t k);
    // Line n (1 to the line count) of image, or the problem of its frame.
    struct LineLookup {
        std::string_view Line;
        std::optional<WideProblem> Problem;
    };
    LineLookup Line(const WideImage& image, std::uint32_t n);
    std::size_t Decodes() const { return Decodes_; }

  private:
    struct Slot {
        std::size_t Frame = 0;
        std::size_t LastUse = 0;
        WideFrameText Text;
    };
    std::size_t Capacity_;
    std::size_t Clock_ = 0;
    std::size_t Decodes_ = 0;
    std::vector<Slot> Slots_;
    Fetch Fetch_;
    std::vector<std::uint8_t> Fetched_;
};

} // namespace tome
