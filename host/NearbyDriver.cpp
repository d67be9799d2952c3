#include "host/NearbyDriver.h"

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXRadarSearchViewController.h"

namespace {

nlohmann::json frameJSON(const CGRect& f) {
    return {f.origin.x, f.origin.y, f.size.width, f.size.height};
}

nlohmann::json coordinateJSON(CLLocationCoordinate2D c) {
    return {c.latitude, c.longitude};
}

LXRadarSearchViewController* frontNearbyScreen() {
    UIWindow* window = UIWindow::keyWindow();
    if (window == nullptr) {
        return nullptr;
    }
    for (UIViewController* controller : window->allViewControllers()) {
        if (auto* screen = dynamic_cast<LXRadarSearchViewController*>(controller)) {
            return screen;
        }
    }
    return nullptr;
}

nlohmann::json nearbyJSON(LXRadarSearchViewController& screen) {
    const MapVisibleRegion& region = screen.visibleRegion();
    const CoordinateBounds bounds = screen.searchBounds();
    const double width = screen.isViewLoaded() ? screen.view()->bounds().size.width : 0;
    nlohmann::json tiles = nlohmann::json::array();
    const auto& types = screen.radarTypes();
    const auto& views = screen.arrayOfTiles();
    for (size_t i = 0; i < views.size() && i < types.size(); ++i) {
        int lines = 0;
        for (const auto& sub : views[i]->subviews()) {
            if (const auto* label = dynamic_cast<const UILabel*>(sub.get())) {
                lines = label->numberOfLines();
            }
        }
        tiles.push_back({{"type", types[i][0]},
                         {"title", types[i][1]},
                         {"lines", lines},
                         {"frame", frameJSON(views[i]->frame())}});
    }
    const int loading = screen.loadingTileIndex();
    nlohmann::json doc = {
        {"shown", true},
        {"title", screen.title()},
        {"region",
         {{"nearLeft", coordinateJSON(region.nearLeft)},
          {"nearRight", coordinateJSON(region.nearRight)},
          {"farLeft", coordinateJSON(region.farLeft)},
          {"farRight", coordinateJSON(region.farRight)}}},
        {"searchBounds", {coordinateJSON(bounds.southWest()), coordinateJSON(bounds.northEast())}},
        {"width", width},
        {"columns", LXRadarSearchViewController::numberOfColumnsForWidth(width)},
        {"loading", loading >= 0 ? nlohmann::json(types[static_cast<size_t>(loading)][0]) : nlohmann::json()},
        {"tiles", tiles}};
    if (const auto& scroll = screen.scrollView()) {
        doc["contentSize"] = {scroll->contentSize().width, scroll->contentSize().height};
    }
    return doc;
}

}  // namespace

std::optional<nlohmann::json> NearbyDriver::dump(const std::string& what) {
    if (what != "nearby") {
        return std::nullopt;
    }
    LXRadarSearchViewController* screen = frontNearbyScreen();
    return screen ? nearbyJSON(*screen) : nlohmann::json{{"shown", false}};
}
