/*
 * Builds the what's-new screen from a fixed feature table, filtered against the version stored in
 * user defaults, and records the running version as seen when the screen closes. The static side
 * reads the bundle version and the stored version, then keeps each row whose first version
 * compares numerically greater than the stored one, or greater than kOldestVersion when nothing is
 * stored. viewDidLoad turns each kept row into a major or minor tile, keeping tiles and rows in
 * matching order. performCustomLayout stacks the tiles down the scroll view on each appearance and
 * layout pass.
 */
#include "tools/LXWhatsNewViewController.h"

#include "core/settings/LXProjectSettings.h"
#include "core/ui/UINavigationBar_additions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringCompare.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "tools/LXMajorFeatureTile.h"
#include "tools/LXToolNavigation.h"

namespace {

// Gap around and between tiles: a view 300 wide gives tiles 290 wide, starting at x 5.
constexpr double kMargin = 5;

// A minor feature: its icon beside the text of `textKey`.
LXFeatureItem minor(std::string version, LXFeaturePicture picture, double scale, bool tint,
                    const char* textKey) {
    // Leaving the title as nullopt is what marks the row minor; viewDidLoad branches on it.
    return {std::move(version), std::move(picture), scale, tint, std::nullopt, NSLocalizedString(textKey)};
}

}  // namespace

LXWhatsNewViewController::LXWhatsNewViewController(std::weak_ptr<UIViewController> delegate)
    : m_delegate(std::move(delegate)) {}

LXWhatsNewViewController::~LXWhatsNewViewController() = default;

std::string LXWhatsNewViewController::bundleVersion() {
    return NSBundle::mainBundle().infoString("CFBundleVersion");
}

std::vector<LXFeatureItem> LXWhatsNewViewController::allFeatureItems() {
    return allFeatureItems(bundleVersion());
}

std::vector<LXFeatureItem> LXWhatsNewViewController::allFeatureItems(const std::string& runningVersion) {
    using P = LXFeaturePicture;
    // Rows run newest first. The last two rows take the running version, so they pass whenever the
    // stored seen version is older than the running one, and they drop out once the running
    // version is stored.
    return {
        {"4.1.0.1", P::image("hotels_whats_new_4_1"), 0.55, true,
         NSLocalizedString("WHATS_NEW_4-1_HOTELS_TITLE"), NSLocalizedString("WHATS_NEW_4-1_HOTELS_ABOUT")},
        minor("4.1", P::image("bug"), 0.55, true, "WHATS_NEW_4-0-3_API_CHANGE"),
        minor("4.1", P::image("bug"), 0.55, true, "WHATS_NEW_4-0-3_CONTACTS_BUG"),
        minor("4.0", P::animation({"ipad-multi-tasking-1", "ipad-multi-tasking-2"}, 4), 0.55, true,
              "WHATS_NEW_4_IPAD_MULTITASKING"),
        minor("4.0", P::image("watch"), 0.55, true, "WHATS_NEW_4_APPLE_WATCH_SUPPORT"),
        minor("4.0", P::image("pin_man_blue"), 0.7, false, "WHATS_NEW_4_STREET_VIEW_ICON_CHANGED"),
        minor("3.1", P::image("play"), 0.55, true, "WHATS_NEW_3-1_VOICE_DIRECTIONS"),
        minor("3.1", P::image("search_help"), 0.6, true, "WHATS_NEW_3-1_AUTOCOMPLETE_IMPROVEMENTS"),
        minor("3.1", P::image("bookmarks"), 0.58, true, "WHATS_NEW_3-1_BOOKMARKS_SORTING"),
        minor("3.1", P::image("battery"), 0.5, true, "WHATS_NEW_3-1_BATTERY_IMPROVEMENTS"),
        minor("3.0", P::image("route_tracker"), 0.6, true, "WHATS_NEW_3-0_ROUTE_TRACKER"),
        minor("3.0", P::image("location_alarms"), 0.7, true, "WHATS_NEW_3-0_LOCATION_ALARMS"),
        minor("3.0", P::image("indoor_maps"), 0.8, true, "WHATS_NEW_3-0_INDOOR_MAPS"),
        minor(runningVersion, P::image("bug"), 0.55, true, "WHATS_NEW_GENERIC_BUG_FIXES"),
        minor(runningVersion, P::image("review"), 0.55, true, "WHATS_NEW_GENERIC_ASK_FOR_REVIEWS"),
    };
}

std::optional<std::string> LXWhatsNewViewController::lastVersionSeen() {
    std::optional<std::string> stored = NSUserDefaults::standardUserDefaults().stringForKey(kLastVersionKey);
    // An empty stored string is treated like a missing key, so the caller falls back to
    // kOldestVersion instead of comparing rows against it.
    if (stored && stored->empty()) {
        return std::nullopt;
    }
    return stored;
}

std::vector<LXFeatureItem> LXWhatsNewViewController::relevantFeatureItems() {
    return relevantFeatureItems(bundleVersion(), lastVersionSeen());
}

