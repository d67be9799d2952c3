#pragma once
// The sharing row of place details (tag 10): five buttons left to right,
// Facebook, Twitter, mail, text message and copy link, with thin dividers
// between them. Each button sends its action to the delegate, held weakly.
// Main thread only.

#include <array>
#include <memory>
#include <string>

#include "screens/LXPlaceDetailsRowView.h"

class UIButton;
class UIImage;

// What the row's buttons ask for; the place-details screen (or the sharing it
// keeps, LXPlaceSharing) answers.
class LXPlaceDetailsShareViewDelegate {
public:
    virtual ~LXPlaceDetailsShareViewDelegate() = default;
    virtual void shareFacebook() = 0;
    virtual void shareTwitter() = 0;
    virtual void shareEmail() = 0;
    virtual void shareSMS() = 0;
    virtual void shareCopy() = 0;
};

class LXPlaceDetailsShareView : public LXPlaceDetailsRowView {
public:
    static constexpr int kTag = 10;
    static constexpr double kHeight = 32;

    // A row added to `superView`.
    static std::shared_ptr<LXPlaceDetailsShareView> initWithSuperView(
        UIView& superView, std::weak_ptr<LXPlaceDetailsShareViewDelegate> delegate);
    explicit LXPlaceDetailsShareView(std::weak_ptr<LXPlaceDetailsShareViewDelegate> delegate);
    std::string className() const override { return "LXPlaceDetailsShareView"; }

    // The named resource image tinted in the buttons' grey; null when there is no such image.
    static std::shared_ptr<UIImage> tintedImageNamed(const std::string& name);
    // The row across the container's width less 10, the buttons in equal columns.
    void resizeInCurrentSuperView() override;

    std::shared_ptr<LXPlaceDetailsShareViewDelegate> delegate() const { return m_delegate.lock(); }
    UIButton& facebookButton() const { return *m_buttons[0]; }
    UIButton& twitterButton() const { return *m_buttons[1]; }
    UIButton& mailButton() const { return *m_buttons[2]; }
    UIButton& messageButton() const { return *m_buttons[3]; }
    UIButton& clipboardButton() const { return *m_buttons[4]; }
    const std::array<std::shared_ptr<UIView>, 4>& arrayOfDividers() const { return m_dividers; }

private:
    std::weak_ptr<LXPlaceDetailsShareViewDelegate> m_delegate;
    std::array<std::shared_ptr<UIButton>, 5> m_buttons;
    std::array<std::shared_ptr<UIView>, 4> m_dividers;
};
