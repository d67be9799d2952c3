#include "platform/uikit/PainterFonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>

#include "platform/foundation/UTF8.h"
#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIFont.h"

namespace {

constexpr char32_t kTab = 0x09;
constexpr char32_t kLineSeparator = 0x2028;
constexpr char32_t kParagraphSeparator = 0x2029;
constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kEmojiPresentation = 0xFE0F;
// A tab measures as four spaces.
constexpr size_t kTabSpaces = 4;

constexpr const char* kEmojiFamily = "Noto Color Emoji";
// Primary face first; the emoji face last (characters shown as emoji try it first).
constexpr const char* kSansFamilies[] = {"DejaVu Sans",        "Noto Sans",      "Noto Sans Symbols",
                                         "Noto Sans Symbols2", "Noto Sans Math", "Noto Sans CJK JP",
                                         kEmojiFamily};
constexpr const char* kSerifFamilies[] = {"DejaVu Serif",      "Noto Serif",         "DejaVu Sans",
                                          "Noto Sans Symbols", "Noto Sans Symbols2", "Noto Sans Math",
                                          "Noto Serif CJK JP", kEmojiFamily};
constexpr const char* kMonoFamilies[] = {"DejaVu Sans Mono",      "DejaVu Sans",        "Noto Sans",
                                         "Noto Sans Symbols",     "Noto Sans Symbols2", "Noto Sans Math",
                                         "Noto Sans Mono CJK JP", kEmojiFamily};

std::span<const char* const> familiesOf(PainterTextStyle::Design design) {
    switch (design) {
        case PainterTextStyle::Design::Serif:
            return kSerifFamilies;
        case PainterTextStyle::Design::Mono:
            return kMonoFamilies;
        case PainterTextStyle::Design::Sans:
            break;
    }
    return kSansFamilies;
}

// A font file as fontconfig matched it, ready for cairo, and the characters it maps.
struct Face {
    cairo_font_face_t* face = nullptr;
    FcCharSet* charset = nullptr;

    bool has(char32_t c) const { return charset && FcCharSetHasChar(charset, static_cast<FcChar32>(c)); }
};

// A style's faces: the primary one first (null when the machine lacks it), then
// the fallbacks the machine has, in order.
struct Chain {
    const Face* primary = nullptr;
    const Face* emoji = nullptr;
    std::vector<const Face*> faces;
};

FcPattern* patternFor(const char* family, const PainterTextStyle& style) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

bool hasFamily(FcPattern* font, const char* family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) {
            return true;
        }
    }
    return false;
}

// Takes a pattern fontconfig has prepared for rendering.
std::unique_ptr<Face> faceFromPrepared(FcPattern* prepared) {
    auto face = std::make_unique<Face>();
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(prepared, FC_CHARSET, 0, &charset) == FcResultMatch) {
        face->charset = FcCharSetCopy(charset);
    }
    face->face = cairo_ft_font_face_create_for_pattern(prepared);
    if (cairo_font_face_status(face->face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face->face);
        if (face->charset) {
            FcCharSetDestroy(face->charset);
        }
        return nullptr;
    }
    return face;
}

class Cache {
public:
    const Chain& chain(const PainterTextStyle& style) {
        auto found = m_chains.find(style);
        if (found != m_chains.end()) {
            return found->second;
        }
        Chain made;
        std::span<const char* const> families = familiesOf(style.design);
        for (size_t i = 0; i < families.size(); ++i) {
            const bool emoji = families[i] == std::string_view(kEmojiFamily);
            // Colour emoji come in one weight; asking for bold would only smear them.
            const Face* face = familyFace(families[i], emoji ? PainterTextStyle{} : style);
            if (i == 0) {
                made.primary = face;
            }
            if (emoji) {
                made.emoji = face;
            }
            if (face) {
                made.faces.push_back(face);
            }
        }
        return m_chains.emplace(style, std::move(made)).first->second;
    }

    // The face of the family itself, or null when fontconfig would substitute another.
    const Face* familyFace(const char* family, const PainterTextStyle& style) {
        auto key = std::make_pair(std::string(family), style);
        auto found = m_faces.find(key);
        if (found != m_faces.end()) {
            return found->second.get();
        }
        FcPattern* pattern = patternFor(family, style);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        std::unique_ptr<Face> face;
        if (match && hasFamily(match, family)) {
            face = faceFromPrepared(match);
        }
        if (match) {
            FcPatternDestroy(match);
        }
        return m_faces.emplace(std::move(key), std::move(face)).first->second.get();
    }

