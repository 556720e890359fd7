// The program printing through the real print system: a private CUPS scheduler of the
// test's own, in a temporary directory, with a raw queue whose "printer" is a socket the
// test listens on. The system's scheduler and its queues are never touched.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "printed_reports.h"
#include "program_run.h"

extern char** environ;

namespace attenuator::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

constexpr seconds SCHEDULER_START_LIMIT{30};
constexpr seconds JOB_LIMIT{60};

void write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

int remaining_ms(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A TCP socket listening on a free loopback port; -1 and port 0 on failure.
struct LoopbackListener {
    int fd = -1;
    int port = 0;

    LoopbackListener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        port = ntohs(address.sin_port);
    }
    ~LoopbackListener() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
};

// A loopback port nobody listens on right now, for the scheduler's own Listen line.
int free_loopback_port() {
    const LoopbackListener probe;
    return probe.port;
}

// The path of a CUPS tool: from PATH, or from the system directories where Debian keeps
// the administrator's tools, which an ordinary user's PATH may lack.
std::string cups_tool(const std::string& name) {
    std::string search = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    search += ":/usr/sbin:/sbin";
    std::istringstream entries(search);
    for (std::string directory; std::getline(entries, directory, ':');) {
        const std::string candidate = directory + "/" + name;
        if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return name;
}

bool unix_socket_accepts(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return connected;
}

// The account the scheduler runs its backends as: lp when it runs as root (CUPS refuses
// root), the caller itself otherwise.
std::pair<std::string, std::string> scheduler_account() {
    if (::geteuid() == 0 && ::getpwnam("lp") != nullptr && ::getgrnam("lp") != nullptr) {
        return {"lp", "lp"};
    }
    const passwd* user = ::getpwuid(::geteuid());
    const group* primary = ::getgrgid(::getegid());
    return {user != nullptr ? user->pw_name : "nobody",
            primary != nullptr ? primary->gr_name : "nogroup"};
}

// A private cupsd in its own process group, stopped with everything it started and its
// directory removed when the object goes, however the test ends.
class PrivateScheduler {
  public:
    PrivateScheduler() {
        char pattern[] = "/tmp/attenuator-cups-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            problem_ = std::string("mkdtemp: ") + std::strerror(errno);
            return;
        }
        directory_ = pattern;
        socket_ = directory_ + "/cups.sock";
    }

    ~PrivateScheduler() {
        stop();
        if (!directory_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(directory_, ignored);
        }
    }
    PrivateScheduler(const PrivateScheduler&) = delete;
    PrivateScheduler& operator=(const PrivateScheduler&) = delete;

    // Writes the configuration, starts cupsd and waits until its socket answers. False,
    // with problem() telling why, when the scheduler cannot run on this machine.
    bool start() {
        if (directory_.empty()) {
            return false;
        }
        for (const char* sub : {"spool", "spool/temp", "cache", "log", "state", "ppd"}) {
            std::filesystem::create_directories(directory_ + "/" + sub);
        }
        const auto [user, group] = scheduler_account();
        const std::string& d = directory_;
        write_file(d + "/cupsd.conf",
                   "LogLevel debug\n"
                   "Listen 127.0.0.1:" +
                       std::to_string(free_loopback_port()) +
                       "\n"
                       "Listen " +
                       socket_ +
                       "\n"
                       "Browsing Off\n"
                       "BrowseLocalProtocols none\n"
                       "DefaultAuthType None\n"
                       "WebInterface No\n"
                       "<Location />\n"
                       "  Order allow,deny\n"
                       "  Allow all\n"
                       "</Location>\n"
                       "<Policy default>\n"
                       "  <Limit All>\n"
                       "    Order deny,allow\n"
                       "  </Limit>\n"
                       "</Policy>\n");
        write_file(d + "/cups-files.conf",
                   "ServerRoot " + d + "\nStateDir " + d + "/state\nCacheDir " + d +
                       "/cache\nRequestRoot " + d + "/spool\nTempDir " + d +
                       "/spool/temp\nAccessLog " + d + "/log/access_log\nErrorLog " + d +
                       "/log/error_log\nPageLog " + d + "/log/page_log\nPrintcap " + d +
                       "/printcap\n"
                       "DataDir /usr/share/cups\nDocumentRoot /usr/share/cups/doc-root\n"
                       "ServerBin /usr/lib/cups\n"
                       "User " +
                       user + "\nGroup " + group + "\nSystemGroup " +
                       (::geteuid() == 0 ? "root" : group) +
                       "\n"
                       "FileDevice Yes\nSandboxing relaxed\n");

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (d + "/cupsd.out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
        std::string conf = d + "/cupsd.conf";
        std::string files = d + "/cups-files.conf";
        char program[] = "cupsd";
        char foreground[] = "-f";
        char conf_option[] = "-c";
        char files_option[] = "-s";
        char* const arguments[] = {program,      foreground,   conf_option, conf.data(),
                                   files_option, files.data(), nullptr};
        const std::string cupsd = cups_tool("cupsd");
        const int error =
            ::posix_spawn(&pid_, cupsd.c_str(), &actions, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            pid_ = -1;
            problem_ = std::string("cannot start cupsd: ") + std::strerror(error);
            return false;
        }

        const auto deadline = Clock::now() + SCHEDULER_START_LIMIT;
        while (!unix_socket_accepts(socket_)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                problem_ = "cupsd ended at start (wait status " + std::to_string(status) +
                           "): " + read_file(d + "/cupsd.out") + read_file(d + "/log/error_log");
                return false;
            }
            if (remaining_ms(deadline) == 0) {
                problem_ = "cupsd did not answer on " + socket_ + " within " +
                           std::to_string(SCHEDULER_START_LIMIT.count()) +
                           " s: " + read_file(d + "/log/error_log");
                return false;
            }
            ::poll(nullptr, 0, 20);
        }
        return true;
    }

    // Terminates the scheduler's whole process group, killing it if it does not end within
    // a few seconds, and reaps the scheduler. The group is killed while the scheduler is
    // still a zombie, so that its group id cannot have gone to anyone else.
    void stop() {
        if (pid_ < 0) {
            return;
        }
        ::kill(-pid_, SIGTERM);
        const auto deadline = Clock::now() + seconds(10);
        for (;;) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_) {
                break;
            }
            if (remaining_ms(deadline) == 0) {
                break;
            }
            ::poll(nullptr, 0, 20);
        }
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    const std::string& directory() const { return directory_; }
    const std::string& socket() const { return socket_; }
    const std::string& problem() const { return problem_; }
    std::string error_log() const { return read_file(directory_ + "/log/error_log"); }

  private:
    std::string directory_;
    std::string socket_;
    std::string problem_;
    pid_t pid_ = -1;
};

