/*
 * Edits one alarm fence, or a new one when it is given null. The first viewWillAppear copies the
 * fence, or the defaults, into working fields (summary, message, switches, radius, centre). The
 * table has kFieldCount rows, one per field, and cellTypeForField maps each field to one of four
 * cell types. The controls write back into the working fields, using their tags to tell which
 * field they belong to. The map row is found through mapCell and redrawn from the working centre
 * and radius. Saving validates the fields, picks or inserts a fence, writes it, saves, re-arms,
 * notifies and closes. Cancelling asks first when text has been entered.
 */
#include "tools/LXEditAlarmFenceViewController.h"

#include <algorithm>
#include <cmath>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXMapScreen.h"
#include "core/store/LXAlarmFence.h"
#include "core/store/LXCoreDataManager.h"
#include "core/ui/UIFont_additions.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/intl/NSDate.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapCameraUpdate.h"
#include "platform/mapview/MapCircle.h"
#include "platform/mapview/MapGeometry.h"
#include "platform/mapview/MapView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIView.h"
#include "tools/LXAlarmMapTableViewCell.h"
#include "tools/LXAlarmSliderTableViewCell.h"
#include "tools/LXSwitchTableViewCell.h"
#include "tools/LXTextEntryTableViewCell.h"
#include "tools/LXToolNavigation.h"

namespace {

// One reuse identifier per cell type. cellTypeForField returns these, and createCellForField
// compares them to choose the cell class.
constexpr const char* kTextInput = "TEXT-INPUT";
constexpr const char* kMapInput = "MAP-INPUT";
constexpr const char* kSliderInput = "SLIDER-INPUT";
constexpr const char* kToggleInput = "TOGGLE-INPUT";
constexpr double kRowHeight = 40;
constexpr double kMapRowHeight = 300;
constexpr const char* kCreatedEvent = "Location Alarm Created";

// A coordinate counts as chosen only when both its latitude and its longitude are nonzero. For
// example, (0, 12.5) is not chosen.
bool isChosen(CLLocationCoordinate2D c) {
    return c.latitude != 0 && c.longitude != 0;
}

}  // namespace

// A null fence means a new alarm. A fence that is given is edited through the working fields and
// only written on save.
LXEditAlarmFenceViewController::LXEditAlarmFenceViewController(std::shared_ptr<LXAlarmFence> fence)
    : UITableViewController(UITableViewStyleGrouped), m_fence(std::move(fence)) {}

LXEditAlarmFenceViewController::~LXEditAlarmFenceViewController() {
    // Cancels the delayed map-centring callbacks that were posted with this controller as their
    // target, and detaches the alert's delegate.
    RunLoop::main().cancelTarget(this);
    if (m_cancelAlert) {
        m_cancelAlert->setDelegate({});
    }
}

// --- Radius and slider ---

double LXEditAlarmFenceViewController::radiusForSlider(float value) {
    // Slider value 0 gives kMinimumRadius and 1 gives kMinimumRadius + kRadiusRange, rounded to a
    // whole number of metres.
    return std::round(static_cast<float>(value * static_cast<float>(kRadiusRange) + static_cast<float>(kMinimumRadius)));
}

float LXEditAlarmFenceViewController::sliderValueForRadius(double radius) {
    // The inverse of radiusForSlider, with no clamping. A radius below the minimum gives a
    // negative value.
    return static_cast<float>((radius - kMinimumRadius) / kRadiusRange);
}

float LXEditAlarmFenceViewController::snappedSliderValue(float value) {
    const double step = 1.0 / kSliderSteps;
    // Adding half a step and then truncating rounds to the nearest step for values that are not
    // negative. With a step of 0.1, 0.26 becomes trunc(3.1) × 0.1 = 0.3.
    return static_cast<float>(std::trunc((value + step / 2) / step) * step);
}

