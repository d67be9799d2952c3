#include "core/ui/UIToolbar_additions.h"

#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UIView_additions.h"

void configureColourSchemeWithTranslucency(UIToolbar& toolbar, bool translucent) {
    toolbar.setTintColor(UIColor::whiteColor());
    toolbar.setBarStyle(UIBarStyle::BlackTranslucent);
    toolbar.setBarTintColor(UIColor::colorWithWhite(0.11, 1.0));
    toolbar.setBackgroundImage(imageWithColor(translucent ? UIColor::colorWithWhite(0.11, 0.85)
                                                          : UIColor::colorWithWhite(0.21, 1.0)),
                               UIBarPosition::Any, UIBarMetrics::Default);
    toolbar.setTranslucent(translucent);
    if (translucent) {
        blurForIOS8(toolbar);
    }
}
