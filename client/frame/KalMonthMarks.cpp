/*
 * Works out the marked days of a month and keeps them as one bit mask for appointments and one for
 * events per cache entry. A question for a day goes through GetMarkEntry, which reads the tables
 * when the month is new to the cache and otherwise returns the entry as it is. The two fills share
 * one pattern: select dated and undated rows, check that the row's calendars count in the mark
 * mode, set the bits. The table lock taken by the first fill stays until EndPaint, so whoever asks
 * for marks has to call that afterwards.
 */
#include "KalMonthMarks.h"

#include <algorithm>
#include <memory>

#include "FileManager.h"
#include "FileSet.h"
#include "KalObjectFactory.h"
#include "KalSchema.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"
#include "OmbraObject.h"
#include "OmbraWiederkehrend.h"
#include "Select.h"
#include "SubTransaction.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"

namespace {

namespace F = KalObjectField;

// The framework's message pumping off for the length of a fill.
class NoMessageLoop {
public:
    // The former setting is kept and put back by the destructor, so an early return from a fill
    // restores it too and nested use ends with the outer value.
    NoMessageLoop() : m_old(FileManager::SwitchMessageLoop(0)) {}
    ~NoMessageLoop() { FileManager::SwitchMessageLoop(m_old); }

private:
    int m_old;
};

long Field(Table* row, short field)
{
    int value = 0;
    (*row)(field) >> value;
    return value;
}

// Calls f(row) for every row of the selection that is still stored.
template <class Fn>
void ForEachRow(FileSet* fs, long table, TBed* condition, Fn f)
{
    // The row handed to f goes back to the file set right after the call, so f must not keep the
    // pointer. A return inside f ends the work on that one row and the loop goes on.
    std::unique_ptr<Select> rows(fs->SelectTables(table, condition));
    if (!rows)
        return;
    for (long i = 0; i < rows->GetCount(); ++i) {
        Table* row = rows->GetTable(i);
        if (!row)
            continue;
        if (!row->isnew())
            f(row);
        fs->FreeTable(row);
    }
}

}   // namespace

void KalMonthMarks::SetOptions(const KalMarkOptions& options)
{
    m_options = options;
    // Cached masks were built under the former mode and switches, so they cannot be reused.
    m_cache.Clear();
}

int KalMonthMarks::HasTermin(int day, int month, int year)
{
    if (!m_options.showTermin || day < 1 || day > 31)
        return 0;
    // Day 1 is bit 0 and day 31 is bit 30; the range check above keeps the shift between 0 and 30.
    return (m_cache.TerminMask(GetMarkEntry(month, year)) >> (day - 1)) & 1;
}

int KalMonthMarks::HasEreignis(int day, int month, int year)
{
    if (!m_options.showEreignis || day < 1 || day > 31)
        return 0;
    return (m_cache.EreignisMask(GetMarkEntry(month, year)) >> (day - 1)) & 1;
}

int KalMonthMarks::GetMarkEntry(int month, int year)
{
    int taken = 0;
    const int index = m_cache.Take(month, year, &taken);
    // In mode 0, or for a month without days, the new entry stays in the cache with no days set,
    // so asking again does not start a fill. The test also keeps the fills from computing a first
    // and last day for an invalid month.
    if (!taken || m_options.mode == 0 || XDatum::GetDaysOfMonth(month, year) == 0)
        return index;
    NoMessageLoop quiet;
    if (m_options.showTermin)
        FillTermine(index, month, year);
    if (m_options.showEreignis)
        FillEreignisse(index, month, year);
    return index;
}

int KalMonthMarks::Touches(int eventsChanged, int appointmentsChanged) const
{
    return (m_options.showEreignis && eventsChanged) || (m_options.showTermin && appointmentsChanged);
}

int KalMonthMarks::MarksChanged(int eventsChanged, int appointmentsChanged) const
{
    return Touches(eventsChanged, appointmentsChanged);
}

int KalMonthMarks::MonthChanged(XDatum date, int eventsChanged, int appointmentsChanged)
{
    if (!Touches(eventsChanged, appointmentsChanged))
        return 0;
    // An invalid date removes no month, yet the answer is still 1 because the kind of change
    // concerns shown marks.
    if (date.IsValid())
        m_cache.Remove(date.GetMonth(), date.GetYear());
    return 1;
}

FileSet* KalMonthMarks::BeginFill()
{
    FileSet* fs = m_engine.GetFileSet();
    // Both fills of a month, and fills of further months in the same paint, come through here;
    // m_locked keeps the lock from being taken more than once, which matches the single unlock in
    // EndPaint.
    if (fs && !m_locked) {
        m_engine.LockTables(1);
        m_locked = 1;
    }
    return fs;
}

void KalMonthMarks::EndPaint()
{
    if (!m_locked)
        return;
    m_engine.UnLockTables();
    m_locked = 0;
}

int KalMonthMarks::Counts(const OmbraBenIdList& calendars) const
{
    if (m_options.mode == 3)
        return 1;
    if (m_options.mode == 1) {
        const OmbraBenutzer* current = m_engine.GetAktBenutzer();
        return current && calendars.IsIdIn(current->GetId());
    }
    // Reached in mode 2: one shown calendar that is in the object's list is enough.
    for (const OmbraBenutzer* kal = m_engine.GetBenutzer(); kal; kal = kal->GetNext())
        if (kal->GetShow() && calendars.IsIdIn(kal->GetId()))
            return 1;
    return 0;
}

