// The search screen: building it, its two presentations, the keyboard insets
// and the list. Typing, requests and replies: _Search.

#include "screens/LXSearchAutocompleteViewController.h"

#include <algorithm>

#include "core/settings/LXProjectSettings.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/UIPopoverPresentationController_LX_PopoverAdditions.h"
#include "core/ui/UITableViewCell_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXSearchTextField.h"

namespace {

constexpr const char* kResultCellIdentifier = "acCell";
constexpr const char* kLoadingCellIdentifier = "loadingCell";

// The smaller side of the keyboard's frame at the start of its animation.
double keyboardHeight(const NSNotification& notification) {
    const auto& info = notification.userInfo;
    if (!info.is_object()) {
        return 0;
    }
    auto frame = info.find(UIKeyboardFrameBeginUserInfoKey);
    if (frame == info.end() || !frame->is_array() || frame->size() != 4 || !(*frame)[2].is_number() ||
        !(*frame)[3].is_number()) {
        return 0;
    }
    return std::min((*frame)[2].get<double>(), (*frame)[3].get<double>());
}

}  // namespace

std::shared_ptr<LXSearchAutocompleteViewController> LXSearchAutocompleteViewController::withDelegate(
    std::weak_ptr<LXSearchAutocompleteViewControllerDelegate> delegate,
    std::shared_ptr<LXSearchTextField> remoteTextField) {
    auto screen = std::make_shared<LXSearchAutocompleteViewController>(delegate, std::move(remoteTextField));
    screen->build();
    return screen;
}

LXSearchAutocompleteViewController::LXSearchAutocompleteViewController(
    std::weak_ptr<LXSearchAutocompleteViewControllerDelegate> delegate,
    std::shared_ptr<LXSearchTextField> remoteTextField)
    : m_delegate(std::move(delegate)), m_remoteTextField(std::move(remoteTextField)) {}

LXSearchAutocompleteViewController::~LXSearchAutocompleteViewController() {
    for (auto token : m_observers) {
        NSNotificationCenter::defaultCenter().removeObserver(token);
    }
    RunLoop::main().cancelTarget(this);
    if (m_searchTableView) {
        m_searchTableView->setDataSource(nullptr);
        m_searchTableView->setDelegate(nullptr);
    }
    for (auto* field : {m_remoteTextField.get(), m_localTextField.get()}) {
        if (field && field->delegate() == this) {
            field->setDelegate(nullptr);
        }
    }
}

std::shared_ptr<LXSearchAutocompleteViewController> LXSearchAutocompleteViewController::sharedSelf() {
    return std::static_pointer_cast<LXSearchAutocompleteViewController>(shared_from_this());
}

RunLoop::ItemId LXSearchAutocompleteViewController::later(double delay,
                                                          void (LXSearchAutocompleteViewController::*fn)()) {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    return RunLoop::main().postAfter(
        delay,
        [weak, fn] {
            if (auto alive = weak.lock()) {
                (static_cast<LXSearchAutocompleteViewController&>(*alive).*fn)();
            }
        },
        this);
}

void LXSearchAutocompleteViewController::build() {
    setAutomaticallyAdjustsScrollViewInsets(false);
    UIView& root = *view();
    m_searchTableView = std::make_shared<UITableView>(root.bounds(), UITableViewStylePlain);
    m_searchTableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                           UIViewAutoresizingFlexibleHeight);
    m_searchTableView->setDataSource(this);
    m_searchTableView->setDelegate(this);
    m_searchTableView->setSeparatorInset(UIEdgeInsetsZero);
    root.addSubview(m_searchTableView);

    if (m_remoteTextField) {
        m_remoteTextField->setDelegate(this);
    }
    root.setBackgroundColor(UIColor::whiteColor());
    root.setClipsToBounds(true);

    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto onKeyboard = [weak](bool shown) {
        return [weak, shown](const NSNotification& notification) {
            auto alive = weak.lock();
            if (!alive) {
                return;
            }
            auto& screen = static_cast<LXSearchAutocompleteViewController&>(*alive);
            if (shown) {
                screen.m_lastKeyboardNotification = notification;
                screen.applyKeyboardState();
            } else {
                screen.m_lastKeyboardNotification.reset();
                screen.setRestingInsets();
            }
        };
    };
    NSNotificationCenter& centre = NSNotificationCenter::defaultCenter();
    m_observers.push_back(
        centre.addObserver(this, UIKeyboardWillShowNotification, nullptr, onKeyboard(true)));
    m_observers.push_back(centre.addObserver(this, UIKeyboardDidShowNotification, nullptr, onKeyboard(true)));
    m_observers.push_back(
        centre.addObserver(this, UIKeyboardDidHideNotification, nullptr, onKeyboard(false)));

    prepareForFullScreen();
    updateSearchAutocompleteViewController();
}

