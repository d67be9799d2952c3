#include "host/PlaceDetailsDriver.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "app/LXAppDelegate.h"
#include "core/managers/LXMarker.h"
#include "core/ui/LXBarButtonItem.h"
#include "host/ImageNames.h"
#include "host/VisibleViews.h"
#include "map/LXMapViewController.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXLazyImageView.h"
#include "screens/LXPhotoGalleryViewController.h"
#include "screens/LXPlaceDetailsRowView.h"
#include "screens/LXPlaceDetailsShareView.h"
#include "screens/LXPlaceDetailsViewController.h"

namespace {

nlohmann::json frameJSON(const CGRect& f) {
    return {f.origin.x, f.origin.y, f.size.width, f.size.height};
}

LXPlaceDetailsViewController* detailsScreen() {
    LXAppDelegate* app = LXAppDelegate::shared();
    LXMapViewController* map = app ? app->viewController().get() : nullptr;
    return map ? map->detailViewController().get() : nullptr;
}

LXPhotoGalleryViewController* gallery() {
    UIWindow* window = UIWindow::keyWindow();
    if (window == nullptr) {
        return nullptr;
    }
    for (UIViewController* controller : window->allViewControllers()) {
        if (auto* screen = dynamic_cast<LXPhotoGalleryViewController*>(controller)) {
            return screen;
        }
    }
    return nullptr;
}

nlohmann::json imageJSON(const LXLazyImageView& image) {
    return {{"url", image.url() ? nlohmann::json(*image.url()) : nlohmann::json(nullptr)},
            {"loaded", image.image() != nullptr},
            {"spinning", image.spinner() && image.spinner()->isAnimating()},
            {"refusal", image.lastRefusal()},
            {"frame", frameJSON(image.frame())},
            {"hidden", image.isHidden()}};
}

// What a row shows, in the order of its views: its texts (labels and button
// titles), its lazy pictures, and the names of the resource images of its
// other image views and buttons (`icons`).
struct RowContents {
    nlohmann::json texts = nlohmann::json::array();
    nlohmann::json images = nlohmann::json::array();
    nlohmann::json icons = nlohmann::json::array();
};

void collect(const UIView& view, RowContents& row) {
    for (const auto& child : view.subviews()) {
        if (child->isHidden()) {
            continue;
        }
        if (const auto* image = dynamic_cast<const LXLazyImageView*>(child.get())) {
            row.images.push_back(imageJSON(*image));
            continue;
        }
        if (dynamic_cast<const UIButton*>(child.get()) || dynamic_cast<const UIImageView*>(child.get())) {
            if (const auto* button = dynamic_cast<const UIButton*>(child.get())) {
                if (auto title = button->currentTitle(); title && !title->empty()) {
                    row.texts.push_back(*title);
                }
            }
            if (std::string name = imageNameIn(child.get()); !name.empty()) {
                row.icons.push_back(name);
            }
            continue;
        }
        if (std::string text = child->debugText(); !text.empty() && child->subviews().empty()) {
            row.texts.push_back(text);
        }
        collect(*child, row);
    }
}

nlohmann::json arrowJSON(const std::shared_ptr<LXBarButtonItem>& item) {
    auto button = item ? item->customButton() : nullptr;
    if (!button) {
        return nullptr;
    }
    return {{"enabled", button->isEnabled()}, {"hidden", button->isHidden()}};
}

nlohmann::json detailsJSON(LXPlaceDetailsViewController& screen) {
    LXMapViewController* map = LXAppDelegate::shared()->viewController().get();
    nlohmann::json doc = {{"shown", map->detailViewShown()},
                          {"title", screen.title()},
                          {"loading", screen.isLoading()},
                          {"hotelLoading", screen.isHotelLoading()}};
    if (const auto& marker = screen.marker()) {
        doc["marker"] = {{"title", marker->title()},
                         {"kind", static_cast<int>(marker->markerType())},
                         {"index", marker->index()},
                         {"placesKey", marker->placesKey() ? nlohmann::json(*marker->placesKey()) : nullptr}};
    } else {
        doc["marker"] = nullptr;
    }
    std::vector<std::pair<double, const UIView*>> rows;
    if (const auto& container = screen.containerScrollView()) {
        for (const auto& child : container->subviews()) {
            if (dynamic_cast<const LXPlaceDetailsRowView*>(child.get())) {
                rows.emplace_back(child->frame().origin.y, child.get());
            }
        }
        doc["contentSize"] = {container->contentSize().width, container->contentSize().height};
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [y, row] : rows) {
        RowContents contents;
        collect(*row, contents);
        nlohmann::json entry = {{"tag", row->tag()},
                                {"class", row->className()},
                                {"frame", frameJSON(row->frame())},
                                {"texts", contents.texts}};
        if (!contents.images.empty()) {
            entry["images"] = contents.images;
        }
        if (!contents.icons.empty()) {
            entry["icons"] = contents.icons;
        }
        list.push_back(entry);
    }
    doc["rows"] = list;
    doc["arrows"] = {{"previous", arrowJSON(screen.previousItem())}, {"next", arrowJSON(screen.nextItem())}};
    return doc;
}

nlohmann::json galleryJSON(LXPhotoGalleryViewController& screen) {
    const UIScrollView& pager = *screen.scrollView();
    nlohmann::json containers = nlohmann::json::array();
    for (const auto& [container, image] : {std::pair{screen.imageView1S(), screen.imageView1()},
                                           std::pair{screen.imageView2S(), screen.imageView2()}}) {
        nlohmann::json entry = imageJSON(*image);
        entry["frame"] = frameJSON(container->frame());
        containers.push_back(entry);
    }
    return {{"shown", true},
            {"title", screen.title()},
            {"photos", screen.numberOfPhotos()},
            {"page", screen.currentPage()},
            {"pagerFrame", frameJSON(pager.frame())},
            {"contentSize", {pager.contentSize().width, pager.contentSize().height}},
            {"offset", pager.contentOffset().x},
            {"containers", containers}};
}

// The share row's buttons by what they do, left to right.
constexpr std::pair<const char*, UIButton& (LXPlaceDetailsShareView::*)() const> kShareTargets[] = {
    {"facebook", &LXPlaceDetailsShareView::facebookButton},
    {"twitter", &LXPlaceDetailsShareView::twitterButton},
    {"mail", &LXPlaceDetailsShareView::mailButton},
    {"message", &LXPlaceDetailsShareView::messageButton},
    {"copy", &LXPlaceDetailsShareView::clipboardButton},
};

LXPlaceDetailsShareView* shareRow(LXPlaceDetailsViewController& screen) {
    if (const auto& container = screen.containerScrollView()) {
        for (const auto& child : container->subviews()) {
            if (auto* row = dynamic_cast<LXPlaceDetailsShareView*>(child.get()); row && !row->isHidden()) {
                return row;
            }
        }
    }
    return nullptr;
}

// A finger on the middle of `button`: refused where no finger reaches it or
// while interaction is off.
bool tapWithFinger(UIButton& button, const std::string& what, std::string* error) {
    UIWindow* window = button.window();
    if (window == nullptr) {
        *error = what + ": the button is not on screen";
        return false;
    }
    if (std::optional<std::string> why = outOfSight(button)) {
        *error = what + ": " + *why;
        return false;
    }
    const CGRect b = button.bounds();
    if (UITouchDelivery delivery = UIGestureEnvironment::tap(
            *window, button.convertPointToView({CGRectGetMidX(b), CGRectGetMidY(b)}, window));
        !delivery) {
        *error = what + ": refused, " + delivery.refusal + " (wait for it to end)";
        return false;
    }
    return true;
}

}  // namespace

