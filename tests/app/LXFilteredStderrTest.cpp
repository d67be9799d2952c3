#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/LXFilteredStderr.h"

namespace {

std::string filtered(const std::vector<std::string>& writes) {
    char* data = nullptr;
    size_t size = 0;
    FILE* sink = open_memstream(&data, &size);
    for (const auto& w : writes) {
        ssize_t n = LXFilteredStderrWrite(sink, w.data(), w.size());
        EXPECT_EQ(n, static_cast<ssize_t>(w.size())) << w;
    }
    std::fclose(sink);
    std::string out(data, size);
    std::free(data);
    return out;
}

TEST(LXFilteredStderrTest, DropsOnlyWritesThatBeginWithThePrefix) {
    EXPECT_EQ(filtered({"AssertMacros: noise\n", "real error\n"}), "real error\n");
    EXPECT_EQ(filtered({"note: AssertMacros: later in the text\n"}),
              "note: AssertMacros: later in the text\n");
    // Shorter than the prefix: compared no further than its own length, and kept.
    EXPECT_EQ(filtered({"AssertMacros", "Assert"}), "AssertMacrosAssert");
    EXPECT_EQ(filtered({"AssertMacros:"}), "");
}

TEST(LXFilteredStderrTest, InstalledFilterKeepsStderrUsable) {
    // In a child, so this process's stderr stays as it was.
    fflush(nullptr);
    int pipes[2];
    ASSERT_EQ(pipe(pipes), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipes[1], 2);
        close(pipes[0]);
        if (!LXInstallStderrFilter()) {
            _exit(3);
        }
        fprintf(stderr, "AssertMacros: dropped\n");
        fprintf(stderr, "kept %d\n", 1);
        fprintf(stderr, "AssertMacros: dropped again\n");
        int ok = fprintf(stderr, "kept %d\n", 2) > 0 && !ferror(stderr);
        _exit(ok ? 0 : 4);
    }
    close(pipes[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipes[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<size_t>(n));
    }
    close(pipes[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(out, "kept 1\nkept 2\n");
}

}  // namespace
