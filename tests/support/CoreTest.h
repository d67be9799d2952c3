#pragma once
// Base fixture for core's suites: WayfelTest whose process also holds core's
// services, so each test starts and ends without them, and relaunch() and
// endProcess() drop them with the platform's singletons.

#include "core/process/LXCoreProcess.h"
#include "tests/support/WayfelTest.h"

class CoreTest : public WayfelTest {
protected:
    void endProcess() override { LXResetCoreProcessState(); }
};
