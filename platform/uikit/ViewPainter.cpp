#include "platform/uikit/ViewPainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "platform/files/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/uikit/AlertPainter.h"
#include "platform/uikit/ImageCodec.h"
#include "platform/uikit/PainterFonts.h"
#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr double kPi = std::numbers::pi;
const UIColor kSwitchOnGreen{0.3, 0.85, 0.39, 1};
const UIColor kTrackGray{0.72, 0.72, 0.72, 1};
// Controls fade like this when disabled.
constexpr double kDisabledAlpha = 0.45;

bool isFinite(double v) {
    return std::isfinite(v);
}

bool isFiniteRect(const CGRect& r) {
    return isFinite(r.origin.x) && isFinite(r.origin.y) && isFinite(r.size.width) && isFinite(r.size.height);
}

void roundedRectPath(cairo_t* cr, const CGRect& rect, double radius) {
    CGRect r = CGRectStandardize(rect);
    radius = isFinite(radius) ? std::clamp(radius, 0.0, std::min(r.size.width, r.size.height) / 2) : 0;
    if (radius <= 0) {
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
        return;
    }
    double x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -kPi / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, kPi / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void fillRoundedRect(cairo_t* cr, const CGRect& rect, double radius, const UIColor& color) {
    roundedRectPath(cr, rect, radius);
    UIGraphics::setSourceColor(cr, color);
    cairo_fill(cr);
}

void strokeRoundedRect(cairo_t* cr, const CGRect& rect, double radius, double width, const UIColor& color) {
    // Strokes stay inside the rectangle, as layer borders do.
    roundedRectPath(cr, CGRectInset(rect, width / 2, width / 2), std::max(0.0, radius - width / 2));
    cairo_set_line_width(cr, width);
    UIGraphics::setSourceColor(cr, color);
    cairo_stroke(cr);
}

// A line's ink and advance, drawn from the origin of the current user space under the
// current transformation.
struct RunsInk {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double advance = 0;
};

RunsInk measureRuns(cairo_t* cr, const std::vector<PainterFonts::Run>& runs) {
    RunsInk ink;
    for (const PainterFonts::Run& run : runs) {
        if (run.face) {
            cairo_set_font_face(cr, run.face);
        }
        cairo_text_extents_t extents;
        cairo_text_extents(cr, run.text.c_str(), &extents);
        if (extents.width > 0 && extents.height > 0) {
            const double x0 = ink.advance + extents.x_bearing, x1 = x0 + extents.width;
            const double y0 = extents.y_bearing, y1 = y0 + extents.height;
            ink.x0 = ink.any ? std::min(ink.x0, x0) : x0;
            ink.y0 = ink.any ? std::min(ink.y0, y0) : y0;
            ink.x1 = ink.any ? std::max(ink.x1, x1) : x1;
            ink.y1 = ink.any ? std::max(ink.y1, y1) : y1;
            ink.any = true;
        }
        ink.advance += extents.x_advance;
    }
    return ink;
}

// Half a device pixel along a user-space axis.
double halfDevicePixel(cairo_t* cr, bool horizontal) {
    double dx = horizontal ? 1 : 0, dy = horizontal ? 0 : 1;
    cairo_user_to_device_distance(cr, &dx, &dy);
    const double length = std::hypot(dx, dy);
    return length > 0 && isFinite(length) ? 0.5 / length : 0;
}

// Shrinking a line to fit its height narrows it too, and extents need not scale exactly with the
// transformation: a few passes measure again until the line fits as it will be drawn.
constexpr int kFitPasses = 4;

bool selectPainterFont(cairo_t* cr, const UIFont& font, double size) {
    return PainterFonts::select(cr, PainterFonts::styleForFont(font), size);
}

}  // namespace

