// Looking up, expanding and bounding document lines; menu label normalisation.
#pragma once

#include "document/document_image.h"
#include "support/fixed_string.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tome {

using LineBuffer = FixedString<LineCapacity>;

// What one byte of a stored line stands for.
enum class LineElementKind : std::uint8_t { Character, Tab, Phrase, Style, Mark };

// Walks the elements of one stored line: the one decoder behind the line expansion, the page
// drawing and every other reader of lines. A tilde that a phrase holds is a visible character;
// the line's own byte 126 is the hidden mark, which shows nothing and takes no column.
struct LineDecoder {
    const DocumentImage* Image = nullptr;
    std::size_t P = 0; // body offset of the element in hand
    bool Packing = false;
    bool LiteralLine = false;

    bool AtEnd() const { return P >= Image->BodyLength || Image->Body[P] == CarriageReturn; }
    std::uint8_t Byte() const { return Image->Body[P]; }
    LineElementKind Kind() const { return KindOf(Byte()); }
    // What byte c stands for in this line.
    LineElementKind KindOf(std::uint8_t c) const {
        if (c == TabByte)
            return LineElementKind::Tab;
        if (Packing && !LiteralLine && InCodeSet(Image->PhraseCodes, c))
            return LineElementKind::Phrase;
        if (InCodeSet(Image->StyleCodes, c))
            return LineElementKind::Style;
        return c == Tilde ? LineElementKind::Mark : LineElementKind::Character;
    }
    // The characters the element shows: a character itself, a tab eight blanks, a phrase its
    // bytes as they stand; nothing for a style code or the mark. Its length is the element's
    // width in display columns.
    std::string_view Text() const { return TextOf(Image->Body[P]); }
    // What byte c shows in this line; a character is shown as c itself, so the view lasts
    // as long as c does.
    std::string_view TextOf(const std::uint8_t& c) const {
        switch (KindOf(c)) {
        case LineElementKind::Tab:
            return "        ";
        case LineElementKind::Phrase:
            return Phrase(*Image, c);
        case LineElementKind::Character:
            return ByteText(c);
        default:
            return {};
        }
    }
    void Next() { ++P; }
};

// A decoder on the first element of line n (1 to the line count), past a literal line's mark.
LineDecoder DecodeStoredLine(const DocumentImage& image, std::uint16_t n);
// The decoder keeps a pointer to the image, so a temporary one (a WritableImage converted on
// the way in) would leave it dangling.
LineDecoder DecodeStoredLine(DocumentImage&& image, std::uint16_t n) = delete;

// Sets result to line n's text as it shows: tabs as eight blanks, phrases written out (a
// tilde among them stays), hidden marks dropped, style codes kept when keepStyles is on and
// dropped otherwise. A line number above the line count gives the empty string. Appending
// stops at 255 characters.
void ExpandLine(const DocumentImage& image, std::uint16_t n, LineBuffer& result, bool keepStyles);

// Every byte value's text as ExpandLine writes it with the style codes dropped, padded to
// eight bytes, in a line of phrases and in a literal line: a scan of many lines expands each
// stored byte with one lookup. Entries may be rewritten (case folding) as long as their
// lengths stay.
struct ByteExpansions {
    std::array<std::array<std::uint8_t, 8>, 256> Text{};
    std::array<std::uint8_t, 256> Length{};
};
struct LineExpansions {
    ByteExpansions Phrased;
    ByteExpansions Literal;
};
LineExpansions ExpansionsOf(const DocumentImage& image);

// Room for a line's text plus the padding of its last expansion.
using ExpandedLine = std::array<std::uint8_t, LineCapacity + 8>;
// Writes line n's text as ExpandLine(image, n, result, false) gives it (with the expansions'
// bytes) to out and returns its length.
std::size_t ExpandLineFast(const DocumentImage& image, const LineExpansions& expansions,
                           std::uint16_t n, ExpandedLine& out);

// A set of stored byte values for each kind of line.
struct StoredByteSets {
    std::array<bool, 256> Phrased{};
    std::array<bool, 256> Literal{};
};
// True when line n holds a byte of the set for its kind (past a literal line's mark).
bool LineHoldsAny(const DocumentImage& image, std::uint16_t n, const StoredByteSets& sets);

// First and last line of the section that holds firstShownLine; lines before the first
// section count with section 1, and with no sections the range is the whole document.
std::uint16_t SectionFirstLine(const DocumentImage& image, std::uint16_t firstShownLine);
std::uint16_t SectionLastLine(const DocumentImage& image, std::uint16_t firstShownLine);

// Drops trailing blanks (byte 32 only).
template <std::size_t N> void TrimRight(FixedString<N>& text) {
    while (!text.Empty() && text[text.Size() - 1] == ' ')
        text.Truncate(text.Size() - 1);
}

} // namespace tome
