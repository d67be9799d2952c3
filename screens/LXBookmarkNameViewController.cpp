#include "screens/LXBookmarkNameViewController.h"

#include "core/managers/LXBookmarkManager.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"
#include "tools/LXToolNavigation.h"

namespace {

constexpr double kFontSize = 14;

}  // namespace

LXBookmarkNameViewController::LXBookmarkNameViewController(const std::string& defaultName,
                                                           const std::string& latLng,
                                                           UIViewController* delegate)
    : m_latLng(latLng), m_defaultName(defaultName) {
    if (delegate) {
        m_delegate = delegate->weak_from_this();
    }
    setTitle(NSLocalizedString("ADD_BOOKMARK_PAGE_TITLE"));
}

LXBookmarkNameViewController::~LXBookmarkNameViewController() = default;

void LXBookmarkNameViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const double width = view()->bounds().size.width;
    m_textField =
        std::make_shared<UITextField>(CGRectMake(kMargin, kMargin, width - 2 * kMargin, kFieldHeight));
    m_textField->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    m_textField->setBorderStyle(UITextBorderStyleRoundedRect);
    m_textField->setClearButtonMode(UITextFieldViewModeAlways);
    m_textField->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    m_textField->setFont(appWideDefaultFontWithSize(kFontSize));
    m_textField->setPlaceholder(NSLocalizedString("ADD_BOOKMARK_NAME_PROMPT"));
    view()->addSubview(m_textField);
    if (!m_defaultName.empty()) {
        m_textField->setText(m_defaultName);
    }
    view()->setBackgroundColor(UIColor::whiteColor());
}

void LXBookmarkNameViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    m_textField->becomeFirstResponder();
    UINavigationItem& item = navigationItem();
    item.setHidesBackButton(true);
    item.setRightBarButtonItem(toolBarItem(
        LXBarButtonSystemTypeAdd, whileAlive<LXBookmarkNameViewController>(*this, [](auto& s) { s.add(); })));
    item.setLeftBarButtonItem(toolBarItem(
        isFirstInNavigationController(*this) ? LXBarButtonSystemTypeClose : LXBarButtonSystemTypeBack,
        whileAlive<LXBookmarkNameViewController>(*this, [](auto& s) { s.dismiss(); })));
}

void LXBookmarkNameViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    if (!m_textField) {
        return;
    }
    double top = topLayoutGuide().length + kMargin;
    if (notificationShown(*this)) {
        top += noticeHeight(*this);
    }
    m_textField->setFrame(CGRectMake(kMargin, top, view()->bounds().size.width - 2 * kMargin, kFieldHeight));
    // The sheet keeps the width it was given (the info window gives one) and
    // fits the field, so it grows while a notice shows; a screen given none
    // (pushed onto another stack) keeps its view's width.
    double width = modalSize(*this).width;
    if (width <= 0) {
        width = view()->bounds().size.width;
    }
    setSizeForModalPresentation(*this, {width, CGRectGetMaxY(m_textField->frame()) + kMargin});
}

bool LXBookmarkNameViewController::isAcceptableTitle(const std::string& title) {
    // The store cleans what a bookmarks file cannot hold; a title cleaned to
    // nothing would be stored under an empty name.
    return !LXBookmarkManager::cleanedText(title).empty();
}

void LXBookmarkNameViewController::add() {
    const std::string title = m_textField ? m_textField->text() : m_defaultName;
    if (!isAcceptableTitle(title)) {
        presentErrorWithTitle(*this, NSLocalizedString("ADD_BOOKMARK_VALIDATION_ERROR_NO_NAME"));
        return;
    }
    LXBookmarkManager::sharedManager().addBookmarkWithTitle(title, m_latLng);
    AnalyticsClient::sharedClient().logEvent(kCreatedEvent);
    dismiss();
}

void LXBookmarkNameViewController::dismiss() {
    if (m_textField) {
        m_textField->resignFirstResponder();
    }
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    if (isFirstInNavigationController(*this)) {
        if (UIViewController* presenter = navigation->presentingViewController()) {
            presenter->dismissViewControllerAnimated(true);
        }
    } else {
        navigation->popViewControllerAnimated(true);
    }
}
