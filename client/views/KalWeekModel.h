#pragma once
// KalWeekModel: what the week view knows without a window: the seven days' event and
// appointment lists of the shown week, the selection on the selected day, the reference date
// of the last selection repair, the event band's first rows per day, the options that decide
// what is shown, and the overlap layout of a (calendar, day) column. Portable; KalWeekView
// (Win32) keeps one and draws what it answers, the week printout lays out days through it.
//
// Reload (ReloadDays): a date counts only when it lies in the reference date's week (ISO week
// and its year); then only that weekday's two lists are read anew, else all seven. Mode 0
// with calendar 0 reads under the engine's reading lock (LockTables(1)), one lock around all
// seven days; a linked calendar's refresh (mode or calendar id set) reads without it. With
// the repair flag the selection is repaired for the selected day; afterwards the reference
// date is the reloaded date, or the current date after a whole reload.
//
// Layout cache: a layout answered by LayoutDay is reused only for the same calendar, weekday,
// week, column position and width and the same generation of that day's lists (every reload
// of a day and ClearLayout give a new generation), so it can never describe other objects
// than the lists hold.
#include <cstdint>
#include <vector>

#include "KalDayLayout.h"
#include "KalDaySelection.h"
#include "KalWeekLayout.h"
#include "OmbraKalender.h"

// The engine's list reads the reload makes (a seam: the tests count them).
class KalWeekSource {
public:
    virtual ~KalWeekSource() = default;
    virtual int LockTables(int kind) = 0;
    virtual int UnLockTables() = 0;
    virtual KalTerminList UpdateTermine(KalTerminList old, int mode, int32_t kalId, XDatum date) = 0;
    virtual KalEreignisList UpdateEreignisse(KalEreignisList old, int mode, int32_t kalId, XDatum date) = 0;
};

// The calendar engine as the source.
class KalWeekEngineSource : public KalWeekSource {
public:
    explicit KalWeekEngineSource(OmbraKalender* kalender) : m_kalender(kalender) {}
    int LockTables(int kind) override { return m_kalender->LockTables(kind); }
    int UnLockTables() override { return m_kalender->UnLockTables(); }
    KalTerminList UpdateTermine(KalTerminList old, int mode, int32_t kalId, XDatum date) override
    {
        return m_kalender->UpdateTermine(std::move(old), 1, mode, kalId, date);
    }
    KalEreignisList UpdateEreignisse(KalEreignisList old, int mode, int32_t kalId, XDatum date) override
    {
        return m_kalender->UpdateEreignisse(std::move(old), 1, mode, kalId, date);
    }

private:
    OmbraKalender* m_kalender;
};

// One laid-out appointment box of a column.
struct KalWeekBox {
    const OmbraTermin* termin = nullptr;
    int left = 0;
    int right = 0;
};

// What a reload touched (the view invalidates it).
struct KalWeekReloadResult {
    bool wholeWeek = false;
    int day = -1;            // the reloaded weekday (one day)
    int referenceDay = -1;   // the reference date's weekday before the reload (one day)
};

// The days a paste reads again, in order: a plain appointment cut from another day of the same
// week first reads its own day (repair off), then always the target day (repair on).
struct KalWeekPasteReload {
    XDatum date;
    bool repair = false;
};
std::vector<KalWeekPasteReload> KalWeekPasteReloads(XDatum ownDate, XDatum targetDate);

class KalWeekModel {
public:
    explicit KalWeekModel(OmbraKalender* kalender);

    // The reads go to this source (null: the engine itself).
    void SetSource(KalWeekSource* source) { m_source = source ? source : &m_engineSource; }

    OmbraKalender* Kalender() const { return m_kalender; }
    KalWeekGeometry geometry;
    KalDaySelection selection;
    int32_t completedDisplay = 0;   // 0 strike through, 1 grey, 2 not shown
    int firstEventRow[7] = {};

    int ShowDone() const { return completedDisplay != 2; }
    // The weekday of the engine's current date (the selected day).
    int SelectedDay() const;
    XDatum DateOf(int weekday) const { return KalWeekDate(m_kalender->GetDatum(), weekday); }
    XDatum ReferenceDate() const { return m_reference; }

    const KalTerminList& Termine(int day) const { return m_termine[day]; }
    const KalEreignisList& Ereignisse(int day) const { return m_ereignisse[day]; }

    std::vector<OmbraBenutzer*> ShownCalendars() const;
    // The shown column number (1-based) of a calendar, 0 when not shown.
    int ColumnNumber(int32_t kalId) const;
    OmbraBenutzer* ColumnCalendar(int column) const;
    int CountShownEreignisse(int day) const;
    std::vector<OmbraEreignis*> ShownEreignisse(int day) const;
    std::vector<OmbraTermin*> ShownTermine(int day, const OmbraBenutzer* kal) const;
    // Whether a day has events or appointments (shown ones) at all (the weekend arrows).
    bool HasEntries(int day) const;

    // The selected appointment (by id and linked calendar in the selected day's list) and the
    // selected event (the shown event of the selected band row), or null.
    OmbraTermin* SelectedTermin() const;
    OmbraEreignis* SelectedEreignis() const;
    OmbraTermin* FindTermin(int day, int32_t id, int32_t linked) const;

    KalWeekReloadResult ReloadDays(XDatum date, bool repair, int mode, int32_t kalId);
    // The date changed: false when it left the reference week (the caller reloads the week);
    // true when the selection was repaired for the new day and nothing needs reading.
    bool DateChanged();
    void RepairSelection();

    // The overlap layout of the calendar's shown appointments of the day for the column at x
    // of width w.
    const std::vector<KalWeekBox>& LayoutDay(int day, const OmbraBenutzer* kal, int x, int w);
    void ClearLayout() { m_layoutValid = false; }
    int LayoutBuilds() const { return m_layoutBuilds; }

    // The box of an appointment of a calendar's column on a day (GetTerminRect); false when
    // the calendar is scrolled out or not shown, or the appointment is not laid out there.
    bool TerminRect(int day, const OmbraBenutzer* kal, const OmbraTermin* termin, KalWeekRect& rect, bool clip);

private:
    void ClampEventRow(int day);

    OmbraKalender* m_kalender;
    KalWeekEngineSource m_engineSource;
    KalWeekSource* m_source;
    KalEreignisList m_ereignisse[7];
    KalTerminList m_termine[7];
    XDatum m_reference;

    uint64_t m_generation[7] = {};   // per day, raised at every read of its lists
    bool m_layoutValid = false;
    int32_t m_layoutKal = 0;
    int m_layoutDay = -1, m_layoutX = 0, m_layoutW = 0;
    uint32_t m_layoutWeek = 0;
    uint64_t m_layoutGeneration = 0;
    int m_layoutBuilds = 0;
    std::vector<KalWeekBox> m_layout;
};
