// The terminal backend: ncursesw keeps the screen and sends only what changed, keys are read
// straight from standard input and decoded with the terminal's own strings, and a fenced
// section below owns the terminal modes, the signals and putting the terminal back.
#define NCURSES_NOMACROS // keep curses' function-like macros (erase, move, ...) out of C++
#include "platform/terminal_console.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include <curses.h>
#include <langinfo.h>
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

// A terminfo string capability, empty when the terminal has none.
std::string Capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1))
        return {};
    return value;
}

std::string Parametrised(const std::string& capability, int a, int b = 0) {
    if (capability.empty())
        return {};
    const char* value = tiparm(capability.c_str(), a, b);
    return value ? value : std::string();
}

// A positive whole number from the environment, or 0.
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

// The size of the terminal as ncurses will see it: the kernel's idea of the window, where
// LINES and COLUMNS in the environment win. False when the size is not known yet.
bool KnownSize(int& lines, int& columns) {
    winsize size{};
    lines = columns = 0;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ||
        ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) {
        lines = size.ws_row;
        columns = size.ws_col;
    }
    if (int env = EnvironmentNumber("LINES"); env > 0)
        lines = env;
    if (int env = EnvironmentNumber("COLUMNS"); env > 0)
        columns = env;
    return lines > 0 && columns > 0;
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

// ===========================================================================================
// Terminal modes, signals and putting the terminal back.
//
// Everything that changes the terminal's modes or reacts to a signal lives in this section.
// A signal that ends the program puts the terminal back from inside its handler, where only
// async-signal-safe calls are allowed: it writes a string made when the terminal was opened
// and restores the saved modes with tcsetattr, then exits (Ctrl-C 255, SIGTERM and SIGHUP
// 128 + signal) or, for a crash, hands the signal on. Ctrl-Z, fg and window size changes are
// only noted in the one flag below; the console acts on them the next time the program
// reaches it (it sleeps in poll, which the signal wakes).
// ===========================================================================================

constexpr int SuspendEvent = 1;
constexpr int ResumeEvent = 2;
constexpr int ResizeEvent = 4;
volatile std::sig_atomic_t terminalEvents = 0;

// What a handler needs to put the terminal back.
struct Rescue {
    char leave[1024] = {};
    std::size_t leaveLength = 0;
    char shapeReset[64] = {};
    std::size_t shapeResetLength = 0;
    termios shellModes{};
    volatile std::sig_atomic_t haveShellModes = 0;
    volatile std::sig_atomic_t armed = 0;        // the terminal is in the program's modes
    volatile std::sig_atomic_t entered = 0;      // something was drawn (the screen switched)
    volatile std::sig_atomic_t shapeChanged = 0; // the cursor shape was set
};
Rescue rescue;

constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT,
                                SIGTRAP, SIGSYS, SIGQUIT, SIGXCPU, SIGXFSZ};
constexpr int NotedSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction previousActions[NSIG];
// A stack of its own, so a crash from a stack overflow still puts the terminal back.
alignas(16) char signalStack[64 * 1024];

