#include "host/PlaceDetailsDriver.h"

#include <cstdlib>

#include "app/LXAppDelegate.h"
#include "core/managers/LXMarker.h"
#include "core/ui/LXBarButtonItem.h"
#include "map/LXMapViewController.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXLazyImageView.h"
#include "screens/LXPhotoGalleryViewController.h"
#include "screens/LXPlaceDetailsRowView.h"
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

// The texts a row shows (labels and button titles), and its pictures, in the order of its views.
void collect(const UIView& view, nlohmann::json& texts, nlohmann::json& images) {
    for (const auto& child : view.subviews()) {
        if (child->isHidden()) {
            continue;
        }
        if (const auto* image = dynamic_cast<const LXLazyImageView*>(child.get())) {
            images.push_back(imageJSON(*image));
            continue;
        }
        if (const auto* button = dynamic_cast<const UIButton*>(child.get())) {
            if (auto title = button->currentTitle(); title && !title->empty()) {
                texts.push_back(*title);
            }
            continue;
        }
        if (std::string text = child->debugText(); !text.empty() && child->subviews().empty()) {
            texts.push_back(text);
        }
        collect(*child, texts, images);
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
        nlohmann::json texts = nlohmann::json::array();
        nlohmann::json images = nlohmann::json::array();
        collect(*row, texts, images);
        nlohmann::json entry = {{"tag", row->tag()},
                                {"class", row->className()},
                                {"frame", frameJSON(row->frame())},
                                {"texts", texts}};
        if (!images.empty()) {
            entry["images"] = images;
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

}  // namespace

bool PlaceDetailsDriver::handles(const std::string& command) {
    return command == "details" || command == "gallery";
}

std::optional<bool> PlaceDetailsDriver::execute(const std::string& command, const std::string& rest,
                                                std::string* error) {
    if (!handles(command)) {
        return std::nullopt;
    }
    if (command == "details") {
        LXPlaceDetailsViewController* screen = detailsScreen();
        LXMapViewController* map =
            LXAppDelegate::shared() ? LXAppDelegate::shared()->viewController().get() : nullptr;
        if (rest != "next" && rest != "previous") {
            *error = "usage: details next|previous";
            return false;
        }
        if (!screen || !map || !map->detailViewShown()) {
            *error = "details: place details are not on show (tap-infowindow right opens them)";
            return false;
        }
        const auto& item = rest == "next" ? screen->nextItem() : screen->previousItem();
        auto button = item ? item->customButton() : nullptr;
        if (!button || button->isHidden() || !button->isEnabled()) {
            *error = "details: the " + rest + " arrow is " +
                     (button && button->isHidden() ? "hidden" : "disabled");
            return false;
        }
        button->simulateTap();
        return true;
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
