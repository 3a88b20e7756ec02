#pragma once
// The handheld's Pocket Outlook object model as this project's stand-in offers it: an
// application object, its default folders with their item collections, appointments, tasks
// and recurrence patterns. Properties follow the component model's convention (get_Name and
// put_Name); every method returns a result code, S_OK on success. The objects live in the
// in-memory store of PoomStore.h.
//
// Rules of the stand-in (what the provider may rely on, and what tests can inspect):
//   - The application answers GetDefaultFolder and GetItemFromOid only between Logon and
//     Logoff (E_FAIL otherwise). GetItemFromOid of an id that names no item: E_INVALIDARG.
//     Folders: PoomFolderCalendar (9) and PoomFolderTasks (13); another number E_INVALIDARG.
//   - VariantTimeToSystemTime and SystemTimeToVariantTime convert as OleDate.h says.
//   - An item is a working copy: puts change only the copy; Save stores it (a new item gets
//     its object id then, 0 before) and Delete removes the stored item. Save of an item
//     whose stored original was deleted meanwhile, and Delete of a new or deleted item, give
//     E_FAIL.
//   - Texts: a get of an empty text gives a null string (an empty text by the automation
//     rules); a put takes a copy.
//   - An appointment's Duration is End - Start in whole minutes (rounded, and held within the
//     32-bit range); put_Duration moves End. IsRecurring is set by GetRecurrencePattern and cleared by ClearRecurrencePattern;
//     the pattern reached through GetRecurrencePattern belongs to the item's working copy, so
//     its puts are stored with the item's Save. A cleared pattern starts over with the
//     defaults: daily, Interval 1, no day mask, NoEndDate true, Occurrences 0,
//     PatternEndDate PoomNoDate, all other values 0. The pattern's values are kept as given;
//     the stand-in does not compute the item's times from them or the reverse.
//   - A task starts with Importance normal, StartDate and DueDate PoomNoDate. A task becomes
//     recurring the same way as an appointment.
//   - Item(index) of a collection counts from 1 in the order the items were first saved;
//     an index outside 1..Count gives E_INVALIDARG. Add gives a new, unsaved item of the
//     folder's kind.
#include <cstdint>

#include "ComBase.h"
#include "WinCeTypes.h"

