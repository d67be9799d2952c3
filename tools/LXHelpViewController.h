#pragma once
// The help-and-settings screen: a scrolling stack of tiles with two options
// (shake to open help, imperial units), three buttons (the app's system
// settings, a mail to support, a review) and thirteen help tiles, each a
// picture of a map control beside a paragraph about it. On the first run the
// buttons are left out. The scroll indicators flash every few seconds until
// the user scrolls down. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIViewController.h"
#include "tools/LXGridTile.h"
#include "tools/LXMinorFeatureTile.h"

// One help tile's content.
struct LXHelpItem {
    LXFeaturePicture picture;
    double scale = 1;
    bool tint = false;  // the picture drawn as a template in the screen's grey
    std::string text;
};

class LXHelpViewController : public UIViewController, public UIScrollViewDelegate {
public:
    // User-defaults keys: shakes ignored; help seen (no first-run help due).
    static constexpr const char* kShakeDisabledKey = "shakeDisabled";
    static constexpr const char* kShowHowToDetailsKey = "Show How To Details";
    // Scrolling down further than this stops the scroll hint.
    static constexpr double kScrollHintStopOffset = 20;
    static constexpr double kScrollHintInterval = 3.0;

    // `delegate` presented the screen and dismisses it (held weakly).
    explicit LXHelpViewController(std::weak_ptr<UIViewController> delegate);
    ~LXHelpViewController() override;

    std::string className() const override { return "LXHelpViewController"; }

    // Set before the screen is shown: the first run leaves out the buttons.
    void setFirstLaunch(bool firstLaunch) { m_firstLaunch = firstLaunch; }
    bool isFirstLaunch() const { return m_firstLaunch; }

    // The thirteen help tiles' contents, in order, with their texts.
    static std::vector<LXHelpItem> allHelpItems();

    // The view is a scroll view whose delegate this screen is.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // Flashes the scroll indicators now and every few seconds after.
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    void shakeToggleTapped();
    void imperialToggleTapped();
    // Help closes first; the mail, the store page or the settings then take over.
    void supportButtonTapped();
    void reviewButtonTapped();
    void systemSettingsButtonTapped();
    // Dismisses the screen and marks help and the running version's news as seen.
    void close();

    // For tests and the host
    UIScrollView& scrollView() const;
    LXGridTile* settingsTile() const { return m_settingsTile.get(); }
    // The button tiles in the order they are stacked; empty on the first run.
    std::vector<LXGridTile*> buttonTiles() const;
    const std::vector<std::shared_ptr<LXMinorFeatureTile>>& helpInformationTiles() const {
        return m_helpTiles;
    }
    UISwitch* shakeToggle() const { return m_shakeToggle.get(); }
    UISwitch* imperialToggle() const { return m_imperialToggle.get(); }
    UILabel* shakeLabel() const { return m_shakeLabel.get(); }
    UILabel* imperialLabel() const { return m_imperialLabel.get(); }
    bool isScrollHintRunning() const;

private:
    std::shared_ptr<LXGridTile> buttonTile(const char* titleKey, void (LXHelpViewController::*action)());
    void performCustomLayout();
    void makeOptionRows();
    void stopScrollHint();
    // Closes the screen as the close item does, then runs `then` once it has gone.
    void closeThen(std::function<void()> then);

    std::weak_ptr<UIViewController> m_delegate;
    bool m_firstLaunch = false;
    RunLoop::ItemId m_timer = 0;
    uint64_t m_timerLoop = 0;  // the run loop m_timer belongs to

    std::shared_ptr<LXGridTile> m_settingsTile;
    std::shared_ptr<LXGridTile> m_supportTile;
    std::shared_ptr<LXGridTile> m_reviewTile;
    std::shared_ptr<LXGridTile> m_systemSettingsTile;
    std::vector<std::shared_ptr<LXMinorFeatureTile>> m_helpTiles;
    std::shared_ptr<UILabel> m_shakeLabel;
    std::shared_ptr<UISwitch> m_shakeToggle;
    std::shared_ptr<UILabel> m_imperialLabel;
    std::shared_ptr<UISwitch> m_imperialToggle;
};