const std::shared_ptr<LXSearchTextField>& LXSearchAutocompleteViewController::localTextField() {
    if (!m_localTextField) {
        m_localTextField = std::make_shared<LXSearchTextField>(CGRectZero);
        m_localTextField->setBorderStyle(UITextBorderStyleRoundedRect);
        m_localTextField->setDelegate(this);
        m_localTextField->setText(
            NSUserDefaults::standardUserDefaults().stringForKey(kSearchStringKey).value_or(""));
    }
    return m_localTextField;
}

bool LXSearchAutocompleteViewController::isOnScreen() const {
    // A screen sliding away is gone for what it would show.
    return isOnScreenAndStaying(*this);
}

// --- Presentations ---

void LXSearchAutocompleteViewController::prepareForFullScreen() {
    m_isFullScreen = true;
    configureModeTitle();
    UINavigationItem& item = navigationItem();
    auto done = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeDone);
    if (auto button = done->customButton()) {
        std::weak_ptr<UIViewController> weak = weak_from_this();
        button->addTarget(
            this,
            [weak](UIControl&, const UIEvent*) {
                if (auto alive = weak.lock()) {
                    static_cast<LXSearchAutocompleteViewController&>(*alive).dismiss();
                }
            },
            UIControlEventTouchUpInside);
    }
    item.setLeftBarButtonItem(done);
    item.setRightBarButtonItem(std::make_shared<UIBarButtonItem>(std::shared_ptr<UIView>(localTextField())));
    resizeSearchBar();
    applyKeyboardState();
    // Only a screen on its way to the window takes the keyboard: at creation the
    // map screen's field must keep it.
    if (navigationController() && navigationController()->presentingViewController()) {
        m_localTextField->becomeFirstResponder();
    }
}

void LXSearchAutocompleteViewController::prepareForPopover() {
    m_isFullScreen = false;
    m_isMidPopoverPresentation = true;
    UINavigationItem& item = navigationItem();
    item.setLeftBarButtonItem(nullptr);
    item.setRightBarButtonItem(nullptr);
    configureModeTitle();
    setRestingInsets();
    if (m_remoteTextField) {
        m_remoteTextField->resignFirstResponder();
    }
    std::weak_ptr<UIViewController> weak = weak_from_this();
    RunLoop::main().postAfter(
        kFirstResponderDelay,
        [weak] {
            auto alive = weak.lock();
            auto* screen = static_cast<LXSearchAutocompleteViewController*>(alive.get());
            if (screen && screen->m_remoteTextField && !screen->m_isFullScreen) {
                screen->m_remoteTextField->becomeFirstResponder();
            }
        },
        this);
}

void LXSearchAutocompleteViewController::configureModeTitle() {
    setTitle(m_isFullScreen ? "" : titleForMode(m_mode));
    if (m_searchTableView) {
        m_searchTableView->reloadSectionIndexTitles();
    }
}

std::string LXSearchAutocompleteViewController::titleForMode(int mode) {
    switch (mode) {
        case kModeRecents:
            return NSLocalizedString("SEARCH_TITLE_RECENTS");
        case kModeSuggestions:
            return NSLocalizedString("SEARCH_TITLE_SUGGESTIONS");
        case kModeResults:
            return NSLocalizedString("SEARCH_TITLE_RESULTS");
        default:
            return "";
    }
}

void LXSearchAutocompleteViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (!m_isMidPopoverPresentation) {
        prepareForFullScreen();
    }
    if (!m_isFullScreen || m_isMidPopoverPresentation) {
        if (m_remoteTextField) {
            m_remoteTextField->becomeFirstResponder();
        }
    } else {
        localTextField()->becomeFirstResponder();
    }
}

void LXSearchAutocompleteViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    m_isMidPopoverPresentation = false;
}

void LXSearchAutocompleteViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (m_remoteTextField && m_remoteTextField->isFirstResponder()) {
        m_remoteTextField->resignFirstResponder();
    }
}

void LXSearchAutocompleteViewController::viewWillLayoutSubviews() {
    UIViewController::viewWillLayoutSubviews();
    resizeSearchBar();
    applyKeyboardState();
    auto delegate = m_delegate.lock();
    if (UIPopoverPresentationController* popover = delegate ? delegate->searchPopoverController() : nullptr) {
        updatePopoverSize(*popover);
    }
}

CGSize LXSearchAutocompleteViewController::preferredContentSize() const {
    auto* self = const_cast<LXSearchAutocompleteViewController*>(this);
    double height = 44;
    if (notificationShown(*self)) {
        height += noticeHeight(*self);
    }
    if (m_searchTableView) {
        height += m_searchTableView->frame().origin.y + m_searchTableView->contentInset().top +
                  m_searchTableView->contentSize().height;
    }
    return {kPreferredWidth, std::max(kMinimumHeight, height)};
}

