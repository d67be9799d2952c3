#pragma once
// Reader for ".strings" tables: `"key" = "value";` entries with C comments,
// old-style property-list escapes and bare words, in UTF-8 (optional BOM) or
// UTF-16 with a BOM. Results are always valid UTF-8. Pure functions, callable
// from any thread.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class StringsFile {
public:
    using Table = std::map<std::string, std::string>;

    // nullopt with "line <n>: <why>" when the text is not a strings table. A
    // key given twice keeps its last value.
    static std::optional<Table> parse(std::string_view text, std::string* error);
    // nullopt when the file is missing (error "missing"), unreadable or corrupt.
    static std::optional<Table> load(const std::filesystem::path& path, std::string* error);
};
