#include "platform/web/HTMLScriptExtractor.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <mutex>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "platform/log/Log.h"
#include "platform/web/WebURL.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string collapseWhitespace(const std::string& text) {
    std::string out;
    bool pendingSpace = false;
    for (char c : text) {
        if (isSpace(c)) {
            pendingSpace = !out.empty();
        } else {
            if (pendingSpace) {
                out += ' ';
            }
            pendingSpace = false;
            out += c;
        }
    }
    return out;
}

std::string nodeText(xmlNodePtr node) {
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) {
        return {};
    }
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

std::optional<std::string> attribute(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) {
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool isElement(xmlNodePtr node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->name &&
           lower(reinterpret_cast<const char*>(node->name)) == name;
}

void collect(xmlNodePtr node, HTMLScriptExtractor::Document& document, bool& titleFound) {
    // Iterative pre-order walk: document order, and no recursion depth to worry about.
    while (node) {
        if (isElement(node, "title") && !titleFound) {
            titleFound = true;
            document.title = collapseWhitespace(nodeText(node));
        } else if (isElement(node, "script")) {
            if (HTMLScriptExtractor::isJavaScriptType(attribute(node, "type").value_or(""))) {
                HTMLScriptExtractor::Script script;
                script.src = attribute(node, "src");
                if (!script.src) {
                    script.text = nodeText(node);
                }
                script.line = static_cast<int>(std::clamp<long>(xmlGetLineNo(node), 1, INT_MAX));
                document.scripts.push_back(std::move(script));
            }
        }
        bool descend = node->children && node->type == XML_ELEMENT_NODE && !isElement(node, "script");
        if (descend) {
            node = node->children;
            continue;
        }
        while (node && !node->next) {
            node = node->parent;
            if (node && node->type != XML_ELEMENT_NODE) {
                return;  // back at the document node
            }
        }
        if (node) {
            node = node->next;
        }
    }
}

}  // namespace

bool HTMLScriptExtractor::isJavaScriptType(const std::string& type) {
    std::string essence = lower(type.substr(0, type.find(';')));
    while (!essence.empty() && isSpace(essence.back())) {
        essence.pop_back();
    }
    size_t start = 0;
    while (start < essence.size() && isSpace(essence[start])) {
        ++start;
    }
    essence = essence.substr(start);
    static const char* const kTypes[] = {
        "",
        "text/javascript",
        "application/javascript",
        "application/x-javascript",
        "text/ecmascript",
        "application/ecmascript",
        "text/jscript",
    };
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return essence == t; });
}

HTMLScriptExtractor::Document HTMLScriptExtractor::extract(const std::string& html, const std::string& url,
                                                           const std::string& encoding) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    Document document;
    if (html.empty()) {
        return document;
    }
    if (html.size() > static_cast<size_t>(INT_MAX)) {
        LXLog("page too large to parse: {} bytes", html.size());
        return document;
    }
    const std::string charset = encoding.empty() ? "UTF-8" : encoding;
    htmlDocPtr doc =
        htmlReadMemory(html.data(), static_cast<int>(html.size()), url.c_str(), charset.c_str(),
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc && !encoding.empty()) {
        // An encoding libxml2 does not know: read the bytes as UTF-8 rather than lose the page.
        LXLog("unknown page encoding {}, reading UTF-8", encoding);
        doc =
            htmlReadMemory(html.data(), static_cast<int>(html.size()), url.c_str(), "UTF-8",
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    }
    if (!doc) {
        LXLog("could not parse the page {}", WebURL::redacted(url));
        return document;
    }
    bool titleFound = false;
    collect(doc->children, document, titleFound);
    xmlFreeDoc(doc);
    return document;
}
