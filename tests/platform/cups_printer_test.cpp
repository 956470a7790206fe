// One raw job through a private CUPS scheduler to a socket queue on the loopback port.
#include "platform/printing/cups_printer.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace tome::test {
namespace {

bool Send(PrinterPort& printer, const std::string& bytes, const WaitCheck& wait = {}) {
    return printer.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), wait);
}

// The braces make the redirection cover the whole command, also one joined with &&, and the shell
// needs the semicolon before the closing brace. Only exit status 0 counts as success.
bool Run(const std::string& command) {
    return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

// A loopback port standing in for a network printer: takes one connection and keeps what
// arrives until it closes.
struct LoopbackPrinter {
    LoopbackPrinter() {
        Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(Listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(Listener, 1);
        socklen_t size = sizeof address;
        getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &size);
        Port = ntohs(address.sin_port);
    }
    ~LoopbackPrinter() { close(Listener); }

    // The bytes of one connection, waiting at most the given time.
    std::string Receive(std::chrono::seconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        auto left = [&] {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            return static_cast<int>(std::max<long long>(ms.count(), 0));
        };
        pollfd p{Listener, POLLIN, 0};
        if (poll(&p, 1, left()) <= 0)
            return "(no connection)";
        int connection = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::string bytes;
        char buffer[4096];
        for (;;) {
            pollfd q{connection, POLLIN, 0};
            if (poll(&q, 1, left()) <= 0)
                break;
            ssize_t n = read(connection, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        close(connection);
        return bytes;
    }

    int Listener = -1;
    int Port = 0;
};

// A scheduler of the test's own, listening on a unix socket in a scratch folder.
struct PrivateCups {
    PrivateCups() {
        SocketPath = Dir.Path("cups.sock");
        for (const char* sub : {"spool", "cache", "state", "tmp", "log", "ppd"}) {
            mkdir(Dir.Path(sub).c_str(), 0755);
        }
        std::string user;
        if (geteuid() == 0) {
            // The scheduler refuses to run its jobs as root.
            passwd* lp = getpwnam("lp");
            if (lp != nullptr) {
                Run("chown -R lp:lp '" + Dir.Root + "'");
                user = "User lp\nGroup lp\n";
            }
        }
        WriteWhole(Dir.Path("cupsd.conf"), "Listen " + SocketPath +
                                               "\n"
                                               "Browsing No\nWebInterface No\nLogLevel warn\n"
                                               "DefaultPolicy open\n"
                                               "<Location />\n  Order allow,deny\n  Allow all\n"
                                               "</Location>\n"
                                               "<Policy open>\n  <Limit All>\n"
                                               "    Order deny,allow\n  </Limit>\n</Policy>\n");
        WriteWhole(Dir.Path("cups-files.conf"),
                   "ServerRoot " + Dir.Root + "\nRequestRoot " + Dir.Path("spool") + "\nCacheDir " +
                       Dir.Path("cache") + "\nStateDir " + Dir.Path("state") + "\nTempDir " +
                       Dir.Path("tmp") + "\nAccessLog " + Dir.Path("log/access") + "\nErrorLog " +
                       Dir.Path("log/error") + "\nPageLog " + Dir.Path("log/page") + "\n" + user);
        Pid = fork();
        if (Pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execlp("cupsd", "cupsd", "-f", "-c", Dir.Path("cupsd.conf").c_str(), "-s",
                   Dir.Path("cups-files.conf").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !Started(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        setenv("CUPS_SERVER", SocketPath.c_str(), 1);
        unsetenv("LPDEST");
        unsetenv("PRINTER");
        unsetenv("TOME_PRINTER");
    }
    ~PrivateCups() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
        unsetenv("CUPS_SERVER");
    }
    bool Started() const {
        struct stat st;
        return stat(SocketPath.c_str(), &st) == 0;
    }
    bool Admin(const std::string& command) {
        return Run("CUPS_SERVER='" + SocketPath + "' " + command);
    }

    ScratchFolder Dir;
    std::string SocketPath;
    pid_t Pid = -1;
};

bool HaveCups() {
    return Run("command -v cupsd && command -v lpadmin");
}

TEST(CupsPrinter, RawJobReachesTheQueueUnchanged) {
    if (!HaveCups())
        GTEST_SKIP() << "cupsd and lpadmin are not installed (packages cups-daemon, cups-client)";
    PrivateCups cups;
    ASSERT_TRUE(cups.Started());
    LoopbackPrinter device;
    ASSERT_TRUE(
        cups.Admin("lpadmin -p tome-test -E -v socket://127.0.0.1:" + std::to_string(device.Port)));
    ASSERT_TRUE(cups.Admin("lpadmin -d tome-test"));

    auto printer = OpenCupsPrinter();
    EXPECT_TRUE(printer->Ready({}));
    std::string job = std::string("\x1b&l66P\x1b(s5B\0\x1a\xc4\r\n\f", 18);
    ASSERT_TRUE(printer->BeginJob("Caf\x82 guide"));
    EXPECT_TRUE(Send(*printer, job.substr(0, 7)));
    EXPECT_TRUE(Send(*printer, job.substr(7)));
    EXPECT_TRUE(printer->EndJob({}));
    EXPECT_EQ(device.Receive(std::chrono::seconds(30)), job);
}

TEST(CupsPrinter, ReadyOnlyWhileAcceptingAndNotStopped) {
    if (!HaveCups())
        GTEST_SKIP() << "cupsd and lpadmin are not installed (packages cups-daemon, cups-client)";
    PrivateCups cups;
    ASSERT_TRUE(cups.Started());
    auto printer = OpenCupsPrinter();
    EXPECT_FALSE(printer->Ready({})) << "no destination at all";
    ASSERT_TRUE(cups.Admin("lpadmin -p tome-test -E -v socket://127.0.0.1:9"));
    ASSERT_TRUE(cups.Admin("lpadmin -d tome-test"));
    EXPECT_TRUE(printer->Ready({}));
    ASSERT_TRUE(cups.Admin("cupsreject tome-test"));
    EXPECT_FALSE(printer->Ready({}));
    ASSERT_TRUE(cups.Admin("cupsaccept tome-test"));
    ASSERT_TRUE(cups.Admin("cupsdisable tome-test"));
    EXPECT_FALSE(printer->Ready({}));
    ASSERT_TRUE(cups.Admin("cupsenable tome-test"));
    EXPECT_TRUE(printer->Ready({}));
    setenv("LPDEST", "no-such-queue", 1);
    EXPECT_FALSE(printer->Ready({})) << "LPDEST comes first";
    unsetenv("LPDEST");
}

// Waits up to five seconds for the file to hold text.
std::string AwaitText(const std::string& path) {
    for (int i = 0; i < 500; ++i) {
        if (std::string text = ReadWhole(path); !text.empty())
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// A spooler that never answers: the wait ends when the reader gives up (Esc), and the
// program it started is ended with it; when the reader is ending, the wait ends too but the
// program is left to finish (a job's lp has its whole input by then).
TEST(CupsPrinter, AWaitForTheSpoolerEndsWithEscOrLeavesItWhenTheReaderEnds) {
    struct Case {
        const char* Name;
        bool Job; // lp hands a job over; else lpstat answers the status query
        PortWait Answer;
        bool LeftRunning;
    };
    const Case cases[] = {
        {"Esc at the status query", false, PortWait::GiveUp, false},
        {"the reader ends at the status query", false, PortWait::Leave, true},
        {"Esc while lp hands the job over", true, PortWait::GiveUp, false},
        {"the reader ends while lp hands the job over", true, PortWait::Leave, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScratchFolder dir;
        // Each program notes its pid, takes its input (lp) and then never ends.
        WriteWhole(dir.Path("lpstat"),
                   "#!/bin/sh\necho $$ > " + dir.Path("pid") + "\nexec sleep 600\n", 0755);
        WriteWhole(dir.Path("lp"),
                   "#!/bin/sh\ncat > " + dir.Path("job") + "\necho $$ > " + dir.Path("pid") +
                       "\nexec sleep 600\n",
                   0755);
        std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (dir.Root + ":" + path).c_str(), 1);
        int asked = 0;
        WaitCheck wait = [&] {
            struct stat st;
            // The answer only once the slow program runs.
            bool running = stat(dir.Path("pid").c_str(), &st) == 0 && st.st_size > 0;
            return running && ++asked == 3 ? c.Answer : PortWait::Go;
        };
        auto printer = OpenCupsPrinter();
        if (c.Job) {
            ASSERT_TRUE(printer->BeginJob("guide"));
            EXPECT_TRUE(Send(*printer, "page", wait));
            EXPECT_FALSE(printer->EndJob(wait));
            EXPECT_EQ(ReadWhole(dir.Path("job")), "page");
        } else {
            EXPECT_FALSE(printer->Ready(wait));
        }
        setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(asked, 3);
        pid_t program = std::atoi(AwaitText(dir.Path("pid")).c_str());
        ASSERT_GT(program, 0);
        EXPECT_EQ(kill(program, 0) == 0, c.LeftRunning);
        if (c.LeftRunning) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
    }
}

// Puts the folder first on PATH while it lives, so its scripts stand in for lp and lpstat.
struct ProgramsFirst {
    explicit ProgramsFirst(const std::string& folder)
        : Saved(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") {
        setenv("PATH", (folder + ":" + Saved).c_str(), 1);
    }
    ~ProgramsFirst() { setenv("PATH", Saved.c_str(), 1); }
    std::string Saved;
};

// Whether the process runs (a zombie that nobody reaped has ended).
bool Running(pid_t pid) {
    std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close = stat.rfind(')');
    return !stat.empty() && close != std::string::npos && close + 2 < stat.size() &&
           stat[close + 2] != 'Z';
}

// Waits up to five seconds for the process to end; true when it did.
bool Ends(pid_t pid) {
    for (int i = 0; i < 500 && Running(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !Running(pid);
}

// lp and lpstat as wrapper scripts that start a program of their own: wherever the program
// is ended (Esc at the status query, while lp hands the job over or while lp does not read
// its input, or an answer past the limit), what it started ends with it.
TEST(CupsPrinter, EndingTheSpoolersProgramEndsWhatItStarted) {
    enum class Step { Status, Handover, StalledWrite, Flood };
    struct Case {
        const char* Name;
        Step At;
        const char* Then; // what the script does once its helper runs
    };
    const Case cases[] = {
        {"Esc at the status query", Step::Status, "wait"},
        {"Esc while lp hands the job over", Step::Handover, "cat >/dev/null; wait"},
        {"Esc while lp does not read", Step::StalledWrite, "wait"},
        {"an endless answer to the status query", Step::Flood, "exec yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScratchFolder dir;
        std::string script =
            "#!/bin/sh\nsleep 600 &\necho $! > " + dir.Path("helper") + "\n" + c.Then + "\n";
        WriteWhole(dir.Path(c.At == Step::Status || c.At == Step::Flood ? "lpstat" : "lp"), script,
                   0755);
        ProgramsFirst programs(dir.Root);
        auto helper = [&] { return std::atoi(ReadWhole(dir.Path("helper")).c_str()); };
        // Esc once the helper runs; the endless answer is never given up.
        WaitCheck wait = [&] {
            return c.At != Step::Flood && helper() > 0 ? PortWait::GiveUp : PortWait::Go;
        };
        auto printer = OpenCupsPrinter();
        if (c.At == Step::Status || c.At == Step::Flood) {
            EXPECT_FALSE(printer->Ready(wait));
        } else {
            ASSERT_TRUE(printer->BeginJob("guide"));
            if (c.At == Step::StalledWrite) {
                while (helper() == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                EXPECT_FALSE(Send(*printer, std::string(1 << 20, 'x'), wait));
            } else {
                EXPECT_TRUE(Send(*printer, "page", wait));
            }
            EXPECT_FALSE(printer->EndJob(wait));
        }
        pid_t started = helper();
        ASSERT_GT(started, 0);
        EXPECT_TRUE(Ends(started));
        if (Running(started))
            kill(started, SIGKILL);
    }
}

// What lp and lpstat are given: no descriptor of ours but their standard ones, and of
// lpstat's answer no more than a bounded part (a ready answer after 128 KiB of other lines
// is no answer).
TEST(CupsPrinter, TheSpoolersProgramsGetNoDescriptorOfOursAndABoundedRead) {
    ScratchFolder dir;
    // Notes the descriptors past the standard ones that name what the reader opens for its
    // programs (the test runner may hand down descriptors of its own).
    std::string note =
        "for f in 3 4 5 6 7 8 9; do [ \"$(readlink /proc/$$/fd/$f)\" = /dev/null ] && "
        "echo $f; done >> " +
        dir.Path("open") + "\n";
    std::string filler = "i=0; while [ $i -lt 2048 ]; do "
                         "echo 'printer q$i is idle.  enabled since Thu Dec 24 13:03:29 2026 - "
                         "a line of sixty-four bytes'; i=$((i+1)); done\n";
    WriteWhole(dir.Path("lpstat"),
               "#!/bin/sh\n" + note + "echo 'system default destination: q1'\n" + filler +
                   "echo 'printer q1 is idle.  enabled since Thu Dec 24 13:03:29 2026'\n"
                   "echo 'q1 accepting requests since Thu Dec 24 13:03:29 2026'\n",
               0755);
    WriteWhole(dir.Path("lp"), "#!/bin/sh\n" + note + "cat > " + dir.Path("job") + "\n", 0755);
    ProgramsFirst programs(dir.Root);
    auto printer = OpenCupsPrinter();
    EXPECT_FALSE(printer->Ready({})) << "the answer past the bound is not read";
    ASSERT_TRUE(printer->BeginJob("guide"));
    EXPECT_TRUE(Send(*printer, "page"));
    EXPECT_TRUE(printer->EndJob({}));
    EXPECT_EQ(ReadWhole(dir.Path("job")), "page");
    EXPECT_EQ(ReadWhole(dir.Path("open")), "");
}

TEST(CupsPrinter, NotReadyWithoutAScheduler) {
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    EXPECT_FALSE(OpenCupsPrinter()->Ready({}));
    unsetenv("CUPS_SERVER");
}

// What lpstat -d -p -a prints, read for the default destination's state.
struct LpstatCase {
    const char* Name;
    const char* Output;
    bool Ready;
};

class SpoolerReadyTest : public ::testing::TestWithParam<LpstatCase> {};

TEST_P(SpoolerReadyTest, ReadsTheDefaultDestination) {
    EXPECT_EQ(SpoolerReady(GetParam().Output), GetParam().Ready);
}

constexpr bool Ready = true;
constexpr bool Offline = false;

INSTANTIATE_TEST_SUITE_P(
    Lpstat, SpoolerReadyTest,
    ::testing::Values(LpstatCase{"NoDefault",
                                 "no system default destination\n"
                                 "printer q1 is idle.  enabled since Thu Dec 24 13:03:29 2026\n"
                                 "q1 accepting requests since Thu Dec 24 13:03:29 2026\n",
                                 Offline},
                      LpstatCase{"Idle",
                                 "system default destination: q1\n"
                                 "printer q1 is idle.  enabled since Thu Dec 24 13:03:29 2026\n"
                                 "q1 accepting requests since Thu Dec 24 13:03:29 2026\n",
                                 Ready},
                      LpstatCase{
                          "Printing",
                          "system default destination: q1\n"
                          "printer q1 now printing q1-3.  enabled since Thu Dec 24 13:03:29 2026\n"
                          "q1 accepting requests since Thu Dec 24 13:03:29 2026\n",
                          Ready},
                      LpstatCase{"Instance",
                                 "system default destination: q1/duplex\n"
                                 "printer q1 is idle.  enabled since Thu Dec 24 13:03:29 2026\n"
                                 "q1 accepting requests since Thu Dec 24 13:03:29 2026\n",
                                 Ready},
                      LpstatCase{"Disabled",
                                 "system default destination: q1\n"
                                 "printer q1 disabled since Thu Dec 24 13:03:29 2026 -\n\tPaused\n"
                                 "q1 accepting requests since Thu Dec 24 13:03:29 2026\n",
                                 Offline},
                      LpstatCase{"Rejecting",
                                 "system default destination: q2\n"
                                 "printer q2 is idle.  enabled since Thu Dec 24 13:03:29 2026\n"
                                 "\tRejecting Jobs\n"
                                 "q2 not accepting requests since Thu Dec 24 13:03:29 2026 -\n",
                                 Offline},
                      LpstatCase{"OtherQueueReady",
                                 "system default destination: q1\n"
                                 "printer q1 disabled since Thu Dec 24 13:03:29 2026 -\n"
                                 "printer q10 is idle.  enabled since Thu Dec 24 13:03:29 2026\n"
                                 "q10 accepting requests since Thu Dec 24 13:03:29 2026\n"
                                 "q1 accepting requests since Thu Dec 24 13:03:29 2026\n",
                                 Offline},
                      LpstatCase{"NamedDestinationMissing",
                                 "lpstat: error - LPDEST environment variable names non-existent "
                                 "destination \"nope\".\n",
                                 Offline}),
    [](const auto& param) { return std::string(param.param.Name); });

} // namespace
} // namespace tome::test
