// The terminal backend: terminfo tells what the terminal can do, the frame writer composes
// each update, keys are read straight from standard input and decoded with the terminal's
// own strings; terminal_rescue.cpp owns the terminal modes, the signals and putting the
// terminal back.
#include "platform/terminal/terminal_console.h"

#include "platform/files/standard_streams.h"
#include "platform/terminal/terminal_rescue.h"
#include "platform/terminal/terminfo.h"
#include "support/cp437.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <optional>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tome {

namespace {

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A whole number from the environment, or 0.
int EnvironmentNumber(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr)
        return 0;
    int value = 0;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    if (error != std::errc{} || *end != '\0' || value < 0)
        return 0;
    return value;
}

// True when the environment has the variable, with a value.
bool EnvironmentSet(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0';
}

// The size of the terminal: the kernel's idea of the window, where LINES and COLUMNS in
// the environment win (as curses programs have it). False when the size is not known.
bool KnownSize(int& rows, int& columns) {
    winsize size{};
    rows = columns = 0;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ||
        ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    if (int env = EnvironmentNumber("LINES"); env > 0)
        rows = env;
    if (int env = EnvironmentNumber("COLUMNS"); env > 0)
        columns = env;
    return rows > 0 && columns > 0;
}

// True when the locale can write u in one terminal column.
bool LocaleShows(char32_t u) {
    auto w = static_cast<wchar_t>(u);
    if (wcwidth(w) != 1)
        return false;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, w, &state) != static_cast<std::size_t>(-1);
}

// The bytes of a glyph in the locale's character set ('?' where it has none).
std::string GlyphBytes(char32_t glyph) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state);
    if (n == static_cast<std::size_t>(-1))
        return "?";
    return std::string(bytes, n);
}

} // namespace