void WriteAll(const char* text, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(STDOUT_FILENO, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a hung-up terminal takes nothing more
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: puts the terminal back once, from a handler or at exit.
void LeaveTerminal() {
    if (!rescue.armed)
        return;
    rescue.armed = 0;
    int savedErrno = errno;
    if (rescue.entered) {
        WriteAll(rescue.leave, rescue.leaveLength);
        if (rescue.shapeChanged)
            WriteAll(rescue.shapeReset, rescue.shapeResetLength);
    }
    if (rescue.haveShellModes)
        tcsetattr(STDIN_FILENO, TCSANOW, &rescue.shellModes);
    errno = savedErrno;
}

void OnBreak(int) {
    LeaveTerminal();
    _exit(255);
}

void OnEndSignal(int signal) {
    LeaveTerminal();
    _exit(128 + signal);
}

// After putting the terminal back the signal goes on to whoever handled it before (the
// default: a core dump). A fault comes back by itself when the instruction runs again; a
// signal that was sent is raised again, to arrive once this handler returns.
void OnCrash(int signal, siginfo_t* info, void*) {
    LeaveTerminal();
    sigaction(signal, &previousActions[signal], nullptr);
    if (info == nullptr || info->si_code <= 0)
        raise(signal);
}

void OnNotedSignal(int signal) {
    int event = signal == SIGTSTP ? SuspendEvent : signal == SIGCONT ? ResumeEvent : ResizeEvent;
    terminalEvents = terminalEvents | event;
}

void LeaveAtExit() {
    LeaveTerminal();
}

void Install(int signal, const struct sigaction& action) {
    sigaction(signal, nullptr, &previousActions[signal]);
    // A signal that whoever started the program ignores (nohup, a background job) stays so.
    if (!(previousActions[signal].sa_flags & SA_SIGINFO) &&
        previousActions[signal].sa_handler == SIG_IGN)
        return;
    sigaction(signal, &action, nullptr);
}

// Before newterm, so that ncurses leaves these signals to us.
void InstallSignalHandlers() {
    static bool atExitHooked = false;
    if (!atExitHooked) {
        std::atexit(LeaveAtExit); // any exit() that misses Close still puts the terminal back
        atExitHooked = true;
    }
    stack_t stack{};
    stack.ss_sp = signalStack;
    stack.ss_size = sizeof signalStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    sigfillset(&action.sa_mask); // no second signal in the middle of a restore
    action.sa_flags = SA_ONSTACK;
    action.sa_handler = OnBreak;
    Install(SIGINT, action);
    action.sa_handler = OnEndSignal;
    Install(SIGTERM, action);
    Install(SIGHUP, action);

    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    action.sa_sigaction = OnCrash;
    for (int signal : CrashSignals)
        Install(signal, action);

    // No SA_RESTART: a poll asleep on input returns, and the console acts on the note.
    struct sigaction note {};
    sigemptyset(&note.sa_mask);
    note.sa_handler = OnNotedSignal;
    for (int signal : NotedSignals)
        Install(signal, note);
}

void RemoveSignalHandlers() {
    for (int signal : EndSignals)
        sigaction(signal, &previousActions[signal], nullptr);
    for (int signal : CrashSignals)
        sigaction(signal, &previousActions[signal], nullptr);
    for (int signal : NotedSignals)
        sigaction(signal, &previousActions[signal], nullptr);
}

// Reads and clears the noted events, with signals held off so none is lost in between.
int TakeEvents() {
    if (terminalEvents == 0)
        return 0;
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    int events = terminalEvents;
    terminalEvents = 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return events;
}

void CopyInto(char* target, std::size_t capacity, std::size_t& length, const std::string& text) {
    length = std::min(text.size(), capacity);
    std::memcpy(target, text.data(), length);
}

// The string that puts the screen back, made while terminfo is at hand. It starts with CAN,
// which ends an escape sequence a signal may have cut in two; then the full scroll region,
// plain attributes, the normal cursor, the keypad's normal mode and the shell's screen (or,
// where the terminal has no second screen, a cleared one).
void PrepareRescue(const std::string& shapeReset) {
    std::string leave = "\x18";
    leave += Parametrised(Capability("csr"), 0, LINES - 1);
    leave += Capability("sgr0");
    leave += Capability("cnorm");
    leave += Capability("rmkx");
    std::string rmcup = Capability("rmcup");
    leave += rmcup.empty() ? Capability("clear") : rmcup;
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    CopyInto(rescue.leave, sizeof rescue.leave, rescue.leaveLength, leave);
    CopyInto(rescue.shapeReset, sizeof rescue.shapeReset, rescue.shapeResetLength, shapeReset);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The program's modes on top of what ncurses sets: keys arrive one by one and unechoed.
void SetProgramModes() {
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    meta(stdscr, TRUE);
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        // Ctrl-S and Ctrl-Q are keys, not flow control: a stopped output would also hold up
        // the restore in a signal handler. Enter stays CR (13), as on the PC.
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
        // Ctrl-V and Ctrl-O are keys too.
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
        // Ctrl-C, Ctrl-Z and Ctrl-\ stay signals, so Ctrl-C ends the program at once,
        // whatever it is doing.
        modes.c_lflag |= ISIG;
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    def_prog_mode(); // ncurses puts these modes back after Ctrl-Z and fg
}

// Ctrl-Z: the shell's screen and modes back, stop, and on fg the program's again.
void SuspendProgram(const std::string& shapeReset, bool shapeSet) {
    if (shapeSet && !shapeReset.empty())
        putp(shapeReset.c_str());
    endwin();
    rescue.armed = 0;
    struct sigaction ours {
    }, standard{};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP); // the program stops here until fg
    sigaction(SIGTSTP, &ours, nullptr);
    // The shell's modes may have been changed while the program was stopped.
    termios shell{};
    if (tcgetattr(STDIN_FILENO, &shell) == 0) {
        rescue.shellModes = shell;
        rescue.haveShellModes = 1;
    }
    def_shell_mode();
    rescue.armed = 1; // the next refresh puts the program's modes and screen back
}

// Arms the handlers' restore for a terminal just opened: the shell's modes saved before
// ncurses changed them, and nothing drawn yet (so a signal now only puts the modes back).
void ArmRescue(const termios& shell, bool haveShell, const std::string& shapeReset) {
    rescue.shellModes = shell;
    rescue.haveShellModes = haveShell ? 1 : 0;
    rescue.entered = 0;
    rescue.shapeChanged = 0;
    PrepareRescue(shapeReset);
    rescue.armed = 1;
}

// What the restore must undo: the screen switched (at the first drawing), the cursor shape.
void NoteScreenEntered() {
    rescue.entered = 1;
}
bool ScreenEntered() {
    return rescue.entered != 0;
}
void NoteShapeChanged() {
    rescue.shapeChanged = 1;
}

// Continued after a stop from outside (SIGSTOP, then SIGCONT): the shell may have drawn on
// the screen and changed the modes, so the program leaves and enters again; the next
// refresh sets the modes and the screen afresh.
void ReenterAfterStop() {
    endwin();
}

// Puts the terminal back at a normal end: the user's cursor shape, then ncurses' own restore
// (modes, cursor, the shell's screen), and where the terminal has no second screen a
// cleared one, so that the shell starts at the top as after the program's own clearing.
void RestoreTerminal(const std::string& shapeReset, bool shapeSet, const std::string& clearAfter) {
    bool drawn = rescue.entered != 0;
    if (drawn && shapeSet && !shapeReset.empty())
        putp(shapeReset.c_str());
    endwin();
    if (drawn && !clearAfter.empty())
        WriteAll(clearAfter.data(), clearAfter.size());
    rescue.armed = 0;
    RemoveSignalHandlers();
}

// ===========================================================================================
// End of the fenced section.
// ===========================================================================================

} // namespace

OpenStatus TerminalConsole::Open() {
    if (open_)
        return OpenStatus::Opened;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return OpenStatus::NotATerminal;
    // The character type only: numbers and messages keep the C locale.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    int lines = 0, columns = 0;
    if (KnownSize(lines, columns) && (lines < 25 || columns < ScreenColumns))
        return OpenStatus::TooSmall;

    termios shell{};
    bool haveShell = tcgetattr(STDIN_FILENO, &shell) == 0;
    InstallSignalHandlers();
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ != nullptr && (Capability("cup").empty() || LINES < 25 || COLS < ScreenColumns)) {
        bool tooSmall = !Capability("cup").empty();
        RestoreTerminal({}, false, {});
        delscreen(screen_);
        screen_ = nullptr;
        return tooSmall ? OpenStatus::TooSmall : OpenStatus::UnknownTerminal;
    }
    if (screen_ == nullptr) {
        RemoveSignalHandlers();
        return OpenStatus::UnknownTerminal;
    }
    rows_ = static_cast<std::uint8_t>(std::min(LINES, int(MaxScreenRows)));

    // The cursor's underline shape (terminfo's extended Ss: 4 is a steady underline) and the
    // user's own shape back (Se, or Ss with 0 where Se is missing).
    std::string ss = Capability("Ss");
    shapeOn_ = Parametrised(ss, 4);
    shapeOff_ = Capability("Se");
    if (shapeOff_.empty())
        shapeOff_ = Parametrised(ss, 0);
    alternateScreen_ = !Capability("smcup").empty() && !Capability("rmcup").empty();
    clearScreen_ = Capability("clear");

    ArmRescue(shell, haveShell, shapeOff_);
    SetProgramModes();

    // ncurses finds scrolled lines and lets the terminal scroll them (insert/delete line or
    // a scroll region); writing the bottom-right cell must not scroll the screen; the cursor
    // goes where the frame puts it; keys are read here, not by ncurses, so its typeahead
    // check is off (a frame is put off only while decoded keys wait, see Present).
    idlok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    typeahead(-1);
    // Sends keypad_xmit, so the cursor keys send the strings terminfo lists for them.
    keypad(stdscr, TRUE);

    // Colours, unless the NO_COLOR convention asks for none. The palette is never changed:
    // PC colours go to the terminal's own 16 (or 8) colours.
    const char* noColour = std::getenv("NO_COLOR");
    depth_ = ColourDepth::Mono;
    if ((noColour == nullptr || *noColour == '\0') && has_colors() && start_color() == OK &&
        COLORS >= 8 && COLOR_PAIRS >= 2)
        depth_ = COLORS >= 16 ? ColourDepth::Sixteen : ColourDepth::Eight;
    pairs_.fill(0);
    nextPair_ = 1;

    for (int c = 0; c < 256; ++c)
        glyphs_[static_cast<std::size_t>(c)] =
            static_cast<wchar_t>(GlyphFor(static_cast<std::uint8_t>(c), LocaleShows));

    bindings_.clear();
    for (const std::string& name : KeyCapabilityNames())
        AddKeyBinding(bindings_, name, Capability(name.c_str()));
    escapeWaitMs_ = 25;
    if (std::getenv("ESCDELAY") != nullptr)
        escapeWaitMs_ = std::min(EnvironmentNumber("ESCDELAY"), 10000);

    shadow_.assign(static_cast<std::size_t>(rows_) * ScreenColumns, UnknownCell);
    blinkOff_ = false;
    cursorWanted_ = false;
    cursorApplied_ = -1;
    shapeSet_ = false;
    updateOwed_ = false;
    input_.clear();
    keys_.clear();
    partialSince_ = -1;
    open_ = true;
    return OpenStatus::Opened;
}

