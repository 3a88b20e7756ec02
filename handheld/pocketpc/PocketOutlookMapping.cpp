/*
 * Copies properties one at a time between Pocket Outlook items and calendar objects, in both
 * directions. Reading builds a local object of the class that fits the item, fills it and hands it
 * to the caller only after the last call has succeeded. Writing checks the object's type first,
 * because the casts depend on it, and then sets the item's properties in place. Texts pass through
 * the 8-bit conversion helpers, dates through PocketDates, and recurrence patterns through
 * KalReplObjHandler. Nothing here calls Save, so the caller must look at the result before it
 * saves an item.
 */
#include "PocketOutlookMapping.h"

#include <cstdlib>

#include "BStr.h"
#include "KalReplObjHandler.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "PocketDates.h"

using namespace wince;

// Evaluates the call once and leaves the enclosing function with its result on failure. The
// do/while shell makes it a single statement, so it can stand as the body of an if without braces,
// as in ObjectToTask.
#define RETURN_IF_FAILED(call)                                                                                         \
    do {                                                                                                               \
        const HRESULT hr_ = (call);                                                                                    \
        if (FAILED(hr_))                                                                                               \
            return hr_;                                                                                                \
    } while (0)

namespace {

// A text property read through its getter and converted to 8 bits.
template <class Getter>
HRESULT ReadText(Getter get, std::string& text)
{
    BStrHolder value;
    RETURN_IF_FAILED(get(value.Out()));
    // SysStringLen gives 0 for a null string, so a property without text becomes an empty text and
    // not an error.
    return TextFromUnicode(value.Get(), SysStringLen(value.Get()), text) ? S_OK : E_OUTOFMEMORY;
}

// A text converted for Pocket Outlook and handed to its setter; the string is freed after.
template <class Putter>
HRESULT WriteText(Putter put, const char* text, size_t length)
{
    BStrHolder value;
    RETURN_IF_FAILED(TextToBStr(text, length, value.Out()));
    return put(value.Get());
}

// Set takes its length as a short, so a longer text is cut to 32767 bytes before the cast; 40000
// bytes, for example, would not fit into a short. Notes do not come this way, see SetNote.
String ObjectString(const std::string& text)
{
    String s;
    s.Set(text.c_str(), static_cast<short>(text.size() > 32767 ? 32767 : text.size()));
    return s;
}

// Passes the note as a C string without a short length, so the limit of ObjectString does not
// apply. Any result of SetNotiz other than 0 is reported as lack of memory.
HRESULT SetNote(OmbraObject& object, const std::string& note)
{
    return object.SetNotiz(note.c_str()) == 0 ? S_OK : E_OUTOFMEMORY;
}

XTime EndOfDay()
{
    XTime t;
    t.SetValue(XTime::EndOfDay);
    return t;
}

}   // namespace

