// The wide image's writing side: checks the document as the reader will, then lays out the
// header, the fields, the index and the compressed frames.
#include "packing/wide_image_writer.h"

#include "document/wide_image.h"

#include <utf8proc.h>
#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tome {

namespace {

// Line number 0 ties a message to the document as a whole; faults in one text line carry that
// line's number, counted from 1.
Diagnostic Whole(std::string message) {
    return {0, std::move(message)};
}

// Least significant byte first: 0x1234 goes out as 34 12.
void PutWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Four bytes, least significant first. Bits above the 32nd are dropped without notice, so a value
// must fit 32 bits before it gets here.
void PutLong(std::vector<std::uint8_t>& out, std::size_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// Overwrites four bytes already in out and never grows it, so at + 4 must not pass out.size(). It
// fills in sizes that PutLong first wrote as 0.
void SetLong(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// The length in front counts bytes, not characters, and is cut to 16 bits; WriteWideImage
// therefore runs CheckField on each field before any is put out.
void PutText(std::vector<std::uint8_t>& out, std::string_view text) {
    PutWord(out, static_cast<std::uint16_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Whether text (UTF-8, checked) is in NFC; ASCII always is.
bool IsComposed(std::string_view text) {
    // Spares plain text the allocation and mapping below. Empty text also ends here, since all_of
    // is true of an empty range.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    // utf8proc allocates the result, which this function must free; the pointer stays null when
    // the mapping fails.
    utf8proc_uint8_t* composed = nullptr;
    utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &composed,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // The length is tested first: a negative one is an error code, and then composed must not be
    // read. A failed mapping so counts as not composed. An e followed by U+0301 takes 3 bytes but
    // composes to 2, so it fails on length alone.
    bool same = length >= 0 && static_cast<std::size_t>(length) == text.size() &&
                std::memcmp(composed, text.data(), text.size()) == 0;
    std::free(composed);
    return same;
}

// Returns the fault as the end of a sentence, such as "is 70,000 bytes, more than ...", and the
// caller puts the field's name before it. The byte count comes first because it is cheapest and
// bounds the work of the other two; IsComposed comes last because it expects text already checked.
std::optional<std::string> CheckField(std::string_view text, std::size_t maxColumns) {
    if (text.size() > MaxWideFieldBytes)
        return "is " + GroupedNumber(text.size()) + " bytes, more than " +
               GroupedNumber(MaxWideFieldBytes);
    if (std::optional<std::string> fault = CheckWideField(text, maxColumns))
        return fault;
    if (!IsComposed(text))
        return std::string("is not in Unicode's composed form (NFC)");
    return std::nullopt;
}

// Stops at the first fault. The code that lays out the image narrows counts and lengths without
// testing them again, so a limit loosened here must still fit the stored width.
std::optional<Diagnostic> CheckFields(const WideDocument& document) {
    if (std::optional<std::string> fault = CheckField(document.Title, MaxWideTitleColumns))
        return Whole("the title " + *fault);
    if (document.Scheme > MaxWideScheme)
        return Whole("the colour scheme is " + GroupedNumber(document.Scheme) + ", more than " +
                     GroupedNumber(MaxWideScheme));
    if (document.Margin > MaxWideMargin)
        return Whole("the left margin is " + GroupedNumber(document.Margin) + ", more than " +
                     GroupedNumber(MaxWideMargin));
    if (document.OutputRights > MaxWideOutputRights)
        return Whole("the output rights are " + GroupedNumber(document.OutputRights) +
                     ", more than " + GroupedNumber(MaxWideOutputRights));
    // Unlike the scheme, margin and output rights, the menu style starts at 1, so 0 is refused.
    if (document.MenuStyle < 1 || document.MenuStyle > MaxWideMenuStyle)
        return Whole("the menu style is " + GroupedNumber(document.MenuStyle) + ", outside 1 to " +
                     GroupedNumber(MaxWideMenuStyle));
    // The count is stored in a single byte, so this limit must stay below 256; the same goes for
    // the info lines.
    if (document.Headings.size() > MaxWideHeadings)
        return Whole("the menu has " + GroupedNumber(document.Headings.size()) +
                     " headings, more than " + GroupedNumber(MaxWideHeadings));
    for (std::size_t k = 0; k < document.Headings.size(); ++k) {
        if (std::optional<std::string> fault =
                CheckField(document.Headings[k], MaxWideHeadingColumns))
            return Whole("menu heading " + GroupedNumber(k + 1) + " " + *fault);
    }
    if (document.Info.size() > MaxWideInfoLines)
        return Whole("the document has " + GroupedNumber(document.Info.size()) +
                     " info lines, more than " + GroupedNumber(MaxWideInfoLines));
    for (std::size_t i = 0; i < document.Info.size(); ++i) {
        if (std::optional<std::string> fault = CheckField(document.Info[i], MaxWideInfoColumns))
            return Whole("info line " + GroupedNumber(i + 1) + " " + *fault);
    }
    if (document.Sections.size() > MaxWideSections)
        return Whole("the document has " + GroupedNumber(document.Sections.size()) +
                     " sections, more than " + GroupedNumber(MaxWideSections));
    // Starts are line numbers from 1 and must strictly rise. Starts of 1, 5, 5 fail at section 3,
    // which does not start after section 2. A start of 0 is refused before the comparison, so the
    // message never speaks of a section 0.
    std::uint32_t previous = 0;
    for (std::size_t k = 0; k < document.Sections.size(); ++k) {
        std::uint32_t start = document.Sections[k];
        if (start == 0 || start > document.Lines.size())
            return Whole("section " + GroupedNumber(k + 1) + " starts at line " +
                         GroupedNumber(start) + ", outside the document");
        if (start <= previous)
            return Whole("section " + GroupedNumber(k + 1) + " does not start after section " +
                         GroupedNumber(k));
        previous = start;
    }
    if (document.Menu.size() > MaxWideMenuEntries)
        return Whole("the menu has " + GroupedNumber(document.Menu.size()) +
                     " entries, more than " + GroupedNumber(MaxWideMenuEntries));
    // Starting both at 0 makes the first entry stand at level 1 and lead to section 1 or later.
    std::uint32_t previousSection = 0;
    std::uint8_t previousLevel = 0;
    for (std::size_t k = 0; k < document.Menu.size(); ++k) {
        const WideMenuItem& item = document.Menu[k];
        std::string name = "menu entry " + GroupedNumber(k + 1);
        // A level may go down by one step at a time but come back up by any number: 1, 2, 3, 1
        // passes, while 1, 3 fails at the second entry.
        if (item.Level < 1 || item.Level > MaxWideMenuLevel || item.Level > previousLevel + 1)
            return Whole(name + " is at level " + GroupedNumber(item.Level) +
                         ", where the entry before it allows 1 to " +
                         GroupedNumber(std::min<std::size_t>(previousLevel + 1, MaxWideMenuLevel)));
        // Sections must strictly rise from entry to entry, so no two entries share one, though a
        // section may have no entry.
        if (item.Section <= previousSection || item.Section > document.Sections.size())
            return Whole(name + " leads to section " + GroupedNumber(item.Section) +
                         ", not one after the entry before it among the " +
                         GroupedNumber(document.Sections.size()) + " sections");
        if (item.Label.empty())
            return Whole(name + " has no label");
        if (std::optional<std::string> fault = CheckField(item.Label, MaxWideLabelColumns))
            return Whole(name + " " + *fault);
        previousSection = item.Section;
        previousLevel = item.Level;
    }
    return std::nullopt;
}

// Checks line n as the reader will and adds the kinds of its elements to kinds.
std::optional<Diagnostic> CheckLine(std::string_view line, std::size_t n, std::uint8_t* kinds) {
    // The whole line is checked before the walk below splits it into elements.
    if (std::optional<WideProblem> problem = CheckWideLine(line, nullptr))
        return Diagnostic{n, "the line " + problem->What};
    std::string_view rest = line;
    while (!rest.empty()) {
        WideElement element = NextWideElement(rest);
        auto k = static_cast<std::size_t>(element.Kind);
        if (element.Kind == WideKind::Text) {
            // Each run of text is tested alone, so the bytes of other elements never reach
            // utf8proc.
            if (!IsComposed(element.Text))
                return Diagnostic{n, "the line is not in Unicode's composed form (NFC)"};
        } else {
            // One bit for each kind: kind 10 sets bit 2 of byte 1. Bits are only added, so the set
            // grows over all the lines; text itself sets none.
            kinds[k >> 3] = static_cast<std::uint8_t>(kinds[k >> 3] | 1u << (k & 7));
        }
    }
    return std::nullopt;
}

// Lets unique_ptr free the context on every return, the error returns in the frame loop included.
struct ContextFree {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};

} // namespace

std::optional<Diagnostic> WriteWideImage(const WideDocument& document,
                                         const WideWriteOptions& options,
                                         WrittenWideImage& written) {
    // Clears what an earlier call left, so a refused document leaves written empty.
    written = {};
    if (document.Lines.empty())
        return Whole("the document has no lines");
    if (document.Lines.size() > MaxWideLines)
        return Whole("the document has " + GroupedNumber(document.Lines.size()) +
                     " lines, more than " + GroupedNumber(MaxWideLines));
    // A frame takes whole lines until it reaches its size, so the last one can overshoot. At most
    // FrameTextBytes - 1 bytes stand before that line, which adds its own bytes and a line end;
    // keeping MaxWideLineBytes in reserve holds the sum within MaxWideFrameBytes.
    if (options.FrameTextBytes == 0 ||
        options.FrameTextBytes > MaxWideFrameBytes - MaxWideLineBytes)
        return Whole("a frame of " + GroupedNumber(options.FrameTextBytes) +
                     " bytes of text is outside 1 to " +
                     GroupedNumber(MaxWideFrameBytes - MaxWideLineBytes));
    if (std::optional<Diagnostic> fault = CheckFields(document))
        return fault;

    std::uint8_t kinds[WideKindSetSize] = {};
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < document.Lines.size(); ++i) {
        if (std::optional<Diagnostic> fault = CheckLine(document.Lines[i], i + 1, kinds))
            return fault;
        // The extra byte is the line end that the frames store after each line, so this total
        // equals the decoded size of all frames together.
        textBytes += document.Lines[i].size() + 1;
        if (textBytes > MaxWideTextBytes)
            return Diagnostic{i + 1, "the text passes " + GroupedNumber(MaxWideTextBytes) +
                                         " bytes at this line"};
    }

    // The last frame: the fewest lines at the end that reach the edge size, the first line
    // left to the first frame. The lines before it never join it, so it stays small whatever
    // the frames before it hold.
    std::size_t edge = options.EdgeFrameTextBytes == 0
                           ? options.FrameTextBytes
                           : std::min(options.EdgeFrameTextBytes, options.FrameTextBytes);
    // When the edge size is no smaller, or all the text fits one frame, lastStart stays at the
    // line count and no frame is treated as the last one.
    bool edges = edge < options.FrameTextBytes && textBytes > options.FrameTextBytes;
    std::size_t lastStart = document.Lines.size();
    for (std::size_t tail = 0; edges && lastStart > 1 && tail < edge;)
        tail += document.Lines[--lastStart].size() + 1;

    // The frames: lines back to back until a frame passes its size, each compressed alone.
    std::unique_ptr<ZSTD_CCtx, ContextFree> context(ZSTD_createCCtx());
    if (!context)
        return Whole("zstd has no memory for compressing");
    // Levels of 0 and below become 1, so zstd's own meanings for them do not apply.
    int level = std::clamp(options.Level, 1, ZSTD_maxCLevel());
    // These settings stay with the context for every ZSTD_compress2 call, so they are made once,
    // before the loop.
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_contentSizeFlag, 1);
    std::vector<WideFrame> frames;
    std::vector<std::uint8_t> compressed;
    std::string text;
    std::size_t first = 0;
    // Each pass takes at least one line, because first is below end and size is at least 1; that
    // is what makes the loop finish.
    while (first < document.Lines.size()) {
        // The last frame holds the rest: fewer than edge bytes and one line.
        bool lastFrame = first >= lastStart;
        std::size_t end = lastFrame ? document.Lines.size() : lastStart;
        // The last frame gets the format's full limit so that it surely takes all the remaining
        // lines; the bound on FrameTextBytes above ensures they fit.
        std::size_t size = lastFrame                 ? MaxWideFrameBytes
                           : edges && frames.empty() ? edge
                                                     : options.FrameTextBytes;
        text.clear();
        std::size_t last = first;
        // The size is tested before a line is added, so lines are never split: with a size of 100,
        // two lines of 60 bytes make a frame of 120.
        while (last < end && text.size() < size) {
            text += document.Lines[last];
            text += static_cast<char>(WideLineEnd);
            ++last;
        }
        if (frames.size() == MaxWideFrames)
            return Whole("the text needs more than " + GroupedNumber(MaxWideFrames) + " frames");
        // Kept as an offset, not a pointer, since resize may move the buffer. The room added is
        // zstd's worst case and is trimmed to the real size after compressing.
        std::size_t at = compressed.size();
        compressed.resize(at + ZSTD_compressBound(text.size()));
        std::size_t packed = ZSTD_compress2(context.get(), compressed.data() + at,
                                            compressed.size() - at, text.data(), text.size());
        if (ZSTD_isError(packed))
            return Whole(std::string("zstd cannot compress the text: ") +
                         ZSTD_getErrorName(packed));
        compressed.resize(at + packed);
        // FirstLine counts from 1 while first counts from 0. The offset is relative to the
        // compressed data until the index is written.
        frames.push_back({static_cast<std::uint32_t>(first + 1),
                          static_cast<std::uint32_t>(last - first), static_cast<std::uint32_t>(at),
                          static_cast<std::uint32_t>(packed),
                          static_cast<std::uint32_t>(text.size())});
        first = last;
    }

    std::vector<std::uint8_t>& out = written.Bytes;
    out.insert(out.end(), WideMagic, WideMagic + WideMagicSize);
    PutWord(out, WideFormatVersion);
    out.push_back(document.Scheme);
    out.push_back(document.Margin);
    out.push_back(document.OutputRights);
    out.push_back(document.MenuStyle);
    out.insert(out.end(), kinds, kinds + WideKindSetSize);
    PutLong(out, document.Lines.size());
    PutLong(out, textBytes);
    PutLong(out, frames.size());
    PutLong(out, 0); // the fields' size, set below
    PutLong(out, 0); // the image's size, set below

    // Marks where the fields begin, so that their size can be measured once they are all out.
    std::size_t fieldsStart = out.size();
    PutText(out, document.Title);
    out.push_back(static_cast<std::uint8_t>(document.Headings.size()));
    for (const std::string& heading : document.Headings)
        PutText(out, heading);
    out.push_back(static_cast<std::uint8_t>(document.Info.size()));
    for (const std::string& info : document.Info)
        PutText(out, info);
    PutLong(out, document.Sections.size());
    for (std::uint32_t start : document.Sections)
        PutLong(out, start);
    PutLong(out, document.Menu.size());
    for (const WideMenuItem& item : document.Menu) {
        out.push_back(item.Level);
        PutLong(out, item.Section);
        PutText(out, item.Label);
    }
    // Must come before the index is appended, or the index would count as part of the fields.
    SetLong(out, WideMetaBytesOffset, out.size() - fieldsStart);

    // The index holds absolute offsets, so its own size is reckoned before it is written. If the
    // fields end at 200 and three entries take 20 bytes each, the frames start at 260, and a frame
    // at offset 50 is listed at 310.
    std::size_t framesStart = out.size() + frames.size() * WideIndexEntrySize;
    if (framesStart + compressed.size() > MaxWideImageBytes) {
        // The header and fields are already in written.Bytes here, so they are cleared before the
        // error goes back.
        written = {};
        return Whole("the image would be " + GroupedNumber(framesStart + compressed.size()) +
                     " bytes, more than " + GroupedNumber(MaxWideImageBytes));
    }
    // Five longs per entry, which must add up to WideIndexEntrySize; otherwise framesStart, and
    // every offset with it, would be wrong.
    for (const WideFrame& frame : frames) {
        PutLong(out, frame.FirstLine);
        PutLong(out, frame.LineCount);
        PutLong(out, framesStart + frame.Offset);
        PutLong(out, frame.CompressedBytes);
        PutLong(out, frame.DecodedBytes);
    }
    out.insert(out.end(), compressed.begin(), compressed.end());
    // Set last, when the index and the frames are in and the size is final.
    SetLong(out, WideImageBytesOffset, out.size());
    written.TextBytes = textBytes;
    // Counts the frames alone, without the header, fields and index.
    written.CompressedBytes = compressed.size();
    written.Frames = frames.size();
    return std::nullopt;
}

} // namespace tome