void showPainterLine(cairo_t* cr, const std::string& text, const UIFont& font, double x, double baselineY,
                     double width) {
    if (text.empty() || !isFinite(x) || !isFinite(baselineY) || !isFinite(width) ||
        !selectPainterFont(cr, font, font.pointSize())) {
        return;
    }
    const std::vector<PainterFonts::Run> runs = PainterFonts::runs(text, PainterFonts::styleForFont(font));
    cairo_save(cr);
    // Hinting snaps advances and outlines to whole pixels, by amounts that change as the line is
    // squeezed and that its extents don't show: unhinted, the ink is where the extents say.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(cr, options);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_translate(cr, x, baselineY);
    // Glyphs land on whole device pixels when drawn, half a pixel from where their extents say.
    const double slackX = halfDevicePixel(cr, true);
    const double slackY = halfDevicePixel(cr, false);
    const double top = -font.ascender() + slackY;
    const double bottom = -font.descender() - slackY;
    const bool fitsHeight = top < 0 && bottom > 0;
    // The line is drawn at (shift, 0) scaled by `scale` (ink taller than the font's box shrinks whole)
    // and then by `squeeze` across (ink or advance wider than the measured width).
    double scale = 1, squeeze = 1, shift = 0;
    for (int pass = 0; pass < kFitPasses; ++pass) {
        const double across = scale * squeeze;
        cairo_save(cr);
        cairo_scale(cr, across, scale);
        const RunsInk ink = measureRuns(cr, runs);
        cairo_restore(cr);
        double shrink = 1;
        if (ink.any && fitsHeight && ink.y0 < 0 && scale * ink.y0 < top) {
            shrink = top / (scale * ink.y0);
        }
        if (ink.any && fitsHeight && ink.y1 > 0 && scale * ink.y1 > bottom) {
            shrink = std::min(shrink, bottom / (scale * ink.y1));
        }
        const double nextScale = scale * shrink;
        double nextAcross = nextScale * squeeze;
        double nextShift = 0;
        if (width > 0) {
            // What must lie within [0, width]: the advance, and the ink half a pixel inside.
            double left = 0, right = ink.advance;
            if (ink.any) {
                left = std::min(left, ink.x0 - slackX / across);
                right = std::max(right, ink.x1 + slackX / across);
            }
            if (right - left > 0 && nextAcross * (right - left) > width) {
                nextAcross = width / (right - left);
            }
            nextShift = -nextAcross * left;
        }
        const bool settled = shrink == 1 && std::abs(nextAcross - across) <= 1e-9 * across &&
                             std::abs(nextShift - shift) <= 1e-9;
        scale = nextScale;
        squeeze = nextAcross / nextScale;
        shift = nextShift;
        if (settled) {
            break;
        }
    }
    cairo_translate(cr, shift, 0);
    cairo_scale(cr, scale * squeeze, scale);
    cairo_move_to(cr, 0, 0);
    for (const PainterFonts::Run& run : runs) {
        if (run.face) {
            cairo_set_font_face(cr, run.face);
        }
        cairo_show_text(cr, run.text.c_str());
    }
    cairo_restore(cr);
}

