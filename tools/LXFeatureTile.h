#pragma once
// A tile that explains one feature and lays itself out for a width. Main
// thread only.

#include "tools/LXGridTile.h"

class LXFeatureTile : public LXGridTile {
public:
    using LXGridTile::LXGridTile;

    std::string className() const override { return "LXFeatureTile"; }

    // Places the tile's parts for `width` and returns the height they need;
    // the caller sets the tile's frame. A bare feature tile has no parts.
    virtual double layoutForWidth(double /*width*/) { return 0; }
};
