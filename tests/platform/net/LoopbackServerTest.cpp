#include <gtest/gtest.h>

#include "tests/support/LoopbackServer.h"

namespace {

// The server's stop() reaches only a server that already runs: one stopped
// straight after start() must still end, and its thread with it.
TEST(LoopbackServerTest, RunsOnceStartedSoAnImmediateStopEnds) {
    for (int round = 0; round < 50; ++round) {
        LoopbackServer server;
        ASSERT_GT(server.start(), 0);
        ASSERT_TRUE(server.routes().is_running()) << "round " << round;
        server.stop();
        EXPECT_FALSE(server.routes().is_running());
    }
}

}  // namespace
