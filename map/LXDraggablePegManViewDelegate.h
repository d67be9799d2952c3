#pragma once
// What the street-level figure tells the view that holds it about a drag.
// Points are in the holder's coordinates, except endTouches's, which is in the
// map's. Main thread only.

#include "platform/coregraphics/CGGeometry.h"

class LXDraggablePegManViewDelegate {
public:
    virtual ~LXDraggablePegManViewDelegate() = default;

    virtual void beginTouches(CGPoint point) = 0;
    virtual void abortTouches() = 0;
    virtual void endTouches(CGPoint point) = 0;
};
