// The browser's login, logout, date, settings and search actions.
#include "BrowserActions.h"

#include "BrowserTexts.h"
#include "DataBase.h"
#include "FormValues.h"
#include "KalWebServer.h"
#include "OmbraKalender.h"
#include "SameOriginCheck.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

// A posted field with nothing but blanks (or nothing at all).
bool IsBlankText(const char* text)
{
    // An empty text counts as blank at once. A null is not allowed here, so callers test the
    // pointer first.
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t')
            return false;
    return true;
}

// The position in this table is what the settings form posts as EntryHeight, so the order must
// stay. Each step divides the 1440 minutes of a day, which lets a day that ends at 24:00 fall on a
// whole step.
constexpr int32_t Steps[] = {5, 6, 10, 15, 20, 30, 60, 120, 180, 240};

// Gives the n-th field of that name, counted from 0, or null when the request has fewer. Callers
// have to test for null before reading.
const char* Value(const IServerRequest* request, const char* name, int n = 0)
{
    const RequestField* f = FindParameter(request->parameters, name, n);
    return f ? f->GetValue() : nullptr;
}

// A browser posts a ticked box without its own value as "on" and leaves out an unticked one, so a
// missing field counts as off. The test of the third character refuses longer words such as "one".
bool IsOn(const IServerRequest* request, const char* name)
{
    const char* v = Value(request, name);
    return v && (v[0] == 'O' || v[0] == 'o') && (v[1] == 'N' || v[1] == 'n') && v[2] == 0;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The casts are needed because tolower is undefined for negative values, which a char above
    // 127 can have.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Only the text is raised to upper case, so the prefix must be given in capitals. A text shorter
// than the prefix fails at its closing zero and is not read beyond it. The rest is set on a match
// only.
bool StartsNoCase(const char* text, const char* prefix, const char** rest)
{
    size_t n = std::strlen(prefix);
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    *rest = text + n;
    return true;
}

// A calendar is local when its server name is empty. Ids of 0 or less, which unreadable numbers
// also become, are refused before the engine is asked.
bool IsLocalKal(OmbraKalender& engine, int32_t id)
{
    if (id <= 0)
        return false;
    OmbraBenutzer* b = engine.GetBenutzer(id);
    return b && b->GetServerName().Length() == 0;
}

// Gives 0 when there is no local calendar, and callers test for that before they use the result.
int32_t LastLocalKal(OmbraKalender& engine)
{
    int32_t last = 0;
    for (OmbraBenutzer* b = engine.GetBenutzer(); b; b = b->GetNext())
        if (b->GetServerName().Length() == 0)
            last = b->GetId();
    return last;
}

void AllLocalKals(OmbraKalender& engine, std::vector<int32_t>& ids)
{
    ids.clear();
    for (OmbraBenutzer* b = engine.GetBenutzer(); b; b = b->GetNext())
        if (b->GetServerName().Length() == 0)
            ids.push_back(b->GetId());
}

// Keeps the order of first appearance, which is also the order in which the calendars are stored
// and read back.
void AddUnique(std::vector<int32_t>& ids, int32_t id)
{
    for (int32_t have : ids)
        if (have == id)
            return;
    ids.push_back(id);
}

// The current calendar is a local one and among the shown calendars.
void FixCurrentCalendar(WebSessionState& state, OmbraKalender& engine)
{
    if (!IsLocalKal(engine, state.ActCal))
        state.ActCal = LastLocalKal(engine);
    // ActCal is 0 here when the engine has no local calendar, and 0 must not enter the list.
    if (state.ActCal > 0)
        AddUnique(state.ShowCals, state.ActCal);
}

// Minutes since midnight: 9:30 gives 570, and 24:00 gives 1440, the end of the day.
int32_t Minutes(const XTime& t)
{
    return t.GetHour() * 60 + t.GetMinute();
}

// Settings are kept per login by the id at the end of the key: "WebActCalLogin" and login 7 give
// "WebActCalLogin7".
std::string Key(const char* name, int32_t loginId)
{
    return std::string(name) + std::to_string(loginId);
}

std::string ShowCalKey(int index, int32_t loginId)
{
    return "WebShowCal" + std::to_string(index) + "Login" + std::to_string(loginId);
}

// An empty setting and one outside the range both give the default: a stored start time of "2000"
// is above 1440 and becomes 480. Text that is no number reads as 0 and counts as valid where 0
// lies in the range.
int32_t StoredNumber(OmbraKalender& engine, const std::string& key, int32_t unset, int32_t low, int32_t high)
{
    String v = engine.GetSetting(key.c_str());
    if (v.Length() == 0)
        return unset;
    int32_t n = ParseDecimal(v.GetS());
    return n < low || n > high ? unset : n;
}

// What every action of the browser takes and gives back: the session with its state (locked
// exclusively), the thread's database registration and a pooled engine with the state's
// login. Released in reverse order on every path.
class ActionFrame {
public:
    // Takes the session first, as the state belongs to it, and then waits for the state's lock.
    // The engine is not taken here but by TakeEngine, so actions that need only the state do
    // without one. The state stays null when the session has none, and callers must check it.
    ActionFrame(KalWebServer& server, IServerConnection* connection, IServerRequest* request)
        : server(server), connection(connection), request(request)
    {
        m_session = server.GetSession(connection, request);
        state = dynamic_cast<WebSessionState*>(server.GetSessionValue(m_session, WebSessionStateName));
        if (state)
            m_lock = std::unique_lock<std::shared_mutex>(state->lock);
    }
    // After Redirect the engine and the lock are already gone, and only the session is left to
    // give back. The unlock must come before that, because the release may free the state, and the
    // lock lives inside it.
    ~ActionFrame()
    {
        GiveBackEngine();
        if (m_lock.owns_lock())
            m_lock.unlock();
        server.ReleaseSession(m_session);
    }
    ActionFrame(const ActionFrame&) = delete;
    ActionFrame& operator=(const ActionFrame&) = delete;

    // false when no engine could be had (the pool logged why).
    bool TakeEngine()
    {
        DataBase::ThreadStart();
        // Noted before the pool is asked, so the registration is ended even when no engine is
        // free.
        m_threadStarted = true;
        m_slot = server.AcquireKalender();
        if (m_slot < 0)
            return false;
        engine = server.GetKalender(m_slot);
        // A pooled engine serves many sessions in turn, so it must be told whose rights apply, or
        // that there is no login.
        engine->SetAktLogin(state && state->Login ? state->Login.get() : nullptr);
        return true;
    }
    // Can be called again without effect, as the slot and the flag are reset; Redirect and the
    // destructor both rely on that.
    void GiveBackEngine()
    {
        if (m_slot >= 0) {
            // The login is owned by the session's state. It is taken out while the engine is still
            // ours, because after the release another thread may be using it.
            engine->SetAktLogin(nullptr);
            server.ReleaseKalender(m_slot);
            m_slot = -1;
            engine = nullptr;
        }
        if (m_threadStarted) {
            DataBase::ThreadEnd();
            m_threadStarted = false;
        }
    }
    // Gives everything back, then redirects to the parameter's url.
    int Redirect(const char* parameter)
    {
        // The engine and the lock are free before the answer is sent, so sending holds up no other
        // request of the session. The state must not be touched after this call. Without a target
        // the browser goes to a page named after the parameter, such as
        // "/NoUrlGivenForJumpTo.htm".
        GiveBackEngine();
        if (m_lock.owns_lock())
            m_lock.unlock();
        const char* to = Value(request, parameter);
        std::string fallback = std::string("/NoUrlGivenFor") + parameter + ".htm";
        return server.SendRedirect(connection, request, to && *to ? to : fallback.c_str());
    }

    KalWebServer& server;
    IServerConnection* connection;
    IServerRequest* request;
    // Null when the session holds no state, which is so before a login and after a logout.
    WebSessionState* state = nullptr;
    OmbraKalender* engine = nullptr;

private:
    IServerSession* m_session = nullptr;
    std::unique_lock<std::shared_mutex> m_lock;
    bool m_threadStarted = false;
    int m_slot = -1;
};

int RefuseOtherHost(KalWebServer& server, IServerConnection* connection, IServerRequest* request)
{
    std::string line = "browser action from a page of another host refused: " + request->url;
    server.LogInfo(4, line.c_str());
    server.SendForbidden(connection, request);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Login and logout

int ServeInvalidLogin(KalWebServer& server, IServerConnection* connection, IServerRequest* request)
{
    const char* page = Value(request, "InvalidLogin");
    std::string url = page && *page ? page : "/NoUrlGivenForInvalidLogin.htm";
    // The query is cut off before the ending is compared, since "/dologin.add?x=1" would otherwise
    // not end in ".add".
    url = url.substr(0, url.find_first_of("?#"));
    // Only a page of the content folder: an ".add" url would run an action in the name of a
    // refused login (and "/dologin.add" itself again).
    if (url.size() >= 4 && EqualNoCase(url.substr(url.size() - 4), ".add"))
        url = "/NoUrlGivenForInvalidLogin.htm";
    for (char& c : url)
        if (c == '/')
            c = '\\';
    // The page is served through the normal request path under a changed url, so the work is done
    // on a copy and the caller's request keeps its own url.
    IServerRequest copy = *request;
    copy.url = url;
    copy.extraHeadersOwned = false;
    int result = server.HandleRequest(connection, &copy);
    // What the handling set on the copy would be lost with it, so the timeout is carried back.
    request->receiveTimeout = copy.receiveTimeout;
    return result;
}

// Checks the origin, waits out the throttle, tests name and password with a pooled engine, and
// only then touches the session. The new state is built apart from it, so a refused login leaves
// an existing session as it was and the unique_ptr frees the unused state.
int DoLogin(KalWebServer& server, LoginThrottle& throttle, IServerConnection* connection, IServerRequest* request)
{
    if (!IsSameOriginRequest(*request))
        return RefuseOtherHost(server, connection, request);
    // Connections without a known address share the empty one, and with it one throttle entry.
    std::string address = connection->GetPeerAddress() ? connection->GetPeerAddress() : "";
    // The wait comes before the thread is registered and an engine is taken, so a slowed login
    // holds neither of them.
    auto delay = throttle.DelayFor(address);
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);

    const char* name = Value(request, "Name");
    const char* password = Value(request, "Pwd");
    auto state = std::make_unique<WebSessionState>();
    bool accepted = false;
    // A missing field skips the engine altogether but still counts as a failed attempt below.
    if (name && password) {
        DataBase::ThreadStart();
        int slot = server.AcquireKalender();
        // Lack of an engine says nothing about the password, so the throttle is not told. The
        // thread's registration has to be ended by hand on this path.
        if (slot < 0) {
            DataBase::ThreadEnd();
            server.SendServiceUnavailable(connection, request);
            return 0;
        }
        OmbraKalender* engine = server.GetKalender(slot);
        auto login = std::make_unique<SessionLogin>(engine->GetFileSet(), name, password);
        if (login->HasWebAccess()) {
            // The login moves into the state, so the local pointer must not be used after this
            // call.
            FillStateAtLogin(*state, *engine, std::move(login));
            accepted = true;
        }
        engine->SetAktLogin(nullptr);
        server.ReleaseKalender(slot);
        DataBase::ThreadEnd();
    }
    if (!accepted) {
        throttle.Failed(address);
        return ServeInvalidLogin(server, connection, request);
    }
    throttle.Succeeded(address);

    // The logged-in session gets a number and key nobody saw before. A state of the old
    // session is taken out of it first, so a request of the old session still running keeps
    // its state until it gives the session back.
    IServerSession* session = server.GetSession(connection, request);
    server.SetSessionValue(session, WebSessionStateName, nullptr);
    session = server.RenewSession(connection, request, session);
    // From here the session owns the state, which is why the unique_ptr lets go of it.
    server.SetSessionValue(session, WebSessionStateName, state.release());
    server.ReleaseSession(session);

    const char* to = Value(request, "SuccessLogin");
    return server.SendRedirect(connection, request, to && *to ? to : "/NoUrlGivenForSuccessLogin.htm");
}

// Works without an ActionFrame and so does not take the state's lock, which another action of this
// session may be holding.
int DoLogout(KalWebServer& server, IServerConnection* connection, IServerRequest* request)
{
    if (!IsSameOriginRequest(*request))
        return RefuseOtherHost(server, connection, request);
    // A request of the session still running loses the login at once; the session goes when
    // the last request gives it back.
    IServerSession* session = server.GetSession(connection, request);
    // Taking the state out ends the login even if the session itself lives on for a while.
    server.SetSessionValue(session, WebSessionStateName, nullptr);
    server.EndSession(request, session);
    const char* to = Value(request, "JumpTo");
    return server.SendRedirect(connection, request, to && *to ? to : "/NoUrlGivenForJumpTo.htm");
}

int DoChangeDate(KalWebServer& server, IServerConnection* connection, IServerRequest* request)
{
    if (!IsSameOriginRequest(*request))
        return RefuseOtherHost(server, connection, request);
    ActionFrame f(server, connection, request);
    const char* value = Value(request, "ChangeDate");
    // The result is not looked at: a refused value leaves the date as it was, and the browser is
    // sent on all the same.
    if (f.state && value)
        ChangeWebDate(f.state->CurrentDate, value);
    return f.Redirect("JumpTo");
}

// ---------------------------------------------------------------------------------------
// Settings

void ApplySettings(WebSessionState& s, OmbraKalender& engine, const IServerRequest* r)
{
    // The field is a position in Steps and not a number of minutes: "3" gives 15. A position
    // outside 0 to 9 keeps the old step.
    if (const char* v = Value(r, "EntryHeight")) {
        int32_t n = ParseDecimal(v);
        if (n >= 0 && n <= 9)
            s.StepInMinutes = Steps[n];
    }
    // Read after EntryHeight was applied, so times posted in the same form are rounded to the new
    // step. It must not be 0, which Steps and AllowedStep ensure.
    int32_t step = s.StepInMinutes;
    XTime t;
    bool startGiven = false, endGiven = false;
    if (const char* v = Value(r, "StartTime"); v && ParseTime(v, t)) {
        // Rounded down to a whole step: 9:50 is 590 minutes, and with a step of 30 it becomes 570,
        // or 9:30.
        s.StartTime = Minutes(t) - Minutes(t) % step;
        startGiven = true;
    }
    if (const char* v = Value(r, "EndTime"); v && ParseTime(v, t)) {
        s.EndTime = Minutes(t) - Minutes(t) % step;
        endGiven = true;
    }
    if (startGiven || endGiven) {
        // The day keeps at least one step. With start and end both 24:00 and a step of 30, the end
        // becomes 1470, and the shift below turns the pair into 1410 and 1440.
        if (s.EndTime <= s.StartTime)
            s.EndTime = s.StartTime + step;
        if (s.EndTime > 1440) {
            s.EndTime -= step;
            s.StartTime -= step;
        }
    }
    if (const char* v = Value(r, "CalWidth")) {
        int32_t n = ParseDecimal(v);
        // A width that is too small is raised to 10, while one above 10000 falls back to 300, the
        // default at login, and not to the limit.
        s.CalWidth = n < 10 ? 10 : n > 10000 ? 300 : n;
    }
    if (const char* v = Value(r, "DoneTasks")) {
        int32_t n = ParseDecimal(v);
        if (n >= 0 && n <= 3)
            s.DoneTasks = n;
    }
    // Events and appointments know the modes 0 to 2 (what a login reads back).
    if (const char* v = Value(r, "DoneEvents")) {
        int32_t n = ParseDecimal(v);
        if (n >= 0 && n <= 2)
            s.DoneEvents = n;
    }
    if (const char* v = Value(r, "DoneTermin")) {
        int32_t n = ParseDecimal(v);
        if (n >= 0 && n <= 2)
            s.DoneTermin = n;
    }
    if (const char* v = Value(r, "ShowEndedCompleted")) {
        int32_t n = ParseDecimal(v);
        if (n == 0 || n == 1)
            s.ShowEndedCompleted = n;
    }
    struct Symbol {
        const char* suffix;
        int32_t bit;
    };
    // The bits are the same that SymbolMaskFromLetters and SymbolLettersFromMask use for A, E, S,
    // N and P, so the three places must change together.
    static const Symbol symbols[] = {{"Ask", 1}, {"Alarm", 2}, {"Series", 4}, {"Notice", 8}, {"Privat", 16}};
    // Unticked boxes are not posted, so the masks are built anew from nothing. A request without
    // these fields therefore switches the symbols off.
    s.TaskBitm = s.EventBitm = s.TerminBitm = 0;
    for (const Symbol& sym : symbols) {
        if (IsOn(r, (std::string("Task") + sym.suffix).c_str()))
            s.TaskBitm |= sym.bit;
        if (IsOn(r, (std::string("Event") + sym.suffix).c_str()))
            s.EventBitm |= sym.bit;
        if (IsOn(r, (std::string("Termin") + sym.suffix).c_str()))
            s.TerminBitm |= sym.bit;
    }
    if (IsOn(r, "TaskPrioritaet"))
        s.TaskBitm |= 32;

    // The posted list replaces the old one, in posted order. Unknown or remote calendars are
    // dropped, and the loop ends at the first occurrence that does not exist.
    s.ShowCals.clear();
    for (int i = 0; FindParameter(r->parameters, "ShowCals", i); ++i) {
        const char* v = Value(r, "ShowCals", i);
        if (v && IsLocalKal(engine, ParseDecimal(v)))
            AddUnique(s.ShowCals, ParseDecimal(v));
    }
    if (const char* v = Value(r, "ActCal")) {
        int32_t id = ParseDecimal(v);
        // It is enough here that the calendar exists. A remote one is replaced by
        // FixCurrentCalendar, which must therefore run last, when ShowCals is complete as well.
        if (id > 0 && engine.GetBenutzer(id))
            s.ActCal = id;
    }
    FixCurrentCalendar(s, engine);
}

void StoreSettings(WebSessionState& s, OmbraKalender& engine)
{
    // Needs a login in the state, which DoSetSettings checks before it calls.
    int32_t id = s.Login->GetId();
    auto number = [&](const char* name, int32_t value) {
        engine.SetSetting(Key(name, id).c_str(), std::to_string(value).c_str());
    };
    // One subtransaction covers the values and the calendar list with its end mark, so they are
    // written together.
    DataBase::beginsubtransaction(0);
    number("WebStartTimeLogin", s.StartTime);
    number("WebEndTimeLogin", s.EndTime);
    number("WebStepInMinutesLogin", s.StepInMinutes);
    number("WebCalWidthLogin", s.CalWidth);
    number("WebDoneTaskShowLogin", s.DoneTasks);
    number("WebShowEndedCompletedLogin", s.ShowEndedCompleted);
    number("WebDoneEventShowLogin", s.DoneEvents);
    number("WebDoneTerminShowLogin", s.DoneTermin);
    // Masks are stored as letters, and an empty mask as "-", since an empty setting would show all
    // symbols at the next login.
    engine.SetSetting(Key("WebTaskBitmLogin", id).c_str(), SymbolLettersFromMask(s.TaskBitm).c_str());
    engine.SetSetting(Key("WebEventBitmLogin", id).c_str(), SymbolLettersFromMask(s.EventBitm).c_str());
    engine.SetSetting(Key("WebTerminBitmLogin", id).c_str(), SymbolLettersFromMask(s.TerminBitm).c_str());
    number("WebActCalLogin", s.ActCal);
    int index = 0;
    // With two calendars the keys 0 and 1 are written and key 2 is emptied. Keys 3 and 4 of an
    // earlier, longer list may stay stored, because FillStateAtLogin stops reading at the empty
    // one.
    for (int32_t kal : s.ShowCals)
        engine.SetSetting(ShowCalKey(index++, id).c_str(), std::to_string(kal).c_str());
    // The empty value behind the last ends the list for the next login.
    engine.SetSetting(ShowCalKey(index, id).c_str(), "");
    DataBase::endsubtransaction();
}

int DoSetSettings(KalWebServer& server, IServerConnection* connection, IServerRequest* request)
{
    if (!IsSameOriginRequest(*request))
        return RefuseOtherHost(server, connection, request);
    ActionFrame f(server, connection, request);
    // The order of the tests matters: an engine is taken only for a session with a login, whose id
    // StoreSettings needs. If a test fails, nothing changes and the redirect still follows.
    if (f.state && f.state->Login && f.TakeEngine()) {
        ApplySettings(*f.state, *f.engine, request);
        StoreSettings(*f.state, *f.engine);
        f.state->EditErrorText.Clear();
    }
    return f.Redirect("JumpTo");
}

// ---------------------------------------------------------------------------------------
// Searches

void SetCutText(String& field, const char* text)
{
    std::string t = text;
    // A text of up to 100 bytes stays whole; a longer one is cut to 99.
    if (t.size() > 100)
        t.resize(99);
    field = t.c_str();
}

// The local calendars of the parameter's occurrences; false (and the current calendar in the
// list) when there is none.
bool ReadSearchCals(WebSessionState& s, OmbraKalender& engine, const IServerRequest* r, const char* name)
{
    s.Search.Kals.ClearList();
    for (int i = 0; FindParameter(r->parameters, name, i); ++i) {
        const char* v = Value(r, name, i);
        if (v && IsLocalKal(engine, ParseDecimal(v)))
            s.Search.Kals.AddId(ParseDecimal(v));
    }
    if (s.Search.Kals.GetCount() > 0)
        return true;
    // Even a refused search is left with a calendar in its list, while the result tells the caller
    // to report the missing choice.
    s.Search.Kals.AddId(s.ActCal);
    return false;
}

void AppendInfo(WebSessionState& s, int id)
{
    // Messages are added one behind the other, so a search with several refused fields shows each
    // of them.
    s.SearchInfoText.Add(BrowserText(id));
}

void ApplySearch(WebSessionState& s, OmbraKalender& engine, const IServerRequest* r)
{
    // The query lives in the session, so values of an earlier search remain unless they are reset
    // here. That is used for the Notiz fields, which keep their old values when the form does not
    // send usable ones.
    KalSearch& q = s.Search;
    q.Invalid = 0;
    s.SearchInfoText.Clear();
    q.What = 0;
    if (const char* v = Value(r, "SearchWhat")) {
        int32_t n = ParseDecimal(v);
        if (n >= 0 && n <= 3)
            q.What = n;
    }
    // Today is set first and replaced only by a readable date, so a refused SearchFrom leaves a
    // valid begin in the query.
    q.From.SetLocal();
    // The search form shows an empty begin until one was given; an empty field, as it is
    // posted, means from today like a missing one.
    if (const char* v = Value(r, "SearchFrom"); v && !IsBlankText(v)) {
        XDatum d;
        if (ParseDate(v, d))
            q.From = d;
        else {
            q.Invalid = 1;
            AppendInfo(s, 99);
        }
    }
    const char* text = Value(r, "SearchText");
    // Unlike the text for SearchNotizText, a missing SearchText empties the old one.
    SetCutText(q.Text, text ? text : "");
    if (const char* v = Value(r, "SearchNotizText"))
        SetCutText(q.NotizText, v);
    if (const char* v = Value(r, "SearchNotiz")) {
        int32_t n = ParseDecimal(v);
        if (n == 1 || n == 2)
            q.Notiz = n - 1;
    }
    // The value -1 means that no type was chosen. The form counts from 1 and the query from 0, so
    // "3" gives 2. For tasks the step below lowers this once more to 1, and the form's "2" becomes
    // -1.
    q.Typ = -1;
    if (const char* v = Value(r, "SearchTyp")) {
        int32_t n = ParseDecimal(v);
        if (n >= 1 && n <= 6)
            q.Typ = n - 1;
    }
    // Tasks number their types apart: the form's second type is "any".
    if (q.What == 2 && q.Typ >= 1)
        q.Typ = q.Typ == 1 ? -1 : q.Typ - 1;
    // The form's 1 and 2 become 0 and 1; another or missing value leaves -1, and SearchPrivat is
    // read the same way.
    q.Erledigt = -1;
    if (const char* v = Value(r, "SearchErledigt")) {
        int32_t n = ParseDecimal(v);
        if (n == 1 || n == 2)
            q.Erledigt = n - 1;
    }
    q.Privat = -1;
    if (const char* v = Value(r, "SearchPrivat")) {
        int32_t n = ParseDecimal(v);
        if (n == 1 || n == 2)
            q.Privat = n - 1;
    }
    // The list already holds the current calendar at this point, but the search is still marked
    // invalid because the user chose none.
    if (!ReadSearchCals(s, engine, r, "SearchCals")) {
        q.Invalid = 1;
        AppendInfo(s, 100);
    }
    q.AskOpen = IsOn(r, "SearchAskOpen") ? 1 : 0;
    q.AskAccepted = IsOn(r, "SearchAskAccepted") ? 1 : 0;
    q.AskDenied = IsOn(r, "SearchAskDenied") ? 1 : 0;
    q.AskLogin = 0;
    if (const char* v = Value(r, "SearchAskLogin")) {
        int32_t n = ParseDecimal(v);
        if (n > 0)
            q.AskLogin = n;
    }
    s.SearchStartDate = q.From;
    q.Zone = s.Zone;
    q.Bundesland = s.Bundesland;
    q.HolidayExtra = 0;
    // Comes last, when the query is complete, and is also called for a query marked invalid.
    engine.StartSearch(q);
}

void ApplySearchFree(WebSessionState& s, OmbraKalender& engine, const IServerRequest* r)
{
    KalSearch& q = s.Search;
    s.SearchInfoText.Clear();
    // A refused input of an earlier search does not spoil this one.
    q.Invalid = 0;
    q.What = 10;
    q.From.SetLocal();
    // Marks the query and adds the message but does not end the function, so the remaining fields
    // are still read and may add messages of their own.
    auto refuse = [&](int message) {
        q.What = 0;
        q.Invalid = 1;
        AppendInfo(s, message);
    };
    if (const char* v = Value(r, "SearchFreeFrom"); v && !IsBlankText(v)) {
        XDatum d;
        if (ParseDate(v, d))
            q.From = d;
        else
            refuse(101);
    }
    if (const char* v = Value(r, "SearchFreeDuration")) {
        int32_t n = ParseDecimal(v);
        // Unreadable texts read as 0 and so give 30 minutes like a posted 0; the longest duration
        // is a whole day.
        q.FreeDuration = n <= 0 ? 30 : n >= 1440 ? 1440 : n;
    }
    if (!ReadSearchCals(s, engine, r, "SearchFreeCals"))
        refuse(102);
    // The flags and the two times are cleared, so a box unticked since the last search leaves
    // nothing behind.
    q.FreeFlags = 0;
    q.FreeBetweenStart = XTime();
    q.FreeBetweenEnd = XTime();
    if (IsOn(r, "SearchFreeForenoon"))
        q.FreeFlags |= 1;
    if (IsOn(r, "SearchFreeAfternoon"))
        q.FreeFlags |= 2;
    // The first problem found decides the message, so this part adds one at most. The times enter
    // the query only when both could be read.
    if (IsOn(r, "SearchFreeBetween")) {
        const char* start = Value(r, "SearchFreeBetweenStart");
        const char* end = Value(r, "SearchFreeBetweenEnd");
        XTime from, to;
        if (!start)
            refuse(105);
        else if (!ParseTime(start, from))
            refuse(103);
        else if (!end)
            refuse(104);
        else if (!ParseTime(end, to))
            refuse(106);
        else {
            q.FreeBetweenStart = from;
            q.FreeBetweenEnd = to;
        }
    }
    if (IsOn(r, "SearchFreeWeekdays")) {
        static const char* const days[] = {"SearchFreeMonday",   "SearchFreeTuesday", "SearchFreeWednesday",
                                           "SearchFreeThursday", "SearchFreeFriday",  "SearchFreeSaturday",
                                           "SearchFreeSunday"};
        q.FreeFlags |= 512;
        // Monday takes bit 4 and Sunday 4 << 6, which is 256. The days thus lie between the
        // forenoon and afternoon bits 1 and 2 and the 512 that says the choice of weekdays counts.
        for (int d = 0; d < 7; ++d)
            if (IsOn(r, days[d]))
                q.FreeFlags |= 4 << d;
    }
    q.Zone = s.Zone;
    q.Bundesland = s.Bundesland;
    q.HolidayExtra = 0;
    engine.StartSearch(q);
    // Copied after StartSearch, together with the time and position, which this function does not
    // set itself.
    s.SearchStartDate = q.From;
    s.SearchStartTime = q.FromTime;
    s.SearchStartPos = q.FromPos;
}

int DoSearch(KalWebServer& server, IServerConnection* connection, IServerRequest* request, bool freeTime)
{
    if (!IsSameOriginRequest(*request))
        return RefuseOtherHost(server, connection, request);
    ActionFrame f(server, connection, request);
    // A state is enough here; without a login the engine works with none set.
    if (f.state && f.TakeEngine()) {
        if (freeTime)
            ApplySearchFree(*f.state, *f.engine, request);
        else
            ApplySearch(*f.state, *f.engine, request);
    }
    return f.Redirect("JumpTo");
}

int DoSearchFreeCont(KalWebServer& server, IServerConnection* connection, IServerRequest* request)
{
    if (!IsSameOriginRequest(*request))
        return RefuseOtherHost(server, connection, request);
    ActionFrame f(server, connection, request);
    if (f.state) {
        // Moves the start of the shown results to where the query now stands. No search is run, so
        // no engine is taken.
        f.state->SearchStartDate = f.state->Search.From;
        f.state->SearchStartTime = f.state->Search.FromTime;
        f.state->SearchStartPos = f.state->Search.FromPos;
    }
    return f.Redirect("JumpTo");
}

}   // namespace

