#include "core/ui/LXBarButtonItem.h"

#include "core/ui/UIColor_additions.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringCompare.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr double kBaseFontSize = 35;
constexpr double kTypeFontSize = 16;
constexpr double kArrowFontSize = 20;
constexpr CGRect kImageButtonFrame{{0, 0}, {32, 32}};
constexpr CGRect kArrowButtonFrame{{0, 0}, {20, 35}};

// The glyphs shown as they stand.
constexpr const char* kCloseGlyph = "\u00D7";
constexpr const char* kBackGlyph = "\u2190";
constexpr const char* kNextGlyph = "\u1405";
constexpr const char* kPreviousGlyph = "\u140A";
constexpr const char* kBackFontName = "BodoniSvtyTwoITCTT-Bold";

bool isLargeScreenScale() {
    return UIScreen::mainScreen().scale() > 2;
}

bool systemIsAtLeastNine() {
    return compareNumeric(UIDevice::currentDevice().systemVersion(), "9.0") !=
           NSComparisonResult::OrderedAscending;
}

void applyBaseLook(UIButton& button) {
    button.setImage(nullptr, UIControlStateNormal);
    button.setImage(nullptr, UIControlStateHighlighted);
    button.setTitleEdgeInsets(UIEdgeInsetsZero);
    button.setContentEdgeInsets(UIEdgeInsetsZero);
    button.setTitleColor(barButtonItemDefaultColour(), UIControlStateNormal);
    button.setTitleColor(barButtonItemHighlightedColour(), UIControlStateHighlighted);
    button.setTitleColor(barButtonItemDisabledColour(), UIControlStateDisabled);
    for (uint32_t state : {UIControlStateNormal, UIControlStateHighlighted, UIControlStateDisabled}) {
        button.setTitleShadowColor(UIColor::clearColor(), state);
    }
    button.titleLabel()->setFont(UIFont::systemFontOfSize(kBaseFontSize));
    button.setShowsTouchWhenHighlighted(false);
}

}  // namespace

LXBarButtonItem::LXBarButtonItem()
    : UIBarButtonItem(std::static_pointer_cast<UIView>(UIButton::buttonWithType(UIButtonType::Custom))) {
    m_observedButton = customButton();
    // The item never outlives this registration (the destructor removes it),
    // while the button may outlive the item in a bar.
    m_highlightObserver = m_observedButton->addHighlightedObserver([this](bool highlighted) {
        if (auto underline = toggleView()) {
            underline->setBackgroundColor(toggleColorForButtonHighlighted(highlighted));
        }
    });
}

LXBarButtonItem::~LXBarButtonItem() {
    m_observedButton->removeHighlightedObserver(m_highlightObserver);
}

std::shared_ptr<LXBarButtonItem> LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemType type) {
    auto item = std::make_shared<LXBarButtonItem>();
    item->setSystemType(type);
    return item;
}

std::shared_ptr<LXBarButtonItem> LXBarButtonItem::buttonWithImage(const std::shared_ptr<UIImage>& image,
                                                                  CGSize imageSize) {
    auto item = std::make_shared<LXBarButtonItem>();
    item->setBaseImage(image, imageSize);
    return item;
}

std::shared_ptr<UIButton> LXBarButtonItem::customButton() const {
    return std::dynamic_pointer_cast<UIButton>(customView());
}

