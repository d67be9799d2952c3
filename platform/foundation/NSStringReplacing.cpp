#include "platform/foundation/NSStringReplacing.h"

std::string stringByReplacingOccurrencesOfString(std::string text, std::string_view target,
                                                 std::string_view replacement) {
    if (target.empty()) {
        return text;
    }
    size_t at = 0;
    while ((at = text.find(target, at)) != std::string::npos) {
        text.replace(at, target.size(), replacement);
        at += replacement.size();
    }
    return text;
}
