#include "platform/printing/cups_printer.h"

#include "platform/files/posix_io.h"
#include "support/cp437.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace tome {

namespace {

// The spooler is reached through its own client programs, lpstat and lp (cups-client): a
// static program cannot load libcups, and lp finds the destination the way the user's
// other programs do (-d, LPDEST, PRINTER, lpoptions, the server's default).

// How long a status query may take, and how long lp may take to hand a job over once its
// last byte was written; a spooler that does not answer by then is not ready.
constexpr int StatusWaitMs = 5000;
constexpr int FinishWaitMs = 30000;
// The most of a program's answer that is read; lpstat's for hundreds of queues fits. A
// longer one is no answer: the program is ended.
constexpr std::size_t AnswerLimit = 64 * 1024;

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The environment for the spooler's programs: the caller's, with their messages in the
// C locale, so that their output can be read here.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> result;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        if (!entry.starts_with("LC_ALL=") && !entry.starts_with("LC_MESSAGES=") &&
            !entry.starts_with("LANG=") && !entry.starts_with("LANGUAGE="))
            result.emplace_back(entry);
    }
    result.emplace_back("LC_ALL=C");
    return result;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A program of the spooler's, running in a process group of its own, so that ending it ends
// whatever it started too: its standard input and output are pipes of ours (or /dev/null),
// its error output goes to /dev/null, so nothing reaches the terminal. No other descriptor
// of ours reaches it: every one is opened close-on-exec.
struct Child {
    pid_t Pid = -1;
    int Input = -1;  // what we write to its standard input, or -1
    int Output = -1; // what we read of its standard output, or -1
};

// In the child: fd becomes the descriptor target, open across exec.
void Place(int fd, int target) {
    if (fd == target)
        fcntl(fd, F_SETFD, 0);
    else
        dup2(fd, target);
}

// Ends the program and everything in its process group, and reaps it.
void KillGroup(pid_t pid) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Starts the program; pid -1 when it cannot be started.
Child Spawn(std::vector<std::string> arguments, bool writeInput, bool readOutput) {
    Child child;
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if ((writeInput && pipe2(in, O_CLOEXEC) != 0) || (readOutput && pipe2(out, O_CLOEXEC) != 0)) {
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0)
                close(fd);
        return child;
    }
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        Place(writeInput ? in[0] : null, STDIN_FILENO);
        Place(readOutput ? out[1] : null, STDOUT_FILENO);
        Place(null, STDERR_FILENO);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (writeInput)
        close(in[0]);
    if (readOutput)
        close(out[1]);
    if (pid < 0) {
        for (int fd : {in[1], out[0]})
            if (fd >= 0)
                close(fd);
        return child;
    }
    setpgid(pid, pid); // as the child does, so that no kill comes before it
    child.Pid = pid;
    child.Input = writeInput ? in[1] : -1;
    child.Output = readOutput ? out[0] : -1;
    return child;
}

