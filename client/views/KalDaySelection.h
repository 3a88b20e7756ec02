#pragma once
// KalDaySelection: what is selected in a day column and the rules by which keys, the free-time
// search and the quick entry change it or read times from it. Portable; the day view (and the
// week view's day columns) keep one and ask these functions.
//
// Kinds: 0 a row of the event band; 1..9999 a time range in that shown calendar column
// (counted from 1 over all shown calendars); 10000 one appointment. A time range covers the
// rows first..last; it starts startQuarter quarters of a row after the top of the first row
// and ends endQuarter quarters into the last row (0: at its bottom).
//
// Minutes of a range (the quick entry, GetSelectedVon/Bis, printing): the quarter offset is
// computed exactly and truncated once, at the end: with 30 minutes per row, rows 18 to 19 with
// quarters 1 and 3 run from 547 (09:07) to 592 (09:52) minutes.
#include <cstdint>

#include "XDatum.h"
#include "XTime.h"

struct KalDaySelection {
    static constexpr int32_t kBand = 0;
    static constexpr int32_t kAppointment = 10000;

    int32_t kind = 1;
    int32_t first = 0;
    int32_t last = 0;
    int32_t startQuarter = 0;
    int32_t endQuarter = 0;
    int32_t objectId = 0;
    int32_t linkedKalId = 0;
    int32_t kalId = 0;
    XTime start;

    bool IsRange() const { return kind >= 1 && kind < kAppointment; }
    bool IsAppointment() const { return kind == kAppointment; }
    bool IsBand() const { return kind == kBand; }

    // A range of one row at row, quarters 0.
    void SelectRow(int32_t column, int32_t row);
    // A band row.
    void SelectBandRow(int32_t row);
    // An appointment (rows and quarters 0).
    void SelectAppointment(int32_t id, int32_t linked, int32_t kal, XTime von);

    // The range's minutes (see above).
    int StartMinute(int minutesPerRow) const;
    int EndMinute(int minutesPerRow) const;
};

// A time of a minute of the day (1440 is 24:00).
XTime KalMinuteTime(int minute);
// The minutes of a time (24:00 gives 1440; no time gives 0).
int KalTimeMinute(XTime time);

// The range from..to in the column (the free-time search, "today and now"): rows and quarters
// as the selection's repair rules give them. rowsPerDay bounds the last row.
void KalSelectRange(KalDaySelection& selection, int32_t column, int fromMinute, int toMinute, int minutesPerRow);

// Ctrl+1..8 on a time range: '1'..'4' set the start quarter 1, 2, 3, 0 and '5'..'8' the end
// quarter 1, 2, 3, 0; a one-row range whose end quarter is set but not above the start
// quarter then ends one quarter after it (4 becomes 0, the full row). false (unchanged) for
// another key or another kind.
bool KalApplyQuarterKey(KalDaySelection& selection, int key);

// Keyboard moves of an appointment in time (minutes): Shift+Down moves later by mpr, or by
// what is left until 24:00 when the end would pass it; Shift+Up earlier by min(start, mpr).
int KalShiftDownDelta(int start, int end, int minutesPerRow);
int KalShiftUpDelta(int start, int minutesPerRow);
// Alt+Down: the end one row later, at most 24:00. Alt+Up: the end one row earlier (00:00 when
// below a row); -1 when that would not lie after the start (nothing changes).
int KalAltDownEnd(int end, int minutesPerRow);
int KalAltUpEnd(int start, int end, int minutesPerRow);

// Ctrl+Shift moves of an appointment's date: Left -1 day, Right +1, Up -7, Down +7, Page Down
// +1 month, Page Up -1 month (the day kept, lowered to the target month's last day). No date
// for another key (the virtual key codes of Windows).
XDatum KalDateMoveTarget(XDatum date, int key);

// Band and range keys without modifiers (Down, Up, Page Down, Page Up, Left, Right); the
// answer says whether the selection changed (the caller then scrolls to it when it is a range).
bool KalMoveBandSelection(KalDaySelection& selection, int key, int bandRows);
bool KalMoveRangeSelection(KalDaySelection& selection, int key, int rowsPerDay, int shownColumns);
// Shift+Down / Shift+Up on a range: the last row one further or one back (not above the first).
bool KalStretchRangeSelection(KalDaySelection& selection, int key, int rowsPerDay);

// Virtual key codes (the values of Windows) the rules above take.
namespace KalDayKey {
constexpr int PageUp = 0x21, PageDown = 0x22, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
}
