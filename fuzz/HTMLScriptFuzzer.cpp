// Feeds arbitrary bytes as a page's HTML, read as UTF-8 and as Latin-1.
// Checks what must hold for any input: nothing throws or crashes, the title
// has its white space collapsed, and every script starts on a real line.

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/web/HTMLScriptExtractor.h"

namespace {

void checkDocument(const std::string& html, const std::string& encoding) {
    HTMLScriptExtractor::Document document = HTMLScriptExtractor::extract(html, "fuzz://page", encoding);
    const std::string& title = document.title;
    check(title.find("  ") == std::string::npos, "the title's white space is collapsed");
    check(title.empty() || (title.front() != ' ' && title.back() != ' '), "the title is trimmed");
    const long lines = std::count(html.begin(), html.end(), '\n') + 1;
    for (const HTMLScriptExtractor::Script& script : document.scripts) {
        check(script.line >= 1 && script.line <= lines, "a script starts on a line of the page");
        if (script.src) {
            (void)HTMLScriptExtractor::isJavaScriptType(*script.src);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string html(reinterpret_cast<const char*>(data), size);
    checkDocument(html, "");
    checkDocument(html, "iso-8859-1");
    (void)HTMLScriptExtractor::isJavaScriptType(html);
    return 0;
}