CoordinateBounds LXEditAlarmFenceViewController::coordinateBoundsForCircle(const MapCircle& circle) {
    const CLLocationCoordinate2D centre = circle.position();
    // The box starts at the centre and the point at heading 0. The loop adds the points at every
    // 45 degrees. Headings 0, 90, 180 and 270 are the circle's extreme points, so the box covers
    // the whole circle.
    CoordinateBounds bounds(centre, MapGeometryOffset(centre, circle.radius(), 0));
    for (int heading = 45; heading <= 360; heading += 45) {
        bounds = bounds.including(MapGeometryOffset(centre, circle.radius(), heading));
    }
    return bounds;
}

std::string LXEditAlarmFenceViewController::cellTypeForField(long field) {
    switch (field) {
        case kMapField:
            return kMapInput;
        case kRadiusField:
            return kSliderInput;
        // The single-use and active fields share the switch cell type. The title and message
        // fields fall through to text.
        case kSingleUseField:
        case kActiveField:
            return kToggleInput;
        default:
            return kTextInput;
    }
}

void LXEditAlarmFenceViewController::setSliderRadius(double radius) {
    // Going from radius to slider value, snapping, clamping to 0..1 and back to radius makes
    // m_radius land on a slider step within range. A radius far above the range becomes
    // kMinimumRadius + kRadiusRange.
    const float value = snappedSliderValue(sliderValueForRadius(radius));
    m_radius = radiusForSlider(std::clamp(value, 0.0f, 1.0f));
    updateRadiusCell();
}

// --- Appearance ---

void LXEditAlarmFenceViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    tableView()->setSeparatorInset(UIEdgeInsetsZero);
}

void LXEditAlarmFenceViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // Set up once: coming back from another screen keeps the working copies.
    if (navigationItem().rightBarButtonItem()) {
        return;
    }
    configureToolNavigationBar(*this);
    navigationItem().setLeftBarButtonItem(toolBarItem(
        LXBarButtonSystemTypeCancel, whileAlive<LXEditAlarmFenceViewController>(*this, [](auto& s) {
            s.cancelTapped();
        })));
    navigationItem().setRightBarButtonItem(toolBarItem(
        LXBarButtonSystemTypeSave, whileAlive<LXEditAlarmFenceViewController>(*this, [](auto& s) {
            s.saveTapped();
        })));
    setTitle(NSLocalizedString(m_fence ? "GEO_ALARMS_EDIT_PAGE_TITLE" : "GEO_ALARMS_NEW_PAGE_TITLE"));
    // The working fields are filled before the reload, so the cells show them.
    populateVariables();
    tableView()->reloadData();
}

void LXEditAlarmFenceViewController::populateVariables() {
    if (m_fence) {
        m_summary = m_fence->summary();
        m_message = m_fence->message();
        m_active = m_fence->active();
        m_singleUse = m_fence->singleUse();
        m_radius = m_fence->radius();
        m_coordinate = {m_fence->centreLatitude(), m_fence->centreLongitude()};
        return;
    }
    // A centre handed over before (from a place) still counts.
    m_summary.clear();
    m_message.clear();
    // A new alarm starts active and single-use, with kDefaultRadius.
    m_active = true;
    m_singleUse = true;
    m_radius = kDefaultRadius;
}

// --- Table ---

long LXEditAlarmFenceViewController::numberOfRowsInSection(UITableView*, long) {
    // The row index is the field number, and cellForRowAtIndexPath relies on that.
    return kFieldCount;
}

double LXEditAlarmFenceViewController::heightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    return indexPath.row == kMapField ? kMapRowHeight : kRowHeight;
}

void LXEditAlarmFenceViewController::willDisplayCell(UITableView*, UITableViewCell* cell, const NSIndexPath&) {
    cell->setSeparatorInset(UIEdgeInsetsZero);
    cell->setLayoutMargins(UIEdgeInsetsZero);
    cell->setPreservesSuperviewLayoutMargins(false);
}

