/*
 * Writes the appointments, events and tasks of chosen calendars to a file through a KalExportVCal.
 * For each wanted kind, ExportTable selects rows by date, builds and loads an object from each and
 * hands it to ExportOne, which skips or writes it. The row condition is only a first filter: a
 * recurring object has a marker in Datum1 instead of a date, so its row is let through and
 * PlaceOccurrence decides later. A skipped object is counted and the export goes on; a failed
 * write ends it.
 */
#include "KalCalendarExport.h"

#include "FileSet.h"
#include "KalExportVCal.h"
#include "KalSchema.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraKalender.h"
#include "OmbraTerminW.h"
#include "Select.h"
#include "SubTransaction.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"

#include <algorithm>
#include <memory>

namespace {

namespace F = KalObjectField;

// Null stands for a bound that is not set: the other side is returned alone, and two nulls give
// null.
TBed* And(TBed* left, TBed* right)
{
    if (!left)
        return right;
    if (!right)
        return left;
    return new TBed(left, TBed::And, right);
}

// Here a null left side drops out and does not mean that every row matches. KalExportRowCondition
// therefore returns early when neither date is valid, so that its range is not null here.
TBed* Or(TBed* left, TBed* right)
{
    return left ? new TBed(left, TBed::Or, right) : right;
}

TBed* Compare(short field, int op, XDatum date)
{
    return new TBed(long(field), op, date);
}
TBed* Is(short field, long value)
{
    return new TBed(long(field), TBed::Equal, value);
}

bool IsExported(const KalExportOptions& o, int32_t kalId)
{
    return std::find(o.calendars.begin(), o.calendars.end(), kalId) != o.calendars.end();
}

// The first calendar of the object's list that the options name (the list ends at the first
// id of 0 or below); 0 for none.
int32_t ExportCalendarOf(const OmbraObject& object, const KalExportOptions& options)
{
    const OmbraBenIdList& list = object.GetIdList();
    for (int i = 0; i < list.GetCount(); ++i) {
        int32_t id = list[i];
        if (id <= 0)
            break;
        if (IsExported(options, id))
            return id;
    }
    return 0;
}

// The casts rely on the object's type value. Whatever is neither an appointment nor an event is
// treated as a task, so a new kind needs a case of its own.
bool MaySee(const OmbraKalender& engine, const OmbraObject& object)
{
    switch (object.GetKalObjectType()) {
    case KalObjectTermin:
    case KalObjectTerminW: return engine.IsToShowTerminDetail(static_cast<const OmbraTermin*>(&object)) != 0;
    case KalObjectEreignis:
    case KalObjectEreignisW: return engine.CanSeeEreignis(static_cast<const OmbraEreignis*>(&object)) != 0;
    default: return engine.CanSeeAufgabe(static_cast<const OmbraAufgabe*>(&object)) != 0;
    }
}

// A recurring object at its first occurrence from the options' from date: false when it has
// none inside the range.
bool PlaceOccurrence(OmbraWiederkehrend& series, const KalExportOptions& o)
{
    XDatum next = series.GetNextDatumW(o.from);
    // An invalid to date means no upper end, so only a series without a further occurrence fails
    // then.
    if (!next.IsValid() || (o.to.IsValid() && next > o.to))
        return false;
    // Moves the object itself to the occurrence found, and ExportOne goes on to write it with that
    // date.
    series.SetDatumW(next, 1);
    return true;
}

std::unique_ptr<OmbraObject> MakeObject(int table, Table& row)
{
    // -1 is no marker in any table, so a value left unset gives the plain class. The marker is 0
    // for appointments and events but 1 for tasks, where a 0 in Datum1 belongs to a plain task.
    int marker = -1;
    row(F::Datum1) >> marker;
    switch (table) {
    case KalTable::Appointment:
        return marker == 0 ? std::unique_ptr<OmbraObject>(new OmbraTerminW) : std::make_unique<OmbraTermin>();
    case KalTable::Event:
        return marker == 0 ? std::unique_ptr<OmbraObject>(new OmbraEreignisW) : std::make_unique<OmbraEreignis>();
    default: return marker == 1 ? std::unique_ptr<OmbraObject>(new OmbraAufgabeW) : std::make_unique<OmbraAufgabe>();
    }
}

// 1 written or skipped, 0 a failed write.
int ExportOne(OmbraKalender& engine, const KalExportOptions& o, KalExportVCal& writer, OmbraObject& object,
              const String& uniqueId, KalExportCount& count)
{
    // Comes before the other checks, so a series without an occurrence in the range is counted as
    // skipped whatever its calendar or privacy.
    if (OmbraWiederkehrend* series = object.GetWiederkehrend()) {
        if (!PlaceOccurrence(*series, o))
            return ++count.skipped, 1;
    }
    if (object.GetPrivate() && !o.privateEntries)
        return ++count.skipped, 1;
    if (!MaySee(engine, object))
        return ++count.skipped, 1;
    int32_t kalId = ExportCalendarOf(object, o);
    OmbraBenutzer* calendar = kalId ? engine.GetBenutzer(kalId) : nullptr;
    if (!calendar)
        return ++count.skipped, 1;
    if (!writer.WriteObject(object, calendar->GetId(), uniqueId, 0))
        return 0;
    ++count.written;
    return 1;
}

int ExportTable(OmbraKalender& engine, const KalExportOptions& o, KalExportVCal& writer, int table,
                const String& uniqueId, KalExportCount& count)
{
    FileSet* fs = engine.GetFileSet();
    if (!fs)
        return 0;
    SubTransaction tx(1);
    std::unique_ptr<TBed> condition(KalExportRowCondition(table, o.from, o.to));
    std::unique_ptr<Select> rows(fs->SelectTables(table, condition.get()));
    if (!rows)
        return 0;
    for (long i = 0; i < rows->GetCount(); ++i) {
        Table* row = rows->GetTable(i);
        if (!row)
            continue;
        std::unique_ptr<OmbraObject> object = MakeObject(table, *row);
        int loaded = object->Load(fs, row);
        // Given back before the result is looked at, so that the row is freed whether or not the
        // load worked. From here on only the object is used.
        fs->FreeTable(row);
        if (loaded != 0)
            continue;   // a row that went meanwhile
        if (!ExportOne(engine, o, writer, *object, uniqueId, count))
            return 0;
    }
    return 1;
}

}   // namespace