    // The face fontconfig ranks best for the style among all that have `c`.
    const Face* anyFaceWith(char32_t c, const PainterTextStyle& style) {
        auto key = std::make_pair(style, c);
        auto found = m_lastResort.find(key);
        if (found != m_lastResort.end()) {
            return found->second;
        }
        FcPattern* pattern = patternFor(familiesOf(style.design).front(), style);
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcCharSetDestroy(wanted);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        const Face* chosen = nullptr;
        for (int i = 0; sorted && i < sorted->nfont && !chosen; ++i) {
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
                !FcCharSetHasChar(charset, static_cast<FcChar32>(c))) {
                continue;
            }
            FcChar8* file = nullptr;
            int index = 0;
            FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file);
            FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
            auto fileKey = std::make_pair(
                std::string(file ? reinterpret_cast<const char*>(file) : "") + "#" + std::to_string(index),
                style);
            auto known = m_faces.find(fileKey);
            if (known == m_faces.end()) {
                FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]);
                std::unique_ptr<Face> face = prepared ? faceFromPrepared(prepared) : nullptr;
                if (prepared) {
                    FcPatternDestroy(prepared);
                }
                known = m_faces.emplace(std::move(fileKey), std::move(face)).first;
            }
            chosen = known->second.get();
        }
        if (sorted) {
            FcFontSetDestroy(sorted);
        }
        FcPatternDestroy(pattern);
        m_lastResort.emplace(key, chosen);
        return chosen;
    }

private:
    // Kept for the process: cairo and the runs handed out refer to them.
    std::map<std::pair<std::string, PainterTextStyle>, std::unique_ptr<Face>> m_faces;
    std::map<PainterTextStyle, Chain> m_chains;
    std::map<std::pair<PainterTextStyle, char32_t>, const Face*> m_lastResort;
};

std::mutex& cacheMutex() {
    static std::mutex mutex;
    return mutex;
}

// Made once and never torn down: cairo may hold the faces until exit.
Cache& cache() {
    static Cache* shared = new Cache;
    return *shared;
}

bool contains(std::string_view haystack, std::string_view needle) {
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return it != haystack.end();
}

