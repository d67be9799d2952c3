#pragma once
// The location-alarm editor: a new alarm, or an existing one, with its
// title, message, centre (tapped on a small map), radius (50 to 1000 m in
// 5 m steps), single-use and active flags. The screen edits working copies;
// only Save writes them to the fence, re-arms every alarm and closes.
// Pushed by the alarm list, or by place details, which then hands over the
// place's position with setAlarmLocation(). Main thread only.
//
// Rows (one section; the row is also the field number):
//   0 title and 1 message ("TEXT-INPUT", 40 high), 2 map ("MAP-INPUT", 300),
//   3 radius ("SLIDER-INPUT", 40), 4 single use and 5 active ("TOGGLE-INPUT", 40).
// A reused cell is set up for the row it shows each time (its title, tag and
// placeholder as well as its value), so two rows sharing a reuse identifier
// never trade titles.

#include <memory>
#include <string>
#include <vector>

#include "core/ui/UIViewController_AlertNavControl.h"
#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/CoordinateBounds.h"
#include "platform/mapview/MapViewDelegate.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITableViewController.h"
#include "platform/uikit/UITextField.h"

class LXAlarmFence;
class LXAlarmMapTableViewCell;
class MapCircle;
class MapView;
class UISlider;
class UISwitch;

class LXEditAlarmFenceViewController : public UITableViewController,
                                       public UITextFieldDelegate,
                                       public MapViewDelegate,
                                       public UIAlertViewDelegate,
                                       public LXErrorLayoutAdjusting {
public:
    enum Field : long { kTitleField = 0, kMessageField, kMapField, kRadiusField, kSingleUseField, kActiveField };
    static constexpr long kFieldCount = 6;
    static constexpr double kDefaultRadius = 100;
    static constexpr double kMinimumRadius = 50;
    static constexpr double kRadiusRange = 950;
    static constexpr int kSliderSteps = 190;
    // The delay before the map row centres on the working coordinate.
    static constexpr double kMapCentringDelay = 0.1;

    // `fence`: the alarm to edit, or null for a new one.
    explicit LXEditAlarmFenceViewController(std::shared_ptr<LXAlarmFence> fence);
    ~LXEditAlarmFenceViewController() override;

    std::string className() const override { return "LXEditAlarmFenceViewController"; }

    // A centre with both latitude and longitude non-zero becomes the working
    // one and the map zooms to its circle; anything else shows the main
    // map's area on the small map without choosing a centre.
    void setAlarmLocation(CLLocationCoordinate2D coordinate);

    // --- Radius and slider ---
    // value x 950 + 50 to the nearest metre (single precision, halves away from zero).
    static double radiusForSlider(float value);
    static float sliderValueForRadius(double radius);
    // The slider value snapped to the nearest of its 190 steps.
    static float snappedSliderValue(float value);
    // The bounds of a circle: its centre and the points at its radius every 45 degrees.
    static CoordinateBounds coordinateBoundsForCircle(const MapCircle& circle);
    static std::string cellTypeForField(long field);

    // --- The screen's operations ---
    // Posts a notice for each missing item (centre, message, title, in that
    // order); true when nothing is missing.
    bool validateFields();
    // The notices validateFields would post, by key, without posting them.
    std::vector<std::string> validationErrors() const;
    bool anyFieldsPopulated() const;
    void saveTapped();
    void cancelTapped();
    void close();

    // --- For tests and the host ---
    const std::shared_ptr<LXAlarmFence>& fence() const { return m_fence; }
    CLLocationCoordinate2D coordinate() const { return m_coordinate; }
    double radius() const { return m_radius; }
    bool singleUse() const { return m_singleUse; }
    bool active() const { return m_active; }
    const std::string& message() const { return m_message; }
    const std::string& summary() const { return m_summary; }
    // The map row's cell while it is on screen, else null.
    LXAlarmMapTableViewCell* mapCell();
    // The working copies as the host sets them: a shortcut through the same
    // paths the rows use (the radius goes through the slider's steps).
    void setSummary(const std::string& summary) { m_summary = summary; }
    void setMessage(const std::string& message) { m_message = message; }
    void setSliderRadius(double radius);
    void setSingleUse(bool singleUse) { m_singleUse = singleUse; }

    // --- UIKit ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    long numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void willDisplayCell(UITableView* tableView, UITableViewCell* cell, const NSIndexPath& indexPath) override;
    bool textFieldShouldReturn(UITextField* textField) override;
    bool shouldChangeCharactersInRange(UITextField* textField, NSRange range,
                                       const std::string& replacementString) override;
    void didTapAtCoordinate(MapView& map, CLLocationCoordinate2D coordinate) override;
    void didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) override;
    void layoutForErrorWithDelta(double delta) override;

private:
    void populateVariables();
    std::shared_ptr<UITableViewCell> createCellForField(long field);
    // Sets a cell up for its row: titles, tags and the working value.
    void configureCell(UITableViewCell& cell, long field);
    void toggleTapped(UISwitch& toggle);
    void radiusSliderMoved(UISlider& slider);
    void updateRadiusCell();
    void updateMapCellWithZoom(bool zoom);
    static void zoomMap(MapView& map, const MapCircle& circle);
    // The fence to write into: the edited one, or a new one when there is
    // none yet or it has left the store meanwhile (a single-use alarm that
    // fired while being edited comes back under its identifier).
    std::shared_ptr<LXAlarmFence> fenceForSaving();

    std::shared_ptr<LXAlarmFence> m_fence;
    CLLocationCoordinate2D m_coordinate{0, 0};
    bool m_singleUse = true;
    bool m_active = true;
    double m_radius = kDefaultRadius;
    std::string m_message;
    std::string m_summary;
    std::shared_ptr<UIAlertView> m_cancelAlert;
};