void TerminalConsole::Close() {
    if (!open_)
        return;
    open_ = false;
    RestoreTerminal(shapeOff_, shapeSet_, alternateScreen_ ? std::string() : clearScreen_);
    delscreen(screen_);
    screen_ = nullptr;
    std::fflush(stdout);
}

int TerminalConsole::PairOf(int foreground, int background) {
    int& pair = pairs_[static_cast<std::size_t>(foreground * 16 + background)];
    if (pair == 0 && nextPair_ < COLOR_PAIRS) {
        // Extended pairs: COLOR_PAIR() holds only 8 bits, so the number goes to setcchar.
        if (init_extended_pair(nextPair_, foreground, background) == OK)
            pair = nextPair_++;
    }
    return pair;
}

void TerminalConsole::PutCells(int row, int first, int last) {
    cchar_t line[ScreenColumns];
    for (int c = first; c <= last; ++c) {
        std::uint32_t value = shadow_[static_cast<std::size_t>(row * ScreenColumns + c)];
        std::uint8_t ch = value == UnknownCell ? ' ' : static_cast<std::uint8_t>(value & 0xFF);
        std::uint8_t attr = value == UnknownCell ? 0x07 : static_cast<std::uint8_t>(value >> 8);
        CellLook look = LookOfAttribute(attr, blinkOff_, depth_);
        attr_t attrs = A_NORMAL;
        if (look.bold)
            attrs |= A_BOLD;
        if (look.underline)
            attrs |= A_UNDERLINE;
        if (look.reverse)
            attrs |= A_REVERSE;
        if (look.blink)
            attrs |= A_BLINK;
        int pair = depth_ == ColourDepth::Mono ? 0 : PairOf(look.foreground, look.background);
        wchar_t text[2] = {glyphs_[ch], L'\0'};
        setcchar(&line[c - first], text, attrs, 0, &pair);
    }
    // Does not move the cursor or wrap, so the bottom-right cell is safe to write.
    mvwadd_wchnstr(stdscr, row, first, line, last - first + 1);
}

