#pragma once
// The light grey bordered tile the help and what's-new screens stack on their
// scroll views. Main thread only.

#include "platform/uikit/UIView.h"

class LXGridTile : public UIView {
public:
    // Every tile has the same look, whatever its frame.
    LXGridTile() : LXGridTile(CGRectZero) {}
    explicit LXGridTile(const CGRect& frame);

    std::string className() const override { return "LXGridTile"; }
};
