#include "core/ui/UINavigationBar_additions.h"

#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UIView_additions.h"

void configureColourSchemeWithTranslucency(UINavigationBar& bar, bool translucent) {
    bar.setTintColor(UIColor::whiteColor());
    bar.setBarStyle(UIBarStyle::BlackTranslucent);
    bar.setBarTintColor(UIColor::colorWithWhite(0.11, 1.0));
    auto background = imageWithColor(translucent ? UIColor::colorWithWhite(0.11, 0.85)
                                                 : UIColor::colorWithWhite(0.21, 1.0));
    bar.setBackgroundImage(background, UIBarMetrics::Default);
    bar.setBackgroundImage(background, UIBarMetrics::Compact);
    bar.setTranslucent(translucent);
    UIBarTitleTextAttributes attributes;
    attributes.color = UIColor::colorWithWhite(0.95, 1.0);
    attributes.shadowColor = UIColor::clearColor();
    attributes.font = appWideDefaultFontWithSize(18);
    bar.setTitleTextAttributes(attributes);
    if (translucent) {
        blurForIOS8NavigationBar(bar);
    }
}