namespace {

// A single line centred in `rect`.
void showCenteredLine(cairo_t* cr, const std::string& text, const UIFont& font, const CGRect& rect,
                      const UIColor& color) {
    if (text.empty()) {
        return;
    }
    double width = std::min(TextMetrics::widthOfText(text, font), rect.size.width);
    double baseline = CGRectGetMidY(rect) - font.lineHeight() / 2 + font.ascender();
    UIGraphics::setSourceColor(cr, color);
    showPainterLine(cr, text, font, CGRectGetMidX(rect) - width / 2, baseline, width);
}

// --- Per-class content, in the view's own coordinates ---

void drawLabel(cairo_t* cr, const UILabel& label) {
    UILabel::DisplayedText shown = label.displayedLines();
    UIFont font = label.font().fontWithSize(label.font().pointSize() * shown.fontScale);
    if (shown.lines.empty()) {
        return;
    }
    CGRect b = label.bounds();
    double lineHeight = font.lineHeight();
    double top = shown.textRect.size.height > 0
                     ? shown.textRect.origin.y
                     : CGRectGetMidY(b) - lineHeight * static_cast<double>(shown.lines.size()) / 2;

    auto drawLines = [&](const UIColor& color, CGSize offset) {
        UIGraphics::setSourceColor(cr, color);
        for (size_t i = 0; i < shown.lines.size(); ++i) {
            const std::string& line = shown.lines[i];
            double width = std::min(TextMetrics::widthOfText(line, font), b.size.width);
            double x = b.origin.x;
            if (label.textAlignment() == NSTextAlignment::Center) {
                x += (b.size.width - width) / 2;
            } else if (label.textAlignment() == NSTextAlignment::Right) {
                x += b.size.width - width;
            }
            double baseline = top + lineHeight * static_cast<double>(i) + font.ascender();
            showPainterLine(cr, line, font, x + offset.width, baseline + offset.height, width);
        }
    };
    if (auto shadow = label.shadowColor()) {
        drawLines(*shadow, label.shadowOffset());
    }
    drawLines(label.currentTextColor(), {0, 0});
}

void drawImageView(cairo_t* cr, const UIImageView& view) {
    std::shared_ptr<UIImage> image = view.displayedImage();
    if (!image) {
        return;
    }
    CGRect rect = view.imageRect();
    if (!isFiniteRect(rect) || CGRectIsEmpty(rect)) {
        return;
    }
    if (view.drawsTemplateImage()) {
        image->drawAsMaskInRect(cr, rect, view.tintColor());
    } else {
        image->drawInRect(cr, rect);
    }
}

void drawEffectVeil(cairo_t* cr, const UIVisualEffectView& view) {
    auto effect = view.effect();
    if (!effect) {
        return;
    }
    UIColor veil;
    switch (effect->style) {
        case UIBlurEffectStyle::ExtraLight:
            veil = UIColor::colorWithWhite(0.97, 0.82);
            break;
        case UIBlurEffectStyle::Light:
            veil = UIColor::colorWithWhite(0.97, 0.6);
            break;
        case UIBlurEffectStyle::Dark:
            veil = UIColor::colorWithWhite(0.11, 0.73);
            break;
    }
    fillRoundedRect(cr, view.bounds(), view.layer().cornerRadius, veil);
}

void drawSwitch(cairo_t* cr, const UISwitch& view) {
    CGRect b = view.bounds();
    double radius = b.size.height / 2;
    if (view.isOn()) {
        fillRoundedRect(cr, b, radius, view.onTintColor().value_or(kSwitchOnGreen));
    } else {
        fillRoundedRect(cr, b, radius, UIColor::whiteColor());
        strokeRoundedRect(cr, b, radius, 1.5, UIColor::colorWithWhite(0.9));
    }
    double diameter = std::max(0.0, b.size.height - 4);
    double x = view.isOn() ? CGRectGetMaxX(b) - 2 - diameter : b.origin.x + 2;
    CGRect thumb{{x, b.origin.y + 2}, {diameter, diameter}};
    fillRoundedRect(cr, thumb, diameter / 2, view.thumbTintColor().value_or(UIColor::whiteColor()));
    strokeRoundedRect(cr, thumb, diameter / 2, 0.5, UIColor::colorWithWhite(0, 0.15));
}

void drawSlider(cairo_t* cr, const UISlider& view) {
    CGRect b = view.bounds();
    CGRect thumb = view.thumbRect();
    if (!isFiniteRect(thumb)) {
        return;
    }
    double mid = CGRectGetMidY(b);
    double split = std::clamp(CGRectGetMidX(thumb), b.origin.x, CGRectGetMaxX(b));
    CGRect minimum{{b.origin.x, mid - 1}, {split - b.origin.x, 2}};
    CGRect maximum{{split, mid - 1}, {CGRectGetMaxX(b) - split, 2}};
    fillRoundedRect(cr, minimum, 1, view.minimumTrackTintColor().value_or(view.tintColor()));
    fillRoundedRect(cr, maximum, 1, view.maximumTrackTintColor().value_or(kTrackGray));
    fillRoundedRect(cr, thumb, thumb.size.width / 2, view.thumbTintColor().value_or(UIColor::whiteColor()));
    strokeRoundedRect(cr, thumb, thumb.size.width / 2, 0.5, UIColor::colorWithWhite(0, 0.25));
}

void drawSegmentedControl(cairo_t* cr, const UISegmentedControl& view) {
    constexpr double kRadius = 4;
    CGRect b = view.bounds();
    UIColor tint = view.tintColor();
    cairo_save(cr);
    roundedRectPath(cr, b, kRadius);
    cairo_clip(cr);
    for (size_t i = 0; i < view.numberOfSegments(); ++i) {
        CGRect r = view.rectForSegmentAtIndex(i);
        bool selected = !view.isMomentary() && view.selectedSegmentIndex() == static_cast<int>(i);
        uint32_t state = selected ? UIControlStateSelected : UIControlStateNormal;
        if (selected) {
            cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
            UIGraphics::setSourceColor(cr, tint);
            cairo_fill(cr);
        }
        UIColor content = view.titleTextAttributesForState(state).foregroundColor.value_or(
            selected ? UIColor::whiteColor() : tint);
        if (!view.isEnabledForSegmentAtIndex(i)) {
            content = content.colorWithAlphaComponent(content.alpha * kDisabledAlpha);
        }
        if (auto image = view.imageForSegmentAtIndex(i)) {
            CGSize size = image->size();
            CGRect at{{CGRectGetMidX(r) - size.width / 2, CGRectGetMidY(r) - size.height / 2}, size};
            image->drawAsMaskInRect(cr, at, content);
        } else if (auto title = view.titleForSegmentAtIndex(i)) {
            showCenteredLine(cr, *title, view.titleFontForState(state), r, content);
        }
        if (i + 1 < view.numberOfSegments()) {
            cairo_rectangle(cr, CGRectGetMaxX(r) - 0.5, r.origin.y, 1, r.size.height);
            UIGraphics::setSourceColor(cr, tint);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
    strokeRoundedRect(cr, b, kRadius, 1, tint);
}

void drawActivityIndicator(cairo_t* cr, const UIActivityIndicatorView& view) {
    constexpr int kSpokes = 12;
    CGSize size = UIActivityIndicatorView::styleSize(view.activityIndicatorViewStyle());
    CGRect b = view.bounds();
    double outer = std::min(size.width, size.height) / 2;
    double cx = CGRectGetMidX(b), cy = CGRectGetMidY(b);
    UIColor color = view.color();
    cairo_set_line_width(cr, outer * 0.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < kSpokes; ++i) {
        double angle = -kPi / 2 + 2 * kPi * i / kSpokes;
        double fade = 1 - 0.8 * i / kSpokes;
        cairo_move_to(cr, cx + std::cos(angle) * outer * 0.5, cy + std::sin(angle) * outer * 0.5);
        cairo_line_to(cr, cx + std::cos(angle) * outer * 0.9, cy + std::sin(angle) * outer * 0.9);
        UIGraphics::setSourceColor(cr, color.colorWithAlphaComponent(color.alpha * fade));
        cairo_stroke(cr);
    }
}

void drawTextField(cairo_t* cr, const UITextField& field) {
    CGRect b = field.bounds();
    CGRect border = field.borderRectForBounds(b);
    std::shared_ptr<UIImage> background =
        !field.isEnabled() && field.disabledBackground() ? field.disabledBackground() : field.background();
    switch (field.borderStyle()) {
        case UITextBorderStyleNone:
            break;
        case UITextBorderStyleLine:
            strokeRoundedRect(cr, border, 0, 1, UIColor::blackColor());
            break;
        case UITextBorderStyleBezel:
            strokeRoundedRect(cr, border, 0, 1, UIColor::grayColor());
            break;
        case UITextBorderStyleRoundedRect:
            fillRoundedRect(cr, border, 5, UIColor::whiteColor());
            strokeRoundedRect(cr, border, 5, 0.5, kTrackGray);
            break;
    }
    if (background) {
        background->drawInRect(cr, border);
    }

    const UITextField::DisplayedText shown = field.displayedText();
    const CGRect& rect = shown.rect;
    if (!shown.text.empty()) {
        cairo_save(cr);
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_clip(cr);
        UIGraphics::setSourceColor(cr,
                                   shown.isPlaceholder ? UIColor::colorWithWhite(0.7) : field.textColor());
        const double baseline = CGRectGetMidY(rect) - shown.font.lineHeight() / 2 + shown.font.ascender();
        showPainterLine(cr, shown.text, shown.font, shown.x, baseline, shown.width);
        cairo_restore(cr);
    }
    if (shown.caret) {
        cairo_rectangle(cr, shown.caret->origin.x, shown.caret->origin.y, shown.caret->size.width,
                        shown.caret->size.height);
        UIGraphics::setSourceColor(cr, field.tintColor());
        cairo_fill(cr);
    }
    if (field.isClearButtonVisible()) {
        CGRect clear = field.clearButtonRectForBounds(b);
        fillRoundedRect(cr, clear, clear.size.width / 2, UIColor::colorWithWhite(0.7));
        double inset = clear.size.width * 0.32;
        cairo_move_to(cr, clear.origin.x + inset, clear.origin.y + inset);
        cairo_line_to(cr, CGRectGetMaxX(clear) - inset, CGRectGetMaxY(clear) - inset);
        cairo_move_to(cr, CGRectGetMaxX(clear) - inset, clear.origin.y + inset);
        cairo_line_to(cr, clear.origin.x + inset, CGRectGetMaxY(clear) - inset);
        cairo_set_line_width(cr, 1.5);
        UIGraphics::setSourceColor(cr, UIColor::whiteColor());
        cairo_stroke(cr);
    }
}

// A bar's fill: its image, else its tint or style's colour, a little see-through when translucent.
void drawBarBackground(cairo_t* cr, const CGRect& b, const std::shared_ptr<UIImage>& image, UIBarStyle style,
                       std::optional<UIColor> tint, bool translucent) {
    if (image) {
        image->drawInRect(cr, b);
    } else {
        bool black = style != UIBarStyle::Default;
        UIColor color = tint.value_or(black ? UIColor::colorWithWhite(0.11) : UIColor::colorWithWhite(0.97));
        if (translucent) {
            color = color.colorWithAlphaComponent(color.alpha * 0.85);
        }
        fillRoundedRect(cr, b, 0, color);
    }
}

// The line on the edge of a bar that faces the content.
void drawHairline(cairo_t* cr, const CGRect& b, bool atTop) {
    double y = atTop ? b.origin.y : CGRectGetMaxY(b) - 0.5;
    fillRoundedRect(cr, {{b.origin.x, y}, {b.size.width, 0.5}}, 0, UIColor::colorWithWhite(0, 0.3));
}

void drawNavigationBar(cairo_t* cr, const UINavigationBar& bar) {
    CGRect b = bar.bounds();
    drawBarBackground(cr, b, bar.backgroundImageForBarMetrics(UIBarMetrics::Default), bar.barStyle(),
                      bar.barTintColor(), bar.isTranslucent());
    // A shadow image takes the hairline's place (an empty one is how apps hide the line).
    if (auto shadow = bar.shadowImage()) {
        CGSize size = shadow->size();
        shadow->drawInRect(cr, {{b.origin.x, CGRectGetMaxY(b) - size.height}, {b.size.width, size.height}});
    } else {
        drawHairline(cr, b, false);
    }
}

void drawToolbar(cairo_t* cr, const UIToolbar& bar) {
    drawBarBackground(cr, bar.bounds(), bar.backgroundImage(UIBarPosition::Any, UIBarMetrics::Default),
                      bar.barStyle(), bar.barTintColor(), bar.isTranslucent());
    drawHairline(cr, bar.bounds(), true);
}

// Cells draw the separator of the table that shows them along their bottom edge.
void drawCellSeparator(cairo_t* cr, const UITableViewCell& cell) {
    const UITableView* table = nullptr;
    for (const UIView* up = cell.superview(); up && !table; up = up->superview()) {
        table = dynamic_cast<const UITableView*>(up);
    }
    if (!table || table->separatorStyle() == UITableViewCellSeparatorStyleNone) {
        return;
    }
    CGRect b = cell.bounds();
    UIEdgeInsets inset = cell.separatorInset();
    CGRect line{{b.origin.x + inset.left, CGRectGetMaxY(b) - 0.5},
                {std::max(0.0, b.size.width - inset.left - inset.right), 0.5}};
    fillRoundedRect(cr, line, 0, table->separatorColor());
}

// The table's chevron and checkmark are small private views known by name.
void drawAccessoryIndicator(cairo_t* cr, const UIView& view) {
    CGRect b = view.bounds();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (view.debugText() == "checkmark") {
        cairo_move_to(cr, b.origin.x + 1, CGRectGetMidY(b));
        cairo_line_to(cr, b.origin.x + b.size.width * 0.38, CGRectGetMaxY(b) - 1);
        cairo_line_to(cr, CGRectGetMaxX(b) - 1, b.origin.y + 1);
        cairo_set_line_width(cr, 2);
        UIGraphics::setSourceColor(cr, view.tintColor());
    } else {
        cairo_move_to(cr, b.origin.x + 1.5, b.origin.y + 1.5);
        cairo_line_to(cr, CGRectGetMaxX(b) - 1.5, CGRectGetMidY(b));
        cairo_line_to(cr, b.origin.x + 1.5, CGRectGetMaxY(b) - 1.5);
        cairo_set_line_width(cr, 2);
        UIGraphics::setSourceColor(cr, UIColor::colorWithWhite(0.78));
    }
    cairo_stroke(cr);
}

void drawDatePicker(cairo_t* cr, const UIDatePicker& picker) {
    CGRect b = picker.bounds();
    CGRect band{{b.origin.x, CGRectGetMidY(b) - 18}, {b.size.width, 36}};
    fillRoundedRect(cr, band, 0, UIColor::colorWithWhite(0.94));
    showCenteredLine(cr, picker.displayedText(), UIFont::systemFontOfSize(21), band, UIColor::blackColor());
}

// What a known class draws besides background and layer. Drawn content stays
// within the bounds (an extension's is clipped there); an image view's
// aspect-filled image overflows unless the view clips.
std::vector<ViewPaintExtension>& extensions() {
    static std::vector<ViewPaintExtension> list;
    return list;
}

void drawOwnContent(cairo_t* cr, const UIView& view) {
    for (const auto& extension : extensions()) {
        cairo_save(cr);
        const CGRect b = view.bounds();
        cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
        cairo_clip(cr);
        bool drew = extension(cr, view);
        cairo_restore(cr);
        if (drew) {
            return;
        }
    }
    if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
        drawImageView(cr, *imageView);
        return;
    }
    cairo_save(cr);
    CGRect b = view.bounds();
    cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
    cairo_clip(cr);
    bool dims = false;
    if (const auto* control = dynamic_cast<const UIControl*>(&view)) {
        dims = !control->isEnabled();
    }
    if (dims) {
        cairo_push_group(cr);
    }
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        drawLabel(cr, *label);
    } else if (const auto* effect = dynamic_cast<const UIVisualEffectView*>(&view)) {
        drawEffectVeil(cr, *effect);
    } else if (const auto* toggle = dynamic_cast<const UISwitch*>(&view)) {
        drawSwitch(cr, *toggle);
    } else if (const auto* slider = dynamic_cast<const UISlider*>(&view)) {
        drawSlider(cr, *slider);
    } else if (const auto* segments = dynamic_cast<const UISegmentedControl*>(&view)) {
        drawSegmentedControl(cr, *segments);
    } else if (const auto* spinner = dynamic_cast<const UIActivityIndicatorView*>(&view)) {
        drawActivityIndicator(cr, *spinner);
    } else if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
        drawTextField(cr, *field);
    } else if (const auto* bar = dynamic_cast<const UINavigationBar*>(&view)) {
        drawNavigationBar(cr, *bar);
    } else if (const auto* toolbar = dynamic_cast<const UIToolbar*>(&view)) {
        drawToolbar(cr, *toolbar);
    } else if (const auto* cell = dynamic_cast<const UITableViewCell*>(&view)) {
        drawCellSeparator(cr, *cell);
    } else if (const auto* picker = dynamic_cast<const UIDatePicker*>(&view)) {
        drawDatePicker(cr, *picker);
    } else if (view.className() == "UITableViewCellAccessory") {
        drawAccessoryIndicator(cr, view);
    }
    if (dims) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, kDisabledAlpha);
    }
    cairo_restore(cr);
}

