#pragma once
// The faces the view painter gives text its shapes with. Text is measured by
// UIFont's advance model alone; these faces only draw it, fitted into the
// measured box, so the faces a machine has never move a view.
//
// A style draws in its primary DejaVu face (sans, serif or mono, bold and
// italic as the font's name says), and each character that face lacks in the
// first face of the style's fallback list that has it: Noto faces for other
// scripts, symbols and mathematics, Noto CJK, and Noto Color Emoji, which a
// character shown as an emoji tries first (one with the emoji presentation,
// or followed by U+FE0F). scripts/install-deps.sh installs them all. A
// character none of them has is looked for among every face fontconfig
// knows; only one no face has draws as the primary face's missing-glyph box.
//
// What is never drawn: control characters (a tab is four spaces, as it
// measures), line and paragraph separators, and invisible format characters
// (joiners, variation selectors) no face of the run has.
//
// Any thread. Faces are made once and kept for the process.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>

class UIFont;

struct PainterTextStyle {
    enum class Design { Sans, Serif, Mono };
    Design design = Design::Sans;
    bool bold = false;
    bool italic = false;

    auto operator<=>(const PainterTextStyle&) const = default;
};

class PainterFonts {
public:
    // The style that stands in for a font, by its name (medium weights draw bold).
    static PainterTextStyle styleForFont(const UIFont& font);
    // The styles of every font UIFont knows, each once.
    static std::vector<PainterTextStyle> stylesOfAllFonts();

    // Selects the style's primary face at `size` points; false, with nothing
    // selected, for a size nothing can be drawn at.
    static bool select(cairo_t* cr, const PainterTextStyle& style, double size);

    // A text cut where its characters change face, in drawing order. Faces
    // are owned here; the text is UTF-8 holding only what is drawn.
    struct Run {
        cairo_font_face_t* face = nullptr;
        std::string text;
    };
    static std::vector<Run> runs(std::string_view text, const PainterTextStyle& style);

    // The characters of `text` that draw as a missing-glyph box in `style`:
    // those whose run's face maps them to no glyph.
    static std::vector<char32_t> missingGlyphs(std::string_view text, const PainterTextStyle& style);

    // The families the styles draw with, primary faces and fallback lists.
    static std::vector<std::string> families();
    // Those of them fontconfig cannot find on this machine.
    static std::vector<std::string> missingFamilies();
};
