#pragma once
// The recurrence page's controls as values, and how they are read from and written into the
// recurrence part of a recurring object. Portable.
//
// End list: 0 "Never", 1 "At the:" (the end date), 2 "Occurrences:" (the count); a valid end
// date wins over a count when the page opens. Kind radios 0 to 6; the six number edits
// (101 to 106) and the six lists (1067 to 1072) in that order. The parameters as stored:
//   kind 0: n (0 as 1)          kind 2: n (0 as 1), the weekday mask
//   kind 3: day (outside 1..31 as 1), n (0 as 1)
//   kind 4: list 1067, list 1068, n (0 as 1)
//   kind 5: day (outside 1..31 as 1), list 1069
//   kind 6: lists 1070, 1071, 1072
// A list without a selection stores 0; the parameters of the kinds not chosen stay as they are.
#include <cstdint>
#include <string>

#include "XDatum.h"

class OmbraWiederkehrend;

namespace RecurrencePage {

enum EndChoice { kEndNone = -1, kEndNever = 0, kEndAtDate = 1, kEndCount = 2 };
enum Edit { kEveryDays, kEveryWeeks, kMonthDay, kMonthDayEvery, kMonthWeekdayEvery, kYearDay, kEditCount };
enum List { kMonthOrdinal, kMonthWeekday, kYearMonth, kYearOrdinal, kYearWeekday, kYearWeekdayMonth, kListCount };

// String ids of the lists' entries: ordinals (first ... last), weekdays, months; the end list.
constexpr int kOrdinalTexts = 229, kOrdinalCount = 5;
constexpr int kWeekdayTexts = 234, kWeekdayCount = 7;
constexpr int kMonthTexts = 241, kMonthCount = 12;
constexpr int kEndTexts = 225, kEndCount3 = 3;

struct Controls {
    XDatum begin;
    int end = kEndNever;   // EndChoice
    XDatum endDate;
    std::string count;   // the count edit's text
    int kind = -1;       // the ticked radio, -1 none
    std::string edits[kEditCount] = {"1", "1", "1", "1", "1", "1"};
    int lists[kListCount] = {0, 0, 0, 0, 0, 0};   // selected index, -1 none
    int weekdayMask = 0;                          // Monday 1 ... Sunday 64
    bool createMultiple = false;
};

// The controls as the page opens on a recurrence.
Controls FromRecurrence(const OmbraWiederkehrend& recurrence);
// Writes the controls into the recurrence (the apply). The kind stays as it was when no radio
// is ticked.
void ApplyTo(const Controls& controls, OmbraWiederkehrend& recurrence);

// The number an edit stores: its decimal value (leading digits, 0 for none).
int32_t EditValue(const std::string& text);

// The end list after 1088 was ticked or the list changed: "Never" or nothing becomes "At the:"
// while multiple entries are asked for.
int EndWithMultiple(int end, bool createMultiple);

}   // namespace RecurrencePage
