/*
 * Builds the alarm editor's map row as a map view with a multi-line, centred prompt label.
 * setAlarmCentre creates one circle on its first call and only moves and resizes it on later
 * calls. layoutSubviews pins the label to the bottom of the cell and gives the map whatever height
 * is left above it.
 */
#include "tools/LXAlarmMapTableViewCell.h"

#include <algorithm>

#include "core/ui/UIFont_additions.h"
#include "platform/foundation/NSBundle.h"

LXAlarmMapTableViewCell::LXAlarmMapTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    m_mapView = std::make_shared<MapView>();
    m_label = std::make_shared<UILabel>();
    m_label->setText(NSLocalizedString("GEO_ALRMS_ENTRY_MAP_PROMPT"));
    m_label->setNumberOfLines(0);
    m_label->setTextAlignment(NSTextAlignment::Center);
    m_label->setFont(appWideLightFontWithSize(14));
    contentView()->addSubview(m_label);
    contentView()->addSubview(m_mapView);
}

void LXAlarmMapTableViewCell::setAlarmCentre(CLLocationCoordinate2D centre, double radius) {
    // The circle is styled only once, with a solid blue stroke and a 0.2-alpha fill of the same
    // blue. Later calls reuse it.
    if (!m_circle) {
        m_circle = std::make_shared<MapCircle>();
        m_circle->setStrokeColor(UIColor::colorWithRGBA(0, 0.2, 0.6, 1));
        m_circle->setStrokeWidth(3);
        m_circle->setFillColor(UIColor::colorWithRGBA(0, 0.2, 0.6, 0.2));
    }
    m_circle->setPosition(centre);
    m_circle->setRadius(radius);
    // Attaches the circle to this cell's map on every call, after its position and radius are set.
    m_circle->setMap(m_mapView.get());
}

void LXAlarmMapTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect bounds = contentView()->bounds();
    const double width = bounds.size.width;
    const double height = bounds.size.height;
    // The label may wrap onto several lines within the inner width W - 16. Its width is then
    // capped at that inner width in case the fitted size comes back wider.
    CGSize fitted = m_label->sizeThatFits({width - 2 * kInset, 0});
    fitted.width = std::min(fitted.width, width - 2 * kInset);
    // Worked example: with H = 300 and a fitted height of 34, labelTop = 258. The map then runs
    // from y 8 with height 258 - 16 = 242, which ends 8 above the label.
    const double labelTop = height - kInset - fitted.height;
    m_label->setFrame({{kInset, labelTop}, fitted});
    // The max stops the map's height from going negative when the label takes up almost the whole
    // cell.
    m_mapView->setFrame({{kInset, kInset}, {width - 2 * kInset, std::max(0.0, labelTop - 2 * kInset)}});
}