void TerminalConsole::Present(const Frame& frame) {
    if (!open_ || frame.cells == nullptr)
        return;
    ServiceSignals();
    if (frame.blinkOff != blinkOff_) {
        blinkOff_ = frame.blinkOff;
        std::fill(shadow_.begin(), shadow_.end(), UnknownCell);
    }
    const std::vector<Cell>& cells = *frame.cells;
    int rows = std::min({int(frame.rows), int(rows_), int(cells.size() / ScreenColumns)});
    for (int r = 0; r < rows; ++r) {
        int first = -1, last = -1;
        for (int c = 0; c < ScreenColumns; ++c) {
            auto i = static_cast<std::size_t>(r * ScreenColumns + c);
            std::uint32_t value = cells[i].ch | static_cast<std::uint32_t>(cells[i].attr) << 8;
            if (shadow_[i] != value) {
                shadow_[i] = value;
                if (first < 0)
                    first = c;
                last = c;
            }
        }
        // Rows below a terminal that shrank stay in the shadow for when it grows again.
        if (first >= 0 && r < LINES)
            PutCells(r, first, last);
    }
    cursorWanted_ = frame.cursorStart <= frame.cursorEnd;
    int y = std::clamp(frame.cursorRow - 1, 0, std::max(0, std::min(rows, LINES) - 1));
    int x = std::clamp(frame.cursorColumn - 1, 0, std::min(ScreenColumns, COLS) - 1);
    wmove(stdscr, y, x);
    // While keys wait, the frame is put off: the next one replaces it (as curses' own
    // typeahead check does). It is sent before the program sleeps or finds no key.
    if (InputWaiting()) {
        updateOwed_ = true;
        return;
    }
    Flush();
}

