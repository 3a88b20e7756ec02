// The browser's create, edit, save, delete and cancel actions of calendar objects.
#include "EditActions.h"

#include "DataBase.h"
#include "EditChecks.h"
#include "EditTexts.h"
#include "FormToObject.h"
#include "FormValues.h"
#include "KalWebServer.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraKalender.h"
#include "OmbraTerminW.h"
#include "SameOriginCheck.h"
#include "SaveWithReport.h"
#include "StateLock.h"

#include <string>

namespace {

const RequestField* Present(const IServerRequest* request, const char* name)
{
    return FindParameter(request->parameters, name);
}

const char* Value(const IServerRequest* request, const char* name)
{
    const RequestField* f = Present(request, name);
    return f ? f->GetValue() : nullptr;
}

int32_t Number(const IServerRequest* request, const char* name)
{
    return ParseDecimal(Value(request, name));
}

bool IsLocalKal(OmbraKalender& engine, int32_t id)
{
    OmbraBenutzer* b = id > 0 ? engine.GetBenutzer(id) : nullptr;
    return b && b->GetServerName().Length() == 0;
}

// What every edit action takes and gives back: the session with its state (locked for change),
// the thread's database registration and a pooled engine with the state's login. Released in
// reverse order on every path; the redirect goes out after everything was given back.
class EditFrame {
public:
    EditFrame(KalWebServer& server, IServerConnection* connection, IServerRequest* request)
        : server(server), connection(connection), request(request)
    {
        m_session = server.GetSession(connection, request);
        // state stays null when the session holds no value of this type, and then no lock is
        // taken. An action has to test state before TakeEngine, which reads the login from it.
        state = dynamic_cast<WebSessionState*>(server.GetSessionValue(m_session, WebSessionStateName));
        if (state)
            m_lock = LockStateForChange(*state);
    }
    ~EditFrame()
    {
        // m_lock is destroyed after this body has run, so without GiveBack the state's lock would
        // be released after the session that holds the state.
        GiveBack();
        server.ReleaseSession(m_session);
    }
    EditFrame(const EditFrame&) = delete;
    EditFrame& operator=(const EditFrame&) = delete;

    void StartThread()
    {
        if (!m_threadStarted) {
            DataBase::ThreadStart();
            m_threadStarted = true;
        }
    }
    // false when no engine could be had (the pool logged why).
    bool TakeEngine()
    {
        StartThread();
        m_slot = server.AcquireKalender();
        // m_slot stays negative here, so GiveBack releases no engine but still ends the thread
        // registration made above.
        if (m_slot < 0)
            return false;
        engine = server.GetKalender(m_slot);
        // The pooled engine gets a plain pointer to the login kept in the state, so GiveBack has
        // to clear it before the engine and the lock are let go.
        engine->SetAktLogin(state->Login.get());
        return true;
    }
    // Runs from Redirect or Unavailable and again from the destructor, so each part resets its own
    // mark. Afterwards engine is null and another request may change the state, so neither may be
    // used.
    void GiveBack()
    {
        if (m_slot >= 0) {
            engine->SetAktLogin(nullptr);
            server.ReleaseKalender(m_slot);
            m_slot = -1;
            engine = nullptr;
        }
        if (m_threadStarted) {
            DataBase::ThreadEnd();
            m_threadStarted = false;
        }
        if (m_lock.owns_lock())
            m_lock.unlock();
    }
    int Redirect(const char* parameter)
    {
        // With the lock free before the answer is sent, the page the browser loads next need not
        // wait for this action.
        GiveBack();
        const char* to = Value(request, parameter);
        std::string fallback = std::string("/NoUrlGivenFor") + parameter + ".htm";
        return server.SendRedirect(connection, request, to && *to ? to : fallback.c_str());
    }
    int Unavailable()
    {
        GiveBack();
        server.SendServiceUnavailable(connection, request);
        return 0;
    }