// A dated row counts by its stored calendar list; in mode 3 nothing needs to be read.
int KalMonthMarks::CountsRow(int32_t id)
{
    if (m_options.mode == 3)
        return 1;
    OmbraBenIdList calendars;
    // A calendar list that cannot be loaded leaves the row unmarked.
    if (calendars.LoadFromParentId(m_engine.GetFileSet(), id) != 0)
        return 0;
    return Counts(calendars);
}

std::unique_ptr<OmbraObject> KalMonthMarks::LoadCountingSeries(FileSet* fs, Table* row) const
{
    std::unique_ptr<OmbraObject> object = KalObjectFactory::Create(int32_t(Field(row, F::Kind)));
    // The order matters: the object has to be loaded before its recurrence and its calendar list
    // can be asked. Whichever test fails, the unique_ptr deletes the object on return.
    if (!object || object->Load(fs, row) != 0 || !object->GetWiederkehrend() || !Counts(object->GetIdList()))
        return nullptr;
    return object;
}

void KalMonthMarks::FillTermine(int index, int month, int year)
{
    FileSet* fs = BeginFill();
    if (!fs)
        return;
    const XDatum first(1, month, year);
    const XDatum last = first + (XDatum::GetDaysOfMonth(month, year) - 1);
    // Selects the rows with Datum1 from first to last, or with Datum1 equal to 0. The undated rows
    // are recurring ones and have to be looked at for every month, since the table does not tell
    // where their occurrences fall.
    std::unique_ptr<TBed> condition(new TBed(new TBed(new TBed(long(F::Datum1), TBed::GreaterEqual, first), TBed::And,
                                                      new TBed(long(F::Datum1), TBed::LessEqual, last)),
                                             TBed::Or, new TBed(long(F::Datum1), TBed::Equal, long(0))));
    ForEachRow(fs, KalTable::Appointment, condition.get(), [&](Table* row) {
        XDatum day;
        day.SetValue(uint32_t(Field(row, F::Datum1)));
        if (day.IsValid()) {
            if (day < first || day > last)
                return;
            const int d = int(day - first) + 1;
            // The bit is tested first because CountsRow may have to read the calendar list. With
            // two counting appointments on the 14th, the first sets bit 13 and the second stops at
            // the test without a read.
            if (!((m_cache.TerminMask(index) >> (d - 1)) & 1) && CountsRow(int32_t(Field(row, F::Id))))
                m_cache.SetTerminDay(index, d);
            return;
        }
        const std::unique_ptr<OmbraObject> object = LoadCountingSeries(fs, row);
        if (!object)
            return;
        const OmbraWiederkehrend* series = object->GetWiederkehrend();
        // Each search starts the day after the last hit, so the loop moves on; it ends at an
        // invalid date or past the end of the month.
        for (XDatum at = series->GetNextDatumW(first); at.IsValid() && at <= last; at = series->GetNextDatumW(at + 1))
            m_cache.SetTerminDay(index, int(at - first) + 1);
    });
}

void KalMonthMarks::FillEreignisse(int index, int month, int year)
{
    FileSet* fs = BeginFill();
    if (!fs)
        return;
    const XDatum first(1, month, year);
    const XDatum last = first + (XDatum::GetDaysOfMonth(month, year) - 1);
    // Clips a span to the month. For March, an event from 27 February to 3 March starts at first
    // and sets days 1 to 3.
    auto mark = [&](XDatum from, XDatum to) {
        for (XDatum d = std::max(from, first); d <= to && d <= last; d += 1)
            m_cache.SetEreignisDay(index, int(d - first) + 1);
    };
    // An overlap test: the event begins no later than the last day and ends no earlier than the
    // first. This also finds events that span the whole month without beginning or ending in it.
    std::unique_ptr<TBed> condition(new TBed(new TBed(new TBed(long(F::Datum1), TBed::LessEqual, last), TBed::And,
                                                      new TBed(long(F::Datum2), TBed::GreaterEqual, first)),
                                             TBed::Or, new TBed(long(F::Datum1), TBed::Equal, long(0))));
    ForEachRow(fs, KalTable::Event, condition.get(), [&](Table* row) {
        XDatum from, to;
        from.SetValue(uint32_t(Field(row, F::Datum1)));
        to.SetValue(uint32_t(Field(row, F::Datum2)));
        if (from.IsValid()) {
            if (from > to || to < first || from > last)
                return;
            if (CountsRow(int32_t(Field(row, F::Id))))
                mark(from, to);
            return;
        }
        const std::unique_ptr<OmbraObject> object = LoadCountingSeries(fs, row);
        if (!object)
            return;
        const OmbraWiederkehrend* series = object->GetWiederkehrend();
        // A length below 1 is taken as one day. With length 3 the search starts two days before
        // the first, so an occurrence that begins then still marks day 1. The inner minimum stops
        // the step back at date value 1, the smallest start it can yield.
        const int64_t length = std::max<int64_t>(series->GetOccurrenceDays(), 1);
        // Occurrences that begin up to length - 1 days before the month reach into it.
        const XDatum reach = first - int(std::min<int64_t>(length - 1, first.GetValue() - 1));
        for (XDatum at = series->GetNextDatumW(reach); at.IsValid() && at <= last; at = series->GetNextDatumW(at + 1))
            mark(at, at + int(length - 1));
    });
}
