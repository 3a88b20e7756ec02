#pragma once
// KalMonthMarks: which days of a month the month navigator marks, read from the calendar data
// and kept in a DayMarkCache.
//
// Mark modes: 0 no marks, 1 objects of the current calendar, 2 objects of any shown calendar
// (OmbraBenutzer::GetShow), 3 any object. Appointment and event marks are switched on and off
// each on its own; a kind switched off is neither read nor answered.
//
// Filling a month (GetMarkEntry), with the framework's message pumping off:
//   - appointments: the rows of the appointment table whose day lies in the month, and the
//     recurring ones (no day), each of whose occurrences in the month marks its day;
//   - events: the rows whose first day is before the next month and whose last day is on or
//     after the first of the month, and the recurring ones; an event marks its days inside
//     the month (one begun in the previous month marks this month's days only), a recurring
//     event each occurrence with its length. A row whose first day lies after its last marks
//     nothing.
// The first read of a fill takes the engine's table lock (LockTables(1)); it is held until
// EndPaint, so that one paint sees one state of the data.
//
// Answers: HasTermin / HasEreignis (day, month, year) give the day's mark, filling the month on
// demand; MarksChanged and MonthChanged tell what a change of objects means for the marks.
#include <cstdint>
#include <memory>

#include "DayMarkCache.h"
#include "XDatum.h"

class FileSet;
class OmbraKalender;
class OmbraObject;
class OmbraBenIdList;
class Table;

struct KalMarkOptions {
    int mode = 1;           // "DayTabShowMode"
    int showTermin = 1;     // "DayTabShowTermin"
    int showEreignis = 1;   // "DayTabShowEreignis"
};

class KalMonthMarks {
public:
    explicit KalMonthMarks(OmbraKalender& engine) : m_engine(engine) {}
    ~KalMonthMarks() { EndPaint(); }
    KalMonthMarks(const KalMonthMarks&) = delete;
    KalMonthMarks& operator=(const KalMonthMarks&) = delete;

    const KalMarkOptions& Options() const { return m_options; }
    // New options empty the cache.
    void SetOptions(const KalMarkOptions& options);

    int HasTermin(int day, int month, int year);
    int HasEreignis(int day, int month, int year);
    // The month's entry in the cache, filled when it was not cached.
    int GetMarkEntry(int month, int year);

    // Empties the cache (the navigator's Reload).
    void Clear() { m_cache.Clear(); }
    // 1 when a change of those kinds touches shown marks (the navigator reloads then).
    int MarksChanged(int eventsChanged, int appointmentsChanged) const;
    // A change of objects on one date: when it touches shown marks, the date's month leaves the
    // cache and the answer is 1 (the navigator repaints the date's cell); else 0.
    int MonthChanged(XDatum date, int eventsChanged, int appointmentsChanged);

    // Ends a paint: gives the table lock back when a fill took it.
    void EndPaint();
    int IsLocked() const { return m_locked; }
    const DayMarkCache& Cache() const { return m_cache; }

private:
    int Touches(int eventsChanged, int appointmentsChanged) const;
    // The file set to read, with the table lock taken (once until EndPaint); null without one.
    FileSet* BeginFill();
    int Counts(const OmbraBenIdList& calendars) const;
    int CountsRow(int32_t id);
    // The recurring object of an undated row when it counts in the mark mode; else null.
    std::unique_ptr<OmbraObject> LoadCountingSeries(FileSet* fs, Table* row) const;
    void FillTermine(int index, int month, int year);
    void FillEreignisse(int index, int month, int year);

    OmbraKalender& m_engine;
    KalMarkOptions m_options;
    DayMarkCache m_cache;
    int m_locked = 0;
};