// Reads a word in any case with its argument: TODAY, DAY-1, WEEK2, MONTH-3 or DATE03.06.2026. The
// result is built in a copy and checked at the end, so a refused value returns false with the
// caller's date unchanged. The value must not be null.
bool ChangeWebDate(XDatum& date, const char* value)
{
    const char* rest = nullptr;
    XDatum next = date;
    if (StartsNoCase(value, "TODAY", &rest)) {
        next.SetLocal();
    } else if (StartsNoCase(value, "DAY", &rest)) {
        // A missing number reads as 0, so a bare DAY gives the same date and counts as accepted.
        next = date + ParseDecimal(rest);
    } else if (StartsNoCase(value, "WEEK", &rest)) {
        // The product is formed in 64 bits, because seven times a large 32-bit number would
        // overflow before the limit could refuse it.
        int64_t days = int64_t(ParseDecimal(rest)) * 7;
        if (days > 3660000 || days < -3660000)
            return false;
        next = date + int(days);
    } else if (StartsNoCase(value, "MONTH", &rest)) {
        int32_t n = ParseDecimal(rest);
        if (n <= -500 || n == 0 || n >= 500)
            return false;
        int day, month, year;
        date.Get(&day, &month, &year);
        // Counting in months lets the year change by itself. January 2005 and one month more give
        // 2005 * 12 + 0 + 1 = 24061, which is year 2005, month 2; one month less gives 24059,
        // which is December 2004.
        int months = year * 12 + (month - 1) + n;
        year = months / 12;
        month = months % 12 + 1;
        // The day is lowered to the last one of the new month, so January 31 moves to February 28
        // or 29 and not into March.
        while (day > 1 && day > XDatum::GetDaysOfMonth(month, year))
            --day;
        next.Set(day, month, year);
    } else if (StartsNoCase(value, "DATE", &rest)) {
        // The year is read from the seventh character, so the text must reach that far.
        if (std::strlen(rest) <= 6)
            return false;
        // The parts stand at fixed places, and the separators may be any characters that are not
        // digits. "03.06.2026" gives 3, 6 and 2026, but "3.6.2026" has a point where the month
        // should begin, reads it as 0 and is refused.
        auto digits = [](const char* p) {
            long n = 0;
            for (int i = 0; i < 6 && std::isdigit(static_cast<unsigned char>(p[i])); ++i)
                n = n * 10 + (p[i] - '0');
            return int(n);
        };
        int day = digits(rest), month = digits(rest + 3), year = digits(rest + 6);
        // The month is checked before GetDaysOfMonth is asked about it.
        if (year < 1941 || year > 9999 || month < 1 || month > 12 || day < 1 ||
            day > XDatum::GetDaysOfMonth(month, year))
            return false;
        next.Set(day, month, year);
    } else {
        return false;
    }
    // A move beyond the years a page shows (or beyond any date) changes nothing.
    if (!next.IsValid() || next.GetYear() < 1941 || next.GetYear() > 9999)
        return false;
    date = next;
    return true;
}

