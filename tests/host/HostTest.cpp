#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/LXProcess.h"
#include "host/Host.h"
#include "host/standins/StandInServer.h"
#include "platform/device/DeviceProfile.h"
#include "platform/settings/Settings.h"
#include "tests/support/AppDefaults.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WayfelTest.h"

namespace {

class HostTest : public WayfelTest {
protected:
    void TearDown() override {
        LXResetProcessState();
        WayfelTest::TearDown();
    }
};

// The host's own boot: stand-ins on loopback behind a generated login, the
// page loaded through them, a search answered by the page.
TEST_F(HostTest, WithoutSettingsTheAppTalksToTheStandIns) {
    std::ostringstream out, err;
    auto script = std::filesystem::path(dataDir()) / "scenario.txt";
    {
        std::ofstream file(script);
        file << helpSeenCommands() << "launch\nwait 1\nask search cafe\nwait 1\ndump bridge\n";
    }
    HostOptions options;
    options.dataDir = dataDir().string();
    options.scenario = script.string();
    Host host(out, err);
    std::string error;
    ASSERT_TRUE(host.boot(options, &error)) << error;
    ASSERT_NE(host.standIns(), nullptr);
    EXPECT_EQ(Settings::shared().value("page.password")->size(), 32u);
    EXPECT_EQ(host.run(options), 0) << err.str();
    std::string text = out.str();
    EXPECT_NE(text.find("answer search: {\"first\":["), std::string::npos) << text;
    EXPECT_NE(text.find("\"loaded\":true"), std::string::npos) << text;
    // The password never appears in what the host prints.
    EXPECT_EQ(text.find(*Settings::shared().value("page.password")), std::string::npos);
}

// A run on a folder of its own leaves nothing behind but the snapshots it
// printed, unless asked to keep it.
TEST_F(HostTest, ATemporaryDataFolderGoesAtExitButItsSnapshotsAndKeptOnesStay) {
    namespace fs = std::filesystem;
    const fs::path temporary = dataDir() / "tmp";
    fs::create_directories(temporary);
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    struct Case {
        const char* label;
        bool keep;
        const char* script;
        std::vector<std::string> left;  // what stays in the folder; empty: the folder is gone
    };
    const std::vector<Case> cases = {
        {"nothing to keep", false, "defaults set a 1\n", {}},
        {"a snapshot", false, "launch\nwait 1\nsnapshot one\n", {"snapshots"}},
        {"kept", true, "defaults set a 1\n", {"Documents", "Library"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(dataDir() / "scenario.txt") << c.script;
        HostOptions options;
        options.scenario = (dataDir() / "scenario.txt").string();
        options.keep = c.keep;
        fs::path folder;
        {
            std::ostringstream out, err;
            Host host(out, err);
            std::string error;
            ASSERT_TRUE(host.boot(options, &error)) << error;
            folder = host.dataDir();
            EXPECT_EQ(folder.parent_path(), temporary);
            EXPECT_EQ(host.run(options), 0) << err.str();
            EXPECT_TRUE(fs::exists(folder / "Library" / "Preferences"));
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(temporary)) {
            for (const auto& inside : fs::directory_iterator(entry.path())) {
                left.push_back(inside.path().filename().string());
            }
        }
        std::sort(left.begin(), left.end());
        if (c.keep) {
            EXPECT_TRUE(std::includes(left.begin(), left.end(), c.left.begin(), c.left.end()));
        } else {
            EXPECT_EQ(left, c.left);
            EXPECT_EQ(fs::exists(folder), !c.left.empty());
        }
        if (!c.left.empty() && c.left[0] == "snapshots") {
            EXPECT_TRUE(fs::exists(folder / "snapshots" / "one.png"));
        }
        fs::remove_all(temporary);
        fs::create_directories(temporary);
    }
    if (previous) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

// The host's binary run as a user runs it, its standard input and output
// through pipes of the test's own.
class HostProcess {
public:
    // `withErrors`: the host's standard error comes through the same pipe as its output.
    HostProcess(const std::vector<std::string>& args, const std::filesystem::path& temporaryFolder,
                bool withErrors = false) {
        int in[2];
        int out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        // Everything the child needs is made before fork: it only execs.
        std::vector<std::string> words = {WAYFEL_HOST_BINARY};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> environment = {"TMPDIR=" + temporaryFolder.string()};
        for (char** variable = environ; *variable; ++variable) {
            if (std::string_view(*variable).rfind("TMPDIR=", 0) != 0) {
                environment.push_back(*variable);
            }
        }
        std::vector<char*> envp;
        for (auto& variable : environment) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        sigset_t stopping;
        sigemptyset(&stopping);
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            sigaddset(&stopping, signal);
        }
        m_pid = fork();
        if (m_pid == 0) {
            // As a shell starts it, whatever this test process was given.
            for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
                ::signal(signal, SIG_DFL);
            }
            sigprocmask(SIG_UNBLOCK, &stopping, nullptr);
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            if (withErrors) {
                dup2(out[1], STDERR_FILENO);
            }
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        m_output = out[0];
    }
    ~HostProcess() {
        if (m_input >= 0) {
            close(m_input);
        }
        close(m_output);
        if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    void write(const std::string& text) {
        EXPECT_EQ(::write(m_input, text.data(), text.size()), ssize_t(text.size()));
    }
    // The end of the host's standard input.
    void closeInput() {
        close(m_input);
        m_input = -1;
    }
    // Reads what the host prints until `text` has come; false when it ended first.
    bool readUntil(const std::string& text) {
        // A bound for a host that hangs, not a pause: each read returns as soon as there is output.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (m_printed.find(text) == std::string::npos) {
            if (readSome(bound) != Read::Some) {
                return false;
            }
        }
        return true;
    }
    // Reads what the host prints until it closes its output, as it ends; false
    // when it is still running `seconds` from now.
    bool readToEnd(int seconds) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            switch (readSome(bound)) {
                case Read::Some:
                    break;
                case Read::End:
                    return true;
                case Read::TimedOut:
                    return false;
            }
        }
    }
    const std::string& printed() const { return m_printed; }
    // How the process ended.
    int wait() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }
    pid_t pid() const { return m_pid; }

private:
    enum class Read { Some, End, TimedOut };
    Read readSome(std::chrono::steady_clock::time_point bound) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(bound - std::chrono::steady_clock::now());
        pollfd ready{m_output, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0) {
            return Read::TimedOut;
        }
        char chunk[4096];
        const ssize_t n = read(m_output, chunk, sizeof chunk);
        if (n <= 0) {
            return Read::End;
        }
        m_printed.append(chunk, static_cast<size_t>(n));
        return Read::Some;
    }

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_printed;
};