// --- The tree ---

void drawView(cairo_t* cr, const UIView& view);

// False when the geometry cannot be drawn: non-finite numbers, or a
// transform that squashes the view to nothing.
bool hasDrawableGeometry(const UIView& subview) {
    CGPoint center = subview.center();
    CGAffineTransform t = subview.transform();
    double det = t.a * t.d - t.b * t.c;
    return isFinite(center.x) && isFinite(center.y) && isFiniteRect(subview.bounds()) && isFinite(t.tx) &&
           isFinite(t.ty) && isFinite(det) && std::abs(det) >= 1e-12;
}

// Maps the subview's own coordinates onto its superview's (cr is in the
// superview's). False when the geometry cannot be drawn.
bool enterSubview(cairo_t* cr, const UIView& subview) {
    if (!hasDrawableGeometry(subview)) {
        return false;
    }
    CGPoint center = subview.center();
    CGRect b = subview.bounds();
    CGAffineTransform t = subview.transform();
    cairo_translate(cr, center.x, center.y);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr, &matrix);
    cairo_translate(cr, -b.size.width / 2 - b.origin.x, -b.size.height / 2 - b.origin.y);
    return true;
}

// The subview's own coordinates onto its superview's, as enterSubview maps them; none
// when the subview can't be drawn.
std::optional<cairo_matrix_t> subviewMatrix(const UIView& subview) {
    if (!hasDrawableGeometry(subview)) {
        return std::nullopt;
    }
    CGPoint center = subview.center();
    CGRect b = subview.bounds();
    CGAffineTransform t = subview.transform();
    cairo_matrix_t toCenter, transform, matrix;
    cairo_matrix_init_translate(&matrix, -b.size.width / 2 - b.origin.x, -b.size.height / 2 - b.origin.y);
    cairo_matrix_init(&transform, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_matrix_init_translate(&toCenter, center.x, center.y);
    cairo_matrix_multiply(&matrix, &matrix, &transform);
    cairo_matrix_multiply(&matrix, &matrix, &toCenter);
    return matrix;
}

// A box in some coordinates, or nothing at all.
struct Reach {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    void add(double ax0, double ay0, double ax1, double ay1) {
        if (!any) {
            *this = {true, ax0, ay0, ax1, ay1};
            return;
        }
        x0 = std::min(x0, ax0), y0 = std::min(y0, ay0);
        x1 = std::max(x1, ax1), y1 = std::max(y1, ay1);
    }
    void add(const CGRect& rect) {
        CGRect r = CGRectStandardize(rect);
        add(r.origin.x, r.origin.y, r.origin.x + r.size.width, r.origin.y + r.size.height);
    }
    void add(const Reach& other) {
        if (other.any) {
            add(other.x0, other.y0, other.x1, other.y1);
        }
    }
    void cutAbove(double y) {
        y0 = std::max(y0, y);
        any = any && y0 <= y1;
    }
    void cut(const CGRect& rect) {
        CGRect r = CGRectStandardize(rect);
        x0 = std::max(x0, r.origin.x), y0 = std::max(y0, r.origin.y);
        x1 = std::min(x1, r.origin.x + r.size.width), y1 = std::min(y1, r.origin.y + r.size.height);
        any = any && x0 <= x1 && y0 <= y1;
    }
    // The box around this one's corners taken through `matrix`.
    Reach through(const cairo_matrix_t& matrix) const {
        Reach mapped;
        if (!any) {
            return mapped;
        }
        for (double x : {x0, x1}) {
            for (double y : {y0, y1}) {
                double px = x, py = y;
                cairo_matrix_transform_point(&matrix, &px, &py);
                mapped.add(px, py, px, py);
            }
        }
        return mapped;
    }
};

// A bar below the top of the screen has no status bar behind it to cover:
// what its subviews reach above its top edge (a background stretched up for
// the status bar) is cut there, as the platform draws a bar's own background.
bool cutsAboveTop(const UIView& view) {
    const auto* bar = dynamic_cast<const UINavigationBar*>(&view);
    return bar && bar->barPosition() == UIBarPosition::Top;
}

bool isShadowed(const UIView& view) {
    const UIViewLayer& layer = view.layer();
    return layer.shadowColor.alpha * std::clamp(layer.shadowOpacity, 0.0, 1.0) > 0 &&
           isFinite(layer.shadowOffset.width) && isFinite(layer.shadowOffset.height);
}

// Everything drawing `view` can touch, in its own coordinates: its bounds (the background, the
// border and all content but an image view's, which may overflow them), the reach of each subview
// it shows, all cut to the bounds when it clips, and again where its shadow falls. It follows
// drawView's rules; where it is wider than the ink, that only costs pixels.
Reach reachOf(const UIView& view) {
    Reach reach;
    if (view.isHidden() || !(view.alpha() > 0) || !isFiniteRect(view.bounds())) {
        return reach;
    }
    const CGRect b = view.bounds();
    reach.add(b);
    if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
        if (CGRect image = imageView->imageRect(); isFiniteRect(image)) {
            reach.add(image);
        }
    }
    for (const auto& subview : view.subviews()) {
        if (std::optional<cairo_matrix_t> matrix = subviewMatrix(*subview)) {
            reach.add(reachOf(*subview).through(*matrix));
        }
    }
    if (view.clipsToBounds() || view.layer().masksToBounds) {
        reach.cut(b);
    }
    if (reach.any && cutsAboveTop(view)) {
        reach.cutAbove(b.origin.y);
    }
    if (reach.any && isShadowed(view)) {
        const CGSize offset = view.layer().shadowOffset;
        reach.add(reach.x0 + offset.width, reach.y0 + offset.height, reach.x1 + offset.width,
                  reach.y1 + offset.height);
    }
    return reach;
}

