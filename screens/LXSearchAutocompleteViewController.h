#pragma once
// The search screen. So far: made once by the map screen with the field it
// serves, it holds the list it would show; typing, suggestions and recent
// searches follow with the screen itself. Main thread only.

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/uikit/UIViewController.h"

class LXSearchTextField;

class LXSearchAutocompleteViewController : public UIViewController {
public:
    // `delegate`: the map screen, which owns this screen.
    LXSearchAutocompleteViewController(UIViewController* delegate,
                                       std::shared_ptr<LXSearchTextField> remoteTextField)
        : m_delegate(delegate), m_remoteTextField(std::move(remoteTextField)) {}

    std::string className() const override { return "LXSearchAutocompleteViewController"; }

    const nlohmann::json& searchAutocomplete() const { return m_searchAutocomplete; }
    void setSearchAutocomplete(nlohmann::json list) { m_searchAutocomplete = std::move(list); }
    // Empties the screen's own text fields (none in this stand-in yet).
    void clearInputFields() {}
    const std::shared_ptr<LXSearchTextField>& remoteTextField() const { return m_remoteTextField; }
    UIViewController* delegate() const { return m_delegate; }

private:
    UIViewController* m_delegate;
    std::shared_ptr<LXSearchTextField> m_remoteTextField;
    nlohmann::json m_searchAutocomplete = nlohmann::json::array();
};
