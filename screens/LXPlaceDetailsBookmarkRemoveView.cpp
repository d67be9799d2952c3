/*
 * Makes the two buttons and the divider once, then at each resize rewires their titles and actions
 * from the flags that the setters stored.
 */
#include "screens/LXPlaceDetailsBookmarkRemoveView.h"

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIButton.h"
#include "screens/LXPlaceDetailsRowDelegate.h"

std::shared_ptr<LXPlaceDetailsBookmarkRemoveView> LXPlaceDetailsBookmarkRemoveView::initWithSuperView(
    UIView& superview, LXPlaceDetailsRowDelegate* delegate) {
    auto row = std::make_shared<LXPlaceDetailsBookmarkRemoveView>(delegate);
    superview.addSubview(row);
    // The buttons and the divider become subviews only here, so a row built with the constructor
    // alone has none of them.
    row->addSubview(row->m_bookmarksButton);
    row->addSubview(row->m_removePinButton);
    row->addSubview(row->m_divider);
    return row;
}

LXPlaceDetailsBookmarkRemoveView::LXPlaceDetailsBookmarkRemoveView(LXPlaceDetailsRowDelegate* delegate)
    : LXPlaceDetailsRowView(kTag), m_delegate(delegate) {
    m_bookmarksButton = makeActionButton();
    m_removePinButton = makeActionButton();
    m_divider = makeDivider();
}

void LXPlaceDetailsBookmarkRemoveView::setBookMark(bool bookmarked, bool removable) {
    m_bookmarked = bookmarked;
    m_removable = removable;
    // Only the hiding happens here. Titles, actions and layout wait for resizeInCurrentSuperView,
    // which reads both flags.
    m_removePinButton->setHidden(!removable);
}

void LXPlaceDetailsBookmarkRemoveView::resizeInCurrentSuperView() {
    setFrame({CGPoint{0, 0}, CGSize{rowWidth(), kRowHeight}});
    // The actions capture this delegate pointer by value, so every tap calls the delegate the row
    // was made with.
    LXPlaceDetailsRowDelegate* delegate = m_delegate;
    if (m_bookmarked) {
        m_bookmarksButton->setTitle(NSLocalizedString("PLACE_DETAILS_HEADING_REMOVE_BOOKMARK"),
                                    UIControlStateNormal);
        // Each resize replaces the button's action, so a tap follows the bookmark state as it
        // stood at the last resize.
        setButtonAction(*m_bookmarksButton, [delegate] { delegate->removeBookmarkTapped(); });
    } else {
        m_bookmarksButton->setTitle(NSLocalizedString("PLACE_DETAILS_HEADING_ADD_BOOKMARK"),
                                    UIControlStateNormal);
        setButtonAction(*m_bookmarksButton, [delegate] { delegate->addBookmarkTapped(); });
    }
    if (m_removable) {
        // The two buttons share the row when the pin can be removed; otherwise the bookmark button
        // takes the row alone.
        layoutTwoButtons(*m_bookmarksButton, *m_removePinButton, *m_divider);
        // The flag from setIsSearchPin decides between clearing the search and removing the pin.
        if (m_isSearchPin) {
            m_removePinButton->setTitle(NSLocalizedString("PLACE_DETAILS_HEADING_CLEAR_SEARCH"),
                                        UIControlStateNormal);
            setButtonAction(*m_removePinButton, [delegate] { delegate->clearSearchTapped(); });
        } else {
            m_removePinButton->setTitle(NSLocalizedString("PLACE_DETAILS_HEADING_REMOVE_PIN"),
                                        UIControlStateNormal);
            setButtonAction(*m_removePinButton, [delegate] { delegate->removePinTapped(); });
        }
    } else {
        layoutOneButton(*m_bookmarksButton, *m_divider);
    }
}

void LXPlaceDetailsBookmarkRemoveView::setDividerShown(bool shown) {
    // The divider's position is half of the row's current width, so call this after a resize has
    // set the frame.
    placeDivider(*m_divider, frame().size.width / 2, shown);
}