void LXBarButtonItem::setSystemType(LXBarButtonSystemType type) {
    auto button = customButton();
    if (!button) {
        return;
    }
    applyBaseLook(*button);

    const UIEdgeInsets typeInsets = UIEdgeInsetsMake(0, -4, 0, -4);
    bool fixedFrame = false;
    switch (type) {
        case LXBarButtonSystemTypeClose:
            button->setTitle(kCloseGlyph, UIControlStateNormal);
            button->titleLabel()->setFont(appWideLightFontWithSize(35));
            button->setContentEdgeInsets(UIEdgeInsetsMake(-1, -4, 0, -4));
            break;
        case LXBarButtonSystemTypeBack:
            button->setTitle(kBackGlyph, UIControlStateNormal);
            button->titleLabel()->setFont(UIFont::fontWithName(kBackFontName, 28));
            button->setContentEdgeInsets(systemIsAtLeastNine() ? UIEdgeInsetsMake(-3, -4, 0, -4)
                                                               : UIEdgeInsetsMake(3, -4, 0, -4));
            break;
        case LXBarButtonSystemTypeAdd:
        case LXBarButtonSystemTypeCancel:
        case LXBarButtonSystemTypeSave:
        case LXBarButtonSystemTypeRoute: {
            static constexpr const char* kKeys[] = {"GENERIC_ADD", "GENERIC_CANCEL", "GENERIC_SAVE",
                                                    "GENERIC_ROUTE"};
            button->setTitle(NSLocalizedString(kKeys[type - LXBarButtonSystemTypeAdd]), UIControlStateNormal);
            setTitleFontSize(kTypeFontSize, true);
            button->setContentEdgeInsets(typeInsets);
            break;
        }
        case LXBarButtonSystemTypeDirections:
            button->setTitle(stringWithFormat(" %@", NSLocalizedString("GENERIC_DIRECTIONS")),
                             UIControlStateNormal);
            button->setImage(UIImage::imageNamed("directions_arrow"), UIControlStateNormal);
            setTitleFontSize(kTypeFontSize, true);
            button->setImageEdgeInsets(UIEdgeInsetsMake(1, 2, 4, 2));
            button->setContentEdgeInsets(isLargeScreenScale() ? UIEdgeInsetsMake(0, -14, 0, 0)
                                                              : UIEdgeInsetsMake(0, -10, 0, 0));
            break;
        case LXBarButtonSystemTypeDone:
            button->setTitle(NSLocalizedString("GENERIC_DONE"), UIControlStateNormal);
            setTitleFontSize(kTypeFontSize, true);
            button->setContentEdgeInsets(isLargeScreenScale() ? UIEdgeInsetsMake(0, -10, 0, 0)
                                                              : UIEdgeInsetsMake(0, -6, 0, 0));
            break;
        case LXBarButtonSystemTypeNext:
        case LXBarButtonSystemTypePrevious:
            button->setTitle(type == LXBarButtonSystemTypeNext ? kNextGlyph : kPreviousGlyph,
                             UIControlStateNormal);
            setTitleFontSize(kArrowFontSize, false);
            button->setTitleEdgeInsets(UIEdgeInsetsMake(2, 0, 0, 0));
            fixedFrame = true;
            break;
        default:
            button->setTitle("", UIControlStateNormal);
            break;
    }
    if (fixedFrame) {
        button->setFrame(kArrowButtonFrame);
    } else {
        button->sizeToFit();
    }
}

void LXBarButtonItem::setBaseImage(const std::shared_ptr<UIImage>& image, CGSize size) {
    auto button = customButton();
    if (!button) {
        return;
    }
    button->setTitle("", UIControlStateNormal);
    if (button->frame() != kImageButtonFrame) {
        button->setFrame(kImageButtonFrame);
        if (UIView* superview = button->superview()) {
            superview->setNeedsLayout();
        }
    }
    button->setShowsTouchWhenHighlighted(false);
    // Tinted once here, not at every change of state.
    std::shared_ptr<UIImage> fitted = image ? image->resizedImage(size, true) : nullptr;
    button->setImage(tintedImageWithStartColor(fitted, barButtonItemDefaultColour(), std::nullopt),
                     UIControlStateNormal);
    button->setImage(tintedImageWithStartColor(fitted, barButtonItemHighlightedColour(), std::nullopt),
                     UIControlStateHighlighted);
}

void LXBarButtonItem::setTitleFontSize(double size, bool overrideType) {
    auto button = customButton();
    if (!button) {
        return;
    }
    UILabel& label = *button->titleLabel();
    label.setFont(overrideType ? appWideMediumFontWithSize(size) : label.font().fontWithSize(size));
}

void LXBarButtonItem::setToggleActive(bool active) {
    auto button = customButton();
    if (!active) {
        if (auto underline = toggleView()) {
            underline->removeFromSuperview();
        }
        m_toggleActive = false;
        return;
    }
    m_toggleActive = true;
    if (!button || toggleView()) {
        return;
    }
    const CGRect frame = button->frame();
    auto image = button->imageForState(UIControlStateNormal);
    const double imageWidth = image ? image->size().width : 0;
    const double margin = (frame.size.width - imageWidth) / 2;
    auto underline =
        std::make_shared<UIView>(CGRectMake(margin + button->contentEdgeInsets().left / 2,
                                            frame.size.height - 1, frame.size.width - 2 * margin, 1));
    underline->setTag(kToggleViewTag);
    underline->setBackgroundColor(toggleColorForButtonHighlighted(button->isHighlighted()));
    underline->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                   UIViewAutoresizingFlexibleRightMargin |
                                   UIViewAutoresizingFlexibleTopMargin);
    button->addSubview(std::move(underline));
}

std::shared_ptr<UIView> LXBarButtonItem::toggleView() const {
    auto button = customButton();
    if (!button) {
        return nullptr;
    }
    for (const auto& subview : button->subviews()) {
        if (subview->tag() == kToggleViewTag) {
            return subview;
        }
    }
    return nullptr;
}

UIColor LXBarButtonItem::toggleColorForButtonHighlighted(bool highlighted) {
    return highlighted ? barButtonItemHighlightedColour() : barButtonItemDefaultColour();
}
