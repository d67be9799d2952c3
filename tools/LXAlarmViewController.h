#pragma once
// The location-alarm list: a row that makes a new alarm, then every stored
// alarm with a switch that arms or disarms it; a row opens the editor, a
// swipe deletes. Shown as the root of a sheet (the map's alarm shortcut) or
// pushed (the more-tools screen): make it with std::make_shared and push it
// or put it in a navigation controller. Main thread only.
//
// The list is fetched from the store each time the table loads (every
// appearance, every change, and whenever the alarms change elsewhere: a
// fired alarm switches off or goes while the list is open). Rows, switches
// and deletes act on the alarm that row showed when the table loaded, never
// on whatever sits at that position in the store now.

#include <memory>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class LXAlarmFence;
class UISwitch;

class LXAlarmViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    enum Section : long { kNewAlarmSection = 0, kAlarmsSection = 1 };

    LXAlarmViewController();
    ~LXAlarmViewController() override;

    std::string className() const override { return "LXAlarmViewController"; }

    // Every stored alarm by title, descending, then identifier, ascending;
    // empty (logged) when the store can't be read.
    static std::vector<std::shared_ptr<LXAlarmFence>> orderedAlarms();

    void newAlarmTapped();
    void editAlarmFence(const std::shared_ptr<LXAlarmFence>& fence);
    void close();
    void popFromStack();

    // --- For tests and the host ---
    UITableView* tableView() const { return m_tableView.get(); }
    // The alarms as the table shows them now.
    const std::vector<std::shared_ptr<LXAlarmFence>>& shownAlarms() const { return m_alarms; }

    // --- UIKit ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    long numberOfSections(UITableView* tableView) override;
    long numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    void willDisplayCell(UITableView* tableView, UITableViewCell* cell, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView* tableView,
                                                             const NSIndexPath& indexPath) override;
    void commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                            const NSIndexPath& indexPath) override;

private:
    void toggleTapped(UISwitch& toggle);
    // The alarm a row showed, when it is still stored.
    std::shared_ptr<LXAlarmFence> alarmAtRow(long row) const;
    // Saves, reloads, re-arms and tells everyone the alarms changed.
    void alarmsDidChange();

    std::shared_ptr<UITableView> m_tableView;
    std::vector<std::shared_ptr<LXAlarmFence>> m_alarms;
    NSNotificationCenter::ObserverToken m_alarmsObserver = 0;
};
