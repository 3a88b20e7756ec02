/*
 * Decides how times, dates, durations and notes are corrected, as functions of their arguments
 * without state or window access. One group answers while the user moves between two pickers and
 * gives the value for the other one; the Apply group brings the pair into the form that is stored.
 * ApplyTimes does not rely on the earlier corrections and orders the pair again itself.
 */
#include "ObjectPageRules.h"

#include <cstdlib>

namespace ObjectPageRules {

namespace {
constexpr int32_t kMinute = 60000;
const int32_t kEndOfDay = XTime(24, 0).GetValue();
const int32_t k2359 = XTime(23, 59).GetValue();
}   // namespace

int UnitMinutes(int displayMode, int dayMinutesPerRow, int weekMinutesPerRow)
{
    int unit = 60;
    if (displayMode == 0)
        unit = dayMinutesPerRow;
    else if (displayMode == 1)
        unit = weekMinutesPerRow;
    // A setting of 0 or less falls back to 60, so a correction always moves the time.
    return unit > 0 ? unit : 60;
}

XTime ShownTime(XTime stored)
{
    if (stored.GetHour() >= 24)
        return XTime(23, 59);
    return PickerTime(stored.GetHour(), stored.GetMinute());
}

XTime PickerTime(int hour, int minute)
{
    return XTime(hour, minute);
}

XTime EndAfterBeginLeft(XTime begin, XTime end, int unitMinutes)
{
    if (begin < end)
        return end;
    XTime result;
    // With a unit of 30, a begin of 10:00 gives 10:30; 23:45 would give 24:15 and is held at
    // 23:59.
    result.SetValue(begin.GetValue() + unitMinutes * kMinute);
    if (result.GetHour() >= 24)
        return XTime(23, 59);
    return result;
}

XTime BeginAfterEndLeft(XTime begin, XTime end, int unitMinutes)
{
    if (begin < end)
        return begin;
    XTime result;
    // Values start at 1 for midnight, so an end of 00:30 (1800001) with a unit of 30 passes the
    // test and gives exactly 00:00.
    if (end.GetValue() >= unitMinutes * kMinute)
        result.SetValue(end.GetValue() - unitMinutes * kMinute);
    else
        result = XTime(0, 0);
    return result;
}

TimeRange ApplyTimes(XTime begin, XTime end)
{
    TimeRange r{PickerTime(begin.GetHour(), begin.GetMinute()), PickerTime(end.GetHour(), end.GetMinute())};
    // Done before the comparison, so 23:59 to 23:59 becomes 23:59 to 24:00 and needs no further
    // correction.
    if (r.bis.GetValue() == k2359)
        r.bis.SetValue(kEndOfDay);
    if (!(r.von < r.bis)) {
        if (r.von < XTime(23, 30)) {
            r.bis.SetValue(r.von.GetValue() + kHalfHourPlusOne);
        } else if (r.bis >= XTime(0, 30)) {
            r.von.SetValue(r.bis.GetValue() - kHalfHourLessOne);
        } else {
            // Reached when neither side has half an hour of room: 23:45 to 00:10 becomes 00:00 to
            // 00:30.
            r.von = XTime(0, 0);
            r.bis = XTime(0, 30);
        }
    }
    return r;
}

XDatum EventLastAfterFirstLeft(XDatum first, XDatum last)
{
    return first < last ? last : first;
}
XDatum EventFirstAfterLastLeft(XDatum first, XDatum last)
{
    return first < last ? first : last;
}
XDatum EventApplyLast(XDatum first, XDatum last)
{
    return first > last ? first : last;
}

TaskProposal TaskEndAfterBeginLeft(XDatum begin, XDatum end)
{
    if (!begin.IsValid() || begin < end)
        return {};
    return {true, begin};
}

TaskProposal TaskBeginAfterEndLeft(XDatum begin, XDatum end)
{
    if (!end.IsValid())
        return {};
    if (begin.IsValid() && begin < end)
        return {};
    return {true, end};
}

XDatum TaskApplyEnd(XDatum begin, XDatum end)
{
    if (begin.IsValid() && end.IsValid() && begin > end)
        return XDatum();
    return end;
}

bool AlarmBisEnabled(XDatum begin, XDatum end)
{
    return begin.IsValid() && end.IsValid();
}

std::string DurationText(uint32_t days)
{
    return std::to_string(days == 0 ? 1u : days);
}

uint32_t DurationValue(const std::string& text)
{
    // Digits only (the edit takes nothing else); read like atol, held to the 32-bit range.
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + uint64_t(c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // "12a" gives 12.
        if (value > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return uint32_t(value);
}

std::string TrimNote(const std::string& note)
{
    size_t end = note.size();
    while (end > 0 && note[end - 1] == ' ')
        --end;
    return note.substr(0, end);
}

}   // namespace ObjectPageRules
