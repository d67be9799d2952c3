#pragma once
// What a headless page needs from its HTML: the title and the scripts in
// document order. libxml2's forgiving HTML parser reads the text, so broken
// markup still gives whatever it can. Any thread.

#include <optional>
#include <string>
#include <vector>

class HTMLScriptExtractor {
public:
    struct Script {
        std::optional<std::string> src;  // as written; set for an external script
        std::string text;                // an inline script's source
        int line = 1;                    // where the element starts, for error messages
    };
    struct Document {
        std::string title;  // whitespace collapsed, as document.title reads it
        std::vector<Script> scripts;
    };

    // `url` names the page in libxml2's messages; `encoding` is the response's
    // charset ("" reads UTF-8; a charset the page declares itself is not consulted).
    static Document extract(const std::string& html, const std::string& url, const std::string& encoding);

    // True for a script element's type that names JavaScript (absent or empty included).
    static bool isJavaScriptType(const std::string& type);
};
