#pragma once
// Controllers that write every UIKit callback they get into a shared log, so
// tests can compare whole callback sequences with the order UIKit uses.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewController.h"

using CallLog = std::shared_ptr<std::vector<std::string>>;

inline CallLog makeCallLog() {
    return std::make_shared<std::vector<std::string>>();
}

// Returns the log so far and empties it.
inline std::vector<std::string> takeLog(const CallLog& log) {
    std::vector<std::string> out;
    out.swap(*log);
    return out;
}

template <class Base>
class Logging : public Base {
public:
    template <class... Args>
    Logging(std::string name, CallLog log, Args&&... args)
        : Base(std::forward<Args>(args)...), m_name(std::move(name)), m_log(std::move(log)) {}

    const std::string& name() const { return m_name; }
    // Names the last appearance callback's `animated` flag in the log ("viewWillAppear:1").
    bool logAnimated = false;

    void viewDidLoad() override { add("viewDidLoad"); }
    void viewWillAppear(bool animated) override { add(flagged("viewWillAppear", animated)); }
    void viewDidAppear(bool animated) override { add(flagged("viewDidAppear", animated)); }
    void viewWillDisappear(bool animated) override { add(flagged("viewWillDisappear", animated)); }
    void viewDidDisappear(bool animated) override { add(flagged("viewDidDisappear", animated)); }
    void willMoveToParentViewController(UIViewController* parent) override {
        add("willMoveToParent(" + nameOf(parent) + ")");
    }
    void didMoveToParentViewController(UIViewController* parent) override {
        add("didMoveToParent(" + nameOf(parent) + ")");
    }
    void willTransitionToTraitCollection(const UITraitCollection&) override { add("willTransitionToTraits"); }
    void traitCollectionDidChange(const UITraitCollection&) override { add("traitCollectionDidChange"); }
    void didReceiveMemoryWarning() override { add("didReceiveMemoryWarning"); }
    void viewWillTransitionToSize(const CGSize& size) override {
        add(fmt::format("viewWillTransitionToSize({}x{})", size.width, size.height));
    }
    void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double) override {
        add("willRotate(" + UIInterfaceOrientationName(orientation) + ")");
    }
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override {
        add("didRotate(from " + UIInterfaceOrientationName(from) + ")");
    }

    static std::string nameOf(const UIViewController* controller) {
        if (!controller) {
            return "nil";
        }
        if (auto* named = dynamic_cast<const Logging<UIViewController>*>(controller)) {
            return named->name();
        }
        if (auto* named = dynamic_cast<const Logging<UINavigationController>*>(controller)) {
            return named->name();
        }
        return controller->className();
    }

private:
    std::string flagged(const char* what, bool animated) const {
        return logAnimated ? fmt::format("{}:{}", what, animated ? 1 : 0) : std::string(what);
    }
    void add(const std::string& what) { m_log->push_back(m_name + "." + what); }

    std::string m_name;
    CallLog m_log;
};

using LoggingController = Logging<UIViewController>;
using LoggingNavigationController = Logging<UINavigationController>;

inline std::shared_ptr<LoggingController> makeLogging(const std::string& name, const CallLog& log) {
    return std::make_shared<LoggingController>(name, log);
}
