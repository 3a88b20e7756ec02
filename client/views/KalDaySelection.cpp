/*
 * Keeps a day view's selection as rows and quarters of a row, converts it to and from minutes
 * since midnight, and works out what the keys do to it. The Select methods reset the whole
 * position, and the movement functions go through them, so a plain move ends on one full row. A
 * startQuarter of 0 means the start of the first row, while an endQuarter of 0 means the end of
 * the last row. The functions draw nothing; many return whether the selection changed.
 */
#include "KalDaySelection.h"

#include <algorithm>

void KalDaySelection::SelectRow(int32_t column, int32_t row)
{
    kind = column;
    first = last = row;
    startQuarter = endQuarter = 0;
}

void KalDaySelection::SelectBandRow(int32_t row)
{
    kind = kBand;
    first = last = row;
    startQuarter = endQuarter = 0;
}

void KalDaySelection::SelectAppointment(int32_t id, int32_t linked, int32_t kal, XTime von)
{
    kind = kAppointment;
    first = last = 0;
    startQuarter = endQuarter = 0;
    objectId = id;
    linkedKalId = linked;
    kalId = kal;
    start = von;
}

// Quarters are added before the division, so only the final result is truncated: row 17 of 30
// minutes with startQuarter 1 gives 2070 / 4 = 517.
int KalDaySelection::StartMinute(int minutesPerRow) const
{
    return (4 * first * minutesPerRow + startQuarter * minutesPerRow) / 4;
}

// Starts from the end of the last row and takes off the unused quarters. With last 17, 30-minute
// rows and endQuarter 2 that is (2160 - 60) / 4 = 525, or 08:45.
int KalDaySelection::EndMinute(int minutesPerRow) const
{
    int end4 = 4 * (last + 1) * minutesPerRow;
    if (endQuarter > 0)
        end4 -= (4 - endQuarter) * minutesPerRow;
    return end4 / 4;
}

XTime KalMinuteTime(int minute)
{
    return XTime(minute / 60, minute % 60, 0);
}

// An invalid time counts as minute 0, and the end of the day as 1440, so an end at 24:00 does not
// fall before its start.
int KalTimeMinute(XTime time)
{
    if (!time.IsValid())
        return 0;
    if (time.GetValue() >= XTime::EndOfDay)
        return 1440;
    return time.GetHour() * 60 + time.GetMinute();
}

namespace {
// Applies only within one row, where an end quarter could lie at or before the start. Start 2 with
// end 1 becomes end 3; start 3 with end 2 would become 4 and is stored as 0, the row's end.
void KeepEndAfterStart(KalDaySelection& s)
{
    if (s.first == s.last && s.endQuarter != 0 && s.endQuarter <= s.startQuarter) {
        s.endQuarter = s.startQuarter + 1;
        if (s.endQuarter >= 4)
            s.endQuarter = 0;
    }
}
}   // namespace

void KalSelectRange(KalDaySelection& s, int32_t column, int fromMinute, int toMinute, int minutesPerRow)
{
    if (minutesPerRow <= 0)
        return;
    s.kind = column;
    s.first = fromMinute / minutesPerRow;
    s.last = toMinute / minutesPerRow;
    // A quarter is a quarter of a row: (minute % mpr) / (mpr / 4), truncated.
    s.startQuarter = (fromMinute % minutesPerRow) * 4 / minutesPerRow;
    s.endQuarter = (toMinute % minutesPerRow) * 4 / minutesPerRow;
    // An end on a row boundary belongs to the row before. With 30-minute rows, 480 to 540 gives
    // rows 16 to 17, while 480 to 525 gives the same rows with endQuarter 2.
    if (s.endQuarter == 0)
        --s.last;
    if (s.startQuarter >= 4)
        s.startQuarter = 0;
    if (s.endQuarter >= 4)
        s.endQuarter = 0;
    // An empty range on a row boundary would end one row before its start, so it is widened to one
    // row.
    if (s.last < s.first)
        s.last = s.first;
    if (s.last * minutesPerRow >= 1440)
        s.last = s.first;
    KeepEndAfterStart(s);
}

bool KalApplyQuarterKey(KalDaySelection& s, int key)
{
    if (!s.IsRange() || key < '1' || key > '8')
        return false;
    // Keys 1 to 3 start the range after that many quarters and 4 at the row's start; 5 to 7 and 8
    // do the same for the end, where 0 is the row's end.
    static const int quarters[4] = {1, 2, 3, 0};
    if (key <= '4')
        s.startQuarter = quarters[key - '1'];
    else
        s.endQuarter = quarters[key - '5'];
    KeepEndAfterStart(s);
    return true;
}

