#pragma once
// Base fixture for core's suites: WayfelTest with every core service (and the
// platform's process singletons) dropped before and after each test.
// endProcess() does the same mid-test, as when the app quits; relaunch()
// keeps its meaning (files stay, everything in memory goes).

#include "core/process/LXCoreProcess.h"
#include "tests/support/WayfelTest.h"

class CoreTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        endProcess();
    }
    void TearDown() override {
        endProcess();
        WayfelTest::TearDown();
    }
    static void endProcess() { LXResetCoreProcessState(); }
};
