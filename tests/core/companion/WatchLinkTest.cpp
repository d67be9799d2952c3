/*
 * Drives the phone-side watch link through its shared manager, either by passing watch messages to
 * handleMessage directly or by sending them through the simulated watch session. The link asks the
 * page by adding JavaScript scripts, and the tests answer those scripts by pulling out each
 * script's ten-digit block code. The fixture resets the default session and the shared manager
 * around every test, so each case starts with a new link. It also records how many page scripts
 * existed at the start, so pageAsked can tell whether a request reached the page. The cases cover
 * the reply shape for each request type, location errors, trimming of results, UTF-16 splitting of
 * retrieved data, expiry of stored directions, and requests from the watch and the phone running
 * side by side.
 */
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/companion/LXPhoneWatchCommunicationManager.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapGeometry.h"
#include "platform/uikit/UTF16.h"
#include "platform/watch/WatchSimulator.h"
#include "tests/core/web/BridgeTestSupport.h"

namespace {

using Manager = LXPhoneWatchCommunicationManager;
using json = nlohmann::json;

// The position the location simulator delivers. The directions script must carry it to six
// decimals, and the bounds check measures distances from it.
constexpr CLLocationCoordinate2D kHere{51.5113, -0.1171};

// The type is written last, so it overwrites any type key already present in fields.
json request(const char* type, json fields = json::object()) {
    fields[Manager::kRequestTypeKey] = type;
    return fields;
}

// Every place has a null bounds member, so the tests can see withoutNulls drop it: place 7 comes
// back with only title and position.
json places(size_t count) {
    json out = json::array();
    for (size_t i = 0; i < count; ++i) {
        out.push_back(
            {{"title", "Place " + std::to_string(i)}, {"position", "51.5,-0.12"}, {"bounds", nullptr}});
    }
    return out;
}

class WatchLinkTest : public BridgeTestBase {
protected:
    // Resetting both the session and the shared manager keeps state from an earlier test from
    // leaking in. pageReady runs before the baseline is taken, so scripts from page setup are not
    // counted as the link asking the page.
    void SetUp() override {
        BridgeTestBase::SetUp();
        WCSession::resetDefaultSession();
        Manager::resetSharedManager();
        NSProcessInfo::setSeed(7);
        pageReady();
        m_scriptsAtStart = page().scripts.size();
    }
    void TearDown() override {
        Manager::resetSharedManager();
        WCSession::resetDefaultSession();
        BridgeTestBase::TearDown();
    }

    // Dereferences without a null check, which holds only on a phone profile; the last test shows
    // sharedManager is null on a pad.
    Manager& link() { return *Manager::sharedManager(); }

    // Draining the loop lets the manager see the status and the optional fix before any request
    // arrives. With withFix false, even authorised cases have no position, which the second test
    // expects to give the location-unknown text.
    void locate(CLAuthorizationStatus status, bool withFix) {
        LocationSimulator::shared().setAuthorizationStatus(status);
        if (withFix) {
            LocationSimulator::shared().deliverLocation(CLLocation(kHere.latitude, kHere.longitude));
        }
        loop().runUntilIdle();
    }

    // Every reply the watch link gives to one request, as it gives them.
    std::shared_ptr<std::vector<json>> ask(const json& message) {
        // The link may reply only after the page answers, so replies collect in a shared vector
        // that outlives this call and can be checked again after answerJSON.
        auto replies = std::make_shared<std::vector<json>>();
        link().handleMessage(message, [replies](const json& reply) { replies->push_back(reply); });
        loop().runUntilIdle();
        return replies;
    }

