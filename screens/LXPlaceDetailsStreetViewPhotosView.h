#pragma once
// The place-details row with two pictures: a signed street-level still of
// the place and its first photo, each with a caption. A tap on a picture
// opens the street-level screen or the gallery. With neither picture the row
// has no height. Main thread only.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/location/CLLocationCoordinate2D.h"
#include "screens/LXPlaceDetailsRowView.h"

class LXLazyImageView;
class LXPlaceDetailsRowDelegate;
class UILabel;

class LXPlaceDetailsStreetViewPhotosView : public LXPlaceDetailsRowView {
public:
    static constexpr int kTag = 9;
    static constexpr double kHeight = 130;
    static constexpr double kThumbSize = 400;
    static std::shared_ptr<LXPlaceDetailsStreetViewPhotosView> initWithSuperView(
        UIView& superview, LXPlaceDetailsRowDelegate* delegate);
    explicit LXPlaceDetailsStreetViewPhotosView(LXPlaceDetailsRowDelegate* delegate);

    std::string className() const override { return "LXPlaceDetailsStreetViewPhotosView"; }
    void setStreetViewAvaliable(bool available, CLLocationCoordinate2D latLng);
    // `details`: the "photos" list of the place's details, or null for none.
    void setPhotosAvaliable(bool available, const nlohmann::json& details);
    static std::string thumbURLForLatLng(CLLocationCoordinate2D latLng);
    // The first photo's "url", or "" when there is none that is a text.
    static std::string thumbURLForPhotoDetails(const nlohmann::json& details);
    void resizeInCurrentSuperView() override;
    void setDividerShown(bool shown);

    const std::shared_ptr<LXLazyImageView>& streetViewThumb() const { return m_streetViewThumb; }
    const std::shared_ptr<LXLazyImageView>& photoThumb() const { return m_photoThumb; }
    const std::shared_ptr<UILabel>& streetViewLabel() const { return m_streetViewLabel; }
    const std::shared_ptr<UILabel>& photoLabel() const { return m_photoLabel; }

private:
    LXPlaceDetailsRowDelegate* m_delegate;
    bool m_streetViewAvaliable = false;
    bool m_photosAvaliable = false;
    bool m_photosGiven = false;
    std::string m_streetViewThumbURL;
    CLLocationCoordinate2D m_latLng{0, 0};
    nlohmann::json m_photoDetails;
    std::shared_ptr<LXLazyImageView> m_streetViewThumb;
    std::shared_ptr<LXLazyImageView> m_photoThumb;
    std::shared_ptr<UILabel> m_streetViewLabel;
    std::shared_ptr<UILabel> m_photoLabel;
    std::shared_ptr<UIView> m_divider;
};