OpenStatus TerminalConsole::Open() {
    if (Open_)
        return OpenStatus::Opened;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return OpenStatus::NotATerminal;
    // The character type only: numbers and messages keep the C locale.
    Utf8_ = LocaleEncoding() == TextEncoding::Utf8;
    int rows = 0, columns = 0;
    bool sizeKnown = KnownSize(rows, columns);
    std::optional<TerminalEntry> entry = LoadTerminal(STDOUT_FILENO);
    if (!entry)
        return OpenStatus::UnknownTerminal;
    Entry_ = *entry;
    // A window too small shows a notice until it grows; a size only the description gives
    // cannot grow, so there the reader does not start.
    if (!sizeKnown) {
        rows = TerminfoNumber(Entry_, "lines");
        columns = TerminfoNumber(Entry_, "cols");
        if (rows < MinimumRows || columns < MinimumColumns)
            return OpenStatus::TooSmall;
    }
    WindowRows_ = rows;
    WindowColumns_ = columns;
    KernelRows_ = KernelColumns_ = 0;
    WindowSize(KernelRows_, KernelColumns_);
    TooSmall_ = rows < MinimumRows || columns < MinimumColumns;
    NoticeShown_ = false;
    LayoutChanged_ = false;
    Rows_ = static_cast<std::uint8_t>(std::clamp(rows, MinimumRows, int(MaxScreenRows)));
    Columns_ = static_cast<std::uint8_t>(std::clamp(columns, MinimumColumns, MaxScreenColumns));

    // Colours, unless the NO_COLOR convention asks for none.
    const char* noColour = std::getenv("NO_COLOR");
    Screen_.Abilities =
        ReadTerminalAbilities(Entry_, rows, columns, noColour == nullptr || *noColour == '\0');
    const char* term = std::getenv("TERM");
    // A name driven with the built-in xterm description speaks xterm's dialect too.
    bool xtermLike = XtermCompatible(term != nullptr ? term : "", EnvironmentSet("COLORTERM"),
                                     EnvironmentSet("VTE_VERSION")) ||
                     (Entry_.BuiltIn != nullptr && Entry_.BuiltIn->Name.starts_with("xterm"));
    // TERM=xterm describes 8 colours, yet such terminals show the bright half too.
    if (xtermLike && Screen_.Abilities.Depth == ColourDepth::Eight) {
        Screen_.Abilities.Depth = ColourDepth::Sixteen;
        Screen_.Abilities[Capability::Foreground] = BrightForeground;
        Screen_.Abilities[Capability::Background] = BrightBackground;
    }
    // Every code page 437 glyph is one column wide in UTF-8 (a unit test checks this), so a
    // UTF-8 terminal gets them all; elsewhere each glyph the locale cannot write in one
    // column becomes its ASCII look-alike.
    for (int c = 0; c < 256; ++c) {
        auto code = static_cast<std::uint8_t>(c);
        Screen_.Glyphs[code] = Utf8_ ? Utf8Of(GlyphFor(code, [](char32_t) { return true; }))
                                     : GlyphBytes(GlyphFor(code, LocaleShows));
    }
    Screen_.Utf8 = Utf8_;
    StartTerminalScreen(Screen_, Rows_, Columns_);
    Screen_.BlinkOff = false;
    Screen_.ShapeSent = false;
    Enter_ = TerminfoString(Entry_, "smcup") + TerminfoString(Entry_, "smkx");
    ModesBack_.clear();
    if (xtermLike) {
        Enter_ += XtermModesOn;
        ModesBack_ = XtermModesBack;
    }
    Bell_ = TerminfoString(Entry_, "bel");
    if (Bell_.empty())
        Bell_ = "\a";

    Bindings_.clear();
    KeysBound_ = false;
    EscapeWaitMs_ = 25;
    if (std::getenv("ESCDELAY") != nullptr)
        EscapeWaitMs_ = std::min(EnvironmentNumber("ESCDELAY"), 10000);

    // The user's cursor shape back: Se, or Ss with 0 where Se is missing.
    ShapeReset_ = TerminfoString(Entry_, "Se");
    if (ShapeReset_.empty())
        ShapeReset_ = ExpandCapability(TerminfoString(Entry_, "Ss"), 0, 0);
    termios shell{};
    bool haveShell = tcgetattr(STDIN_FILENO, &shell) == 0;
    InstallSignalHandlers();
    ArmRescue(Entry_, shell, haveShell, rows, ShapeReset_, ModesBack_);
    if (haveShell)
        SetProgramModes(shell);

    HaveFrame_ = false;
    UpdateOwed_ = false;
    Input_.clear();
    Keys_.clear();
    PartialSince_ = -1;
    Ended_.reset();
    Open_ = true;
    return OpenStatus::Opened;
}

void TerminalConsole::Close() {
    if (!Open_)
        return;
    Open_ = false;
    LeaveTerminal();
    RemoveSignalHandlers();
}

void TerminalConsole::Present(const Frame& frame) {
    if (!Open_ || frame.Cells == nullptr)
        return;
    ServiceSignals();
    Frame_ = frame;
    HaveFrame_ = true;
    // While keys wait, the frame is put off: the next one replaces it (as curses' typeahead
    // check does). It is sent before the program sleeps or finds no key.
    if (InputWaiting()) {
        UpdateOwed_ = true;
        return;
    }
    Flush();
}

void TerminalConsole::Flush() {
    UpdateOwed_ = false;
    if (!HaveFrame_)
        return;
    if (!ScreenEntered()) {
        NoteScreenEntered(); // before the first byte: from now on a signal leaves the screen
        Screen_.Out += Enter_;
        ComposeClear(Screen_);
    }
    if (TooSmall_) {
        if (!NoticeShown_)
            ComposeNotice();
    } else if (Frame_.Rows == Rows_ && Frame_.Columns == Columns_) {
        // (a frame of the old size waits for the new one)
        ComposeFrame(Screen_, Frame_);
    }
    if (Screen_.ShapeSent)
        NoteShapeChanged();
    WriteToTerminal(Screen_.Out.data(), Screen_.Out.size());
    Screen_.Out.clear();
}

