#pragma once
// Fonts by name and size. There are no font files on this platform: every
// face is a fixed advance model (a width table for printable ASCII in 1/1000
// em, scaled per face), so text measures the same on every machine. Value
// type; pure, callable from any thread.
//
// Unknown names fall back to the system face (one log line per name), as a
// label would rather show text in the wrong face than none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UIFontFace;

class UIFont {
public:
    static UIFont fontWithName(std::string_view name, double size);
    static UIFont systemFontOfSize(double size);
    static UIFont boldSystemFontOfSize(double size);
    static std::vector<std::string> familyNames();
    static std::vector<std::string> fontNamesForFamilyName(std::string_view family);

    // The system face at 17 points, what a label starts with.
    UIFont();

    const std::string& fontName() const;
    const std::string& familyName() const;
    double pointSize() const { return m_size; }
    UIFont fontWithSize(double size) const;

    // Vertical metrics in points; the descender is negative and
    // lineHeight = ascender - descender.
    double lineHeight() const;
    double ascender() const;
    double descender() const;
    double capHeight() const;
    double xHeight() const;

    // The advance of one code point in millionths of an em (the face's width
    // factor applied, the point size not). Line breaks and control characters
    // have none.
    int64_t advanceUnits(char32_t codePoint) const;
    // Points for a sum of advanceUnits(): summing integers first keeps the
    // width of a text equal to the sum of the widths of its pieces.
    double pointsForUnits(int64_t units) const;
    double advanceOfCharacter(char32_t codePoint) const { return pointsForUnits(advanceUnits(codePoint)); }

    // "Avenir-Medium 16" for view dumps.
    std::string description() const;

    bool operator==(const UIFont& other) const { return m_face == other.m_face && m_size == other.m_size; }

    static constexpr double kDefaultSize = 17;

private:
    UIFont(const UIFontFace* face, double size);

    const UIFontFace* m_face;
    double m_size;
};
