/*
 * Gives every grid tile the same near-white fill and one-point light grey border.
 */
#include "tools/LXGridTile.h"

LXGridTile::LXGridTile(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::colorWithWhite(0.94));
    layer().borderColor = UIColor::colorWithWhite(0.8);
    layer().borderWidth = 1;
}
