/*
 * Builds one title label and one rating label per aspect record and lays them across a given
 * width. loadAspects throws away the previous labels and makes new pairs, keeping the two label
 * vectors the same length and order. resizeForWidth then measures each pair and picks a one-line
 * or a two-line layout, or leaves the frames untouched when neither fits. Call loadAspects before
 * resizeForWidth, because sizing reads only the labels that loadAspects made.
 */
#include "screens/LXPlaceDetailsAspectView.h"

#include <algorithm>
#include <cmath>

#include "core/ui/UIFont_additions.h"
#include "core/ui/UIView_additions.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/intl/NSStringCase.h"
#include "platform/log/Log.h"
#include "platform/uikit/UILabel.h"

namespace {

// The view and every label share this colour, so label backgrounds blend with the view behind
// them.
const UIColor kBackground = UIColor::colorWithWhite(0.94, 1);

// A rating read as a whole number; 0 for anything that is not a number.
long ratingValue(const nlohmann::json& value) {
    // Integers are clamped to plus or minus 1,000,000 before narrowing to long, so a huge value
    // cannot overflow: 2 stays 2, and 10^12 becomes 1000000.
    if (value.is_number_integer()) {
        return static_cast<long>(std::clamp<int64_t>(value.get<int64_t>(), -1000000, 1000000));
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Floats are cut toward zero, so 2.9 gives 2 and -1.5 gives -1. NaN and infinities give 0
        // rather than reaching the cast.
        return std::isfinite(d) ? static_cast<long>(std::clamp(std::trunc(d), -1e6, 1e6)) : 0;
    }
    return 0;
}

}  // namespace

std::shared_ptr<LXPlaceDetailsAspectView> LXPlaceDetailsAspectView::initWithSuperView(UIView& superview) {
    auto view = std::make_shared<LXPlaceDetailsAspectView>();
    superview.addSubview(view);
    return view;
}

LXPlaceDetailsAspectView::LXPlaceDetailsAspectView() {
    setBackgroundColor(kBackground);
}

void LXPlaceDetailsAspectView::loadAspects(const nlohmann::json& aspects) {
    m_aspects = aspects;
    // The labels of an earlier call are detached before the new pairs are made, so calling again
    // replaces the labels rather than adding to them.
    for (const auto& label : m_arrayOfTitleViews) {
        label->removeFromSuperview();
    }
    for (const auto& label : m_arrayOfRatingViews) {
        label->removeFromSuperview();
    }
    m_arrayOfTitleViews.clear();
    m_arrayOfRatingViews.clear();
    // A non-array leaves the view with no labels, which resizeForWidth turns into a zero frame.
    if (!aspects.is_array()) {
        return;
    }
    for (const nlohmann::json& aspect : aspects) {
        if (!aspect.is_object() || !aspect.contains("type") || !aspect["type"].is_string()) {
            continue;
        }
        auto title = std::make_shared<UILabel>();
        title->setBackgroundColor(kBackground);
        title->setText(stringWithFormat("%@:", capitalizedString(aspect["type"].get<std::string>())));
        title->setTextColor(UIColor::colorWithWhite(0.2, 1));
        title->setFont(appWideHeavyFontWithSize(13));
        auto rating = std::make_shared<UILabel>();
        rating->setBackgroundColor(kBackground);
        rating->setTextColor(UIColor::colorWithWhite(0.3, 1));
        rating->setFont(appWideDefaultFontWithSize(13));
        // A missing or non-numeric rating shows as 0/3.
        rating->setText(
            stringWithFormat("%li/3", aspect.contains("rating") ? ratingValue(aspect["rating"]) : 0L));
        addSubview(title);
        addSubview(rating);
        // Both vectors grow together, so index i in each belongs to the same aspect.
        m_arrayOfTitleViews.push_back(title);
        m_arrayOfRatingViews.push_back(rating);
    }
}

void LXPlaceDetailsAspectView::resizeForWidth(double x) {
    const size_t n = m_arrayOfTitleViews.size();
    // With no labels, or with the two vectors out of step, the view collapses to a zero frame.
    if (n == 0 || n != m_arrayOfRatingViews.size()) {
        setFrame(CGRectZero);
        return;
    }
    const CGSize box{kLabelWidth, kLineHeight};
    // wide totals the one-line layout: 15 at the left, then title, 10, rating and 15 for each
    // aspect. narrow totals the two-line layout, where each column is as wide as its wider label.
    // Two aspects with titles 40 and ratings 20 give wide = 15 + 85*2 = 185 and narrow = 15 + 55*2
    // = 125.
    double wide = 15;
    double narrow = 15;
    for (size_t i = 0; i < n; ++i) {
        const double tw = m_arrayOfTitleViews[i]->sizeThatFits(box).width;
        const double rw = m_arrayOfRatingViews[i]->sizeThatFits(box).width;
        wide += tw + 10 + rw + 15;
        narrow += std::max(tw, rw) + 15;
    }
    // Gives the label the full box, lets sizeToFit shrink it, and returns the width it then takes.
    auto fitted = [&box](UILabel& label) {
        label.setFrame({CGPoint{0, 0}, box});
        label.sizeToFit();
        return label.frame().size.width;
    };
    if (wide < x) {
        // Spare width is shared evenly among the n+1 gaps around and between the aspects. With x =
        // 245 and wide = 185, gap is 60/3 = 20 and p starts at 35, so the first 40-wide title is
        // centred at 55.
        const double gap = (x - wide) / static_cast<double>(n + 1);
        double p = gap + 15;
        for (size_t i = 0; i < n; ++i) {
            UILabel& title = *m_arrayOfTitleViews[i];
            UILabel& rating = *m_arrayOfRatingViews[i];
            const double tw = fitted(title);
            const double rw = fitted(rating);
            setCenterAndIntegralise(title, {p + tw / 2, 20});
            p += tw + 10;
            setCenterAndIntegralise(rating, {p + rw / 2, 20});
            p += rw + 15 + gap;
        }
        setFrame({CGPoint{0, 0}, CGSize{x, kLineHeight}});
    } else if (narrow < x) {
        const double gap = (x - narrow) / static_cast<double>(n + 1);
        double p = gap + 15;
        for (size_t i = 0; i < n; ++i) {
            UILabel& title = *m_arrayOfTitleViews[i];
            UILabel& rating = *m_arrayOfRatingViews[i];
            const double t = std::max(fitted(title), fitted(rating));
            setCenterAndIntegralise(title, {p + t / 2, 20});
            setCenterAndIntegralise(rating, {p + t / 2, 40});
            p += t + 15 + gap;
        }
        setFrame({CGPoint{0, 0}, CGSize{x, 60}});
    } else {
        // When neither layout fits, the labels and the frame stay as the last call left them.
        LXLog("DOES NOT FIT ASPECTS");
    }
}
