#include "platform/styledtext/StyledText.h"

#include <string_view>

#include "platform/styledtext/StyledTextHTMLReader.h"

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Runs that look the same are one run.
bool sameStyle(const StyledTextRun& a, const StyledTextRun& b) {
    return a.fontFamily == b.fontFamily && a.fontSize == b.fontSize && a.bold == b.bold &&
           a.color == b.color && a.linkURL == b.linkURL && a.linkIdentifier == b.linkIdentifier &&
           a.centered == b.centered && a.underline == b.underline;
}

}  // namespace

// The family's regular face is the one named like the family (spaces
// left out), else its Regular, Roman or Book. Bold is its Bold face, else Heavy or Black (the
// face a bold trait picks in families without a Bold, like Avenir), else the
// bold system font. A name that is no family is taken as a face name.
UIFont StyledTextRun::font() const {
    std::vector<std::string> faces = UIFont::fontNamesForFamilyName(fontFamily);
    if (faces.empty()) {
        return bold ? UIFont::boldSystemFontOfSize(fontSize) : UIFont::fontWithName(fontFamily, fontSize);
    }
    auto faceWithSuffix = [&](std::initializer_list<std::string_view> suffixes) -> const std::string* {
        for (std::string_view suffix : suffixes) {
            for (const std::string& face : faces) {
                if (endsWith(face, suffix)) {
                    return &face;
                }
            }
        }
        return nullptr;
    };
    if (bold) {
        const std::string* face = faceWithSuffix({"-Bold", "-Heavy", "-Black"});
        return face ? UIFont::fontWithName(*face, fontSize) : UIFont::boldSystemFontOfSize(fontSize);
    }
    std::string compact = fontFamily;
    std::erase(compact, ' ');
    for (const std::string& face : faces) {
        if (face == fontFamily || face == compact) {
            return UIFont::fontWithName(face, fontSize);
        }
    }
    const std::string* face = faceWithSuffix({"-Regular", "-Roman", "-Book"});
    return UIFont::fontWithName(face ? *face : faces.front(), fontSize);
}

StyledText StyledText::fromHTML(const std::string& html, const StyledTextOptions& options) {
    return StyledTextHTMLReader::read(html, options);
}

std::string StyledText::string() const {
    std::string out;
    for (const StyledTextRun& run : m_runs) {
        out += run.text;
    }
    return out;
}

void StyledText::appendRun(StyledTextRun run) {
    if (run.text.empty()) {
        return;
    }
    if (!m_runs.empty() && sameStyle(m_runs.back(), run)) {
        m_runs.back().text += run.text;
        return;
    }
    m_runs.push_back(std::move(run));
}

std::string decodeHTMLEntities(const std::string& html) {
    return StyledTextHTMLReader::decodeEntities(html);
}

std::string escapedForHTML(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}