    // The block code of the newest script that starts with `function`.
    std::string codeOfLatest(const std::string& function) {
        const auto& scripts = page().scripts;
        // Searches from the newest script backwards, so when several scripts share a prefix the
        // most recent pending request is the one answered.
        for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) {
            if (it->rfind(function, 0) == 0) {
                static const std::regex blockCode("[0-9]{10}");
                std::string code;
                // Keeps the last ten-digit run in the script, so the block code must come after
                // any other ten-digit number the script carries.
                for (std::sregex_iterator m(it->begin(), it->end(), blockCode), end; m != end; ++m) {
                    code = m->str();
                }
                return code;
            }
        }
        // Records a failure but returns an empty code rather than aborting, so the test goes on to
        // report its other checks.
        ADD_FAILURE() << "no " << function << " script";
        return {};
    }
    void answerJSON(const std::string& code, const json& result) {
        // The result travels as URL-encoded JSON text with a SUCCESS status. Draining the loop
        // delivers the link's reply to the watch before the caller checks it.
        answer(code, "SUCCESS", urlEncodeUsingEncoding(result.dump()));
        loop().runUntilIdle();
    }

    // Whether the watch link has asked the page anything.
    bool pageAsked() { return page().scripts.size() > m_scriptsAtStart; }

    static json unknownError() {
        // Success false plus the localised unknown-error text and no other keys; every malformed
        // request in the first test must produce exactly this object.
        return {{Manager::kSuccessKey, false},
                {Manager::kLocalisedErrorStringKey, NSLocalizedString("ERROR_NOTICE_TEXT_UNKNOWN_ERROR")}};
    }

private:
    size_t m_scriptsAtStart = 0;
};

