#pragma once
// Something drawn on a map view: markers, polylines, circles, tile layers.
// Overlays are owned through std::shared_ptr; setting the map adds the overlay
// to that view (which then keeps it alive) and a null map removes it. Main
// thread only.

#include <memory>
#include <string>

class MapView;

class MapOverlay : public std::enable_shared_from_this<MapOverlay> {
public:
    MapOverlay() = default;
    virtual ~MapOverlay() = default;
    MapOverlay(const MapOverlay&) = delete;
    MapOverlay& operator=(const MapOverlay&) = delete;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    // Higher draws above and is hit first.
    int zIndex() const { return m_zIndex; }
    void setZIndex(int zIndex);
    // Only tappable overlays reach the delegate's didTapOverlay.
    bool isTappable() const { return m_tappable; }
    void setTappable(bool tappable) { m_tappable = tappable; }

    MapView* map() const { return m_map; }
    // Moves the overlay to `map` (removing it from its old one); null removes
    // it. An overlay not owned by a shared_ptr cannot join a map: logged, ignored.
    void setMap(MapView* map);

protected:
    // Asks the map, if any, to draw again.
    void changed();

private:
    friend class MapView;

    std::string m_title;
    int m_zIndex = 0;
    bool m_tappable = false;
    MapView* m_map = nullptr;
};
