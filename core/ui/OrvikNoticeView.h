#pragma once
// The transient banner that slides in under a screen's navigation bar to tell
// the user about a failure ("error", dark red) or a success ("success", blue).
// It only draws itself; which banner shows when is decided per screen by the
// helpers in UIViewController_AlertNavControl.h. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

class UILabel;
class UIImageView;

class OrvikNoticeView : public UIView {
public:
    static constexpr const char* kTypeError = "error";
    static constexpr const char* kTypeSuccess = "success";
    // The plain view that carries the fill colour.
    static constexpr int kBackgroundTag = 1442;
    // The fill is a fixed strip: on a wider screen it covers only this many points.
    static constexpr double kFillWidth = 1024;

    // initWithTitle:type: — the title is already localised; a type other than
    // kTypeError and kTypeSuccess shows the text with no fill and no icon.
    OrvikNoticeView(const std::string& title, const std::string& type);

    std::string className() const override { return "OrvikNoticeView"; }
    std::string debugText() const override { return m_title; }

    const std::string& title() const { return m_title; }
    const std::string& type() const { return m_type; }
    UILabel* titleLabel() const { return m_titleLabel.get(); }
    // Set once the banner has started to leave; later dismissals of it are ignored.
    bool dismissing() const { return m_dismissing; }
    void setDismissing(bool dismissing) { m_dismissing = dismissing; }

    // Builds the subviews for the current bounds; the constructor calls it.
    // Calling it again rebuilds them instead of stacking a second set.
    void setAppearance();

    // The parts, for screens and tests that inspect the banner.
    UIView* backgroundView() const { return m_background.get(); }
    // Null for a type without a fill colour.
    UIView* fillView() const { return m_fill.get(); }
    UIImageView* iconView() const { return m_icon.get(); }

private:
    std::string m_title;
    std::string m_type;
    bool m_dismissing = false;
    std::shared_ptr<UIView> m_background;
    std::shared_ptr<UIView> m_fill;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIImageView> m_icon;
};
