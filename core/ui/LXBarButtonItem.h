#pragma once
// The app's bar button item: its custom view is always a plain button,
// styled by one of ten system types (titles and glyphs in the app's greys)
// or as a tinted image, with an optional underline marking a toggle that is
// on. Owned through std::shared_ptr. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"

class UIImage;

// Which look setSystemType() gives. Any other number gives an empty title
// in the base look.
enum LXBarButtonSystemType : int32_t {
    LXBarButtonSystemTypeClose = 1,
    LXBarButtonSystemTypeBack = 2,
    LXBarButtonSystemTypeAdd = 3,
    LXBarButtonSystemTypeCancel = 4,
    LXBarButtonSystemTypeSave = 5,
    LXBarButtonSystemTypeRoute = 6,
    LXBarButtonSystemTypeDirections = 7,
    LXBarButtonSystemTypeDone = 8,
    LXBarButtonSystemTypeNext = 9,
    LXBarButtonSystemTypePrevious = 10,
};

class LXBarButtonItem : public UIBarButtonItem {
public:
    // An item whose custom view is a new plain button, not yet styled.
    LXBarButtonItem();
    ~LXBarButtonItem() override;

    std::string className() const override { return "LXBarButtonItem"; }

    static std::shared_ptr<LXBarButtonItem> buttonWithSystemType(LXBarButtonSystemType type);
    // An image-only item: the image fitted into `imageSize` and tinted.
    static std::shared_ptr<LXBarButtonItem> buttonWithImage(const std::shared_ptr<UIImage>& image,
                                                            CGSize imageSize);

    // Restyles the button: the base look, then the type's title, font, insets and size.
    void setSystemType(LXBarButtonSystemType type);
    // Makes the button a 32 x 32 image button: the image fitted into `size`,
    // tinted in the default colour, and in the highlighted colour while pressed.
    void setBaseImage(const std::shared_ptr<UIImage>& image, CGSize size);
    // `overrideType`: the medium app font at `size`; otherwise the current
    // title font at `size`.
    void setTitleFontSize(double size, bool overrideType);

    // Shows (at most one) or removes the underline under the button's image.
    void setToggleActive(bool active);
    bool isToggleActive() const { return m_toggleActive; }
    // The underline (tag kToggleViewTag in the button), or null.
    std::shared_ptr<UIView> toggleView() const;
    static UIColor toggleColorForButtonHighlighted(bool highlighted);

    // The custom view when it is a button (always, unless replaced), else null.
    std::shared_ptr<UIButton> customButton() const;

    static constexpr int kToggleViewTag = 2;

private:
    // The button observed since init; kept so the observer can be removed
    // even if the custom view was replaced.
    std::shared_ptr<UIButton> m_observedButton;
    UIControl::Token m_highlightObserver = 0;
    bool m_toggleActive = false;
};
