// Reading and checking the wide document image: header, fields, index, then frame by frame.
#include "document/wide_image.h"

#include "support/char_width.h"
#include "support/text_encoding.h"
#include "support/whole_number.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>

namespace tome {

namespace {

WideProblem Damaged(std::string what) {
    return {WideFault::Damaged, std::move(what)};
}

// A refused read gives no image at all, so whatever was filled in before the fault is dropped with
// it.
WideImageRead Refuse(std::string what) {
    return {std::nullopt, Damaged(std::move(what))};
}

// Little-endian, put together byte by byte, so neither the alignment of p nor the byte order of
// the machine matters: the bytes 34 12 (hex) give 0x1234.
std::uint16_t Word(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift. As a plain int, a top byte of 0x80 or more shifted by 24
// would land in the sign bit.
std::uint32_t Long(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Kind k is bit k & 7 of byte k >> 3, lowest bit first: kind 10 is bit 2 of byte 1. There is no
// bounds test, so k has to lie within the set.
bool InKindSet(const std::uint8_t* set, std::size_t k) {
    return (set[k >> 3] >> (k & 7)) & 1;
}

// Reads the fields block in order; every read is checked against what is left.
struct FieldReader {
    std::span<const std::uint8_t> Bytes;
    // Never passes Bytes.size(), because each read tests Left before it moves At; without that the
    // subtraction in Left would wrap to a huge count.
    std::size_t At = 0;

    std::size_t Left() const { return Bytes.size() - At; }
    std::optional<std::uint8_t> Byte() {
        if (Left() < 1)
            return std::nullopt;
        return Bytes[At++];
    }
    std::optional<std::uint16_t> Word16() {
        if (Left() < 2)
            return std::nullopt;
        At += 2;
        return Word(Bytes.data() + At - 2);
    }
    std::optional<std::uint32_t> Long32() {
        if (Left() < 4)
            return std::nullopt;
        At += 4;
        return Long(Bytes.data() + At - 4);
    }
    // A length-prefixed string: the length, then that many bytes.
    std::optional<std::string_view> Text(std::size_t& length) {
        std::optional<std::uint16_t> n = Word16();
        if (!n)
            return std::nullopt;
        // Set before the bounds are tested, so that after a failure ReadField can tell a length
        // over the limit from one that runs past the end. A failure here leaves At behind the
        // length prefix, so reading cannot go on from there.
        length = *n;
        if (length > MaxWideFieldBytes || Left() < length)
            return std::nullopt;
        At += length;
        return std::string_view(reinterpret_cast<const char*>(Bytes.data() + At - length), length);
    }
};

// A string field: its bytes, then its characters, each within its bound.
std::optional<std::string> ReadField(FieldReader& reader, const std::string& name,
                                     std::size_t maxColumns, std::string_view& out) {
    // Stays 0 when even the length prefix is missing, which then falls to the "passes the end"
    // message below.
    std::size_t length = 0;
    std::optional<std::string_view> text = reader.Text(length);
    if (!text) {
        if (length > MaxWideFieldBytes)
            return name + " is " + GroupedNumber(length) + " bytes, more than " +
                   GroupedNumber(MaxWideFieldBytes);
        return name + " passes the end of the fields";
    }
    if (std::optional<std::string> fault = CheckWideField(*text, maxColumns))
        return name + " " + *fault;
    // A view into the image's own bytes, not a copy: the title and the menu labels last only as
    // long as the bytes given to ReadWideImage.
    out = *text;
    return std::nullopt;
}

// The order of the blocks is the stored order, and later blocks lean on earlier ones: section
// starts are checked against LineCount, which must be set before the call, and menu entries
// against the sections just read. Gives the first fault found, or nothing when all is well; after
// a fault the image is half filled.
std::optional<std::string> ReadFields(FieldReader& reader, WideImage& image) {
    if (std::optional<std::string> fault =
            ReadField(reader, "the title", MaxWideTitleColumns, image.Title))
        return fault;

    std::optional<std::uint8_t> headings = reader.Byte();
    if (!headings)
        return "the heading count passes the end of the fields";
    // Tested before the loop, so a bad count is reported as such and not as some later field
    // running out.
    if (*headings > MaxWideHeadings)
        return "it has " + GroupedNumber(*headings) + " menu headings, more than " +
               GroupedNumber(MaxWideHeadings);
    for (std::size_t k = 1; k <= *headings; ++k) {
        std::string_view text;
        if (std::optional<std::string> fault =
                ReadField(reader, "menu heading " + GroupedNumber(k), MaxWideHeadingColumns, text))
            return fault;
        image.Headings.push_back(text);
    }

    std::optional<std::uint8_t> info = reader.Byte();
    if (!info)
        return "the info line count passes the end of the fields";
    if (*info > MaxWideInfoLines)
        return "it has " + GroupedNumber(*info) + " info lines, more than " +
               GroupedNumber(MaxWideInfoLines);
    for (std::size_t i = 1; i <= *info; ++i) {
        std::string_view text;
        if (std::optional<std::string> fault =
                ReadField(reader, "info line " + GroupedNumber(i), MaxWideInfoColumns, text))
            return fault;
        image.Info.push_back(text);
    }

    std::optional<std::uint32_t> sections = reader.Long32();
    if (!sections)
        return "the section count passes the end of the fields";
    if (*sections > MaxWideSections)
        return "it has " + GroupedNumber(*sections) + " sections, more than " +
               GroupedNumber(MaxWideSections);
    // Checked before the reserve, so a false count cannot ask for more memory than the bytes
    // present could justify, and by division, so nothing can overflow. With 10 bytes left there is
    // room for 2 starts, and a count of 3 is refused.
    if (reader.Left() / 4 < *sections)
        return "its " + GroupedNumber(*sections) + " sections pass the end of the fields";
    image.SectionStarts.reserve(*sections);
    std::uint32_t previous = 0;
    for (std::size_t k = 1; k <= *sections; ++k) {
        // The optional is taken without a test because the division above has shown that all the
        // starts are there.
        std::uint32_t start = *reader.Long32();
        if (start == 0 || start > image.LineCount)
            return "section " + GroupedNumber(k) + " starts at line " + GroupedNumber(start) +
                   ", outside the document";
        // Starts must rise strictly, so no two sections share a line. The first section passes
        // since previous is 0 and a start of 0 was refused just above, so the message cannot speak
        // of a section 0.
        if (start <= previous)
            return "section " + GroupedNumber(k) + " does not start after section " +
                   GroupedNumber(k - 1);
        image.SectionStarts.push_back(start);
        previous = start;
    }

    std::optional<std::uint32_t> entries = reader.Long32();
    if (!entries)
        return "the menu entry count passes the end of the fields";
    if (*entries > MaxWideMenuEntries)
        return "it has " + GroupedNumber(*entries) + " menu entries, more than " +
               GroupedNumber(MaxWideMenuEntries);
    // The least an entry can take: its level byte, its section number and the length prefix of its
    // label. With 20 bytes left at most 2 entries fit. A label adds to this, so the reads in the
    // loop still need their own tests.
    constexpr std::size_t MinEntryBytes = 1 + 4 + 2;
    if (reader.Left() / MinEntryBytes < *entries)
        return "its " + GroupedNumber(*entries) + " menu entries pass the end of the fields";
    image.Menu.reserve(*entries);
    std::uint32_t previousSection = 0;
    // Starting from 0 forces the first entry to level 1.
    std::uint8_t previousLevel = 0;
    for (std::size_t k = 1; k <= *entries; ++k) {
        std::string name = "menu entry " + GroupedNumber(k);
        WideMenuEntry entry;
        std::optional<std::uint8_t> level = reader.Byte();
        std::optional<std::uint32_t> section = reader.Long32();
        if (!level || !section)
            return name + " passes the end of the fields";
        if (*level < 1 || *level > MaxWideMenuLevel)
            return name + " is at level " + GroupedNumber(*level) + ", outside 1 to " +
                   GroupedNumber(MaxWideMenuLevel);
        // The level may go down by any amount but up by one at a time: 1, 2, 3, 1 passes, while 1,
        // 3 is refused at the second entry.
        if (*level > previousLevel + 1)
            return name + " is at level " + GroupedNumber(*level) + ", deeper than one below the " +
                   "entry before it";
        if (*section == 0 || *section > image.SectionStarts.size())
            return name + " leads to section " + GroupedNumber(*section) + ", which is not there";
        // Sections rise strictly along the menu, so two entries cannot lead to the same one. The
        // starting value 0 lets the first entry lead to any section that exists.
        if (*section <= previousSection)
            return name + " does not lead past the section of the entry before it";
        if (std::optional<std::string> fault =
                ReadField(reader, name, MaxWideLabelColumns, entry.Label))
            return fault;
        // The field check accepts empty text, as the title, headings and info lines may be, so a
        // label needs this test of its own.
        if (entry.Label.empty())
            return name + " has no label";
        entry.Level = *level;
        entry.Section = *section;
        image.Menu.push_back(entry);
        previousSection = *section;
        previousLevel = *level;
    }
    // The fields must fill their block exactly; leftover bytes mean that the stated block size and
    // the contents disagree.
    if (reader.Left() != 0)
        return GroupedNumber(reader.Left()) + " bytes follow the last field";
    return std::nullopt;
}

std::optional<std::string> ReadIndex(std::span<const std::uint8_t> index, WideImage& image,
                                     std::size_t framesStart) {
    std::size_t frames = index.size() / WideIndexEntrySize;
    image.Frames.reserve(frames);
    std::size_t nextLine = 1;
    std::size_t nextOffset = framesStart;
    std::size_t decoded = 0;
    for (std::size_t k = 0; k < frames; ++k) {
        const std::uint8_t* p = index.data() + k * WideIndexEntrySize;
        // The five values fill WideFrame in the order its fields are declared, so reordering those
        // fields would change what is read here.
        WideFrame frame{Long(p), Long(p + 4), Long(p + 8), Long(p + 12), Long(p + 16)};
        std::string name = "frame " + GroupedNumber(k + 1);
        if (frame.FirstLine != nextLine)
            return name + " starts at line " + GroupedNumber(frame.FirstLine) + ", not " +
                   GroupedNumber(nextLine) + ": the index is out of order";
        if (frame.LineCount == 0)
            return name + " holds no lines";
        // The subtraction cannot wrap, as the frames accepted so far hold at most LineCount lines.
        // With 100 lines in the document and nextLine at 61, this frame may hold up to 40.
        if (frame.LineCount > image.LineCount - (nextLine - 1))
            return name + "'s lines pass the document's last line, " +
                   GroupedNumber(image.LineCount);
        if (frame.DecodedBytes > MaxWideFrameBytes)
            return name + " claims " + GroupedNumber(frame.DecodedBytes) + " bytes, more than " +
                   GroupedNumber(MaxWideFrameBytes);
        // Even an empty line takes one byte, its line end, so a frame needs at least as many bytes
        // as lines.
        if (frame.DecodedBytes < frame.LineCount)
            return name + " claims " + GroupedNumber(frame.LineCount) + " lines in " +
                   GroupedNumber(frame.DecodedBytes) + " bytes";
        if (frame.Offset != nextOffset)
            return name + " starts at byte " + GroupedNumber(frame.Offset) + ", not " +
                   GroupedNumber(nextOffset) + ": the index is out of order";
        // The upper limit is zstd's own bound for compressing that many bytes in one pass, so the
        // index cannot make a reader load far more compressed data than the text could need.
        if (frame.CompressedBytes == 0 ||
            frame.CompressedBytes > ZSTD_COMPRESSBOUND(std::size_t{frame.DecodedBytes}))
            return name + " is " + GroupedNumber(frame.CompressedBytes) +
                   " bytes compressed, which " + GroupedNumber(frame.DecodedBytes) +
                   " bytes cannot be";
        // Offset equals nextOffset here and that is at most Size, so the subtraction holds. Size
        // is the size of the whole image, which may be more than the bytes in memory.
        if (frame.CompressedBytes > image.Size - frame.Offset)
            return name + " passes the end of the image";
        nextLine += frame.LineCount;
        nextOffset += frame.CompressedBytes;
        decoded += frame.DecodedBytes;
        image.Frames.push_back(frame);
    }
    // Too many lines were caught frame by frame, so what is left to find here is an index that
    // stops short of the last line.
    if (nextLine - 1 != image.LineCount)
        return "its frames hold " + GroupedNumber(nextLine - 1) + " lines, not " +
               GroupedNumber(image.LineCount);
    if (decoded != image.TextBytes)
        return "its frames hold " + GroupedNumber(decoded) + " bytes of text, not " +
               GroupedNumber(image.TextBytes);
    // The loop keeps nextOffset from passing Size, so a difference can only be bytes after the
    // last frame.
    if (nextOffset != image.Size)
        return GroupedNumber(image.Size - nextOffset) + " bytes follow the last frame";
    return std::nullopt;
}

// Frames count from 0 in the code and from 1 in messages: k = 0 is "frame 1".
std::string FrameName(std::size_t k) {
    return "frame " + GroupedNumber(k + 1);
}

} // namespace

// LinkStart is tested apart from the run of kinds from BoldStart to LinkEnd. A kind from 1 to
// LastWideKind that fails this test is reported as the work of a newer format, not as damage.
bool KnownWideKind(std::uint8_t k) {
    return (k >= static_cast<std::uint8_t>(WideKind::BoldStart) &&
            k <= static_cast<std::uint8_t>(WideKind::LinkEnd)) ||
           k == static_cast<std::uint8_t>(WideKind::LinkStart);
}

std::string WideProblemMessage(const WideProblem& problem) {
    if (problem.Fault == WideFault::Newer)
        return "tome: the document in this program was made by a newer tome-pack: " + problem.What;
    return "tome: the document in this program is damaged: " + problem.What;
}

// The size is tested first, so the comparison cannot read past a short input.
bool HasWideMagic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= WideMagicSize &&
           std::memcmp(bytes.data(), WideMagic, WideMagicSize) == 0;
}

// With the whole image in memory, Bytes and Size agree, and the two-argument DecodeWideFrame can
// reach all frames by itself.
WideImageRead ReadWideImage(std::span<const std::uint8_t> bytes) {
    return ReadWideImage(bytes, bytes.size());
}

// Tells a caller how much of an image to load before ReadWideImage can check it: the header, the
// fields and the index, without the frames. It looks at neither the magic nor the version, so a
// result does not mean that the header is valid.
std::optional<std::size_t> WideHeadBytes(std::span<const std::uint8_t> header) {
    if (header.size() < WideHeaderSize)
        return std::nullopt;
    // Summed in 64 bits, since the two counts are raw 32-bit values from the header and could wrap
    // a 32-bit sum to a small, believable size.
    std::uint64_t head =
        WideHeaderSize + std::uint64_t{Long(header.data() + WideMetaBytesOffset)} +
        std::uint64_t{Long(header.data() + WideFrameCountOffset)} * WideIndexEntrySize;
    if (head > MaxWideImageBytes)
        return std::nullopt;
    return static_cast<std::size_t>(head);
}

// head may be just the beginning of an image of wholeSize bytes, as long as it covers the fields
// and the index. Frame contents are not looked at here; DecodeWideFrame checks them when they are
// wanted. The image refers to head's bytes, so these must outlive it.
WideImageRead ReadWideImage(std::span<const std::uint8_t> head, std::size_t wholeSize) {
    std::span<const std::uint8_t> bytes = head.first(std::min(head.size(), wholeSize));
    if (!HasWideMagic(bytes))
        return Refuse("it does not begin with " + std::string(WideMagic));
    // From here on the fixed offsets can be read without further tests.
    if (bytes.size() < WideHeaderSize)
        return Refuse("it is " + GroupedNumber(bytes.size()) + " bytes, shorter than its header");
    const std::uint8_t* h = bytes.data();
    WideImage image;
    image.Bytes = bytes;
    image.Size = wholeSize;
    image.Version = Word(h + WideVersionOffset);
    if (image.Version == 0)
        return Refuse("it states version 0");
    // Tested ahead of the sizes, limits and kinds, so that a later format is reported as newer and
    // not as damaged by rules it may not share.
    if (image.Version > WideFormatVersion)
        return {std::nullopt,
                {WideFault::Newer, "it is version " + GroupedNumber(image.Version) +
                                       " of the wide image, and this reader knows version " +
                                       GroupedNumber(WideFormatVersion)}};
    if (wholeSize > MaxWideImageBytes)
        return Refuse("it is " + GroupedNumber(wholeSize) + " bytes, more than " +
                      GroupedNumber(MaxWideImageBytes));
    // The stated size must match exactly. With 500 stated and 480 present the image is cut short
    // by 20 bytes; with 520 present, 20 bytes follow its end.
    std::size_t stated = Long(h + WideImageBytesOffset);
    if (stated > wholeSize)
        return Refuse("it is cut short: " + GroupedNumber(wholeSize) + " of its " +
                      GroupedNumber(stated) + " bytes");
    if (stated < wholeSize)
        return Refuse(GroupedNumber(wholeSize - stated) + " bytes follow its end");

    image.Scheme = h[WideSchemeOffset];
    image.Margin = h[WideMarginOffset];
    image.OutputRights = h[WideOutputRightsOffset];
    image.MenuStyle = h[WideMenuStyleOffset];
    if (image.Scheme > MaxWideScheme)
        return Refuse("its colour scheme is " + GroupedNumber(image.Scheme) + ", more than " +
                      GroupedNumber(MaxWideScheme));
    if (image.Margin > MaxWideMargin)
        return Refuse("its left margin is " + GroupedNumber(image.Margin) + ", more than " +
                      GroupedNumber(MaxWideMargin));
    if (image.OutputRights > MaxWideOutputRights)
        return Refuse("its output rights are " + GroupedNumber(image.OutputRights) +
                      ", more than " + GroupedNumber(MaxWideOutputRights));
    // The one setting here with a lower bound: 0 is refused too.
    if (image.MenuStyle < 1 || image.MenuStyle > MaxWideMenuStyle)
        return Refuse("its menu style is " + GroupedNumber(image.MenuStyle) + ", outside 1 to " +
                      GroupedNumber(MaxWideMenuStyle));

    std::memcpy(image.KindsUsed, h + WideKindsUsedOffset, WideKindSetSize);
    // CheckWideLine accepts kinds 1 to LastWideKind in a line, so a set that lists the number on
    // either side of that range cannot be true.
    if (InKindSet(image.KindsUsed, 0) || InKindSet(image.KindsUsed, LastWideKind + 1))
        return Refuse("its set of element kinds holds a kind that cannot be stored");
    // An unknown kind in the set stops the document at once, rather than at whichever line first
    // uses it, perhaps long after it was opened.
    for (std::size_t k = 1; k <= LastWideKind; ++k) {
        if (InKindSet(image.KindsUsed, k) && !KnownWideKind(static_cast<std::uint8_t>(k)))
            return {std::nullopt,
                    {WideFault::Newer, "its text has elements of kind " + GroupedNumber(k) +
                                           ", which this reader does not know"}};
    }

    // These have to be in place before ReadFields and ReadIndex run, as both check against them.
    image.LineCount = Long(h + WideLineCountOffset);
    image.TextBytes = Long(h + WideTextBytesOffset);
    std::size_t frames = Long(h + WideFrameCountOffset);
    std::size_t metaBytes = Long(h + WideMetaBytesOffset);
    if (image.LineCount == 0)
        return Refuse("it has no lines");
    if (image.LineCount > MaxWideLines)
        return Refuse("it has " + GroupedNumber(image.LineCount) + " lines, more than " +
                      GroupedNumber(MaxWideLines));
    if (image.TextBytes > MaxWideTextBytes)
        return Refuse("it has " + GroupedNumber(image.TextBytes) + " bytes of text, more than " +
                      GroupedNumber(MaxWideTextBytes));
    if (image.TextBytes < image.LineCount)
        return Refuse("it has " + GroupedNumber(image.LineCount) + " lines in " +
                      GroupedNumber(image.TextBytes) + " bytes of text");
    // A frame holds at least one line, so there cannot be more frames than lines.
    if (frames == 0 || frames > MaxWideFrames || frames > image.LineCount)
        return Refuse("it has " + GroupedNumber(frames) + " frames, outside 1 to " +
                      GroupedNumber(std::min<std::size_t>(MaxWideFrames, image.LineCount)));
    // What remains of the bytes at hand, not of the whole image: a head shorter than WideHeadBytes
    // gives is refused by the two tests below. Comparing with what is left, instead of adding
    // sizes up, avoids overflow.
    std::size_t left = bytes.size() - WideHeaderSize;
    if (metaBytes > left)
        return Refuse("its fields (" + GroupedNumber(metaBytes) +
                      " bytes) pass the end of the image");
    left -= metaBytes;
    if (frames > left / WideIndexEntrySize)
        return Refuse("its index of " + GroupedNumber(frames) +
                      " frames passes the end of the image");

    // The reader sees the fields block alone, so a false length inside it cannot run on into the
    // index.
    FieldReader fields{bytes.subspan(WideHeaderSize, metaBytes)};
    if (std::optional<std::string> fault = ReadFields(fields, image))
        return Refuse(*fault);
    std::size_t indexStart = WideHeaderSize + metaBytes;
    std::size_t framesStart = indexStart + frames * WideIndexEntrySize;
    if (std::optional<std::string> fault =
            ReadIndex(bytes.subspan(indexStart, frames * WideIndexEntrySize), image, framesStart))
        return Refuse(*fault);
    return {std::move(image), {}};
}

WideFrameRead DecodeWideFrame(const WideImage& image, std::size_t k) {
    if (k >= image.Frames.size())
        return {std::nullopt, Damaged("it has no " + FrameName(k))};
    const WideFrame& frame = image.Frames[k];
    // An image read from its head alone does not hold its frames. Their compressed bytes must then
    // be fetched and handed to the overload below, as WideFrameCache does.
    if (frame.Offset + std::size_t{frame.CompressedBytes} > image.Bytes.size())
        return {std::nullopt, Damaged(FrameName(k) + " was not read")};
    return DecodeWideFrame(image, k, image.Bytes.subspan(frame.Offset, frame.CompressedBytes));
}

// Checks the zstd frame from outside, decodes it, then splits and checks its lines. A frame that
// comes back has exactly LineCount line starts and text that finishes with a line end;
// WideFrameLine relies on both.
WideFrameRead DecodeWideFrame(const WideImage& image, std::size_t k,
                              std::span<const std::uint8_t> compressed) {
    if (k >= image.Frames.size())
        return {std::nullopt, Damaged("it has no " + FrameName(k))};
    const WideFrame& frame = image.Frames[k];
    std::string name = FrameName(k);
    if (compressed.size() != frame.CompressedBytes)
        return {std::nullopt, Damaged(name + " was not read whole")};
    const std::uint8_t* source = compressed.data();
    std::size_t sourceBytes = frame.CompressedBytes;

    // The frame must state the size the index gives, and be one zstd frame exactly.
    unsigned long long content = ZSTD_getFrameContentSize(source, sourceBytes);
    // zstd gives both special answers as very large numbers, so they are sorted out before the
    // comparison with the index, which would otherwise report them as sizes.
    if (content == ZSTD_CONTENTSIZE_ERROR)
        return {std::nullopt, Damaged(name + " is not a zstd frame")};
    if (content == ZSTD_CONTENTSIZE_UNKNOWN)
        return {std::nullopt, Damaged(name + " does not state its size")};
    if (content != frame.DecodedBytes)
        return {std::nullopt,
                Damaged(name + " states " + GroupedNumber(content) +
                        " bytes where the index gives " + GroupedNumber(frame.DecodedBytes))};
    // Finds where the first zstd frame ends. ZSTD_decompressDCtx would go on to decode further
    // frames standing behind it, so anything but one frame filling the source is refused.
    std::size_t whole = ZSTD_findFrameCompressedSize(source, sourceBytes);
    if (ZSTD_isError(whole) || whole != sourceBytes)
        return {std::nullopt, Damaged(name + " is not one whole zstd frame of " +
                                      GroupedNumber(sourceBytes) + " bytes")};

    WideFrameText text;
    // ReadIndex has held DecodedBytes to MaxWideFrameBytes, which bounds this allocation.
    text.Text.resize(frame.DecodedBytes);
    ZSTD_DCtx* context = ZSTD_createDCtx();
    if (context == nullptr)
        return {std::nullopt, Damaged(name + " cannot be decoded: no memory")};
    // The whole frame goes into a buffer of its stated size; a window beyond that is refused.
    ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, 20);
    std::size_t got =
        ZSTD_decompressDCtx(context, text.Text.data(), text.Text.size(), source, sourceBytes);
    // Freed before the result is examined, so none of the returns below has to do it.
    ZSTD_freeDCtx(context);
    if (ZSTD_isError(got)) {
        if (ZSTD_getErrorCode(got) == ZSTD_error_dstSize_tooSmall)
            return {std::nullopt, Damaged(name + " decodes to more than its " +
                                          GroupedNumber(frame.DecodedBytes) + " bytes")};
        return {std::nullopt,
                Damaged(name + " does not decode: " + std::string(ZSTD_getErrorName(got)))};
    }
    if (got != frame.DecodedBytes)
        return {std::nullopt, Damaged(name + " decodes to " + GroupedNumber(got) + " bytes, not " +
                                      GroupedNumber(frame.DecodedBytes))};

