/*
 * Builds and runs the help screen: a scroll view holding a settings tile with the shake and units
 * switches, three button tiles (support mail, review, system settings) unless this is the first
 * launch, and one feature tile per help item whose icon can be built. performCustomLayout stacks
 * all the tiles top to bottom for the current width on every appearance and layout pass, and sets
 * the scroll height to match. After the screen appears, a repeating timer on the main run loop
 * flashes the scroll indicators. The timer stops when the user scrolls far enough, when the screen
 * disappears or closes, or when the screen is destroyed. Every way of closing goes through
 * closeThen, which dismisses the screen, marks what's new as seen and records a significant event.
 */
#include "tools/LXHelpViewController.h"

#include "core/companion/Ratewick.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIView_additions.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "tools/LXToolNavigation.h"
#include "tools/LXWhatsNewViewController.h"

namespace {

// Inset of every tile from both sides of the screen, and the gap left between stacked tiles.
constexpr double kMargin = 5;
constexpr double kButtonTileHeight = 44;
// Height cap for sizeThatFits, so that a label's height follows from its width alone.
constexpr double kMaxTextHeight = 1000;

UIColor textColour() {
    return UIColor::colorWithWhite(0.14);
}

// Places one option row (its label left, its switch right) from `y` in the
// settings tile's coordinates, for a screen `width` wide; returns the row's height.
double placeOptionRow(UILabel& label, UISwitch& toggle, double width, double y) {
    const CGSize switchSize = toggle.frame().size;
    // The label starts at x 10; for example, a width of 320 and a 51-wide switch give a label 244
    // wide.
    const double labelWidth = width - 25 - switchSize.width;
    const double labelHeight = label.sizeThatFits({labelWidth, kMaxTextHeight}).height;
    double rowHeight = 0;
    // A switch taller than the label centres the label on it: a 31-high switch and a 20-high label
    // put the label at y + 5.5, and the row is 41 high. Otherwise the label sits at y and the row
    // is its height plus 15.
    if (switchSize.height > labelHeight) {
        label.setFrame({{10, y + (switchSize.height - labelHeight) / 2}, {labelWidth, labelHeight}});
        rowHeight = switchSize.height + 10;
    } else {
        label.setFrame({{10, y}, {labelWidth, labelHeight}});
        rowHeight = labelHeight + 15;
    }
    // The switch's right edge ends 20 from the right, and the switch is centred on the label's
    // vertical middle.
    setCenterAndIntegralise(toggle, {width - 20 - switchSize.width / 2, CGRectGetMidY(label.frame())});
    return rowHeight;
}

std::shared_ptr<UILabel> optionLabel(const char* key) {
    auto label = std::make_shared<UILabel>();
    label->setFont(appWideLightFontWithSize(16));
    label->setTextColor(textColour());
    label->setBackgroundColor(UIColor::clearColor());
    label->setNumberOfLines(0);  // a long translation wraps rather than running under the switch
    // The localised text gets a trailing colon.
    label->setText(NSLocalizedString(key) + ":");
    return label;
}

}  // namespace

// The delegate is held weakly, and closeThen dismisses through it only while it still exists.
LXHelpViewController::LXHelpViewController(std::weak_ptr<UIViewController> delegate)
    : m_delegate(std::move(delegate)) {}

LXHelpViewController::~LXHelpViewController() {
    stopScrollHint();
    // viewIfLoaded avoids loading a view only to tear it down. Clearing the delegate stops a
    // scroll view that outlives the screen from calling back into it.
    if (auto* scroll = dynamic_cast<UIScrollView*>(viewIfLoaded())) {
        scroll->setDelegate(nullptr);
    }
}

