/*
 * Tests the place-sharing helper: naming a place, building its map link, handing name and link to
 * the social, mail, message and copy targets, and the sharing row's layout. The fixture builds one
 * helper that reads the place and the presenter through callbacks and records each finished target
 * with whether it completed. significantEvents lets Ratewick and the loop go idle before reading
 * the stored counter. The tests show that only a completed post or send raises that counter.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/companion/Ratewick.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/messageui/MFMailComposeViewController.h"
#include "platform/messageui/MFMessageComposeViewController.h"
#include "platform/social/SLComposeViewController.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIPasteboard.h"
#include "screens/LXPlaceDetailsShareView.h"
#include "screens/LXPlaceSharing.h"
#include "tests/support/ScreenTest.h"

namespace {

// Defaults: not a dropped pin, zoom 12, and a fixed position, so each case passes only what it
// changes.
LXShareablePlace place(std::string title, std::optional<std::string> address, bool droppedPin = false,
                       CLLocationCoordinate2D position = {51.5, -0.12}, float zoom = 12) {
    LXShareablePlace p;
    p.title = std::move(title);
    p.address = std::move(address);
    p.droppedPin = droppedPin;
    p.position = position;
    p.zoom = zoom;
    return p;
}

class PlaceSharingTest : public ScreenTest {
protected:
    // Sharing `m_place` from the main stack, as place details do.
    void launchAndShare() {
        presenter = &navigation();
        // The callbacks capture this, so m_place and presenter are read when a share runs, not
        // when the helper is made.
        sharing = std::make_shared<LXPlaceSharing>([this] { return m_place; }, [this] { return presenter; },
                                                   LXPlaceSharing::Options::placeDetails());
        // Records entries such as "Facebook not done" in finish order.
        sharing->setFinishedHandler([this](LXPlaceSharing::Target target, bool completed) {
            finished.push_back(std::string(LXPlaceSharing::targetName(target)) +
                               (completed ? " done" : " not done"));
        });
    }
    int64_t significantEvents() {
        // Waits for Ratewick and drains the loop first, so a count reflects every share that has
        // finished.
        Ratewick::waitUntilIdle();
        loop().runUntilIdle();
        return NSUserDefaults::standardUserDefaults().integerForKey(Ratewick::kSignificantEventCount);
    }
    UIViewController* presented() { return presenter->presentedViewController(); }

    // A zoom of 15.7 appears as z=15 in its link.
    LXShareablePlace m_place = place("Kew Gardens", "Richmond", false, {51.4787, -0.2956}, 15.7f);
    UIViewController* presenter = nullptr;
    std::shared_ptr<LXPlaceSharing> sharing;
    std::vector<std::string> finished;
};

TEST_F(PlaceSharingTest, PlaceNames) {
    // Title and address are joined by a space, and an empty or missing part drops out. With
    // neither part, a dropped pin is named Dropped Pin and any other place Map Pin.
    const struct {
        LXShareablePlace place;
        const char* name;
    } cases[] = {
        {place("Kew Gardens", "Richmond"), "Kew Gardens Richmond"},
        {place("Kew Gardens", std::nullopt), "Kew Gardens"},
        {place("Kew Gardens", ""), "Kew Gardens"},
        {place("", "10 Elm Road"), "10 Elm Road"},
        {place("", std::nullopt, true), "Dropped Pin"},
        {place("", "", false), "Map Pin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LXPlaceSharing::placeName(c.place), c.name);
        EXPECT_EQ(LXPlaceSharing::stringForShare(c.place), c.name);
        // The extended text is the name, a blank line, then the link.
        EXPECT_EQ(LXPlaceSharing::stringForShareExt(c.place),
                  std::string(c.name) + "\n\n" + LXPlaceSharing::urlForShare(c.place));
    }
}

TEST_F(PlaceSharingTest, ShareLinks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Coordinates are written to six decimals with hemisphere letters and no sign. Negative zero
    // and a NaN zoom also end as north, east and z=0.
    const struct {
        LXShareablePlace place;
        const char* url;
    } cases[] = {
        // Southern and eastern hemispheres; the zoom cut toward zero.
        {place("Opera House", std::nullopt, false, {-33.8, 151.2}, 15.7f),
         "https://maps.google.com/maps?q=33.800000S+151.200000E+%28Opera%20House%29&z=15"},
        // Northern and western.
        {place("", "Elm Road", true, {40.5, -74.25}, 3.999f),
         "https://maps.google.com/maps?q=40.500000N+74.250000W+%28Elm%20Road%29&z=3"},
        // The equator and the prime meridian count as north and east.
        {place("", std::nullopt, true, {0, 0}, 0.5f),
         "https://maps.google.com/maps?q=0.000000N+0.000000E+%28Dropped%20Pin%29&z=0"},
        {place("", std::nullopt, false, {-0.0, -0.0}, nan),
         "https://maps.google.com/maps?q=0.000000N+0.000000E+%28Map%20Pin%29&z=0"},
        // Every character of the name that means something in a query is escaped, the parentheses too.
        {place("Café (Kew), Tea & Cake+Co", std::nullopt, false, {51.5, -0.12}, 21),
         "https://maps.google.com/maps?q=51.500000N+0.120000W+"
         "%28Caf%C3%A9%20%28Kew%29%2C%20Tea%20%26%20Cake%2BCo%29&z=21"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LXPlaceSharing::urlForShare(c.place), c.url);
    }
    // The host setting replaces the scheme and host but keeps the path and query; rfind at 0 tests
    // for a prefix.
    Settings::shared().set(LXPlaceSharing::kShareMapHostSetting, "https://maps.example.org");
    EXPECT_EQ(
        LXPlaceSharing::urlForShare(cases[0].place).rfind("https://maps.example.org/maps?q=33.800000S", 0),
        0u);
}

TEST_F(PlaceSharingTest, SocialSheetsCarryTheLinkAndTextAndOnlyAPostCounts) {
    launchAndShare();
    // With no account, sharing shows an alert and presents nothing.
    SLComposeViewController::setServiceAvailable(SLServiceTypeTwitter, false);
    sharing->shareTwitter();
    auto alert = AlertCenter::frontmost();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "");
    EXPECT_EQ(alert->message, "No Twitter account is set up on this device.");
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(presented());
    AlertCenter::press("OK");

    const int64_t before = significantEvents();
    // Cancel, then post: both report a finish, but only the post raises the counter and lands in
    // the posts list.
    for (bool post : {false, true}) {
        sharing->shareFacebook();
        settle();
        auto* sheet = dynamic_cast<SLComposeViewController*>(presented());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->serviceType(), SLServiceTypeFacebook);
        // The place name is the initial text. The link goes as an attachment, with the name
        // escaped into its query.
        EXPECT_EQ(sheet->post().initialText, "Kew Gardens Richmond");
        EXPECT_EQ(sheet->post().urls,
                  std::vector<std::string>{"https://maps.google.com/maps?q=51.478700N+0.295600W+"
                                           "%28Kew%20Gardens%20Richmond%29&z=15"});
        sheet->finish(post ? SLComposeViewControllerResult::Done : SLComposeViewControllerResult::Cancelled);
        loop().advance(1);
        settle();
        EXPECT_FALSE(presented());
    }
    EXPECT_EQ(finished, (std::vector<std::string>{"Facebook not done", "Facebook done"}));
    EXPECT_EQ(significantEvents(), before + 1);
    EXPECT_EQ(SLComposeViewController::posts().size(), 1u);
}

TEST_F(PlaceSharingTest, MailAndMessageComposersAreDismissedAndOnlySendingCounts) {
    launchAndShare();
    const int64_t before = significantEvents();

    sharing->shareEmail();
    loop().advance(1);  // the composer slides in
    settle();
    auto* mail = dynamic_cast<MFMailComposeViewController*>(presented());
    ASSERT_TRUE(mail);
    // The mail composer is presented as a form sheet.
    EXPECT_EQ(mail->modalPresentationStyle(), UIModalPresentationStyle::FormSheet);
    EXPECT_EQ(mail->message().body, LXPlaceSharing::stringForShareExt(m_place));
    EXPECT_FALSE(mail->message().bodyIsHTML);
    mail->finish(MFMailComposeResult::Cancelled);
    loop().advance(1);
    settle();
    EXPECT_FALSE(presented());
    // A cancelled mail does not count.
    EXPECT_EQ(significantEvents(), before);

    // Without text support, an alert replaces the composer.
    MFMessageComposeViewController::setCanSendText(false);
    sharing->shareSMS();
    ASSERT_TRUE(AlertCenter::frontmost());
    EXPECT_EQ(AlertCenter::frontmost()->message, "This device can't send text messages.");
    AlertCenter::press("OK");
    EXPECT_FALSE(presented());

    MFMessageComposeViewController::setCanSendText(true);
    sharing->shareSMS();
    loop().advance(1);
    settle();
    auto* message = dynamic_cast<MFMessageComposeViewController*>(presented());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->message().body, "Kew Gardens Richmond\n\n" + LXPlaceSharing::urlForShare(m_place));
    message->finish(MessageComposeResult::Sent);
    loop().advance(1);
    settle();
    EXPECT_FALSE(presented());
    EXPECT_EQ(significantEvents(), before + 1);
    EXPECT_EQ(MFMessageComposeViewController::outbox().size(), 1u);
    // The refused SMS reports no finish, so only the mail and message entries appear.
    EXPECT_EQ(finished, (std::vector<std::string>{"Mail not done", "Message done"}));

    // Without a mail account, an alert stands in for the composer.
    MFMailComposeViewController::setCanSendMail(false);
    sharing->shareEmail();
    ASSERT_TRUE(AlertCenter::frontmost());
    EXPECT_EQ(AlertCenter::frontmost()->message, "No email account is set up on this device.");
}

TEST_F(PlaceSharingTest, CopyingPutsTheLinkOnThePasteboardWithABanner) {
    launchAndShare();
    sharing->shareCopy();
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), LXPlaceSharing::urlForShare(m_place));
    // The copy banner shows on the presenting screen.
    EXPECT_TRUE(notificationShown(*presenter));
    EXPECT_EQ(finished, std::vector<std::string>{"Copy done"});
}

// The row sits 5 points in from each side: 310 wide in a 320-point container.
TEST_F(PlaceSharingTest, TheRowPlacesFiveButtonsInColumnsAndSendsTheirActions) {
    launchAndShare();
    auto container = std::make_shared<UIView>(CGRectMake(0, 0, 320, 200));
    auto row = LXPlaceDetailsShareView::initWithSuperView(*container, sharing);
    row->resizeInCurrentSuperView();
    EXPECT_EQ(row->tag(), 10);
    EXPECT_EQ(row->frame(), CGRectMake(0, 0, 310, 32));
    const std::vector<UIButton*> buttons = {&row->facebookButton(), &row->twitterButton(), &row->mailButton(),
                                            &row->messageButton(), &row->clipboardButton()};
    // The five 56-point buttons step 62 points (56 plus a 6-point gap) from x 3. For example, the
    // third starts at 3 + 2 × 62 = 127.
    const double xs[] = {3, 65, 127, 189, 251};
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->frame(), CGRectMake(xs[i], 3, 56, 26)) << i;
        EXPECT_TRUE(buttons[i]->imageForState(UIControlStateNormal)) << i;
    }
    for (size_t j = 0; j < 4; ++j) {
        // Dividers sit mid-gap at 62, 124, 186 and 248. The first gap runs from 59 to 65, so its
        // middle is 62.
        EXPECT_EQ(CGRectGetMidX(row->arrayOfDividers()[j]->frame()), 62.0 * static_cast<double>(j + 1)) << j;
        EXPECT_EQ(row->arrayOfDividers()[j]->frame().size, CGSizeMake(1, 28)) << j;
    }
    row->clipboardButton().simulateTap();
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), LXPlaceSharing::urlForShare(m_place));
    // The row never keeps its delegate alive.
    sharing.reset();
    // Once the helper is released, a tap presents nothing.
    row->mailButton().simulateTap();
    settle();
    EXPECT_FALSE(presented());
}

}  // namespace