uint64_t g_groupPixels = 0;

void pushGroup(cairo_t* cr) {
    cairo_push_group(cr);
    cairo_surface_t* group = cairo_get_group_target(cr);
    if (cairo_surface_get_type(group) == CAIRO_SURFACE_TYPE_IMAGE) {
        g_groupPixels += static_cast<uint64_t>(cairo_image_surface_get_width(group)) *
                         static_cast<uint64_t>(cairo_image_surface_get_height(group));
    }
}

// A box of whole device pixels.
struct DeviceBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

DeviceBox deviceClipExtents(cairo_t* cr) {
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    DeviceBox clip;
    cairo_clip_extents(cr, &clip.x0, &clip.y0, &clip.x1, &clip.y1);
    cairo_set_matrix(cr, &user);
    return clip;
}

void clipToDeviceBox(cairo_t* cr, const DeviceBox& box) {
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    cairo_clip(cr);
    cairo_set_matrix(cr, &user);
}

// The whole device pixels drawing `view` can touch (and one more around
// them), within the clip; none when that can't be told (coordinates too far
// out), and then the clip stays as it is.
std::optional<DeviceBox> deviceReachOf(cairo_t* cr, const UIView& view) {
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    const Reach reach = reachOf(view).through(user);
    const DeviceBox clip = deviceClipExtents(cr);
    if (!reach.any) {
        return DeviceBox{clip.x0, clip.y0, clip.x0, clip.y0};
    }
    if (!isFinite(reach.x0) || !isFinite(reach.y0) || !isFinite(reach.x1) || !isFinite(reach.y1)) {
        return std::nullopt;
    }
    DeviceBox box;
    box.x0 = std::clamp(std::floor(reach.x0) - 1, clip.x0, clip.x1);
    box.y0 = std::clamp(std::floor(reach.y0) - 1, clip.y0, clip.y1);
    box.x1 = std::clamp(std::ceil(reach.x1) + 1, box.x0, clip.x1);
    box.y1 = std::clamp(std::ceil(reach.y1) + 1, box.y0, clip.y1);
    return box;
}