// The help items in display order, each a picture with its scale and tint flag. Text is localised
// on each call.
std::vector<LXHelpItem> LXHelpViewController::allHelpItems() {
    using P = LXFeaturePicture;
    struct Row {
        LXFeaturePicture picture;
        double scale;
        bool tint;
        const char* textKey;
    };
    const Row rows[] = {
        {P::image("search_help"), 0.65, true, "HELP_SCREEN_HELP_TEXT_SEARCH"},
        {P::image("pin_man_blue"), 1.0, false, "HELP_SCREEN_HELP_TEXT_STREET_VIEW"},
        {P::image("directions_arrow"), 1, true, "HELP_SCREEN_HELP_TEXT_DIRECTIONS"},
        {P::image("orange_marker"), 0.85, false, "HELP_SCREEN_HELP_TEXT_DROPPED_PIN"},
        {P::animation({"current_location", "current_location_oriented"}, 4), 0.7, true,
         "HELP_SCREEN_HELP_TEXT_CURRENT_LOCATION"},
        {P::image("traffic"), 0.7, true, "HELP_SCREEN_HELP_TEXT_TRAFFIC"},
        {P::image("contacts"), 0.6, true, "HELP_SCREEN_HELP_TEXT_CONTACTS"},
        {P::image("radar"), 0.82, false, "HELP_SCREEN_HELP_TEXT_RADAR_SEARCH"},
        {P::image("diclosure_arrow"), 0.9, false, "HELP_SCREEN_HELP_TEXT_DETAIL_VIEW"},
        {P::image("bookmarks"), 0.6, true, "HELP_SCREEN_HELP_TEXT_BOOKMARKS"},
        {P::image("route_tracker"), 0.6, true, "HELP_SCREEN_HELP_TEXT_ROUTE_RECORDER"},
        {P::image("location_alarms"), 0.7, true, "HELP_SCREEN_HELP_TEXT_GEO_ALARMS"},
        {P::image("help_info"), 0.55, true, "HELP_SCREEN_HELP_TEXT_HELP_AND_SETTINGS"},
    };
    std::vector<LXHelpItem> items;
    for (const Row& row : rows) {
        items.push_back({row.picture, row.scale, row.tint, NSLocalizedString(row.textKey)});
    }
    return items;
}

void LXHelpViewController::loadView() {
    // The scroll view is the screen's own view, which is what lets scrollView() cast viewIfLoaded.
    auto scroll = std::make_shared<UIScrollView>(UIScreen::mainScreen().bounds());
    scroll->setDelegate(this);
    setView(scroll);
}

// Needs the view loaded, because it dereferences viewIfLoaded without a check.
UIScrollView& LXHelpViewController::scrollView() const {
    return static_cast<UIScrollView&>(*viewIfLoaded());
}

std::shared_ptr<LXGridTile> LXHelpViewController::buttonTile(const char* titleKey,
                                                             void (LXHelpViewController::*action)()) {
    // A zero frame with flexible width and height makes the button grow by the same amount as its
    // tile, so it fills the tile once the layout sets the tile's frame.
    auto button = std::make_shared<UIButton>(CGRectZero);
    button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    button->setTitle(NSLocalizedString(titleKey), UIControlStateNormal);
    button->setTitleColor(textColour(), UIControlStateNormal);
    button->titleLabel()->setFont(appWideLightFontWithSize(16));
    button->setBackgroundImage(imageWithColor(UIColor::clearColor()), UIControlStateNormal);
    button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(0.8, 0.5)), UIControlStateHighlighted);
    // The lambda calls the given member function on this screen for each tap.
    button->addTarget(
        this, [this, action](UIControl&, const UIEvent*) { (this->*action)(); }, UIControlEventTouchUpInside);
    auto tile = std::make_shared<LXGridTile>();
    tile->addSubview(button);
    // The tile is already in the view; the caller keeps the pointer so the layout can place it.
    view()->addSubview(tile);
    return tile;
}

void LXHelpViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::colorWithWhite(0.98));
    // Empties the list so that a reloaded view doesn't keep tiles from an earlier one.
    m_helpTiles.clear();

    // The option rows are added to this tile later, by the first layout; the tile's presence is
    // what lets layout run at all.
    m_settingsTile = std::make_shared<LXGridTile>();
    view()->addSubview(m_settingsTile);

    // On first launch no button tiles exist, and buttonTiles() skips the null ones.
    if (!m_firstLaunch) {
        m_supportTile =
            buttonTile("HELP_SCREEN_BUTTON_TITLE_EMAIL", &LXHelpViewController::supportButtonTapped);
        m_reviewTile =
            buttonTile("HELP_SCREEN_BUTTON_TITLE_REVIEW", &LXHelpViewController::reviewButtonTapped);
        m_systemSettingsTile = buttonTile("HELP_SCREEN_BUTTON_TITLE_SETTINGS",
                                          &LXHelpViewController::systemSettingsButtonTapped);
        // The front subview is the button buttonTile added. Its title may take two lines.
        if (auto* button = dynamic_cast<UIButton*>(m_systemSettingsTile->subviews().front().get())) {
            button->titleLabel()->setNumberOfLines(2);
        }
    }

    const UIColor tint = UIColor::colorWithWhite(0.12);
    for (const LXHelpItem& item : allHelpItems()) {
        // Items whose icon can't be built get no tile.
        if (auto icon = LXMinorFeatureTile::iconViewForPicture(item.picture, item.scale, item.tint, tint)) {
            auto tile = LXMinorFeatureTile::featureWithIconView(std::move(icon), item.text);
            view()->addSubview(tile);
            m_helpTiles.push_back(std::move(tile));
        }
    }

    if (UINavigationController* navigation = navigationController()) {
        configureColourSchemeWithTranslucency(navigation->navigationBar(), false);
    }
    setTitle(NSLocalizedString("HELP_SCREEN_PAGE_TITLE"));
    navigationItem().setLeftBarButtonItem(toolBarItem(LXBarButtonSystemTypeClose, [this] { close(); }));
}

void LXHelpViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Layout also reloads both switches from the stored settings, so each appearance shows the
    // current values.
    performCustomLayout();
}

void LXHelpViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // Running again after each layout pass re-flows the tiles when the width changes.
    performCustomLayout();
}

void LXHelpViewController::makeOptionRows() {
    m_shakeLabel = optionLabel("HELP_SCREEN_OPTION_SHAKE");
    m_imperialLabel = optionLabel("HELP_SCREEN_OPTION_UNITS");
    m_shakeToggle = std::make_shared<UISwitch>();
    m_imperialToggle = std::make_shared<UISwitch>();
    for (UISwitch* toggle : {m_shakeToggle.get(), m_imperialToggle.get()}) {
        toggle->setOnTintColor(UIColor::colorWithWhite(0.3));
    }
    m_shakeToggle->addTarget(
        this, [this](UIControl&, const UIEvent*) { shakeToggleTapped(); }, UIControlEventValueChanged);
    m_imperialToggle->addTarget(
        this, [this](UIControl&, const UIEvent*) { imperialToggleTapped(); }, UIControlEventValueChanged);
    for (const auto& view : std::initializer_list<std::shared_ptr<UIView>>{
             m_shakeLabel, m_shakeToggle, m_imperialLabel, m_imperialToggle}) {
        m_settingsTile->addSubview(view);
    }
}

void LXHelpViewController::performCustomLayout() {
    // Before viewDidLoad there are no tiles to place.
    if (!m_settingsTile) {
        return;
    }
    // The option rows are built once, on the first layout.
    if (!m_shakeToggle) {
        makeOptionRows();
    }
    // The stored flag records shake as disabled, so the switch shows its inverse.
    m_shakeToggle->setOn(!NSUserDefaults::standardUserDefaults().boolForKey(kShakeDisabledKey));
    m_imperialToggle->setOn(LXJavascriptBridge::sharedBridge().shouldUseImperialUnits());

    const double width = view()->bounds().size.width;
    // y counts down inside the settings tile, which ends up as tall as both rows plus the 10 at
    // the top; for example, two 41-high rows make it 92.
    double y = 10;
    y += placeOptionRow(*m_shakeLabel, *m_shakeToggle, width, y);
    y += placeOptionRow(*m_imperialLabel, *m_imperialToggle, width, y);
    m_settingsTile->setFrame({{kMargin, kMargin}, {width - 2 * kMargin, y}});

    // The settings tile sits at 5 and ends at y + 5. The first button tile goes at y + 10, a gap
    // of 5, and each further one comes 49 lower, again 5 below the last.
    double bottom = y;
    for (LXGridTile* tile : buttonTiles()) {
        tile->setFrame({{kMargin, bottom + 10}, {width - 2 * kMargin, kButtonTileHeight}});
        bottom += kButtonTileHeight + kMargin;
    }

    // The extra 10 leaves the same 5 gap above the first help tile, whether or not there are
    // button tiles.
    bottom += 10;
    for (const auto& tile : m_helpTiles) {
        // Each tile places its parts for the inner width and reports the height it needs.
        const double height = tile->layoutForWidth(width - 2 * kMargin);
        tile->setFrame({{kMargin, bottom}, {width - 2 * kMargin, height}});
        bottom += height + kMargin;
    }
    // A content width of 0 allows vertical scrolling only; the height includes the trailing
    // margin.
    scrollView().setContentSize({0, bottom});
}

