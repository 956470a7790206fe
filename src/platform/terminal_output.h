// What a terminal must be sent to show a frame: only the cells that changed, the cheapest
// cursor motion, attributes only where they change, and the terminal's own scrolling.
// The whole update is composed into one string, which the console writes at once.
#pragma once

#include "platform/terminal_display.h"
#include "screen/console.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tome {

// The terminal's abilities, from its terminfo entry. An empty string is a missing ability.
struct TerminalAbilities {
    int lines = 25;
    int columns = 80;
    ColourDepth depth = ColourDepth::Mono;
    bool autoMargin = false;       // am: writing the last column wraps
    bool eatNewlineGlitch = false; // xenl: ... but only when the next character comes
    bool backColourErase = false;  // bce: erasing fills with the current background
    std::string cursorAddress;     // cup (row, column from 0)
    std::string columnAddress;     // hpa
    std::string rowAddress;        // vpa
    std::string carriageReturn = "\r";
    std::string lineFeed = "\n"; // moves down a row; the console turns output processing off
    std::string cursorRight1, cursorRight;      // cuf1, cuf
    std::string cursorLeft1, cursorLeft;        // cub1, cub
    std::string cursorUp1, cursorUp;            // cuu1, cuu
    std::string clearScreen;                    // clear
    std::string clearToEnd;                     // el
    std::string eraseChars;                     // ech
    std::string repeatChar;                     // rep (character, count)
    std::string scrollRegion;                   // csr
    std::string scrollForward, scrollReverse;   // ind, ri
    std::string scrollForwardN, scrollReverseN; // indn, rin
    std::string insertLine, deleteLine;         // il1, dl1
    std::string insertLines, deleteLines;       // il, dl
    std::string attributesOff;                  // sgr0
    std::string bold, underline, reverse, blink;
    std::string foreground, background; // setaf, setab
    std::string marginsOff, marginsOn;  // rmam, smam
    std::string cursorHidden, cursorNormal;
    std::string cursorShape; // the underline shape, ready to send (from Ss), or empty
    // Fills the parameters into a capability (tiparm); an empty result is a missing ability.
    std::string (*expand)(const std::string& capability, int first, int second) = nullptr;
};

// One scroll the terminal has yet to make: rows top..bottom (from 1) move up by count rows
// (down when count is negative).
struct TerminalScroll {
    int top = 0, bottom = 0, count = 0;
};

constexpr std::uint32_t UnknownCell = 0xFFFFFFFF;

// What the terminal shows, as far as the writer knows, and the bytes it has yet to send.
struct TerminalScreen {
    TerminalAbilities abilities;
    std::array<std::string, 256> glyphs; // the bytes that show each code page 437 code
    int rows = 25;                       // rows of the frames
    std::vector<std::uint32_t> shown;    // rows * 80: character | attribute << 8, or UnknownCell
    bool blinkOff = false;
    int cursorRow = -1, cursorColumn = -1; // from 0; -1 when not known
    // The terminal's scroll region, rows from 0. It stays set after a scroll, so the next one
    // needs no new region; line feeds and upward moves keep within its rules.
    int regionTop = 0, regionBottom = 24;
    bool wrapPending = false; // at the last column, waiting to wrap (xenl)
    bool lookKnown = false;
    CellLook look;
    int cursorVisible = -1; // -1 not known
    bool shapeSent = false; // the cursor shape was changed
    std::vector<TerminalScroll> scrolls;
    std::string out;
    // Caches: the look of each attribute byte (for blinkOff and the depth in looksFor), and
    // the capabilities filled in so far.
    std::array<CellLook, 256> looks{};
    int looksFor = -1;
    mutable std::unordered_map<std::uint64_t, std::string> expansions;
};

// Sizes the screen for frames of the given rows; nothing is known of the terminal yet.
void StartTerminalScreen(TerminalScreen& screen, int rows);
// Clears the terminal (in its default colours); every cell is then to be drawn.
void ComposeClear(TerminalScreen& screen);
// Rows top..bottom of the frames moved one row down (down) or up: the terminal will scroll
// them at the next ComposeFrame, where it can, and only the uncovered row is drawn.
void QueueScroll(TerminalScreen& screen, int top, int bottom, bool down);
// Appends to out what brings the frame to the terminal, cursor included.
void ComposeFrame(TerminalScreen& screen, const Frame& frame);

} // namespace tome