// Background, own content and subviews, then the border over them all, as layers stack.
void drawBody(cairo_t* cr, const UIView& view) {
    const UIViewLayer& layer = view.layer();
    CGRect b = view.bounds();
    cairo_save(cr);
    if (view.clipsToBounds() || layer.masksToBounds) {
        roundedRectPath(cr, b, layer.cornerRadius);
        cairo_clip(cr);
    }
    if (cutsAboveTop(view)) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        cairo_rectangle(cr, x0, b.origin.y, x1 - x0, std::max(0.0, y1 - b.origin.y));
        cairo_clip(cr);
    }
    if (auto color = view.backgroundColor(); color && color->alpha > 0) {
        fillRoundedRect(cr, b, layer.cornerRadius, *color);
    }
    drawOwnContent(cr, view);
    for (const auto& subview : view.subviews()) {
        cairo_save(cr);
        if (enterSubview(cr, *subview)) {
            drawView(cr, *subview);
        }
        cairo_restore(cr);
    }
    cairo_restore(cr);
    if (layer.borderWidth > 0 && isFinite(layer.borderWidth) && layer.borderColor.alpha > 0) {
        strokeRoundedRect(cr, b, layer.cornerRadius, layer.borderWidth, layer.borderColor);
    }
}

// cr is in the view's own coordinates (its bounds rectangle where it appears).
void drawView(cairo_t* cr, const UIView& view) {
    if (view.isHidden() || !(view.alpha() > 0) || !isFiniteRect(view.bounds())) {
        return;
    }
    const UIViewLayer& layer = view.layer();
    bool faded = view.alpha() < 1;
    double shadowAlpha = layer.shadowColor.alpha * std::clamp(layer.shadowOpacity, 0.0, 1.0);
    bool shadowed = isShadowed(view);
    cairo_save(cr);
    // An off-screen group is a zero-filled surface as large as the clip: it
    // ends where the view's reach ends, and only the reach is composited
    // back (the rest of the group is transparent). Where the group starts
    // stays where the clip starts: that origin decides how cairo rounds glyph
    // and image positions inside the group, and moving it could move a glyph
    // by a pixel.
    std::optional<DeviceBox> reach;
    if (faded || shadowed) {
        reach = deviceReachOf(cr, view);
        if (reach) {
            const DeviceBox clip = deviceClipExtents(cr);
            clipToDeviceBox(cr, {clip.x0, clip.y0, reach->x1, reach->y1});
        }
    }
    if (faded) {
        pushGroup(cr);
    }
    if (shadowed) {
        pushGroup(cr);
    }
    drawBody(cr, view);
    if (shadowed) {
        // The shadow follows the alpha of everything the layer shows, offset and unblurred.
        cairo_pattern_t* body = cairo_pop_group(cr);
        if (reach) {
            clipToDeviceBox(cr, *reach);
        }
        cairo_save(cr);
        UIGraphics::setSourceColor(cr, layer.shadowColor.colorWithAlphaComponent(shadowAlpha));
        cairo_translate(cr, layer.shadowOffset.width, layer.shadowOffset.height);
        cairo_mask(cr, body);
        cairo_restore(cr);
        cairo_set_source(cr, body);
        cairo_paint(cr);
        cairo_pattern_destroy(body);
    }
    if (faded) {
        cairo_pop_group_to_source(cr);
        if (reach) {
            clipToDeviceBox(cr, *reach);
        }
        cairo_paint_with_alpha(cr, view.alpha());
    }
    cairo_restore(cr);
}

