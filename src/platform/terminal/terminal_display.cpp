// Attribute and glyph choices for the terminal backend.
#include "platform/terminal/terminal_display.h"

#include "support/cp437.h"

#include <algorithm>
#include <string_view>

namespace tome {

// The byte splits into foreground (bits 0 to 3), background (bits 4 to 6) and bit 7. Both colours
// stay in PC order until the end. With 8 colours, 0x1F is foreground 15 on background 1: bold,
// light grey (7) on terminal colour 4.
CellLook LookOfAttribute(std::uint8_t attr, bool blinkOff, ColourDepth depth) {
    CellLook look;
    int foreground = attr & 0x0F;
    int background = (attr >> 4) & 0x07;
    bool bit7 = (attr & 0x80) != 0;
    look.Blink = bit7 && !blinkOff;
    if (depth == ColourDepth::Mono) {
        // All three background bits must be set, so 0x70 and 0xF0 reverse but 0x60 does not.
        // Reverse rules out underline: 0x71 is only reversed, while 0x09 is bold and underlined.
        look.Reverse = (attr & 0x70) == 0x70;
        look.Bold = (foreground & 8) != 0;
        look.Underline = !look.Reverse && (foreground & 7) == 1;
        return look;
    }
    if (bit7 && blinkOff)
        background += 8;
    if (depth == ColourDepth::Eight) {
        look.Bold = (foreground & 8) != 0;
        int dark = foreground & 7;
        int darkBackground = background & 7;
        // Folding must not hide text: black on dark grey would become black on black. The
        // bright one of the two turns light grey, or black where the other one is grey.
        if (dark == darkBackground && foreground != background) {
            // Exactly one of the two is bright here, as equal colours such as 0x11 were left alone
            // and stay hidden. With blinkOff, 0x80 (black on 8) becomes black on 7; 0x08 (8 on
            // black) becomes 7 on black, without bold.
            if (background & 8) {
                darkBackground = dark == 7 ? 0 : 7;
            } else {
                dark = darkBackground == 7 ? 0 : 7;
                look.Bold = false;
            }
        }
        foreground = dark;
        background = darkBackground;
    }
    look.Foreground = TerminalColourOf(foreground);
    look.Background = TerminalColourOf(background);
    return look;
}

bool XtermCompatible(std::string_view term, bool colorTerm, bool vte) {
    // Tested first, so that a set COLORTERM cannot turn the answer to true.
    if (term.starts_with("linux"))
        return false;
    for (std::string_view family : {"xterm", "rxvt", "screen", "tmux"}) {
        if (term.starts_with(family))
            return true;
    }
    return colorTerm || vte;
}

std::vector<std::string> SizeNotice(int columns, int rows) {
    std::string text = "This document needs a window of at least " +
                       std::to_string(MinimumColumns) + " x " + std::to_string(MinimumRows) +
                       "; this one is " + std::to_string(columns) + " x " + std::to_string(rows) +
                       ". Make it larger, or press q to quit.";
    // The last column stays free: writing it would wrap on some terminals.
    auto width = static_cast<std::size_t>(std::max(1, columns - 1));
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size() && static_cast<int>(lines.size()) < rows) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        // The cut keeps a word within one line; what is cut off is dropped, since at already moves
        // past the whole word.
        std::string word = text.substr(at, std::min(end - at, width));
        at = end + 1;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The loop stores a line only when the next word overflows it, so the last one is still
    // pending; it is dropped if the rows are already full.
    if (!line.empty() && static_cast<int>(lines.size()) < rows)
        lines.push_back(line);
    return lines;
}

char AsciiLookAlike(std::uint8_t c) {
    // Indexed by the code itself: 0x18 gives '^'. High starts at 0x80, so 0xC4 is entry 68, '-'.
    constexpr std::string_view Controls = " oOv****#o#mfdd*><|!PS_|^v><L-^v";
    constexpr std::string_view High = "CueaaaaceeeiiiAA"
                                      "EaAooouuyOUcLYPf"
                                      "aiounNao?--%%!<>"
                                      ".:#|++++++|+++++"
                                      "++++-++++++++=++"
                                      "+++++++++++#_||\""
                                      "aBGpSsutFOOd8fen"
                                      "=+><()/~o..Vn2# ";
    static_assert(Controls.size() == 32 && High.size() == 128);
    if (c < 0x20)
        return Controls[c];
    if (c == 0x7F)
        return '^';
    if (c >= 0x80)
        return High[c - 0x80];
    return static_cast<char>(c);
}

char32_t GlyphFor(std::uint8_t c, const std::function<bool(char32_t)>& canShow) {
    if (c == 0)
        return U' ';
    // 0x7F is left out because code page 437 has a glyph there, which must pass canShow like the
    // others.
    if (c >= 0x20 && c < 0x7F)
        return c;
    char32_t glyph = Cp437ToUnicode(c);
    if (canShow(glyph))
        return glyph;
    return static_cast<unsigned char>(AsciiLookAlike(c));
}

} // namespace tome