int KalShiftDownDelta(int start, int end, int minutesPerRow)
{
    (void)start;
    // The step shrinks near midnight: an end of 1430 with 30-minute rows moves by 10.
    return end + minutesPerRow > 1440 ? 1440 - end : minutesPerRow;
}

int KalShiftUpDelta(int start, int minutesPerRow)
{
    return std::min(start, minutesPerRow);
}

int KalAltDownEnd(int end, int minutesPerRow)
{
    return std::min(end + minutesPerRow, 1440);
}

int KalAltUpEnd(int start, int end, int minutesPerRow)
{
    // -1 tells the caller that no time would be left: 480 to 510 cannot lose a 30-minute row.
    int newEnd = end < minutesPerRow ? 0 : end - minutesPerRow;
    return newEnd > start ? newEnd : -1;
}

XDatum KalDateMoveTarget(XDatum date, int key)
{
    if (!date.IsValid())
        return XDatum();
    switch (key) {
    case KalDayKey::Left: return date + -1;
    case KalDayKey::Right: return date + 1;
    case KalDayKey::Up: return date + -7;
    case KalDayKey::Down: return date + 7;
    case KalDayKey::PageDown:
    case KalDayKey::PageUp: {
        int month = date.GetMonth() + (key == KalDayKey::PageDown ? 1 : -1);
        int year = date.GetYear();
        if (month > 12)
            month = 1, ++year;
        if (month < 1)
            month = 12, --year;
        // The day is limited to the new month's length, so 31 January moves to the last day of
        // February.
        int day = std::min(date.GetDay(), XDatum::GetDaysOfMonth(month, year));
        return XDatum(day, month, year);
    }
    default: return XDatum();
    }
}

bool KalMoveBandSelection(KalDaySelection& s, int key, int bandRows)
{
    int row = s.first;
    switch (key) {
    case KalDayKey::Down:
        if (row < bandRows - 1)
            ++row;
        break;
    case KalDayKey::Up:
        if (row > 0)
            --row;
        break;
    case KalDayKey::PageDown:
        if (row < bandRows - 1)
            row = std::min(row + 5, bandRows - 1);
        break;
    case KalDayKey::PageUp:
        if (row > 0)
            row = std::max(row - 5, 0);
        break;
    default: return false;
    }
    // False at the edge tells the caller that nothing moved.
    if (row == s.first)
        return false;
    s.SelectBandRow(row);
    return true;
}

// Moves start from the first row, even if the range covers several. Columns count from 1 to
// shownColumns.
bool KalMoveRangeSelection(KalDaySelection& s, int key, int rowsPerDay, int shownColumns)
{
    if (!s.IsRange())
        return false;
    switch (key) {
    case KalDayKey::Down:
        if (s.first >= rowsPerDay - 1)
            return false;
        s.SelectRow(s.kind, s.first + 1);
        return true;
    case KalDayKey::Up:
        if (s.first <= 0)
            return false;
        s.SelectRow(s.kind, s.first - 1);
        return true;
    case KalDayKey::PageDown:
        if (s.first >= rowsPerDay - 1)
            return false;
        s.SelectRow(s.kind, std::min(s.first + 10, rowsPerDay - 1));
        return true;
    case KalDayKey::PageUp:
        if (s.first <= 0)
            return false;
        s.SelectRow(s.kind, std::max(s.first - 10, 0));
        return true;
    case KalDayKey::Left:
        if (s.kind <= 1)
            return false;
        s.SelectRow(s.kind - 1, s.first);
        return true;
    case KalDayKey::Right:
        if (s.kind >= shownColumns)
            return false;
        s.SelectRow(s.kind + 1, s.first);
        return true;
    default: return false;
    }
}

// Only the end moves, by whole rows, so endQuarter is cleared. At least the first row stays
// selected.
bool KalStretchRangeSelection(KalDaySelection& s, int key, int rowsPerDay)
{
    if (!s.IsRange())
        return false;
    if (key == KalDayKey::Down && s.last < rowsPerDay - 1) {
        ++s.last;
        s.endQuarter = 0;
        return true;
    }
    if (key == KalDayKey::Up && s.last > s.first) {
        --s.last;
        s.endQuarter = 0;
        return true;
    }
    return false;
}
