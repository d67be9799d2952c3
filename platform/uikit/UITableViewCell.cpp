/*
 * Builds a table row cell: a content view holding an image view and two labels styled by the cell
 * style, optional background and selected-background views, and an accessory taken from a custom
 * view or a standard indicator. Setters record state and pass it to updateAccessory or
 * updateSelectedAppearance, which add or remove subviews and ask for layout. layoutSubviews then
 * puts the accessory at the right margin, narrows the content view for it and for editing
 * indentation, and lays out the labels for the style. prepareForReuse clears selection, highlight
 * and editing state. Detail-button taps go to the owning table through cellAccessoryButtonTapped.
 */
#include "platform/uikit/UITableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/device/DeviceProfile.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

namespace {

// The standard indicators (chevron, checkmark) as small views, so that view
// dumps show which one a row has.
class AccessoryIndicatorView : public UIView {
public:
    // The frame is the given size at the origin; layoutSubviews moves it and keeps the size unless
    // it is empty.
    AccessoryIndicatorView(UITableViewCellAccessoryType type, const CGSize& size)
        : UIView(CGRect{{0, 0}, size}), m_type(type) {}
    std::string className() const override { return "UITableViewCellAccessory"; }
    std::string debugText() const override {
        // makeIndicator builds this view only for the disclosure indicator and the checkmark, so
        // any type other than checkmark reports the disclosure indicator.
        return m_type == UITableViewCellAccessoryCheckmark ? "checkmark" : "disclosure indicator";
    }

private:
    UITableViewCellAccessoryType m_type;
};

// Value2 gives the text label a fixed column, then a gap, so the detail label starts at kMargin +
// 67 + 6 = kMargin + 73.
constexpr double kValue2TextWidth = 67;
constexpr double kValue2Gap = 6;
// The smallest space Value1 keeps between the text and the right-aligned detail.
constexpr double kValue1Gap = 6;

UIColor systemBlue() {
    return UIColor::colorWithRGBA(0, 122.0 / 255, 1);
}

double pixelRound(double v) {
    double scale = DeviceProfile::current().scale > 0 ? DeviceProfile::current().scale : 1;
    return std::round(v * scale) / scale;
}

// Recurses through every descendant, including the subviews of labels. Labels and image views
// change their highlight; other views are only walked through.
void setHighlightedInTree(UIView* view, bool highlighted) {
    for (const auto& sub : view->subviews()) {
        if (auto* label = dynamic_cast<UILabel*>(sub.get())) {
            label->setHighlighted(highlighted);
        } else if (auto* image = dynamic_cast<UIImageView*>(sub.get())) {
            image->setHighlighted(highlighted);
        }
        setHighlightedInTree(sub.get(), highlighted);
    }
}

}  // namespace

// Starts at 320 by 44, and the content view resizes with the cell. The labels and image view are
// made here but not added; layoutLabels adds each one only once it has content.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), m_style(style), m_reuseIdentifier(std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::whiteColor());
    m_contentView = std::make_shared<UIView>(bounds());
    m_contentView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(m_contentView);
    m_textLabel = std::make_shared<UILabel>();
    m_detailTextLabel = std::make_shared<UILabel>();
    m_imageView = std::make_shared<UIImageView>();
    switch (style) {
        case UITableViewCellStyleDefault:
        case UITableViewCellStyleSubtitle:
            m_textLabel->setFont(UIFont::systemFontOfSize(17));
            m_detailTextLabel->setFont(UIFont::systemFontOfSize(12));
            break;
        case UITableViewCellStyleValue1:
            m_textLabel->setFont(UIFont::systemFontOfSize(17));
            m_detailTextLabel->setFont(UIFont::systemFontOfSize(17));
            m_detailTextLabel->setTextColor(UIColor::colorWithWhite(0.56));
            m_detailTextLabel->setTextAlignment(NSTextAlignment::Right);
            break;
        case UITableViewCellStyleValue2:
            m_textLabel->setFont(UIFont::boldSystemFontOfSize(12));
            m_textLabel->setTextColor(systemBlue());
            m_textLabel->setTextAlignment(NSTextAlignment::Right);
            m_detailTextLabel->setFont(UIFont::boldSystemFontOfSize(15));
            break;
    }
}

