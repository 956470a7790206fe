// Line expansion and section bounds, straight from the stored bytes.
#include "document/line_access.h"

#include <algorithm>
#include <cstring>

namespace tome {

// Turns stored body lines into text and finds the lines where a section begins and ends.
// ExpandLine steps a decoder element by element and can keep style codes, while ExpandLineFast
// copies from tables that ExpansionsOf prepares for one image. Both, like LineHoldsAny, start from
// DecodeStoredLine, which settles whether the line is literal. The decoder keeps a pointer to the
// image, which must outlive it.
LineDecoder DecodeStoredLine(const DocumentImage& image, std::uint16_t n) {
    LineDecoder line;
    line.Image = &image;
    line.P = LineStart(image, n);
    line.Packing = PackingOn(image);
    // The mark counts only with packing on, and is then stepped over; otherwise a first byte of 1
    // stays part of the line.
    line.LiteralLine = line.Packing && image.Body[line.P] == LiteralMark;
    if (line.LiteralLine)
        ++line.P;
    return line;
}

void ExpandLine(const DocumentImage& image, std::uint16_t n, LineBuffer& result, bool keepStyles) {
    // Clearing first means a line number out of range leaves an empty result, not the previous
    // line.
    result.Clear();
    if (n == 0 || n > LineCount(image))
        return;
    // Validation guarantees a carriage return before the end of the body.
    for (LineDecoder line = DecodeStoredLine(image, n); !line.AtEnd() && !result.Full();
         line.Next()) {
        LineElementKind kind = line.Kind();
        if (kind == LineElementKind::Style) {
            if (keepStyles)
                result.Append(line.Byte());
        } else if (kind != LineElementKind::Mark) {
            result.Append(line.Text());
        }
    }
}

LineExpansions ExpansionsOf(const DocumentImage& image) {
    LineExpansions expansions;
    // One byte can stand for different text in a literal line and a phrased one, hence two tables.
    // They hold this image's phrases and must be built again if those change.
    for (bool literal : {false, true}) {
        LineDecoder line;
        line.Image = &image;
        line.Packing = PackingOn(image);
        line.LiteralLine = literal;
        ByteExpansions& table = literal ? expansions.Literal : expansions.Phrased;
        for (std::size_t c = 0; c < 256; ++c) {
            auto byte = static_cast<std::uint8_t>(c);
            std::string_view text = line.TextOf(byte);
            table.Text[c].fill(' ');
            std::copy(text.begin(), text.end(), table.Text[c].begin());
            table.Length[c] = static_cast<std::uint8_t>(text.size());
        }
    }
    return expansions;
}

std::size_t ExpandLineFast(const DocumentImage& image, const LineExpansions& expansions,
                           std::uint16_t n, ExpandedLine& out) {
    if (n == 0 || n > LineCount(image))
        return 0;
    LineDecoder line = DecodeStoredLine(image, n);
    const ByteExpansions& table = line.LiteralLine ? expansions.Literal : expansions.Phrased;
    const std::uint8_t* body = image.Body;
    std::size_t length = 0;
    // Validation guarantees a carriage return before the end of the body.
    for (std::size_t p = line.P; p < image.BodyLength && body[p] != CarriageReturn; ++p) {
        std::uint8_t c = body[p];
        // Eight bytes are copied whatever the length, and the next copy overwrites the surplus: 3
        // characters at 10 fill 10 to 17, then writing resumes at 13. A copy can start as late as
        // 254, so out needs room for 262 bytes, and only the returned length is text.
        std::memcpy(out.data() + length, table.Text[c].data(), 8);
        length += table.Length[c];
        if (length >= LineCapacity)
            return LineCapacity;
    }
    return length;
}

bool LineHoldsAny(const DocumentImage& image, std::uint16_t n, const StoredByteSets& sets) {
    if (n == 0 || n > LineCount(image))
        return false;
    LineDecoder line = DecodeStoredLine(image, n);
    // Stored bytes are tested, not their expansion, so a phrase containing a wanted character is
    // found only if its code is in the Phrased set.
    const std::array<bool, 256>& set = line.LiteralLine ? sets.Literal : sets.Phrased;
    for (std::size_t p = line.P; p < image.BodyLength && image.Body[p] != CarriageReturn; ++p) {
        if (set[image.Body[p]])
            return true;
    }
    return false;
}

std::uint16_t SectionFirstLine(const DocumentImage& image, std::uint16_t firstShownLine) {
    std::size_t k = SectionCount(image);
    if (k > 0 && firstShownLine < SectionStart(image, 1))
        return SectionStart(image, 1);
    for (std::size_t j = 1; j < k; ++j) {
        if (SectionStart(image, j) <= firstShownLine && firstShownLine < SectionStart(image, j + 1))
            return SectionStart(image, j);
    }
    return k > 0 ? SectionStart(image, k) : 1;
}

std::uint16_t SectionLastLine(const DocumentImage& image, std::uint16_t firstShownLine) {
    std::size_t k = SectionCount(image);
    if (k > 0 && firstShownLine < SectionStart(image, 1))
        return k > 1 ? static_cast<std::uint16_t>(SectionStart(image, 2) - 1) : LineCount(image);
    for (std::size_t j = 1; j < k; ++j) {
        if (SectionStart(image, j + 1) > firstShownLine)
            return static_cast<std::uint16_t>(SectionStart(image, j + 1) - 1);
    }
    return LineCount(image);
}

} // namespace tome
