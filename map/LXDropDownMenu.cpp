#include "map/LXDropDownMenu.h"

#include <algorithm>

#include "core/settings/LXProjectSettings.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UIView_additions.h"
#include "map/LXMapView.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

namespace {
constexpr double kPanelInset = 2;
constexpr double kFontSize = 16;

std::shared_ptr<UIButton> makeRow(const CGRect& frame, double normalWhite, double pressedWhite) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    const double alpha = LXMapViewElement::alphaForBackground();
    button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(normalWhite, alpha)),
                               UIControlStateNormal);
    button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(pressedWhite, alpha)),
                               UIControlStateHighlighted);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(appWideLightFontWithSize(kFontSize));
    return button;
}
}  // namespace

std::vector<std::string> LXDropDownMenu::standardMapModeOrder() {
    std::vector<std::string> order{
        NSLocalizedString("MAP_MODE_STREET"), NSLocalizedString("MAP_MODE_SATELLITE"),
        NSLocalizedString("MAP_MODE_HYBRID"), NSLocalizedString("MAP_MODE_TERRAIN")};
    if (LXProjectSettings::shouldUseUndocumentedFeature(1)) {
        order.push_back(NSLocalizedString("MAP_MODE_TRANSIT"));
    }
    return order;
}

LXDropDownMenu::LXDropDownMenu() : m_arrayOfTitles(standardMapModeOrder()) {
    const size_t n = m_arrayOfTitles.size();
    setFrame(CGRectMake(0, 0, kMenuWidth, kRowHeight * static_cast<double>(n)));

    const double panelWidth = kMenuWidth - 2 * kPanelInset;
    m_dropDown =
        std::make_shared<UIView>(CGRectMake(kPanelInset, 0, panelWidth, kRowHeight * static_cast<double>(n)));
    m_dropDown->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.1));
    addSubview(m_dropDown);
    for (size_t i = 1; i < n; ++i) {
        auto row =
            makeRow(CGRectMake(0, kRowHeight * static_cast<double>(i), panelWidth, kRowHeight), 0.25, 0.29);
        row->setTitle(m_arrayOfTitles[i], UIControlStateNormal);
        row->addTarget(
            this,
            [this](UIControl& control, const UIEvent*) {
                dropDownButtonTapped(static_cast<UIButton&>(control));
            },
            UIControlEventTouchUpInside);
        m_dropDown->addSubview(row);
        m_arrayOfDropDownButtons.push_back(row);
    }

    m_mainButton = makeRow(CGRectMake(0, 0, kMenuWidth, kRowHeight), 0.14, 0.17);
    m_mainButton->setTitle(m_arrayOfTitles.front(), UIControlStateNormal);
    m_mainButton->addTarget(
        this, [this](UIControl&, const UIEvent*) { toggle(); }, UIControlEventTouchUpInside);
    addSubview(m_mainButton);
    shrink();
}

void LXDropDownMenu::blurForIOS8() {
    blurForIOS8WithFrame(*this, CGRectMake(0, 0, bounds().size.width, kRowHeight), false);
}

bool LXDropDownMenu::isExpanded() const {
    return m_dropDown->alpha() != 0;
}

void LXDropDownMenu::toggle() {
    if (isExpanded()) {
        shrink();
    } else {
        expand();
    }
}

void LXDropDownMenu::expand() {
    m_dropDown->setAlpha(1);
}

void LXDropDownMenu::shrink() {
    m_dropDown->setAlpha(0);
}

void LXDropDownMenu::dropDownButtonTapped(const UIButton& button) {
    auto it = std::find_if(m_arrayOfDropDownButtons.begin(), m_arrayOfDropDownButtons.end(),
                           [&](const auto& row) { return row.get() == &button; });
    if (it != m_arrayOfDropDownButtons.end()) {
        optionSelectedAtIndex(static_cast<size_t>(it - m_arrayOfDropDownButtons.begin()) + 1);
    }
}

void LXDropDownMenu::optionSelectedAtIndex(size_t k) {
    if (k >= m_arrayOfTitles.size()) {
        return;
    }
    const std::string chosen = m_arrayOfTitles[k];
    const std::vector<std::string> standard = standardMapModeOrder();
    std::vector<std::string> titles{chosen};
    for (const std::string& name : standard) {
        if (name != chosen) {
            titles.push_back(name);
        }
    }
    m_arrayOfTitles = std::move(titles);
    updateTitles();
    shrink();
    auto position = std::find(standard.begin(), standard.end(), chosen);
    if (position == standard.end()) {
        return;  // the edition's names changed under us; keep the current style
    }
    if (auto map = this->map()) {
        map->setMapStyle(static_cast<LXMapStyle>(position - standard.begin()));
    }
}

void LXDropDownMenu::updateTitles() {
    for (const auto& row : m_dropDown->subviews()) {
        auto* button = dynamic_cast<UIButton*>(row.get());
        if (button == nullptr) {
            continue;
        }
        const auto index = static_cast<size_t>(button->frame().origin.y / kRowHeight);
        if (index < m_arrayOfTitles.size()) {
            button->setTitle(m_arrayOfTitles[index], UIControlStateNormal);
        }
    }
    m_mainButton->setTitle(m_arrayOfTitles.front(), UIControlStateNormal);
}

bool LXDropDownMenu::pointInside(const CGPoint& point, const UIEvent* event) const {
    return std::any_of(subviews().begin(), subviews().end(), [&](const std::shared_ptr<UIView>& view) {
        return !view->isHidden() && view->alpha() != 0 && view->isUserInteractionEnabled() &&
               view->pointInside(convertPointToView(point, view.get()), event);
    });
}
