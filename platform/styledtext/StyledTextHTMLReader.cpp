#include "platform/styledtext/StyledTextHTMLReader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "platform/foundation/UTF8.h"
#include "platform/log/Log.h"
#include "platform/styledtext/StyledTextCSS.h"
#include "platform/uikit/TextMetrics.h"

namespace {

constexpr char32_t kReplacement = U'\uFFFD';
// Links look like a browser's until a style says otherwise.
const UIColor kLinkColor = UIColor::colorWithRGBA(0, 0, 0xEE / 255.0);

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiAlnum(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

bool isHTMLSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// What XML (and so libxml2) accepts as a character; references to anything
// else are dropped by it, where a browser shows U+FFFD.
bool isXMLChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

struct NumericReference {
    size_t end = 0;  // past the digits (the ';' is not included)
    bool hasDigits = false;
    uint32_t value = 0;  // 0x110000 when it overflows
};

// `at` points at "&#".
NumericReference readNumericReference(std::string_view text, size_t at) {
    NumericReference ref;
    size_t i = at + 2;
    bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) {
        ++i;
    }
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            break;
        }
        ref.hasDigits = true;
        ref.value = std::min<uint32_t>(ref.value * (hex ? 16 : 10) + static_cast<uint32_t>(digit), 0x110000);
    }
    ref.end = i;
    return ref;
}

// `at` points at "&" followed by a letter: the name's end, and whether it is
// a known entity closed by ';'.
const htmlEntityDesc* readNamedReference(std::string_view text, size_t at, size_t& end) {
    end = at + 1;
    while (end < text.size() && isAsciiAlnum(text[end])) {
        ++end;
    }
    if (end >= text.size() || text[end] != ';') {
        return nullptr;
    }
    std::string name(text.substr(at + 1, end - at - 1));
    return htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
}

// References may name surrogates or numbers past Unicode: those read as U+FFFD.
void appendCodePoint(std::string& out, char32_t c) {
    appendUTF8(out, c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : c);
}

std::string validUTF8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t offset = 0;
    while (offset < text.size()) {
        char32_t c = TextMetrics::nextCodePoint(text, offset);
        appendCodePoint(out, c == 0 ? kReplacement : c);
    }
    return out;
}

