#include "platform/styledtext/StyledTextPainter.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/ViewPainter.h"

namespace {

// Each fragment in the painter's faces for its font, fitted into the fragment's
// measured width, so fragments never overlap their neighbours.
void drawFragment(cairo_t* cr, const StyledTextFragment& fragment, double x, double baseline) {
    if (fragment.run.text.empty()) {
        return;
    }
    const UIFont font = fragment.run.font();
    const double width = fragment.frame.size.width;
    UIGraphics::setSourceColor(cr, fragment.run.color);
    showPainterLine(cr, fragment.run.text, font, x, baseline, width);
    if (fragment.run.underline && width > 0 && std::isfinite(x) && std::isfinite(baseline)) {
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