// The notice of a window too small, in place of the frames: on a cleared screen, the cursor
// hidden. The frame comes back whole once the window is large enough.
void TerminalConsole::ComposeNotice() {
    ComposeClear(Screen_);
    const TerminalAbilities& a = Screen_.Abilities;
    if (!a[Capability::CursorHidden].empty()) {
        Screen_.Out += a[Capability::CursorHidden];
        Screen_.CursorVisible = 0;
    }
    std::vector<std::string> lines = SizeNotice(WindowColumns_, WindowRows_);
    for (std::size_t i = 0; i < lines.size(); ++i)
        Screen_.Out +=
            ExpandCapability(a[Capability::CursorAddress], static_cast<int>(i), 0) + lines[i];
    Screen_.CursorRow = Screen_.CursorColumn = -1;
    NoticeShown_ = true;
}

// Draws everything again: after Ctrl-Z and fg (reenter: the second screen and keypad mode
// again) or a change of the window's size.
void TerminalConsole::Repaint(bool reenter) {
    if (!ScreenEntered())
        return;
    if (reenter)
        Screen_.Out += Enter_;
    Screen_.CursorVisible = -1;
    ComposeClear(Screen_);
    UpdateOwed_ = true;
    Flush();
}

void TerminalConsole::ScrollRows(std::uint8_t top, std::uint8_t bottom, bool down) {
    if (Open_)
        QueueScroll(Screen_, top, bottom, down);
}

void TerminalConsole::ServiceSignals() {
    int events = TakeEvents();
    if (events == 0 || !Open_)
        return;
    if (events & SuspendEvent) {
        SuspendProgram();
        events |= TakeEvents() | ResumeEvent;
    } else if (events & ResumeEvent) {
        ResumeProgramModes();
    }
    // A resize while the program was stopped was signalled to the shell, not to it.
    if ((events & ResizeEvent) || ((events & ResumeEvent) && SizeChangedUnnoticed()))
        FollowWindowSize();
    Repaint((events & ResumeEvent) != 0);
}

// The window's size from the kernel, or false where it cannot tell.
bool TerminalConsole::WindowSize(int& rows, int& columns) const {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

// A new window size: the notice below 80 x 24; a new row or column count is a new layout, which the
// program learns from ResizeKey and presents afresh (the last frame has the old size).
void TerminalConsole::FollowWindowSize() {
    int rows = 0, columns = 0;
    if (!WindowSize(rows, columns))
        return;
    KernelRows_ = rows;
    KernelColumns_ = columns;
    WindowRows_ = rows;
    WindowColumns_ = columns;
    TooSmall_ = rows < MinimumRows || columns < MinimumColumns;
    NoticeShown_ = false;
    Screen_.Abilities.Lines = rows;
    Screen_.Abilities.Columns = columns;
    // Its scroll region is the whole screen.
    PrepareRescue(Entry_, rows, ShapeReset_, ModesBack_);
    // Terminals differ in what a resize does to the scroll region: the clear that follows
    // sets it afresh.
    Screen_.RegionTop = -1;
    if (TooSmall_)
        return;
    auto layoutRows = static_cast<std::uint8_t>(std::min(rows, MaxScreenRows));
    auto layoutColumns = static_cast<std::uint8_t>(std::min(columns, MaxScreenColumns));
    if (layoutRows != Rows_ || layoutColumns != Columns_) {
        Rows_ = layoutRows;
        Columns_ = layoutColumns;
        StartTerminalScreen(Screen_, Rows_, Columns_);
        LayoutChanged_ = true;
        Screen_.RegionTop = -1;
    }
}

// A size change that came without its signal: seen before each key is handed over.
bool TerminalConsole::SizeChangedUnnoticed() const {
    int rows = 0, columns = 0;
    return WindowSize(rows, columns) && (rows != KernelRows_ || columns != KernelColumns_);
}

bool TerminalConsole::InputWaiting() const {
    if (!Keys_.empty() || !Input_.empty())
        return true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0;
}

void TerminalConsole::ReadInput() {
    char bytes[4096];
    ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n > 0) {
        Input_.append(bytes, static_cast<std::size_t>(n));
        return;
    }
    // End of input, or the terminal hung up: the program ends as after Q.
    if (n == 0 || (errno != EINTR && errno != EAGAIN))
        End(ConsoleEnd::EndOfInput);
}