    // Writing E for the line end, the text "abEcE" gives the starts 0 and 3.
    text.LineStarts.reserve(frame.LineCount);
    std::string_view all = text.Text;
    std::size_t start = 0;
    while (start < all.size()) {
        // Tested before the next line is taken, so a surplus line is refused without being checked
        // or stored.
        if (text.LineStarts.size() == frame.LineCount)
            return {std::nullopt, Damaged(name + " holds more lines than the " +
                                          GroupedNumber(frame.LineCount) + " its index gives")};
        std::size_t end = all.find(static_cast<char>(WideLineEnd), start);
        std::uint32_t n = frame.FirstLine + static_cast<std::uint32_t>(text.LineStarts.size());
        // The last line needs its end as well: "abEc" is refused, not read as two lines.
        if (end == std::string_view::npos)
            return {std::nullopt, Damaged("line " + GroupedNumber(n) + " has no end in " + name)};
        if (std::optional<WideProblem> problem =
                CheckWideLine(all.substr(start, end - start), image.KindsUsed)) {
            // Only the text changes; the kind of fault is kept, so an element from a newer format
            // is still reported as newer.
            problem->What = "line " + GroupedNumber(n) + " " + problem->What;
            return {std::nullopt, std::move(*problem)};
        }
        text.LineStarts.push_back(static_cast<std::uint32_t>(start));
        start = end + 1;
    }
    // The loop has refused any surplus, so a difference here means too few lines.
    if (text.LineStarts.size() != frame.LineCount)
        return {std::nullopt, Damaged(name + " holds " + GroupedNumber(text.LineStarts.size()) +
                                      " lines, not " + GroupedNumber(frame.LineCount))};
    return {std::move(text), {}};
}

std::size_t WideFrameOfLine(const WideImage& image, std::uint32_t n) {
    auto after = std::upper_bound(
        image.Frames.begin(), image.Frames.end(), n,
        [](std::uint32_t line, const WideFrame& frame) { return line < frame.FirstLine; });
    return after == image.Frames.begin()
               ? 0
               : static_cast<std::size_t>(after - image.Frames.begin()) - 1;
}

// Line n must lie in this frame, and text must be a frame that DecodeWideFrame accepted. A line
// stops one byte before the next start, which leaves out its line end: in "abEcE" the first line
// is bytes 0 and 1, and the last one stops at size 5 - 1 = 4. The view points into text.
std::string_view WideFrameLine(const WideFrame& frame, const WideFrameText& text, std::uint32_t n) {
    std::size_t i = n - frame.FirstLine;
    std::size_t start = text.LineStarts[i];
    std::size_t end =
        i + 1 < text.LineStarts.size() ? text.LineStarts[i + 1] - 1 : text.Text.size() - 1;
    return std::string_view(text.Text).substr(start, end - start);
}

namespace {

// The characters of a run: UTF-8 without controls. Adds their columns to columns.
std::optional<std::string> CheckCharacters(std::string_view text, std::size_t& columns) {
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<std::uint8_t>(text[i]);
        // Printable ASCII is one column a byte and skips the decoder. 0x7F is kept out, so that it
        // reaches the control test below.
        if (byte >= 0x20 && byte < 0x7F) {
            ++columns;
            ++i;
            continue;
        }
        char32_t code = 0;
        std::size_t length = DecodeUtf8(text, i, code);
        if (length == 0)
            return "holds a byte that is not UTF-8 at byte " + GroupedNumber(i + 1);
        if (code < 0x20 || (code >= 0x7F && code < 0xA0))
            return "holds the control character " + std::to_string(static_cast<unsigned>(code)) +
                   " at byte " + GroupedNumber(i + 1);
        // A negative width counts as 0; cast as it is, it would turn into a huge number of
        // columns.
        columns += static_cast<std::size_t>(std::max(0, CharWidth(code)));
        i += length;
    }
    return std::nullopt;
}

} // namespace