std::shared_ptr<UITableViewCell> LXEditAlarmFenceViewController::cellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    const long field = indexPath.row;
    // Cells are dequeued by type identifier, and new cells are created with that same identifier,
    // so a cell comes back as the right class.
    auto cell = tableView->dequeueReusableCellWithIdentifier(cellTypeForField(field));
    if (!cell) {
        cell = createCellForField(field);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    }
    // Runs for both new and reused cells, so every cell shows the current working fields.
    configureCell(*cell, field);
    // Every configure of the map row, on first show or on a reload, schedules a centring after
    // kMapCentringDelay. The destructor can cancel these because they are posted with this
    // controller as target.
    if (cellTypeForField(field) == kMapInput) {
        // Centres on the working coordinate as it is when this runs: a place
        // handed over meanwhile is not undone by the value at scheduling time.
        RunLoop::main().postAfter(
            kMapCentringDelay,
            whileAlive<LXEditAlarmFenceViewController>(*this, [](auto& s) { s.setAlarmLocation(s.m_coordinate); }),
            this);
    }
    return cell;
}

std::shared_ptr<UITableViewCell> LXEditAlarmFenceViewController::createCellForField(long field) {
    const std::string type = cellTypeForField(field);
    std::shared_ptr<UITableViewCell> cell;
    if (type == kTextInput) {
        auto text = std::make_shared<LXTextEntryTableViewCell>(UITableViewCellStyleDefault, type);
        // The text field reports edits and returns to this controller through the UITextField
        // delegate methods below.
        text->textEntryField()->setDelegate(this);
        cell = text;
    } else if (type == kMapInput) {
        auto map = std::make_shared<LXAlarmMapTableViewCell>(UITableViewCellStyleDefault, type);
        std::shared_ptr<UIViewController> self = shared_from_this();
        // The aliasing constructor gives a pointer to the MapViewDelegate base that shares
        // ownership with the controller. shared_from_this requires the controller to be owned by a
        // shared_ptr.
        map->mapView()->setDelegate(std::shared_ptr<MapViewDelegate>(self, static_cast<MapViewDelegate*>(this)));
        cell = map;
    } else if (type == kSliderInput) {
        auto slider = std::make_shared<LXAlarmSliderTableViewCell>(UITableViewCellStyleDefault, type);
        slider->sliderValueLabel()->setFont(appWideDefaultFontWithSize(16));
        slider->slider()->addTarget(
            this,
            [weak = weak_from_this()](UIControl& control, const UIEvent*) {
                if (auto self = weak.lock()) {
                    static_cast<LXEditAlarmFenceViewController&>(*self).radiusSliderMoved(
                        static_cast<UISlider&>(control));
                }
            },
            UIControlEventValueChanged);
        cell = slider;
    } else {
        auto toggle = std::make_shared<LXSwitchTableViewCell>(UITableViewCellStyleDefault, type);
        toggle->switchView()->addTarget(
            this,
            [weak = weak_from_this()](UIControl& control, const UIEvent*) {
                if (auto self = weak.lock()) {
                    static_cast<LXEditAlarmFenceViewController&>(*self).toggleTapped(static_cast<UISwitch&>(control));
                }
            },
            UIControlEventValueChanged);
        cell = toggle;
    }
    cell->textLabel()->setFont(appWideDefaultFontWithSize(16));
    return cell;
}