void TerminalConsole::DecodeInput(bool complete) {
    if (Ended_)
        return;
    // Keys typed under the notice are dropped: first make sure the window is still too small
    // (its change of size may have come with the keys).
    if (TooSmall_ && !Input_.empty()) {
        ServiceSignals();
        if (SizeChangedUnnoticed()) {
            FollowWindowSize();
            Repaint(false);
        }
    }
    if (!Input_.empty())
        BindKeys();
    while (!Input_.empty()) {
        DecodedKey decoded = DecodeKey(Input_, Bindings_, complete, Utf8_);
        if (decoded.Status == DecodeStatus::Incomplete) {
            if (PartialSince_ < 0)
                PartialSince_ = NowMs();
            return;
        }
        Input_.erase(0, std::max<std::size_t>(decoded.Length, 1));
        PartialSince_ = -1;
        if (decoded.Status != DecodeStatus::KeyFound)
            continue;
        // Under the notice of a window too small only q counts: it ends the reader as Q does.
        if (TooSmall_) {
            if (!decoded.Keystroke.Extended &&
                (decoded.Keystroke.Code == 'q' || decoded.Keystroke.Code == 'Q')) {
                End(ConsoleEnd::EndOfInput);
                return;
            }
            continue;
        }
        Keys_.push_back(decoded.Keystroke);
    }
    PartialSince_ = -1;
}

// The terminal's key strings are looked up when the first bytes come in, so that the first
// frame does not wait for them.
void TerminalConsole::BindKeys() {
    if (KeysBound_)
        return;
    KeysBound_ = true;
    for (const std::string& name : KeyCapabilityNames())
        AddKeyBinding(Bindings_, name, TerminfoString(Entry_, name.c_str()));
}

// Milliseconds until bytes that may start a longer sequence count as typed (a lone Esc is
// the Esc key); -1 when nothing waits.
int TerminalConsole::EscapeWaitLeft() const {
    if (PartialSince_ < 0)
        return -1;
    long long left = EscapeWaitMs_ - (NowMs() - PartialSince_);
    return left > 0 ? static_cast<int>(left) : 0;
}

bool TerminalConsole::KeyAvailable() {
    if (Ended_)
        return true; // EndKey
    if (!Open_)
        return false;
    ServiceSignals();
    if (LayoutChanged_)
        return true;
    PassOverCharactersBeyondCp437();
    if (Keys_.empty()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) > 0) {
            if (input.revents & POLLNVAL)
                End(ConsoleEnd::EndOfInput);
            else
                ReadInput();
        }
        DecodeInput(false);
        if (Keys_.empty() && EscapeWaitLeft() == 0)
            DecodeInput(true);
        if (Ended_)
            return true;
        PassOverCharactersBeyondCp437();
    }
    if (!Keys_.empty())
        return true;
    if (UpdateOwed_)
        Flush();
    return false;
}

Key TerminalConsole::ReadKey() {
    return *NextKey(false);
}

Key TerminalConsole::ReadCharacterKey() {
    return *NextKey(false, true);
}

// Drops the characters that code page 437 lacks at the queue's front: only the field for
// any script, which reads with ReadCharacterKey, takes them.
void TerminalConsole::PassOverCharactersBeyondCp437() {
    while (!Keys_.empty() && BeyondCp437(Keys_.front()))
        Keys_.pop_front();
}

std::optional<Key> TerminalConsole::ReadKeyOrEvent() {
    return NextKey(EventFd_ >= 0);
}