    KalWebServer& server;
    IServerConnection* connection;
    IServerRequest* request;
    WebSessionState* state = nullptr;
    OmbraKalender* engine = nullptr;

private:
    IServerSession* m_session = nullptr;
    std::unique_lock<decltype(WebSessionState::lock)> m_lock;
    bool m_threadStarted = false;
    int m_slot = -1;
};

// Called before an EditFrame is made, so a refused request looks up no session and waits for no
// lock.
int RefuseOtherHost(KalWebServer& server, IServerConnection* connection, IServerRequest* request)
{
    std::string line = "browser action from a page of another host refused: " + request->url;
    server.LogInfo(4, line.c_str());
    server.SendForbidden(connection, request);
    return 1;
}

// Both versions go together, since a save compares one with the other. EditType and EditKal keep
// their old values until the next edit sets them. The caller must hold the state's lock.
void DropEdit(WebSessionState& state)
{
    state.EditOriginal.reset();
    state.EditObject.reset();
}

// ---------------------------------------------------------------------------------------
// New objects

enum class NewKind { Termin, TerminSerie, Ereignis, EreignisSerie, Aufgabe, AufgabeSerie };

int32_t MinutesParameter(const IServerRequest* request, const char* name)
{
    // -1 stands for a missing value as well as one outside the day, so NewAppointmentTimes has one
    // case to handle. 1440 passes as midnight at the day's end; 1441 becomes -1.
    const char* v = Value(request, name);
    if (!v)
        return -1;
    int32_t n = ParseDecimal(v);
    return n >= 0 && n <= 1440 ? n : -1;
}

int32_t NowMinutes()
{
    XTime now;
    now.SetCurrent();
    return now.GetHour() * 60 + now.GetMinute();
}

void StartDaily(OmbraWiederkehrend& w, const XDatum& begin)
{
    w.SetBeginW(begin);
    w.SetTypW(0);
    w.SetParamW(0, 1);
}

// Builds the object in the session without storing it. EditOriginal stays empty, and SaveEdited
// later passes that null on in place of an earlier version.
int CreateNew(KalWebServer& server, IServerConnection* connection, IServerRequest* request, NewKind kind)
{
    if (!IsSameOriginRequest(*request))
        return RefuseOtherHost(server, connection, request);
    EditFrame f(server, connection, request);
    if (!f.state)
        return f.Redirect("JumpTo");
    if (!f.TakeEngine())
        return f.Unavailable();
    WebSessionState& s = *f.state;
    OmbraKalender& k = *f.engine;
    if (k.GetBenutzer(s.ActCal))
        k.SetAktBenutzer(s.ActCal);
    DropEdit(s);

    // Used by a single appointment and a single event; the series begin at the session's
    // CurrentDate, and a single task gets no date here.
    XDatum date = s.CurrentDate;
    if (const char* v = Value(request, "Date")) {
        XDatum posted;
        if (ParseDate(v, posted))
            date = posted;
    }
    int32_t step = s.StepInMinutes;
    XTime von, bis;
    switch (kind) {
    case NewKind::Termin: {
        auto t = k.CreateTermin();
        NewAppointmentTimes(MinutesParameter(request, "TimeValue"), MinutesParameter(request, "EndValue"), NowMinutes(),
                            step, von, bis);
        t->SetDatum(date);
        t->SetVon(von);
        t->SetBis(bis);
        s.EditObject = std::move(t);
        s.EditType = KalObjectTermin;
        break;
    }
    case NewKind::TerminSerie: {
        auto t = k.CreateTerminW();
        StartDaily(*t, s.CurrentDate);
        // -1 as the end leaves a posted EndValue unused, so a new series starts out one step long,
        // or shorter where 24:00 cuts it off.
        NewAppointmentTimes(MinutesParameter(request, "TimeValue"), -1, NowMinutes(), step, von, bis);
        t->SetVon(von);
        t->SetBis(bis);
        s.EditObject = std::move(t);
        s.EditType = KalObjectTerminW;
        break;
    }
    case NewKind::Ereignis: {
        auto e = k.CreateEreignis();
        e->SetVon(date);
        e->SetBis(date);
        s.EditObject = std::move(e);
        s.EditType = KalObjectEreignis;
        break;
    }
    case NewKind::EreignisSerie: {
        auto e = k.CreateEreignisW();
        StartDaily(*e, s.CurrentDate);
        s.EditObject = std::move(e);
        s.EditType = KalObjectEreignisW;
        break;
    }
    case NewKind::Aufgabe:
        s.EditObject = k.CreateAufgabe();
        s.EditType = KalObjectAufgabe;
        break;
    case NewKind::AufgabeSerie: {
        auto a = k.CreateAufgabeW();
        StartDaily(*a, s.CurrentDate);
        s.EditObject = std::move(a);
        s.EditType = KalObjectAufgabeW;
        break;
    }
    }
    s.ObjectPage = 0;
    s.EditKal = s.ActCal;
    if (Value(request, "KalId")) {
        int32_t kal = Number(request, "KalId");
        if (IsLocalKal(k, kal)) {
            // Remove before add: when KalId equals ActCal, the other order would end by taking
            // that very calendar out again.
            s.EditObject->GetIdList().RemoveId(s.ActCal);
            s.EditObject->GetIdList().AddId(kal);
            s.EditKal = kal;
        }
    }
    return f.Redirect("JumpTo");
}

// ---------------------------------------------------------------------------------------
// Loading a stored object for editing

struct Family {
    int32_t single;         // 1, 5, 3; the recurring kind is one more
    const char* idName;     // "TerminId"
    const char* dateName;   // "TerminDate"
    int noRight;            // 88, 91, 96
    int moved, undated;     // 89, 90 / 92, 93 / 0, 0 (tasks: no date comparison)
    int noBaseDate;         // 86, 94, 97
    int noCalendar;         // 87, 95, 98
};

// The installed actions keep pointers to these constants after InstallEditActions has returned, so
// they must have static storage.
constexpr Family kTermin{KalObjectTermin, "TerminId", "TerminDate", 88, 89, 90, 86, 87};
constexpr Family kEreignis{KalObjectEreignis, "EreignisId", "EreignisDate", 91, 92, 93, 94, 95};
constexpr Family kAufgabe{KalObjectAufgabe, "AufgabeId", "AufgabeDate", 96, 0, 0, 97, 98};

bool MaySee(OmbraKalender& k, const Family& family, const OmbraObject& o)
{
    if (family.single == KalObjectTermin)
        return k.IsToShowTerminDetail(dynamic_cast<const OmbraTermin*>(&o)) != 0;
    if (family.single == KalObjectEreignis)
        return k.CanSeeEreignis(dynamic_cast<const OmbraEreignis*>(&o)) != 0;
    return k.CanSeeAufgabe(dynamic_cast<const OmbraAufgabe*>(&o)) != 0;
}

// The date a single object of the family is shown on (appointments: its date; events: their
// begin).
XDatum ShownDate(const Family& family, const OmbraObject& o)
{
    // Tasks must not come here: whatever is not an appointment is cast to an event without a
    // check. EditStored keeps them out because their moved is 0.
    if (family.single == KalObjectTermin)
        return static_cast<const OmbraTermin&>(o).GetDatum();
    return static_cast<const OmbraEreignis&>(o).GetVon();
}

// T has to be the stored object's real class, as the static_cast checks nothing; EditStored has
// ClassMatches confirm it first.
template <class T>
std::unique_ptr<OmbraObject> CopyOf(const OmbraObject& stored)
{
    auto copy = std::make_unique<T>();
    copy->CopyFrom(static_cast<const T&>(stored));
    return copy;
}

std::unique_ptr<OmbraObject> EditCopy(int32_t kind, const OmbraObject& stored)
{
    switch (kind) {
    case KalObjectTermin: return CopyOf<OmbraTermin>(stored);
    case KalObjectTerminW: return CopyOf<OmbraTerminW>(stored);
    case KalObjectEreignis: return CopyOf<OmbraEreignis>(stored);
    case KalObjectEreignisW: return CopyOf<OmbraEreignisW>(stored);
    case KalObjectAufgabe: return CopyOf<OmbraAufgabe>(stored);
    default: return CopyOf<OmbraAufgabeW>(stored);
    }
}

bool OfFamily(int32_t kind, const Family& family)
{
    return kind == family.single || kind == family.single + 1;
}

// The stored object is of the kind its class says (a store read back with another class would
// otherwise be copied as the wrong one).
bool ClassMatches(int32_t kind, const OmbraObject& o)
{
    return int32_t(o.GetKalObjectType()) == kind;
}

// Loads the object afresh by its id and leaves two versions in the session: the stored one as
// EditOriginal for the comparison on saving, and a copy as EditObject for the form to change.
int EditStored(KalWebServer& server, IServerConnection* connection, IServerRequest* request, const Family& family)
{
    if (!IsSameOriginRequest(*request))
        return RefuseOtherHost(server, connection, request);
    int32_t id = Value(request, family.idName) ? Number(request, family.idName) : 0;
    int32_t kal = Value(request, "KalId") ? Number(request, "KalId") : 0;
    XDatum date;
    if (const char* v = Value(request, family.dateName))
        ParseDate(v, date);

    EditFrame f(server, connection, request);
    // This return comes before DropEdit, so a request without a usable id or calendar leaves an
    // open edit as it was.
    if (!f.state || id == 0 || kal == 0)
        return f.Redirect("JumpTo");
    if (!f.TakeEngine())
        return f.Unavailable();
    WebSessionState& s = *f.state;
    OmbraKalender& k = *f.engine;
    s.EditErrorText = "";
    // From here on the former edit is gone even if the new one cannot be opened.
    DropEdit(s);

    int32_t kind = 0;
    std::unique_ptr<OmbraObject> stored = k.GetObjectById(id, &kind);
    if (!stored)
        return f.Redirect("JumpTo");
    if (!stored->GetIdList().IsIdIn(kal) || !OfFamily(kind, family) || !ClassMatches(kind, *stored))
        return f.Redirect("JumpTo");
    if (!MaySee(k, family, *stored)) {
        s.EditErrorText = EditText(family.noRight);
        return f.Redirect("JumpTo");
    }
    // Catches an object moved since the page was drawn: if it was shown on the 3rd and is now on
    // the 5th, it is not opened and the moved text is left. A series is exempt, as the date posted
    // for it is that of one occurrence, and so are tasks, whose moved is 0.
    if (kind == family.single && family.moved) {
        if (!date.IsValid() || date != ShownDate(family, *stored)) {
            s.EditErrorText = EditText(family.moved);
            return f.Redirect("JumpTo");
        }
        if (!ShownDate(family, *stored).IsValid()) {
            s.EditErrorText = EditText(family.undated);
            return f.Redirect("JumpTo");
        }
    }
    std::unique_ptr<OmbraObject> copy = EditCopy(kind, *stored);
    // The date of the occurrence goes into the copy alone; the original stays as it was loaded, so
    // the save has the stored state to compare with.
    if (kind != family.single && date.IsValid())
        copy->GetWiederkehrend()->SetDatumW(date, 1);
    s.EditObject = std::move(copy);
    s.EditOriginal = std::move(stored);
    s.EditType = kind;
    s.EditKal = kal;
    s.ObjectPage = 0;
    return f.Redirect("JumpTo");
}

// ---------------------------------------------------------------------------------------
// Saving and deleting

int (*const kIdChecks[])(WebSessionState&, const IServerRequest&) = {CheckTerminIds, CheckEreignisIds, CheckAufgabeIds};

int CheckIds(const Family& family, WebSessionState& s, const IServerRequest& r)
{
    // The indexes follow the order of kIdChecks and have to change with it: appointments 0, events
    // 1, tasks 2.
    return kIdChecks[family.single == KalObjectTermin ? 0 : family.single == KalObjectEreignis ? 1 : 2](s, r);
}

FormCalendarLookup EngineCalendars(OmbraKalender& k)
{
    // The returned function holds a reference to the engine, so it may be used only while the
    // frame has it, as during ApplyFormFields below. An id of 0 or below is Unknown without a
    // lookup.
    return [&k](int32_t id) {
        OmbraBenutzer* b = id > 0 ? k.GetBenutzer(id) : nullptr;
        if (!b)
            return FormCalendar::Unknown;
        return b->GetServerName().Length() == 0 ? FormCalendar::Local : FormCalendar::Linked;
    };
}

// Works in stages that can each stop the save: ids, form fields, reminder and calendar, then the
// store itself. The form fields go straight into the session's EditObject, before it is known
// whether the save will succeed.
int SaveEdited(KalWebServer& server, IServerConnection* connection, IServerRequest* request, const Family& family)
{
    if (!IsSameOriginRequest(*request))
        return RefuseOtherHost(server, connection, request);
    EditFrame f(server, connection, request);
    if (!f.state)
        return f.Redirect("JumpToError");
    if (!f.TakeEngine())
        return f.Unavailable();
    WebSessionState& s = *f.state;
    OmbraKalender& k = *f.engine;
    // EditObject and EditType are used below without a test, so this check has to come first.
    if (!CheckIds(family, s, *request))
        return f.Redirect("JumpToError");
    ApplyFormFields(s, *request, EngineCalendars(k));
    if (s.EditErrorText.Length() != 0)
        return f.Redirect("JumpToError");

    OmbraObject& o = *s.EditObject;
    OmbraErinnerung& reminder = o.GetErinnerung();
    // For a single object the reminder's moment is derived from its date and time; a series is
    // left out. If the calculation turns the reminder invalid, the save stops with a message
    // instead of dropping the reminder silently.
    if (reminder.GetValid() && !o.IsWiederkehrend()) {
        reminder.CalculateDatum(o.GetBaseDate(), o.GetBaseTime());
        if (!reminder.GetValid())
            s.EditErrorText = EditText(family.noBaseDate);
    }
    // A 0 in first place means an empty id list. Add, not an assignment, keeps the reminder's
    // message, so both problems can be shown at once.
    if (o.GetIdList()[0] == 0)
        s.EditErrorText.Add(EditText(family.noCalendar));
    if (s.EditErrorText.Length() != 0)
        return f.Redirect("JumpToError");

    int32_t kind = s.EditType;
    int result = SaveObjectWithReport(k, kind, s.EditOriginal.get(), s.EditObject.get(), s.EditErrorText, 1);
    // A failed save does not replace the original, so the next try is compared with the same
    // stored version as this one.
    if (result <= 0)
        return f.Redirect("JumpToError");
    // The stored copy of the edit is now what was saved, with the stamps the save wrote, so a
    // second save of the same edit is compared with it (a copy without the object's own fields
    // would never compare equal with the stored object again).
    s.EditOriginal = s.EditObject->GetCopy();
    // A save can succeed and still leave a message; the user is then sent to JumpToError although
    // the object is stored.
    return f.Redirect(s.EditErrorText.Length() == 0 ? "JumpToOk" : "JumpToError");
}

// Loads the object by its id instead of using the session's edit, so no edit need be open.
int DeleteStored(KalWebServer& server, IServerConnection* connection, IServerRequest* request, const Family& family)
{
    if (!IsSameOriginRequest(*request))
        return RefuseOtherHost(server, connection, request);
    int32_t id = Value(request, family.idName) ? Number(request, family.idName) : 0;
    EditFrame f(server, connection, request);
    if (!f.state || id == 0)
        return f.Redirect("JumpToError");
    if (!f.TakeEngine())
        return f.Unavailable();
    WebSessionState& s = *f.state;
    OmbraKalender& k = *f.engine;
    int32_t kind = 0;
    std::unique_ptr<OmbraObject> stored = k.GetObjectById(id, &kind);
    if (!stored || !OfFamily(kind, family) || !ClassMatches(kind, *stored))
        return f.Redirect("JumpToError");
    s.EditErrorText = "";
    // The null in place of the new version makes this a deletion; the loaded object is the earlier
    // version.
    int result = SaveObjectWithReport(k, kind, stored.get(), nullptr, s.EditErrorText, 1);
    bool ok = false;
    if (result > 0) {
        // An open edit of the deleted object is dropped even when a message came with the result,
        // as the object it was opened from is gone. An edit of another object stays open.
        if (s.EditObject && s.EditObject->GetId() == id)
            DropEdit(s);
        ok = s.EditErrorText.Length() == 0;
    }
    return f.Redirect(ok ? "JumpToOk" : "JumpToError");
}

// Needs neither ids nor an engine, so an exhausted pool cannot keep the user from cancelling.
// Without a state there is nothing to drop and the redirect alone is sent.
int CancelEdit(KalWebServer& server, IServerConnection* connection, IServerRequest* request)
{
    if (!IsSameOriginRequest(*request))
        return RefuseOtherHost(server, connection, request);
    EditFrame f(server, connection, request);
    if (f.state) {
        f.StartThread();
        DropEdit(*f.state);
    }
    return f.Redirect("JumpTo");
}

}   // namespace

