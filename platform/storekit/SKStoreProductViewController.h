#pragma once
// The store's product page, shown over an app to offer another app. Here the
// store is a recorded stand-in: a load answers on the run loop after
// kLoadDuration with what the test or host scripted (success by default,
// else a "cannot connect" error), and every item identifier asked for is
// recorded. The page itself shows the item's identifier and a Done button;
// Done tells the delegate, which dismisses the page. Main thread only.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"

class SKStoreProductViewController;
class UIButton;

// The parameter naming the item to show (a numeric store identifier, as text or number).
inline constexpr const char* SKStoreProductParameterITunesItemIdentifier = "id";

struct SKStoreError {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
    nlohmann::json userInfo = nlohmann::json::object();
};

class SKStoreProductViewControllerDelegate {
public:
    virtual ~SKStoreProductViewControllerDelegate() = default;
    // The user is done with the page; the delegate dismisses it.
    virtual void productViewControllerDidFinish(SKStoreProductViewController& controller) = 0;
};

class SKStoreProductViewController : public UIViewController {
public:
    using LoadCompletion = std::function<void(bool result, const std::optional<SKStoreError>& error)>;

    static constexpr double kLoadDuration = 0.5;
    static constexpr const char* kErrorDomain = "SKErrorDomain";
    // The error a failed load reports.
    static constexpr long kCannotConnectCode = 0;

    std::string className() const override { return "SKStoreProductViewController"; }

    void setDelegate(std::weak_ptr<SKStoreProductViewControllerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    // Starts loading the item named by the parameters; the completion runs
    // once, on the main run loop. Parameters without an item identifier fail.
    // The store keeps the page alive until it has answered.
    void loadProductWithParameters(const nlohmann::json& parameters, LoadCompletion completion);
    // The item asked for last ("" before any load) and whether it loaded.
    const std::string& itemIdentifier() const { return m_itemIdentifier; }
    bool isLoaded() const { return m_loaded; }

    void viewDidLoad() override;
    // The user taps Done.
    void simulateDone();

    // --- The stand-in store (tests and the host) ---
    // Whether the loads that start from now on succeed.
    static void setLoadsSucceed(bool succeed);
    static bool loadsSucceed();
    // Every item identifier asked for, oldest first.
    static const std::vector<std::string>& requestedItemIdentifiers();
    // Back to loads that succeed and an empty record (a new process).
    static void resetStore();

private:
    void finishLoad(bool succeed, LoadCompletion completion);

    std::weak_ptr<SKStoreProductViewControllerDelegate> m_delegate;
    std::string m_itemIdentifier;
    bool m_loaded = false;
    std::shared_ptr<UIButton> m_doneButton;
};
