#pragma once
// The on/off switch. Its size is fixed (51 x 31, the platform's since iOS 7):
// a frame of any other size keeps only its origin. A tap flips it and sends
// ValueChanged; setting `on` in code sends nothing. Main thread only.

#include <optional>

#include "platform/uikit/UIControl.h"

class UISwitch : public UIControl {
public:
    static constexpr CGSize kSize{51, 31};

    UISwitch() : UISwitch(CGRectZero) {}
    explicit UISwitch(const CGRect& frame);

    std::string className() const override { return "UISwitch"; }
    std::string debugText() const override { return m_on ? "on" : "off"; }

    bool isOn() const { return m_on; }
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);

    std::optional<UIColor> onTintColor() const { return m_onTintColor; }
    void setOnTintColor(std::optional<UIColor> color);
    std::optional<UIColor> thumbTintColor() const { return m_thumbTintColor; }
    void setThumbTintColor(std::optional<UIColor> color);

    void setFrame(const CGRect& frame) override;
    void setBounds(const CGRect& bounds) override;
    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override { return kSize; }

protected:
    void tapCompleted(const UIEvent* event) override;

private:
    bool m_on = false;
    std::optional<UIColor> m_onTintColor;
    std::optional<UIColor> m_thumbTintColor;
};