std::optional<Key> TerminalConsole::ReadCharacterKeyOrEvent() {
    return NextKey(EventFd_ >= 0, true);
}

// The next key; with events, nothing as soon as the event source is readable.
std::optional<Key> TerminalConsole::NextKey(bool events, bool anyCharacter) {
    if (!Open_ && !Ended_)
        End(ConsoleEnd::EndOfInput);
    for (;;) {
        if (Ended_)
            return EndKey;
        ServiceSignals();
        if (LayoutChanged_) {
            LayoutChanged_ = false;
            return ResizeKey;
        }
        if (!Keys_.empty()) {
            if (SizeChangedUnnoticed()) {
                FollowWindowSize();
                Repaint(false);
                continue;
            }
            Key key = Keys_.front();
            Keys_.pop_front();
            if (!anyCharacter && BeyondCp437(key))
                continue;
            return key;
        }
        if (UpdateOwed_ && !InputWaiting())
            Flush();
        int timeout = EscapeWaitLeft();
        if (timeout == 0) {
            DecodeInput(true);
            continue;
        }
        // Sleeps until a byte comes, the escape wait ends, the event source is readable or a
        // signal arrives.
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {EventFd_, POLLIN, 0}};
        int ready = poll(fds, events ? 2 : 1, timeout);
        if (ready < 0) {
            if (errno != EINTR)
                End(ConsoleEnd::EndOfInput);
            continue;
        }
        if (ready == 0) {
            DecodeInput(true);
            continue;
        }
        if (fds[0].revents & POLLNVAL) {
            End(ConsoleEnd::EndOfInput);
            continue;
        }
        if (fds[0].revents) {
            ReadInput();
            DecodeInput(false);
            if (Ended_)
                continue;
        }
        if (events && (fds[1].revents & (POLLNVAL | POLLERR))) {
            EventFd_ = -1; // a broken source would wake the loop for ever
            events = false;
        }
        // A pipe whose writer has closed it is readable too: its end is the news.
        if (events && (fds[1].revents & (POLLIN | POLLHUP)) && Keys_.empty()) {
            if (UpdateOwed_)
                Flush();
            return std::nullopt;
        }
    }
}

void TerminalConsole::Wait(unsigned milliseconds) {
    if (!Open_)
        return;
    if (UpdateOwed_)
        Flush();
    // Keys typed meanwhile stay in the terminal's queue for the next read.
    long long end = NowMs() + milliseconds;
    for (;;) {
        ServiceSignals();
        long long left = end - NowMs();
        if (left <= 0)
            return;
        poll(nullptr, 0, static_cast<int>(std::min<long long>(left, INT_MAX)));
    }
}

bool TerminalConsole::WaitForKey(unsigned milliseconds) {
    if (Ended_)
        return true; // EndKey
    if (!Open_)
        return false;
    long long end = NowMs() + milliseconds;
    for (;;) {
        if (KeyAvailable()) // also sends a frame that was put off
            return true;
        long long left = end - NowMs();
        if (left <= 0)
            return false;
        // Sleeps until a byte comes, the escape wait or the time ends, or a signal arrives.
        int timeout = static_cast<int>(std::min<long long>(left, INT_MAX));
        if (int escape = EscapeWaitLeft(); escape >= 0)
            timeout = std::min(timeout, escape);
        pollfd input{STDIN_FILENO, POLLIN, 0};
        poll(&input, 1, timeout);
    }
}

std::uint64_t TerminalConsole::Milliseconds() {
    return static_cast<std::uint64_t>(NowMs());
}

void TerminalConsole::Bell() {
    if (Open_)
        WriteToTerminal(Bell_.data(), Bell_.size());
}

// Ctrl-Break and the end of input put the terminal back at once: the program shows nothing
// more, and every read from now on gives EndKey so that the viewer can unwind and end.
void TerminalConsole::End(ConsoleEnd why) {
    if (Ended_)
        return;
    Ended_ = why;
    Close();
}

} // namespace tome
