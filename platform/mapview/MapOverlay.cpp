/*
 * setMap moves an overlay between views: it detaches from the old view, then hands a shared_ptr to
 * the new one. changed asks an attached view to redraw and does nothing when there is none.
 */
#include "platform/mapview/MapOverlay.h"

#include <utility>

#include "platform/log/Log.h"
#include "platform/mapview/MapView.h"

void MapOverlay::setTitle(std::string title) {
    m_title = std::move(title);
    changed();
}

void MapOverlay::setZIndex(int zIndex) {
    m_zIndex = zIndex;
    changed();
}

void MapOverlay::setMap(MapView* map) {
    // Setting the same map is a no-op, so it never detaches and reattaches.
    if (map == m_map) {
        return;
    }
    // The lock gives null when no shared_ptr owns this overlay, and attaching then is refused.
    std::shared_ptr<MapOverlay> self = weak_from_this().lock();
    if (map != nullptr && self == nullptr) {
        LXLog("map overlay \"{}\" is not owned by a shared_ptr; not added", m_title);
        return;
    }
    if (m_map != nullptr) {
        // The old view lets go before the new one takes ownership of the shared_ptr.
        m_map->detachOverlay(this);
    }
    if (map != nullptr) {
        map->attachOverlay(std::move(self));
    }
}

void MapOverlay::changed() {
    if (m_map != nullptr) {
        m_map->setNeedsDisplay();
    }
}