void LXEditAlarmFenceViewController::configureCell(UITableViewCell& cell, long field) {
    // One text cell type serves both the title and the message, told apart by field. The tag lets
    // the edit callbacks pick the right working field.
    if (auto* text = dynamic_cast<LXTextEntryTableViewCell*>(&cell)) {
        const bool title = field == kTitleField;
        text->titleLabel()->setText(NSLocalizedString(title ? "GEO_ALARMS_ENTRY_TITLE" : "GEO_ALARMS_ENTRY_MESSAGE"));
        text->textEntryField()->setPlaceholder(
            NSLocalizedString(title ? "GEO_ALARMS_ENTRY_TITLE_PROMPT" : "GEO_ALARMS_ENTRY_MESSAGE_PROMPT"));
        text->textEntryField()->setTag(static_cast<int>(field));
        text->textEntryField()->setText(title ? m_summary : m_message);
        text->setNeedsLayout();
    } else if (auto* slider = dynamic_cast<LXAlarmSliderTableViewCell*>(&cell)) {
        slider->titleLabel()->setText(NSLocalizedString("GEO_ALARMS_ENTRY_RADIUS"));
        slider->slider()->setValue(sliderValueForRadius(m_radius));
        // The label reads the slider's value back rather than m_radius, so it shows the radius
        // that radiusForSlider gives for that value.
        const int metres = static_cast<int>(radiusForSlider(slider->slider()->value()));
        slider->sliderValueLabel()->setText(std::to_string(metres) + "m");
        slider->setNeedsLayout();
    } else if (auto* toggle = dynamic_cast<LXSwitchTableViewCell*>(&cell)) {
        const bool singleUse = field == kSingleUseField;
        toggle->titleLabel()->setText(
            NSLocalizedString(singleUse ? "GEO_ALARMS_ENTRY_SINGLE_USE" : "GEO_ALARMS_ENTRY_ACTIVE"));
        // toggleTapped tells the two switches apart by this tag.
        toggle->switchView()->setTag(static_cast<int>(field));
        toggle->switchView()->setOn(singleUse ? m_singleUse : m_active);
        toggle->setNeedsLayout();
    }
}

LXAlarmMapTableViewCell* LXEditAlarmFenceViewController::mapCell() {
    UITableView* table = isViewLoaded() ? tableView() : nullptr;
    // Null when the view is not loaded or the table returns no cell for section 0, row kMapField.
    auto cell = table ? table->cellForRowAtIndexPath({0, kMapField}) : nullptr;
    return dynamic_cast<LXAlarmMapTableViewCell*>(cell.get());
}

// --- Editing ---

bool LXEditAlarmFenceViewController::textFieldShouldReturn(UITextField* textField) {
    textField->resignFirstResponder();
    return true;
}

bool LXEditAlarmFenceViewController::shouldChangeCharactersInRange(UITextField* textField, NSRange range,
                                                                    const std::string& replacementString) {
    // Applies the edit, whose range is counted in UTF-16 units, to the current text before it
    // lands. This keeps the working field in step with every keystroke. Returning true lets the
    // edit go ahead.
    const std::string text = replaceUTF16Range(textField->text(), range, replacementString);
    if (textField->tag() == kTitleField) {
        m_summary = text;
    } else if (textField->tag() == kMessageField) {
        m_message = text;
    }
    return true;
}

void LXEditAlarmFenceViewController::toggleTapped(UISwitch& toggle) {
    if (toggle.tag() == kActiveField) {
        m_active = toggle.isOn();
    } else if (toggle.tag() == kSingleUseField) {
        m_singleUse = toggle.isOn();
    }
}

void LXEditAlarmFenceViewController::radiusSliderMoved(UISlider& slider) {
    // The slider is snapped without animation so the thumb sits on a step. The radius is then
    // taken from the snapped value.
    slider.setValue(snappedSliderValue(slider.value()), false);
    m_radius = radiusForSlider(slider.value());
    updateRadiusCell();
}

void LXEditAlarmFenceViewController::updateRadiusCell() {
    // Only the radius row is reloaded, without animation. The map is redrawn only once a centre is
    // chosen, and without zooming so the camera stays where the user put it.
    if (isViewLoaded()) {
        tableView()->reloadRowsAtIndexPaths({{0, kRadiusField}}, UITableViewRowAnimationNone);
    }
    if (isChosen(m_coordinate)) {
        updateMapCellWithZoom(false);
    }
}

// --- The map ---