// Sizes the local field to what the bar's other items leave free.
void LXSearchAutocompleteViewController::resizeSearchBar() {
    if (!m_isFullScreen || !m_localTextField) {
        return;
    }
    UIView::performWithoutAnimation([&] {
        const bool phone = UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiom::Pad;
        const bool landscape =
            UIInterfaceOrientationIsLandscape(UIApplication::sharedApplication().statusBarOrientation());
        const double height = phone && landscape && UIScreen::mainScreen().scale() <= 2 ? 22 : 30;

        UINavigationController* navigation = navigationController();
        if (navigation) {
            navigation->navigationBar().layoutIfNeeded();
        }
        const UINavigationItem& item = navigationItem();
        auto isField = [](const std::shared_ptr<UIBarButtonItem>& barItem) {
            return barItem && dynamic_cast<LXSearchTextField*>(barItem->customView().get()) != nullptr;
        };
        std::vector<std::shared_ptr<UIBarButtonItem>> others;
        for (const auto* list : {&item.leftBarButtonItems(), &item.rightBarButtonItems()}) {
            for (const auto& barItem : *list) {
                if (barItem && !isField(barItem)) {
                    others.push_back(barItem);
                }
            }
        }
        auto clamped = [](double value) { return std::clamp(value, 8.0, 24.0); };
        double rightMargin = 0;
        if (!item.rightBarButtonItems().empty() && item.rightBarButtonItems().front()) {
            auto custom = item.rightBarButtonItems().front()->customView();
            if (custom && custom->superview()) {
                rightMargin =
                    clamped(custom->superview()->bounds().size.width - CGRectGetMaxX(custom->frame()));
            }
        }
        double leftMargin = 0;
        if (!item.leftBarButtonItems().empty() && item.leftBarButtonItems().front()) {
            if (auto custom = item.leftBarButtonItems().front()->customView()) {
                leftMargin = clamped(custom->frame().origin.x);
            }
        }
        double width = view()->bounds().size.width - rightMargin - leftMargin - 8.0 * others.size();
        for (const auto& barItem : others) {
            if (auto custom = barItem->customView()) {
                width -= custom->frame().size.width;
            } else {
                LXLog("No custom view for nav bar layout. Result unknown: {}", barItem->title());
            }
        }
        const CGRect frame = m_localTextField->frame();
        m_localTextField->setFrame({frame.origin, CGSize{std::max(0.0, width), height}});
        if (navigation) {
            navigation->navigationBar().setNeedsLayout();
            navigation->navigationBar().setNeedsDisplay();
        }
    });
}

// --- Keyboard insets ---

void LXSearchAutocompleteViewController::setRestingInsets() {
    if (!m_searchTableView) {
        return;
    }
    double top = 0;
    if (UINavigationController* navigation = navigationController();
        navigation && navigation->navigationBar().isTranslucent()) {
        top = topLayoutGuide().length;
    }
    if (notificationShown(*this)) {
        top += noticeHeight(*this);
    }
    const UIEdgeInsets insets{top, 0, 0, 0};
    m_searchTableView->setContentInset(insets);
    m_searchTableView->setScrollIndicatorInsets(insets);
}

void LXSearchAutocompleteViewController::applyKeyboardState() {
    if (!m_lastKeyboardNotification) {
        setRestingInsets();
    }
    if (!m_isFullScreen || !m_lastKeyboardNotification || !m_searchTableView) {
        return;
    }
    UIEdgeInsets insets = m_searchTableView->contentInset();
    insets.bottom = keyboardHeight(*m_lastKeyboardNotification);
    insets.left = insets.right = 0;
    m_searchTableView->setContentInset(insets);
    m_searchTableView->setScrollIndicatorInsets(insets);
    scrollToTopAnimated(true);
}

void LXSearchAutocompleteViewController::scrollToTopAnimated(bool animated) {
    if (!m_searchTableView) {
        return;
    }
    if (m_searchTableView->numberOfSections() == 0 || m_searchTableView->numberOfRowsInSection(0) == 0) {
        m_searchTableView->scrollRectToVisible(CGRectZero, animated);
        return;
    }
    m_searchTableView->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0),
                                              UITableViewScrollPositionTop, animated);
}

// --- The list ---

void LXSearchAutocompleteViewController::updateSearchAutocompleteViewController() {
    int mode = kModeRecents;
    if (!m_suggestionsMode) {
        mode = kModeResults;
    } else if (!m_searchAutocomplete.empty()) {
        mode = kModeSuggestions;
    }
    if (mode != m_mode) {
        m_mode = mode;
    }
    if (!title().empty()) {
        setTitle(titleForMode(m_mode));
    }
    m_searchTableView->reloadData();
    if (LXProjectSettings::appModeIsEqual(1)) {
        view()->setNeedsLayout();
    }
    if (UINavigationController* navigation = navigationController()) {
        if (UIPopoverPresentationController* popover = navigation->popoverPresentationController()) {
            updatePopoverSize(*popover);
        }
    }
}