// Takes a line without its line end and goes through it as runs of characters with elements
// between them. A null kindsUsed leaves out the comparison with the header's set. The messages
// start with a verb, for the caller to name the line.
std::optional<WideProblem> CheckWideLine(std::string_view line, const std::uint8_t* kindsUsed) {
    if (line.size() > MaxWideLineBytes)
        return Damaged("is " + GroupedNumber(line.size()) + " bytes, more than " +
                       GroupedNumber(MaxWideLineBytes));
    std::size_t columns = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t element = line.find(static_cast<char>(WideElementByte), i);
        std::size_t runEnd = element == std::string_view::npos ? line.size() : element;
        if (std::optional<std::string> fault = CheckCharacters(line.substr(i, runEnd - i), columns))
            return Damaged(std::move(*fault));
        if (element == std::string_view::npos)
            break;
        if (element + 1 >= line.size())
            return Damaged("ends inside an element");
        auto kindByte = static_cast<std::uint8_t>(line[element + 1]);
        if (kindByte < WideKindBase + 1 || kindByte > WideKindBase + LastWideKind)
            return Damaged("holds an element of no kind (byte " + std::to_string(kindByte) +
                           ") at byte " + GroupedNumber(element + 2));
        auto kind = static_cast<std::uint8_t>(kindByte - WideKindBase);
        // Comes before the test for unknown kinds. An image accepted by ReadWideImage lists no
        // unknown kind, so with its set such an element is damage; the "newer" answer below is for
        // calls without a set.
        if (kindsUsed != nullptr && !InKindSet(kindsUsed, kind))
            return Damaged("holds an element of kind " + GroupedNumber(kind) +
                           ", which the header does not list");
        if (!KnownWideKind(kind))
            return WideProblem{WideFault::Newer, "holds an element of kind " + GroupedNumber(kind) +
                                                     ", which this reader does not know"};
        i = element + 2;
        // A flat eight columns wherever the tab stands, not the distance to the next tab stop.
        if (kind == static_cast<std::uint8_t>(WideKind::Tab))
            columns += 8;
        if (kind >= FirstPayloadKind) {
            // A payload runs to the next element byte, so it cannot contain that byte itself.
            std::size_t end = line.find(static_cast<char>(WideElementByte), i);
            if (end == std::string_view::npos)
                return Damaged("ends inside the payload of an element of kind " +
                               GroupedNumber(kind));
            if (end - i > MaxWidePayloadBytes)
                return Damaged("holds a payload of " + GroupedNumber(end - i) +
                               " bytes, more than " + GroupedNumber(MaxWidePayloadBytes));
            // The payload must be clean text too, but it does not show in the line, so its columns
            // are counted apart and dropped.
            std::size_t ignored = 0;
            if (std::optional<std::string> fault =
                    CheckCharacters(line.substr(i, end - i), ignored))
                return Damaged("has a payload that " + *fault);
            i = end + 1;
        }
    }
    // Widths are added up over all the runs and tabs before this test, so the message gives the
    // full width of the line.
    if (columns > MaxWideLineColumns)
        return Damaged("is " + GroupedNumber(columns) + " columns wide, more than " +
                       GroupedNumber(MaxWideLineColumns));
    return std::nullopt;
}