UITableViewCell::~UITableViewCell() = default;

// Setting the editing style to None stops layoutSubviews from indenting until the table sets a
// style again. With editing off, updateAccessory brings back the normal accessory. Label text and
// accessory settings are kept.
void UITableViewCell::prepareForReuse() {
    m_selected = false;
    m_highlighted = false;
    m_editing = false;
    m_showingDeleteConfirmation = false;
    m_editingStyle = UITableViewCellEditingStyleNone;
    updateSelectedAppearance();
    updateAccessory();
}

// --- Views ---

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    // Setting the same view again does nothing. The old view is removed only while it is still
    // this cell's subview.
    if (m_backgroundView == view) {
        return;
    }
    if (m_backgroundView && m_backgroundView->superview() == this) {
        m_backgroundView->removeFromSuperview();
    }
    m_backgroundView = std::move(view);
    if (m_backgroundView) {
        m_backgroundView->setFrame(bounds());
        // Index 0 keeps the background below the selected background and the content view.
        insertSubview(m_backgroundView, 0);
    }
    setNeedsLayout();
}

void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    if (m_selectedBackgroundView == view) {
        return;
    }
    if (m_selectedBackgroundView && m_selectedBackgroundView->superview() == this) {
        m_selectedBackgroundView->removeFromSuperview();
    }
    // The view is not inserted here; updateSelectedAppearance places it only while the cell is
    // selected or highlighted.
    m_selectedBackgroundView = std::move(view);
    updateSelectedAppearance();
}

// --- Accessory ---

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    m_accessoryType = type;
    updateAccessory();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view) {
    m_accessoryView = std::move(view);
    updateAccessory();
}

void UITableViewCell::setEditingAccessoryType(UITableViewCellAccessoryType type) {
    m_editingAccessoryType = type;
    updateAccessory();
}

void UITableViewCell::setEditingAccessoryView(std::shared_ptr<UIView> view) {
    m_editingAccessoryView = std::move(view);
    updateAccessory();
}

void UITableViewCell::updateAccessory() {
    // While editing, the editing accessory pair applies, and a custom view wins over the type.
    std::shared_ptr<UIView> custom = m_editing ? m_editingAccessoryView : m_accessoryView;
    UITableViewCellAccessoryType type = m_editing ? m_editingAccessoryType : m_accessoryType;
    std::shared_ptr<UIView> wanted = custom;
    if (!wanted && type != UITableViewCellAccessoryNone) {
        // The indicator is cached and rebuilt only when the type changes, so leaving and entering
        // editing with the same type reuses it.
        if (!m_indicator || m_indicatorType != type) {
            m_indicator = makeIndicator(type);
            m_indicatorType = type;
        }
        wanted = m_indicator;
    }
    // Returning when nothing changed avoids a needless relayout.
    if (wanted == m_placedAccessory) {
        return;
    }
    if (m_placedAccessory && m_placedAccessory->superview() == this) {
        m_placedAccessory->removeFromSuperview();
    }
    m_placedAccessory = wanted;
    if (m_placedAccessory) {
        addSubview(m_placedAccessory);
    }
    setNeedsLayout();
}

std::shared_ptr<UIView> UITableViewCell::makeIndicator(UITableViewCellAccessoryType type) {
    switch (type) {
        case UITableViewCellAccessoryNone:
            return nullptr;
        case UITableViewCellAccessoryDisclosureIndicator:
            return std::make_shared<AccessoryIndicatorView>(type, CGSize{8, 13});
        case UITableViewCellAccessoryCheckmark:
            return std::make_shared<AccessoryIndicatorView>(type, CGSize{14, 11});
        case UITableViewCellAccessoryDetailButton:
        case UITableViewCellAccessoryDetailDisclosureButton: {
            // The detail button alone stands for both kinds; its tap reaches the table's delegate.
            auto detail = UIButton::buttonWithType(UIButtonType::DetailDisclosure);
            detail->setFrame(CGRectMake(0, 0, 22, 22));
            detail->addTarget(
                this, [this](UIControl&, const UIEvent*) { accessoryButtonTapped(); },
                UIControlEventTouchUpInside);
            return detail;
        }
    }
    return nullptr;
}