namespace wince {

constexpr int32_t PoomFolderCalendar = 9;
constexpr int32_t PoomFolderTasks = 13;

constexpr int32_t PoomSensitivityNormal = 0;
constexpr int32_t PoomSensitivityPrivate = 2;

constexpr int32_t PoomImportanceLow = 0;
constexpr int32_t PoomImportanceNormal = 1;
constexpr int32_t PoomImportanceHigh = 2;

// "No date" in task start and due dates and in open recurrence patterns: 4501-01-01.
constexpr DATE PoomNoDate = 949998.0;

// Day-of-week mask bits.
constexpr int32_t PoomSunday = 1;
constexpr int32_t PoomMonday = 2;
constexpr int32_t PoomTuesday = 4;
constexpr int32_t PoomWednesday = 8;
constexpr int32_t PoomThursday = 16;
constexpr int32_t PoomFriday = 32;
constexpr int32_t PoomSaturday = 64;

// Recurrence types.
constexpr int32_t PoomRecursDaily = 0;
constexpr int32_t PoomRecursWeekly = 1;
constexpr int32_t PoomRecursMonthly = 2;
constexpr int32_t PoomRecursMonthNth = 3;
constexpr int32_t PoomRecursYearly = 5;
constexpr int32_t PoomRecursYearNth = 6;

// The stand-in's class and interface ids.
inline constexpr CLSID CLSID_PoomApplication = {
    0x6DAFFC09, 0x0FF6, 0x47B0, {0xB2, 0x7F, 0x74, 0x67, 0xC6, 0x58, 0x67, 0x56}};
inline constexpr IID IID_IPoomApplication = {
    0x3AD6F540, 0x9310, 0x492C, {0xB8, 0x50, 0x6A, 0xA6, 0xCF, 0xF5, 0x47, 0x25}};
inline constexpr IID IID_IPoomFolder = {0x5C220D5A, 0x911E, 0x4126, {0x85, 0x25, 0x01, 0xB5, 0xC2, 0x6F, 0x3D, 0x11}};
inline constexpr IID IID_IPoomItems = {0xCB3C96B4, 0xDDDC, 0x4799, {0xAF, 0x85, 0xC4, 0xD6, 0xA4, 0xE2, 0xA2, 0xBE}};
inline constexpr IID IID_IPoomAppointment = {
    0xF15329FC, 0x077D, 0x4200, {0x97, 0xE9, 0x6E, 0x53, 0xDD, 0x18, 0x47, 0xA7}};
inline constexpr IID IID_IPoomTask = {0xBC92CBDB, 0x8537, 0x48B1, {0xB5, 0xA3, 0xBE, 0x2E, 0xF2, 0x4E, 0x14, 0x88}};
inline constexpr IID IID_IPoomRecurrencePattern = {
    0x320C723D, 0x8272, 0x4208, {0x81, 0xEE, 0xB0, 0xC5, 0xBA, 0x9C, 0xE4, 0xBE}};

struct IPoomRecurrencePattern : IUnknown {
    virtual HRESULT get_RecurrenceType(int32_t* value) = 0;
    virtual HRESULT put_RecurrenceType(int32_t value) = 0;
    virtual HRESULT get_Interval(int32_t* value) = 0;
    virtual HRESULT put_Interval(int32_t value) = 0;
    virtual HRESULT get_DayOfWeekMask(int32_t* value) = 0;
    virtual HRESULT put_DayOfWeekMask(int32_t value) = 0;
    virtual HRESULT get_DayOfMonth(int32_t* value) = 0;
    virtual HRESULT put_DayOfMonth(int32_t value) = 0;
    virtual HRESULT get_Instance(int32_t* value) = 0;
    virtual HRESULT put_Instance(int32_t value) = 0;
    virtual HRESULT get_MonthOfYear(int32_t* value) = 0;
    virtual HRESULT put_MonthOfYear(int32_t value) = 0;
    virtual HRESULT get_PatternStartDate(DATE* value) = 0;
    virtual HRESULT put_PatternStartDate(DATE value) = 0;
    // Setting an end date clears NoEndDate.
    virtual HRESULT get_PatternEndDate(DATE* value) = 0;
    virtual HRESULT put_PatternEndDate(DATE value) = 0;
    virtual HRESULT get_NoEndDate(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_NoEndDate(VARIANT_BOOL value) = 0;
    // Setting a number of occurrences clears NoEndDate.
    virtual HRESULT get_Occurrences(int32_t* value) = 0;
    virtual HRESULT put_Occurrences(int32_t value) = 0;
    virtual HRESULT get_StartTime(DATE* value) = 0;
    virtual HRESULT put_StartTime(DATE value) = 0;
    virtual HRESULT get_EndTime(DATE* value) = 0;
    virtual HRESULT put_EndTime(DATE value) = 0;
    virtual HRESULT get_Duration(int32_t* minutes) = 0;
    virtual HRESULT put_Duration(int32_t minutes) = 0;

protected:
    ~IPoomRecurrencePattern() = default;
};

struct IPoomAppointment : IUnknown {
    virtual HRESULT get_Subject(BSTR* value) = 0;
    virtual HRESULT put_Subject(BSTR value) = 0;
    virtual HRESULT get_Body(BSTR* value) = 0;
    virtual HRESULT put_Body(BSTR value) = 0;
    virtual HRESULT get_Location(BSTR* value) = 0;
    virtual HRESULT put_Location(BSTR value) = 0;
    virtual HRESULT get_Start(DATE* value) = 0;
    virtual HRESULT put_Start(DATE value) = 0;
    virtual HRESULT get_End(DATE* value) = 0;
    virtual HRESULT put_End(DATE value) = 0;
    virtual HRESULT get_Duration(int32_t* minutes) = 0;
    virtual HRESULT put_Duration(int32_t minutes) = 0;
    virtual HRESULT get_AllDayEvent(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_AllDayEvent(VARIANT_BOOL value) = 0;
    virtual HRESULT get_IsRecurring(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_Sensitivity(int32_t* value) = 0;
    virtual HRESULT put_Sensitivity(int32_t value) = 0;
    virtual HRESULT get_ReminderSet(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_ReminderSet(VARIANT_BOOL value) = 0;
    virtual HRESULT get_ReminderMinutesBeforeStart(int32_t* minutes) = 0;
    virtual HRESULT put_ReminderMinutesBeforeStart(int32_t minutes) = 0;
    virtual HRESULT GetRecurrencePattern(IPoomRecurrencePattern** pattern) = 0;
    virtual HRESULT ClearRecurrencePattern() = 0;
    virtual HRESULT get_Oid(CEOID* oid) = 0;
    virtual HRESULT Save() = 0;
    virtual HRESULT Delete() = 0;

protected:
    ~IPoomAppointment() = default;
};

struct IPoomTask : IUnknown {
    virtual HRESULT get_Subject(BSTR* value) = 0;
    virtual HRESULT put_Subject(BSTR value) = 0;
    virtual HRESULT get_Body(BSTR* value) = 0;
    virtual HRESULT put_Body(BSTR value) = 0;
    virtual HRESULT get_Sensitivity(int32_t* value) = 0;
    virtual HRESULT put_Sensitivity(int32_t value) = 0;
    virtual HRESULT get_Importance(int32_t* value) = 0;
    virtual HRESULT put_Importance(int32_t value) = 0;
    virtual HRESULT get_Complete(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Complete(VARIANT_BOOL value) = 0;
    virtual HRESULT get_StartDate(DATE* value) = 0;
    virtual HRESULT put_StartDate(DATE value) = 0;
    virtual HRESULT get_DueDate(DATE* value) = 0;
    virtual HRESULT put_DueDate(DATE value) = 0;
    virtual HRESULT get_ReminderSet(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_ReminderSet(VARIANT_BOOL value) = 0;
    virtual HRESULT get_ReminderTime(DATE* value) = 0;
    virtual HRESULT put_ReminderTime(DATE value) = 0;
    virtual HRESULT get_IsRecurring(VARIANT_BOOL* value) = 0;
    virtual HRESULT GetRecurrencePattern(IPoomRecurrencePattern** pattern) = 0;
    virtual HRESULT ClearRecurrencePattern() = 0;
    virtual HRESULT get_Oid(CEOID* oid) = 0;
    virtual HRESULT Save() = 0;
    virtual HRESULT Delete() = 0;

protected:
    ~IPoomTask() = default;
};

struct IPoomItems : IUnknown {
    virtual HRESULT get_Count(int32_t* count) = 0;
    // The item at a 1-based index, as its basic interface.
    virtual HRESULT Item(int32_t index, IUnknown** item) = 0;
    // A new item of the folder's kind, as its basic interface.
    virtual HRESULT Add(IUnknown** item) = 0;

protected:
    ~IPoomItems() = default;
};

struct IPoomFolder : IUnknown {
    virtual HRESULT get_Items(IPoomItems** items) = 0;

protected:
    ~IPoomFolder() = default;
};

struct IPoomApplication : IUnknown {
    virtual HRESULT Logon(intptr_t window) = 0;
    virtual HRESULT Logoff() = 0;
    virtual HRESULT GetDefaultFolder(int32_t folder, IPoomFolder** result) = 0;
    // The item of that object id, as its basic interface.
    virtual HRESULT GetItemFromOid(CEOID oid, IUnknown** item) = 0;
    virtual HRESULT VariantTimeToSystemTime(DATE date, SYSTEMTIME* time) = 0;
    virtual HRESULT SystemTimeToVariantTime(SYSTEMTIME* time, DATE* date) = 0;

protected:
    ~IPoomApplication() = default;
};

}   // namespace wince
