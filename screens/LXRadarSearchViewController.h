#pragma once
// The nearby-search screen: a grid of 36 place types. A tap on a tile asks the
// page for places of that type within the part of the map that was visible
// when the screen opened; the answer becomes the current search, exactly as if
// the search screen had asked, and the screen closes with the first result
// selected on the map. The map screen presents it in a plain navigation
// controller from the map's nearby-search button.
//
// A search still running when the screen closes still delivers its results to
// the map; it closes the presentation only while this screen is the one the
// map screen presents, so a late answer never takes down a screen opened since.
//
// Main thread only.

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/ui/UIViewController_AlertNavControl.h"
#include "platform/mapview/CoordinateBounds.h"
#include "platform/mapview/MapProjection.h"
#include "platform/uikit/UIViewController.h"
#include "screens/LXRadarSearchViewControllerDelegate.h"

class UIButton;
class UIScrollView;

class LXRadarSearchViewController : public UIViewController, public LXErrorLayoutAdjusting {
public:
    static constexpr double kTileSide = 90;
    // Tags inside a tile.
    static constexpr int kIndicatorTag = 991;
    static constexpr int kImageTag = 992;
    static constexpr const char* kSearchEvent = "Radar Search Completed";

    // One place type: what the page is asked for, and its title's key.
    struct RadarType {
        const char* type;
        const char* titleKey;
    };
    static const std::array<RadarType, 36>& radarTypeTable();

    // `delegate`: the map screen that presents this one (held weakly).
    LXRadarSearchViewController(std::weak_ptr<LXRadarSearchViewControllerDelegate> delegate,
                                const MapVisibleRegion& visibleRegion);
    ~LXRadarSearchViewController() override;

    std::string className() const override { return "LXRadarSearchViewController"; }

    // --- UIKit ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    void layoutForErrorWithDelta(double delta) override;

    // A tile's button: the nearby search of the button's type.
    void buttonTapped(UIButton& button);
    // Asks the map screen to dismiss what it presents.
    void dismiss();

    // --- For tests and the host ---
    const MapVisibleRegion& visibleRegion() const { return m_visibleRegion; }
    // The bounds around the region's four corners: where every search of this screen looks.
    CoordinateBounds searchBounds() const;
    // Type and localised title, in table order.
    const std::vector<std::array<std::string, 2>>& radarTypes() const { return m_radarTypes; }
    const std::vector<std::shared_ptr<UIView>>& arrayOfTiles() const { return m_arrayOfTiles; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    // The tile whose indicator runs, or -1.
    int loadingTileIndex() const;
    // Whole columns of tiles in a view `width` points wide; never fewer than one.
    static int numberOfColumnsForWidth(double width);
    // Lines of a tile's title: its words (runs between white space), at most 2, at least 1.
    static int numberOfLinesForTitle(const std::string& title);

private:
    std::shared_ptr<UIView> newTileForRadarTypeAtIndex(size_t index);
    void setLoadingButton(UIButton* button);
    void layout();
    // Whether the map screen presents this screen (in its navigation controller) now.
    bool isPresentedByDelegate() const;
    void searchDidFinish(const nlohmann::json& results);

    std::weak_ptr<LXRadarSearchViewControllerDelegate> m_delegate;
    MapVisibleRegion m_visibleRegion;
    std::vector<std::array<std::string, 2>> m_radarTypes;
    std::vector<std::shared_ptr<UIView>> m_arrayOfTiles;
    std::shared_ptr<UIScrollView> m_scrollView;
};