int32_t SymbolMaskFromLetters(const char* letters)
{
    int32_t mask = 0;
    // Unknown characters are passed over, so the "-" stored for an empty mask reads back as 0.
    for (const char* p = letters; *p; ++p) {
        switch (*p) {
        case 'A': mask |= 1; break;
        case 'E': mask |= 2; break;
        case 'S': mask |= 4; break;
        case 'N': mask |= 8; break;
        case 'P': mask |= 16; break;
        default: break;
        }
    }
    return mask;
}

std::string SymbolLettersFromMask(int32_t mask)
{
    std::string letters;
    if (mask & 1)
        letters += 'A';
    if (mask & 2)
        letters += 'E';
    if (mask & 8)
        letters += 'N';
    if (mask & 4)
        letters += 'S';
    if (mask & 16)
        letters += 'P';
    // The "-" keeps "no symbols" apart from "never stored", which reads as all of them. A mask of
    // 5 gives "AS".
    return letters.empty() ? "-" : letters;
}

int32_t AllowedStep(int32_t step)
{
    // A stored step that is not in the table, 0 included, becomes 30, so the divisions in
    // FitDayToStep always have a usable divisor when called at login.
    for (int32_t s : Steps)
        if (s == step)
            return step;
    return 30;
}

void FitDayToStep(int32_t& start, int32_t& end, int32_t step)
{
    // With a step of 30, 485 and 1000 become 480 and 990. A start of 1440 leaves no room for a
    // step, so the end grows to 1470 and both are moved back to 1410 and 1440.
    start -= start % step;
    end -= end % step;
    if (end <= start)
        end = start + step;
    if (end > 1440) {
        start -= step;
        end -= step;
    }
}