bool PlaceDetailsDriver::details(const std::string& rest, std::string* error) {
    const char* usage = "usage: details next|previous | details share facebook|twitter|mail|message|copy";
    LXPlaceDetailsViewController* screen = detailsScreen();
    LXMapViewController* map =
        LXAppDelegate::shared() ? LXAppDelegate::shared()->viewController().get() : nullptr;
    const bool arrow = rest == "next" || rest == "previous";
    const bool share = rest.rfind("share ", 0) == 0;
    if (!arrow && !share) {
        *error = usage;
        return false;
    }
    const std::string target = share ? rest.substr(6) : "";
    const auto* found = std::find_if(std::begin(kShareTargets), std::end(kShareTargets),
                                     [&](const auto& entry) { return target == entry.first; });
    if (share && found == std::end(kShareTargets)) {
        *error = usage;
        return false;
    }
    if (!screen || !map || !map->detailViewShown()) {
        *error = "details: place details are not on show (tap-infowindow right opens them)";
        return false;
    }
    if (share) {
        LXPlaceDetailsShareView* row = shareRow(*screen);
        if (row == nullptr) {
            *error = "details share: the details show no share row";
            return false;
        }
        return tapWithFinger((row->*found->second)(), "details share " + target, error);
    }
    const auto& item = rest == "next" ? screen->nextItem() : screen->previousItem();
    auto button = item ? item->customButton() : nullptr;
    if (!button || button->isHidden() || !button->isEnabled()) {
        *error =
            "details: the " + rest + " arrow is " + (button && button->isHidden() ? "hidden" : "disabled");
        return false;
    }
    button->simulateTap();
    return true;
}

bool PlaceDetailsDriver::handles(const std::string& command) {
    return command == "details" || command == "gallery";
}

std::optional<bool> PlaceDetailsDriver::execute(const std::string& command, const std::string& rest,
                                                std::string* error) {
    if (!handles(command)) {
        return std::nullopt;
    }
    if (command == "details") {
        return details(rest, error);
    }
    // gallery scroll X
    LXPhotoGalleryViewController* screen = gallery();
    const std::string prefix = "scroll ";
    if (rest.rfind(prefix, 0) != 0) {
        *error = "usage: gallery scroll X (points across the pager, negative pulls the first photo right)";
        return false;
    }
    char* end = nullptr;
    const std::string number = rest.substr(prefix.size());
    const double x = std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(x)) {
        *error = "gallery scroll: X must be a number";
        return false;
    }
    if (!screen) {
        *error = "gallery: the photo gallery is not on show";
        return false;
    }
    screen->scrollView()->setContentOffset({x, 0});
    return true;
}

std::optional<nlohmann::json> PlaceDetailsDriver::dump(const std::string& what) {
    if (what == "details") {
        LXPlaceDetailsViewController* screen = detailsScreen();
        if (!screen) {
            return nlohmann::json{{"shown", false}};
        }
        return detailsJSON(*screen);
    }
    if (what == "gallery") {
        LXPhotoGalleryViewController* screen = gallery();
        if (!screen) {
            return nlohmann::json{{"shown", false}};
        }
        return galleryJSON(*screen);
    }
    return std::nullopt;
}