// Each early return leaves the result empty, since the object stays in a local pointer until the
// end. The class has to be settled first, because the text, the dates and the reminder units all
// depend on it.
HRESULT PocketOutlookMapping::AppointmentToObject(IPoomAppointment* item, std::unique_ptr<OmbraObject>& result) const
{
    result.reset();
    const PocketDates dates(m_app);
    VARIANT_BOOL recurring = VARIANT_FALSE;
    VARIANT_BOOL allDay = VARIANT_FALSE;
    int32_t duration = 0;
    RETURN_IF_FAILED(item->get_IsRecurring(&recurring));
    RETURN_IF_FAILED(item->get_AllDayEvent(&allDay));
    RETURN_IF_FAILED(item->get_Duration(&duration));
    // 2880 minutes (two days) make an event even when the item is not marked all-day, while 1500
    // minutes stay a timed appointment. A duration of 0 is divisible too and so gives an event.
    const bool event = allDay != VARIANT_FALSE || duration % 1440 == 0;
    const bool series = recurring != VARIANT_FALSE;

    // The unique_ptr owns the object; exactly one of the two plain pointers below is set and gives
    // access to the setters of its class.
    std::unique_ptr<OmbraObject> object;
    OmbraTermin* termin = nullptr;
    OmbraEreignis* ereignis = nullptr;
    if (event) {
        auto made = series ? std::unique_ptr<OmbraEreignis>(std::make_unique<OmbraEreignisW>())
                           : std::make_unique<OmbraEreignis>();
        // The plain pointer must be taken before the move, which leaves the local owner empty.
        ereignis = made.get();
        object = std::move(made);
    } else {
        auto made =
            series ? std::unique_ptr<OmbraTermin>(std::make_unique<OmbraTerminW>()) : std::make_unique<OmbraTermin>();
        termin = made.get();
        object = std::move(made);
    }

    std::string subject;
    RETURN_IF_FAILED(ReadText([&](BSTR* v) { return item->get_Subject(v); }, subject));
    if (termin != nullptr)
        termin->SetText(ObjectString(subject));
    else
        ereignis->SetText(ObjectString(subject));

    std::string body;
    std::string location;
    RETURN_IF_FAILED(ReadText([&](BSTR* v) { return item->get_Body(v); }, body));
    RETURN_IF_FAILED(ReadText([&](BSTR* v) { return item->get_Location(v); }, location));
    RETURN_IF_FAILED(SetNote(*object, ComposeNote(body, location, m_texts)));

    DATE start = 0;
    DATE end = 0;
    RETURN_IF_FAILED(item->get_Start(&start));
    RETURN_IF_FAILED(item->get_End(&end));
    XDatum startDate;
    XDatum endDate;
    if (termin != nullptr) {
        XTime startTime;
        XTime endTime;
        RETURN_IF_FAILED(dates.Split(start, startDate, startTime));
        RETURN_IF_FAILED(dates.Split(end, endDate, endTime));
        // An object holds one day only, so 22:00 to 02:00 of the next day becomes 22:00 to 24:00.
        // This must come before the next test, which compares times of day alone and would
        // otherwise shrink that appointment to one millisecond.
        if (startDate < endDate)
            endTime = EndOfDay();
        if (endTime <= startTime)
            endTime.SetValue(startTime.GetValue() + 1);
        termin->SetVon(startTime);
        termin->SetBis(endTime);
        // A recurring appointment keeps the empty date; ObjectToAppointment takes its day from the
        // recurrence's BeginW instead.
        termin->SetDatum(XDatum());
        if (!series)
            termin->SetDatum(startDate);
    } else {
        RETURN_IF_FAILED(dates.Split(start, startDate));
        RETURN_IF_FAILED(dates.Split(end, endDate));
        if (!series) {
            if (endDate < startDate)
                endDate = startDate;
            ereignis->SetVon(startDate);
            ereignis->SetBis(endDate);
        } else {
            // For a recurring event Bis holds a number of days and not a date. From 1 March to 3
            // March gives 2; start and end on the same day give 0, which is raised to 1.
            const int64_t days = std::llabs(endDate - startDate);
            XDatum length;
            length.SetValue(static_cast<uint32_t>(days < 1 ? 1 : days));
            ereignis->SetBis(length);
            ereignis->SetVon(XDatum());
        }
    }

    int32_t sensitivity = 0;
    RETURN_IF_FAILED(item->get_Sensitivity(&sensitivity));
    // Any sensitivity other than private gives an unmarked object.
    object->SetPrivate(sensitivity == PoomSensitivityPrivate ? 1 : 0);

    VARIANT_BOOL reminderSet = VARIANT_FALSE;
    RETURN_IF_FAILED(item->get_ReminderSet(&reminderSet));
    if (reminderSet != VARIANT_FALSE) {
        int32_t minutes = 0;
        RETURN_IF_FAILED(item->get_ReminderMinutesBeforeStart(&minutes));
        ReminderFromMinutes(minutes, event, object->GetErinnerung());
    }

    // Only the two recurring classes come here, and the code relies on them to supply the
    // recurrence that is dereferenced below.
    if (series) {
        ComRef<IPoomRecurrencePattern> pattern;
        RETURN_IF_FAILED(item->GetRecurrencePattern(pattern.Out()));
        if (!pattern)
            return E_POINTER;
        KalReplObjHandler::ReadRecurrence(m_app, pattern.Get(), *object->GetWiederkehrend());
    }
    result = std::move(object);
    return S_OK;
}

