// Terminal modes, signals and putting the terminal back.
//
// Everything that changes the terminal's modes or reacts to a signal lives in this file. A
// signal that ends the program puts the terminal back from inside its handler, where only
// async-signal-safe calls are allowed: it writes a string made when the terminal was opened
// and restores the saved modes with tcsetattr, then exits (Ctrl-C 255, SIGTERM and SIGHUP
// 128 + signal) or, for a crash, hands the signal on. The normal ends use the same restore.
// Ctrl-Z, fg and window size changes are only noted in the one flag below; the console acts
// on them the next time the program reaches it (it sleeps in poll, which the signal wakes).
#include "platform/terminal/terminal_rescue.h"

#include "platform/files/exit_cleanup.h"
#include "platform/files/posix_io.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace tome {

namespace {

// The signal handlers' state: a handler can reach nothing but what lives here.
volatile std::sig_atomic_t terminalEvents = 0;

// What a handler needs to put the terminal back.
struct Rescue {
    char Leave[1024] = {};
    std::size_t LeaveLength = 0;
    char ShapeReset[64] = {};
    std::size_t ShapeResetLength = 0;
    termios ShellModes{};
    termios ProgramModes{};
    volatile std::sig_atomic_t HaveShellModes = 0;
    volatile std::sig_atomic_t Armed = 0;        // the terminal is in the program's modes
    volatile std::sig_atomic_t Entered = 0;      // something was drawn (the screen switched)
    volatile std::sig_atomic_t ShapeChanged = 0; // the cursor shape was set
    bool AtExitHooked = false;
};
Rescue rescue;

constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT,
                                SIGTRAP, SIGSYS, SIGQUIT, SIGXCPU, SIGXFSZ};
constexpr int NotedSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction previousActions[NSIG];
// A stack of its own, so a crash from a stack overflow still puts the terminal back.
alignas(16) char signalStack[64 * 1024];

} // namespace

// A hung-up terminal takes nothing more; what it did not take is dropped.
void WriteToTerminal(const char* text, std::size_t length) {
    WriteEvery(STDOUT_FILENO, text, length);
}

// Async-signal-safe: puts the terminal back once, from a handler or at a normal end.
void LeaveTerminal() {
    if (!rescue.Armed)
        return;
    rescue.Armed = 0;
    int savedErrno = errno;
    if (rescue.Entered) {
        WriteToTerminal(rescue.Leave, rescue.LeaveLength);
        if (rescue.ShapeChanged)
            WriteToTerminal(rescue.ShapeReset, rescue.ShapeResetLength);
    }
    if (rescue.HaveShellModes)
        tcsetattr(STDIN_FILENO, TCSANOW, &rescue.ShellModes);
    errno = savedErrno;
}

namespace {

// Each end also removes the files a command was writing when the signal came.
void OnBreak(int) {
    LeaveTerminal();
    RunSignalCleanup();
    _exit(255);
}

void OnEndSignal(int signal) {
    LeaveTerminal();
    RunSignalCleanup();
    _exit(128 + signal);
}

// After putting the terminal back the signal goes on to whoever handled it before (the
// default: a core dump). A fault comes back by itself when the instruction runs again; a
// signal that was sent is raised again, to arrive once this handler returns.
void OnCrash(int signal, siginfo_t* info, void*) {
    LeaveTerminal();
    RunSignalCleanup();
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

void CopyInto(char* target, std::size_t capacity, std::size_t& length, const std::string& text) {
    length = std::min(text.size(), capacity);
    std::memcpy(target, text.data(), length);
}

} // namespace

void InstallSignalHandlers() {
    if (!rescue.AtExitHooked) {
        std::atexit(LeaveAtExit); // any exit() that misses Close still puts the terminal back
        rescue.AtExitHooked = true;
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

// The string that puts the screen back, made while terminfo is at hand. It starts with CAN,
// which ends an escape sequence a signal may have cut in two; then the whole screen as the
// scroll region, plain attributes, the normal cursor, the keypad's normal mode, the shell's
// screen (or, where the terminal has no second screen, a cleared one, so the shell starts at
// the top as after the program's own clearing) and the terminal's own modes (modesBack).
void PrepareRescue(const TerminalEntry& entry, int lines, const std::string& shapeReset,
                   std::string_view modesBack) {
    std::string leave = "\x18";
    leave += ExpandCapability(TerminfoString(entry, "csr"), 0, lines - 1);
    leave += TerminfoString(entry, "sgr0");
    leave += TerminfoString(entry, "cnorm");
    leave += TerminfoString(entry, "rmkx");
    std::string rmcup = TerminfoString(entry, "rmcup");
    leave += rmcup.empty() ? TerminfoString(entry, "clear") : rmcup;
    leave += modesBack;
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    CopyInto(rescue.Leave, sizeof rescue.Leave, rescue.LeaveLength, leave);
    CopyInto(rescue.ShapeReset, sizeof rescue.ShapeReset, rescue.ShapeResetLength, shapeReset);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The program's modes, made from the shell's: keys arrive byte by byte, unechoed and
// untranslated, and output goes out as written.
void SetProgramModes(const termios& shell) {
    termios modes = shell;
    // Ctrl-S and Ctrl-Q are keys, not flow control (a stopped output would also hold up the
    // restore in a signal handler); Enter stays CR (13), as on the PC; a break on a serial
    // line is no Ctrl-C.
    modes.c_iflag &=
        ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
    // No output processing: a line feed only moves down, which the frame writer counts on.
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    // Ctrl-V and Ctrl-O are keys too. Ctrl-C, Ctrl-Z and Ctrl-\ stay signals, so Ctrl-C
    // ends the program at once, whatever it is doing.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_lflag |= ISIG;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    rescue.ProgramModes = modes;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

// Arms the restore for a terminal just opened: the shell's modes, and nothing drawn yet
// (so a signal now only puts the modes back).
void ArmRescue(const TerminalEntry& entry, const termios& shell, bool haveShell, int lines,
               const std::string& shapeReset, std::string_view modesBack) {
    rescue.ShellModes = shell;
    rescue.HaveShellModes = haveShell ? 1 : 0;
    rescue.Entered = 0;
    rescue.ShapeChanged = 0;
    PrepareRescue(entry, lines, shapeReset, modesBack);
    rescue.Armed = 1;
}

// What the restore must undo: the screen switched (at the first drawing), the cursor shape.
void NoteScreenEntered() {
    rescue.Entered = 1;
}
bool ScreenEntered() {
    return rescue.Entered != 0;
}
void NoteShapeChanged() {
    rescue.ShapeChanged = 1;
}

// Ctrl-Z: the shell's screen and modes back, stop; on fg the modes are made afresh from the
// shell's (which may have changed meanwhile) and the caller draws the screen again.
void SuspendProgram() {
    LeaveTerminal();
    struct sigaction ours {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP); // the program stops here until fg
    sigaction(SIGTSTP, &ours, nullptr);
    termios shell{};
    if (tcgetattr(STDIN_FILENO, &shell) == 0) {
        rescue.ShellModes = shell;
        rescue.HaveShellModes = 1;
        SetProgramModes(shell);
    }
    rescue.Armed = 1;
}

// Continued after a stop from outside (SIGSTOP, then SIGCONT): the shell may have put its
// own modes back meanwhile.
void ResumeProgramModes() {
    if (rescue.HaveShellModes)
        tcsetattr(STDIN_FILENO, TCSANOW, &rescue.ProgramModes);
}

} // namespace tome