// Waits for the program to end, reading its output (up to AnswerLimit) meanwhile; after the
// time given, past the limit, or when the reader gives up (Esc), its process group is
// killed; when the reader is ending it is left running, not waited for. True when it ended by
// itself with status 0.
bool Finish(Child& child, int waitMs, const WaitCheck& wait, std::string* output) {
    constexpr int CheckEveryMs = 50; // how soon Esc is noticed
    auto ask = [&] { return wait ? wait() : PortWait::Go; };
    if (child.Input >= 0) {
        close(child.Input);
        child.Input = -1;
    }
    long long end = NowMs() + waitMs;
    bool timedOut = false;
    bool leave = false;
    while (child.Output >= 0) {
        long long left = end - NowMs();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        if (PortWait answer = ask(); answer != PortWait::Go) {
            timedOut = answer == PortWait::GiveUp;
            leave = answer == PortWait::Leave;
            break;
        }
        pollfd p{child.Output, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, CheckEveryMs)));
        if ((ready < 0 && errno == EINTR) || ready == 0)
            continue;
        if (ready < 0)
            break;
        char buffer[4096];
        ssize_t n = read(child.Output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (output == nullptr)
            continue;
        if (output->size() + static_cast<std::size_t>(n) > AnswerLimit) {
            timedOut = true;
            break;
        }
        output->append(buffer, static_cast<std::size_t>(n));
    }
    if (child.Output >= 0) {
        close(child.Output);
        child.Output = -1;
    }
    int status = 0;
    for (;;) {
        pid_t done = timedOut || leave ? 0 : waitpid(child.Pid, &status, WNOHANG);
        if (done == child.Pid)
            break;
        if (done < 0 && errno != EINTR)
            break;
        PortWait answer = timedOut || NowMs() >= end ? PortWait::GiveUp
                          : leave                    ? PortWait::Leave
                                                     : ask();
        if (answer == PortWait::Leave) {
            child.Pid = -1;
            return false;
        }
        if (answer == PortWait::GiveUp) {
            KillGroup(child.Pid);
            timedOut = true;
            break;
        }
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    child.Pid = -1;
    return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool StartsWith(std::string_view line, std::string_view start) {
    return line.substr(0, start.size()) == start;
}

class CupsPrinter : public PrinterPort {
  public:
    CupsPrinter() = default;
    // A job still open is left to lp, as when the reader ends.
    ~CupsPrinter() override {
        EndJob([] { return PortWait::Leave; });
    }
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;

    bool Ready(const WaitCheck& wait) override;
    bool BeginJob(std::string_view title) override;
    bool Write(const std::uint8_t* data, std::size_t size, const WaitCheck& wait) override;
    bool EndJob(const WaitCheck& wait) override;

  private:
    Child Job_;
    bool WriteEnded_ = false; // a write of this job was ended by its wait, and lp with it
};

bool CupsPrinter::Ready(const WaitCheck& wait) {
    std::string text;
    Child lpstat = Spawn({"lpstat", "-d", "-p", "-a"}, false, true);
    if (lpstat.Pid < 0 || !Finish(lpstat, StatusWaitMs, wait, &text))
        return false;
    return SpoolerReady(text);
}

bool CupsPrinter::BeginJob(std::string_view title) {
    EndJob([] { return PortWait::Leave; });
    std::string name = Utf8FromCp437(title);
    if (name.empty())
        name = "tome";
    // Raw: the bytes reach the printer untouched by any filter.
    Job_ = Spawn({"lp", "-s", "-o", "raw", "-t", name}, true, false);
    return Job_.Pid >= 0;
}

// An lp that stops reading holds the write up only until wait ends it; lp is then ended with
// its job, so that none of it is printed.
bool CupsPrinter::Write(const std::uint8_t* data, std::size_t size, const WaitCheck& wait) {
    if (Job_.Input < 0)
        return false;
    WaitedWrite write = WriteWaiting(Job_.Input, data, size, wait);
    if (write.Stopped) {
        close(Job_.Input);
        Job_.Input = -1;
        KillGroup(Job_.Pid);
        Job_.Pid = -1;
        WriteEnded_ = true;
    }
    return write.Written;
}

bool CupsPrinter::EndJob(const WaitCheck& wait) {
    bool ended = WriteEnded_;
    WriteEnded_ = false;
    if (Job_.Pid < 0)
        return !ended;
    return Finish(Job_, FinishWaitMs, wait, nullptr);
}

} // namespace

bool SpoolerReady(std::string_view lpstat) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < lpstat.size();) {
        std::size_t end = lpstat.find('\n', at);
        if (end == std::string_view::npos)
            end = lpstat.size();
        lines.push_back(lpstat.substr(at, end - at));
        at = end + 1;
    }
    constexpr std::string_view DefaultIs = "system default destination: ";
    std::string name;
    for (std::string_view line : lines) {
        if (StartsWith(line, DefaultIs)) {
            name = std::string(line.substr(DefaultIs.size()));
            // An instance (name/instance) prints on its printer's queue.
            name = name.substr(0, name.find('/'));
        }
    }
    if (name.empty())
        return false;
    bool enabled = false, accepting = false;
    for (std::string_view line : lines) {
        if (StartsWith(line, "printer " + name + " ") &&
            !StartsWith(line, "printer " + name + " disabled"))
            enabled = true;
        if (StartsWith(line, name + " accepting requests"))
            accepting = true;
    }
    return enabled && accepting;
}

std::unique_ptr<PrinterPort> OpenCupsPrinter() {
    return std::make_unique<CupsPrinter>();
}

} // namespace tome
