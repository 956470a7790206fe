// The byte format of the embedded document: header, body, phrase table and the two code sets.
#pragma once

#include "support/fixed_string.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

constexpr std::size_t HeaderSize = 36946;
constexpr std::size_t BodySize = 64512;
constexpr std::size_t PhraseSlotSize = 7;
constexpr std::size_t PhraseTableSize = 128 * PhraseSlotSize;
constexpr std::size_t CodeSetSize = 32;
// The five pieces back to back: header, body, phrase table, phrase codes, style codes.
constexpr std::size_t RawImageSize = HeaderSize + BodySize + PhraseTableSize + 2 * CodeSetSize;
static_assert(RawImageSize == 102418);

// The marker that stands right before the raw image inside a reader executable.
constexpr std::size_t ImageMarkerSize = 32;
constexpr char ImageMarker[ImageMarkerSize + 1] = "tome:document-image:v1:begin::::";

constexpr std::size_t MaxLines = 16800;
constexpr std::size_t MaxSections = 140;
constexpr std::size_t MaxMenuEntries = 56;
constexpr std::size_t MaxHeadings = 3;
constexpr std::size_t MaxInfoLines = 10;
constexpr std::size_t TitleCapacity = 30;
constexpr std::size_t LabelCapacity = 40;
constexpr std::size_t HeadingCapacity = 40;
constexpr std::size_t InfoCapacity = 58;
constexpr std::size_t MaxLeftMargin = 80;
constexpr std::size_t LineCapacity = 255;

// Header field offsets. Byte 0 is no field of the document: the build marks the built-in
// guide's image there (GuideMark), which then shows a piped standard input instead.
constexpr std::size_t GuideMarkOffset = 0;
constexpr std::uint8_t GuideMark = 'G';
constexpr std::size_t LeftMarginOffset = 1;
constexpr std::size_t SchemeNumberOffset = 2;
constexpr std::size_t TitleOffset = 3;
constexpr std::size_t HeadingCountOffset = 34;
constexpr std::size_t HeadingOffset(std::size_t k) {
    return 35 + 41 * (k - 1);
}
constexpr std::size_t MenuStyleOffset = 158;
constexpr std::size_t MenuCountOffset = 159;
constexpr std::size_t MenuLabelOffset(std::size_t k) {
    return 119 + 41 * k;
}
constexpr std::size_t LineCountOffset = 2470;
constexpr std::size_t LineStartOffset(std::size_t n) {
    return 2470 + 2 * n;
}
constexpr std::size_t SectionCountOffset = 36072;
constexpr std::size_t SectionStartOffset(std::size_t k) {
    return 36071 + 2 * k;
}
constexpr std::size_t PackingOnOffset = 36353;
constexpr std::size_t InfoCountOffset = 36354;
constexpr std::size_t InfoLineOffset(std::size_t i) {
    return 36296 + 59 * i;
}
constexpr std::size_t OutputRightsOffset = 36945;

// Each field ends where the next begins, and the last one closes the header.
static_assert(TitleOffset + 1 + TitleCapacity == HeadingCountOffset);
static_assert(HeadingOffset(1) == 35 && HeadingOffset(MaxHeadings + 1) == MenuStyleOffset);
static_assert(MenuLabelOffset(1) == 160 && MenuLabelOffset(MaxMenuEntries + 1) == 2456);
static_assert(LineStartOffset(1) == 2472 && LineStartOffset(MaxLines + 1) == SectionCountOffset);
static_assert(SectionStartOffset(1) == 36073 &&
              SectionStartOffset(MaxSections + 1) == PackingOnOffset);
static_assert(InfoLineOffset(1) == 36355 && InfoLineOffset(MaxInfoLines + 1) == OutputRightsOffset);
static_assert(OutputRightsOffset + 1 == HeaderSize);

// Bytes with a meaning inside a body line.
constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t LiteralMark = 1;
constexpr std::uint8_t TabByte = 9;
constexpr std::uint8_t Tilde = 126;
constexpr std::uint8_t UnderlineOn = 3;
constexpr std::uint8_t UnderlineOff = 4;
constexpr std::uint8_t BoldOff = 5;
constexpr std::uint8_t BoldOn = 6;
constexpr std::uint8_t ItalicOn = 16;
constexpr std::uint8_t ItalicOff = 17;
constexpr std::uint8_t FirstPhraseCode = 127;
constexpr std::uint8_t LastPhraseCode = 254;

// The pieces of a document, each pointing at its bytes in the exact stored format, for
// reading only. The few bytes the reader changes go through ImageEdits (image_edits.h).
struct DocumentImage {
    const std::uint8_t* Header = nullptr;      // HeaderSize bytes
    const std::uint8_t* Body = nullptr;        // BodyLength bytes
    const std::uint8_t* PhraseTable = nullptr; // PhraseTableSize bytes
    const std::uint8_t* PhraseCodes = nullptr; // CodeSetSize bytes
    const std::uint8_t* StyleCodes = nullptr;  // CodeSetSize bytes
    // A body longer than the stored format's, for a document shown before its phrases are
    // chosen: its line starts (entry n for line n) stand here instead of in the header.
    const std::uint32_t* LongStarts = nullptr;
    std::size_t BodyLength = BodySize;
};