// Works like AppointmentToObject, with the result handed over last. Recurring tasks are turned
// away before anything is built, which matches TdppcModule::ReportAll, where they are left out of
// the list.
HRESULT PocketOutlookMapping::TaskToObject(IPoomTask* item, std::unique_ptr<OmbraObject>& result) const
{
    result.reset();
    const PocketDates dates(m_app);
    VARIANT_BOOL recurring = VARIANT_FALSE;
    RETURN_IF_FAILED(item->get_IsRecurring(&recurring));
    if (recurring != VARIANT_FALSE)
        return E_UNEXPECTED;
    auto task = std::make_unique<OmbraAufgabe>();

    std::string subject;
    RETURN_IF_FAILED(ReadText([&](BSTR* v) { return item->get_Subject(v); }, subject));
    task->SetText(ObjectString(subject));
    std::string body;
    RETURN_IF_FAILED(ReadText([&](BSTR* v) { return item->get_Body(v); }, body));
    RETURN_IF_FAILED(SetNote(*task, body));

    int32_t sensitivity = 0;
    RETURN_IF_FAILED(item->get_Sensitivity(&sensitivity));
    task->SetPrivate(sensitivity == PoomSensitivityPrivate ? 1 : 0);

    int32_t importance = 0;
    RETURN_IF_FAILED(item->get_Importance(&importance));
    // An unknown importance gives 0, the normal priority. Together with ImportanceFromPriority the
    // three known values survive a round trip: high becomes 10 and then high again, low becomes 1
    // and then low.
    task->SetPrioritaet(PriorityFromImportance(importance, 0));

    VARIANT_BOOL complete = VARIANT_FALSE;
    RETURN_IF_FAILED(item->get_Complete(&complete));
    // Stores the raw value, which is -1 for true, so readers must test for not 0, as ObjectToTask
    // does, and not for 1.
    if (complete != VARIANT_FALSE)
        task->SetErledigt(complete);

    DATE startDate = 0;
    RETURN_IF_FAILED(item->get_StartDate(&startDate));
    // PoomNoDate marks a missing date and must not reach Split, which would treat it as a day. Von
    // then keeps the value it was constructed with, and Bis below follows the same rule.
    if (startDate != PoomNoDate) {
        XDatum von;
        RETURN_IF_FAILED(dates.Split(startDate, von));
        task->SetVon(von);
    }
    DATE dueDate = 0;
    RETURN_IF_FAILED(item->get_DueDate(&dueDate));
    if (dueDate != PoomNoDate) {
        XDatum bis;
        RETURN_IF_FAILED(dates.Split(dueDate, bis));
        task->SetBis(bis);
    }

    VARIANT_BOOL reminderSet = VARIANT_FALSE;
    RETURN_IF_FAILED(item->get_ReminderSet(&reminderSet));
    if (reminderSet != VARIANT_FALSE) {
        DATE when = 0;
        RETURN_IF_FAILED(item->get_ReminderTime(&when));
        XDatum date;
        XTime time;
        RETURN_IF_FAILED(dates.Split(when, date, time));
        // A task's reminder stands at a date and time of its own, unlike the Typ 0 reminder before
        // the start that ReminderFromMinutes sets. ObjectToTask reads Datum and Zeit back from
        // here.
        OmbraErinnerung& r = task->GetErinnerung();
        r.SetValid(1);
        r.SetTyp(1);
        r.SetMode(0);
        r.SetParam(0);
        r.SetDatum(date);
        r.SetZeit(time);
        r.SetZeitEntered(time);
    }
    result = std::move(task);
    return S_OK;
}