void FillStateAtLogin(WebSessionState& s, OmbraKalender& engine, std::unique_ptr<SessionLogin> login)
{
    s.CurrentDate.SetLocal();
    s.Search.Kals.ClearList();
    for (OmbraBenutzer* b = engine.GetBenutzer(); b; b = b->GetNext())
        if (b->GetServerName().Length() == 0)
            s.Search.Kals.AddId(b->GetId());
    // The default calendar and the id are read before the login is moved into the state, as the
    // pointer is empty afterwards.
    s.ActCal = login->GetDefaultKal();
    s.EditObject.reset();
    s.EditOriginal.reset();
    int32_t id = login->GetId();
    s.Login = std::move(login);

    DataBase::beginsubtransaction(1);
    s.Bundesland = ParseDecimal(engine.GetSetting("Bundesland").GetS());
    String zone = engine.GetSetting("Zone");
    s.Zone = zone.Length() == 0 ? 10 : ParseDecimal(zone.GetS());
    // Without stored values the day runs from 8:00 to 24:00.
    s.StartTime = StoredNumber(engine, Key("WebStartTimeLogin", id), 480, 0, 1440);
    s.EndTime = StoredNumber(engine, Key("WebEndTimeLogin", id), 1440, 0, 1440);
    // The full number range is let through, because AllowedStep does the checking.
    s.StepInMinutes = AllowedStep(StoredNumber(engine, Key("WebStepInMinutesLogin", id), 30, INT32_MIN, INT32_MAX));
    s.CalWidth = StoredNumber(engine, Key("WebCalWidthLogin", id), 300, 10, 10000);
    s.ShowEndedCompleted = StoredNumber(engine, Key("WebShowEndedCompletedLogin", id), 1, INT32_MIN, INT32_MAX);
    s.DoneTasks = StoredNumber(engine, Key("WebDoneTaskShowLogin", id), 0, 0, 3);
    s.DoneEvents = StoredNumber(engine, Key("WebDoneEventShowLogin", id), 0, 0, 2);
    s.DoneTermin = StoredNumber(engine, Key("WebDoneTerminShowLogin", id), 0, 0, 2);
    auto symbols = [&](const char* name) {
        String v = engine.GetSetting(Key(name, id).c_str());
        // A setting never stored gives 31, the sum of the five symbol bits, so a new login sees
        // them all.
        return v.Length() == 0 ? 31 : SymbolMaskFromLetters(v.GetS());
    };
    s.TaskBitm = symbols("WebTaskBitmLogin");
    s.EventBitm = symbols("WebEventBitmLogin");
    s.TerminBitm = symbols("WebTerminBitmLogin");
    String act = engine.GetSetting(Key("WebActCalLogin", id).c_str());
    // The stored choice goes before the login's default. It may name a calendar that has since
    // gone, which is tested further down.
    if (act.Length() > 0)
        s.ActCal = ParseDecimal(act.GetS());
    // Has to wait until the step is known, as the stored times may have been saved under another
    // one.
    FitDayToStep(s.StartTime, s.EndTime, s.StepInMinutes);
    s.ShowCals.clear();
    // At most as many keys as an office has calendars; the bound keeps a damaged list short.
    for (int index = 0; index < 100000; ++index) {
        String v = engine.GetSetting(ShowCalKey(index, id).c_str());
        if (v.Length() == 0)
            break;
        // A calendar that is gone or no longer local is left out without ending the list; only an
        // empty value does that.
        int32_t kal = ParseDecimal(v.GetS());
        if (IsLocalKal(engine, kal))
            AddUnique(s.ShowCals, kal);
    }
    DataBase::endsubtransaction();

    if (!IsLocalKal(engine, s.ActCal))
        s.ActCal = LastLocalKal(engine);
    // Nothing usable stored means that all local calendars are shown. The current one is added
    // after this test, since it would otherwise hide that the list was empty.
    if (s.ShowCals.empty())
        AllLocalKals(engine, s.ShowCals);
    if (s.ActCal > 0)
        AddUnique(s.ShowCals, s.ActCal);
}

