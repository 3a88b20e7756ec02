#pragma once
// The rows of the search result list (dialog 122) and of the confirmation list (the same
// template): their texts, the two hidden cells that let a row be drawn and found again, and
// the icons before a row's text. Portable.
//
// Grid columns by what was searched (the last two or three are hidden, width 0):
//   0 appointments, 3 overlapping   date 80 | begin 50 | end 50 | text 280 | flags | key
//   1 events                        date 80 | days 50 | text 330 | flags | key
//   2 tasks                         done mark 20 | date range 160 | text 280 | flags | key
//   confirmation list               text 340 | date/time 140 | flags | key | kind
// Any other kind has no columns.
//
// ResultRowFlags, seven characters: the type digit (an appointment's or event's type 0..5; a
// task's type 0 gives 0 and any other t gives t + 1, so both read 2 Information, 3 Question,
// 4 Exclamation, 5 Stop), then "1"/"0" for member, valid reminder, recurring, note, private,
// and the confirmation digit over the object's calendar list: 1 some calendar denied, else 2
// every mark accepted (at least one), else 3 some mark (open), else 0.
//
// ResultRowKey: "%s%dx%dy%d" with "1"/"0" for recurring, the object id, the day value of the
// row's date and the object's external-calendar number. The row's date is a recurring
// object's occurrence; otherwise the appointment's date, the event's first day, the task's
// first day else its due day, else 0.
//
// Dates and times are the window's texts (DateTimeTexts). A task's range is "%s-%s", "%s-",
// "-%s" or empty; a recurring task runs from its occurrence for the days its due field holds.
// An event shows its days: a recurring one the length its last-day field holds, a single one
// last day - first day + 1.
#include <cstdint>
#include <string>
#include <vector>

#include "XDatum.h"

class DateTimeTexts;
class OmbraObject;

// Kinds of a result list: what was searched (KalSearch::SearchFor) and the confirmation list.
constexpr int32_t kResultAppointments = 0, kResultEvents = 1, kResultTasks = 2, kResultOverlapping = 3;
constexpr int32_t kResultConfirmations = -100;

// The row kinds of the confirmation list (ResultRowKind).
constexpr int kRowKindTitle = 0, kRowKindAppointment = 1, kRowKindEvent = 2, kRowKindTask = 3;

struct ResultColumn {
    int titleId;   // string resource of the header text; 0 for the done mark's tick
    int width;
};

struct ResultColumns {
    std::vector<ResultColumn> shown;   // empty for a kind without columns
    int textColumn = -1;               // the column drawn after the icons
    int flagsColumn = -1;              // ResultRowFlags
    int keyColumn = -1;                // ResultRowKey
    int kindColumn = -1;               // ResultRowKind (confirmation list only)
    int cellColumns = 0;               // every column, hidden ones included
};

ResultColumns ResultColumnsOf(int32_t kind);

// The header text of the done-mark column: the grid's picture mark (a tick is drawn there).
extern const char* const kResultTickHeader;

// A hit's row: every cell, hidden ones included, in column order.
std::vector<std::string> ResultRowOf(int32_t searchFor, const OmbraObject& hit, const DateTimeTexts& texts);
// A hit's row of the confirmation list (text, date/time, flags, key, kind); the kind follows
// the object's class.
std::vector<std::string> ConfirmationRowOf(const OmbraObject& hit, const DateTimeTexts& texts);

std::string ResultRowFlagsOf(const OmbraObject& hit);
std::string ResultRowKeyOf(const OmbraObject& hit);
XDatum ResultRowDateOf(const OmbraObject& hit);
// The date range of a task as the lists show it.
std::string TaskRangeText(const OmbraObject& task, const DateTimeTexts& texts);

// A key read back: the first character skipped, the id, the number after the next "x" (the
// date), the number after the next "y" (the external-calendar number). valid is false for a
// key without its "x" or "y".
struct ResultRowKey {
    bool valid = false;
    int32_t id = 0;
    XDatum date;
    int32_t linkedKalId = 0;
};
ResultRowKey ParseResultRowKey(const std::string& key);

// ---- icons --------------------------------------------------------------------------------
struct ResultIcon {
    int bitmap;
    int mask;
};
// The icons a row's flags call for, in drawing order: member, reminder, recurring, note, type,
// confirmation, private; selected picks the highlighted variants of member, recurring and
// note. Empty for flags shorter than seven characters.
std::vector<ResultIcon> ResultRowIcons(const std::string& flags, bool selected);

// Where n icons of 16 pixels go in a cell of the given height: rows = height / 16 (at least
// 1), columns = n / rows rounded up; the text moves right by columns x 16, plus 1 when any.
struct ResultIconLayout {
    int rows = 1;
    int columns = 0;
    int textOffset = 0;
};
ResultIconLayout ResultIconLayoutOf(int iconCount, int cellHeight);
