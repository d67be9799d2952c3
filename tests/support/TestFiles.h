#pragma once
// Files in tests: whole files read and written as bytes, a store file
// damaged, and a text compared with its golden file (tests/<area>/data/).

#include <filesystem>
#include <string>

// The file's bytes; "" when it cannot be read.
std::string readBytes(const std::filesystem::path& path);
// Replaces the file with `bytes`.
void writeBytes(const std::filesystem::path& path, const std::string& bytes);
// Damages the page of the closed store file `store` that holds the root of
// `table`'s rows, as a bad write of the disk would (its kind becomes one
// SQLite knows no page of): the file still opens, reading that table fails.
void damageTablePage(const std::filesystem::path& store, const std::string& table);
// Expects `actual` to equal the golden file at `path`. With
// WAYFEL_UPDATE_GOLDENS=1 in the environment it writes the golden from
// `actual` instead (check the change by eye before committing it).
void expectMatchesGolden(const std::string& actual, const std::filesystem::path& path);