void LXEditAlarmFenceViewController::setAlarmLocation(CLLocationCoordinate2D coordinate) {
    // A chosen point becomes the centre, and the map zooms to the circle.
    if (isChosen(coordinate)) {
        m_coordinate = coordinate;
        updateMapCellWithZoom(true);
        return;
    }
    // No centre yet: open on the area the user was looking at.
    LXAlarmMapTableViewCell* cell = mapCell();
    std::shared_ptr<LXMapScreen> screen = LXMapScreen::shared();
    std::shared_ptr<MapView> main = screen ? screen->mainMapView() : nullptr;
    // m_coordinate is left unchanged. The camera is copied only when both the map cell and a
    // shared map screen with a main map exist.
    if (cell && main) {
        cell->mapView()->setCamera(main->camera());
    }
}

void LXEditAlarmFenceViewController::updateMapCellWithZoom(bool zoom) {
    LXAlarmMapTableViewCell* cell = mapCell();
    if (!cell) {
        return;  // off screen: centred when the row shows again
    }
    // Redraws the circle from the working centre and radius. Zooming fits the camera to the
    // circle's bounding box.
    cell->setAlarmCentre(m_coordinate, m_radius);
    if (zoom) {
        zoomMap(*cell->mapView(), *cell->circle());
    }
}

void LXEditAlarmFenceViewController::zoomMap(MapView& map, const MapCircle& circle) {
    map.animateWithCameraUpdate(MapCameraUpdate::fitBounds(coordinateBoundsForCircle(circle)));
}

void LXEditAlarmFenceViewController::didTapAtCoordinate(MapView&, CLLocationCoordinate2D coordinate) {
    setAlarmLocation(coordinate);
}

// --- Saving and leaving ---

std::vector<std::string> LXEditAlarmFenceViewController::validationErrors() const {
    std::vector<std::string> errors;
    // Errors are collected in this order: location, message, title. An empty list means the fields
    // are valid.
    if (m_coordinate.latitude == 0 && m_coordinate.longitude == 0) {
        errors.emplace_back("GEO_ALARMS_VALIDATION_ERROR_NO_LOCATION");
    }
    if (m_message.empty()) {
        errors.emplace_back("GEO_ALARMS_VALIDATION_ERROR_NO_MESSAGE");
    }
    if (m_summary.empty()) {
        errors.emplace_back("GEO_ALARMS_VALIDATION_ERROR_NO_TITLE");
    }
    return errors;
}

bool LXEditAlarmFenceViewController::validateFields() {
    const std::vector<std::string> errors = validationErrors();
    for (const auto& key : errors) {
        // Each error is shown on its own. A new alarm with nothing entered gives three.
        presentErrorWithTitle(*this, NSLocalizedString(key));
    }
    return errors.empty();
}

bool LXEditAlarmFenceViewController::anyFieldsPopulated() const {
    // Only text counts. A changed radius, switch or centre on its own closes without asking.
    return !m_summary.empty() || !m_message.empty();
}

std::shared_ptr<LXAlarmFence> LXEditAlarmFenceViewController::fenceForSaving() {
    NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
    if (!context) {
        return nullptr;
    }
    // The edited fence is reused only while it still belongs to the current context and has not
    // been deleted.
    if (m_fence && m_fence->managedObjectContext() == context && !m_fence->isDeleted()) {
        return m_fence;
    }
    // A fence that left the store keeps its identifier when it is inserted again. A new alarm gets
    // one from uniqueIdentifier, based on the context and the current time.
    std::string identifier = m_fence ? m_fence->identifier() : std::string();
    auto fence = context->insertNewObject<LXAlarmFence>();
    // Returns null when there is no context or the insert gives nothing back. The caller then
    // reports that the alarm was not saved.
    if (!fence) {
        return nullptr;
    }
    if (identifier.empty()) {
        identifier = LXAlarmFence::uniqueIdentifier(*context, NSDate::now().timeIntervalSinceReferenceDate());
    } else {
        LXLog("the alarm \"{}\" left the store while being edited; saving it again", m_summary);
    }
    fence->setIdentifier(identifier);
    fence->setShape("circle");
    return fence;
}