void LXSearchAutocompleteViewController::setSearchAutocomplete(nlohmann::json list) {
    m_searchAutocomplete = list.is_array() ? std::move(list) : nlohmann::json::array();
}

long LXSearchAutocompleteViewController::numberOfRowsInSection(UITableView*, long section) {
    if (section != 0) {
        return 0;
    }
    switch (m_mode) {
        case kModeRecents:
            return static_cast<long>(m_recents.list().size());
        case kModeSuggestions:
            return static_cast<long>(m_searchAutocomplete.size());
        case kModeResults:
            if (m_searchAutocomplete.empty()) {
                return m_isLoadingForSearch ? 1 : 0;
            }
            return static_cast<long>(m_searchAutocomplete.size());
        default:
            return 0;
    }
}

std::shared_ptr<UITableViewCell> LXSearchAutocompleteViewController::cellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    if (m_mode == kModeResults && m_searchAutocomplete.empty()) {
        auto cell = tableView->dequeueReusableCellWithIdentifier(kLoadingCellIdentifier);
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kLoadingCellIdentifier);
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
            auto indicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
            indicator->setTag(kLoadingIndicatorTag);
            cell->contentView()->addSubview(indicator);
        }
        if (auto* indicator = dynamic_cast<UIActivityIndicatorView*>(
                cell->contentView()->viewWithTag(kLoadingIndicatorTag))) {
            indicator->startAnimating();
            indicator->sizeToFit();
            const CGRect bounds = cell->contentView()->bounds();
            indicator->setCenter({CGRectGetMidX(bounds), CGRectGetMidY(bounds)});
            indicator->setAutoresizingMask(
                UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        }
        return cell;
    }
    auto cell = tableView->dequeueReusableCellWithIdentifier(kResultCellIdentifier);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, kResultCellIdentifier);
        cell->textLabel()->setHighlightedTextColor(cell->textLabel()->textColor());
        cell->detailTextLabel()->setHighlightedTextColor(cell->textLabel()->textColor());
        auto selected = std::make_shared<UIView>();
        selected->setBackgroundColor(UIColor::colorWithWhite(0.93, 1));
        cell->setSelectedBackgroundView(selected);
        configureCellLabels(*cell);
    }
    const auto row = static_cast<size_t>(indexPath.row);
    const nlohmann::json& list = m_mode == kModeRecents ? m_recents.list() : m_searchAutocomplete;
    const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& entry = row < list.size() && list[row].is_object() ? list[row] : empty;
    auto text = [&](const char* key) {
        auto found = entry.find(key);
        return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    cell->textLabel()->setText(text("title"));
    cell->detailTextLabel()->setText(m_mode == kModeRecents ? "" : text("description"));
    return cell;
}

std::optional<std::string> LXSearchAutocompleteViewController::titleForHeaderInSection(UITableView*, long) {
    if (!m_isFullScreen) {
        return std::nullopt;
    }
    return titleForMode(m_mode);
}

double LXSearchAutocompleteViewController::heightForHeaderInSection(UITableView*, long) {
    return m_isFullScreen ? kHeaderHeight : 0;
}

std::shared_ptr<UIView> LXSearchAutocompleteViewController::viewForHeaderInSection(UITableView* tableView,
                                                                                   long) {
    if (!m_isFullScreen) {
        return nullptr;
    }
    auto label =
        std::make_shared<UILabel>(CGRect{CGPointZero, CGSize{tableView->bounds().size.width, kHeaderHeight}});
    label->setBackgroundColor(UIColor::colorWithWhite(0.3, 1));
    label->setText(titleForMode(m_mode));
    label->setTextColor(UIColor::colorWithWhite(0.97, 1));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return label;
}

bool LXSearchAutocompleteViewController::canEditRowAtIndexPath(UITableView*, const NSIndexPath&) {
    return m_mode == kModeRecents;
}

void LXSearchAutocompleteViewController::commitEditingStyle(UITableView* tableView,
                                                            UITableViewCellEditingStyle style,
                                                            const NSIndexPath& indexPath) {
    if (m_mode != kModeRecents || style != UITableViewCellEditingStyleDelete || indexPath.row < 0) {
        return;
    }
    m_recents.removeAtIndex(static_cast<size_t>(indexPath.row));
    tableView->reloadData();
}

void LXSearchAutocompleteViewController::willDisplayCell(UITableView*, UITableViewCell* cell,
                                                         const NSIndexPath&) {
    cell->setSeparatorInset(UIEdgeInsetsZero);
    cell->setLayoutMargins(UIEdgeInsetsZero);
    cell->setPreservesSuperviewLayoutMargins(false);
}
