#include "core/ui/UIViewController_AlertNavControl.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/LXProjectSettings.h"
#include "core/ui/OrvikNoticeView.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/uikit/AssociatedObjects.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace {

constexpr double kSlideDuration = 0.5;
constexpr double kFirstNoticeStay = 2.2;
constexpr double kNextNoticeStay = 1.8;
constexpr double kPhoneNoticeHeight = 38;
constexpr double kOtherNoticeHeight = 44;
constexpr double kOwnNavigationBarHeight = 44;
constexpr double kTranslucentNoticeAlpha = 0.83;
constexpr uint32_t kSlideOptions = UIViewAnimationOptionBeginFromCurrentState;

using NoticeQueue = std::vector<std::shared_ptr<OrvikNoticeView>>;

// Keys of the values attached to a screen.
const char kShowingKey = 's';
const char kQueueKey = 'q';

std::shared_ptr<UIViewController> sharedScreen(UIViewController& controller) {
    std::shared_ptr<UIViewController> screen = controller.weak_from_this().lock();
    if (!screen) {
        LXLog("notice banner skipped: {} is not owned through a shared_ptr", controller.className());
    }
    return screen;
}

void setShowing(UIViewController& screen, bool showing) {
    AssociatedObjects::set(&screen, screen.weak_from_this(), &kShowingKey, showing);
}

// Null until the first banner of the screen has had to wait.
std::shared_ptr<NoticeQueue> waitingNotices(const UIViewController& screen) {
    const auto* queue = AssociatedObjects::getAs<std::shared_ptr<NoticeQueue>>(&screen, &kQueueKey);
    return queue ? *queue : nullptr;
}

std::shared_ptr<NoticeQueue> makeWaitingNotices(UIViewController& screen) {
    std::shared_ptr<NoticeQueue> queue = waitingNotices(screen);
    if (!queue) {
        queue = std::make_shared<NoticeQueue>();
        AssociatedObjects::set(&screen, screen.weak_from_this(), &kQueueKey, queue);
    }
    return queue;
}

// Where a banner rests: just under the screen's bars.
double restingCentreY(UIViewController& screen) {
    return noticeHeight(screen) / 2 + alertOffset(screen) + screen.topLayoutGuide().length;
}

// Every shown banner gets its dismissal from its slide-in completion, whether
// or not the slide ran to its end: a slide cut short by a later animation of
// the same banner must not leave the banner on screen with the queue stuck
// behind it. The schedule holds the screen and the banner until it runs.
std::function<void(bool)> scheduleDismissal(std::shared_ptr<UIViewController> screen,
                                            std::shared_ptr<OrvikNoticeView> notice, double stay) {
    return [screen = std::move(screen), notice = std::move(notice), stay](bool /*finished*/) {
        RunLoop::main().postAfter(stay, [screen, notice] { dismissWithNotice(*screen, notice); });
    };
}

std::function<void(bool)> removeWhenDone(std::shared_ptr<OrvikNoticeView> notice) {
    return [notice = std::move(notice)](bool /*finished*/) { notice->removeFromSuperview(); };
}

}  // namespace

void presentErrorWithTitle(UIViewController& controller, const std::string& title) {
    presentNoticeWithTitle(controller, title, OrvikNoticeView::kTypeError);
}

void presentNoticeWithTitle(UIViewController& controller, const std::string& title, const std::string& type) {
    std::shared_ptr<UIViewController> screen = sharedScreen(controller);
    if (!screen) {
        return;
    }
    std::shared_ptr<UIView> view = screen->view();
    const double width = view->bounds().size.width;
    const double height = noticeHeight(*screen);

    auto notice = std::make_shared<OrvikNoticeView>(title, type);
    notice->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    notice->setBounds({{0, 0}, {width, height}});
    notice->setCenter({width / 2, -height / 2});
    notice->setAlpha(LXProjectSettings::shouldUseTranslucentElements() ? kTranslucentNoticeAlpha : 1.0);
    // Weak: the screen's view owns the banner, which owns the recognizer.
    std::weak_ptr<UIViewController> weakScreen = screen;
    notice->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>([weakScreen](UIGestureRecognizer& tap) {
            if (std::shared_ptr<UIViewController> owner = weakScreen.lock()) {
                abort(*owner, tap);
            }
        }));

    if (!notificationShown(*screen)) {
        view->addSubview(notice);
        presentWithNotice(*screen, notice);
        alignSubs(*screen);
        return;
    }
    std::shared_ptr<OrvikNoticeView> current = currentNotice(*screen);
    if (current && current->title() == title) {
        return;
    }
    const std::shared_ptr<NoticeQueue> waiting = waitingNotices(*screen);
    const bool alreadyWaiting = waiting && std::any_of(waiting->begin(), waiting->end(),
                                                       [&](const auto& w) { return w->title() == title; });
    if (!alreadyWaiting) {
        makeWaitingNotices(*screen)->push_back(notice);
        view->addSubview(notice);
    }
    alignSubs(*screen);
}

bool notificationShown(const UIViewController& controller) {
    const bool* showing = AssociatedObjects::getAs<bool>(&controller, &kShowingKey);
    return showing && *showing;
}

double noticeHeight(const UIViewController& /*controller*/) {
    const UIUserInterfaceIdiom idiom = UIDevice::currentDevice().userInterfaceIdiom();
    const bool phone = idiom == UIUserInterfaceIdiom::Phone || idiom == UIUserInterfaceIdiom::Unspecified;
    return phone ? kPhoneNoticeHeight : kOtherNoticeHeight;
}

