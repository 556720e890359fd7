// The harness itself, proved on ordinary programs before it is trusted with ours.
#include "pty_session.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace attenuator::testing {
namespace {

// Runs small standard programs on a pseudo-terminal through PtySession and checks the screen, exit
// status, terminal settings and signals it reports. The two helpers build the options, either from
// a plain argument list or from a script handed to /bin/sh. Tests that type first wait for a
// visible state, because the child runs concurrently and its output arrives at no fixed moment.
// Tests that check final output call wait_exit() first, which relies on the session having drained
// what the child wrote.
PtyOptions program(std::vector<std::string> argv) {
    PtyOptions options;
    options.argv = std::move(argv);
    return options;
}

PtyOptions shell(const std::string& script) {
    return program({"/bin/sh", "-c", script});
}

TEST(PtySession, ShowsTheKernelEchoAndTheProgramOutputOnSeparateRows) {
    PtySession session(program({"cat"}));
    ASSERT_TRUE(session.send("hello\r"));
    // Row 0 holds the terminal's echo of the typed line, so only row 1 proves that cat has read
    // and written it.
    ASSERT_TRUE(session.wait_for([&] { return session.row(1) == "hello"; }))
        << session.screen_text();
    EXPECT_EQ(session.row(0), "hello");
    EXPECT_EQ(session.cursor(), (CursorPosition{2, 0}));
    // On an empty line in canonical mode Ctrl-D makes cat's read return zero bytes, so cat ends
    // normally.
    ASSERT_TRUE(session.send("\x04"));
    const auto status = session.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(PtySession, GivesTheChildTheTerminalSizeAndEnvironment) {
    PtySession session(shell("stty size; echo \"$TERM $LC_ALL\"; exit 4"));
    const auto status = session.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 4);
    EXPECT_EQ(session.row(0), "60 100");
    EXPECT_EQ(session.row(1), "xterm-256color C");
}

TEST(PtySession, DrainsTheLastOutputWhenTheChildExits) {
    PtySession session(shell("i=0; while [ $i -lt 200 ]; do echo line $i; i=$((i+1)); done"));
    ASSERT_TRUE(session.wait_exit().has_value());
    const auto lines = session.transcript();
    EXPECT_EQ(session.row(58), "line 199");
    EXPECT_EQ(lines.front(), "line 0");
    EXPECT_EQ(lines.at(199), "line 199");
}

TEST(PtySession, CountsBellsAndKeepsCellsOfOverwrittenLines) {
    PtySession session(shell("printf 'abcdef\\rXY\\a\\a'"));
    ASSERT_TRUE(session.wait_exit().has_value());
    // The carriage return moves to column 0 without erasing: XY replaces ab, cdef stays, and the
    // cursor stops at column 2. The bells take no cell.
    EXPECT_EQ(session.row(0), "XYcdef");
    EXPECT_EQ(session.bell_count(), 2);
    EXPECT_EQ(session.cursor(), (CursorPosition{0, 2}));
}

TEST(PtySession, SeesWhenTheProgramReadsKeysAndWhetherSettingsCameBack) {
    PtySession session(shell("stty raw -echo; echo ready; head -c 1 >/dev/null"));
    ASSERT_TRUE(session.wait_for_key_read());
    ASSERT_TRUE(session.wait_for("ready"));
    EXPECT_NE(settings_difference(session.settings_before_start(), session.terminal_settings()),
              "");
    // One byte without Enter is enough, since raw mode hands it to head at once.
    session.send("x");
    ASSERT_TRUE(session.wait_exit().has_value());
    // The script never undoes its stty, so the difference must outlast the child.
    EXPECT_NE(settings_difference(session.settings_before_start(), session.terminal_settings()),
              "");

    PtySession untouched(shell("true"));
    ASSERT_TRUE(untouched.wait_exit().has_value());
    EXPECT_EQ(settings_difference(untouched.settings_before_start(), untouched.terminal_settings()),
              "");
}

TEST(PtySession, InterruptKeyReachesTheChildUnlessIgnoredAtStart) {
    const std::string script = "echo waiting; read line; echo after";
    {
        PtySession session(shell(script));
        ASSERT_TRUE(session.wait_for("waiting"));
        // The shell's read takes whole lines in canonical mode, which does not count as reading
        // keys.
        EXPECT_FALSE(session.reads_keys());
        session.send("\x03");
        const auto status = session.wait_exit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;
    }
    {
        PtyOptions options = shell(script);
        // An ignored signal stays ignored across exec, so the shell survives Ctrl-C and its read
        // goes on to take "go".
        options.ignore_sigint = true;
        PtySession session(options);
        ASSERT_TRUE(session.wait_for("waiting"));
        session.send("\x03");
        session.send("go\r");
        const auto status = session.wait_exit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        // Row 0 shows "waiting" and row 1 the echo of the typed keys, which puts "after" on row 2.
        EXPECT_EQ(session.row(2), "after") << session.screen_text();
    }
}

TEST(PtySession, SendsStandardOutputToAFileWhileErrorsStayOnTheScreen) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("pty_session_test_" + std::to_string(::getpid()) + ".out");
    PtyOptions options = shell("echo to-file; echo to-screen >&2");
    options.stdout_path = path.string();
    {
        PtySession session(options);
        ASSERT_TRUE(session.wait_exit().has_value());
        EXPECT_EQ(session.screen_text().find("to-file"), std::string::npos);
        EXPECT_EQ(session.row(0), "to-screen");
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), "to-file\n");
    std::filesystem::remove(path);
}

TEST(PtySession, TimesOutOnAChildThatKeepsRunningAndKillsItAtTheEnd) {
    pid_t pid = 0;
    {
        PtySession session(program({"cat"}));
        pid = session.pid();
        EXPECT_FALSE(session.wait_for("never shown", 20ms));
        EXPECT_FALSE(session.wait_exit(20ms).has_value());
        EXPECT_TRUE(session.running());
    }
    // Signal 0 only probes for the process. An unreaped zombie would still be found, so leaving
    // the block must both kill and reap the child.
    EXPECT_EQ(::kill(pid, 0), -1);
}

TEST(PtySession, AProgramThatCannotRunExitsWith127) {
    PtySession session(program({"/nonexistent/program"}));
    const auto status = session.wait_exit();
    ASSERT_TRUE(status.has_value());
    // A failed start shows up as an exit status, 127 as in a shell, and not as an error from the
    // constructor.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 127);
}

}  // namespace
}  // namespace attenuator::testing
