#include "platform/uikit/AlertCenter.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIAlertView.h"

namespace {

struct ShownView {
    std::shared_ptr<UIAlertView> alert;
    uint64_t order;
    double shownAt;
};

struct KnownController {
    UIAlertController* controller;
    uint64_t order = 0;
    double shownAt = 0;
    bool stamped = false;  // its current presentation has been recorded
};

struct Registry {
    std::vector<ShownView> views;
    std::vector<KnownController> controllers;
    std::vector<AlertInfo> history;
    uint64_t nextOrder = 1;
};

Registry& registry() {
    // Never destroyed: controllers that die during exit still unregister.
    static Registry* r = new Registry;
    return *r;
}

AlertInfo infoFor(const UIAlertView& alert, double shownAt) {
    AlertInfo info;
    info.kind = AlertInfo::Kind::AlertView;
    info.title = alert.title();
    info.message = alert.message();
    info.buttons = alert.buttonTitles();
    info.tag = alert.tag();
    info.shownAt = shownAt;
    return info;
}

AlertInfo infoFor(const UIAlertController& controller, double shownAt) {
    AlertInfo info;
    info.kind = controller.preferredStyle() == UIAlertControllerStyle::ActionSheet
                    ? AlertInfo::Kind::ActionSheet
                    : AlertInfo::Kind::Alert;
    info.title = controller.title();
    info.message = controller.message();
    for (const auto& action : controller.actions()) {
        info.buttons.push_back(action->title());
    }
    info.shownAt = shownAt;
    return info;
}

void stamp(KnownController& known) {
    auto& r = registry();
    known.stamped = true;
    known.order = r.nextOrder++;
    known.shownAt = RunLoop::main().now();
    r.history.push_back(infoFor(*known.controller, known.shownAt));
}

// The visible alerts, oldest first: an alert view or a controller each.
struct Visible {
    uint64_t order;
    std::shared_ptr<UIAlertView> view;
    UIAlertController* controller;
    double shownAt;
};

std::vector<Visible> visible() {
    auto& r = registry();
    std::vector<Visible> out;
    for (const auto& shown : r.views) {
        out.push_back({shown.order, shown.alert, nullptr, shown.shownAt});
    }
    for (auto& known : r.controllers) {
        if (!known.controller->isShown()) {
            known.stamped = false;
            continue;
        }
        if (!known.stamped) {
            stamp(known);
        }
        out.push_back({known.order, nullptr, known.controller, known.shownAt});
    }
    std::sort(out.begin(), out.end(), [](const Visible& a, const Visible& b) { return a.order < b.order; });
    return out;
}

}  // namespace

nlohmann::json AlertInfo::toJSON() const {
    static const char* kinds[] = {"alertView", "alert", "actionSheet"};
    nlohmann::json json = {
        {"kind", kinds[static_cast<int>(kind)]},
        {"title", title},
        {"message", message},
        {"buttons", buttons},
    };
    if (kind == Kind::AlertView) {
        json["tag"] = tag;
    }
    return json;
}

std::vector<AlertInfo> AlertCenter::visibleAlerts() {
    std::vector<AlertInfo> out;
    for (const auto& entry : visible()) {
        out.push_back(entry.view ? infoFor(*entry.view, entry.shownAt)
                                 : infoFor(*entry.controller, entry.shownAt));
    }
    return out;
}

std::optional<AlertInfo> AlertCenter::frontmost() {
    auto all = visibleAlerts();
    if (all.empty()) {
        return std::nullopt;
    }
    return all.back();
}

bool AlertCenter::press(const std::string& buttonTitle) {
    auto all = visible();
    if (all.empty()) {
        return false;
    }
    if (all.back().view) {
        return all.back().view->pressButtonWithTitle(buttonTitle);
    }
    return all.back().controller->pressAction(buttonTitle);
}

bool AlertCenter::press(size_t buttonIndex) {
    auto all = visible();
    if (all.empty()) {
        return false;
    }
    if (all.back().view) {
        return all.back().view->pressButton(static_cast<int>(buttonIndex));
    }
    return all.back().controller->pressAction(buttonIndex);
}

std::vector<AlertInfo> AlertCenter::history() {
    visible();  // records controllers presented without appearing
    return registry().history;
}

void AlertCenter::reset() {
    auto& r = registry();
    auto views = std::move(r.views);
    r.views.clear();
    r.history.clear();
    for (auto& known : r.controllers) {
        known.stamped = false;
    }
}

void AlertCenter::alertViewShown(std::shared_ptr<UIAlertView> alert) {
    auto& r = registry();
    double now = RunLoop::main().now();
    r.history.push_back(infoFor(*alert, now));
    r.views.push_back({std::move(alert), r.nextOrder++, now});
}

void AlertCenter::alertViewHidden(const UIAlertView* alert) {
    std::erase_if(registry().views, [&](const ShownView& shown) { return shown.alert.get() == alert; });
}

void AlertCenter::alertControllerCreated(UIAlertController* controller) {
    registry().controllers.push_back({controller});
}

void AlertCenter::alertControllerDestroyed(UIAlertController* controller) {
    std::erase_if(registry().controllers,
                  [&](const KnownController& k) { return k.controller == controller; });
}

void AlertCenter::alertControllerPresented(UIAlertController* controller) {
    for (auto& known : registry().controllers) {
        if (known.controller == controller && !known.stamped) {
            stamp(known);
        }
    }
}