void drawStatusBar(cairo_t* cr, double width, double height) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    UIGraphics::setSourceColor(cr, UIColor::colorWithWhite(0, 0.55));
    cairo_fill(cr);
    showCenteredLine(cr, "9:41", UIFont::boldSystemFontOfSize(12), {{0, 0}, {width, height}},
                     UIColor::whiteColor());
    cairo_restore(cr);
}

void setError(std::string* error, std::string text) {
    if (error) {
        *error = std::move(text);
    }
}

}  // namespace

uint64_t paintedGroupPixels() {
    return g_groupPixels;
}

void registerViewPainter(ViewPaintExtension extension) {
    if (extension) {
        extensions().push_back(std::move(extension));
    }
}

void paintView(cairo_t* cr, const UIView& view, const PaintOptions& options) {
    CGRect b = view.bounds();
    if (!isFiniteRect(b)) {
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, -b.origin.x, -b.origin.y);
    drawView(cr, view);
    cairo_restore(cr);
    const UIWindow* window = view.asWindow();
    if (options.statusBar && window && !view.isHidden() && b.size.height > b.size.width) {
        double height = window->statusBarHeight();
        if (height > 0 && isFinite(height)) {
            drawStatusBar(cr, b.size.width, std::min(height, b.size.height));
        }
    }
    if (options.alerts && window && !view.isHidden()) {
        if (std::optional<AlertInfo> alert = AlertCenter::frontmost()) {
            drawView(cr, *makeAlertSnapshotView(*alert, b.size));
        }
    }
}

