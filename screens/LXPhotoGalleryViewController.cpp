/*
 * Pages sideways through a JSON array of photos, each an object with a "url" string, using only
 * two zoomable page containers that each hold a LXLazyImageView. Even pages sit in the first
 * container and odd pages in the second. The pager is kPageGap wider than the view, so each page
 * step leaves a gap after the photo. While scrolling, update moves the container not holding the
 * nearest page to the neighbour being approached and loads that photo. layout keeps the current
 * page across a size change. The title shows the page number and photo count, and pulling left
 * past the first page closes the gallery.
 */
#include "screens/LXPhotoGalleryViewController.h"

#include <cmath>

#include "core/companion/Ratewick.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/UIView_additions.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/LXLazyImageView.h"

namespace {

const UIColor kBackground = UIColor::colorWithWhite(0.98, 1);

// The nearest whole page to an offset, in single precision as the pager
// reports it; a pager without width (before its first layout) is on page 0.
int64_t nearestPage(double offset, double width) {
    // Example: offset 700 at width 375 is 1.87, so page 2. A NaN or infinite quotient counts as
    // page 0.
    if (!(width > 0)) {
        return 0;
    }
    const float page = std::nearbyint(static_cast<float>(offset) / static_cast<float>(width));
    return std::isfinite(page) ? static_cast<int64_t>(page) : 0;
}

}  // namespace

LXPhotoGalleryViewController::LXPhotoGalleryViewController(nlohmann::json photos) {
    AnalyticsClient::sharedClient().logEvent(kOpenedEvent);
    if (photos.is_array()) {
        m_photos = std::move(photos);
    }
}

LXPhotoGalleryViewController::~LXPhotoGalleryViewController() {
    // The pager and both containers name this controller as delegate, so each delegate is cleared
    // before it goes.
    if (m_scrollView) {
        m_scrollView->setDelegate(nullptr);
    }
    if (m_imageView1S) {
        m_imageView1S->setDelegate(nullptr);
    }
    if (m_imageView2S) {
        m_imageView2S->setDelegate(nullptr);
    }
}

void LXPhotoGalleryViewController::viewDidLoad() {
    UIView& root = *view();
    root.setBackgroundColor(kBackground);
    setAutomaticallyAdjustsScrollViewInsets(false);

    const CGSize size = root.bounds().size;
    m_scrollView =
        std::make_shared<UIScrollView>(CGRect{CGPoint{0, 0}, CGSize{size.width + kPageGap, size.height}});
    m_scrollView->setDelegate(this);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setAlwaysBounceHorizontal(true);
    m_scrollView->setDirectionalLockEnabled(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setBackgroundColor(kBackground);
    root.addSubview(m_scrollView);

    auto makePage = [this](std::shared_ptr<UIScrollView>& container,
                           std::shared_ptr<LXLazyImageView>& image) {
        container = std::make_shared<UIScrollView>();
        container->setBackgroundColor(kBackground);
        container->setDelegate(this);
        m_scrollView->addSubview(container);
        image = std::make_shared<LXLazyImageView>(container->bounds());
        image->setContentMode(UIViewContentMode::ScaleAspectFit);
        image->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->addSubview(image);
    };
    makePage(m_imageView1S, m_imageView1);
    makePage(m_imageView2S, m_imageView2);
    // Only the first photo loads here; the others load as update reaches them.
    if (auto first = urlForPhotoAtIndex(0)) {
        m_imageView1->loadImageAtURL(*first);
    }
    m_rotating = false;
}

void LXPhotoGalleryViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    layout();
    if (!m_backItemMade) {
        m_backItemMade = true;
        navigationItem().setHidesBackButton(true);
        auto back = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeBack);
        if (auto button = back->customButton()) {
            // The handler keeps only a weak pointer and does nothing once the controller is gone.
            // The item is built once, however often the view appears.
            std::weak_ptr<UIViewController> weak = weak_from_this();
            button->addTarget(
                this,
                [weak](UIControl&, const UIEvent*) {
                    if (auto self = weak.lock()) {
                        static_cast<LXPhotoGalleryViewController&>(*self).popSelfFromStack();
                    }
                },
                UIControlEventTouchUpInside);
        }
        navigationItem().setLeftBarButtonItem(back);
    }
    scrollViewDidScroll(m_scrollView.get());
}

void LXPhotoGalleryViewController::viewDidLayoutSubviews() {
    layout();
}

void LXPhotoGalleryViewController::willRotateToInterfaceOrientation(UIInterfaceOrientation, double) {
    // While rotating, scrollViewDidScroll ignores the offset changes that layout makes.
    m_rotating = true;
}

void LXPhotoGalleryViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation) {
    m_rotating = false;
}

double LXPhotoGalleryViewController::pagerWidth() const {
    return m_scrollView ? m_scrollView->frame().size.width : 0;
}

int64_t LXPhotoGalleryViewController::currentPage() const {
    const double width = pagerWidth();
    if (!(width > 0)) {
        return 0;
    }
    // Truncates rather than rounds: offset 700 at width 375 is page 1, titled as 2. A negative
    // offset from pulling truncates to 0.
    return static_cast<int64_t>(std::trunc(m_scrollView->contentOffset().x / width));
}

