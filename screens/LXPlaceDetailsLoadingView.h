#pragma once
// The place-details row shown while a place's details load: a spinner.
// Main thread only.

#include <memory>

#include "screens/LXPlaceDetailsRowView.h"

class UIActivityIndicatorView;

class LXPlaceDetailsLoadingView : public LXPlaceDetailsRowView {
public:
    static constexpr int kTag = 1;
    static std::shared_ptr<LXPlaceDetailsLoadingView> initWithSuperView(UIView& superview);
    LXPlaceDetailsLoadingView();

    std::string className() const override { return "LXPlaceDetailsLoadingView"; }
    void resizeInCurrentSuperView() override;
    const std::shared_ptr<UIActivityIndicatorView>& activityIndicator() const { return m_activityIndicator; }

private:
    std::shared_ptr<UIActivityIndicatorView> m_activityIndicator;
};
