// Feeds arbitrary bytes as the host's input: each line is split into a
// command's words as a scenario line is, and the whole input (split at NUL
// bytes) is read as the host's command-line arguments. Checks what must hold
// for any input: nothing throws or crashes, a line gives no more words than
// asked for, a refused line says why and gives none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "host/HostOptions.h"
#include "host/ScenarioRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        for (size_t maxWords : {size_t{1}, size_t{2}, size_t{3}, size_t{8}}) {
            std::string error;
            std::vector<std::string> words = ScenarioRunner::words(line, maxWords, &error);
            check(words.size() <= maxWords, "no more words than asked for");
            check(error.empty() || words.empty(), "a refused line gives no words");
            for (const std::string& word : words) {
                check(word.size() <= line.size(), "a word comes from its line");
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }

    std::vector<std::string> args;
    start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\0', start);
        args.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    std::string error;
    std::optional<HostOptions> options = HostOptions::parse(args, &error);
    check(options.has_value() || !error.empty(), "refused arguments say why");
    return 0;
}