TBed* KalExportRowCondition(int table, XDatum from, XDatum to)
{
    bool hasFrom = from.IsValid(), hasTo = to.IsValid();
    if (!hasFrom && !hasTo)
        return nullptr;
    switch (table) {
    case KalTable::Appointment: {
        TBed* range = And(hasFrom ? Compare(F::Datum1, TBed::GreaterEqual, from) : nullptr,
                          hasTo ? Compare(F::Datum1, TBed::LessEqual, to) : nullptr);
        // Only a lower bound shuts out the marker 0 of recurring appointments, so it is let back
        // in just when there is a from date.
        return hasFrom ? Or(range, Is(F::Datum1, 0)) : range;
    }
    case KalTable::Event: {
        // Tests for overlap, hence the end against from and the start against to. With a range of
        // the 10th to the 20th, an event from the 8th to the 12th is taken, since 12 >= 10 and 8
        // <= 20.
        TBed* range = And(hasFrom ? Compare(F::Datum2, TBed::GreaterEqual, from) : nullptr,
                          hasTo ? Compare(F::Datum1, TBed::LessEqual, to) : nullptr);
        return Or(range, Is(F::Datum1, 0));
    }
    default: {
        // A 0 in a task's date field counts as open on that side and passes its bound. Recurring
        // tasks come in through the marker 1 below.
        TBed* range = And(hasFrom ? Or(Compare(F::Datum2, TBed::GreaterEqual, from), Is(F::Datum2, 0)) : nullptr,
                          hasTo ? Or(Compare(F::Datum1, TBed::LessEqual, to), Is(F::Datum1, 0)) : nullptr);
        return Or(range, Is(F::Datum1, 1));
    }
    }
}

int KalExportObjects(OmbraKalender& engine, const KalExportOptions& o, KalExportVCal& writer, KalExportCount* count)
{
    KalExportCount local;
    // The counts are added to what the caller's structure already holds; without one they go into
    // a local that is dropped.
    KalExportCount& c = count ? *count : local;
    String uniqueId = engine.GetKalUniqueId();
    const std::pair<int32_t, int> kinds[] = {
        {o.appointments, KalTable::Appointment}, {o.events, KalTable::Event}, {o.tasks, KalTable::Task}};
    // The first kind that fails ends the loop, and the kinds after it are not tried.
    for (const auto& [wanted, table] : kinds)
        if (wanted && !ExportTable(engine, o, writer, table, uniqueId, c))
            return 0;
    return 1;
}

int KalExportCalendar(OmbraKalender& engine, const KalExportOptions& options, const char* path, int format,
                      KalExportCount* count)
{
    KalExportVCal writer;
    if (!writer.OpenFile(path, format))
        return 0;
    // A failed write leaves the writer failed: its CloseFile then removes its own file.
    int written = KalExportObjects(engine, options, writer, count);
    // Called on its own line because the file must be closed after a failed export too; inside the
    // && below it would then be passed over.
    int closed = writer.CloseFile();
    return written && closed ? 1 : 0;
}
