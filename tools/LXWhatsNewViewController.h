#pragma once
// The what's-new screen: after an update, one tile per feature added since
// the last version whose news the user has seen. A fixed table gives each
// feature the first version that has it; closing this screen (or help) stores
// the running version as seen. Only the main edition shows it. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "tools/LXMinorFeatureTile.h"

class LXFeatureTile;

// One row of the what's-new table.
struct LXFeatureItem {
    std::string firstVersion;  // the first version that has the feature
    LXFeaturePicture picture;
    double scale = 1;   // of a minor feature's icon
    bool tint = false;  // a minor feature's icon drawn as a template
    // A major feature has a heading and a large picture; a minor one a small icon.
    std::optional<std::string> title;
    std::string text;
};

class LXWhatsNewViewController : public UIViewController {
public:
    // User-defaults key of the last version whose news were seen (a text).
    static constexpr const char* kLastVersionKey = "kLastVersionNewFeaturesShownFor";
    // What counts as seen when nothing is stored.
    static constexpr const char* kOldestVersion = "2.9";

    // `delegate` presented the screen and dismisses it (held weakly).
    explicit LXWhatsNewViewController(std::weak_ptr<UIViewController> delegate);
    ~LXWhatsNewViewController() override;

    std::string className() const override { return "LXWhatsNewViewController"; }

    // Whether the screen has anything to show: only in the main edition, and
    // only when some feature is newer than the last version seen.
    static bool newFeaturesAvaliable();
    // Every feature, newest first; the last two belong to the running version.
    static std::vector<LXFeatureItem> allFeatureItems();
    // The features newer than the stored last version seen, in table order.
    static std::vector<LXFeatureItem> relevantFeatureItems();
    // Stores `version` as seen. An empty version stores nothing.
    static void setFeaturesSeenUntilVersion(const std::string& version);
    // The running version (the bundle's CFBundleVersion), "" when the bundle has none.
    static std::string bundleVersion();

    // The view is a scroll view.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // Stores the running version as seen and closes the screen.
    void close();

    // For tests and the host
    // The table for a running version, and what of it is newer than
    // `lastSeen` (nullopt: nothing stored). A running version that is empty has no news.
    static std::vector<LXFeatureItem> allFeatureItems(const std::string& runningVersion);
    static std::vector<LXFeatureItem> relevantFeatureItems(const std::string& runningVersion,
                                                           const std::optional<std::string>& lastSeen);
    // The stored last version seen, nullopt when there is none.
    static std::optional<std::string> lastVersionSeen();
    UIScrollView& scrollView() const;
    const std::vector<std::shared_ptr<LXFeatureTile>>& featureInformationTiles() const { return m_tiles; }
    // The rows shown, in order (those that got a tile).
    const std::vector<LXFeatureItem>& shownItems() const { return m_shownItems; }

private:
    void performCustomLayout();

    std::weak_ptr<UIViewController> m_delegate;
    std::vector<std::shared_ptr<LXFeatureTile>> m_tiles;
    std::vector<LXFeatureItem> m_shownItems;
};