// Cuts at most `limit` bytes without splitting a code point.
std::string_view cutToLimit(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

bool isBlockElement(std::string_view name) {
    static constexpr std::array<std::string_view, 30> kBlocks = {
        "div",    "p",     "ul",   "ol",      "li",         "dl",      "dt",     "dd",
        "h1",     "h2",    "h3",   "h4",      "h5",         "h6",      "table",  "tr",
        "center", "hr",    "pre",  "address", "section",    "article", "header", "footer",
        "nav",    "aside", "form", "figure",  "blockquote", "main",
    };
    return std::find(kBlocks.begin(), kBlocks.end(), name) != kBlocks.end();
}

bool isHiddenElement(std::string_view name) {
    return name == "script" || name == "style" || name == "head" || name == "title" || name == "template";
}

bool isBoldElement(std::string_view name) {
    return name == "b" || name == "strong" || name == "th" ||
           (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6');
}

struct Style {
    std::string tag;
    double fontSize = 12;
    bool bold = false;
    UIColor color;
    bool underline = false;
    std::optional<std::string> link;
    std::optional<std::string> linkIdentifier;
    bool centered = false;
    bool hidden = false;
    bool block = false;
};

// Turns the parser's events into runs: a stack of styles, and HTML's
// whitespace rules (runs of spaces are one, none at the start or end of a line).
class Builder {
public:
    explicit Builder(const StyledTextOptions& options) : m_options(options) {
        Style base;
        double size = options.defaultFontSize * options.textSizeMultiplier;
        base.fontSize = std::isfinite(size) && size > 0 ? std::min(size, StyledTextCSS::kMaxFontSize) : 12;
        if (options.defaultColor) {
            base.color = *options.defaultColor;
        } else if (auto color = StyledTextCSS::color(options.defaultTextColor)) {
            base.color = *color;
        } else {
            LXLog("unknown default text colour \"{}\", using black", options.defaultTextColor);
            base.color = UIColor::blackColor();
        }
        m_stack.push_back(std::move(base));
    }

    void start(std::string_view name, const xmlChar** attributes) {
        const Style& parent = m_stack.back();
        bool block = isBlockElement(name);
        if (name == "br") {
            lineBreak(parent);
        } else if (block) {
            blockBoundary(parent);
        }
        if (m_overflow > 0 || m_stack.size() >= StyledTextHTMLReader::kMaxStyleDepth) {
            ++m_overflow;
            return;
        }
        Style style = parent;
        style.tag = std::string(name);
        style.block = block;
        style.hidden = parent.hidden || isHiddenElement(name);
        if (isBoldElement(name)) {
            style.bold = true;
        }
        if (name == "u" || name == "ins") {
            style.underline = true;
        }
        if (name == "center") {
            style.centered = true;
        }
        for (size_t i = 0; attributes && attributes[i]; i += 2) {
            std::string_view attribute = reinterpret_cast<const char*>(attributes[i]);
            const char* raw = reinterpret_cast<const char*>(attributes[i + 1]);
            std::string_view value = raw ? raw : "";
            if (attribute == "href" && name == "a" && !value.empty()) {
                style.link = std::string(value);
                style.linkIdentifier = fmt::format("link-{}", ++m_linkCount);
                style.color = kLinkColor;
                style.underline = true;
            } else if (attribute == "align" && block) {
                style.centered = value == "center" || value == "CENTER" || value == "Center";
            } else if (attribute == "color" && name == "font") {
                if (auto color = StyledTextCSS::color(value)) {
                    style.color = *color;
                }
            }
        }
        // The style attribute wins over what the element and its other attributes say.
        for (size_t i = 0; attributes && attributes[i]; i += 2) {
            if (std::string_view(reinterpret_cast<const char*>(attributes[i])) == "style" &&
                attributes[i + 1]) {
                applyStyle(style, parent, reinterpret_cast<const char*>(attributes[i + 1]));
            }
        }
        m_stack.push_back(std::move(style));
    }

    void end(std::string_view name) {
        if (m_overflow > 0) {
            --m_overflow;
            if (isBlockElement(name)) {
                blockBoundary(m_stack.back());
            }
            return;
        }
        // libxml2 closes what it opened, but a mismatch must not unbalance the stack.
        size_t match = m_stack.size();
        for (size_t i = m_stack.size() - 1; i > 0; --i) {
            if (m_stack[i].tag == name) {
                match = i;
                break;
            }
        }
        while (m_stack.size() > match) {
            if (m_stack.back().block) {
                blockBoundary(m_stack.back());
            }
            m_stack.pop_back();
        }
    }

    void characters(std::string_view text) {
        const Style& style = m_stack.back();
        if (style.hidden) {
            return;
        }
        size_t wordStart = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !isHTMLSpace(text[i])) {
                continue;
            }
            if (i > wordStart) {
                flushSpace();
                append(text.substr(wordStart, i - wordStart), style);
            }
            if (i < text.size() && !m_pendingSpace) {
                m_pendingSpace = true;
                m_spaceStyle = style;
            }
            wordStart = i + 1;
        }
    }

    StyledText finish() {
        m_text.setLineHeightMultiplier(m_options.lineHeightMultiplier);
        return std::move(m_text);
    }

private:
    void applyStyle(Style& style, const Style& parent, std::string_view css) {
        for (const auto& [property, value] : StyledTextCSS::declarations(css)) {
            if (property == "font-size") {
                if (auto size =
                        StyledTextCSS::fontSize(value, parent.fontSize, m_options.textSizeMultiplier)) {
                    style.fontSize = *size;
                }
            } else if (property == "color") {
                if (auto color = StyledTextCSS::color(value)) {
                    style.color = *color;
                }
            } else if (property == "text-align") {
                style.centered = value == "center";
            } else if (property == "font-weight") {
                style.bold = value == "bold" || value == "bolder" || value == "600" || value == "700" ||
                             value == "800" || value == "900";
            } else if (property == "text-decoration" || property == "text-decoration-line") {
                if (value.find("underline") != std::string::npos) {
                    style.underline = true;
                } else if (value.find("none") != std::string::npos) {
                    style.underline = false;
                }
            }
        }
    }

    StyledTextRun runFor(std::string_view text, const Style& style) const {
        StyledTextRun run;
        run.text = std::string(text);
        run.fontFamily = m_options.defaultFontFamily;
        run.fontSize = style.fontSize;
        run.bold = style.bold;
        run.color = style.color;
        run.linkURL = style.link;
        run.linkIdentifier = style.linkIdentifier;
        run.centered = style.centered;
        run.underline = style.underline;
        return run;
    }

    void append(std::string_view text, const Style& style) {
        flushBreak();
        m_text.appendRun(runFor(text, style));
        m_atLineStart = false;
    }

    // A block's edge breaks the line only when more text follows, so a
    // trailing block leaves no empty line behind.
    void flushBreak() {
        if (m_pendingBreak) {
            m_pendingBreak = false;
            m_text.appendRun(runFor("\n", m_breakStyle));
        }
    }

    void flushSpace() {
        if (m_pendingSpace && !m_atLineStart) {
            append(" ", m_spaceStyle);
        }
        m_pendingSpace = false;
    }

    void lineBreak(const Style& style) {
        if (style.hidden) {
            return;
        }
        m_pendingSpace = false;
        flushBreak();
        m_text.appendRun(runFor("\n", style));
        m_atLineStart = true;
    }

    void blockBoundary(const Style& style) {
        if (style.hidden) {
            return;
        }
        m_pendingSpace = false;
        if (!m_atLineStart) {
            m_pendingBreak = true;
            m_breakStyle = style;
            m_atLineStart = true;
        }
    }

    const StyledTextOptions& m_options;
    StyledText m_text;
    std::vector<Style> m_stack;
    size_t m_overflow = 0;
    bool m_pendingSpace = false;
    Style m_spaceStyle;
    bool m_pendingBreak = false;
    Style m_breakStyle;
    bool m_atLineStart = true;
    int m_linkCount = 0;
};

