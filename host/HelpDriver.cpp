#include "host/HelpDriver.h"

#include <fmt/format.h>

#include "app/LXAppDelegate.h"
#include "core/settings/LXProjectSettings.h"
#include "core/ui/LXBarButtonItem.h"
#include "host/ImageNames.h"
#include "map/LXMapViewController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXSearchTextField.h"
#include "tools/LXHelpViewController.h"
#include "tools/LXMajorFeatureTile.h"
#include "tools/LXWhatsNewViewController.h"

namespace {

nlohmann::json frameJSON(const CGRect& f) {
    return {f.origin.x, f.origin.y, f.size.width, f.size.height};
}

// The first controller of that class in the key window, or null.
template <class T>
T* frontScreen() {
    UIWindow* window = UIWindow::keyWindow();
    if (window == nullptr) {
        return nullptr;
    }
    for (UIViewController* controller : window->allViewControllers()) {
        if (auto* screen = dynamic_cast<T*>(controller)) {
            return screen;
        }
    }
    return nullptr;
}

nlohmann::json helpJSON(const LXHelpViewController& help) {
    nlohmann::json tiles = nlohmann::json::array();
    if (const LXGridTile* settings = help.settingsTile()) {
        tiles.push_back({{"kind", "options"},
                         {"frame", frameJSON(settings->frame())},
                         {"texts",
                          {help.shakeLabel() ? help.shakeLabel()->text() : "",
                           help.imperialLabel() ? help.imperialLabel()->text() : ""}}});
    }
    for (const LXGridTile* tile : help.buttonTiles()) {
        const auto* button = tile->subviews().empty() ? nullptr : tile->subviews().front().get();
        tiles.push_back({{"kind", "button"},
                         {"frame", frameJSON(tile->frame())},
                         {"text", button ? button->debugText() : ""}});
    }
    for (const auto& tile : help.helpInformationTiles()) {
        const auto* icon = dynamic_cast<const UIImageView*>(tile->iconView().get());
        tiles.push_back({{"kind", "help"},
                         {"frame", frameJSON(tile->frame())},
                         {"text", tile->label()->text()},
                         {"icon", imageNameIn(icon)},
                         {"iconFrame", frameJSON(icon ? icon->frame() : CGRectZero)},
                         {"animating", icon != nullptr && icon->isAnimating()}});
    }
    const UIScrollView& scroll = help.scrollView();
    const auto toggle = [](const UISwitch* s) {
        return s ? nlohmann::json(s->isOn()) : nlohmann::json(nullptr);
    };
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    return {{"shown", true},
            {"firstLaunch", help.isFirstLaunch()},
            {"title", help.title()},
            {"options",
             {{"shake", toggle(help.shakeToggle())}, {"imperialUnits", toggle(help.imperialToggle())}}},
            {"tiles", tiles},
            {"contentSize", {scroll.contentSize().width, scroll.contentSize().height}},
            {"offset", scroll.contentOffset().y},
            {"scrollHint", help.isScrollHintRunning()},
            {"flashes", scroll.flashScrollIndicatorsCount()},
            {"stored",
             {{"shakeDisabled", defaults.boolForKey(LXHelpViewController::kShakeDisabledKey)},
              {"helpSeen", defaults.boolForKey(LXHelpViewController::kShowHowToDetailsKey)}}}};
}

nlohmann::json whatsNewJSON(const LXWhatsNewViewController* screen) {
    const std::optional<std::string> lastSeen = LXWhatsNewViewController::lastVersionSeen();
    nlohmann::json doc = {{"shown", screen != nullptr},
                          {"version", LXWhatsNewViewController::bundleVersion()},
                          {"lastSeen", lastSeen ? nlohmann::json(*lastSeen) : nlohmann::json(nullptr)},
                          {"available", LXWhatsNewViewController::newFeaturesAvaliable()}};
    if (screen == nullptr) {
        return doc;
    }
    nlohmann::json rows = nlohmann::json::array();
    const auto& items = screen->shownItems();
    const auto& tiles = screen->featureInformationTiles();
    for (size_t i = 0; i < items.size() && i < tiles.size(); ++i) {
        nlohmann::json row = {{"version", items[i].firstVersion},
                              {"kind", items[i].title ? "major" : "minor"},
                              {"frame", frameJSON(tiles[i]->frame())},
                              {"text", items[i].text}};
        if (items[i].title) {
            row["title"] = *items[i].title;
        }
        if (const auto* major = dynamic_cast<const LXMajorFeatureTile*>(tiles[i].get())) {
            row["picture"] = imageNameIn(major->imageView().get());
            row["pictureFrame"] = frameJSON(major->imageView()->frame());
        } else if (const auto* minor = dynamic_cast<const LXMinorFeatureTile*>(tiles[i].get())) {
            row["picture"] = imageNameIn(minor->iconView().get());
            row["pictureFrame"] = frameJSON(minor->iconView()->frame());
        }
        rows.push_back(std::move(row));
    }
    doc["title"] = screen->title();
    doc["rows"] = rows;
    return doc;
}

}  // namespace