// A run ended by SIGTERM, SIGINT or SIGHUP cleans up as one that ends by
// itself: its temporary data folder, which holds the stand-ins' password,
// goes, whether the host waits at its prompt, for the next line of a script
// on its standard input, or in a wait of wall time.
TEST_F(HostTest, ARunEndedByASignalRemovesItsTemporaryDataFolder) {
    namespace fs = std::filesystem;
    const fs::path temporary = dataDir() / "tmp";
    const struct {
        int signal;
        std::vector<std::string> args;
        const char* input;
        const char* ready;
    } cases[] = {
        {SIGTERM, {"--interactive"}, "", "wayfel> "},
        {SIGINT, {"-"}, "echo ready\n", "ready\n"},
        {SIGHUP, {"--interactive"}, "echo waiting\nwait 600\n", "waiting\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        fs::create_directories(temporary);
        HostProcess host(c.args, temporary);
        host.write(c.input);
        ASSERT_TRUE(host.readUntil(c.ready)) << host.printed();
        const std::string& printed = host.printed();
        const size_t at = printed.find("data folder: ");
        ASSERT_NE(at, std::string::npos) << printed;
        const fs::path folder = printed.substr(at + 13, printed.find('\n', at) - at - 13);
        EXPECT_EQ(folder.parent_path(), temporary);
        EXPECT_TRUE(fs::exists(folder / "Library"));
        kill(host.pid(), c.signal);
        const int status = host.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_TRUE(fs::is_empty(temporary));
        fs::remove_all(temporary);
    }
}

// The first lines tell a program that drives the host where things are: they
// reach the pipe before the host waits for its first command.
TEST_F(HostTest, TheBootLinesReachAPipeBeforeTheFirstCommand) {
    const std::filesystem::path temporary = dataDir() / "tmp";
    std::filesystem::create_directories(temporary);
    HostProcess host({"-"}, temporary);
    ASSERT_TRUE(host.readUntil("stand-ins: http://")) << host.printed();
    EXPECT_EQ(host.printed().rfind("data folder: ", 0), 0u) << host.printed();
    host.write("echo asked\n");
    ASSERT_TRUE(host.readUntil("asked\n")) << host.printed();
    host.closeInput();
    const int status = host.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A page's script never returns to look for the next command: a signal still
// ends the run promptly, and the run cleans up as always. The page keeps the
// engine busy with a chain of promise jobs from the moment its first script
// has come.
TEST_F(HostTest, ASignalEndsTheRunWhileAPageScriptRuns) {
    namespace fs = std::filesystem;
    const fs::path temporary = dataDir() / "tmp";
    // How many pages have begun their scripts.
    std::mutex mutex;
    std::condition_variable changed;
    int starts = 0;
    LoopbackServer server;
    // Busy with a chain of promise callbacks, which the page's limit holds, or of
    // awaits, which the script engine gives no way to end.
    server.routes().Get("/callbacks.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<title>Busy</title><script src=\"/started.js\"></script>"
            "<script>function f() { Promise.resolve().then(f); } f();</script>",
            "text/html");
    });
    server.routes().Get("/awaits.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<title>Busy</title><script src=\"/started.js\"></script>"
            "<script>(async function () { for (;;) await null; })();</script>",
            "text/html");
    });
    server.routes().Get("/started.js", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content("var started = true;", "text/javascript");
        std::lock_guard lock(mutex);
        ++starts;
        changed.notify_all();
    });
    ASSERT_GT(server.start(), 0);
    const struct {
        int signal;
        std::vector<std::string> args;
        const char* page;
    } cases[] = {
        {SIGTERM, {"-"}, "/callbacks.html"},
        {SIGINT, {"--interactive"}, "/callbacks.html"},
        {SIGHUP, {"-"}, "/awaits.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        fs::create_directories(temporary);
        const int before = [&] {
            std::lock_guard lock(mutex);
            return starts;
        }();
        HostProcess host(c.args, temporary);
        host.write(helpSeenCommands() + "launch\nwait 1\nopen-webviewer " + server.url(c.page) +
                   "\necho opened\nwait 5\n");
        ASSERT_TRUE(host.readUntil("opened\n")) << host.printed();
        {
            // A bound for a page that never loads, not a pause.
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return starts > before; }));
        }
        const std::string& printed = host.printed();
        const size_t at = printed.find("data folder: ");
        ASSERT_NE(at, std::string::npos) << printed;
        const fs::path folder = printed.substr(at + 13, printed.find('\n', at) - at - 13);
        kill(host.pid(), c.signal);
        // At once when the page's script can be ended, five seconds after the
        // signal when it cannot.
        ASSERT_TRUE(host.readToEnd(30)) << "the host is still running";
        const int status = host.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_TRUE(fs::is_empty(temporary));
        fs::remove_all(temporary);
    }
}