// For text without elements. Bounds the columns alone; the length in bytes is bounded where
// FieldReader reads the string. The message lacks its subject, which ReadField puts in front.
std::optional<std::string> CheckWideField(std::string_view text, std::size_t maxColumns) {
    std::size_t columns = 0;
    if (std::optional<std::string> fault = CheckCharacters(text, columns))
        return fault;
    if (columns > maxColumns)
        return "is " + GroupedNumber(columns) + " columns wide, more than " +
               GroupedNumber(maxColumns);
    return std::nullopt;
}

std::size_t WideColumns(std::string_view text) {
    std::size_t columns = 0;
    // The fault is ignored on purpose of the count: for text that fails the check, the result is
    // the columns before the first bad character.
    CheckCharacters(text, columns);
    return columns;
}

// Takes one run or one element off the front of rest; calling it until rest is empty walks the
// line. It tests no bounds, so rest must not be empty and must come from a line that passes
// CheckWideLine.
WideElement NextWideElement(std::string_view& rest) {
    WideElement element;
    if (static_cast<std::uint8_t>(rest[0]) != WideElementByte) {
        // When no element follows, find gives npos and the minimum makes the run reach to the end
        // of rest.
        std::size_t end = std::min(rest.find(static_cast<char>(WideElementByte)), rest.size());
        element.Text = rest.substr(0, end);
        rest.remove_prefix(end);
        return element;
    }
    auto kind = static_cast<std::uint8_t>(static_cast<std::uint8_t>(rest[1]) - WideKindBase);
    element.Kind = static_cast<WideKind>(kind);
    rest.remove_prefix(2);
    if (kind >= FirstPayloadKind) {
        std::size_t end = rest.find(static_cast<char>(WideElementByte));
        element.Text = rest.substr(0, end);
        // Drops the payload together with its closing element byte, which CheckWideLine has made
        // sure is there.
        rest.remove_prefix(end + 1);
    }
    return element;
}

