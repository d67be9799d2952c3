#include "platform/uikit/UIFont.h"

#include <array>
#include <cmath>
#include <mutex>
#include <set>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "platform/log/Log.h"

// Width factors in 1/1000 (the ASCII table is the regular weight) and
// vertical metrics in 1/1000 em.
struct UIFontFace {
    const char* name;
    const char* family;
    int widthFactor;
    int ascender;
    int descender;
    int capHeight;
    int xHeight;
};

namespace {

constexpr int kLight = 970;
constexpr int kRegular = 1000;
constexpr int kMedium = 1030;
constexpr int kHeavy = 1080;
constexpr int kBold = 1060;
constexpr int kSerifBold = 1040;
constexpr int kSerifBook = 960;

constexpr std::array kFaces = {
    UIFontFace{".HelveticaNeueInterface-Regular", ".Helvetica Neue Interface", kRegular, 950, -250, 714, 517},
    UIFontFace{".HelveticaNeueInterface-MediumP4", ".Helvetica Neue Interface", kBold, 950, -250, 714, 517},
    UIFontFace{"Avenir-Light", "Avenir", kLight, 950, -250, 708, 500},
    UIFontFace{"Avenir", "Avenir", kRegular, 950, -250, 708, 500},
    UIFontFace{"Avenir-Book", "Avenir", kRegular, 950, -250, 708, 500},
    UIFontFace{"Avenir-Roman", "Avenir", kRegular, 950, -250, 708, 500},
    UIFontFace{"Avenir-Medium", "Avenir", kMedium, 950, -250, 708, 500},
    UIFontFace{"Avenir-Heavy", "Avenir", kHeavy, 950, -250, 708, 500},
    UIFontFace{"HelveticaNeue-Light", "Helvetica Neue", kLight, 950, -250, 714, 517},
    UIFontFace{"HelveticaNeue", "Helvetica Neue", kRegular, 950, -250, 714, 517},
    UIFontFace{"HelveticaNeue-Medium", "Helvetica Neue", kMedium, 950, -250, 714, 517},
    UIFontFace{"HelveticaNeue-Bold", "Helvetica Neue", kBold, 950, -250, 714, 517},
    UIFontFace{"BodoniSvtyTwoITCTT-Book", "Bodoni 72", kSerifBook, 900, -300, 660, 420},
    UIFontFace{"BodoniSvtyTwoITCTT-Bold", "Bodoni 72", kSerifBold, 900, -300, 660, 420},
};
constexpr const UIFontFace* kSystemFace = &kFaces[0];
constexpr const UIFontFace* kBoldSystemFace = &kFaces[1];

// Advances of U+0020..U+007E in 1/1000 em, proportioned like a humanist sans.
constexpr std::array<int, 95> kAsciiAdvances = {
    278, 278, 355, 556, 556, 889, 667,  191, 333, 333, 389, 584, 278, 333, 278, 278,  //  !"#$%&'()*+,-./
    556, 556, 556, 556, 556, 556, 556,  556, 556, 556,                                //  0-9
    278, 278, 584, 584, 584, 556, 1015,                                               //  :;<=>?@
    667, 667, 722, 722, 611, 556, 778,  722, 278, 500, 667, 556, 833,                 //  A-M
    722, 778, 667, 778, 722, 667, 611,  722, 667, 944, 667, 667, 611,                 //  N-Z
    278, 278, 278, 469, 556, 333,                                                     //  [\]^_`
    556, 556, 500, 556, 556, 278, 556,  556, 240, 240, 500, 240, 860,                 //  a-m
    556, 556, 556, 556, 333, 500, 278,  556, 500, 722, 500, 500, 500,                 //  n-z
    334, 260, 334, 584,                                                               //  {|}~
};

// The ASCII character whose width stands for each of U+00A0..U+017F: the
// base letter of accented letters, a look-alike for ligatures and symbols.
constexpr std::string_view kLatinStandIns =
    " !$$$$|$`Or$+-O`*+rr`u$.`rr$MMM?"                                   // U+00A0
    "AAAAAAWCEEEEIIIIDNOOOOO+OUUUUYPbaaaaaamceeeeiiiionooooo+ouuuuypy"   // U+00C0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiUuJjKkkLlLlLlL"   // U+0100
    "lLlNnNnNnnNnOoOoOoWmRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzf";  // U+0140
static_assert(kLatinStandIns.size() == 0x180 - 0xA0);

constexpr int kWideAdvance = 1000;
constexpr int kEmojiAdvance = 1200;
constexpr int kOtherAdvance = 600;
constexpr int kTabAdvance = 4 * 278;

struct Range {
    char32_t first;
    char32_t last;
};

constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF},   {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},   {0x0900, 0x0902},
    {0x093A, 0x093A}, {0x093C, 0x093C}, {0x0941, 0x0948}, {0x094D, 0x094D},   {0x0951, 0x0957},
    {0x0962, 0x0963}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},   {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064},   {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0000, 0xE007F}, {0xE0100, 0xE01EF},
};

