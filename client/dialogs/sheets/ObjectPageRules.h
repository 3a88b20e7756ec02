#pragma once
// What the first page of an object sheet does with times, dates, the duration, the note and its
// lists, apart from its controls. Portable.
//
// Times are XTime values (milliseconds since midnight plus one); one unit of the begin and end
// corrections is the minutes per row of the day view (display mode 0) or of the week view
// (display mode 1), and 60 minutes in every other mode.
//
// Appointments:
//   ShownTime: an end of 24:00 or later is shown as 23:59.
//   BeginLeft: begin not before end -> end = begin + one unit, 23:59 when that reaches 24:00.
//   EndLeft: begin not before end -> begin = end - one unit, 00:00 when the end is below one
//     unit.
//   ApplyTimes: seconds and milliseconds dropped; an end of 23:59 stored as 24:00; then, with
//     the begin not before the end: a begin before 23:30 gives end = begin + 1 800 001; else an
//     end from 00:30 gives begin = end - 1 799 999; else 00:00 to 00:30.
// Events: the day left last wins (the other follows it); at the apply a first day after the
//   last day moves the last day to the first.
// Tasks: either date may be empty; a begin after the end at the apply drops the end.
#include <cstdint>
#include <string>

#include "XDatum.h"
#include "XTime.h"

namespace ObjectPageRules {

constexpr int32_t kHalfHourPlusOne = 1800001;
constexpr int32_t kHalfHourLessOne = 1799999;

// The minutes of one correction unit for a display mode and the two views' minutes per row.
int UnitMinutes(int displayMode, int dayMinutesPerRow, int weekMinutesPerRow);

// An appointment's time as its picker shows it (hour and minute; 23:59 for 24:00 or later).
XTime ShownTime(XTime stored);
// A picker's time with seconds and milliseconds dropped (hour and minute kept).
XTime PickerTime(int hour, int minute);

XTime EndAfterBeginLeft(XTime begin, XTime end, int unitMinutes);
XTime BeginAfterEndLeft(XTime begin, XTime end, int unitMinutes);

struct TimeRange {
    XTime von;
    XTime bis;
};
// The times an appointment page stores, from its two pickers.
TimeRange ApplyTimes(XTime begin, XTime end);

// Event dates: the picker to set when one is left (its current value when nothing moves).
XDatum EventLastAfterFirstLeft(XDatum first, XDatum last);
XDatum EventFirstAfterLastLeft(XDatum first, XDatum last);
// The stored last day after the apply.
XDatum EventApplyLast(XDatum first, XDatum last);

// Task dates (no date = empty picker): the value the other picker proposes after one is left,
// and whether it changes at all.
struct TaskProposal {
    bool change = false;
    XDatum date;
};
TaskProposal TaskEndAfterBeginLeft(XDatum begin, XDatum end);
TaskProposal TaskBeginAfterEndLeft(XDatum begin, XDatum end);
// The stored end after the apply: empty when both dates are valid and the begin lies after it.
XDatum TaskApplyEnd(XDatum begin, XDatum end);
// Whether "reminder refers to end date" can be set: only with both dates.
bool AlarmBisEnabled(XDatum begin, XDatum end);

// The duration of a recurring event or task: 0 shows "1"; the text is stored as its decimal
// value, 0 when empty or not a number (leading digits count, as atol reads them).
std::string DurationText(uint32_t days);
uint32_t DurationValue(const std::string& text);

// The note without its trailing blanks (character 32 only).
std::string TrimNote(const std::string& note);

// Type list: string ids in list order for appointments and events (six, with "Bold") and for
// tasks (five, without); the list index is the stored type.
constexpr int kEventTypeTexts[] = {165, 166, 167, 168, 169, 170};
constexpr int kTaskTypeTexts[] = {165, 167, 168, 169, 170};
// Priority list of the task pages: string 781 "None", then "1" to "10".
constexpr int kPriorityNone = 781;
constexpr int kPriorityCount = 11;

}   // namespace ObjectPageRules
