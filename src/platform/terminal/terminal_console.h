// The real terminal as the console, on ncurses' terminfo library: each frame goes out as one
// composed update of the changed cells, the terminal's own key strings are decoded into PC
// key codes, and every way out puts the terminal back as it was.
#pragma once

#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminfo.h"
#include "screen/console.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

constexpr std::string_view NotATerminalMessage =
    "tome: standard input and output must be a terminal";
constexpr std::string_view TooSmallMessage =
    "tome: this document needs a terminal of at least 80 columns and 24 rows";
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

    // Whether the locale speaks UTF-8 (known once the terminal is open).
    bool Utf8() const { return Utf8_; }
    std::uint8_t Rows() const override { return Rows_; }
    std::uint8_t Columns() const override { return Columns_; }
    bool ColourCapable() const override { return Screen_.Abilities.Depth != ColourDepth::Mono; }
    void Present(const Frame& frame) override;
    void ScrollRows(std::uint8_t top, std::uint8_t bottom, bool down) override;
    bool KeyAvailable() override;
    Key ReadKey() override;
    Key ReadCharacterKey() override;
    std::optional<Key> ReadKeyOrEvent() override;
    std::optional<Key> ReadCharacterKeyOrEvent() override;
    // The event source of ReadKeyOrEvent: it ends when fd is readable (-1: none). The owner
    // of fd reads it; until then every ReadKeyOrEvent ends at once.
    void WakeOn(int fd) { EventFd_ = fd; }
    void Wait(unsigned milliseconds) override;
    bool WaitForKey(unsigned milliseconds) override;
    std::uint64_t Milliseconds() override;
    void Bell() override;
    std::optional<ConsoleEnd> Ended() const override { return Ended_; }
    void Break() override { End(ConsoleEnd::Break); }

  private:
    void Flush();
    void ComposeNotice();
    bool WindowSize(int& rows, int& columns) const;
    void FollowWindowSize();
    bool SizeChangedUnnoticed() const;
    void Repaint(bool reenter);
    void ServiceSignals();
    bool InputWaiting() const;
    std::optional<Key> NextKey(bool events, bool anyCharacter = false);
    void PassOverCharactersBeyondCp437();
    void ReadInput();
    void DecodeInput(bool complete);
    void BindKeys();
    int EscapeWaitLeft() const;
    void End(ConsoleEnd why);

    bool Open_ = false;
    std::optional<ConsoleEnd> Ended_; // set once: the terminal was put back at that moment
    std::uint8_t Rows_ = 25;
    std::uint8_t Columns_ = ScreenColumns;
    bool Utf8_ = false;
    TerminalEntry Entry_;                      // where the capabilities come from
    int WindowRows_ = 25, WindowColumns_ = 80; // the window's size
    bool TooSmall_ = false;    // below 80 x 24: the notice shows instead of the frames
    bool NoticeShown_ = false; // the notice for this size is on the screen
    int KernelRows_ = 0, KernelColumns_ = 0; // the kernel's size of the window, last asked
    bool LayoutChanged_ = false; // a new row count, not yet given to the program as ResizeKey
    TerminalScreen Screen_;
    std::string Enter_;     // the second screen, the keypad's application mode, xterm's modes
    std::string ModesBack_; // puts xterm's modes back as the user had them
    std::string Bell_;
    std::string ShapeReset_; // puts the user's cursor shape back
    Frame Frame_;            // the last frame presented (its cells are the live buffer)
    bool HaveFrame_ = false;
    bool UpdateOwed_ = false; // a frame was put off while keys were waiting

    KeyBindings Bindings_;
    bool KeysBound_ = false;      // bindings_ read from the description
    std::string Input_;           // bytes read but not yet decoded
    std::deque<Key> Keys_;        // decoded keys
    long long PartialSince_ = -1; // when the undecoded bytes started waiting (ms), or -1
    int EscapeWaitMs_ = 25;
    int EventFd_ = -1;
};

} // namespace tome