// Accepts one connection on the listener and reads it to its end, all within deadline.
// Empty when nothing came in time.
std::string receive_job(int listener, Clock::time_point deadline, std::string& problem) {
    pollfd incoming{listener, POLLIN, 0};
    if (::poll(&incoming, 1, remaining_ms(deadline)) != 1) {
        problem = "the printer got no connection in time";
        return {};
    }
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
        problem = std::string("accept: ") + std::strerror(errno);
        return {};
    }
    std::string received;
    for (;;) {
        pollfd data{connection, POLLIN, 0};
        if (::poll(&data, 1, remaining_ms(deadline)) != 1) {
            problem = "the job did not end in time";
            break;
        }
        char chunk[4096];
        const ssize_t got = ::read(connection, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        received.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(connection);
    return received;
}

bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

TEST(PrivateScheduler, PrinterReceivesTheReportByteForByte) {
    PrivateScheduler scheduler;
    if (!scheduler.start()) {
        if (in_ci()) {
            FAIL() << "the private CUPS scheduler did not start: " << scheduler.problem();
        }
        GTEST_SKIP() << "no CUPS scheduler can be started here: " << scheduler.problem();
    }
    const LoopbackListener printer;
    ASSERT_GT(printer.port, 0) << "no loopback port for the printer";

    // A raw queue passes the job to the device unchanged.
    ProgramRun add_queue;
    add_queue.argv = {cups_tool("lpadmin"),
                      "-h",
                      scheduler.socket(),
                      "-p",
                      "testq",
                      "-E",
                      "-v",
                      "socket://127.0.0.1:" + std::to_string(printer.port),
                      "-m",
                      "raw"};
    add_queue.timeout = seconds(30);
    const ProgramResult added = run_program(add_queue);
    ASSERT_EQ(added.exit_code(), 0) << added.err << scheduler.error_log();

    ProgramRun run;
    run.argv = {ATTENUATOR_BINARY};
    run.input = "10\n100\n3\n5\ny\nn\n";
    // HOME too, so that no lpoptions or client.conf of the user running the test applies.
    run.environment = {
        {"CUPS_SERVER", scheduler.socket()}, {"LPDEST", "testq"}, {"HOME", scheduler.directory()}};
    run.timeout = seconds(30);
    const ProgramResult result = run_program(run);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code(), 0);
    EXPECT_EQ(result.err, "");

    std::string problem;
    const std::string received = receive_job(printer.fd, Clock::now() + JOB_LIMIT, problem);
    EXPECT_EQ(problem, "") << scheduler.error_log();
    EXPECT_EQ(received, FIVE_STEP_HARDCOPY);
}

}  // namespace
}  // namespace attenuator::testing