void UITableViewCell::accessoryButtonTapped() {
    // With no table set, the tap is dropped.
    if (m_tableView) {
        m_tableView->cellAccessoryButtonTapped(this);
    }
}

// --- Selection ---

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
    m_selectionStyle = style;
    updateSelectedAppearance();
}

// The animated flag is ignored, so the look changes at once.
void UITableViewCell::setSelected(bool selected, bool) {
    m_selected = selected;
    updateSelectedAppearance();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    m_highlighted = highlighted;
    updateSelectedAppearance();
}

bool UITableViewCell::showsSelectedAppearance() const {
    // Style None hides both the selected and the highlighted look, though the flags are still
    // kept.
    return (m_selected || m_highlighted) && m_selectionStyle != UITableViewCellSelectionStyleNone;
}

void UITableViewCell::updateSelectedAppearance() {
    bool show = showsSelectedAppearance();
    // The grey view is made only when first needed. A view given through setSelectedBackgroundView
    // is used instead and never replaced.
    if (show && !m_selectedBackgroundView) {
        // UIKit's standard grey; made once and kept as the cell's own.
        m_selectedBackgroundView = std::make_shared<UIView>(bounds());
        m_selectedBackgroundView->setBackgroundColor(UIColor::colorWithWhite(0.85));
    }
    if (m_selectedBackgroundView) {
        bool placed = m_selectedBackgroundView->superview() == this;
        if (show && !placed) {
            m_selectedBackgroundView->setFrame(bounds());
            // Index 1 when the background view is placed, so the selection sits above the
            // background and below the content view.
            insertSubview(m_selectedBackgroundView,
                          m_backgroundView && m_backgroundView->superview() == this ? 1 : 0);
        } else if (!show && placed) {
            m_selectedBackgroundView->removeFromSuperview();
        }
    }
    // The built-in labels and image view are set directly even while they are not in the content
    // view; the tree walk then covers every custom subview of the content.
    m_textLabel->setHighlighted(show);
    m_detailTextLabel->setHighlighted(show);
    m_imageView->setHighlighted(show);
    setHighlightedInTree(m_contentView.get(), show);
}

// --- Editing ---

void UITableViewCell::setEditing(bool editing, bool) {
    // Nothing happens when the state is unchanged. Leaving editing also hides the delete
    // confirmation, and updateAccessory swaps to the other accessory pair.
    if (editing == m_editing) {
        return;
    }
    m_editing = editing;
    if (!editing) {
        m_showingDeleteConfirmation = false;
    }
    updateAccessory();
    setNeedsLayout();
}

void UITableViewCell::setShowingDeleteConfirmation(bool showing) {
    m_showingDeleteConfirmation = showing;
    setNeedsLayout();
}

void UITableViewCell::setIndentationLevel(long level) {
    // Negative levels clamp to 0.
    m_indentationLevel = std::max(0L, level);
    setNeedsLayout();
}

void UITableViewCell::setIndentationWidth(double width) {
    // Widths that are not finite or are negative are ignored, and the old width stays.
    if (std::isfinite(width) && width >= 0) {
        m_indentationWidth = width;
        setNeedsLayout();
    }
}

// --- Layout ---

void UITableViewCell::showInContent(const std::shared_ptr<UIView>& view, bool show) {
    // Adds or removes only when the placement must change; a view held by another superview moves
    // into the content view when shown.
    bool placed = view->superview() == m_contentView.get();
    if (show && !placed) {
        m_contentView->addSubview(view);
    } else if (!show && placed) {
        view->removeFromSuperview();
    }
}

void UITableViewCell::layoutSubviews() {
    CGRect b = bounds();
    if (m_backgroundView) {
        m_backgroundView->setFrame(b);
    }
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->setFrame(b);
    }
    double contentRight = b.size.width;
    if (m_placedAccessory) {
        CGSize size = m_placedAccessory->frame().size;
        // An accessory with no size is sized to fit once; later layouts reuse that size.
        if (size.width <= 0 || size.height <= 0) {
            m_placedAccessory->sizeToFit();
            size = m_placedAccessory->frame().size;
        }
        double x = pixelRound(b.size.width - kMargin - size.width);
        m_placedAccessory->setFrame({{x, pixelRound((b.size.height - size.height) / 2)}, size});
        // The content view stops at the accessory's left edge.
        contentRight = x;
    }
    bool indents =
        m_editing && m_shouldIndentWhileEditing && m_editingStyle != UITableViewCellEditingStyleNone;
    double contentLeft = indents ? kEditingControlWidth : 0;
    m_contentView->setFrame({{contentLeft, 0}, {std::max(0.0, contentRight - contentLeft), b.size.height}});
    layoutLabels(m_contentView->bounds());
}

