#pragma once
// The screens as the map screen meets them, without it: a stand-in owner
// (FakeScreenOwner) at the root of the main stack presents them and answers
// their delegates, and the services draw on the fake map screen's map.
// Main thread only.

#include <memory>

#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXSearchTextField.h"
#include "tests/screens/FakeScreenOwner.h"
#include "tests/support/ScreenTest.h"

class ScreensTest : public ScreenTest {
protected:
    // A new owner at the root of a new main stack.
    void restartApp() override {
        m_owner = std::make_shared<FakeScreenOwner>();
        m_owner->strip = mapScreen().strip;
        m_owner->map = mapScreen().map;
        installApp(m_owner);
    }

    FakeScreenOwner& owner() { return *m_owner; }
    // The owner's search screen, made as the map screen makes it (with the owner's field).
    LXSearchAutocompleteViewController& giveOwnerASearchScreen() {
        m_owner->search = LXSearchAutocompleteViewController::withDelegate(
            std::weak_ptr<LXSearchAutocompleteViewControllerDelegate>(m_owner),
            std::make_shared<LXSearchTextField>(CGRectZero));
        return *m_owner->search;
    }
    const std::shared_ptr<FakeScreenOwner>& sharedOwner() const { return m_owner; }

private:
    std::shared_ptr<FakeScreenOwner> m_owner;
};
