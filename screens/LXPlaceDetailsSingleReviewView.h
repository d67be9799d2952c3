#pragma once
// One review in the place-details reviews row: the author on the left, the
// text on the right (3 to 7), the aspect ratings below. The author and text
// are shown with their HTML character references decoded, once; a field
// that is not a text shows as empty. Main thread only.

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/uikit/UIView.h"

class LXPlaceDetailsAspectView;
class UILabel;

class LXPlaceDetailsSingleReviewView : public UIView {
public:
    static constexpr int kTag = 7;
    static std::shared_ptr<LXPlaceDetailsSingleReviewView> initWithSuperView(UIView& superview);
    LXPlaceDetailsSingleReviewView();

    std::string className() const override { return "LXPlaceDetailsSingleReviewView"; }
    void loadReview(const nlohmann::json& review) { m_reviewDictionary = review; }
    void resizeForWidth(double width);

    const std::shared_ptr<UILabel>& userNameLabel() const { return m_userNameLabel; }
    const std::shared_ptr<UILabel>& reviewTextLabel() const { return m_reviewTextLabel; }
    const std::shared_ptr<LXPlaceDetailsAspectView>& aspectsView() const { return m_aspectsView; }

private:
    nlohmann::json m_reviewDictionary;
    std::shared_ptr<UILabel> m_userNameLabel;
    std::shared_ptr<UILabel> m_reviewTextLabel;
    std::shared_ptr<LXPlaceDetailsAspectView> m_aspectsView;
};
