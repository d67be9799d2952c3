#pragma once
// The alarm manager's answers the life cycle needs. Alarms themselves follow
// with the manager. Main thread only.

class LXAlarmManager {
public:
    static LXAlarmManager& sharedManager();
    static void resetSharedManager();

    bool hasActiveAlarms() const { return m_hasActiveAlarms; }
    void setHasActiveAlarmsForTesting(bool on) { m_hasActiveAlarms = on; }

private:
    bool m_hasActiveAlarms = false;
};
