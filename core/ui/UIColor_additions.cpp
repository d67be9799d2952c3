#include "core/ui/UIColor_additions.h"

UIColor barButtonItemDefaultColour() {
    return UIColor::colorWithWhite(0.95, 1.0);
}

UIColor barButtonItemHighlightedColour() {
    return UIColor::colorWithWhite(0.45, 1.0);
}

UIColor barButtonItemDisabledColour() {
    return UIColor::colorWithWhite(0.275, 1.0);
}
