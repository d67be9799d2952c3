// What a screen shows as a sheet: the navigation controller it presents and
// the screens in it.
#pragma once

#include "platform/uikit/UINavigationController.h"

// The navigation controller `over` presents, or null.
inline UINavigationController* presentedSheet(UIViewController& over) {
    return dynamic_cast<UINavigationController*>(over.presentedViewController());
}

// The root of the sheet `over` presents when it is a T, else null.
template <class T>
T* presentedSheetRoot(UIViewController& over) {
    UINavigationController* sheet = presentedSheet(over);
    return sheet && !sheet->viewControllers().empty()
               ? dynamic_cast<T*>(sheet->viewControllers().front().get())
               : nullptr;
}

// The top screen of the sheet `over` presents when it is a T, else null.
template <class T>
T* presentedSheetTop(UIViewController& over) {
    UINavigationController* sheet = presentedSheet(over);
    return sheet ? dynamic_cast<T*>(sheet->topViewController()) : nullptr;
}
