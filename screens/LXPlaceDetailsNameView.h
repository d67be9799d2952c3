#pragma once
// The place-details row with the place's name: at most two lines, centred.
// Main thread only.

#include <memory>
#include <string>

#include "screens/LXPlaceDetailsRowView.h"

class UILabel;

class LXPlaceDetailsNameView : public LXPlaceDetailsRowView {
public:
    static constexpr int kTag = 2;
    static std::shared_ptr<LXPlaceDetailsNameView> initWithSuperView(UIView& superview);
    LXPlaceDetailsNameView();

    std::string className() const override { return "LXPlaceDetailsNameView"; }
    void setPlaceName(const std::string& name);
    void resizeInCurrentSuperView() override;
    const std::shared_ptr<UILabel>& placeNameLabel() const { return m_placeNameLabel; }

private:
    std::shared_ptr<UILabel> m_placeNameLabel;
};
