// What a terminal must be sent to show a frame: only the cells that changed, the cheapest
// cursor motion, attributes only where they change, and the terminal's own scrolling.
// The whole update is composed into one string, which the console writes at once.
#pragma once

#include "platform/terminal/terminal_display.h"
#include "screen/console.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tome {

// The string capabilities the frame writer uses; CapabilityNames gives their terminfo names.
enum class Capability : std::uint8_t {
    CursorAddress,  // cup (row, column from 0)
    ColumnAddress,  // hpa
    RowAddress,     // vpa
    LineStart,      // cr: the carriage return
    LineFeed,       // moves down a row; the console turns output processing off
    CursorRight1,   // cuf1
    CursorRight,    // cuf
    CursorLeft1,    // cub1
    CursorLeft,     // cub
    CursorUp1,      // cuu1
    CursorUp,       // cuu
    ClearScreen,    // clear
    ClearToEnd,     // el
    EraseChars,     // ech
    RepeatChar,     // rep (character, count)
    ScrollRegion,   // csr
    ScrollForward,  // ind
    ScrollReverse,  // ri
    ScrollForwardN, // indn
    ScrollReverseN, // rin
    InsertLine,     // il1
    DeleteLine,     // dl1
    InsertLines,    // il
    DeleteLines,    // dl
    AttributesOff,  // sgr0
    Bold,           // bold
    Underline,      // smul
    Reverse,        // rev
    Blink,          // blink
    Foreground,     // setaf
    Background,     // setab
    MarginsOff,     // rmam
    MarginsOn,      // smam
    CursorHidden,   // civis
    CursorNormal,   // cnorm
    Count
};
constexpr std::size_t CapabilityCount = static_cast<std::size_t>(Capability::Count);

// The terminfo name of each capability; the line feed is no terminfo capability here.
constexpr std::array<const char*, CapabilityCount> CapabilityNames = {
    "cup",  "hpa",   "vpa",   "cr",    "",     "cuf1", "cuf",   "cub1", "cub",
    "cuu1", "cuu",   "clear", "el",    "ech",  "rep",  "csr",   "ind",  "ri",
    "indn", "rin",   "il1",   "dl1",   "il",   "dl",   "sgr0",  "bold", "smul",
    "rev",  "blink", "setaf", "setab", "rmam", "smam", "civis", "cnorm"};

// The terminal's abilities, from its terminfo entry. An empty string is a missing ability.
struct TerminalAbilities {
    int Lines = 25;
    int Columns = 80;
    ColourDepth Depth = ColourDepth::Mono;
    bool AutoMargin = false;       // am: writing the last column wraps
    bool EatNewlineGlitch = false; // xenl: ... but only when the next character comes
    bool BackColourErase = false;  // bce: erasing fills with the current background
    std::array<std::string, CapabilityCount> Strings = DefaultStrings();
    std::string CursorShape; // the underline shape, ready to send (from Ss), or empty
    // Fills the parameters into a capability (tiparm); an empty result is a missing ability.
    std::string (*Expand)(const std::string& capability, int first, int second) = nullptr;

    const std::string& operator[](Capability c) const {
        return Strings[static_cast<std::size_t>(c)];
    }
    std::string& operator[](Capability c) { return Strings[static_cast<std::size_t>(c)]; }

    // A carriage return and a line feed; every other capability missing.
    static std::array<std::string, CapabilityCount> DefaultStrings() {
        std::array<std::string, CapabilityCount> strings;
        strings[static_cast<std::size_t>(Capability::LineStart)] = "\r";
        strings[static_cast<std::size_t>(Capability::LineFeed)] = "\n";
        return strings;
    }
};

// One scroll the terminal has yet to make: rows top..bottom (from 1) move up by count rows
// (down when count is negative).
struct TerminalScroll {
    int Top = 0, Bottom = 0, Count = 0;
};

// A cell as the writer compares it: the character (or cluster number) in bits 0-20, the
// attribute in bits 21-28 and the kind in bits 29-30, as a Cell holds them. UnknownCell is
// no cell.
constexpr std::uint32_t UnknownCell = 0xFFFFFFFF;
constexpr std::uint32_t CellValueOf(char32_t ch, std::uint8_t attr, CellKind kind) {
    return (ch & CellChMask) | static_cast<std::uint32_t>(attr) << 21 |
           static_cast<std::uint32_t>(kind) << 29;
}

// What the terminal shows, as far as the writer knows, and the bytes it has yet to send.
struct TerminalScreen {
    TerminalAbilities Abilities;
    std::array<std::string, 256> Glyphs; // the bytes that show each code page 437 code
    // The terminal reads UTF-8: a character code page 437 lacks goes out as itself (a wide
    // one once, over both its cells); elsewhere it shows as '?', a wide one as "??".
    bool Utf8 = false;
    std::string Scratch;              // the bytes of the last cell that needed more than Glyphs
    int Rows = 25;                    // rows of the frames
    int Columns = ScreenColumns;      // columns of the frames
    std::vector<std::uint32_t> Shown; // rows * columns: CellValueOf each, or UnknownCell
    bool BlinkOff = false;
    int CursorRow = -1, CursorColumn = -1; // from 0; -1 when not known
    // The terminal's scroll region, rows from 0. It stays set after a scroll, so the next one
    // needs no new region; line feeds and upward moves keep within its rules.
    int RegionTop = 0, RegionBottom = 24;
    bool WrapPending = false; // at the last column, waiting to wrap (xenl)
    bool LookKnown = false;
    CellLook Look;
    int CursorVisible = -1; // -1 not known
    bool ShapeSent = false; // the cursor shape was changed
    std::vector<TerminalScroll> Scrolls;
    std::string Out;
    // Caches: the look of each attribute byte (for blinkOff and the depth in looksFor), and
    // the capabilities filled in so far.
    std::array<CellLook, 256> Looks{};
    int LooksFor = -1;
    mutable std::unordered_map<std::uint64_t, std::string> Expansions;
};

// Sizes the screen for frames of the given rows and columns; nothing is known of the terminal
// yet.
void StartTerminalScreen(TerminalScreen& screen, int rows, int columns = ScreenColumns);
// Clears the terminal (in its default colours); every cell is then to be drawn.
void ComposeClear(TerminalScreen& screen);
// Rows top..bottom of the frames moved one row down (down) or up: the terminal will scroll
// them at the next ComposeFrame, where it can, and only the uncovered row is drawn.
void QueueScroll(TerminalScreen& screen, int top, int bottom, bool down);
// Appends to out what brings the frame to the terminal, cursor included.
void ComposeFrame(TerminalScreen& screen, const Frame& frame);

} // namespace tome
