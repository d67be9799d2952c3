#pragma once
// The aspect ratings of one review ("Food: 2/3"): on one line when they fit
// the width, else each title above its rating, else left as they were (a
// log line says so). Aspects that are not records with a "type" text are
// left out. Main thread only.

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/uikit/UIView.h"

class UILabel;

class LXPlaceDetailsAspectView : public UIView {
public:
    static constexpr double kLabelWidth = 130;
    static constexpr double kLineHeight = 40;
    static std::shared_ptr<LXPlaceDetailsAspectView> initWithSuperView(UIView& superview);
    LXPlaceDetailsAspectView();

    std::string className() const override { return "LXPlaceDetailsAspectView"; }
    void loadAspects(const nlohmann::json& aspects);
    void resizeForWidth(double width);

    const std::vector<std::shared_ptr<UILabel>>& titleViews() const { return m_arrayOfTitleViews; }
    const std::vector<std::shared_ptr<UILabel>>& ratingViews() const { return m_arrayOfRatingViews; }

private:
    nlohmann::json m_aspects;
    std::vector<std::shared_ptr<UILabel>> m_arrayOfTitleViews;
    std::vector<std::shared_ptr<UILabel>> m_arrayOfRatingViews;
};