TEST_F(WatchLinkTest, EachRequestTypeIsAnsweredOnceAndValuesOfTheWrongTypeGetTheErrorReply) {
    // A fix is supplied first so that location errors cannot hide the type and field checks below.
    locate(CLAuthorizationStatus::AuthorizedAlways, true);
    struct Case {
        const char* what;
        json message;
        json reply;
    };
    // A ping succeeds and an unknown or mistyped request gets the unknown-error reply. A retrieval
    // for an identifier nothing is stored under replies with an empty object, not an error.
    const Case cases[] = {
        {"ping", request(Manager::kRequestTypePing), {{Manager::kSuccessKey, true}}},
        {"no type", json::object(), unknownError()},
        {"a type that is no text", {{Manager::kRequestTypeKey, 3}}, unknownError()},
        {"an unknown type", request("LXWCCRequestTypeTeleport"), unknownError()},
        {"not a dictionary", json::array({Manager::kRequestTypePing}), unknownError()},
        {"nearby search for a number",
         request(Manager::kRequestTypeNearbySearch, {{Manager::kSearchQueryKey, 5}}), unknownError()},
        {"voice search without text", request(Manager::kRequestTypeVoiceSearch), unknownError()},
        {"details for a null key",
         request(Manager::kRequestTypePlaceDetails, {{Manager::kSearchQueryKey, nullptr}}), unknownError()},
        {"directions in a list of modes",
         request(Manager::kRequestTypeDirectionsRequest, {{Manager::kDirectionsDestinationKey, "Quillgate"},
                                                          {Manager::kDirectionsModeKey, {"WALKING"}}}),
         unknownError()},
        {"retrieval by number", request(Manager::kRequestTypeDataRetrieval, {{Manager::kRequestUIDKey, 4}}),
         unknownError()},
        {"retrieval of nothing kept",
         request(Manager::kRequestTypeDataRetrieval, {{Manager::kRequestUIDKey, "A-1-1"}}), json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto replies = ask(c.message);
        // Asserting the size first stops the case before front() is read from an empty vector.
        ASSERT_EQ(replies->size(), 1u);
        EXPECT_EQ(replies->front(), c.reply);
    }
    // None of these requests needs the page, so the script count stays at its baseline.
    EXPECT_FALSE(pageAsked()) << "none of these asks the page";
}

TEST_F(WatchLinkTest, WithoutAUsablePositionEveryLocalRequestSaysWhyAndTheSpokenSearchToo) {
    struct Case {
        CLAuthorizationStatus status;
        bool fix;
        const char* text;
        bool notDetermined;
    };
    // Only NotDetermined adds the access-not-determined flag. Restricted and Denied get their
    // watch-specific texts even though a fix was delivered, and authorised statuses without a fix
    // get the location-unknown text.
    const Case cases[] = {
        {CLAuthorizationStatus::NotDetermined, false,
         "ERROR_NOTICE_TEXT_LOCATION_ACCESS_NOT_DETERMINED_FROM_WATCH", true},
        {CLAuthorizationStatus::Restricted, true, "ERROR_NOTICE_TEXT_LOCATION_RESTRICTED_FROM_WATCH", false},
        {CLAuthorizationStatus::Denied, true, "ERROR_NOTICE_TEXT_LOCATION_DENIED_FROM_WATCH", false},
        {CLAuthorizationStatus::AuthorizedAlways, false, "ERROR_NOTICE_TEXT_LOCATION_UNKNOWN", false},
        {CLAuthorizationStatus::AuthorizedWhenInUse, false, "ERROR_NOTICE_TEXT_LOCATION_UNKNOWN", false},
    };
    const json requests[] = {
        request(Manager::kRequestTypeNearbySearch, {{Manager::kSearchQueryKey, "cafe"}}),
        request(Manager::kRequestTypeVoiceSearch, {{Manager::kSearchQueryKey, "coffee"}}),
        request(Manager::kRequestTypeDirectionsRequest, {{Manager::kDirectionsDestinationKey, "Quillgate"},
                                                         {Manager::kDirectionsModeKey, "WALKING"}}),
    };
    for (const Case& c : cases) {
        // Clears the previous case's status and fix, so a position delivered earlier cannot
        // satisfy a later no-fix case.
        LocationSimulator::reset();
        locate(c.status, c.fix);
        for (const json& message : requests) {
            SCOPED_TRACE(std::string(c.text) + " " + message.dump());
            json expected = {{Manager::kSuccessKey, false},
                             {Manager::kLocalisedErrorStringKey, NSLocalizedString(c.text)}};
            if (c.notDetermined) {
                expected[Manager::kLocationAccessNotDeterminedKey] = true;
            }
            auto replies = ask(message);
            ASSERT_EQ(replies->size(), 1u);
            EXPECT_EQ(replies->front(), expected);
        }
    }
    EXPECT_FALSE(pageAsked()) << "the page is not asked without a position";
}

TEST_F(WatchLinkTest, ANearbySearchSendsTheFirstEightPlacesASpokenSearchAllOfThemAndNeitherSendsNulls) {
    locate(CLAuthorizationStatus::AuthorizedAlways, true);
    auto nearby = ask(request(Manager::kRequestTypeNearbySearch, {{Manager::kSearchQueryKey, "cafe"}}));
    // The nearby search reaches the page as a radarSearchWithBounds call whose first argument is
    // the query in single quotes.
    std::string radar = page().scripts.back();
    EXPECT_EQ(radar.rfind("radarSearchWithBounds('cafe', ", 0), 0u) << radar;
    // Both searches get twenty places. The nearby reply keeps only the first eight, while the
    // spoken search passes all twenty through.
    answerJSON(codeOfLatest("radarSearchWithBounds"), places(20));
    auto voice = ask(request(Manager::kRequestTypeVoiceSearch, {{Manager::kSearchQueryKey, "coffee"}}));
    answerJSON(codeOfLatest("textSearchWithBounds"), places(20));

    ASSERT_EQ(nearby->size(), 1u);
    ASSERT_EQ(voice->size(), 1u);
    EXPECT_EQ(nearby->front()[Manager::kSearchResultsKey].size(), 8u);
    EXPECT_EQ(voice->front()[Manager::kSearchResultsKey].size(), 20u);
    // Index 7 is the last place kept, and its null bounds member has been removed.
    EXPECT_EQ(nearby->front()[Manager::kSearchResultsKey][7],
              (json{{"title", "Place 7"}, {"position", "51.5,-0.12"}}));
    EXPECT_TRUE(nearby->front()[Manager::kSuccessKey].get<bool>());

    // Square bounds: 2000 m (nearby) and 1000 m (spoken) each way from the position.
    CoordinateBounds square = Manager::coordinateBoundsWithCentre(kHere, 2000);
    // Each check moves along one axis only, latitude to the north-east corner or longitude to the
    // south-west corner, and expects about 2000 m within 1 m.
    EXPECT_NEAR(MapGeometryDistance(kHere, {square.northEast().latitude, kHere.longitude}), 2000, 1);
    EXPECT_NEAR(MapGeometryDistance(kHere, {kHere.latitude, square.southWest().longitude}), 2000, 1);
    // Nulls go at every depth: a null array element is removed, an object holding only a null
    // becomes {}, and a top-level key whose value is null disappears.
    EXPECT_EQ(Manager::withoutNulls(json::parse(R"({"a":[1,null,{"b":null}],"c":null})")),
              json::parse(R"({"a":[1,{}]})"));
}

TEST_F(WatchLinkTest, DataPartsHoldAtMost3000UTF16UnitsAndNeverSplitACharacter) {
    const std::string grin = "\xF0\x9F\x98\x80";  // two UTF-16 units
    struct Case {
        const char* what;
        std::string text;
        std::vector<size_t> lengths;  // in UTF-16 units
    };
    // With 2999 units before the two-unit pair, the pair would cross unit 3000, so the first part
    // stops at 2999 and the pair plus "b" form a part of 3. With 2998 units before it, the pair
    // ends exactly at 3000 and fits. Each two-byte character is one UTF-16 unit, so 3001 of them
    // split as 3000 and 1.
    const Case cases[] = {
        {"2999", std::string(2999, 'a'), {2999}},
        {"3000", std::string(3000, 'a'), {3000}},
        {"3001", std::string(3001, 'a'), {3000, 1}},
        {"6500", std::string(6500, 'a'), {3000, 3000, 500}},
        {"a pair across 3000", std::string(2999, 'a') + grin + "b", {2999, 3}},
        {"a pair ending at 3000", std::string(2998, 'a') + grin + "b", {3000, 1}},
        {"two-byte characters count once",
         [] {
             std::string s;
             for (int i = 0; i < 3001; ++i) {
                 s += "\xC3\xA9";
             }
             return s;
         }(),
         {3000, 1}},
        {"a stray byte is replaced", std::string("a\xFF"), {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> parts = Manager::dataPartsOfText(c.text);
        std::vector<size_t> lengths;
        std::string joined;
        for (const auto& part : parts) {
            lengths.push_back(utf16Length(part));
            joined += part;
        }
        EXPECT_EQ(lengths, c.lengths);
        // Joined parts equal the input only when no byte was replaced, so the case that ends in
        // 0xFF skips the round-trip check.
        if (c.text.back() != '\xFF') {
            EXPECT_EQ(joined, c.text);
        }
    }
}

TEST_F(WatchLinkTest, DirectionsAreKeptFetchedInNumberedPartsAndGoneSoonAfterTheFirstFetch) {
    locate(CLAuthorizationStatus::AuthorizedAlways, true);
    WatchSimulator& watch = WatchSimulator::shared();
    // Creating the shared manager up front lets its session become reachable from the simulated
    // watch before the first message is sent.
    link();
    loop().runUntilIdle();
    std::vector<json> replies;
    auto send = [&](const json& message) {
        // Messages go through the watch simulator, so replies arrive the way the watch would
        // receive them; no error handler is passed.
        watch.sendMessage(
            message, [&](const json& r) { replies.push_back(r); }, nullptr);
        loop().runUntilIdle();
    };
    send(request(Manager::kRequestTypeDirectionsRequest, {{Manager::kDirectionsDestinationKey, "Quillgate"},
                                                          {Manager::kDirectionsModeKey, "WALKING"}}));
    EXPECT_EQ(
        page().scripts.back().rfind(R"(requestDirections("51.511300,-0.117100", "Quillgate", "WALKING", )"
                                    R"(false, false, null, null, )",
                                    0),
        0u)
        << page().scripts.back();
    // One route whose text is long enough for three parts, with a character on a part's edge.
    json routes =
        json::array({{{"summary", std::string(2986, 's') + "\xF0\x9F\x98\x80" + std::string(4000, 't')},
                      {"warnings", json::array()}}});
    answerJSON(codeOfLatest("requestDirections"), routes);
    // The directions reply carries a UID under which the routes are kept, rather than the routes
    // themselves.
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0][Manager::kSuccessKey].get<bool>());
    const std::string uid = replies[0][Manager::kRequestUIDKey];
    EXPECT_EQ(link().retrievableIdentifiers(), std::vector<std::string>{uid});

    send(request(Manager::kRequestTypeDataRetrieval, {{Manager::kRequestUIDKey, uid}}));
    // A retrieval replies with an empty object and sends the stored routes separately as data
    // parts.
    EXPECT_EQ(replies.back(), json::object());
    ASSERT_EQ(watch.receivedData().size(), 3u);
    std::string joined;
    for (size_t i = 0; i < 3; ++i) {
        // Each part carries the UID, a zero-based part number and the total, and concatenating the
        // content fields in order rebuilds the routes JSON.
        json part = json::parse(watch.receivedData()[i]);
        EXPECT_EQ(part[Manager::kRequestUIDKey], uid);
        EXPECT_EQ(part[Manager::kPartNumberKey], i);
        EXPECT_EQ(part[Manager::kTotalPartsKey], 3);
        joined += part[Manager::kContentKey].get<std::string>();
    }
    EXPECT_EQ(json::parse(joined), routes);

    // The watch may ask again for a lost part within 5 s of the first fetch, not later.
    loop().advance(4);
    // At 4 s a second fetch resends all three parts, taking the count from 3 to 6. At 6 s nothing
    // more is sent and the identifier has been dropped.
    send(request(Manager::kRequestTypeDataRetrieval, {{Manager::kRequestUIDKey, uid}}));
    EXPECT_EQ(watch.receivedData().size(), 6u);
    loop().advance(2);
    send(request(Manager::kRequestTypeDataRetrieval, {{Manager::kRequestUIDKey, uid}}));
    EXPECT_EQ(watch.receivedData().size(), 6u);
    EXPECT_TRUE(link().retrievableIdentifiers().empty());
}

TEST_F(WatchLinkTest, AnswersTheWatchNeverFetchesExpireAndDirectionsWithoutRoutesAreAnError) {
    locate(CLAuthorizationStatus::AuthorizedAlways, true);
    const json directions = request(
        Manager::kRequestTypeDirectionsRequest,
        {{Manager::kDirectionsDestinationKey, "Quillgate"}, {Manager::kDirectionsModeKey, "DRIVING"}});
    auto first = ask(directions);
    answerJSON(codeOfLatest("requestDirections"), json::array({{{"summary", "A1"}}}));
    ASSERT_EQ(first->size(), 1u);
    auto second = ask(directions);
    // An empty route list gets the unknown-error reply and stores nothing, so only the first
    // answer's identifier remains.
    answerJSON(codeOfLatest("requestDirections"), json::array());
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ(second->front(), unknownError());
    EXPECT_EQ(link().retrievableIdentifiers().size(), 1u);

    // A stored answer the watch never fetches lasts kUnfetchedLifetime seconds: it is still
    // present one second before that and gone one second after.
    loop().advance(Manager::kUnfetchedLifetime - 1);
    EXPECT_EQ(link().retrievableIdentifiers().size(), 1u);
    loop().advance(2);
    EXPECT_TRUE(link().retrievableIdentifiers().empty());
}

TEST_F(WatchLinkTest, AWatchRequestAndAPhoneRequestOfTheSameKindAreBothAnswered) {
    locate(CLAuthorizationStatus::AuthorizedAlways, true);
    struct Case {
        const char* script;
        json watchRequest;
        std::function<void(LXBridgeCompletion)> phoneRequest;
        json answer;
    };
    const CoordinateBounds bounds({51.5, -0.13}, {51.52, -0.11});
    const Case cases[] = {
        {"radarSearchWithBounds",
         request(Manager::kRequestTypeNearbySearch, {{Manager::kSearchQueryKey, "bar"}}),
         [&](LXBridgeCompletion done) { bridge().radarSearchWithType("cafe", bounds, done); }, places(2)},
        {"textSearchWithBounds",
         request(Manager::kRequestTypeVoiceSearch, {{Manager::kSearchQueryKey, "tea"}}),
         [&](LXBridgeCompletion done) { bridge().searchWithQuery("coffee", bounds, done); }, places(2)},
        {"requestDirections",
         request(Manager::kRequestTypeDirectionsRequest, {{Manager::kDirectionsDestinationKey, "Quillgate"},
                                                          {Manager::kDirectionsModeKey, "WALKING"}}),
         [&](LXBridgeCompletion done) {
             bridge().requestDirectionsFrom("a", "b", "DRIVING", false, false, std::nullopt, std::nullopt,
                                            done);
         },
         json::array({{{"summary", "A1"}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Phone first, then the watch, then the phone again: the phone's newer
        // request supersedes only its own older one, never the watch's.
        Outcome olderPhone, newerPhone;
        // Answers arrive out of order on purpose: first the watch's, then the newer phone
        // request's, then the older one's. The newer phone completion must run while the older one
        // is not called, and the watch still gets exactly one reply.
        c.phoneRequest(olderPhone.completion());
        const std::string olderCode = codeOfLatest(c.script);
        auto watchReplies = ask(c.watchRequest);
        const std::string watchCode = codeOfLatest(c.script);
        c.phoneRequest(newerPhone.completion());
        const std::string newerCode = codeOfLatest(c.script);
        answerJSON(watchCode, c.answer);
        answerJSON(newerCode, c.answer);
        answerJSON(olderCode, c.answer);
        // A second answer to the watch's request changes nothing.
        answerJSON(watchCode, c.answer);
        EXPECT_EQ(watchReplies->size(), 1u);
        EXPECT_TRUE(watchReplies->front()[Manager::kSuccessKey].get<bool>()) << watchReplies->front().dump();
        EXPECT_GE(newerPhone.calls, 1);
        EXPECT_EQ(olderPhone.calls, 0);
    }
    // A page that never answers still gets the watch an answer, once.
    auto unanswered = ask(request(Manager::kRequestTypePlaceDetails, {{Manager::kSearchQueryKey, "WPKabc"}}));
    // Once kAnswerTimeout passes with the place-details script unanswered, the link replies to the
    // watch with success false.
    loop().advance(LXJavascriptBridge::kAnswerTimeout + 1);
    ASSERT_EQ(unanswered->size(), 1u);
    EXPECT_FALSE(unanswered->front()[Manager::kSuccessKey].get<bool>());
}

TEST_F(WatchLinkTest, TheLinkExistsOnPhonesOnlyAndHearsTheWatchThroughItsSession) {
    Manager* phone = Manager::sharedManager();
    ASSERT_NE(phone, nullptr);
    // The manager is compared by address with its session's delegate, after an upcast to the
    // delegate interface.
    EXPECT_EQ(phone->session()->delegate().get(), static_cast<WCSessionDelegate*>(phone));
    EXPECT_EQ(phone->session()->activationState(), WCSessionActivationState::Activated);
    Log::clear();
    // Making the watch unreachable causes a state change that the link logs as a connection-status
    // line with 1/0 flags.
    WatchSimulator::shared().setReachable(false);
    loop().runUntilIdle();
    EXPECT_TRUE(Log::contains("Connection Status: |Paired: 1|Watch App Installed: 1|Reachable: 0|"));

    // Both are reset before the device becomes a pad, so sharedManager is built again for the new
    // idiom and returns null there.
    Manager::resetSharedManager();
    WCSession::resetDefaultSession();
    changeDevice([](DeviceProfile& d) { d.idiom = DeviceIdiom::Pad; });
    EXPECT_EQ(Manager::sharedManager(), nullptr);
    EXPECT_FALSE(Manager::exists());
}

}  // namespace
