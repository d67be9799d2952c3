/*
 * Builds the reviews row: an overview row with the rating and its stars, whose tap toggles a
 * container holding one view per review below it. setReviews builds the review views and the
 * overview text. expandTapped flips the state and calls the expand delegate.
 * resizeInCurrentSuperView stacks the reviews when the row is expanded, or collapses the container
 * to nothing.
 */
#include "screens/LXPlaceDetailsReviewsView.h"

#include <cmath>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"
#include "screens/LXPlaceDetailsLeftRightView.h"
#include "screens/LXPlaceDetailsSingleReviewView.h"

std::shared_ptr<LXPlaceDetailsReviewsView> LXPlaceDetailsReviewsView::initWithSuperView(UIView& superview) {
    auto row = std::make_shared<LXPlaceDetailsReviewsView>();
    superview.addSubview(row);
    row->m_overviewView = LXPlaceDetailsLeftRightView::initWithSuperView(*row, kTag);
    row->addSubview(row->m_allViewsContainer);
    return row;
}

LXPlaceDetailsReviewsView::LXPlaceDetailsReviewsView() : LXPlaceDetailsRowView(kTag) {
    // Room for five reviews; more still fit, because the vector simply grows.
    m_allViews.reserve(5);
    m_allViewsContainer = std::make_shared<UIView>();
    m_allViewsContainer->setBackgroundColor(UIColor::clearColor());
}

std::string LXPlaceDetailsReviewsView::starsForRating(float rating) {
    static const char* kStars[] = {"★☆☆☆☆", "★★☆☆☆", "★★★☆☆", "★★★★☆", "★★★★★"};
    // Rounds to the nearest whole star. For example, 3.6 rounds to 4 and shows four black stars,
    // while 0.4 rounds to 0 and, like NaN or 7, falls through to five white stars.
    const float whole = std::round(rating);
    if (std::isfinite(whole) && whole >= 1 && whole <= 5) {
        return kStars[static_cast<int>(whole) - 1];
    }
    return "☆☆☆☆☆";
}

void LXPlaceDetailsReviewsView::setReviews(const nlohmann::json& reviews, const nlohmann::json& rating) {
    // m_loaded lets the first call through even when `reviews` equals the stored default null.
    // Later calls with equal reviews return early even if `rating` differs.
    if (m_loaded && reviews == m_reviewsArray) {
        return;
    }
    m_loaded = true;
    m_allViews.clear();
    // Detaches subviews from the end until none remain, holding `last` alive while it is removed.
    while (!m_allViewsContainer->subviews().empty()) {
        std::shared_ptr<UIView> last = m_allViewsContainer->subviews().back();
        last->removeFromSuperview();
    }
    m_reviewsArray = reviews;
    // Anything other than an array leaves no review views.
    if (reviews.is_array()) {
        for (const nlohmann::json& review : reviews) {
            auto view = LXPlaceDetailsSingleReviewView::initWithSuperView(*m_allViewsContainer);
            view->loadReview(review);
            m_allViews.push_back(view);
        }
    }
    float r = 0;
    if (rating.is_number()) {
        const double value = rating.get<double>();
        // Non-finite values and magnitudes of 1e30 or more become 0, which keeps the float
        // conversion in range.
        r = std::isfinite(value) && std::fabs(value) < 1e30 ? static_cast<float>(value) : 0;
    }
    // The overview's button is owned inside this row, so the closure captures the row weakly, and
    // the tap is dropped once the row is gone.
    std::weak_ptr<UIView> weak = weak_from_this();
    // Example: a rating of 4.5 gives "4.5 ★★★★★", because 4.5 rounds up to 5.
    m_overviewView->setLeftTitle(NSLocalizedString("PLACE_DETAILS_HEADING_REVIEWS"),
                                 stringWithFormat("%g %@", static_cast<double>(r), starsForRating(r)),
                                 [weak] {
                                     if (auto self = weak.lock()) {
                                         static_cast<LXPlaceDetailsReviewsView&>(*self).expandTapped();
                                     }
                                 });
}

void LXPlaceDetailsReviewsView::expandTapped() {
    m_expanded = !m_expanded;
    if (m_afterToggle) {
        m_afterToggle();
    }
}

void LXPlaceDetailsReviewsView::resizeInCurrentSuperView() {
    const double w = rowWidth();
    setFrame({CGPoint{0, 0}, CGSize{w, 400}});
    m_overviewView->resizeForWidth(w);
    const CGRect overview = m_overviewView->frame();
    if (m_expanded) {
        // The width is set first because each review view sizes itself from the container's
        // bounds.
        m_allViewsContainer->setFrame(
            {CGPoint{5, overview.size.height}, CGSize{overview.size.width - 10, 400}});
        m_allViewsContainer->setHidden(false);
        // Each review sits 1 below the previous one, so e ends as the total height, with a 1-point
        // gap at both ends.
        double e = 1;
        for (const auto& review : m_allViews) {
            review->resizeForWidth(m_allViewsContainer->bounds().size.width);
            review->setFrame({CGPoint{0, e}, review->frame().size});
            e += review->frame().size.height + 1;
        }
        m_allViewsContainer->setFrame(
            {CGPoint{5, overview.size.height}, CGSize{overview.size.width - 10, e}});
    } else {
        m_allViewsContainer->setHidden(true);
        // Collapsed, the row is exactly the overview's height.
        m_allViewsContainer->setFrame(CGRectZero);
    }
    setFrame({CGPoint{0, 0}, CGSize{w, overview.size.height + m_allViewsContainer->frame().size.height}});
}
