#pragma once
// Names a new bookmark: one text field, pre-filled with a suggested name (the
// place's address), and an add button that stores the title with the place's
// coordinate text. The info window presents it as the root of a modal
// navigation controller (close button); place details push it (back button).
//
// A title is refused only when nothing of it would be stored: an empty field,
// or one that holds only characters a bookmarks file cannot keep. A title of
// spaces alone is a title and is stored as typed. An existing title gets the
// new place without a warning.
//
// Main thread only.

#include <memory>
#include <string>

#include "core/ui/UIViewController_AlertNavControl.h"
#include "platform/uikit/UIViewController.h"

class UITextField;

class LXBookmarkNameViewController : public UIViewController {
public:
    static constexpr const char* kCreatedEvent = "Bookmark Created";
    static constexpr double kMargin = 5;
    static constexpr double kFieldHeight = 32;

    // `latLng`: the place's coordinate text, kept as given. `delegate`: the
    // screen that opens it (kept weakly, not used).
    LXBookmarkNameViewController(const std::string& defaultName, const std::string& latLng,
                                 UIViewController* delegate);
    ~LXBookmarkNameViewController() override;

    std::string className() const override { return "LXBookmarkNameViewController"; }

    // --- UIKit ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Stores the bookmark and leaves, or shows why not and stays.
    void add();
    // Closes the presentation when this is the first screen of its navigation controller, else goes back.
    void dismiss();

    // --- For tests and the host ---
    const std::shared_ptr<UITextField>& textField() const { return m_textField; }
    const std::string& latLng() const { return m_latLng; }
    // Whether `title` may be stored.
    static bool isAcceptableTitle(const std::string& title);

private:
    std::string m_latLng;
    std::string m_defaultName;
    std::weak_ptr<UIViewController> m_delegate;
    std::shared_ptr<UITextField> m_textField;
};