void UITableViewCell::layoutLabels(const CGRect& content) {
    double width = content.size.width;
    double height = content.size.height;
    bool hasImage = m_imageView->image() != nullptr;
    bool hasText = !m_textLabel->text().empty();
    // Only styles other than Default show the detail label, and only when it has text.
    bool hasDetail = m_style != UITableViewCellStyleDefault && !m_detailTextLabel->text().empty();
    showInContent(m_imageView, hasImage);
    showInContent(m_textLabel, hasText);
    showInContent(m_detailTextLabel, hasDetail);

    // Indentation moves the start right; level 2 with width 10 adds 20 points after kMargin.
    double x = kMargin + static_cast<double>(m_indentationLevel) * m_indentationWidth;
    // The image is skipped for Value2, whose columns are fixed.
    if (hasImage && m_style != UITableViewCellStyleValue2) {
        CGSize size = m_imageView->sizeThatFits({width, height});
        size.height = std::min(size.height, height);
        m_imageView->setFrame({{x, pixelRound((height - size.height) / 2)}, size});
        x += size.width + kMargin;
    }
    double available = std::max(0.0, width - x - kMargin);
    auto fitted = [&](const std::shared_ptr<UILabel>& label, double w) {
        CGSize size = label->sizeThatFits({w, height});
        // Sizes round up to whole points and are capped at the given width and the content height.
        return CGSize{std::min(std::ceil(size.width), w), std::min(std::ceil(size.height), height)};
    };
    CGSize text = hasText ? fitted(m_textLabel, available) : CGSize{};
    CGSize detail = hasDetail ? fitted(m_detailTextLabel, available) : CGSize{};

    switch (m_style) {
        case UITableViewCellStyleDefault:
            // The Default text label spans all of the available width and is centred vertically.
            m_textLabel->setFrame({{x, pixelRound((height - text.height) / 2)}, {available, text.height}});
            break;
        case UITableViewCellStyleSubtitle: {
            // Subtitle stacks the labels and centres the pair: with height 44, text 20 and detail
            // 14, top = round(10 / 2) = 5 and the detail starts at 25.
            double top = pixelRound((height - text.height - (hasDetail ? detail.height : 0)) / 2);
            m_textLabel->setFrame({{x, top}, {available, text.height}});
            m_detailTextLabel->setFrame({{x, top + text.height}, {available, detail.height}});
            break;
        }
        case UITableViewCellStyleValue1: {
            double textWidth = text.width;
            // The text keeps its fitted width, and the detail gets what remains after the gap,
            // flush with the right edge. With available 200, text 120 and detail 100, the detail
            // width is min(100, 74) = 74 at x + 126.
            double detailWidth = std::min(detail.width, std::max(0.0, available - textWidth - kValue1Gap));
            m_textLabel->setFrame({{x, pixelRound((height - text.height) / 2)}, {textWidth, text.height}});
            m_detailTextLabel->setFrame(
                {{x + available - detailWidth, pixelRound((height - detail.height) / 2)},
                 {detailWidth, detail.height}});
            break;
        }
        case UITableViewCellStyleValue2: {
            // Value2 columns start at kMargin whatever the indentation or image, and the detail
            // label fills the rest of the width up to the margin.
            double detailX = kMargin + kValue2TextWidth + kValue2Gap;
            m_textLabel->setFrame(
                {{kMargin, pixelRound((height - text.height) / 2)}, {kValue2TextWidth, text.height}});
            m_detailTextLabel->setFrame({{detailX, pixelRound((height - detail.height) / 2)},
                                         {std::max(0.0, width - detailX - kMargin), detail.height}});
            break;
        }
    }
}