bool HelpDriver::handles(const std::string& command) {
    return command == "tap-item";
}

std::optional<bool> HelpDriver::execute(const std::string& command, const std::string& rest,
                                        std::string* error) {
    if (command == "tap-item") {
        return tapItem(rest, error);
    }
    return std::nullopt;
}

bool HelpDriver::tapItem(const std::string& rest, std::string* error) {
    static const char* const kUsage = "usage: tap-item search|directions|location|traffic|contacts|bookmarks|help|more";
    LXAppDelegate* app = LXAppDelegate::shared();
    if (!UIApplication::sharedApplication().isLaunched() || app == nullptr || !app->viewController()) {
        *error = "tap-item: the app is not running (launch first)";
        return false;
    }
    LXMapViewController& map = *app->viewController();
    // One item, two faces: the main edition's is "more", the sibling edition's "help".
    const bool mainEdition = LXProjectSettings::appModeIsEqual(0);
    if ((rest == "more" || rest == "help") && (rest == "more") != mainEdition) {
        *error = fmt::format("tap-item {}: this edition has no {} item (its item is \"{}\")", rest, rest,
                             mainEdition ? "more" : "help");
        return false;
    }
    std::shared_ptr<UIView> button;
    if (rest == "search") {
        button = map.searchField();
    } else {
        std::shared_ptr<LXBarButtonItem> item;
        if (rest == "directions") {
            item = map.directionsItem();
        } else if (rest == "location") {
            item = map.locationItem();
        } else if (rest == "traffic") {
            item = map.trafficItem();
        } else if (rest == "contacts") {
            item = map.contactsItem();
        } else if (rest == "bookmarks") {
            item = map.bookmarksItem();
        } else if (rest == "more" || rest == "help") {
            item = map.helpItem();
        } else {
            *error = kUsage;
            return false;
        }
        if (!item) {
            *error = fmt::format("tap-item {}: this edition has no {} item", rest, rest);
            return false;
        }
        button = item->customButton();
    }
    UIWindow* window = button ? button->window() : nullptr;
    if (window == nullptr || button->isHidden()) {
        *error = fmt::format("tap-item {}: the item is not on screen", rest);
        return false;
    }
    const CGRect bounds = button->bounds();
    const CGPoint centre = button->convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, window);
    UIView* hit = window->hitTest(centre, nullptr);
    if (hit == nullptr || (hit != button.get() && !hit->isDescendantOfView(button.get()))) {
        *error = fmt::format("tap-item {}: the item is under {} (a finger there would touch that)", rest,
                             hit ? hit->className() : "nothing");
        return false;
    }
    if (UITouchDelivery delivery = UIGestureEnvironment::tap(*window, centre); !delivery) {
        *error = fmt::format("tap-item {}: refused, {} (wait for it to end)", rest, delivery.refusal);
        return false;
    }
    RunLoop::main().runUntilIdle();
    return true;
}

std::optional<nlohmann::json> HelpDriver::dump(const std::string& what) {
    if (what == "help") {
        const LXHelpViewController* help = frontScreen<LXHelpViewController>();
        return help ? helpJSON(*help) : nlohmann::json{{"shown", false}};
    }
    if (what == "whatsnew") {
        return whatsNewJSON(frontScreen<LXWhatsNewViewController>());
    }
    return std::nullopt;
}
