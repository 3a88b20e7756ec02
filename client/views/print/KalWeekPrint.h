#pragma once
// KalWeekPrint: the printout of the week view. Win32 only.
//
// KalPrintWeek asks for the options (dialog 135 "Print the week-display"), then for the
// printer, and prints the shown week on pages across x pages down sheets in landscape or
// portrait (the document "Qu-Kalender", the wait window "Printing" / "Please wait.."). The
// measures are KalWeekPrintLayout's; this file draws them.
//
// The week view hands its values over as a KalWeekPrintSource: the engine, the shown date, the
// lists it loaded per weekday, its display values and its overlap layout of a day's column
// (layoutDay: the left and right x of each appointment of that weekday's list that the
// calendar shows, in list order, for the column at x of width w). The printout clears nothing
// of the view itself: a view that caches its layout clears the cache inside layoutDay.
//
// Refused with a message and nothing printed: minutes per row below 1. The dialog keeps itself
// open with a message while pages across or down are not whole numbers from 1 to
// kKalWeekPrintMaxPages, or the event rows not from 0 to kKalWeekPrintMaxEventRows.
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KalPrintRun.h"
#include "KalWeekPrintLayout.h"
#include "OmbraKalender.h"

class KalWindowSettings;

struct KalWeekPrintSource {
    OmbraKalender* kalender = nullptr;
    XDatum date;
    std::array<const KalEreignisList*, 7> events{};   // Monday first; null: none
    std::array<const KalTerminList*, 7> termine{};
    int minutesPerRow = 30;
    int erledigtDisplay = 0;   // 0 struck out, 1 grey, 2 hidden
    int showAsk = 1, showMnr = 1, showAlarm = 1, showWied = 1, showNotiz = 1, showPrivat = 1;
    int sunday = 0;   // the view's choice of Sunday instead of Saturday
    std::string timePicture = "HH:mm";
    int holidayCountry = 0, holidayState = 0;
    std::function<std::vector<std::pair<int, int>>(int weekday, const OmbraBenutzer& kal, int x, int width)> layoutDay;
    // The start and end of an appointment as text (the window's time format).
    std::function<std::string(XTime)> timeText;
};

// The options kept in the settings ("WochPrint..."; the event rows and the Sunday option are
// not kept).
KalWeekPrintOptions KalWeekPrintOptionsFrom(const KalWindowSettings& settings);
void KalStoreWeekPrintOptions(KalWindowSettings& settings, const KalWeekPrintOptions& options);

// The events of the fullest day of the week that the printout would print (the proposal of
// the event rows).
int KalWeekPrintFullestDay(const KalWeekPrintSource& source, int onlyCurrent);

// Dialog 135 on the options: 1 OK (options read back), 0 Cancel (options unchanged).
int KalWeekPrintDialog(HWND owner, HINSTANCE module, KalWeekPrintOptions& options, int proposedEventRows,
                       const std::string& timePicture);

class KalWeekPrintout : public KalPrintout {
public:
    KalWeekPrintout(const KalWeekPrintSource& source, const KalWeekPrintOptions& options, HINSTANCE module,
                    bool twelveHour);
    ~KalWeekPrintout() override;
    int Prepare(HDC dc, int width, int height) override;
    void PrintPage(HDC dc, int page, int width, int height) override;
    const KalWeekPrintPlan& Plan() const { return m_plan; }
    // The calendars printed, in the engine's order.
    const std::vector<const OmbraBenutzer*>& Calendars() const { return m_calendars; }

private:
    void DrawWeek(HDC dc);
    void DrawTimeColumn(HDC dc, int block);
    void DrawDay(HDC dc, int block, int index, int weekday);
    void DrawEvents(HDC dc, int block, int left, int weekday);
    void DrawCalendar(HDC dc, int block, int left, int weekday, const OmbraBenutzer& kal);
    std::vector<const OmbraEreignis*> PrintedEvents(int weekday) const;
    HFONT Font(int weight, int strikeOut);

    const KalWeekPrintSource& m_source;
    KalWeekPrintOptions m_options;
    HINSTANCE m_module;
    bool m_twelveHour;
    KalWeekPrintPlan m_plan;
    std::vector<const OmbraBenutzer*> m_calendars;
    HFONT m_font = nullptr;
};

// The whole print: dialog 135, the refusals, the print dialog and the printer. 1 printed.
int KalPrintWeek(HWND owner, HINSTANCE module, KalWeekPrintOptions& options, const KalWeekPrintSource& source);
