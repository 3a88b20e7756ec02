#pragma once
// KalWeekPrintLayout: the measures of the week printout, without a device.
//
// The week is one drawing of pages across x W by pages down x H device units (W, H the
// printable size of a sheet), printed in tiles: sheet (u, v) shows the drawing moved by
// (-u W, -v H). The drawing holds one block (one line: Monday to Sunday side by side) or two
// blocks one below the other (two lines: Monday to Wednesday, then Thursday, Friday and
// Saturday or, with the Sunday option, Sunday). A block is, from the top: a header row, the
// event rows, a row of calendar names and one row per slot of minutes per row from the first
// to the last minute, which the printout rounds out to full hours.
//
//   rows per block = (last - first) / minutes per row + event rows (0 without events) + 2;
//   rows = rows per block, twice that with two lines;
//   h = pages down x H / rows, at most (H - 20) x pages down / 50, at least 1;
//   time column 2h; day width D = (pages across x W - 2h) / 7 (one line) or / 3 (two lines);
//   calendar column K = D / n for n printed calendars; with none the days print without
//   calendar columns (names, working times and appointments are left out);
//   symbol size s: 8 when h <= 18, else (h - 2) cut to a multiple of 16, at most h + 2;
//   text font height h - 2 (h / 3).
// All divisions round toward zero.
//
// Refused: minutes per row below 1 (no slot can be computed), pages across or down below 1 or
// above kKalWeekPrintMaxPages, event rows below 0 or above kKalWeekPrintMaxEventRows.
#include <string>
#include <vector>

constexpr int kKalWeekPrintMaxPages = 10;   // across and down each: at most 100 sheets
constexpr int kKalWeekPrintMaxEventRows = 99;

struct KalWeekPrintOptions {
    int onlyCurrent = 0;
    int useColours = 0;
    int printEvents = 1;
    int eventRows = 2;
    int sunday = 0;
    int landscape = 0;
    int pagesAcross = 1;
    int pagesDown = 1;
    int firstMinute = 480;
    int lastMinute = 1080;
    int oneLine = 0;
};

enum class KalWeekPrintRefusal { None, MinutesPerRow, Pages, EventRows };

struct KalWeekPrintPlan {
    KalWeekPrintRefusal refusal = KalWeekPrintRefusal::None;
    int pageWidth = 0, pageHeight = 0;   // W, H
    int pagesAcross = 1, pagesDown = 1;
    int firstMinute = 0, lastMinute = 0;   // rounded out to full hours
    int minutesPerRow = 30;
    int slots = 0;
    int eventRows = 0;
    int rowsPerBlock = 0;
    int rows = 0;
    int h = 0;
    int timeWidth = 0;    // 2h
    int dayWidth = 0;     // D
    int calendars = 0;    // n
    int kalWidth = 0;     // K
    int symbolSize = 0;   // s
    int fontHeight = 0;
    std::vector<std::vector<int>> blocks;   // the weekdays (0 Monday .. 6 Sunday) of each block

    int Pages() const { return pagesAcross * pagesDown; }
    // Sheet p (0 first) shows across p % pages across, down p / pages across; its viewport
    // origin is the negated top left corner of its tile.
    int OriginX(int page) const { return -(page % pagesAcross) * pageWidth; }
    int OriginY(int page) const { return -(page / pagesAcross) * pageHeight; }

    int BlockTop(int block) const { return block * rowsPerBlock * h; }
    int EventRowTop(int block, int i) const { return BlockTop(block) + (1 + i) * h; }   // i from 0
    int NameRowTop(int block) const { return BlockTop(block) + (1 + eventRows) * h; }
    int SlotTop(int block, int slot) const { return NameRowTop(block) + (1 + slot) * h; }
    int GridBottom(int block) const { return SlotTop(block, slots); }
    // The y of a minute in a block (before the first minute: above the slots).
    int MinuteY(int block, int minute) const { return SlotTop(block, 0) + (minute - firstMinute) * h / minutesPerRow; }
    // Whether a minute falls on a row boundary.
    bool OnRowBoundary(int minute) const { return (minute - firstMinute) % minutesPerRow == 0; }
    int DayLeft(int index) const { return timeWidth + index * dayWidth; }   // index in its block
    int KalLeft(int index, int kal) const { return DayLeft(index) + kal * kalWidth; }
};

// n: the printed calendars (1 with only the current one, else the shown ones).
KalWeekPrintPlan KalPlanWeekPrint(int pageWidth, int pageHeight, const KalWeekPrintOptions& options, int calendars,
                                  int minutesPerRow);

// The weekdays of each block.
std::vector<std::vector<int>> KalWeekPrintBlocks(int oneLine, int sunday);

// The labels of a slot row at a minute of the day. More than 30 minutes per row: every row
// "%02d:%02d" in normal weight at the left ("12 PM" at 12:00, "12 AM" at 0:00 and the hour
// modulo 12 with twelve-hour labels). Otherwise a full hour: the hour "%02d" in bold at the
// left (modulo 12, "12" for 0 and 12 with twelve-hour labels) and "00" at the right ("PM" at
// 12, "AM" at 0 with twelve-hour labels); another row: its minute "%02d" at the right.
struct KalWeekPrintLabel {
    std::string left;
    bool leftBold = false;
    std::string right;
    bool operator==(const KalWeekPrintLabel&) const = default;
};
KalWeekPrintLabel KalWeekPrintTimeLabel(int minute, int minutesPerRow, bool twelveHour);

// A day's header: "%02d.%02d. %s" with day, month and weekday name, and " %s" with the
// holiday's name on a holiday.
std::string KalWeekPrintDayHeader(int day, int month, const std::string& weekday, const std::string& holiday);

// The event rows of a day: the first min(events, rows) printable events, and whether the
// more-marker goes at the end of the last row (a further printable event remains).
struct KalWeekEventRows {
    int shown = 0;
    bool more = false;
};
KalWeekEventRows KalWeekPrintEventRows(int events, int rows);

// Symbol columns of a box: rows = box height / h (at least 1), columns = count / rows rounded
// up; symbol i stands in row i / columns and column i % columns.
int KalWeekPrintSymbolColumns(int count, int boxHeight, int h);

// A whole number typed into the print dialog: optional blanks, an optional sign, decimal
// digits, optional blanks; false for anything else, and for a value outside low .. high
// (overflow included).
bool KalReadPrintNumber(const std::string& text, long low, long high, long& value);
