#pragma once
// One hotel offer in place details: the provider's logo, a call to action
// and a disclosure arrow over a button as large as the row. A tap runs the
// row's action with the row. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIView.h"

class LXLazyImageView;
class UIButton;
class UIImageView;
class UILabel;

class LXPlaceDetailsSingleHotelAffiliateView : public UIView {
public:
    static constexpr double kLogoWidth = 775.0 / 6.0;
    static constexpr double kLogoHeight = 31;

    using Action = std::function<void(LXPlaceDetailsSingleHotelAffiliateView& row)>;

    // `imageName` is looked up among the app's resources only when it is a
    // plain resource name (letters, digits, ".", "_", "-"); otherwise, or
    // when no such image exists, the logo view fetches the logo from
    // `imageURL`. Either way the logo is fitted into its box, keeping its shape.
    LXPlaceDetailsSingleHotelAffiliateView(const std::optional<std::string>& imageURL,
                                           const std::optional<std::string>& imageName,
                                           std::optional<std::string> affiliateLink,
                                           const std::string& promoText, Action action);
    std::string className() const override { return "LXPlaceDetailsSingleHotelAffiliateView"; }

    void buttonTapped();
    void layoutSubviews() override;

    // Whether `name` may name one of the app's resource images.
    static bool isResourceImageName(const std::string& name);

    const std::optional<std::string>& affiliateLink() const { return m_affiliateLink; }
    LXLazyImageView& imageView() const { return *m_imageView; }
    UILabel& callToActionLabel() const { return *m_callToActionLabel; }
    UIImageView& disclosureImageView() const { return *m_disclosureImageView; }
    UIButton& button() const { return *m_button; }
    // The address the logo was asked from, none when a resource image was shown.
    const std::optional<std::string>& logoURL() const { return m_logoURL; }

private:
    std::optional<std::string> m_affiliateLink;
    Action m_action;
    std::shared_ptr<UIButton> m_button;
    std::shared_ptr<LXLazyImageView> m_imageView;
    std::shared_ptr<UILabel> m_callToActionLabel;
    std::shared_ptr<UIImageView> m_disclosureImageView;
    std::optional<std::string> m_logoURL;
};
