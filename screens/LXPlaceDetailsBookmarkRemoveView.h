/*
 * setIsSearchPin and setBookMark only store flags, and setBookMark also hides the remove button.
 * resizeInCurrentSuperView reads these flags to set titles, actions and layout, so call it after
 * changing either flag. Taps go to the delegate given at construction.
 */
#pragma once
// The place-details row that adds or removes a bookmark and removes the pin
// or clears the search results.
// Main thread only.

#include <memory>

#include "screens/LXPlaceDetailsRowView.h"

class LXPlaceDetailsRowDelegate;
class UIButton;

class LXPlaceDetailsBookmarkRemoveView : public LXPlaceDetailsRowView {
public:
    // The row's tag among the place-details rows; the directions row uses 11.
    static constexpr int kTag = 12;
    static std::shared_ptr<LXPlaceDetailsBookmarkRemoveView> initWithSuperView(
        UIView& superview, LXPlaceDetailsRowDelegate* delegate);
    explicit LXPlaceDetailsBookmarkRemoveView(LXPlaceDetailsRowDelegate* delegate);

    std::string className() const override { return "LXPlaceDetailsBookmarkRemoveView"; }
    void setIsSearchPin(bool isSearchPin) { m_isSearchPin = isSearchPin; }
    void setBookMark(bool bookmarked, bool removable);
    void resizeInCurrentSuperView() override;
    void setDividerShown(bool shown);

    const std::shared_ptr<UIButton>& bookmarksButton() const { return m_bookmarksButton; }
    const std::shared_ptr<UIButton>& removePinButton() const { return m_removePinButton; }

private:
    // The row does not own it; every button action calls it directly.
    LXPlaceDetailsRowDelegate* m_delegate;
    bool m_isSearchPin = false;
    bool m_bookmarked = false;
    bool m_removable = false;
    std::shared_ptr<UIButton> m_bookmarksButton;
    std::shared_ptr<UIButton> m_removePinButton;
    std::shared_ptr<UIView> m_divider;
};
