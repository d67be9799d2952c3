#pragma once
// Compares a text (a layout dump, say) with a golden file checked in next to
// the test. Set WAYFEL_UPDATE_GOLDENS=1 to write the goldens from what the
// code produces now (then check them by eye before committing).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

inline void expectMatchesGoldenFile(const std::string& actual, const std::filesystem::path& path) {
    if (const char* update = std::getenv("WAYFEL_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        std::ofstream(path) << actual;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no golden " << path << " (WAYFEL_UPDATE_GOLDENS=1 writes it)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "differs from " << path.filename();
}
