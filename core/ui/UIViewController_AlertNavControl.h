#pragma once
// Notice banners on any screen: presentErrorWithTitle(*this, text) slides an
// OrvikNoticeView in under the screen's navigation bar, keeps it about two
// seconds and slides it away. Each screen has its own queue: one banner shows
// at a time, later ones wait their turn (the leaving banner slides out to the
// right as the next one enters from the left), and a text that is already on
// its way is dropped.
//
// All timing runs on the main run loop's clock. A scheduled dismissal keeps
// the screen and the banner alive until it has run, so a screen that leaves
// the screen still clears its banners; the queue and the "showing" value end
// with the screen.
//
// The controller must be owned through std::shared_ptr (as every controller
// is); one that is not gets no banner and a log line. Main thread only.

#include <memory>
#include <string>

class UIViewController;
class UIGestureRecognizer;
class OrvikNoticeView;

// Mixed in by a screen that must make room for the banner. Called inside the
// banner animation, so what it changes moves with the banner: +noticeHeight
// when the first banner slides in, -noticeHeight when the last one leaves,
// never while one banner replaces another.
class LXErrorLayoutAdjusting {
public:
    virtual ~LXErrorLayoutAdjusting() = default;
    virtual void layoutForErrorWithDelta(double delta) = 0;
};

// The usual entry point: an "error" banner with an already localised text.
void presentErrorWithTitle(UIViewController& controller, const std::string& title);
// Shows the banner now or queues it; duplicates of the newest banner or of a
// waiting one are dropped without a trace.
void presentNoticeWithTitle(UIViewController& controller, const std::string& title, const std::string& type);

// YES from the moment a banner starts to slide in until the last one starts to leave.
bool notificationShown(const UIViewController& controller);
// 38 on a phone (or when the device cannot tell its idiom), 44 on anything else.
double noticeHeight(const UIViewController& controller);
// The most recently added banner still among the view's subviews (not always
// the one on screen: a waiting banner sits above the top edge), or null.
std::shared_ptr<OrvikNoticeView> currentNotice(UIViewController& controller);
// 0 inside a navigation controller; 44 when the view holds its own navigation bar; else 0.
double alertOffset(UIViewController& controller);

// The steps of the sequence; the entry points above and the schedule call them.
void presentWithNotice(UIViewController& controller, const std::shared_ptr<OrvikNoticeView>& notice);
void presentNextWithNotice(UIViewController& controller, const std::shared_ptr<OrvikNoticeView>& notice);
// The scheduled and the tap dismissal; only the first one for a banner has effect.
void dismissWithNotice(UIViewController& controller, const std::shared_ptr<OrvikNoticeView>& notice);
// The screen's layoutForErrorWithDelta when it mixes in LXErrorLayoutAdjusting,
// else its view is laid out again at once.
void resizeSomeViewsWithDelta(UIViewController& controller, double delta);
// Brings the view's own navigation bars to the front so banners pass beneath them.
void alignSubs(UIViewController& controller);
// The tap action of a banner: dismisses the recognizer's view.
void abort(UIViewController& controller, UIGestureRecognizer& recognizer);
