// The objects of the stand-in's Pocket Outlook model (PocketOutlook.h) over the in-memory
// store (PoomStore.h), and the component runtime's CoCreateInstance that makes them.
#include <climits>
#include <cmath>
#include <new>

#include "BStr.h"
#include "ComRuntime.h"
#include "OleDate.h"
#include "PocketOutlook.h"
#include "PoomStore.h"
#include "StandInFaults.h"

namespace wince {

namespace {

// Every method first asks the fault table whether this call is to fail.
#define POOM_ENTER(name)                                                                                               \
    do {                                                                                                               \
        const HRESULT armed_ = StandInFaults::Check(name);                                                             \
        if (FAILED(armed_))                                                                                            \
            return armed_;                                                                                             \
    } while (0)

// Hands a text out as a new string that the caller owns and must free with SysFreeString. The
// result is set to null before anything else can fail, so after an error from here there is
// nothing to free.
HRESULT GetText(const std::u16string& text, BSTR* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = nullptr;
    if (text.empty())
        return S_OK;
    // The limit keeps the cast to 32 bits exact and leaves room for a byte count at two bytes a
    // unit.
    if (text.size() > UINT32_MAX / 4)
        return E_OUTOFMEMORY;
    *value = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    return *value == nullptr ? E_OUTOFMEMORY : S_OK;
}

// Replaces a text of the working copy. The length comes from the string itself, so 0 units inside
// the text are kept; a null string has length 0 and empties the text.
HRESULT PutText(std::u16string& text, BSTR value)
{
    // An exception must not cross the interface to the caller, so running out of memory becomes a
    // result code; the old text is still in place then.
    try {
        text.assign(value == nullptr ? u"" : value, SysStringLen(value));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Copies one field out. Both parameters share T, so a field whose type differs from the property's
// must be converted by the caller, as get_IsRecurring does.
template <class T>
HRESULT Get(const T& field, T* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = field;
    return S_OK;
}

// The basic slots of a stand-in object that answers for one interface besides the basic one.
template <class Interface>
class Object : public Interface {
public:
    // Only a reference to the id is kept, so it must outlive the object; the IID constants of
    // PocketOutlook.h do.
    explicit Object(const IID& iid) : m_iid(iid) {}
    // Release deletes through this base, so the destructor must be virtual for the derived
    // object's texts and references to be freed.
    virtual ~Object() = default;

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        // Both ids give the same pointer, since the interface derives singly from the basic one.
        // That lets a caller query an item handed out as IUnknown for its real interface.
        if (iid == IID_IUnknown || iid == m_iid) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override
    {
        // The count is copied first because the member is gone once the object is deleted.
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    const IID& m_iid;
    // A new object starts with the reference of whoever made it: code that hands the pointer on
    // needs no AddRef, and code that keeps it must call Release.
    uint32_t m_refs = 1;
};

// ---- recurrence pattern: a view of the pattern inside an item's working copy

class RecurrencePatternObject final : public Object<IPoomRecurrencePattern> {
public:
    // The pattern pointer leads into the owner's own data, so the view holds a reference to the
    // item. The item stays alive even if the caller releases it before the pattern; the item keeps
    // no reference back, so the two cannot hold each other forever.
    RecurrencePatternObject(IUnknown* owner, PoomRecurrence* pattern)
        : Object(IID_IPoomRecurrencePattern), m_owner(owner), m_p(pattern)
    {
        m_owner->AddRef();
    }
    // This may delete the item, when the view held the last reference to it.
    ~RecurrencePatternObject() override { m_owner->Release(); }

// Makes the get and put of a property that is just a field. The field must have the property's
// name, which also forms the name given to the fault table, such as "Pattern.get_Interval".
// Properties whose put touches a second field are written out below instead.
#define POOM_PATTERN_PROPERTY(Type, Name)                                                                              \
    HRESULT get_##Name(Type* value) override                                                                           \
    {                                                                                                                  \
        POOM_ENTER("Pattern.get_" #Name);                                                                              \
        return Get(m_p->Name, value);                                                                                  \
    }                                                                                                                  \
    HRESULT put_##Name(Type value) override                                                                            \
    {                                                                                                                  \
        POOM_ENTER("Pattern.put_" #Name);                                                                              \
        m_p->Name = value;                                                                                             \
        return S_OK;                                                                                                   \
    }
    // Values are stored unchecked. Putting NoEndDate changes neither PatternEndDate nor
    // Occurrences, so these may hold old values while NoEndDate is true.
    POOM_PATTERN_PROPERTY(int32_t, RecurrenceType)
    POOM_PATTERN_PROPERTY(int32_t, Interval)
    POOM_PATTERN_PROPERTY(int32_t, DayOfWeekMask)
    POOM_PATTERN_PROPERTY(int32_t, DayOfMonth)
    POOM_PATTERN_PROPERTY(int32_t, Instance)
    POOM_PATTERN_PROPERTY(int32_t, MonthOfYear)
    POOM_PATTERN_PROPERTY(DATE, PatternStartDate)
    POOM_PATTERN_PROPERTY(VARIANT_BOOL, NoEndDate)
    POOM_PATTERN_PROPERTY(DATE, StartTime)
    POOM_PATTERN_PROPERTY(DATE, EndTime)
    POOM_PATTERN_PROPERTY(int32_t, Duration)
#undef POOM_PATTERN_PROPERTY

    HRESULT get_PatternEndDate(DATE* value) override
    {
        POOM_ENTER("Pattern.get_PatternEndDate");
        return Get(m_p->PatternEndDate, value);
    }
    // Any value clears NoEndDate, PoomNoDate included. To copy an open pattern, put NoEndDate
    // after the end date and the occurrences, or it ends up false.
    HRESULT put_PatternEndDate(DATE value) override
    {
        POOM_ENTER("Pattern.put_PatternEndDate");
        m_p->PatternEndDate = value;
        m_p->NoEndDate = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_Occurrences(int32_t* value) override
    {
        POOM_ENTER("Pattern.get_Occurrences");
        return Get(m_p->Occurrences, value);
    }
    // Clears NoEndDate even for 0, and leaves PatternEndDate as it was.
    HRESULT put_Occurrences(int32_t value) override
    {
        POOM_ENTER("Pattern.put_Occurrences");
        m_p->Occurrences = value;
        m_p->NoEndDate = VARIANT_FALSE;
        return S_OK;
    }

private:
    IUnknown* m_owner;
    PoomRecurrence* m_p;
};

// ---- items

template <class Data>
HRESULT MakePattern(IUnknown* owner, Data& data, IPoomRecurrencePattern** pattern)
{
    // Serves both item kinds. The data must be the owner's own member, because the new view points
    // into it and relies on the owner's lifetime.
    if (pattern == nullptr)
        return E_POINTER;
    *pattern = nullptr;
    auto* p = new (std::nothrow) RecurrencePatternObject(owner, &data.Pattern);
    if (p == nullptr)
        return E_OUTOFMEMORY;
    // Set only once the view exists, so a failed call does not make the item recurring. Merely
    // asking for the pattern does, so a reader should look at get_IsRecurring first.
    data.IsRecurring = true;
    *pattern = p;
    return S_OK;
}

// A working copy of one appointment. Two objects made for the same id share nothing until Save,
// which passes the whole copy to the store, not just the changed fields. Each method consults the
// fault table before touching its arguments, so an armed failure leaves output pointers as the
// caller set them.
class AppointmentItem final : public Object<IPoomAppointment> {
public:
    AppointmentItem(CEOID oid, const PoomAppointmentData& data) : Object(IID_IPoomAppointment), m_oid(oid), m_data(data)
    {
    }

    HRESULT get_Subject(BSTR* v) override
    {
        POOM_ENTER("Appointment.get_Subject");
        return GetText(m_data.Subject, v);
    }
    HRESULT put_Subject(BSTR v) override
    {
        POOM_ENTER("Appointment.put_Subject");
        return PutText(m_data.Subject, v);
    }
    HRESULT get_Body(BSTR* v) override
    {
        POOM_ENTER("Appointment.get_Body");
        return GetText(m_data.Body, v);
    }
    HRESULT put_Body(BSTR v) override
    {
        POOM_ENTER("Appointment.put_Body");
        return PutText(m_data.Body, v);
    }
    HRESULT get_Location(BSTR* v) override
    {
        POOM_ENTER("Appointment.get_Location");
        return GetText(m_data.Location, v);
    }
    HRESULT put_Location(BSTR v) override
    {
        POOM_ENTER("Appointment.put_Location");
        return PutText(m_data.Location, v);
    }
    HRESULT get_Start(DATE* v) override
    {
        POOM_ENTER("Appointment.get_Start");
        return Get(m_data.Start, v);
    }
    // End stays where it is, so this alone changes the duration. To move an appointment and keep
    // its length, read the duration first and put it back after the new start.
    HRESULT put_Start(DATE v) override
    {
        POOM_ENTER("Appointment.put_Start");
        m_data.Start = v;
        return S_OK;
    }
    HRESULT get_End(DATE* v) override
    {
        POOM_ENTER("Appointment.get_End");
        return Get(m_data.End, v);
    }
    // End is not compared with Start; an earlier End gives a negative Duration.
    HRESULT put_End(DATE v) override
    {
        POOM_ENTER("Appointment.put_End");
        m_data.End = v;
        return S_OK;
    }
    HRESULT get_Duration(int32_t* minutes) override
    {
        POOM_ENTER("Appointment.get_Duration");
        if (minutes == nullptr)
            return E_POINTER;
        // A day has 1440 minutes: from 45000.0 to 45000.0625 is 0.0625 * 1440 = 90. Most minute
        // fractions are inexact in binary, so cutting off instead of rounding could lose a minute.
        // The limits come before the cast because converting a double beyond the 32-bit range is
        // undefined.
        const double d = std::round((m_data.End - m_data.Start) * 1440.0);
        *minutes = d >= INT32_MAX ? INT32_MAX : d <= INT32_MIN ? INT32_MIN : static_cast<int32_t>(d);
        return S_OK;
    }
    HRESULT put_Duration(int32_t minutes) override
    {
        POOM_ENTER("Appointment.put_Duration");
        // The inverse of get_Duration: 90 minutes add 0.0625 of a day to Start. The division must
        // be in floating point, as whole numbers would give 0 for anything under a day.
        m_data.End = m_data.Start + minutes / 1440.0;
        return S_OK;
    }
    HRESULT get_AllDayEvent(VARIANT_BOOL* v) override
    {
        POOM_ENTER("Appointment.get_AllDayEvent");
        return Get(m_data.AllDayEvent, v);
    }
    // Only the flag changes; Start and End are not moved to midnight.
    HRESULT put_AllDayEvent(VARIANT_BOOL v) override
    {
        POOM_ENTER("Appointment.put_AllDayEvent");
        m_data.AllDayEvent = v;
        return S_OK;
    }
    // There is no matching put: the flag follows GetRecurrencePattern and ClearRecurrencePattern.
    HRESULT get_IsRecurring(VARIANT_BOOL* v) override
    {
        POOM_ENTER("Appointment.get_IsRecurring");
        return Get<VARIANT_BOOL>(m_data.IsRecurring ? VARIANT_TRUE : VARIANT_FALSE, v);
    }
    HRESULT get_Sensitivity(int32_t* v) override
    {
        POOM_ENTER("Appointment.get_Sensitivity");
        return Get(m_data.Sensitivity, v);
    }
    HRESULT put_Sensitivity(int32_t v) override
    {
        POOM_ENTER("Appointment.put_Sensitivity");
        m_data.Sensitivity = v;
        return S_OK;
    }
    HRESULT get_ReminderSet(VARIANT_BOOL* v) override
    {
        POOM_ENTER("Appointment.get_ReminderSet");
        return Get(m_data.ReminderSet, v);
    }
    // Independent of the minutes: switching the reminder off keeps the number, and putting the
    // number does not switch it on.
    HRESULT put_ReminderSet(VARIANT_BOOL v) override
    {
        POOM_ENTER("Appointment.put_ReminderSet");
        m_data.ReminderSet = v;
        return S_OK;
    }
    HRESULT get_ReminderMinutesBeforeStart(int32_t* v) override
    {
        POOM_ENTER("Appointment.get_ReminderMinutesBeforeStart");
        return Get(m_data.ReminderMinutesBeforeStart, v);
    }
    HRESULT put_ReminderMinutesBeforeStart(int32_t v) override
    {
        POOM_ENTER("Appointment.put_ReminderMinutesBeforeStart");
        m_data.ReminderMinutesBeforeStart = v;
        return S_OK;
    }
    HRESULT GetRecurrencePattern(IPoomRecurrencePattern** pattern) override
    {
        POOM_ENTER("Appointment.GetRecurrencePattern");
        return MakePattern(this, m_data, pattern);
    }
    HRESULT ClearRecurrencePattern() override
    {
        POOM_ENTER("Appointment.ClearRecurrencePattern");
        m_data.IsRecurring = false;
        // Assigned in place, so pattern views still held by a caller remain valid and now read the
        // defaults.
        m_data.Pattern = PoomRecurrence();
        return S_OK;
    }
    HRESULT get_Oid(CEOID* oid) override
    {
        POOM_ENTER("Appointment.get_Oid");
        return Get(m_oid, oid);
    }
    // An id of 0 marks an item never saved. The first Save takes the id from the store, and later
    // ones update that entry, so saving twice does not add two appointments.
    HRESULT Save() override
    {
        POOM_ENTER("Appointment.Save");
        if (m_oid == 0) {
            m_oid = PoomStore::Instance().AddAppointment(m_data);
            return S_OK;
        }
        return PoomStore::Instance().UpdateAppointment(m_oid, m_data) ? S_OK : E_FAIL;
    }
    HRESULT Delete() override
    {
        POOM_ENTER("Appointment.Delete");
        // The id is kept after the removal. A later Save therefore tries to update an entry that
        // is gone and gives E_FAIL instead of adding the appointment anew.
        return m_oid != 0 && PoomStore::Instance().Remove(m_oid) ? S_OK : E_FAIL;
    }

private:
    CEOID m_oid;
    PoomAppointmentData m_data;
};

// The task counterpart of AppointmentItem, with the same working copy, id and fault rules. Its
// dates are independent fields, with no duration derived from them.
class TaskItem final : public Object<IPoomTask> {
public:
    TaskItem(CEOID oid, const PoomTaskData& data) : Object(IID_IPoomTask), m_oid(oid), m_data(data) {}

    HRESULT get_Subject(BSTR* v) override
    {
        POOM_ENTER("Task.get_Subject");
        return GetText(m_data.Subject, v);
    }
    HRESULT put_Subject(BSTR v) override
    {
        POOM_ENTER("Task.put_Subject");
        return PutText(m_data.Subject, v);
    }
    HRESULT get_Body(BSTR* v) override
    {
        POOM_ENTER("Task.get_Body");
        return GetText(m_data.Body, v);
    }
    HRESULT put_Body(BSTR v) override
    {
        POOM_ENTER("Task.put_Body");
        return PutText(m_data.Body, v);
    }
    HRESULT get_Sensitivity(int32_t* v) override
    {
        POOM_ENTER("Task.get_Sensitivity");
        return Get(m_data.Sensitivity, v);
    }
    HRESULT put_Sensitivity(int32_t v) override
    {
        POOM_ENTER("Task.put_Sensitivity");
        m_data.Sensitivity = v;
        return S_OK;
    }
    HRESULT get_Importance(int32_t* v) override
    {
        POOM_ENTER("Task.get_Importance");
        return Get(m_data.Importance, v);
    }
    HRESULT put_Importance(int32_t v) override
    {
        POOM_ENTER("Task.put_Importance");
        m_data.Importance = v;
        return S_OK;
    }
    HRESULT get_Complete(VARIANT_BOOL* v) override
    {
        POOM_ENTER("Task.get_Complete");
        return Get(m_data.Complete, v);
    }
    // Only the flag changes; dates, reminder and recurrence stay as they are.
    HRESULT put_Complete(VARIANT_BOOL v) override
    {
        POOM_ENTER("Task.put_Complete");
        m_data.Complete = v;
        return S_OK;
    }
    HRESULT get_StartDate(DATE* v) override
    {
        POOM_ENTER("Task.get_StartDate");
        return Get(m_data.StartDate, v);
    }
    // PoomNoDate is stored like any other date, so callers must compare with it themselves to
    // recognise a task without a start.
    HRESULT put_StartDate(DATE v) override
    {
        POOM_ENTER("Task.put_StartDate");
        m_data.StartDate = v;
        return S_OK;
    }
    HRESULT get_DueDate(DATE* v) override
    {
        POOM_ENTER("Task.get_DueDate");
        return Get(m_data.DueDate, v);
    }
    HRESULT put_DueDate(DATE v) override
    {
        POOM_ENTER("Task.put_DueDate");
        m_data.DueDate = v;
        return S_OK;
    }
    HRESULT get_ReminderSet(VARIANT_BOOL* v) override
    {
        POOM_ENTER("Task.get_ReminderSet");
        return Get(m_data.ReminderSet, v);
    }
    HRESULT put_ReminderSet(VARIANT_BOOL v) override
    {
        POOM_ENTER("Task.put_ReminderSet");
        m_data.ReminderSet = v;
        return S_OK;
    }
    HRESULT get_ReminderTime(DATE* v) override
    {
        POOM_ENTER("Task.get_ReminderTime");
        return Get(m_data.ReminderTime, v);
    }
    // A point in time, unlike the appointment's minutes before its start, so moving the task's
    // dates does not move the reminder.
    HRESULT put_ReminderTime(DATE v) override
    {
        POOM_ENTER("Task.put_ReminderTime");
        m_data.ReminderTime = v;
        return S_OK;
    }
    HRESULT get_IsRecurring(VARIANT_BOOL* v) override
    {
        POOM_ENTER("Task.get_IsRecurring");
        return Get<VARIANT_BOOL>(m_data.IsRecurring ? VARIANT_TRUE : VARIANT_FALSE, v);
    }
    // The view points into this task's copy, so its puts reach the store only with the task's
    // Save.
    HRESULT GetRecurrencePattern(IPoomRecurrencePattern** pattern) override
    {
        POOM_ENTER("Task.GetRecurrencePattern");
        return MakePattern(this, m_data, pattern);
    }
    HRESULT ClearRecurrencePattern() override
    {
        POOM_ENTER("Task.ClearRecurrencePattern");
        m_data.IsRecurring = false;
        m_data.Pattern = PoomRecurrence();
        return S_OK;
    }
    HRESULT get_Oid(CEOID* oid) override
    {
        POOM_ENTER("Task.get_Oid");
        return Get(m_oid, oid);
    }
    // Adds the task on the first call and updates it afterwards, as for appointments.
    HRESULT Save() override
    {
        POOM_ENTER("Task.Save");
        if (m_oid == 0) {
            m_oid = PoomStore::Instance().AddTask(m_data);
            return S_OK;
        }
        return PoomStore::Instance().UpdateTask(m_oid, m_data) ? S_OK : E_FAIL;
    }
    HRESULT Delete() override
    {
        POOM_ENTER("Task.Delete");
        // The test for 0 keeps an unsaved task from reaching the store's Remove at all.
        return m_oid != 0 && PoomStore::Instance().Remove(m_oid) ? S_OK : E_FAIL;
    }

private:
    CEOID m_oid;
    PoomTaskData m_data;
};

// A new item object for a stored item (or a new one for oid 0), as its basic interface.
HRESULT MakeItem(PoomKind kind, CEOID oid, IUnknown** item)
{
    *item = nullptr;
    if (kind == PoomKind::Appointment) {
        // A new item keeps these default values; for a stored one FindAppointment fills them in.
        // The lookup fails when the id no longer names an appointment, and no object is made then.
        PoomAppointmentData data;
        if (oid != 0 && !PoomStore::Instance().FindAppointment(oid, data))
            return E_INVALIDARG;
        auto* p = new (std::nothrow) AppointmentItem(oid, data);
        if (p == nullptr)
            return E_OUTOFMEMORY;
        *item = p;
        return S_OK;
    }
    PoomTaskData data;
    if (oid != 0 && !PoomStore::Instance().FindTask(oid, data))
        return E_INVALIDARG;
    auto* p = new (std::nothrow) TaskItem(oid, data);
    if (p == nullptr)
        return E_OUTOFMEMORY;
    *item = p;
    return S_OK;
}

// ---- collections, folders, application

class ItemsCollection final : public Object<IPoomItems> {
public:
    // Holds only the kind and asks the store on each call, so a collection obtained earlier sees
    // items saved or deleted since.
    explicit ItemsCollection(PoomKind kind) : Object(IID_IPoomItems), m_kind(kind) {}

    HRESULT get_Count(int32_t* count) override
    {
        POOM_ENTER("Items.get_Count");
        if (count == nullptr)
            return E_POINTER;
        *count = static_cast<int32_t>(PoomStore::Instance().Count(m_kind));
        return S_OK;
    }
    HRESULT Item(int32_t index, IUnknown** item) override
    {
        POOM_ENTER("Items.Item");
        if (item == nullptr)
            return E_POINTER;
        *item = nullptr;
        // The list is fetched anew for each call, so positions shift after a deletion: once item 1
        // of three is gone, the former item 2 answers to index 1. Loops that delete should run
        // from Count down to 1.
        const std::vector<CEOID> oids = PoomStore::Instance().Oids(m_kind);
        // With three ids, index 3 reads element 2, while 0 and 4 are refused. The test below 1
        // also keeps index 0 from wrapping round in the subtraction.
        if (index < 1 || static_cast<size_t>(index) > oids.size())
            return E_INVALIDARG;
        return MakeItem(m_kind, oids[static_cast<size_t>(index) - 1], item);
    }
    // Id 0 asks MakeItem for an unsaved item. The store is not touched, so Count grows only when
    // that item is saved.
    HRESULT Add(IUnknown** item) override
    {
        POOM_ENTER("Items.Add");
        if (item == nullptr)
            return E_POINTER;
        return MakeItem(m_kind, 0, item);
    }

private:
    PoomKind m_kind;
};

class Folder final : public Object<IPoomFolder> {
public:
    explicit Folder(PoomKind kind) : Object(IID_IPoomFolder), m_kind(kind) {}

    // Each call makes a separate collection, whose single reference belongs to the caller. It does
    // not refer back to the folder, which may be released first.
    HRESULT get_Items(IPoomItems** items) override
    {
        POOM_ENTER("Folder.get_Items");
        if (items == nullptr)
            return E_POINTER;
        *items = new (std::nothrow) ItemsCollection(m_kind);
        return *items == nullptr ? E_OUTOFMEMORY : S_OK;
    }

private:
    PoomKind m_kind;
};

// The entry to the model. The logon state belongs to this object, so another application object
// must log on for itself, though both reach the same PoomStore::Instance().
class Application final : public Object<IPoomApplication> {
public:
    Application() : Object(IID_IPoomApplication) {}

    HRESULT Logon(intptr_t window) override
    {
        (void)window;
        POOM_ENTER("Application.Logon");
        m_loggedOn = true;
        return S_OK;
    }
    // Closes only the two lookups below. Folders, collections and items already handed out do not
    // ask for the logon state and go on working.
    HRESULT Logoff() override
    {
        POOM_ENTER("Application.Logoff");
        m_loggedOn = false;
        return S_OK;
    }
    HRESULT GetDefaultFolder(int32_t folder, IPoomFolder** result) override
    {
        POOM_ENTER("Application.GetDefaultFolder");
        if (result == nullptr)
            return E_POINTER;
        *result = nullptr;
        // Tested before the folder number, so a wrong number gives E_FAIL while logged off and
        // E_INVALIDARG only after Logon.
        if (!m_loggedOn)
            return E_FAIL;
        if (folder != PoomFolderCalendar && folder != PoomFolderTasks)
            return E_INVALIDARG;
        *result = new (std::nothrow) Folder(folder == PoomFolderCalendar ? PoomKind::Appointment : PoomKind::Task);
        return *result == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    HRESULT GetItemFromOid(CEOID oid, IUnknown** item) override
    {
        POOM_ENTER("Application.GetItemFromOid");
        if (item == nullptr)
            return E_POINTER;
        *item = nullptr;
        if (!m_loggedOn)
            return E_FAIL;
        PoomKind kind;
        // Id 0 must be refused here, because MakeItem would take it as a request for a new item.
        // The store supplies the kind, so the caller needs only the id and then queries the result
        // for the appointment or task interface.
        if (oid == 0 || !PoomStore::Instance().KindOf(oid, kind))
            return E_INVALIDARG;
        return MakeItem(kind, oid, item);
    }
    // Works without a logon. A null pointer gives E_INVALIDARG from the conversion, not the
    // E_POINTER of the other methods.
    HRESULT VariantTimeToSystemTime(DATE date, SYSTEMTIME* time) override
    {
        POOM_ENTER("Application.VariantTimeToSystemTime");
        return OleDateToSystemTime(date, time);
    }
    HRESULT SystemTimeToVariantTime(SYSTEMTIME* time, DATE* date) override
    {
        POOM_ENTER("Application.SystemTimeToVariantTime");
        return SystemTimeToOleDate(time, date);
    }

private:
    bool m_loggedOn = false;
};

#undef POOM_ENTER

}   // namespace

// Refusals come in a fixed order: null pointer, armed fault, class, context, outer object. The
// result is cleared before the fault check, so here even an armed failure leaves null behind.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    const HRESULT armed = StandInFaults::Check("CoCreateInstance");
    if (FAILED(armed))
        return armed;
    if (!(clsid == CLSID_PoomApplication))
        return REGDB_E_CLASSNOTREG;
    // The context is a set of bits: 0x3 passes because it includes the in-process bit, 0x2 does
    // not.
    if ((context & CLSCTX_INPROC_SERVER) == 0)
        return CLASS_E_CLASSNOTAVAILABLE;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    auto* app = new (std::nothrow) Application();
    if (app == nullptr)
        return E_OUTOFMEMORY;
    // The new object starts with one reference and a successful query makes it two; Release then
    // leaves the caller's one. If the interface is unknown the count goes from one to zero, so the
    // same Release deletes the object and the caller gets E_NOINTERFACE with a null pointer.
    const HRESULT hr = app->QueryInterface(iid, object);
    app->Release();
    return hr;
}

}   // namespace wince