std::vector<LXFeatureItem> LXWhatsNewViewController::relevantFeatureItems(
    const std::string& runningVersion, const std::optional<std::string>& lastSeen) {
    // Without a version of its own the app cannot tell what is new, nor ever mark it seen.
    if (runningVersion.empty()) {
        return {};
    }
    const std::string seen = lastSeen.value_or(kOldestVersion);
    std::vector<LXFeatureItem> relevant;
    for (LXFeatureItem& item : allFeatureItems(runningVersion)) {
        if (compareNumeric(item.firstVersion, seen) == NSComparisonResult::OrderedDescending) {
            relevant.push_back(std::move(item));
        }
    }
    return relevant;
}

bool LXWhatsNewViewController::newFeaturesAvaliable() {
    // The app-mode test short-circuits, so the table is only built and filtered when that test
    // passes.
    return LXProjectSettings::appModeIsEqual(0) && !relevantFeatureItems().empty();
}

void LXWhatsNewViewController::setFeaturesSeenUntilVersion(const std::string& version) {
    // An empty version is never stored, which keeps the key that lastVersionSeen reads from being
    // overwritten with nothing.
    if (version.empty()) {
        return;
    }
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString(version, kLastVersionKey);
    // Written out at once instead of being left to the defaults' own timing.
    defaults.synchronize();
}

void LXWhatsNewViewController::loadView() {
    // A scroll view sized to the screen replaces the default view. scrollView() casts the view to
    // this type, so this override and that cast must stay paired.
    setView(std::make_shared<UIScrollView>(UIScreen::mainScreen().bounds()));
}

UIScrollView& LXWhatsNewViewController::scrollView() const {
    // The view must already be loaded, or this dereferences null.
    return static_cast<UIScrollView&>(*viewIfLoaded());
}

void LXWhatsNewViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::colorWithWhite(0.98));
    const UIColor tint = UIColor::colorWithWhite(0.15);
    // Rows are moved out as they are used. A row that gets no tile is dropped, so m_tiles and
    // m_shownItems stay index-aligned.
    for (LXFeatureItem& item : relevantFeatureItems()) {
        std::shared_ptr<LXFeatureTile> tile;
        if (item.title) {
            // A major tile uses only the first picture name, so an animation's other frames are
            // not used here. An empty name list gives an image view with no image.
            auto picture = std::make_shared<UIImageView>(
                item.picture.imageNames.empty() ? nullptr
                                                : UIImage::imageNamed(item.picture.imageNames.front()));
            picture->setContentMode(UIViewContentMode::ScaleAspectFit);
            tile = LXMajorFeatureTile::featureWithImageView(std::move(picture), item.text, *item.title);
        } else if (auto icon =
                       LXMinorFeatureTile::iconViewForPicture(item.picture, item.scale, item.tint, tint)) {
            tile = LXMinorFeatureTile::featureWithIconView(std::move(icon), item.text);
        }
        if (tile) {
            view()->addSubview(tile);
            m_tiles.push_back(std::move(tile));
            m_shownItems.push_back(std::move(item));
        }
    }

    // Without a navigation controller the bar styling is skipped; the title and the close item are
    // set either way.
    if (UINavigationController* navigation = navigationController()) {
        configureColourSchemeWithTranslucency(navigation->navigationBar(), false);
    }
    setTitle(stringWithFormat(NSLocalizedString("WHATS_NEW_PAGE_TITLE_FORMAT"), bundleVersion()));
    // The close button goes through close(), so dismissing from it always marks the running
    // version as seen.
    navigationItem().setLeftBarButtonItem(toolBarItem(LXBarButtonSystemTypeClose, [this] { close(); }));
}

void LXWhatsNewViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Layout runs before appearing and again after each layout pass, so the tiles are fitted to
    // the current width both at first show and after any bounds change.
    performCustomLayout();
}

void LXWhatsNewViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    performCustomLayout();
}

void LXWhatsNewViewController::performCustomLayout() {
    // Bounds 320 wide give a width of 310. Tiles of heights 100 and 50 sit at y 5 and y 110, and
    // the content height becomes 165.
    const double width = view()->bounds().size.width - 2 * kMargin;
    double y = kMargin;
    for (const auto& tile : m_tiles) {
        const double height = tile->layoutForWidth(width);
        tile->setFrame({{kMargin, y}, {width, height}});
        y += height + kMargin;
    }
    // Only the height matters here; a width of 0 gives no horizontal scroll extent.
    scrollView().setContentSize({0, y});
}

void LXWhatsNewViewController::close() {
    // The version is stored before dismissing, so it counts as seen whichever controller performs
    // the dismissal.
    setFeaturesSeenUntilVersion(bundleVersion());
    // When the presenter is gone, the screen dismisses itself.
    if (auto delegate = m_delegate.lock()) {
        delegate->dismissViewControllerAnimated(true);
    } else {
        dismissViewControllerAnimated(true);
    }
}