void LXEditAlarmFenceViewController::saveTapped() {
    if (!validateFields()) {
        return;
    }
    auto fence = fenceForSaving();
    if (!fence) {
        LXLog("no store to save the alarm in");
        presentErrorWithTitle(*this, NSLocalizedString("GEO_ALARMS_ERROR_NOT_SAVED"));
        return;
    }
    // Every working field is written, whether the fence was reused or inserted.
    fence->setSummary(m_summary);
    fence->setCentreLatitude(m_coordinate.latitude);
    fence->setCentreLongitude(m_coordinate.longitude);
    fence->setRadius(m_radius);
    fence->setActive(m_active);
    fence->setSingleUse(m_singleUse);
    fence->setMessage(m_message);
    if (!LXCoreDataManager::sharedManager().saveContext()) {
        // The store rolled the change back: say so and stay, rather than
        // close as if the alarm were kept.
        presentErrorWithTitle(*this, NSLocalizedString("GEO_ALARMS_ERROR_NOT_SAVED"));
        return;
    }
    // Adopting the saved fence makes a later save update it instead of inserting another.
    m_fence = std::move(fence);
    // Only after a successful save: re-arm the alarms, show any background-refresh warning, tell
    // listeners, log the event, then close.
    LXAlarmManager::sharedManager().updateAlarms();
    LXLocationManager::sharedManager().showRelevantErrorForBackgroundRefresh();
    NSNotificationCenter::defaultCenter().postNotificationName(LXAlarmManager::kAlarmsDidChangeNotification);
    AnalyticsClient::sharedClient().logEvent(kCreatedEvent);
    close();
}

void LXEditAlarmFenceViewController::cancelTapped() {
    if (!anyFieldsPopulated()) {
        close();
        return;
    }
    // The alert's delegate points at this controller and shares its ownership. m_cancelAlert is
    // kept so the destructor can detach it.
    std::shared_ptr<UIViewController> self = shared_from_this();
    m_cancelAlert = std::make_shared<UIAlertView>(
        "", NSLocalizedString("ERROR_NOTICE_TEXT_CANCEL_UNSAVED_CHANGES"),
        std::shared_ptr<UIAlertViewDelegate>(self, static_cast<UIAlertViewDelegate*>(this)),
        NSLocalizedString("GENERIC_DONT_SAVE"), std::vector<std::string>{NSLocalizedString("GENERIC_CLOSE")});
    m_cancelAlert->show();
}

void LXEditAlarmFenceViewController::didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) {
    // Releases the stored alert only when it is the one that was dismissed.
    if (&alertView == m_cancelAlert.get()) {
        m_cancelAlert.reset();
    }
    // Index 0 closes without saving. Any other index keeps the editor open.
    if (buttonIndex == 0) {
        close();
    }
}

void LXEditAlarmFenceViewController::close() {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;  // not shown (the host's shortcut saves without showing the screen)
    }
    // As the root of a sheet the editor dismisses the whole sheet. When pushed it pops one level
    // back to the list.
    if (isFirstInNavigationController(*this)) {
        dismissToolSheet(*this);
    } else {
        navigation->popViewControllerAnimated(true);
    }
}

void LXEditAlarmFenceViewController::layoutForErrorWithDelta(double) {
    if (!isViewLoaded()) {
        return;
    }
    // A header as tall as the notice pushes the rows below it. The header is removed when no
    // notice is shown. The delta argument is not used.
    if (notificationShown(*this)) {
        tableView()->setTableHeaderView(std::make_shared<UIView>(CGRectMake(0, 0, 10, noticeHeight(*this))));
    } else {
        tableView()->setTableHeaderView(nullptr);
    }
}
