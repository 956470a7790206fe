// How a PC cell looks on a terminal: its colours or monochrome attributes, and its glyph.
// Pure functions, so the choices can be tested without a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// What the terminal can show: no colours, 8 colours (bright ones folded down), or 16 or more.
enum class ColourDepth { Mono, Eight, Sixteen };

// The look of one attribute byte. Colours are the terminal's numbers (ANSI order, 8 to 15
// the bright half), -1 on a monochrome terminal.
struct CellLook {
    int Foreground = -1;
    int Background = -1;
    bool Bold = false;
    bool Underline = false;
    bool Reverse = false;
    bool Blink = false;
    friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The terminal colour of PC colour 0 to 15: PC 1 blue is ANSI 4, PC 4 red is ANSI 1, PC 6
// brown is ANSI 3 (yellow), and 8 to 15 are the bright half in the same order.
constexpr int TerminalColourOf(int pc) {
    constexpr int Order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return Order[pc & 7] + (pc & 8);
}

// The look of a PC attribute byte. Bit 7 is a bright background while blinkOff, else it
// blinks. With 8 colours a bright foreground is the dark one in bold and a bright background
// the dark one, unless that would give the text the colour of its background. A monochrome terminal
// shows the byte as a monochrome PC display would: reverse on a light grey background, bold for a
// bright foreground, underline for foreground 1 (blue).
CellLook LookOfAttribute(std::uint8_t attr, bool blinkOff, ColourDepth depth);

// True for a terminal that speaks xterm's dialect beyond what its description may say: the
// bright colours SGR 90-97 and 100-107, and xterm's private modes. TERM starting with xterm,
// rxvt, screen or tmux tells so, as does COLORTERM or VTE_VERSION being set; the Linux
// console never does.
bool XtermCompatible(std::string_view term, bool colorTerm, bool vte);

// setaf and setab for 16 colours, where the description has only 8: 0 to 7 as SGR 30-37 and
// 40-47, 8 to 15 as the bright codes 90-97 and 100-107 (terminfo's parameter language).
constexpr std::string_view BrightForeground = "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m";
constexpr std::string_view BrightBackground = "\x1b[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m";

// What the reader asks of an xterm-compatible terminal while it runs, and what puts it back:
// the modes are saved (XTSAVE), then Alt sends Esc before the key (metaSendsEscape, 1036) and
// the wheel on the second screen sends Up and Down (alternate scroll, 1007); XTRESTORE gives
// back what the user had. Mouse reporting stays off, so selecting text still works.
constexpr std::string_view XtermModesOn = "\x1b[?1036;1007s\x1b[?1036h\x1b[?1007h";
constexpr std::string_view XtermModesBack = "\x1b[?1036;1007r";

// The smallest window the reader lays itself out in.
constexpr int MinimumColumns = 80;
constexpr int MinimumRows = 24;

// What a window smaller than that shows instead of the reader's screen: the size needed and
// the size it has, and how to go on, in words wrapped to the width (a word longer than the
// width is cut) and cut to the rows there are.
std::vector<std::string> SizeNotice(int columns, int rows);

// The ASCII character that looks most like code page 437 code c: the box-drawing set as
// + - | =, arrows as ^ v < >, accented letters as their base letter.
char AsciiLookAlike(std::uint8_t c);

// The glyph shown for code c: its code page 437 glyph where the terminal can show it
// (canShow), else its ASCII look-alike. Code 0 shows as a blank.
char32_t GlyphFor(std::uint8_t c, const std::function<bool(char32_t)>& canShow);

} // namespace tome
