#include "tests/support/TestFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sqlite3.h>

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void damageTablePage(const std::filesystem::path& store, const std::string& table) {
    int64_t root = 0;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open(store.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?", -1, &s,
                           nullptr) == SQLITE_OK &&
        sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        root = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    std::string bytes = readBytes(store);
    // The page size is the header's big-endian 16 bits at 16, where 1 stands for 65536.
    size_t pageSize = bytes.size() > 17 ? static_cast<size_t>(static_cast<unsigned char>(bytes[16])) << 8 |
                                              static_cast<unsigned char>(bytes[17])
                                        : 0;
    pageSize = pageSize == 1 ? 65536 : pageSize;
    const size_t at = root > 1 ? static_cast<size_t>(root - 1) * pageSize : 0;
    if (root <= 1 || pageSize == 0 || at >= bytes.size()) {
        ADD_FAILURE() << "no page of its own for table " << table << " in " << store;
        return;
    }
    bytes[at] = '\x07';
    writeBytes(store, bytes);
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