void TerminalConsole::Flush() {
    NoteScreenEntered(); // before the first byte: from now on a signal must leave the screen
    int wanted = cursorWanted_ ? 1 : 0;
    if (wanted != cursorApplied_) {
        curs_set(wanted);
        if (wanted && !shapeOn_.empty()) {
            putp(shapeOn_.c_str());
            shapeSet_ = true;
            NoteShapeChanged();
        }
        cursorApplied_ = wanted;
    }
    wrefresh(stdscr);
    updateOwed_ = false;
}

void TerminalConsole::Repaint() {
    int rows = std::min(int(rows_), LINES);
    for (int r = 0; r < rows; ++r)
        PutCells(r, 0, ScreenColumns - 1);
    clearok(curscr, TRUE);
    cursorApplied_ = -1;
    if (ScreenEntered())
        Flush();
}

void TerminalConsole::ScrollRows(std::uint8_t top, std::uint8_t bottom, bool down) {
    if (!open_ || top < 1 || bottom <= top || bottom > rows_)
        return;
    auto rowAt = [&](int row) {
        return shadow_.begin() + static_cast<std::ptrdiff_t>((row - 1) * ScreenColumns);
    };
    if (down) {
        std::copy_backward(rowAt(top), rowAt(bottom), rowAt(bottom + 1));
        std::fill(rowAt(top), rowAt(top + 1), UnknownCell);
    } else {
        std::copy(rowAt(top + 1), rowAt(bottom + 1), rowAt(top));
        std::fill(rowAt(bottom), rowAt(bottom + 1), UnknownCell);
    }
    if (bottom > LINES) {
        // Part of the region is off a terminal that shrank: redraw the rows instead.
        std::fill(rowAt(top), rowAt(bottom + 1), UnknownCell);
        return;
    }
    // The same scroll on stdscr; doupdate then lets the terminal scroll the rows itself.
    wsetscrreg(stdscr, top - 1, bottom - 1);
    scrollok(stdscr, TRUE);
    wscrl(stdscr, down ? -1 : 1);
    scrollok(stdscr, FALSE);
    wsetscrreg(stdscr, 0, LINES - 1);
}