// Writes the form that NextWideElement reads. Nothing is checked: a payload holding the element
// byte would end early when read back, and a payload for a kind below FirstPayloadKind is left
// out.
void AppendWideElement(std::string& line, WideKind kind, std::string_view payload) {
    auto k = static_cast<std::uint8_t>(kind);
    line += static_cast<char>(WideElementByte);
    line += static_cast<char>(WideKindBase + k);
    if (k >= FirstPayloadKind) {
        line += payload;
        line += static_cast<char>(WideElementByte);
    }
}

// Slots are found by frame number alone, so a cache must serve a single image. The frame pointer
// it gives is good until a later call has to decode another frame, which may reuse the slot.
WideFrameCache::Lookup WideFrameCache::Get(const WideImage& image, std::size_t k) {
    ++Clock_;
    for (Slot& slot : Slots_) {
        if (slot.Frame == k) {
            slot.LastUse = Clock_;
            return {&slot.Text, std::nullopt};
        }
    }
    WideFrameRead read;
    // The range is tested before Frames is indexed; a k outside it goes to the other branch, where
    // DecodeWideFrame reports it.
    if (Fetch_ && k < image.Frames.size()) {
        if (std::optional<std::string> fault = Fetch_(image.Frames[k], Fetched_))
            return {nullptr, WideProblem{WideFault::Damaged, *fault}};
        read = DecodeWideFrame(image, k, Fetched_);
    } else {
        read = DecodeWideFrame(image, k);
    }
    // Counts failed decodes as well, but neither hits nor frames that could not be fetched.
    ++Decodes_;
    // Returns before a slot is chosen, so a bad frame pushes out no good one and is tried afresh
    // the next time.
    if (!read.Frame)
        return {nullptr, std::move(read.Problem)};
    Slot* slot = nullptr;
    if (Slots_.size() < Capacity_) {
        slot = &Slots_.emplace_back();
    } else {
        // With all slots taken, the one used longest ago gives way: of last uses 7, 3 and 9, the
        // slot with 3. This needs at least one slot, so Capacity_ must not be 0.
        slot = &*std::min_element(Slots_.begin(), Slots_.end(), [](const Slot& a, const Slot& b) {
            return a.LastUse < b.LastUse;
        });
    }
    slot->Frame = k;
    slot->LastUse = Clock_;
    slot->Text = std::move(*read.Frame);
    return {&slot->Text, std::nullopt};
}

WideFrameCache::LineLookup WideFrameCache::Line(const WideImage& image, std::uint32_t n) {
    // WideFrameOfLine would give some frame even for a line outside the document, and
    // WideFrameLine would then index past its line starts.
    if (n == 0 || n > image.LineCount)
        return {{}, Damaged("it has no line " + GroupedNumber(n))};
    std::size_t k = WideFrameOfLine(image, n);
    Lookup lookup = Get(image, k);
    if (lookup.Frame == nullptr)
        return {{}, std::move(lookup.Problem)};
    return {WideFrameLine(image.Frames[k], *lookup.Frame, n), std::nullopt};
}

// Decodes each frame for its checks alone and stops at the first problem. The image must hold all
// its bytes: one read from its head alone fails here with a frame that "was not read".
std::optional<WideProblem> CheckWideText(const WideImage& image) {
    for (std::size_t k = 0; k < image.Frames.size(); ++k) {
        WideFrameRead read = DecodeWideFrame(image, k);
        if (!read.Frame)
            return std::move(read.Problem);
    }
    return std::nullopt;
}

} // namespace tome
