#pragma once
// PoomStore: the in-memory Pocket Outlook store behind the stand-in's object model
// (PocketOutlook.h), one per process, like the handheld's own database. It outlives every
// application object: logging off and on again finds the same items.
//
// Tests fill it directly (AddAppointment, AddTask) or through the object model, and inspect
// what the provider stored (FindAppointment, FindTask, Oids). Object ids are handed out in
// ascending order from 0x00010001 and never reused, not even after Clear.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "WinCeTypes.h"

namespace wince {

struct PoomRecurrence {
    int32_t RecurrenceType = 0;   // PoomRecurs...
    int32_t Interval = 1;
    int32_t DayOfWeekMask = 0;
    int32_t DayOfMonth = 0;
    int32_t Instance = 0;
    int32_t MonthOfYear = 0;
    DATE PatternStartDate = 0;
    DATE PatternEndDate = 949998.0;   // PoomNoDate
    VARIANT_BOOL NoEndDate = -1;
    int32_t Occurrences = 0;
    DATE StartTime = 0;
    DATE EndTime = 0;
    int32_t Duration = 0;

    bool operator==(const PoomRecurrence&) const = default;
};

struct PoomAppointmentData {
    std::u16string Subject;
    std::u16string Body;
    std::u16string Location;
    DATE Start = 0;
    DATE End = 0;
    VARIANT_BOOL AllDayEvent = 0;
    int32_t Sensitivity = 0;
    VARIANT_BOOL ReminderSet = 0;
    int32_t ReminderMinutesBeforeStart = 15;
    bool IsRecurring = false;
    PoomRecurrence Pattern;

    bool operator==(const PoomAppointmentData&) const = default;
};

struct PoomTaskData {
    std::u16string Subject;
    std::u16string Body;
    int32_t Sensitivity = 0;
    int32_t Importance = 1;   // PoomImportanceNormal
    VARIANT_BOOL Complete = 0;
    DATE StartDate = 949998.0;   // PoomNoDate
    DATE DueDate = 949998.0;
    VARIANT_BOOL ReminderSet = 0;
    DATE ReminderTime = 0;
    bool IsRecurring = false;
    PoomRecurrence Pattern;

    bool operator==(const PoomTaskData&) const = default;
};

enum class PoomKind { Appointment, Task };

class PoomStore {
public:
    static PoomStore& Instance();

    // Removes every item (the object ids go on counting).
    void Clear();

    CEOID AddAppointment(const PoomAppointmentData& data);
    CEOID AddTask(const PoomTaskData& data);
    // Replace the stored item; false when the id names no item of that kind.
    bool UpdateAppointment(CEOID oid, const PoomAppointmentData& data);
    bool UpdateTask(CEOID oid, const PoomTaskData& data);
    bool Remove(CEOID oid);

    // Copies of the stored items; false when the id names no item of that kind.
    bool FindAppointment(CEOID oid, PoomAppointmentData& data) const;
    bool FindTask(CEOID oid, PoomTaskData& data) const;
    bool Contains(CEOID oid) const;
    bool KindOf(CEOID oid, PoomKind& kind) const;

    // The ids of one kind in folder order (the order of their first save).
    std::vector<CEOID> Oids(PoomKind kind) const;
    size_t Count(PoomKind kind) const;

private:
    PoomStore() = default;

    struct Stored {
        PoomKind Kind;
        PoomAppointmentData Appointment;
        PoomTaskData Task;
    };

    mutable std::mutex m_lock;
    std::map<CEOID, Stored> m_items;   // ascending ids are the folder order
    CEOID m_nextOid = 0x00010001;
};

}   // namespace wince