bool isMark(char32_t c) {
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// Characters that take no face: controls, separators and invisible format characters.
bool isNeverDrawn(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR || c == kLineSeparator ||
           c == kParagraphSeparator ||
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// The text's characters, a tab as the four spaces it measures as.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> out;
    size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = TextMetrics::nextCodePoint(text, offset);
        if (c == kTab) {
            out.insert(out.end(), kTabSpaces, U' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Runs with the faces still known by pointer, for callers holding the lock.
struct FaceRun {
    const Face* face = nullptr;
    std::vector<char32_t> characters;
};

std::vector<FaceRun> faceRuns(std::string_view text, const PainterTextStyle& style) {
    Cache& faces = cache();
    const Chain& chain = faces.chain(style);
    const std::vector<char32_t> all = codePoints(text);
    std::vector<FaceRun> runs;
    auto append = [&runs](const Face* face, char32_t c) {
        if (runs.empty() || runs.back().face != face) {
            runs.push_back({face, {}});
        }
        runs.back().characters.push_back(c);
    };
    for (size_t i = 0; i < all.size(); ++i) {
        const char32_t c = all[i];
        const Face* current = runs.empty() ? chain.primary : runs.back().face;
        if (isNeverDrawn(c)) {
            continue;
        }
        if (isMark(c) && current && current->has(c)) {
            append(current, c);  // stays with its base
            continue;
        }
        const char32_t next = i + 1 < all.size() ? all[i + 1] : 0;
        const bool asEmoji = next == kEmojiPresentation ||
                             (next != kTextPresentation &&
                              u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION));
        const Face* face = nullptr;
        if (asEmoji && chain.emoji && chain.emoji->has(c)) {
            face = chain.emoji;
        }
        for (size_t f = 0; !face && f < chain.faces.size(); ++f) {
            if (chain.faces[f]->has(c)) {
                face = chain.faces[f];
            }
        }
        if (!face && chain.primary) {
            face = faces.anyFaceWith(c, style);
        }
        append(face ? face : chain.primary, c);
    }
    return runs;
}

std::string utf8(const std::vector<char32_t>& characters) {
    std::string out;
    for (char32_t c : characters) {
        appendUTF8(out, c);
    }
    return out;
}

}  // namespace

PainterTextStyle PainterFonts::styleForFont(const UIFont& font) {
    const std::string& name = font.fontName();
    PainterTextStyle style;
    if (contains(name, "courier") || contains(name, "menlo") || contains(name, "mono")) {
        style.design = PainterTextStyle::Design::Mono;
    } else if (contains(name, "times") || contains(name, "georgia") || contains(name, "bodoni") ||
               contains(name, "serif")) {
        style.design = PainterTextStyle::Design::Serif;
    }
    style.bold = contains(name, "bold") || contains(name, "heavy") || contains(name, "black") ||
                 contains(name, "medium");
    style.italic = contains(name, "italic") || contains(name, "oblique");
    return style;
}

std::vector<PainterTextStyle> PainterFonts::stylesOfAllFonts() {
    std::vector<PainterTextStyle> styles;
    for (const std::string& family : UIFont::familyNames()) {
        for (const std::string& name : UIFont::fontNamesForFamilyName(family)) {
            PainterTextStyle style = styleForFont(UIFont::fontWithName(name, UIFont::kDefaultSize));
            if (std::find(styles.begin(), styles.end(), style) == styles.end()) {
                styles.push_back(style);
            }
        }
    }
    return styles;
}

bool PainterFonts::select(cairo_t* cr, const PainterTextStyle& style, double size) {
    if (!std::isfinite(size) || size <= 0) {
        return false;
    }
    cairo_font_face_t* primary = nullptr;
    {
        std::lock_guard lock(cacheMutex());
        if (const Face* face = cache().chain(style).primary) {
            primary = face->face;
        }
    }
    if (primary) {
        cairo_set_font_face(cr, primary);
    } else {
        // Without its faces the machine still draws something through fontconfig's own choice.
        cairo_select_font_face(cr, familiesOf(style.design).front(),
                               style.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               style.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    cairo_set_font_size(cr, size);
    return true;
}

std::vector<PainterFonts::Run> PainterFonts::runs(std::string_view text, const PainterTextStyle& style) {
    std::lock_guard lock(cacheMutex());
    std::vector<Run> out;
    for (const FaceRun& run : faceRuns(text, style)) {
        out.push_back({run.face ? run.face->face : nullptr, utf8(run.characters)});
    }
    return out;
}

std::vector<char32_t> PainterFonts::missingGlyphs(std::string_view text, const PainterTextStyle& style) {
    std::vector<FaceRun> runs;
    {
        std::lock_guard lock(cacheMutex());
        runs = faceRuns(text, style);
    }
    std::vector<char32_t> missing;
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&size, 16, 16);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    for (const FaceRun& run : runs) {
        if (!run.face) {
            missing.insert(missing.end(), run.characters.begin(), run.characters.end());
            continue;
        }
        cairo_scaled_font_t* font = cairo_scaled_font_create(run.face->face, &size, &identity, options);
        const std::string text = utf8(run.characters);
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        cairo_status_t status =
            cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs,
                                             &count, nullptr, nullptr, nullptr);
        if (status != CAIRO_STATUS_SUCCESS || count != static_cast<int>(run.characters.size())) {
            missing.insert(missing.end(), run.characters.begin(), run.characters.end());
        } else {
            for (int i = 0; i < count; ++i) {
                if (glyphs[i].index == 0) {
                    missing.push_back(run.characters[static_cast<size_t>(i)]);
                }
            }
        }
        cairo_glyph_free(glyphs);
        cairo_scaled_font_destroy(font);
    }
    cairo_font_options_destroy(options);
    return missing;
}

std::vector<std::string> PainterFonts::families() {
    std::vector<std::string> all;
    for (auto design :
         {PainterTextStyle::Design::Sans, PainterTextStyle::Design::Serif, PainterTextStyle::Design::Mono}) {
        for (const char* family : familiesOf(design)) {
            if (std::find(all.begin(), all.end(), family) == all.end()) {
                all.emplace_back(family);
            }
        }
    }
    return all;
}

std::vector<std::string> PainterFonts::missingFamilies() {
    std::lock_guard lock(cacheMutex());
    std::vector<std::string> missing;
    for (const std::string& family : families()) {
        if (!cache().familyFace(family.c_str(), {})) {
            missing.push_back(family);
        }
    }
    return missing;
}