void NewAppointmentTimes(int32_t start, int32_t end, int32_t now, int32_t step, XTime& von, XTime& bis)
{
    // Also keeps the remainders below from dividing by zero.
    if (step <= 0 || step > 1440)
        step = 30;
    int32_t s = start >= 0 && start <= 1440 ? start : now;
    // With step 15, a start of 617 (10:17) becomes 617 - 2 = 615, which is 10:15.
    int32_t from = s - s % step;
    int32_t to;
    // With the same start and step, an end of 700 becomes 700 - 10 = 690, which is 11:30. An end
    // at or before the start is treated like a missing one.
    if (end >= 0 && end <= 1440 && end > s)
        to = end - end % step;
    else
        to = from + step >= 1440 ? 1440 : from + step;
    von.Set(from / 60, from % 60, 0, 0);
    // The cap shows with step 50: a start of 1430 rounds to 1400, and 1450 is cut to 1440, which
    // is set here as hour 24, minute 0.
    bis.Set(to / 60, to % 60, 0, 0);
}

void InstallEditActions(AddDispatcher& dispatcher, KalWebServer& server)
{
    // The lambdas below copy this pointer, so the server must live as long as the dispatcher may
    // call them.
    KalWebServer* s = &server;
    struct NewEntry {
        AddUrl url;
        NewKind kind;
    };
    for (NewEntry e : {NewEntry{AddUrl::CreateNewTermin, NewKind::Termin},
                       NewEntry{AddUrl::CreateNewTerminSerie, NewKind::TerminSerie},
                       NewEntry{AddUrl::CreateNewEreignis, NewKind::Ereignis},
                       NewEntry{AddUrl::CreateNewEreignisSerie, NewKind::EreignisSerie},
                       NewEntry{AddUrl::CreateNewAufgabe, NewKind::Aufgabe},
                       NewEntry{AddUrl::CreateNewAufgabenSerie, NewKind::AufgabeSerie}}) {
        // A local copy for the lambda to capture by value, so nothing in it refers to the loop's
        // list, which ends with the loop.
        NewKind kind = e.kind;
        dispatcher.SetBrowserAction(
            e.url, [s, kind](IServerConnection* c, IServerRequest* r) { return CreateNew(*s, c, r, kind); });
    }
    struct FamilyEntry {
        const Family* family;
        AddUrl edit, save, remove;
    };
    for (FamilyEntry e : {FamilyEntry{&kTermin, AddUrl::EditTermin, AddUrl::SaveTermin, AddUrl::DeleteTermin},
                          FamilyEntry{&kEreignis, AddUrl::EditEreignis, AddUrl::SaveEreignis, AddUrl::DeleteEreignis},
                          FamilyEntry{&kAufgabe, AddUrl::EditAufgabe, AddUrl::SaveAufgabe, AddUrl::DeleteAufgabe}}) {
        const Family* family = e.family;
        dispatcher.SetBrowserAction(
            e.edit, [s, family](IServerConnection* c, IServerRequest* r) { return EditStored(*s, c, r, *family); });
        dispatcher.SetBrowserAction(
            e.save, [s, family](IServerConnection* c, IServerRequest* r) { return SaveEdited(*s, c, r, *family); });
        dispatcher.SetBrowserAction(
            e.remove, [s, family](IServerConnection* c, IServerRequest* r) { return DeleteStored(*s, c, r, *family); });
    }
    dispatcher.SetBrowserAction(AddUrl::CancelEdit,
                                [s](IServerConnection* c, IServerRequest* r) { return CancelEdit(*s, c, r); });
}