Builder& builderOf(void* context) {
    return *static_cast<Builder*>(context);
}

void onStartElement(void* context, const xmlChar* name, const xmlChar** attributes) {
    builderOf(context).start(reinterpret_cast<const char*>(name), attributes);
}

void onEndElement(void* context, const xmlChar* name) {
    builderOf(context).end(reinterpret_cast<const char*>(name));
}

void onCharacters(void* context, const xmlChar* text, int length) {
    if (length > 0) {
        builderOf(context).characters(
            std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
    }
}

}  // namespace

std::string StyledTextHTMLReader::prepare(std::string_view html) {
    std::string text = validUTF8(html);
    std::string out;
    out.reserve(text.size() + 16);
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '<' && i + 3 < text.size() && text[i + 1] == '/' &&
            (text[i + 2] == 'b' || text[i + 2] == 'B') && (text[i + 3] == 'r' || text[i + 3] == 'R') &&
            (i + 4 == text.size() || isHTMLSpace(text[i + 4]) || text[i + 4] == '/' || text[i + 4] == '>')) {
            // A stray "</br>" is a line break in every browser; libxml2 drops it.
            out += '<';
            i += 2;
            continue;
        }
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '#') {
            NumericReference ref = readNumericReference(text, i);
            if (!ref.hasDigits) {
                out += "&amp;";
                ++i;
            } else if (isXMLChar(ref.value)) {
                out.append(text, i, ref.end - i);
                i = ref.end;
            } else {
                appendCodePoint(out, kReplacement);
                i = ref.end < text.size() && text[ref.end] == ';' ? ref.end + 1 : ref.end;
            }
            continue;
        }
        size_t end = i + 1;
        if (i + 1 < text.size() && isAsciiLetter(text[i + 1]) && readNamedReference(text, i, end)) {
            out.append(text, i, end - i);
            i = end;
            continue;
        }
        // Anything else after '&' is text, whatever libxml2 would make of it.
        out += "&amp;";
        ++i;
    }
    return out;
}

std::string StyledTextHTMLReader::decodeEntities(std::string_view html) {
    std::string text = validUTF8(html);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '<' && i + 1 < text.size() &&
            (isAsciiLetter(text[i + 1]) || text[i + 1] == '/' || text[i + 1] == '!' || text[i + 1] == '?')) {
            if (text.compare(i, 4, "<!--") == 0) {
                size_t close = text.find("-->", i + 4);
                i = close == std::string::npos ? text.size() : close + 3;
            } else {
                size_t close = text.find('>', i);
                i = close == std::string::npos ? text.size() : close + 1;
            }
            continue;
        }
        if (c == '&' && i + 1 < text.size() && text[i + 1] == '#') {
            NumericReference ref = readNumericReference(text, i);
            if (ref.hasDigits) {
                appendCodePoint(out, isXMLChar(ref.value) ? static_cast<char32_t>(ref.value) : kReplacement);
                i = ref.end < text.size() && text[ref.end] == ';' ? ref.end + 1 : ref.end;
                continue;
            }
        } else if (c == '&' && i + 1 < text.size() && isAsciiLetter(text[i + 1])) {
            size_t end = i + 1;
            if (const htmlEntityDesc* entity = readNamedReference(text, i, end)) {
                appendCodePoint(out, static_cast<char32_t>(entity->value));
                i = end + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

StyledText StyledTextHTMLReader::read(const std::string& html, const StyledTextOptions& options) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    Builder builder(options);
    std::string_view fragment = cutToLimit(html, kMaxInputBytes);
    if (fragment.size() < html.size()) {
        LXLog("styled text of {} bytes cut to {}", html.size(), fragment.size());
    }
    // The body keeps leading text and stray head elements out of an implied head.
    std::string document = "<html><body>" + prepare(fragment);
    if (document.size() > static_cast<size_t>(INT_MAX)) {
        return builder.finish();
    }
    htmlParserCtxtPtr context =
        htmlCreateMemoryParserCtxt(document.data(), static_cast<int>(document.size()));
    if (context == nullptr) {
        LXLog("could not make an HTML parser for styled text");
        return builder.finish();
    }
    xmlSAXHandler handler{};
    handler.startElement = onStartElement;
    handler.endElement = onEndElement;
    handler.characters = onCharacters;
    // Spaces libxml2 thinks are blank still separate words.
    handler.ignorableWhitespace = onCharacters;
    handler.initialized = 1;
    *context->sax = handler;
    context->userData = &builder;
    htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                    HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC);
    // Read as UTF-8 whatever a <meta> in the fragment claims.
    xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
    htmlParseDocument(context);
    if (context->myDoc != nullptr) {
        xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
    }
    htmlFreeParserCtxt(context);
    return builder.finish();
}