std::shared_ptr<OrvikNoticeView> currentNotice(UIViewController& controller) {
    // Asking must not load a view that has never been shown.
    UIView* view = controller.viewIfLoaded();
    if (!view) {
        return nullptr;
    }
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto notice = std::dynamic_pointer_cast<OrvikNoticeView>(*it)) {
            return notice;
        }
    }
    return nullptr;
}

double alertOffset(UIViewController& controller) {
    if (controller.navigationController()) {
        return 0;
    }
    const auto& subviews = controller.view()->subviews();
    const bool ownBar =
        std::any_of(subviews.begin(), subviews.end(), [](const std::shared_ptr<UIView>& subview) {
            return dynamic_cast<const UINavigationBar*>(subview.get()) != nullptr;
        });
    return ownBar ? kOwnNavigationBarHeight : 0;
}

void presentWithNotice(UIViewController& controller, const std::shared_ptr<OrvikNoticeView>& notice) {
    std::shared_ptr<UIViewController> screen = sharedScreen(controller);
    if (!screen || !notice) {
        return;
    }
    const double width = screen->view()->bounds().size.width;
    const double height = noticeHeight(*screen);
    const CGPoint rest{width / 2, restingCentreY(*screen)};
    UIView::animateWithDuration(
        kSlideDuration, 0, kSlideOptions,
        [&] {
            setShowing(*screen, true);
            notice->setCenter(rest);
            resizeSomeViewsWithDelta(*screen, height);
        },
        scheduleDismissal(screen, notice, kFirstNoticeStay));
}

void presentNextWithNotice(UIViewController& controller, const std::shared_ptr<OrvikNoticeView>& notice) {
    std::shared_ptr<UIViewController> screen = sharedScreen(controller);
    if (!screen || !notice) {
        return;
    }
    const double noticeWidth = notice->bounds().size.width;
    const double y = restingCentreY(*screen);
    notice->setCenter({-noticeWidth / 2, y});
    if (std::shared_ptr<NoticeQueue> waiting = waitingNotices(*screen)) {
        waiting->erase(std::remove(waiting->begin(), waiting->end(), notice), waiting->end());
    }
    UIView::animateWithDuration(
        kSlideDuration, 0, kSlideOptions,
        [&] {
            setShowing(*screen, true);
            notice->setCenter({notice->center().x + noticeWidth, y});
        },
        scheduleDismissal(screen, notice, kNextNoticeStay));
}

void dismissWithNotice(UIViewController& controller, const std::shared_ptr<OrvikNoticeView>& notice) {
    if (!notice || notice->dismissing()) {
        return;
    }
    std::shared_ptr<UIViewController> screen = sharedScreen(controller);
    if (!screen) {
        return;
    }
    notice->setDismissing(true);

    const std::shared_ptr<NoticeQueue> waiting = waitingNotices(*screen);
    if (waiting) {
        // A banner dismissed before its turn (tapped where its waiting place
        // shows) just leaves the line; presenting "the next one" here would
        // slide this very banner in and out again.
        auto it = std::find(waiting->begin(), waiting->end(), notice);
        if (it != waiting->end()) {
            waiting->erase(it);
            notice->removeFromSuperview();
            return;
        }
    }

    if (waiting && !waiting->empty()) {
        std::shared_ptr<OrvikNoticeView> next = waiting->front();
        presentNextWithNotice(*screen, next);
        UIView::animateWithDuration(
            kSlideDuration, 0, kSlideOptions,
            [&] {
                const CGPoint centre = notice->center();
                notice->setCenter({centre.x + notice->bounds().size.width, centre.y});
            },
            removeWhenDone(notice));
        return;
    }

    setShowing(*screen, false);
    const double width = screen->view()->bounds().size.width;
    const double height = noticeHeight(*screen);
    UIView::animateWithDuration(
        kSlideDuration, 0, kSlideOptions,
        [&] {
            notice->setCenter({width / 2, -height / 2});
            resizeSomeViewsWithDelta(*screen, -height);
        },
        removeWhenDone(notice));
}

void resizeSomeViewsWithDelta(UIViewController& controller, double delta) {
    if (auto* adjusting = dynamic_cast<LXErrorLayoutAdjusting*>(&controller)) {
        adjusting->layoutForErrorWithDelta(delta);
        return;
    }
    std::shared_ptr<UIView> view = controller.view();
    view->setNeedsLayout();
    view->layoutIfNeeded();
}

void alignSubs(UIViewController& controller) {
    std::shared_ptr<UIView> view = controller.view();
    // A copy: bringing a bar to the front reorders the list being read.
    const std::vector<std::shared_ptr<UIView>> subviews = view->subviews();
    for (const auto& subview : subviews) {
        if (dynamic_cast<const UINavigationBar*>(subview.get())) {
            view->bringSubviewToFront(subview.get());
        }
    }
}

void abort(UIViewController& controller, UIGestureRecognizer& recognizer) {
    UIView* tapped = recognizer.view();
    if (!tapped) {
        return;
    }
    std::shared_ptr<OrvikNoticeView> notice =
        std::dynamic_pointer_cast<OrvikNoticeView>(tapped->weak_from_this().lock());
    if (notice) {
        dismissWithNotice(controller, notice);
    }
}