// Ties each browser url to its action. The handlers keep plain pointers to the server and to the
// throttle of the dispatcher's client, so both must live as long as a handler can be called.
void InstallBrowserActions(AddDispatcher& dispatcher, KalWebServer& server)
{
    KalWebServer* s = &server;
    LoginThrottle* throttle = &dispatcher.Client().Throttle();
    dispatcher.SetBrowserAction(AddUrl::DoLogin, [s, throttle](IServerConnection* c, IServerRequest* r) {
        return DoLogin(*s, *throttle, c, r);
    });
    dispatcher.SetBrowserAction(AddUrl::DoLogout,
                                [s](IServerConnection* c, IServerRequest* r) { return DoLogout(*s, c, r); });
    dispatcher.SetBrowserAction(AddUrl::ChangeDate,
                                [s](IServerConnection* c, IServerRequest* r) { return DoChangeDate(*s, c, r); });
    dispatcher.SetBrowserAction(AddUrl::SetSettings,
                                [s](IServerConnection* c, IServerRequest* r) { return DoSetSettings(*s, c, r); });
    dispatcher.SetBrowserAction(AddUrl::Search,
                                [s](IServerConnection* c, IServerRequest* r) { return DoSearch(*s, c, r, false); });
    dispatcher.SetBrowserAction(AddUrl::SearchFree,
                                [s](IServerConnection* c, IServerRequest* r) { return DoSearch(*s, c, r, true); });
    dispatcher.SetBrowserAction(AddUrl::SearchFreeCont,
                                [s](IServerConnection* c, IServerRequest* r) { return DoSearchFreeCont(*s, c, r); });
}