// What the user named wrong is told before anything starts (no data folder,
// no stand-ins), with what was wrong and not where the host is installed, and
// the run fails.
TEST_F(HostTest, AnUnknownDeviceOrAnUnreadableScenarioIsToldBeforeTheBoot) {
    namespace fs = std::filesystem;
    const fs::path temporary = dataDir() / "tmp";
    fs::create_directories(temporary);
    const std::string devices = DeviceProfile::bundledDeviceNames(", ");
    {
        HostProcess help({"--help"}, temporary);
        ASSERT_TRUE(help.readToEnd(60));
        EXPECT_NE(help.printed().find("(" + devices + ")"), std::string::npos) << help.printed();
        EXPECT_EQ(help.wait(), 0);
    }
    const fs::path missing = dataDir() / "missing.txt";
    const fs::path folder = dataDir() / "a-folder";
    fs::create_directories(folder);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--device", "ipone"},
         "wayfel: unknown device \"ipone\": the bundled devices are " + devices +
             "; a device file is given by its path\n"},
        {{missing.string()},
         "wayfel: cannot read scenario " + missing.string() + ": No such file or directory\n"},
        {{"--device", "ipad", folder.string()},
         "wayfel: cannot read scenario " + folder.string() + ": Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        HostProcess host(c.args, temporary, true);
        ASSERT_TRUE(host.readToEnd(60));
        EXPECT_EQ(host.printed(), c.message) << "nothing else, such as a data folder or the stand-ins";
        const int status = host.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_TRUE(fs::is_empty(temporary)) << "no data folder was made";
    }
}

}  // namespace
