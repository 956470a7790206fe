// Field access and start-up validation of the embedded document.
#include "document/document_image.h"

#include <algorithm>
#include <cstring>

namespace tome {

namespace {

// Gives typed access to one block of raw document bytes: binding lays out the pieces back to back,
// and the field readers and writers then work at fixed header offsets. Bound images only point
// into the caller's bytes, so those bytes must outlive them. Readers clamp stored counts and
// lengths as they read, which leaves the stored byte alone. ValidateImage covers what cannot be
// clamped, the line and section starts, and has to succeed before lines are expanded.
template <typename Image, typename Byte> Image Bind(Byte* raw) {
    Image image;
    image.Header = raw;
    image.Body = raw + HeaderSize;
    image.PhraseTable = image.Body + BodySize;
    image.PhraseCodes = image.PhraseTable + PhraseTableSize;
    image.StyleCodes = image.PhraseCodes + CodeSetSize;
    return image;
}

} // namespace

WritableImage BindRawImage(std::uint8_t* raw) {
    return Bind<WritableImage>(raw);
}

DocumentImage BindRawImage(const std::uint8_t* raw) {
    return Bind<DocumentImage>(raw);
}

// The pointers in Image lead into the heap block held by Raw, so moving the result keeps them
// good, while a copy of Image alone must not outlive Raw.
OwnedImage NewBlankImage() {
    OwnedImage owned;
    owned.Raw = std::make_unique<std::uint8_t[]>(RawImageSize); // value-initialised: zeroed
    owned.Image = BindRawImage(owned.Raw.get());
    WriteStandardCodeSets(owned.Image.PhraseCodes, owned.Image.StyleCodes);
    return owned;
}

// Only pointers are taken: body must outlive the returned image, and its vectors must not be
// resized meanwhile. Body keeps its old address; the conversion to DocumentImage puts the long one
// in its place.
WritableImage WithLongBody(WritableImage image, const LongBody& body) {
    image.LongBody = body.Bytes.data();
    image.LongStarts = body.Starts.data();
    image.BodyLength = body.Bytes.size();
    return image;
}

void WriteStandardCodeSets(std::uint8_t* phraseCodes, std::uint8_t* styleCodes) {
    std::memset(phraseCodes, 0, CodeSetSize);
    std::memset(styleCodes, 0, CodeSetSize);
    // Value v is bit v & 7 of byte v >> 3, the layout InCodeSet reads: 127 becomes bit 7 of byte
    // 15 and 254 bit 6 of byte 31, so 255 stays out of the set.
    for (int v = FirstPhraseCode; v <= LastPhraseCode; ++v)
        phraseCodes[v >> 3] |= static_cast<std::uint8_t>(1 << (v & 7));
    for (std::uint8_t v : {UnderlineOn, UnderlineOff, BoldOff, BoldOn, ItalicOn, ItalicOff})
        styleCodes[v >> 3] |= static_cast<std::uint8_t>(1 << (v & 7));
}

// The view points into the header and has no closing zero; a later edit of the field shows through
// it. A length byte of 200 in a field of 30 gives 30 characters, so the view never runs into the
// next field.
std::string_view HeaderString(const DocumentImage& image, std::size_t offset,
                              std::size_t capacity) {
    std::size_t length = std::min<std::size_t>(image.Header[offset], capacity);
    return {reinterpret_cast<const char*>(image.Header + offset + 1), length};
}

void SetHeaderString(const WritableImage& image, std::size_t offset, std::size_t capacity,
                     std::string_view text) {
    // Cutting to the capacity comes before the narrowing to one byte. Bytes past the new length
    // keep their old content, and text must not overlap the field, as memcpy requires.
    std::size_t length = std::min(text.size(), capacity);
    image.Header[offset] = static_cast<std::uint8_t>(length);
    std::memcpy(image.Header + offset + 1, text.data(), length);
}

std::uint8_t LeftMargin(const DocumentImage& image) {
    return std::min<std::uint8_t>(HeaderByte(image, LeftMarginOffset), MaxLeftMargin);
}

std::string_view Title(const DocumentImage& image) {
    return HeaderString(image, TitleOffset, TitleCapacity);
}

std::uint8_t HeadingCount(const DocumentImage& image) {
    return std::min<std::uint8_t>(HeaderByte(image, HeadingCountOffset), MaxHeadings);
}

std::string_view MenuHeading(const DocumentImage& image, std::size_t k) {
    return HeaderString(image, HeadingOffset(k), HeadingCapacity);
}

std::uint8_t MenuStyle(const DocumentImage& image) {
    std::uint8_t style = HeaderByte(image, MenuStyleOffset);
    return style == 0 ? 1 : style;
}

std::uint8_t MenuCount(const DocumentImage& image) {
    std::uint8_t count = std::min<std::uint8_t>(HeaderByte(image, MenuCountOffset), MaxMenuEntries);
    // An entry needs a section of its number, so the section count is a second limit: 60 stored
    // entries with 12 sections give 56, then 12.
    return std::min(count, SectionCount(image));
}

std::string_view MenuLabel(const DocumentImage& image, std::size_t k) {
    return HeaderString(image, MenuLabelOffset(k), LabelCapacity);
}

std::uint8_t InfoCount(const DocumentImage& image) {
    return std::min<std::uint8_t>(HeaderByte(image, InfoCountOffset), MaxInfoLines);
}

std::string_view InfoLine(const DocumentImage& image, std::size_t i) {
    return HeaderString(image, InfoLineOffset(i), InfoCapacity);
}

bool ValidateImage(const DocumentImage& image, std::string& fault) {
    std::size_t lines = LineCount(image);
    // The line count is checked before any line start is read: a count above MaxLines would take
    // the loop past the table of starts and into the section fields.
    if (lines == 0) {
        fault = "it has no lines";
        return false;
    }
    if (lines > MaxLines) {
        fault = "it has " + std::to_string(lines) + " lines, more than " + std::to_string(MaxLines);
        return false;
    }
    // A line has an end when a carriage return stands at or after its start, so the last
    // carriage return of the body settles every line at once.
    const std::size_t size = image.BodyLength;
    const void* found = memrchr(image.Body, CarriageReturn, size);
    std::size_t lastReturn =
        found != nullptr
            ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - image.Body)
            : size;
    // size stands for "no carriage return", since a real offset is always below it. With the last
    // return at 500, a line starting at 500 is empty but valid, and one starting at 501 has no
    // end.
    for (std::size_t n = 1; n <= lines; ++n) {
        std::size_t start = LineStart(image, n);
        if (start >= size) {
            fault = "line " + std::to_string(n) + " starts outside the text";
            return false;
        }
        if (lastReturn == size || start > lastReturn) {
            fault = "line " + std::to_string(n) + " has no end";
            return false;
        }
    }
    std::size_t sections = SectionCount(image);
    if (sections > MaxSections) {
        fault = "it has " + std::to_string(sections) + " sections, more than " +
                std::to_string(MaxSections);
        return false;
    }
    std::size_t previous = 0;
    for (std::size_t k = 1; k <= sections; ++k) {
        std::size_t start = SectionStart(image, k);
        if (start == 0 || start > lines) {
            fault = "section " + std::to_string(k) + " starts at line " + std::to_string(start) +
                    ", outside the document";
            return false;
        }
        if (start <= previous) {
            fault = "section " + std::to_string(k) + " does not start after section " +
                    std::to_string(k - 1);
            return false;
        }
        previous = start;
    }
    return true;
}

} // namespace tome
