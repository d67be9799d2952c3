#include "core/ui/LXAppNavigation.h"

#include "platform/uikit/UIApplication.h"

LXAppNavigation* LXAppNavigation::current() {
    return dynamic_cast<LXAppNavigation*>(UIApplication::sharedApplication().delegate().get());
}
