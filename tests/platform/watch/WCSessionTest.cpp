/*
 * Checks the phone side of the watch session against WatchSimulator, which plays the watch.
 * RecordingDelegate records each delegate call as a line of text and answers messages with the
 * replies a case gives it. The fixture resets the default session before and after each test. Its
 * activate and send helpers drain the event loop so callbacks have run before the test looks. The
 * tests cover support and activation by device, the order of state change calls, reply and payload
 * rules for dictionary messages, a nesting bound on messages, and delivery and errors for raw
 * data.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/JSONNesting.h"
#include "platform/watch/WCSession.h"
#include "platform/watch/WatchSimulator.h"
#include "tests/support/WayfelTest.h"

namespace {

class RecordingDelegate : public WCSessionDelegate {
public:
    std::vector<std::string> events;
    // What the phone answers each message with; none leaves it unanswered.
    std::vector<nlohmann::json> replies;

    void sessionActivationDidCompleteWithState(WCSession&, WCSessionActivationState state,
                                               const std::optional<WCError>&) override {
        events.push_back("activated " + std::to_string(static_cast<int>(state)));
    }
    // Calls reply for every configured answer in order, so a case can give several and check that
    // only the first reaches the watch.
    void sessionDidReceiveMessage(WCSession&, const nlohmann::json& message,
                                  std::function<void(const nlohmann::json&)> reply) override {
        events.push_back("message " + message.dump());
        for (const auto& answer : replies) {
            reply(answer);
        }
    }
    void sessionWatchStateDidChange(WCSession&) override { events.push_back("watch state"); }
    void sessionReachabilityDidChange(WCSession&) override { events.push_back("reachability"); }
};

class WCSessionTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        // A fresh default session, so one test's delegate and activation state cannot leak into
        // the next; TearDown does the same on the way out.
        WCSession::resetDefaultSession();
    }
    void TearDown() override {
        WCSession::resetDefaultSession();
        WayfelTest::TearDown();
    }
    std::shared_ptr<RecordingDelegate> activate() {
        auto delegate = std::make_shared<RecordingDelegate>();
        WCSession::defaultSession().setDelegate(delegate);
        WCSession::defaultSession().activateSession();
        // Activation completes on the loop, so the delegate's activation line exists only after
        // the loop is drained.
        loop().runUntilIdle();
        return delegate;
    }

    // What the watch heard back from one message.
    struct Outcome {
        std::vector<nlohmann::json> replies;
        std::vector<int> errors;
    };
    // The callbacks capture outcome by reference. The loop is drained before returning, so they
    // have run while outcome is still alive.
    Outcome send(const nlohmann::json& message) {
        Outcome outcome;
        WatchSimulator::shared().sendMessage(
            message, [&](const nlohmann::json& r) { outcome.replies.push_back(r); },
            [&](const WCError& e) { outcome.errors.push_back(e.code); });
        loop().runUntilIdle();
        return outcome;
    }
};

TEST_F(WCSessionTest, PhonesSupportSessionsTabletsDoNotAndNothingShowsBeforeActivation) {
    EXPECT_TRUE(WCSession::isSupported());
    WCSession& session = WCSession::defaultSession();
    // Before activation the session reports neither paired nor reachable.
    EXPECT_FALSE(session.isPaired());
    EXPECT_FALSE(session.isReachable());
    auto delegate = activate();
    // The activation state is recorded as its integer value.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"activated 2"}));
    EXPECT_TRUE(session.isPaired() && session.isWatchAppInstalled() && session.isReachable());

    // On a tablet sessions are not supported, and activateSession leaves the state NotActivated.
    changeDevice([](DeviceProfile& d) { d.idiom = DeviceIdiom::Pad; });
    WCSession::resetDefaultSession();
    EXPECT_FALSE(WCSession::isSupported());
    WCSession::defaultSession().setDelegate(delegate);
    WCSession::defaultSession().activateSession();
    EXPECT_EQ(WCSession::defaultSession().activationState(), WCSessionActivationState::NotActivated);
    // The simulator can force support on regardless of the device idiom.
    WatchSimulator::shared().setSupported(true);
    EXPECT_TRUE(WCSession::isSupported());
}

TEST_F(WCSessionTest, TheWatchsStateChangesReachTheDelegateInOrder) {
    auto delegate = activate();
    delegate->events.clear();
    WatchSimulator& watch = WatchSimulator::shared();
    watch.setReachable(false);
    watch.setReachable(false);  // no change, no call
    watch.setReachable(true);
    watch.setWatchAppInstalled(false);  // also out of reach
    watch.setPaired(false);             // still out of reach
    loop().runUntilIdle();
    // false gives reachability, the repeated false gives nothing, and true gives reachability
    // again. Removing the watch app gives watch state plus reachability, since the watch leaves
    // reach. Unpairing gives only watch state because the watch is already out of reach.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"reachability", "reachability", "watch state",
                                                          "reachability", "watch state"}));
    EXPECT_FALSE(WCSession::defaultSession().isReachable());
}

TEST_F(WCSessionTest, AMessageGetsTheFirstReplyOnlyAndOnlyWhatAPropertyListCanCarry) {
    auto delegate = activate();
    struct Case {
        const char* what;
        nlohmann::json message;
        std::vector<nlohmann::json> phoneReplies;
        bool reachable;
        std::vector<nlohmann::json> replies;
        std::vector<int> errors;
    };
    const nlohmann::json ok = {{"ok", true}};
    // Messages and replies must fit a property list. A null anywhere, or a reply that is an array
    // rather than a dictionary, gives PayloadUnsupportedTypes and no reply. An unreachable watch
    // gives NotReachable, and because that case comes last, reachability stays off until it is set
    // back below.
    const Case cases[] = {
        {"first reply wins", {{"a", 1}}, {ok, {{"ok", false}}}, true, {ok}, {}},
        {"a null in the reply",
         {{"a", 1}},
         {{{"x", nullptr}}},
         true,
         {},
         {WCErrorCodePayloadUnsupportedTypes}},
        {"a reply that is no dictionary",
         {{"a", 1}},
         {nlohmann::json::array()},
         true,
         {},
         {WCErrorCodePayloadUnsupportedTypes}},
        {"a null in the message", {{"a", nullptr}}, {ok}, true, {}, {WCErrorCodePayloadUnsupportedTypes}},
        {"out of reach", {{"a", 1}}, {ok}, false, {}, {WCErrorCodeNotReachable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delegate->replies = c.phoneReplies;
        WatchSimulator::shared().setReachable(c.reachable);
        Outcome outcome = send(c.message);
        EXPECT_EQ(outcome.replies, c.replies);
        EXPECT_EQ(outcome.errors, c.errors);
    }
    // A phone that never replies: the watch gives up.
    WatchSimulator::shared().setReachable(true);
    delegate->replies.clear();
    Outcome silent;
    WatchSimulator::shared().sendMessage(
        {{"a", 1}}, [&](const nlohmann::json& r) { silent.replies.push_back(r); },
        [&](const WCError& e) { silent.errors.push_back(e.code); });
    // With no reply the watch gives up once the loop advances by 200 and reports a single reply
    // failed error.
    loop().advance(200);
    EXPECT_EQ(silent.errors, (std::vector<int>{WCErrorCodeMessageReplyFailed}));
}

// A message is outside input: nested past the bound it is refused, however deep, never walked into.
TEST_F(WCSessionTest, AMessageNestedPastTheBoundIsRefused) {
    auto delegate = activate();
    const nlohmann::json ok = {{"ok", true}};
    delegate->replies = {ok};
    // nested(n) wraps n-1 arrays in one object, so its depth is n counting the object; n must be
    // at least 1.
    auto nested = [](size_t levels) {
        std::string arrays = std::string(levels - 1, '[') + std::string(levels - 1, ']');
        return nlohmann::json::parse("{\"a\":" + arrays + "}");
    };
    // A message nested exactly kMaxNesting deep is accepted and answered.
    EXPECT_EQ(send(nested(kMaxNesting)).replies, std::vector<nlohmann::json>{ok});
    // One level over the bound and a far deeper message are both refused with the same error, and
    // the phone never replies.
    for (size_t levels : {kMaxNesting + 1, size_t{30000}}) {
        SCOPED_TRACE(levels);
        Outcome outcome = send(nested(levels));
        EXPECT_TRUE(outcome.replies.empty());
        EXPECT_EQ(outcome.errors, std::vector<int>{WCErrorCodePayloadUnsupportedTypes});
    }
}

TEST_F(WCSessionTest, MessageDataReachesTheWatchOrComesBackAsAnError) {
    WCSession& session = WCSession::defaultSession();
    std::vector<std::string> outcomes;
    // Uses the session before any delegate is set, so the first send happens before activation.
    auto sendData = [&](const std::string& data) {
        session.sendMessageData(
            data, [&](const std::string&) { outcomes.push_back("delivered"); },
            [&](const WCError& e) { outcomes.push_back("error " + std::to_string(e.code)); });
        loop().runUntilIdle();
    };
    sendData("before activation");
    activate();
    sendData("one");
    WatchSimulator::shared().setReachable(false);
    sendData("two");
    WatchSimulator::shared().setReachable(true);
    sendData(std::string(WCSession::kMaximumPayloadSize + 1, 'x'));
    // One entry per send, in call order: an error before activation, delivery, an error while
    // unreachable, and an error for a payload one byte over kMaximumPayloadSize.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"error 7004", "delivered", "error 7007", "error 7009"}));
    // Only the successful send reaches the watch.
    EXPECT_EQ(WatchSimulator::shared().receivedData(), (std::vector<std::string>{"one"}));
}

}  // namespace