constexpr Range kEmoji[] = {
    {0x2600, 0x27BF},   {0x1F000, 0x1F02F}, {0x1F0A0, 0x1F0FF}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

struct Punctuation {
    char32_t codePoint;
    int advance;
};

constexpr Punctuation kPunctuation[] = {
    {0x2010, 333}, {0x2011, 333}, {0x2013, 556}, {0x2014, 1000}, {0x2018, 191}, {0x2019, 191},
    {0x201A, 191}, {0x201C, 355}, {0x201D, 355}, {0x201E, 355},  {0x2022, 350}, {0x2026, 1000},
    {0x2039, 333}, {0x203A, 333}, {0x20AC, 556}, {0x2122, 1000},
};

template <size_t N>
bool inRanges(const Range (&ranges)[N], char32_t c) {
    for (const Range& range : ranges) {
        if (c >= range.first && c <= range.last) {
            return true;
        }
    }
    return false;
}

int asciiAdvance(char32_t c) {
    return kAsciiAdvances[c - 0x20];
}

// Letters of Latin Extended-B and Latin Extended Additional measure as
// their base letter; canonical decompositions never change, so this stays
// the same with any ICU.
int latinBaseAdvance(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || nfd == nullptr) {
        return kOtherAdvance;
    }
    UChar32 current = static_cast<UChar32>(c);
    icu::UnicodeString decomposition;
    for (int depth = 0; depth < 4 && nfd->getRawDecomposition(current, decomposition); ++depth) {
        current = decomposition.char32At(0);
    }
    if (current >= 0x20 && current <= 0x7E) {
        return asciiAdvance(static_cast<char32_t>(current));
    }
    if (current >= 0xA0 && current <= 0x17F) {
        return asciiAdvance(static_cast<char32_t>(kLatinStandIns[current - 0xA0]));
    }
    return kOtherAdvance;
}

// Width of a code point at the regular weight, in 1/1000 em.
int baseAdvance(char32_t c) {
    if (c == '\t') {
        return kTabAdvance;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD) {
        return 0;
    }
    if (c <= 0x7E) {
        return asciiAdvance(c);
    }
    if (c <= 0x17F) {
        return asciiAdvance(static_cast<char32_t>(kLatinStandIns[c - 0xA0]));
    }
    if ((c >= 0x180 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF)) {
        return latinBaseAdvance(c);
    }
    if (inRanges(kZeroWidth, c)) {
        return 0;
    }
    for (const Punctuation& p : kPunctuation) {
        if (p.codePoint == c) {
            return p.advance;
        }
    }
    if (inRanges(kEmoji, c)) {
        return kEmojiAdvance;
    }
    if (inRanges(kWide, c)) {
        return kWideAdvance;
    }
    return kOtherAdvance;
}

const UIFontFace* faceNamed(std::string_view name) {
    for (const UIFontFace& face : kFaces) {
        if (name == face.name) {
            return &face;
        }
    }
    return nullptr;
}

void logUnknownNameOnce(std::string_view name) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> logged;
    std::lock_guard lock(mutex);
    if (logged.insert(std::string(name)).second) {
        LXLog("no font named \"{}\", using {}", name, kSystemFace->name);
    }
}

// A size the metrics can work with: sizes that are not numbers or negative become 0.
double sanitisedSize(double size) {
    return std::isfinite(size) && size > 0 ? size : 0;
}

}  // namespace

UIFont::UIFont() : UIFont(kSystemFace, kDefaultSize) {}

UIFont::UIFont(const UIFontFace* face, double size) : m_face(face), m_size(sanitisedSize(size)) {}

UIFont UIFont::fontWithName(std::string_view name, double size) {
    const UIFontFace* face = faceNamed(name);
    if (face == nullptr) {
        logUnknownNameOnce(name);
        face = kSystemFace;
    }
    return UIFont(face, size);
}

UIFont UIFont::systemFontOfSize(double size) {
    return UIFont(kSystemFace, size);
}

UIFont UIFont::boldSystemFontOfSize(double size) {
    return UIFont(kBoldSystemFace, size);
}

std::vector<std::string> UIFont::familyNames() {
    std::vector<std::string> names;
    for (const UIFontFace& face : kFaces) {
        if (names.empty() || names.back() != face.family) {
            names.emplace_back(face.family);
        }
    }
    return names;
}

std::vector<std::string> UIFont::fontNamesForFamilyName(std::string_view family) {
    std::vector<std::string> names;
    for (const UIFontFace& face : kFaces) {
        if (family == face.family) {
            names.emplace_back(face.name);
        }
    }
    return names;
}

const std::string& UIFont::fontName() const {
    // Names are handed out by reference, as callers compare and copy them freely.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const UIFontFace& face : kFaces) {
            all.emplace_back(face.name);
        }
        return all;
    }();
    return names[static_cast<size_t>(m_face - kFaces.data())];
}

const std::string& UIFont::familyName() const {
    static const std::vector<std::string> families = [] {
        std::vector<std::string> all;
        for (const UIFontFace& face : kFaces) {
            all.emplace_back(face.family);
        }
        return all;
    }();
    return families[static_cast<size_t>(m_face - kFaces.data())];
}

UIFont UIFont::fontWithSize(double size) const {
    return UIFont(m_face, size);
}

double UIFont::lineHeight() const {
    return m_size * (m_face->ascender - m_face->descender) / 1000;
}

double UIFont::ascender() const {
    return m_size * m_face->ascender / 1000;
}

double UIFont::descender() const {
    return m_size * m_face->descender / 1000;
}

double UIFont::capHeight() const {
    return m_size * m_face->capHeight / 1000;
}

double UIFont::xHeight() const {
    return m_size * m_face->xHeight / 1000;
}

int64_t UIFont::advanceUnits(char32_t codePoint) const {
    return static_cast<int64_t>(baseAdvance(codePoint)) * m_face->widthFactor;
}

double UIFont::pointsForUnits(int64_t units) const {
    return static_cast<double>(units) * m_size / 1e6;
}

std::string UIFont::description() const {
    return fmt::format("{} {:g}", fontName(), m_size);
}
