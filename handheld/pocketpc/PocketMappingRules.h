#pragma once
// The value rules of the Pocket Outlook mapping that need no Pocket Outlook object: reminders,
// priorities, weekday masks, the note with its location block, texts and date-time records.
// KalReplObjHandler and PocketOutlookMapping apply them to items; tests check them as tables.
//
// Rules decided here beyond the mapping's own:
//   - Minute counts are reckoned in 64 bits and clamped to the 32-bit range, so absurd
//     values from a packet give a clamped count, never an overflow.
//   - The location block that the provider appends to a note is cut off again together with
//     the one line break the provider wrote in front of it, so that a body survives any
//     number of synchronisations unchanged (cutting at the block's line alone would add a
//     line break to the body at every round).
//   - An end of the day (24:00) goes to Pocket Outlook as 00:00 of the next day: a system
//     time record has no hour 24.
//   - Texts of any length are converted piecewise, so a note longer than the 8-bit String's
//     limit is neither refused nor cut.
#include <cstddef>
#include <cstdint>
#include <string>

#include "OmbraErinnerung.h"
#include "OmbraObject.h"
#include "String.h"
#include "WinCeTypes.h"
#include "XDatum.h"
#include "XTime.h"

// The library's string resources 1 and 2.
struct PocketMappingTexts {
    String Further;   // "--Further Outlook Information--"
    String Place;     // "Place: "
};
// The built-in texts, used where the resources cannot be loaded (natively always).
PocketMappingTexts DefaultPocketMappingTexts();

// ---- reminders

// Item to object: a reminder set m minutes before the start (appointments: event = false).
// Valid 1, Typ 0, ZeitEntered 00:00; Mode and Param by the first fitting unit: months of
// 40320 minutes, weeks, days, then for appointments hours and minutes, for events days
// (at least 1). Datum and Zeit are not touched.
void ReminderFromMinutes(int32_t minutes, bool event, OmbraErinnerung& reminder);

// Object to appointment item: the minutes before the start for a valid reminder of an object
// of KalObjectType 1, 2, 5 or 6 (5 for every case that has no count of its own).
int32_t MinutesBeforeStart(const OmbraObject& object);

// ---- task priority

// Importance 1 (normal) gives 0, 0 (low) 1, 2 (high) 10; another value gives `other`.
int PriorityFromImportance(int32_t importance, int other);
// Priority 0 gives normal (1), below 5 low (0), 5 and above high (2).
int32_t ImportanceFromPriority(int priority);

// ---- weekdays

// Pocket Outlook mask (Sunday 1 .. Saturday 64) to weekday bits (Monday 1 .. Sunday 64) and
// back; bits outside the seven days are dropped.
int WeekdayBitsFromMask(int32_t mask);
int32_t MaskFromWeekdayBits(int bits);
// The weekday (0 Monday .. 6 Sunday) of the lowest day bit of a mask; 0 for a mask without one.
int WeekdayFromMask(int32_t mask);
// The mask bit of a weekday 0..6; 0 for another value.
int32_t MaskFromWeekday(int weekday);

// ---- notes and texts

// The note of an appointment: the body, and when the location is not empty a line break,
// the further-information line, a line break, the place label and the location.
std::string ComposeNote(const std::string& body, const std::string& location, const PocketMappingTexts& texts);
// The body for Pocket Outlook: the note up to the first line that begins with the
// further-information text (lines end at runs of carriage returns and line feeds), without
// the carriage return and line feed right in front of that line; the whole note without such
// a line; empty for no note.
std::string BodyFromNote(const char* note, const PocketMappingTexts& texts);

// A Pocket Outlook text (up to its first 0 unit, at most `length` units; null is empty) in
// the system's 8-bit code page, as String::FromUnicode converts it. False when memory ran out.
bool TextFromUnicode(const char16_t* text, size_t length, std::string& result);
// An 8-bit text for Pocket Outlook, as String::FromWindows and String::ToUnicode convert it.
bool TextToUnicode(const char* text, size_t length, std::u16string& result);
// The same into a new automation string (null for an empty text). S_OK or E_OUTOFMEMORY.
wince::HRESULT TextToBStr(const char* text, size_t length, wince::BSTR* result);

// ---- dates and times

// The record of a date at a time of day: year, month, day, hour, minute, second, no
// milliseconds; 24:00 becomes 00:00 of the next day. E_INVALIDARG (record untouched) for a
// date beyond the year 9999; other values out of range are left to the platform's conversion.
wince::HRESULT DateTimeRecord(XDatum date, XTime time, wince::SYSTEMTIME& record);
// Date and time of day of a record (milliseconds included).
XDatum DateOfRecord(const wince::SYSTEMTIME& record);
XTime TimeOfRecord(const wince::SYSTEMTIME& record);
