#include "tests/support/TestFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void expectMatchesGolden(const std::string& actual, const std::filesystem::path& path) {
    if (const char* update = std::getenv("WAYFEL_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        writeBytes(path, actual);
        return;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        ADD_FAILURE() << "no golden " << path << " (WAYFEL_UPDATE_GOLDENS=1 writes it); the text is:\n"
                      << actual;
        return;
    }
    EXPECT_EQ(actual, readBytes(path)) << "differs from the golden " << path.filename();
}
