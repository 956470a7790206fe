// The Markdown reader's styled text: characters with their styles, reflowed at blanks to a
// width and encoded as stored line bytes with style codes (the classic image) or as UTF-8
// lines with elements (the wide image).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tome::markdown {

// Style bits of a styled character; Break marks a hard line break, which is no character.
// Code and Strike are the wide image's alone: the classic image has no code for them.
constexpr std::uint8_t Bold = 1, Italic = 2, Underline = 4, Break = 8, CodeStyle = 16, Strike = 32;
constexpr std::uint8_t Styles = Bold | Italic | Underline;
constexpr std::uint8_t WideStyles = Styles | CodeStyle | Strike;

// A character as the document kind stores it: a code page 437 byte for the classic image, a
// Unicode code point for the wide one (a tab as U+0009), with its style, the columns it takes
// (0, 1, 2, or 8 for a tab) and whether it is part of a link's text, in 32 bits. An anchor is
// no character: it stands before a link's text and holds its number (from 1 into the walk's
// targets), so that a line the link goes on to can start with it again.
class StyledChar {
  public:
    StyledChar() = default;
    StyledChar(char32_t code, std::uint8_t style = 0, std::uint8_t columns = 1)
        : Bits_((code & CodeMask) | std::uint32_t{style} << StyleShift |
                ColumnsCode(columns) << ColumnsShift) {}
    static StyledChar Anchor(std::size_t link) {
        StyledChar anchor(static_cast<char32_t>(link), 0, 0);
        anchor.Bits_ |= AnchorBit;
        return anchor;
    }

    char32_t Code() const { return Bits_ & CodeMask; }
    std::uint8_t Style() const { return static_cast<std::uint8_t>(Bits_ >> StyleShift & 0x3F); }
    std::size_t Columns() const {
        std::size_t columns = Bits_ >> ColumnsShift & 3; // 0, 1, 2, or 3 for a tab's 8
        return columns == 3 ? 8 : columns;
    }
    // Neither a blank, a break nor an anchor, and one column wide: most of a word.
    bool IsNarrowLetter() const {
        constexpr std::uint32_t Shape =
            AnchorBit | std::uint32_t{Break} << StyleShift | std::uint32_t{3} << ColumnsShift;
        return (Bits_ & Shape) == std::uint32_t{1} << ColumnsShift && (Bits_ & CodeMask) != ' ';
    }
    bool Linked() const { return (Bits_ & LinkedBit) != 0; }
    bool IsAnchor() const { return (Bits_ & AnchorBit) != 0; }
    void SetLinked() { Bits_ |= LinkedBit; }

  private:
    static constexpr std::uint32_t CodeMask = 0x1FFFFF;
    static constexpr int StyleShift = 21, ColumnsShift = 27;
    static constexpr std::uint32_t LinkedBit = 1u << 29, AnchorBit = 1u << 30;
    static constexpr std::uint32_t ColumnsCode(std::uint8_t columns) {
        return columns == 8 ? 3 : columns < 3 ? columns : 1;
    }
    std::uint32_t Bits_ = ' ' | 1u << ColumnsShift; // a blank of one column
};
static_assert(sizeof(StyledChar) == 4);

using Text = std::vector<StyledChar>;

// A document line in the making.
struct OutLine {
    Text Chars;
    std::size_t SourceLine = 0;
    int Heading = 0;       // 1 to 3 (2 for the classic menu): the line starts that heading
    std::string Label;     // that heading's text
    bool Verbatim = false; // a code or table line: its trailing blanks stay
    bool Rule = false;     // a rule drawn across the text, or under a heading
};

using Lines = std::vector<OutLine>;

// The code page 437 glyph of a character, "?" for one code page 437 lacks.
std::uint8_t Glyph(char32_t code);

// A drawing character (a rule, a box, a bullet) as the kind stores it: the character itself
// for the wide image, its code page 437 glyph for the classic one.
char32_t Drawn(bool wide, char32_t code);

// A blank that is no hard line break.
bool IsBlank(const StyledChar& c);

// The columns text takes on screen: a tab eight, a break and a hidden mark none.
std::size_t Width(const Text& text);

Text Repeat(char32_t code, std::size_t count, std::uint8_t style = 0);
void AppendText(Text& to, const Text& from);
Text Ascii(std::string_view text, std::uint8_t style = 0);

// The characters of text without styles, a break as a blank, blanks run together: code page
// 437 bytes, or for wide text UTF-8 in NFC.
std::string PlainBytes(const Text& text, bool wide = false);

// text cut at a blank to at most limit characters; a first word longer than that is cut.
std::string CutAtWord(const std::string& text, std::size_t limit);

// Breaks text into lines of at most width columns at blanks, and around a character two
// columns wide (wide text only: Chinese and Japanese have no blanks between words); a word
// longer than width stands on a line of its own, split only where it passes capacity.
std::vector<Text> Reflow(const Text& text, std::size_t width, std::size_t capacity);

// The lines of text reflowed to width, each a document line from source line line.
void Paragraph(const Text& text, std::size_t width, std::size_t capacity, std::size_t line,
               Lines& out);

// The stored bytes of text; gives true when it had to be cut to the line capacity.
bool Encode(const Text& text, std::string& out);

// Wide text as a line of the wide image: UTF-8 runs in NFC, styles, tabs and links (targets
// from links) as elements, each line opening and closing its own. Gives true when the line
// had to be cut at MaxWideLineColumns columns or MaxWideLineBytes bytes.
bool EncodeWide(const Text& text, const std::vector<std::string>& links, std::string& out);

// text with its letters A to Z in lower case.
std::string Lower(std::string_view text);

} // namespace tome::markdown
