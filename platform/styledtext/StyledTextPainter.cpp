#include "platform/styledtext/StyledTextPainter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <cairo.h>

#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/ViewPainter.h"

namespace {

bool nameHas(const std::string& name, std::string_view part) {
    auto it = std::search(name.begin(), name.end(), part.begin(), part.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return it != name.end();
}

// The machine's sans (or serif) face in the weight our face stands for, as the label painter picks it.
bool selectFont(cairo_t* cr, const UIFont& font) {
    double size = font.pointSize();
    if (!std::isfinite(size) || size <= 0) {
        return false;
    }
    const std::string& name = font.fontName();
    const char* family = nameHas(name, "bodoni") || nameHas(name, "serif") ? "DejaVu Serif" : "DejaVu Sans";
    bool bold =
        nameHas(name, "bold") || nameHas(name, "heavy") || nameHas(name, "black") || nameHas(name, "medium");
    cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    return true;
}

// A face wider than our metrics is squeezed into the fragment's width, so
// fragments never overlap their neighbours.
void drawFragment(cairo_t* cr, const StyledTextFragment& fragment, double x, double baseline) {
    if (fragment.run.text.empty() || !std::isfinite(x) || !std::isfinite(baseline)) {
        return;
    }
    UIFont font = fragment.run.font();
    if (!selectFont(cr, font)) {
        return;
    }
    std::string text = sanitizedUTF8(fragment.run.text);
    double width = fragment.frame.size.width;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    double squeeze = width > 0 && extents.x_advance > width ? width / extents.x_advance : 1;
    UIGraphics::setSourceColor(cr, fragment.run.color);
    cairo_save(cr);
    cairo_translate(cr, x, baseline);
    cairo_scale(cr, squeeze, 1);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
    if (fragment.run.underline && width > 0) {
        double thickness = std::max(1.0, font.pointSize() / 16);
        cairo_rectangle(cr, x, baseline + thickness, width, thickness);
        cairo_fill(cr);
    }
}

void paintStyledText(cairo_t* cr, const StyledTextContentView& view) {
    CGRect b = view.bounds();
    cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
    cairo_clip(cr);
    const UIEdgeInsets& insets = view.edgeInsets();
    for (const StyledTextLine& line : view.currentLayout().lines()) {
        for (const StyledTextFragment& fragment : line.fragments) {
            drawFragment(cr, fragment, b.origin.x + insets.left + fragment.frame.origin.x,
                         b.origin.y + insets.top + line.baseline);
        }
    }
}

}  // namespace

void registerStyledTextPainter() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    registerViewPainter([](cairo_t* cr, const UIView& view) {
        const auto* text = dynamic_cast<const StyledTextContentView*>(&view);
        if (!text) {
            return false;
        }
        paintStyledText(cr, *text);
        return true;
    });
}