// Start and End are written before the recurrence pattern, and for the recurring types the pattern
// is always built anew. A failure half way leaves the earlier values in the item.
HRESULT PocketOutlookMapping::ObjectToAppointment(const OmbraObject& object, IPoomAppointment* item) const
{
    const KalObjectType type = object.GetKalObjectType();
    // Guards the static casts below: the two timed types are read as OmbraTermin, the other two as
    // OmbraEreignis.
    if (type != KalObjectTermin && type != KalObjectTerminW && type != KalObjectEreignis && type != KalObjectEreignisW)
        return E_UNEXPECTED;
    const PocketDates dates(m_app);
    const bool timed = type == KalObjectTermin || type == KalObjectTerminW;
    const auto* termin = timed ? static_cast<const OmbraTermin*>(&object) : nullptr;
    const auto* ereignis = timed ? nullptr : static_cast<const OmbraEreignis*>(&object);

    const String text = timed ? termin->GetText() : ereignis->GetText();
    RETURN_IF_FAILED(
        WriteText([&](BSTR v) { return item->put_Subject(v); }, text.GetS(), static_cast<size_t>(text.Length())));
    // The location block that ComposeNote added is taken off again; left in, it would become part
    // of the body and gain another copy at the next reading.
    const std::string body = BodyFromNote(object.GetNotiz(), m_texts);
    RETURN_IF_FAILED(WriteText([&](BSTR v) { return item->put_Body(v); }, body.c_str(), body.size()));

    const OmbraWiederkehrend* series = object.GetWiederkehrend();
    DATE start = 0;
    DATE end = 0;
    switch (type) {
    case KalObjectTermin:
        RETURN_IF_FAILED(item->put_AllDayEvent(VARIANT_FALSE));
        RETURN_IF_FAILED(dates.Join(termin->GetDatum(), termin->GetVon(), start));
        RETURN_IF_FAILED(item->put_Start(start));
        RETURN_IF_FAILED(dates.Join(termin->GetDatum(), termin->GetBis(), end));
        RETURN_IF_FAILED(item->put_End(end));
        // An item that was recurring until now becomes a single one.
        RETURN_IF_FAILED(item->ClearRecurrencePattern());
        break;
    case KalObjectTerminW:
        RETURN_IF_FAILED(item->put_AllDayEvent(VARIANT_FALSE));
        // Datum is empty for a recurring appointment, so the first day of the series carries both
        // times.
        RETURN_IF_FAILED(dates.Join(series->GetBeginW(), termin->GetVon(), start));
        RETURN_IF_FAILED(item->put_Start(start));
        RETURN_IF_FAILED(dates.Join(series->GetBeginW(), termin->GetBis(), end));
        RETURN_IF_FAILED(item->put_End(end));
        break;
    case KalObjectEreignis:
        RETURN_IF_FAILED(item->put_AllDayEvent(VARIANT_TRUE));
        RETURN_IF_FAILED(dates.Join(ereignis->GetVon(), start));
        RETURN_IF_FAILED(item->put_Start(start));
        RETURN_IF_FAILED(dates.Join(ereignis->GetBis(), end));
        RETURN_IF_FAILED(item->put_End(end));
        RETURN_IF_FAILED(item->ClearRecurrencePattern());
        break;
    default: {   // recurring event: Bis is the length in days
        RETURN_IF_FAILED(item->put_AllDayEvent(VARIANT_TRUE));
        RETURN_IF_FAILED(dates.Join(series->GetBeginW(), start));
        RETURN_IF_FAILED(item->put_Start(start));
        // Added in 64 bits, so that a huge length is refused instead of wrapping round to an early
        // date. A series that begins on 1 March with Bis 2 ends on 3 March, which
        // AppointmentToObject reads back as 2 days.
        const uint64_t last = uint64_t(series->GetBeginW().GetValue()) + ereignis->GetBis().GetValue();
        if (last > UINT32_MAX)
            return E_INVALIDARG;
        XDatum lastDay;
        lastDay.SetValue(static_cast<uint32_t>(last));
        RETURN_IF_FAILED(dates.Join(lastDay, end));
        RETURN_IF_FAILED(item->put_End(end));
        break;
    }
    }

    RETURN_IF_FAILED(item->put_Sensitivity(object.GetPrivate() ? PoomSensitivityPrivate : PoomSensitivityNormal));

    const OmbraErinnerung& reminder = object.GetErinnerung();
    if (reminder.GetValid() == 0) {
        RETURN_IF_FAILED(item->put_ReminderSet(VARIANT_FALSE));
    } else {
        RETURN_IF_FAILED(item->put_ReminderSet(VARIANT_TRUE));
        RETURN_IF_FAILED(item->put_ReminderMinutesBeforeStart(MinutesBeforeStart(object)));
    }

    if (series != nullptr) {
        // The old pattern is dropped first, so that none of its settings mix with those written
        // below.
        RETURN_IF_FAILED(item->ClearRecurrencePattern());
        ComRef<IPoomRecurrencePattern> pattern;
        RETURN_IF_FAILED(item->GetRecurrencePattern(pattern.Out()));
        if (!pattern)
            return E_POINTER;
        if (timed) {
            KalReplObjHandler::WriteRecurrence(m_app, pattern.Get(), *series, termin->GetVon(), termin->GetBis(), 0);
        } else {
            // The length goes over in minutes, 2 days as 2880. A 32-bit day count times 1440 can
            // exceed 32 bits, hence the wider product and the clamp. Timed series pass 0 here and
            // give their start and end times instead.
            const int64_t length = int64_t(ereignis->GetBis().GetValue()) * 1440;
            KalReplObjHandler::WriteRecurrence(m_app, pattern.Get(), *series, XTime(), XTime(),
                                               static_cast<int32_t>(length > INT32_MAX ? INT32_MAX : length));
        }
    }
    return S_OK;
}

