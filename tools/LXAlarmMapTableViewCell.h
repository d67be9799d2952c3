#pragma once
// The alarm editor's map row: a small map with the alarm's circle and a
// prompt under it. In the content view's bounds (W x H) the prompt is sized
// to fit W - 16 and sits at x 8 with its bottom 8 above the bottom; the map
// runs from x 8 to W - 8 and from y 8 down to 8 above the prompt. Main
// thread only.

#include <memory>
#include <string>

#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/MapCircle.h"
#include "platform/mapview/MapView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class LXAlarmMapTableViewCell : public UITableViewCell {
public:
    LXAlarmMapTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "LXAlarmMapTableViewCell"; }

    const std::shared_ptr<MapView>& mapView() const { return m_mapView; }
    // Null until the first setAlarmCentre.
    const std::shared_ptr<MapCircle>& circle() const { return m_circle; }
    const std::shared_ptr<UILabel>& label() const { return m_label; }

    // Makes the circle on first use, then moves it to `centre` with `radius`
    // metres and puts it on the map.
    void setAlarmCentre(CLLocationCoordinate2D centre, double radius);

    void layoutSubviews() override;

    static constexpr double kInset = 8;

private:
    std::shared_ptr<MapView> m_mapView;
    std::shared_ptr<MapCircle> m_circle;
    std::shared_ptr<UILabel> m_label;
};
