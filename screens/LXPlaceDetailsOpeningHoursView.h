#pragma once
// The place-details row of opening hours: today's hours under the heading,
// and, once tapped open, the seven days from Sunday below it. The screen
// lays itself out again after each toggle (the expand delegate). Giving the
// same record again changes nothing, so today's text is worked out when a
// record is first given.
// Main thread only.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "screens/LXPlaceDetailsRowView.h"

class LXPlaceDetailsLeftRightView;

class LXPlaceDetailsOpeningHoursView : public LXPlaceDetailsRowView {
public:
    static constexpr int kTag = 8;
    static std::shared_ptr<LXPlaceDetailsOpeningHoursView> initWithSuperView(UIView& superview);
    LXPlaceDetailsOpeningHoursView();

    std::string className() const override { return "LXPlaceDetailsOpeningHoursView"; }
    void setOpeningHours(const nlohmann::json& record);
    void setExpandDelegate(std::function<void()> afterToggle) { m_afterToggle = std::move(afterToggle); }
    void expandTapped();
    // Today's weekday, 0 Sunday to 6 Saturday, by the run loop's clock.
    static int64_t todayInt();
    static std::string dayStringForDay(int64_t day);
    std::string openingHoursStringForDay(int64_t day) const;
    void resizeInCurrentSuperView() override;

    bool isExpanded() const { return m_expanded; }
    const std::shared_ptr<LXPlaceDetailsLeftRightView>& todayView() const { return m_todayView; }
    const std::vector<std::shared_ptr<LXPlaceDetailsLeftRightView>>& allViews() const { return m_allViews; }

private:
    bool m_expanded = false;
    nlohmann::json m_openingHoursDict;
    std::function<void()> m_afterToggle;
    std::shared_ptr<LXPlaceDetailsLeftRightView> m_todayView;
    std::vector<std::shared_ptr<LXPlaceDetailsLeftRightView>> m_allViews;
    std::shared_ptr<UIView> m_allViewsContainer;
};
