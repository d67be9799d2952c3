#include "app/LXProcess.h"

#include "core/process/LXCoreProcess.h"
#include "map/LXMapViewController.h"

void LXResetProcessState() {
    LXResetCoreProcessState();
    LXMapViewController::resetFirstAppearance();
}
