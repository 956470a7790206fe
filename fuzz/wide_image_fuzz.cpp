// The wide image's reading: header, fields, index, frames and the elements of every line,
// read whole and by its head with the frames fetched apart, which must agree. Bytes that
// begin with the magic number are read as an image; any others become the text of a one-frame
// image, so that the line checks see every kind of byte, and each of their lines, read as a
// text file's line, must make a line that the check accepts.
#include "document/text_line.h"
#include "document/wide_image.h"

#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace tome;

namespace {

void Put(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An image of one frame holding text (which ends with a line feed), every known kind listed.
std::vector<std::uint8_t> ImageOfText(const std::string& text) {
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    std::vector<std::uint8_t> frame(ZSTD_compressBound(text.size()));
    std::size_t size = ZSTD_compress(frame.data(), frame.size(), text.data(), text.size(), 1);
    if (ZSTD_isError(size))
        std::abort();
    frame.resize(size);
    constexpr std::size_t FieldBytes = 12; // an empty title and no headings, info, sections, menu
    std::vector<std::uint8_t> out(WideHeaderSize + FieldBytes + WideIndexEntrySize);
    std::memcpy(out.data(), WideMagic, WideMagicSize);
    Put(out, WideVersionOffset, WideFormatVersion, 2);
    out[WideMenuStyleOffset] = 1;
    for (std::uint8_t k = 1; k <= LastWideKind; ++k) {
        if (KnownWideKind(k))
            out[WideKindsUsedOffset + k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
    }
    Put(out, WideLineCountOffset, lines, 4);
    Put(out, WideTextBytesOffset, text.size(), 4);
    Put(out, WideFrameCountOffset, 1, 4);
    Put(out, WideMetaBytesOffset, FieldBytes, 4);
    std::size_t entry = WideHeaderSize + FieldBytes;
    Put(out, entry, 1, 4);
    Put(out, entry + 4, lines, 4);
    Put(out, entry + 8, out.size(), 4);
    Put(out, entry + 12, frame.size(), 4);
    Put(out, entry + 16, text.size(), 4);
    out.insert(out.end(), frame.begin(), frame.end());
    Put(out, WideImageBytesOffset, out.size(), 4);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    std::vector<std::uint8_t> made;
    if (!HasWideMagic(input)) {
        std::string text(reinterpret_cast<const char*>(data), size);
        for (std::string_view rest = text; !rest.empty();) {
            std::string_view line = rest.substr(0, rest.find('\n'));
            rest.remove_prefix(std::min(rest.size(), line.size() + 1));
            std::string shown;
            AppendTextLine(line, shown);
            if (CheckWideLine(shown, nullptr))
                std::abort();
        }
        text += '\n';
        made = ImageOfText(text);
        input = made;
    }
    WideImageRead read = ReadWideImage(input);
    // By its head alone, the image is accepted or refused just the same.
    std::optional<std::size_t> headBytes = WideHeadBytes(input);
    std::span<const std::uint8_t> head =
        input.first(headBytes ? std::min(*headBytes, input.size()) : input.size());
    WideImageRead headRead = ReadWideImage(head, input.size());
    if (headRead.Image.has_value() != read.Image.has_value())
        std::abort();
    if (!read.Image) {
        if (read.Problem.What.empty())
            std::abort();
        return 0;
    }
    const WideImage& image = *read.Image;
    if (image.Frames.empty() || image.Frames.size() > MaxWideFrames ||
        image.LineCount > MaxWideLines || image.Menu.size() > MaxWideMenuEntries ||
        image.SectionStarts.size() > MaxWideSections || image.Info.size() > MaxWideInfoLines)
        std::abort();
    for (const WideMenuEntry& entry : image.Menu) {
        if (entry.Section < 1 || entry.Section > image.SectionStarts.size() ||
            WideColumns(entry.Label) > MaxWideLabelColumns)
            std::abort();
    }
    if (WideColumns(image.Title) > MaxWideTitleColumns)
        std::abort();

    WideFrameCache cache(2);
    WideFrameCache fetched(2);
    fetched.FetchWith([&](const WideFrame& frame, std::vector<std::uint8_t>& bytes) {
        bytes.assign(input.begin() + frame.Offset,
                     input.begin() + frame.Offset + frame.CompressedBytes);
        return std::optional<std::string>();
    });
    for (std::uint32_t n = 1; n <= image.LineCount; ++n) {
        WideFrameCache::LineLookup line = cache.Line(image, n);
        WideFrameCache::LineLookup other = fetched.Line(*headRead.Image, n);
        if (line.Problem.has_value() != other.Problem.has_value() ||
            (!line.Problem && line.Line != other.Line))
            std::abort();
        if (line.Problem) {
            // A frame that does not decode is skipped whole.
            const WideFrame& frame = image.Frames[WideFrameOfLine(image, n)];
            n = frame.FirstLine + frame.LineCount - 1;
            continue;
        }
        if (line.Line.size() > MaxWideLineBytes || CheckWideLine(line.Line, image.KindsUsed))
            std::abort();
        std::size_t columns = 0;
        for (std::string_view rest = line.Line; !rest.empty();) {
            std::size_t before = rest.size();
            WideElement element = NextWideElement(rest);
            if (rest.size() >= before)
                std::abort();
            if (element.Kind == WideKind::Text)
                columns += WideColumns(element.Text);
            else if (!KnownWideKind(static_cast<std::uint8_t>(element.Kind)))
                std::abort();
            else if (element.Kind == WideKind::Tab)
                columns += 8;
        }
        if (columns > MaxWideLineColumns)
            std::abort();
    }
    if (cache.Decodes() > image.Frames.size())
        std::abort();
    return 0;
}
