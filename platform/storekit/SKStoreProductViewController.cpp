/*
 * Implements the product page against a scripted store kept in one process-wide state: a success
 * flag and the list of every item identifier asked for. loadProductWithParameters reads the
 * identifier, records it, fixes the outcome at call time and posts finishLoad to the main run loop
 * after kLoadDuration. finishLoad then sets the loaded flag and calls the completion. viewDidLoad
 * builds a title and a Done button whose tap reaches the delegate through simulateDone.
 */
#include "platform/storekit/SKStoreProductViewController.h"

#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace {

struct StoreState {
    bool succeed = true;
    std::vector<std::string> requested;
};

StoreState& store() {
    // Built on first use and shared by every controller, so recorded identifiers build up across
    // pages until resetStore.
    static StoreState state;
    return state;
}

// The identifier as text: a text as it is, a whole number in decimal; anything else is none.
std::string identifierText(const nlohmann::json& parameters) {
    if (!parameters.is_object()) {
        return "";
    }
    auto it = parameters.find(SKStoreProductParameterITunesItemIdentifier);
    if (it == parameters.end()) {
        return "";
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    // Unsigned is checked first because nlohmann's is_number_integer is also true for unsigned
    // values; a float, a Boolean or a missing key gives "".
    if (it->is_number_unsigned()) {
        return std::to_string(it->get<uint64_t>());
    }
    if (it->is_number_integer()) {
        return std::to_string(it->get<int64_t>());
    }
    return "";
}

}  // namespace

void SKStoreProductViewController::setLoadsSucceed(bool succeed) {
    store().succeed = succeed;
}

bool SKStoreProductViewController::loadsSucceed() {
    return store().succeed;
}

const std::vector<std::string>& SKStoreProductViewController::requestedItemIdentifiers() {
    return store().requested;
}

void SKStoreProductViewController::resetStore() {
    store() = StoreState{};
}

void SKStoreProductViewController::loadProductWithParameters(const nlohmann::json& parameters,
                                                             LoadCompletion completion) {
    m_itemIdentifier = identifierText(parameters);
    m_loaded = false;
    // The outcome is fixed here, so a later setLoadsSucceed doesn't change a load already posted;
    // an empty identifier fails but is still recorded as "".
    bool succeed = store().succeed && !m_itemIdentifier.empty();
    store().requested.push_back(m_itemIdentifier);
    // The captured shared_ptr keeps the page alive until finishLoad runs; shared_from_this needs
    // the controller to be owned by a shared_ptr already.
    auto self = std::static_pointer_cast<SKStoreProductViewController>(shared_from_this());
    RunLoop::main().postAfter(kLoadDuration, [self, succeed, completion = std::move(completion)]() mutable {
        self->finishLoad(succeed, std::move(completion));
    });
}

void SKStoreProductViewController::finishLoad(bool succeed, LoadCompletion completion) {
    m_loaded = succeed;
    std::optional<SKStoreError> error;
    if (!succeed) {
        error = SKStoreError{kErrorDomain, kCannotConnectCode, "Cannot connect to the store.",
                             {{"itemIdentifier", m_itemIdentifier}}};
    }
    if (completion) {
        completion(succeed, error);
    }
}

void SKStoreProductViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView& page = *view();
    page.setBackgroundColor(UIColor::whiteColor());
    const CGRect bounds = page.bounds();
    auto title = std::make_shared<UILabel>(CGRect{{0, 80}, {bounds.size.width, 30}});
    title->setText("Store item " + m_itemIdentifier);
    title->setTextAlignment(NSTextAlignment::Center);
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    page.addSubview(title);

    m_doneButton = UIButton::buttonWithType(UIButtonType::System);
    m_doneButton->setTitle("Done", UIControlStateNormal);
    // With a width of 320 the button spans x 250..310, leaving a 10-point right margin; the
    // flexible left margin keeps it at the right edge when the page resizes.
    m_doneButton->setFrame({{bounds.size.width - 70, 30}, {60, 30}});
    m_doneButton->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    // A weak pointer keeps the button's handler from owning the controller that owns the button;
    // once the controller is gone, a tap does nothing.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    m_doneButton->addTarget(
        this,
        [weak](UIControl&, const UIEvent*) {
            if (auto alive = weak.lock()) {
                static_cast<SKStoreProductViewController&>(*alive).simulateDone();
            }
        },
        UIControlEventTouchUpInside);
    page.addSubview(m_doneButton);
}

void SKStoreProductViewController::simulateDone() {
    if (auto delegate = m_delegate.lock()) {
        delegate->productViewControllerDidFinish(*this);
    } else {
        LXLog("store page done without a delegate");
    }
}