std::vector<uint8_t> paintViewToPNGData(const UIView& view, double scale, std::string* error,
                                        const PaintOptions& options) {
    CGSize size = view.bounds().size;
    if (!isFinite(scale) || scale <= 0) {
        setError(error, "scale must be a positive number");
        return {};
    }
    if (!isFinite(size.width) || !isFinite(size.height) || size.width <= 0 || size.height <= 0) {
        setError(error, "the view has no area to paint");
        return {};
    }
    double pixelWidth = std::ceil(size.width * scale - 1e-6);
    double pixelHeight = std::ceil(size.height * scale - 1e-6);
    if (pixelWidth > UIGraphics::kMaxPixelDimension || pixelHeight > UIGraphics::kMaxPixelDimension) {
        setError(error, fmt::format("{}x{} pixels is larger than a bitmap may be", pixelWidth, pixelHeight));
        return {};
    }
    CairoSurface surface = UIGraphics::createBitmap(UIGraphics::pixelsForPoints(size.width, scale),
                                                    UIGraphics::pixelsForPoints(size.height, scale));
    if (!surface) {
        setError(error, "could not make a bitmap to paint into");
        return {};
    }
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, scale, scale);
    paintView(cr, view, options);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
        setError(error, std::string("painting failed: ") + cairo_status_to_string(status));
        return {};
    }
    std::vector<uint8_t> png = ImageCodec::encodePNG(surface.get());
    if (png.empty()) {
        setError(error, "could not encode the PNG");
    }
    return png;
}

bool paintViewToPNG(const UIView& view, const std::filesystem::path& file, double scale, std::string* error,
                    const PaintOptions& options) {
    std::vector<uint8_t> png = paintViewToPNGData(view, scale, error, options);
    if (png.empty()) {
        return false;
    }
    // Readable by others: a snapshot is made to be looked at.
    FileStatus written = FileSystem::current().writeAtomically(
        file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
        WriteOptions{.mode = 0644, .createFolder = false});
    if (!written) {
        setError(error, written.message());
        LXLog("could not write a screen image: {}", written.message());
        return false;
    }
    return true;
}
