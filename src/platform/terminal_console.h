// The real terminal as the console: ncursesw draws the cells, the terminal's own key strings
// are decoded into PC key codes, and every way out puts the terminal back as it was.
#pragma once

#include "platform/terminal_display.h"
#include "platform/terminal_keys.h"
#include "screen/console.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct screen; // ncurses' SCREEN

namespace tome {

constexpr std::string_view NotATerminalMessage =
    "tome: standard input and output must be a terminal";
constexpr std::string_view TooSmallMessage =
    "tome: this document needs a terminal of at least 80 columns and 25 rows";
constexpr std::string_view UnknownTerminalMessage =
    "tome: cannot drive this terminal (is TERM set to a known terminal type?)";

enum class OpenStatus { Opened, NotATerminal, TooSmall, UnknownTerminal };

class TerminalConsole final : public Console {
  public:
    TerminalConsole() = default;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;
    ~TerminalConsole() override { Close(); }

    // Takes over the terminal on standard input and output (alternate screen, key modes,
    // signal handlers). Nothing is drawn when it fails.
    OpenStatus Open();
    // Puts the terminal back as it was; does nothing when it is not open.
    void Close();

    std::uint8_t Rows() const override { return rows_; }
    bool ColourCapable() const override { return depth_ != ColourDepth::Mono; }
    void Present(const Frame& frame) override;
    void ScrollRows(std::uint8_t top, std::uint8_t bottom, bool down) override;
    bool KeyAvailable() override;
    Key ReadKey() override;
    void Wait(unsigned milliseconds) override;
    void Bell() override;
    [[noreturn]] void Break() override;

  private:
    static constexpr std::uint32_t UnknownCell = 0xFFFFFFFF;

    void PutCells(int row, int first, int last);
    void Flush();
    void Repaint();
    void ServiceSignals();
    void Suspend();
    bool InputWaiting() const;
    void ReadInput();
    void DecodeInput(bool complete);
    int EscapeWaitLeft() const;
    [[noreturn]] void EndOfInput();
    int PairOf(int foreground, int background);

    ::screen* screen_ = nullptr;
    bool open_ = false;
    std::uint8_t rows_ = 25;
    ColourDepth depth_ = ColourDepth::Mono;
    bool utf8_ = false;
    std::array<wchar_t, 256> glyphs_{};

    // What stdscr holds of the last frame: character | attribute << 8, or UnknownCell.
    std::vector<std::uint32_t> shadow_;
    bool blinkOff_ = false;
    std::array<int, 256> pairs_{}; // foreground * 16 + background -> colour pair, 0 = none yet
    int nextPair_ = 1;

    // The cursor the frame asks for, and what the terminal was last told.
    bool cursorWanted_ = false;
    int cursorApplied_ = -1; // -1 unknown, 0 hidden, 1 shown
    bool shapeSet_ = false;
    std::string shapeOn_;     // Ss with the underline shape, empty when the terminal has none
    std::string shapeOff_;    // Se
    bool updateOwed_ = false; // stdscr holds changes not yet sent (keys were waiting)
    bool alternateScreen_ = false;
    std::string clearScreen_;

    KeyBindings bindings_;
    std::string input_;           // bytes read but not yet decoded
    std::deque<Key> keys_;        // decoded keys
    long long partialSince_ = -1; // when the undecoded bytes started waiting (ms), or -1
    int escapeWaitMs_ = 25;
};

} // namespace tome