void TerminalConsole::ServiceSignals() {
    int events = TakeEvents();
    if (events == 0 || !open_)
        return;
    if (events & SuspendEvent) {
        SuspendProgram(shapeOff_, shapeSet_);
        events |= TakeEvents();
        events |= ResumeEvent;
    } else if (events & ResumeEvent) {
        ReenterAfterStop();
    }
    if (events & ResizeEvent) {
        winsize size{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
            resizeterm(size.ws_row, size.ws_col);
        PrepareRescue(shapeOff_); // its scroll region is the screen's
    }
    Repaint();
}

bool TerminalConsole::InputWaiting() const {
    if (!keys_.empty() || !input_.empty())
        return true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0;
}

void TerminalConsole::ReadInput() {
    char bytes[4096];
    ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n > 0) {
        input_.append(bytes, static_cast<std::size_t>(n));
        return;
    }
    // End of input, or the terminal hung up: the program ends as after Q.
    if (n == 0 || (errno != EINTR && errno != EAGAIN))
        EndOfInput();
}

void TerminalConsole::DecodeInput(bool complete) {
    while (!input_.empty()) {
        DecodedKey decoded = DecodeKey(input_, bindings_, complete, utf8_);
        if (decoded.status == DecodeStatus::Incomplete) {
            if (partialSince_ < 0)
                partialSince_ = NowMs();
            return;
        }
        input_.erase(0, std::max<std::size_t>(decoded.length, 1));
        partialSince_ = -1;
        if (decoded.status == DecodeStatus::KeyFound)
            keys_.push_back(decoded.key);
    }
    partialSince_ = -1;
}

// Milliseconds until bytes that may start a longer sequence count as typed (a lone Esc is
// the Esc key); -1 when nothing waits.
int TerminalConsole::EscapeWaitLeft() const {
    if (partialSince_ < 0)
        return -1;
    long long left = escapeWaitMs_ - (NowMs() - partialSince_);
    return left > 0 ? static_cast<int>(left) : 0;
}

bool TerminalConsole::KeyAvailable() {
    if (!open_)
        return false;
    ServiceSignals();
    if (keys_.empty()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) > 0) {
            if (input.revents & POLLNVAL)
                EndOfInput();
            ReadInput();
        }
        DecodeInput(false);
        if (keys_.empty() && EscapeWaitLeft() == 0)
            DecodeInput(true);
    }
    if (!keys_.empty())
        return true;
    if (updateOwed_)
        Flush();
    return false;
}

Key TerminalConsole::ReadKey() {
    if (!open_)
        EndOfInput();
    for (;;) {
        ServiceSignals();
        if (!keys_.empty()) {
            Key key = keys_.front();
            keys_.pop_front();
            return key;
        }
        if (updateOwed_ && !InputWaiting())
            Flush();
        int timeout = EscapeWaitLeft();
        if (timeout == 0) {
            DecodeInput(true);
            continue;
        }
        // Sleeps until a byte comes, the escape wait ends or a signal arrives.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        int ready = poll(&input, 1, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            EndOfInput();
        }
        if (ready == 0) {
            DecodeInput(true);
            continue;
        }
        if (input.revents & POLLNVAL)
            EndOfInput();
        ReadInput();
        DecodeInput(false);
    }
}

void TerminalConsole::Wait(unsigned milliseconds) {
    if (!open_)
        return;
    if (updateOwed_)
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

void TerminalConsole::Bell() {
    if (open_)
        beep();
}

void TerminalConsole::Break() {
    Close();
    std::exit(255);
}

void TerminalConsole::EndOfInput() {
    Close();
    std::exit(0);
}

} // namespace tome