// The type test must come before the cast to OmbraAufgabe. Every property is written on each call,
// including the empty cases, so that an existing item does not keep old values.
HRESULT PocketOutlookMapping::ObjectToTask(const OmbraObject& object, IPoomTask* item) const
{
    if (object.GetKalObjectType() != KalObjectAufgabe)
        return E_UNEXPECTED;
    const auto& task = static_cast<const OmbraAufgabe&>(object);
    const PocketDates dates(m_app);

    const String text = task.GetText();
    RETURN_IF_FAILED(
        WriteText([&](BSTR v) { return item->put_Subject(v); }, text.GetS(), static_cast<size_t>(text.Length())));
    const std::string body = BodyFromNote(object.GetNotiz(), m_texts);
    RETURN_IF_FAILED(WriteText([&](BSTR v) { return item->put_Body(v); }, body.c_str(), body.size()));
    RETURN_IF_FAILED(item->put_Sensitivity(object.GetPrivate() ? PoomSensitivityPrivate : PoomSensitivityNormal));
    RETURN_IF_FAILED(item->put_Importance(ImportanceFromPriority(task.GetPrioritaet())));
    RETURN_IF_FAILED(item->put_Complete(task.GetErledigt() != 0 ? VARIANT_TRUE : VARIANT_FALSE));

    // Without a valid date PoomNoDate itself is written, which removes a date the item may have
    // had; the due date is handled the same way.
    DATE startDate = PoomNoDate;
    if (task.GetVon().IsValid())
        RETURN_IF_FAILED(dates.Join(task.GetVon(), startDate));
    RETURN_IF_FAILED(item->put_StartDate(startDate));
    DATE dueDate = PoomNoDate;
    if (task.GetBis().IsValid())
        RETURN_IF_FAILED(dates.Join(task.GetBis(), dueDate));
    RETURN_IF_FAILED(item->put_DueDate(dueDate));

    const OmbraErinnerung& reminder = object.GetErinnerung();
    if (reminder.GetValid() == 0) {
        RETURN_IF_FAILED(item->put_ReminderSet(VARIANT_FALSE));
    } else {
        RETURN_IF_FAILED(item->put_ReminderSet(VARIANT_TRUE));
        DATE when = 0;
        RETURN_IF_FAILED(dates.Join(reminder.GetDatum(), reminder.GetZeit(), when));
        RETURN_IF_FAILED(item->put_ReminderTime(when));
    }
    return S_OK;
}