// The same pieces, writable: for building a document in memory or in a reader file.
struct WritableImage {
    std::uint8_t* Header = nullptr;
    std::uint8_t* Body = nullptr;
    std::uint8_t* PhraseTable = nullptr;
    std::uint8_t* PhraseCodes = nullptr;
    std::uint8_t* StyleCodes = nullptr;
    const std::uint32_t* LongStarts = nullptr; // as in DocumentImage; the long body is read only
    const std::uint8_t* LongBody = nullptr;
    std::size_t BodyLength = BodySize;
    operator DocumentImage() const {
        return {
            Header,    LongBody ? LongBody : Body, PhraseTable, PhraseCodes, StyleCodes, LongStarts,
            BodyLength};
    }
};

// Binds an image to RawImageSize contiguous bytes laid out as the raw image file.
WritableImage BindRawImage(std::uint8_t* raw);
DocumentImage BindRawImage(const std::uint8_t* raw);

// An image that owns its bytes, for documents built in memory.
struct OwnedImage {
    std::unique_ptr<std::uint8_t[]> Raw;
    WritableImage Image;
};
// A zeroed image with the standard code sets.
OwnedImage NewBlankImage();

// A body of any length with its line starts (entry n for line n, entry 0 unused), for an image
// whose header holds every other field.
struct LongBody {
    std::vector<std::uint8_t> Bytes;
    std::vector<std::uint32_t> Starts;
};
// image with body in place of its own: the header's line starts and BodySize no longer hold.
WritableImage WithLongBody(WritableImage image, const LongBody& body);

// Writes the two standard code sets into 2 * CodeSetSize bytes.
void WriteStandardCodeSets(std::uint8_t* phraseCodes, std::uint8_t* styleCodes);

inline std::uint8_t HeaderByte(const DocumentImage& image, std::size_t offset) {
    return image.Header[offset];
}
inline std::uint16_t HeaderWord(const DocumentImage& image, std::size_t offset) {
    return static_cast<std::uint16_t>(image.Header[offset] | (image.Header[offset + 1] << 8));
}
inline void SetHeaderWord(const WritableImage& image, std::size_t offset, std::uint16_t value) {
    image.Header[offset] = static_cast<std::uint8_t>(value & 0xFF);
    image.Header[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
// A String[capacity] field; a length byte above the capacity is read as the capacity.
std::string_view HeaderString(const DocumentImage& image, std::size_t offset, std::size_t capacity);
void SetHeaderString(const WritableImage& image, std::size_t offset, std::size_t capacity,
                     std::string_view text);

inline bool InCodeSet(const std::uint8_t* set, std::uint8_t value) {
    return (set[value >> 3] >> (value & 7)) & 1;
}

// Header fields, clamped to their limits where an out-of-range value is harmless.
std::uint8_t LeftMargin(const DocumentImage& image);
inline std::uint8_t SchemeNumber(const DocumentImage& image) {
    return HeaderByte(image, SchemeNumberOffset);
}
std::string_view Title(const DocumentImage& image);
std::uint8_t HeadingCount(const DocumentImage& image);
std::string_view MenuHeading(const DocumentImage& image, std::size_t k);
std::uint8_t MenuStyle(const DocumentImage& image);
std::uint8_t MenuCount(const DocumentImage& image);
std::string_view MenuLabel(const DocumentImage& image, std::size_t k);
inline std::uint16_t LineCount(const DocumentImage& image) {
    return HeaderWord(image, LineCountOffset);
}
inline std::size_t LineStart(const DocumentImage& image, std::size_t n) {
    return image.LongStarts ? image.LongStarts[n] : HeaderWord(image, LineStartOffset(n));
}
inline std::uint8_t SectionCount(const DocumentImage& image) {
    return HeaderByte(image, SectionCountOffset);
}
inline std::uint16_t SectionStart(const DocumentImage& image, std::size_t k) {
    return HeaderWord(image, SectionStartOffset(k));
}
inline bool PackingOn(const DocumentImage& image) {
    return HeaderByte(image, PackingOnOffset);
}
std::uint8_t InfoCount(const DocumentImage& image);
std::string_view InfoLine(const DocumentImage& image, std::size_t i);
inline std::uint8_t OutputRights(const DocumentImage& image) {
    return HeaderByte(image, OutputRightsOffset);
}
// Whether image is the reader's built-in guide, as the build marks it.
inline bool IsBuiltInGuide(const DocumentImage& image) {
    return HeaderByte(image, GuideMarkOffset) == GuideMark;
}
inline bool PrintingAllowed(const DocumentImage& image) {
    return OutputRights(image) == 1 || OutputRights(image) == 3;
}
inline bool SendingAllowed(const DocumentImage& image) {
    return OutputRights(image) == 2 || OutputRights(image) == 3;
}

// The phrase of code c (127 to 254): its length (at most 6) and characters.
inline std::string_view Phrase(const DocumentImage& image, std::uint8_t c) {
    const std::uint8_t* slot = image.PhraseTable + PhraseSlotSize * (c - FirstPhraseCode);
    std::size_t length = slot[0] > PhraseSlotSize - 1 ? PhraseSlotSize - 1 : slot[0];
    return {reinterpret_cast<const char*>(slot + 1), length};
}

// Checks the limits the reader relies on. Returns true when the image can be shown; otherwise
// `fault` names the first fault found, e.g. "line 17 has no end".
bool ValidateImage(const DocumentImage& image, std::string& fault);

// The message printed for an image that ValidateImage refuses.
constexpr std::string_view DamagedImageMessage = "tome: the document in this program is damaged: ";

} // namespace tome