// Stacking order is settings, then support, then review, which differs from the order of creation.
// Tiles never built are left out.
std::vector<LXGridTile*> LXHelpViewController::buttonTiles() const {
    std::vector<LXGridTile*> tiles;
    for (const auto& tile : {m_systemSettingsTile, m_supportTile, m_reviewTile}) {
        if (tile) {
            tiles.push_back(tile.get());
        }
    }
    return tiles;
}

// --- The scroll hint ---

void LXHelpViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // One flash straight away, then any earlier timer is stopped, so two never run at once.
    scrollView().flashScrollIndicators();
    stopScrollHint();
    // The timer holds the screen weakly, so a screen that goes without being closed stops it too.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Records which run loop owns the timer, so that later cancels and checks go only to that
    // loop.
    m_timerLoop = RunLoop::main().instanceId();
    m_timer = RunLoop::main().scheduleTimer(kScrollHintInterval, true, [weak] {
        // The cast relies on weak_from_this having come from this screen.
        if (auto screen = std::static_pointer_cast<LXHelpViewController>(weak.lock())) {
            screen->scrollView().flashScrollIndicators();
        }
    });
}

void LXHelpViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    stopScrollHint();
}

void LXHelpViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    // Scrolling past the offset shows the user has found the scroll, so the hint ends.
    if (scrollView->contentOffset().y > kScrollHintStopOffset) {
        stopScrollHint();
    }
}

bool LXHelpViewController::isScrollHintRunning() const {
    // Running needs a timer id from the current main run loop that is still pending.
    return m_timer != 0 && m_timerLoop == RunLoop::main().instanceId() && RunLoop::main().isPending(m_timer);
}

void LXHelpViewController::stopScrollHint() {
    // A timer of a run loop that has since been replaced (tests) is gone with it.
    if (m_timer != 0 && m_timerLoop == RunLoop::main().instanceId()) {
        RunLoop::main().cancel(m_timer);
    }
    // Cleared in every case, so later stops and checks see no timer.
    m_timer = 0;
}

// --- Options ---

void LXHelpViewController::shakeToggleTapped() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // The switch means shake is on, while the stored flag means disabled. Synchronising writes the
    // change at once.
    defaults.setBool(!m_shakeToggle->isOn(), kShakeDisabledKey);
    defaults.synchronize();
}

void LXHelpViewController::imperialToggleTapped() {
    // The units choice is kept by the bridge rather than in the user defaults.
    LXJavascriptBridge::sharedBridge().setShouldUseImperialUnits(m_imperialToggle->isOn());
}

// --- Buttons ---

void LXHelpViewController::supportButtonTapped() {
    // The mail sheet and its notices need the map screen uncovered, so help goes first.
    closeThen([] { Ratewick::showModalEmailSupportPage(); });
}

void LXHelpViewController::reviewButtonTapped() {
    // Help closes before the review is requested, as with the support mail.
    closeThen([] { Ratewick::rateApp(); });
}

void LXHelpViewController::systemSettingsButtonTapped() {
    // Opening the system settings leaves help on screen.
    UIApplication::sharedApplication().openURL(UIApplicationOpenSettingsURLString);
}

// --- Closing ---

void LXHelpViewController::close() {
    closeThen(nullptr);
}

// Every close path also stops the hint. then is passed as the dismissal's completion.
void LXHelpViewController::closeThen(std::function<void()> then) {
    stopScrollHint();
    if (auto delegate = m_delegate.lock()) {
        // The live delegate dismisses what it presented; without it, the screen dismisses itself.
        delegate->dismissViewControllerAnimated(true, std::move(then));
    } else {
        dismissViewControllerAnimated(true, std::move(then));
    }
    // What's new would repeat what help has just shown.
    LXWhatsNewViewController::setFeaturesSeenUntilVersion(LXWhatsNewViewController::bundleVersion());
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // Every close also sets the show-how-to-details flag and saves it at once.
    defaults.setBool(true, kShowHowToDetailsKey);
    defaults.synchronize();
    // Each close, from any button or the close item, counts as a significant event.
    Ratewick::userDidSignificantEvent(true);
}
