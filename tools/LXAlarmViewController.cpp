/*
 * Drives the alarm list. The controller is its own table data source and delegate.
 * numberOfSections refetches the stored alarms into m_alarms, and the row count, cells, taps and
 * deletes all read that snapshot. alarmAtRow turns a row back into its alarm only while that alarm
 * is still stored. Switches, deletes and the editor's path all lead to alarmsDidChange, which
 * saves, reloads, re-arms and posts the change notification. The observer added in viewDidLoad
 * reloads the table when that notification arrives.
 */
#include "tools/LXAlarmViewController.h"

#include "core/managers/LXAlarmManager.h"
#include "core/store/LXAlarmFence.h"
#include "core/store/LXCoreDataManager.h"
#include "core/ui/UIFont_additions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISwitch.h"
#include "tools/LXEditAlarmFenceViewController.h"
#include "tools/LXToolNavigation.h"

namespace {

// One reuse identifier serves both sections. That is why cellForRowAtIndexPath resets alignment
// and accessory for each section.
constexpr const char* kCellIdentifier = "tvc";
constexpr double kFontSize = 16;

}  // namespace

LXAlarmViewController::LXAlarmViewController() = default;

// The observer's block and the table both point at this controller, so both links are cut before
// it goes away.
LXAlarmViewController::~LXAlarmViewController() {
    if (m_alarmsObserver) {
        NSNotificationCenter::defaultCenter().removeObserver(m_alarmsObserver);
    }
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

std::vector<std::shared_ptr<LXAlarmFence>> LXAlarmViewController::orderedAlarms() {
    NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
    if (!context) {
        LXLog("Error : {}", "no store");
        return {};
    }
    NSFetchRequest request;
    // Alarms with the same summary are put in order by identifier.
    request.sortDescriptors = {{"summary", false}, {"identifier", true}};
    StoreError error;
    auto alarms = context->fetch<LXAlarmFence>(request, &error);
    if (!alarms) {
        LXLog("Error : {}", error.message);
        return {};
    }
    return std::move(*alarms);
}

void LXAlarmViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    // The table fills the view at load time. The autoresizing mask keeps it filling the view when
    // the view changes size.
    m_tableView = std::make_shared<UITableView>(CGRect{{0, 0}, view()->bounds().size}, UITableViewStyleGrouped);
    m_tableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_tableView->setDelegate(this);
    m_tableView->setDataSource(this);
    view()->addSubview(m_tableView);
    // An alarm that fires while the list is open switches off or goes away.
    m_alarmsObserver = NSNotificationCenter::defaultCenter().addObserver(
        this, LXAlarmManager::kAlarmsDidChangeNotification, nullptr,
        [this](const NSNotification&) { m_tableView->reloadData(); });
}

void LXAlarmViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    configureToolNavigationBar(*this);
    if (isFirstInNavigationController(*this)) {
        // As the root of a sheet the list gets a close button. When pushed it gets a back button,
        // which pops to the navigation root through popFromStack.
        navigationItem().setLeftBarButtonItem(toolBarItem(
            LXBarButtonSystemTypeClose, whileAlive<LXAlarmViewController>(*this, [](auto& s) { s.close(); })));
    } else {
        navigationItem().setLeftBarButtonItem(toolBarItem(
            LXBarButtonSystemTypeBack, whileAlive<LXAlarmViewController>(*this, [](auto& s) { s.popFromStack(); })));
    }
    setTitle(NSLocalizedString("GEO_ALARMS_LIST_PAGE_TITLE"));
    // Reloading means refetching, so returning from the editor shows what was saved there.
    m_tableView->reloadData();
}

void LXAlarmViewController::newAlarmTapped() {
    if (UINavigationController* navigation = navigationController()) {
        // A null fence tells the editor to make a new alarm.
        navigation->pushViewController(std::make_shared<LXEditAlarmFenceViewController>(nullptr), true);
    }
}

void LXAlarmViewController::editAlarmFence(const std::shared_ptr<LXAlarmFence>& fence) {
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<LXEditAlarmFenceViewController>(fence), true);
    }
}

void LXAlarmViewController::close() {
    dismissToolSheet(*this);
}

void LXAlarmViewController::popFromStack() {
    if (UINavigationController* navigation = navigationController()) {
        // Pops to the navigation root, not just one level back.
        navigation->popToRootViewControllerAnimated(true);
    }
}

// --- Table ---

long LXAlarmViewController::numberOfSections(UITableView*) {
    // Each load of the table reads the store afresh; the rows keep what it read.
    m_alarms = orderedAlarms();
    // Section kNewAlarmSection (0) has one row. Section kAlarmsSection (1) has one row per alarm
    // in the snapshot just fetched.
    return 2;
}

long LXAlarmViewController::numberOfRowsInSection(UITableView*, long section) {
    return section == kNewAlarmSection ? 1 : static_cast<long>(m_alarms.size());
}

