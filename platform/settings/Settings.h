#pragma once
// Deployment settings: the maker's hosts and every key, secret and password.
// None of them lives in source. They come from a settings file (a JSON object
// of text values) and from the environment, where WAYFEL_<KEY> overrides the
// file: the key upper-cased with '.' turned into '_' (edition0.googleSDKKey ->
// WAYFEL_EDITION0_GOOGLESDKKEY). Thread-safe.

#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

class Settings {
public:
    static Settings& shared();
    // Tests: forget every value and every "missing" log mark.
    static void resetShared();

    bool loadFile(const std::filesystem::path& path, std::string* error);
    // A settings file's text: its keys and values, or nullopt with `why`.
    static std::optional<std::map<std::string, std::string>> parseFile(std::string_view bytes,
                                                                       std::string* why);
    // Reads WAYFEL_SETTINGS (a file) and then the WAYFEL_<KEY> variables of the known keys.
    void loadEnvironment();

    std::optional<std::string> value(std::string_view key) const;
    std::string valueOr(std::string_view key, std::string_view fallback) const;
    void set(std::string_view key, std::string value);

    // The value, or nullopt with one log line per key and process saying what
    // is switched off without it.
    std::optional<std::string> require(std::string_view key, std::string_view whatNeedsIt) const;

    // Keys whose values must never be logged, dumped or shown.
    static bool isSecretKey(std::string_view key);
    // Every value whose key is not secret, plus the list of secret keys that are set.
    nlohmann::json publicDescription() const;

    static std::string environmentName(std::string_view key);
    // The keys this build knows of (documented in docs/settings.md).
    static const std::vector<std::string>& knownKeys();

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string, std::less<>> m_values;
    mutable std::map<std::string, bool, std::less<>> m_reportedMissing;
};
