#pragma once
// The place-details row of the place's rating as stars and, once tapped
// open, every review in the order of the reply. Giving the same reviews
// again changes nothing, the rating text included.
// Main thread only.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "screens/LXPlaceDetailsRowView.h"

class LXPlaceDetailsLeftRightView;
class LXPlaceDetailsSingleReviewView;

class LXPlaceDetailsReviewsView : public LXPlaceDetailsRowView {
public:
    static constexpr int kTag = 7;
    static std::shared_ptr<LXPlaceDetailsReviewsView> initWithSuperView(UIView& superview);
    LXPlaceDetailsReviewsView();

    std::string className() const override { return "LXPlaceDetailsReviewsView"; }
    // `reviews`: the reply's list (anything else shows no review); `rating`: a number, or none.
    void setReviews(const nlohmann::json& reviews, const nlohmann::json& rating);
    void setExpandDelegate(std::function<void()> afterToggle) { m_afterToggle = std::move(afterToggle); }
    void expandTapped();
    void resizeInCurrentSuperView() override;

    // "★★★★☆" for a rating of about 4; five white stars outside 1 to 5.
    static std::string starsForRating(float rating);

    bool isExpanded() const { return m_expanded; }
    const std::shared_ptr<LXPlaceDetailsLeftRightView>& overviewView() const { return m_overviewView; }
    const std::vector<std::shared_ptr<LXPlaceDetailsSingleReviewView>>& allViews() const {
        return m_allViews;
    }

private:
    bool m_expanded = false;
    bool m_loaded = false;
    nlohmann::json m_reviewsArray;
    std::function<void()> m_afterToggle;
    std::shared_ptr<LXPlaceDetailsLeftRightView> m_overviewView;
    std::vector<std::shared_ptr<LXPlaceDetailsSingleReviewView>> m_allViews;
    std::shared_ptr<UIView> m_allViewsContainer;
};