std::shared_ptr<UITableViewCell> LXAlarmViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                            const NSIndexPath& indexPath) {
    // A new cell's labels are styled only once, at creation. Reused cells keep that styling.
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kCellIdentifier);
        cell->setSelectedBackgroundView(std::make_shared<UIView>());
        cell->selectedBackgroundView()->setBackgroundColor(UIColor::colorWithWhite(0.96));
        for (const auto& label : {cell->textLabel(), cell->detailTextLabel()}) {
            label->setTextColor(UIColor::darkTextColor());
            // The highlighted text colour is set equal to the normal one, so the text does not
            // change colour while a row is selected.
            label->setHighlightedTextColor(label->textColor());
            label->setFont(appWideDefaultFontWithSize(kFontSize));
        }
    }
    if (indexPath.section == kNewAlarmSection) {
        cell->textLabel()->setText(NSLocalizedString("GEO_ALARMS_LIST_NEW_ALARM_TITLE"));
        cell->textLabel()->setTextAlignment(NSTextAlignment::Center);
        // Clears any switch left behind when an alarm-row cell is reused for the new-alarm row.
        cell->setAccessoryView(nullptr);
        return cell;
    }
    // The row is in range, because the row count came from this same m_alarms.
    const auto& alarm = m_alarms[static_cast<size_t>(indexPath.row)];
    cell->textLabel()->setText(alarm->summary());
    cell->textLabel()->setTextAlignment(NSTextAlignment::Left);
    // Each configure makes a fresh switch, so a reused cell never carries an old target. The tag
    // holds the row so that toggleTapped can find the alarm, and the weak pointer lets the
    // callback do nothing once the controller is gone.
    auto toggle = std::make_shared<UISwitch>();
    toggle->setOn(alarm->active());
    toggle->setTag(static_cast<int>(indexPath.row));
    toggle->setOnTintColor(UIColor::colorWithWhite(0.3));
    toggle->addTarget(
        this,
        [weak = weak_from_this()](UIControl& control, const UIEvent*) {
            if (auto self = weak.lock()) {
                static_cast<LXAlarmViewController&>(*self).toggleTapped(static_cast<UISwitch&>(control));
            }
        },
        UIControlEventValueChanged);
    cell->setAccessoryView(toggle);
    return cell;
}

void LXAlarmViewController::willDisplayCell(UITableView*, UITableViewCell* cell, const NSIndexPath&) {
    // Zero insets and margins let separators and content run to the table's edges.
    cell->setSeparatorInset(UIEdgeInsetsZero);
    cell->setLayoutMargins(UIEdgeInsetsZero);
    cell->setPreservesSuperviewLayoutMargins(false);
}

void LXAlarmViewController::didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == kNewAlarmSection) {
        newAlarmTapped();
    } else if (auto alarm = alarmAtRow(indexPath.row)) {
        editAlarmFence(alarm);
    }
}

UITableViewCellEditingStyle LXAlarmViewController::editingStyleForRowAtIndexPath(UITableView*,
                                                                                const NSIndexPath& indexPath) {
    // Only alarm rows can be swiped to delete.
    return indexPath.section == kAlarmsSection ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

void LXAlarmViewController::commitEditingStyle(UITableView*, UITableViewCellEditingStyle style,
                                               const NSIndexPath& indexPath) {
    if (style != UITableViewCellEditingStyleDelete || indexPath.section != kAlarmsSection) {
        return;
    }
    NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
    auto alarm = alarmAtRow(indexPath.row);
    // When there is no store or the alarm is already gone, nothing is deleted. The reload that
    // follows still drops the stale row.
    if (context && alarm) {
        context->deleteObject(alarm);
    }
    alarmsDidChange();
}

// --- Changes ---

std::shared_ptr<LXAlarmFence> LXAlarmViewController::alarmAtRow(long row) const {
    // Out of range returns null. This happens for a negative row, or for a row past the end after
    // the list shrank.
    if (row < 0 || static_cast<size_t>(row) >= m_alarms.size()) {
        return nullptr;
    }
    const auto& alarm = m_alarms[static_cast<size_t>(row)];
    // Gone since the table loaded (a single-use alarm that fired): nothing to act on.
    if (!alarm->managedObjectContext() || alarm->isDeleted()) {
        return nullptr;
    }
    return alarm;
}

void LXAlarmViewController::toggleTapped(UISwitch& toggle) {
    // If the alarm has gone, the switch change is dropped. The reload below then redraws the
    // switches from the stored alarms.
    if (auto alarm = alarmAtRow(toggle.tag())) {
        alarm->setActive(toggle.isOn());
    }
    alarmsDidChange();
}

void LXAlarmViewController::alarmsDidChange() {
    // The store is saved first. The table then refetches, the alarm manager re-arms, and only then
    // is everyone else told that the alarms changed.
    LXCoreDataManager::sharedManager().saveContext();
    m_tableView->reloadData();
    LXAlarmManager::sharedManager().updateAlarms();
    NSNotificationCenter::defaultCenter().postNotificationName(LXAlarmManager::kAlarmsDidChangeNotification);
}