std::optional<std::string> LXPhotoGalleryViewController::urlForPhotoAtIndex(int64_t index) const {
    if (index < 0 || static_cast<uint64_t>(index) >= m_photos.size()) {
        return std::nullopt;
    }
    const nlohmann::json& photo = m_photos[static_cast<size_t>(index)];
    // A missing index, a non-object entry or a non-string "url" each give nullopt, and callers
    // then load nothing.
    if (!photo.is_object() || !photo.contains("url") || !photo["url"].is_string()) {
        return std::nullopt;
    }
    return photo["url"].get<std::string>();
}

void LXPhotoGalleryViewController::popSelfFromStack() {
    m_closed = true;
    Ratewick::userDidSignificantEvent(true);
    if (UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// Keeps the page in view across a change of size: the page is read before
// the pager takes its new width, and both containers follow it.
void LXPhotoGalleryViewController::layout() {
    if (!m_scrollView) {
        return;
    }
    // The page is read at the old width, before setFrame changes it. Read afterwards, the old
    // offset would be divided by the new width.
    const double oldWidth = pagerWidth();
    const double oldOffset = m_scrollView->contentOffset().x;
    const int64_t p = nearestPage(oldOffset, oldWidth);

    const CGSize size = view()->bounds().size;
    const double top = topLayoutGuide().length;
    m_scrollView->setFrame({CGPoint{0, top}, CGSize{size.width + kPageGap, size.height - top}});
    const double width = pagerWidth();
    const double height = m_scrollView->frame().size.height;
    m_scrollView->setContentSize({static_cast<double>(m_photos.size()) * width, 0});
    m_scrollView->setContentOffset({static_cast<double>(p) * width, 0});

    const CGRect page{CGPoint{0, 0}, CGSize{width - kPageGap, height}};
    m_imageView1S->setFrame(page);
    m_imageView2S->setFrame(page);

    // The neighbour lies on the side the old offset was on. Example: at old width 400 and offset
    // 1300, p is 3, and 1200 is not past 1300, so q is 4. On the first layout the old width is 0,
    // so p is 0 and q is 1.
    const int64_t q = static_cast<double>(p) * oldWidth > oldOffset ? p - 1 : p + 1;
    UIView& current = p % 2 == 0 ? *m_imageView1S : *m_imageView2S;
    UIView& other = p % 2 == 0 ? *m_imageView2S : *m_imageView1S;
    setOriginLX(current, {static_cast<double>(p) * width, 0});
    setOriginLX(other, {static_cast<double>(q) * width, 0});
}

// Loads the page being approached into the container that is not showing the nearest page.
void LXPhotoGalleryViewController::update() {
    const double w = std::round(pagerWidth());
    const double h = m_scrollView->frame().size.height;
    const float x = static_cast<float>(m_scrollView->contentOffset().x);
    if (!(w > 0)) {
        return;
    }
    const int64_t n = nearestPage(x, w);
    const bool odd = n % 2 != 0;
    UIScrollView& container = odd ? *m_imageView1S : *m_imageView2S;
    LXLazyImageView& image = odd ? *m_imageView1 : *m_imageView2;
    // Example: w 400 and x 1100 give n 3 (2.75 rounded), held by the second container. 1200 is
    // past 1100, so the user is heading left: m is 2, and the first container moves to 800 and
    // loads photo 2.
    const int64_t m = w * static_cast<double>(n) > x ? n - 1 : n + 1;
    // There is no neighbour before page 0 or after the last photo, so nothing moves then. Repeated
    // calls for the same photo start no new fetch, because loadImageAtURL ignores the address it
    // already holds.
    if (m >= 0 && static_cast<uint64_t>(m) < m_photos.size()) {
        container.setFrame({CGPoint{w * static_cast<double>(m), 0}, CGSize{w - kPageGap, h}});
        if (auto url = urlForPhotoAtIndex(m)) {
            image.loadImageAtURL(*url);
        }
    }
}

void LXPhotoGalleryViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    // The containers share this delegate for zooming, so only the pager's scrolling is handled,
    // and none of it while rotating.
    if (!scrollView || scrollView != m_scrollView.get() || m_rotating) {
        return;
    }
    update();
    setTitle(stringWithFormat(NSLocalizedString("PLACE_DETAILS_PHOTOS_PAGE_TITLE_FORMAT"),
                              static_cast<long>(currentPage() + 1), static_cast<long>(m_photos.size())));
    // Dragging more than kPullToCloseDistance left of the first page closes the gallery. The
    // delegate is dropped first, so further scroll events during the pop cannot pop again.
    if (scrollView->contentOffset().x < -kPullToCloseDistance) {
        scrollView->setDelegate(nullptr);
        popSelfFromStack();
    }
}

UIView* LXPhotoGalleryViewController::viewForZoomingInScrollView(UIScrollView* scrollView) {
    // Each container zooms its own image; the pager, or any other scroll view, gets null and does
    // not zoom.
    if (scrollView == m_imageView1S.get()) {
        return m_imageView1.get();
    }
    if (scrollView == m_imageView2S.get()) {
        return m_imageView2.get();
    }
    return nullptr;
}
