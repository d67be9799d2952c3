// Feeds arbitrary bytes as a response's header lines, one per line. Checks
// what must hold for any input: nothing throws or crashes, names are
// lower-cased and never empty, a folded field keeps every value, media
// types and charsets come out lower-cased, and a Basic realm is taken from
// a WWW-Authenticate value, never longer than it.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/net/HTTPHeaders.h"

namespace {

bool hasUpper(std::string_view text) {
    for (char c : text) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    HTTPHeaders::Fields fields;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        HTTPHeaders::addLine(text.substr(start, end == std::string_view::npos ? end : end - start + 1),
                             fields);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    size_t longest = 0;
    for (const auto& [name, value] : fields) {
        check(!name.empty() && !hasUpper(name), "names are lower-cased and never empty");
        longest = std::max(longest, value.size());
        HTTPHeaders::ContentType type = HTTPHeaders::contentType(value);
        check(!hasUpper(type.mimeType) && !hasUpper(type.charset),
              "media types and charsets are lower-cased");
        check(type.mimeType.size() <= value.size() && type.charset.size() <= value.size(),
              "content type parts come from the value");
    }
    auto folded = HTTPHeaders::folded(fields);
    for (const auto& [name, value] : fields) {
        check(folded.at(name).find(value) != std::string::npos, "a folded field keeps every value");
    }
    if (std::optional<std::string> realm = HTTPHeaders::basicRealm(fields)) {
        check(realm->size() <= longest, "a realm is never longer than its field");
    }
    return 0;
}
