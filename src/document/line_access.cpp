// Line expansion and section bounds, straight from the stored bytes.
#include "document/line_access.h"

namespace tome {

LineDecoder DecodeStoredLine(const DocumentImage& image, std::uint16_t n) {
    LineDecoder line;
    line.image = &image;
    line.p = LineStart(image, n);
    line.packing = PackingOn(image);
    line.literalLine = line.packing && image.body[line.p] == LiteralMark;
    if (line.literalLine)
        ++line.p;
    return line;
}

void ExpandLine(const DocumentImage& image, std::uint16_t n, LineBuffer& result, bool keepStyles) {
    result.Clear();
    if (n == 0 || n > LineCount(image))
        return;
    const std::uint8_t* body = image.body;
    std::size_t p = LineStart(image, n);
    bool packing = PackingOn(image);
    bool literalLine = packing && body[p] == LiteralMark;
    if (literalLine)
        ++p;
    // Validation guarantees a carriage return before the end of the body.
    for (; p < BodySize && body[p] != CarriageReturn && !result.Full(); ++p) {
        std::uint8_t c = body[p];
        if (c == TabByte)
            result.AppendRepeated(' ', 8);
        else if (packing && !literalLine && InCodeSet(image.phraseCodes, c))
            result.Append(Phrase(image, c));
        else if (keepStyles || !InCodeSet(image.styleCodes, c))
            result.Append(c);
    }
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
