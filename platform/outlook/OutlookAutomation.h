#pragma once
// The native automation shell of our Outlook stand-in: an AutomationProvider whose
// createinstance("Outlook.Application") gives the stand-in's application object over the
// process's OutlookStore, so scripts reach it exactly as they reach Outlook through COM.
//
// The objects and their members (names compared without regard to case; invoke and propget
// are the same for reading):
//   Application   GetNameSpace("MAPI")
//   NameSpace     GetDefaultFolder(9 calendar | 13 tasks), GetItemFromId(entryId[, storeId])
//   Folder        EntryID, StoreID, Name, Items
//   Items         Count, Item(index from 1), Add([type])
//   item          the properties of its kind (OutlookStore.h's schema), EntryID,
//                 LastModificationTime, Parent, IsRecurring, RecurrenceState, Duration
//                 (appointments), UserProperties; Save, Delete, GetRecurrencePattern,
//                 ClearRecurrencePattern
//   UserProperties Count, Item(index | name), Add(name, type), Remove(index)
//   UserProperty  Name, Type, Value
//   RecurrencePattern  RecurrenceType, Interval, DayOfWeekMask, DayOfMonth, Instance,
//                 MonthOfYear, PatternStartDate, PatternEndDate, NoEndDate, Occurrences,
//                 StartTime, EndTime, Duration
// Every call is counted by OutlookFaults and may be made to fail or to end the process
// there. A store whose file was refused makes createinstance fail with the reader's error.
#include <memory>

#include "Automation.h"

namespace outlook {

std::shared_ptr<AutomationProvider> CreateOutlookAutomationProvider();

// The application object itself (the COM shell wraps the same objects).
std::shared_ptr<AutomationObject> CreateApplicationObject();

}   // namespace outlook
