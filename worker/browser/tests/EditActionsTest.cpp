// The browser's edit actions end to end: the worker's web server with the ".add" dispatcher
// on a seeded calendar data folder, spoken to over real loopback sockets as a browser does
// (cookie, query strings and posted forms, Host and Origin headers): without a login, with
// logins of different rights, bad values, the new objects' times, the recurrence and
// calendar blocks as they reach the stored object, refused pages of other hosts, and one
// session's saves while its other requests read.
#include "AddDispatcher.h"
#include "ApiAnswerReader.h"
#include "EditActions.h"
#include "EditTexts.h"
#include "KalTestSupport.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "StateLock.h"
#include "WebSessionState.h"
#include "WebTestSupport.h"
#include "WebTexts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

namespace {

using webtest::Answer;
using webtest::RawClient;

// One browser: its connection, its cookie, the Host it names.
class Browser {
public:
    explicit Browser(int port) : raw(port), host("127.0.0.1:" + std::to_string(port)) {}

    // Sends one request on the kept connection and reads its answer. The cookie is taken from the
    // answer and sent with the next request, so consecutive calls on one Browser belong to one
    // session without the tests handling the cookie themselves.
    Answer Ask(const std::string& method, const std::string& url, const std::string& body = "",
               const std::string& extra = "")
    {
        // The extra text goes in unchanged before the blank line that ends the headers, so it has
        // to consist of whole header lines, each with its own line end. Before the first
        // Set-Cookie there is no cookie line at all.
        std::string request = method + " " + url + " HTTP/1.1\r\nHost: " + host + "\r\n" +
                              (cookie.empty() ? "" : ApiCookieLine(cookie)) + extra;
        // A form post needs the length of its body, because the connection stays open afterwards
        // and the server could not tell otherwise where the body ends. A GET carries its values in
        // the URL and leaves the body empty.
        if (method == "POST")
            request +=
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n";
        request += "\r\n" + body;
        raw.Send(request);
        Answer a = raw.Read(30);
        std::string set = a.Header("Set-Cookie");
        // The prefix has 14 characters, so "TidoraSession=abc; Path=/" has its semicolon at 17 and
        // gives 17 - 14 = 3 characters, "abc". Without a semicolon the length becomes huge and
        // substr takes the rest of the text. Answers without this cookie leave the known one in
        // place.
        if (set.rfind("TidoraSession=", 0) == 0)
            cookie = set.substr(14, set.find(';') - 14);
        return a;
    }
    Answer Get(const std::string& url, const std::string& extra = "") { return Ask("GET", url, "", extra); }
    Answer Post(const std::string& url, const std::string& body) { return Ask("POST", url, body); }
    // The Location of a redirect; "" (and a failure) for any other answer.
    std::string Go(const std::string& url, const std::string& body = "")
    {
        // An empty body selects GET, so a post without any field has to go through Post instead. A
        // wrong status is only a soft failure: the test runs on with whatever Location the answer
        // had.
        Answer a = body.empty() ? Get(url) : Post(url, body);
        EXPECT_EQ(a.status, 302) << url << "\n" << a.raw;
        return a.Header("Location");
    }
    // The session's state as the test's probe action reports it.
    std::map<std::string, std::string> State()
    {
        // Each line is split at its first equals sign, so a value may contain more of them, while
        // a line without one is dropped. Reading a missing key with [] yields "" and also inserts
        // it, so a test that asks with count("id") whether an edit is open must do so before
        // touching s["id"].
        std::map<std::string, std::string> out;
        std::istringstream lines(Get("/setsettings.add").body);
        std::string line;
        while (std::getline(lines, line)) {
            size_t eq = line.find('=');
            if (eq != std::string::npos)
                out[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return out;
    }

    RawClient raw;
    std::string host;
    // Empty until the server sets one. A test may copy it into another Browser, which then speaks
    // for the same session over a connection of its own.
    std::string cookie;
};

// Formats a time the way the tests write their expected values, with the end of the day as "24:00"
// and an invalid time as "-".
std::string HhMm(const XTime& t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", t.GetHour(), t.GetMinute());
    return t.IsValid() ? text : "-";
}

// Each test starts with the calendars Office and Sales, a calendar linked to another server, three
// logins and four stored objects, and with a running server on them. The tests act through a
// Browser and then check twice: the session's state through the probe action, and the data folder
// through Stored and StoredText.
class EditActionsTest : public KalFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to come first, since the file set, the first calendar and the admin
        // login used below are its members.
        KalFixture::SetUp();
        auto k = Engine();
        sales = AddCalendar(*k, "Sales");
        {
            // A calendar with a server name stands for one kept elsewhere. The tests need it to
            // show that a new object asked for in such a calendar lands in the current one
            // instead.
            OmbraBenutzer linkedCal;
            linkedCal.SetId(k->GetNextId(1));
            linkedCal.SetText("Elsewhere");
            linkedCal.SetServerName("other-office");
            ASSERT_EQ(k->SaveBenutzer(&linkedCal), 0) << TakeErrorText();
            linked = linkedCal.GetId();
        }
        // anna: everything in Office and Sales; ben: sees Office's appointments, events and
        // tasks (not the private ones) and changes nothing; carl: all rights, no web access.
        anna = AddLogin("anna", "anna-pw", {{firstKal, KalRechtAll}, {sales, KalRechtAll}});
        ben = AddLogin("ben", "ben-pw",
                       {{firstKal, KalRechtViewTermin | KalRechtViewEreignis | KalRechtViewAufgabe}, {sales, 0}});
        AddLogin("carl", "carl-pw", {{firstKal, KalRechtAll}});
        // Web access is a right of the login itself, apart from the calendar rights given above,
        // so it is set in a second pass on the stored logins. Carl is left out on purpose: full
        // calendar rights alone do not include it.
        for (int32_t id : {anna, ben}) {
            OmbraLogin l(fs, id);
            l.SetRechte(KalLoginRechtWeb);
            ASSERT_EQ(l.Save(fs), 0);
        }
        // The seeded objects are stored in the admin's name, so the rights of the logins under
        // test play no part in creating them. The current login must be set before the first
        // Store.
        OmbraLogin admin(fs, adminId);
        k->SetAktLogin(&admin);
        meeting = Store(*k, Appointment("Meeting", false));
        secret = Store(*k, Appointment("Secret", true));
        auto e = k->CreateEreignis();
        e->SetVon(day);
        e->SetBis(day);
        e->SetText("Fair");
        // The list is cleared before the calendar is added, so the object is in Office alone,
        // whatever CreateEreignis entered beforehand. The task below is treated the same way.
        e->GetIdList().ClearList();
        e->GetIdList().AddId(firstKal);
        fair = Store(*k, std::move(e));
        // The task gets neither a start nor an end. It can therefore be opened without a date in
        // the URL, unlike the appointment and the event.
        auto t = k->CreateAufgabe();
        t->SetText("Report");
        t->GetIdList().ClearList();
        t->GetIdList().AddId(firstKal);
        report = Store(*k, std::move(t));
        StartServer();
    }
    void TearDown() override
    {
        // The server goes before the base fixture takes its data away, because its calendar
        // factory and the login action hold the file set as a plain pointer.
        server.reset();
        KalFixture::TearDown();
    }

    void StartServer()
    {
        server = std::make_unique<KalWebServer>(nullptr, 0);
        // Port 0 lets the system pick a free port, so test runs side by side do not collide. The
        // number is known only once the server listens, and is read back at the end of this
        // method.
        server->port = 0;
        server->tlsPort = 0;
        server->listenAddress = "127.0.0.1";
        server->tlsMode = 0;
        server->maxClients = 200;
        // The handlers run on the server's side, so they capture copies of the file set pointer,
        // the server pointer and the day rather than the fixture itself. The server pointer stays
        // valid for them as they are installed in that same server.
        FileSet* set = fs;
        server->SetKalenderFactory([set] { return std::make_unique<OmbraKalender>(set); });
        AddDispatcher& dispatcher = AddDispatcher::InstallInto(*server);
        InstallEditActions(dispatcher, *server);
        KalWebServer* s = server.get();
        XDatum today = day;
        // The browser login's part that these actions rely on: a state with the login, the
        // day, the current calendar and the grid step ("Step").
        dispatcher.SetBrowserAction(AddUrl::DoLogin, [s, set, today](IServerConnection* c, IServerRequest* r) {
            // A parameter that is absent comes back as null and is replaced by a default: an empty
            // name or password, calendar 0, and a grid step of 30 minutes.
            const RequestField* name = FindParameter(r->parameters, "Name");
            const RequestField* pwd = FindParameter(r->parameters, "Pwd");
            const RequestField* step = FindParameter(r->parameters, "Step");
            const RequestField* kal = FindParameter(r->parameters, "ActCal");
            // The login is read from the data folder and its web right is checked between
            // ThreadStart and ThreadEnd, which bracket the data access of the handling thread.
            // Only the result is used after that.
            DataBase::ThreadStart();
            auto login = std::make_unique<SessionLogin>(set, name ? name->GetValue() : "", pwd ? pwd->GetValue() : "");
            bool ok = login->HasWebAccess();
            DataBase::ThreadEnd();
            // A refused login gets no session state, so later actions treat this browser as not
            // logged in. LoggedIn notices it because it expects /day.htm.
            if (!ok)
                return s->SendRedirect(c, r, "/bad.htm");
            auto state = std::make_unique<WebSessionState>();
            state->Login = std::move(login);
            state->CurrentDate = today;
            state->ActCal = kal ? std::atoi(kal->GetValue()) : 0;
            state->StepInMinutes = step ? std::atoi(step->GetValue()) : 30;
            IServerSession* session = s->GetSession(c, r);
            // release() gives up the state here, and the session holds it from now on under the
            // name that the edit actions and the probe look it up by. GetSession and
            // ReleaseSession have to enclose this use.
            s->SetSessionValue(session, WebSessionStateName, state.release());
            s->ReleaseSession(session);
            return s->SendRedirect(c, r, "/day.htm");
        });
        // A probe of the session's state for the test (the pages draw it in the product).
        dispatcher.SetBrowserAction(AddUrl::SetSettings, [s](IServerConnection* c, IServerRequest* r) {
            IServerSession* session = s->GetSession(c, r);
            std::string body;
            // Without a state the body stays empty, and State() then returns an empty map instead
            // of failing.
            if (auto* st = dynamic_cast<WebSessionState*>(s->GetSessionValue(session, WebSessionStateName))) {
                // The state is read under the same lock that changes to it take, so the answer is
                // one consistent picture even while another request of this session saves or drops
                // the edit. The lock ends with this block, before the session is released.
                auto lock = LockStateForChange(*st);
                body += "err=" + std::string(st->EditErrorText.GetS()) + "\n";
                body += "type=" + std::to_string(st->EditType) + "\npage=" + std::to_string(st->ObjectPage) +
                        "\nkal=" + std::to_string(st->EditKal) + "\n";
                body += std::string("original=") + (st->EditOriginal ? "1" : "0") + "\n";
                // The lines from "id" on are written only while an edit is open, so their absence
                // tells a test that the edit has ended or that nothing could be opened.
                if (OmbraObject* o = st->EditObject.get()) {
                    body += "id=" + std::to_string(o->GetId()) + "\nkals=";
                    for (int i = 0; i < o->GetIdList().GetCount(); ++i)
                        body += (i ? "," : "") + std::to_string(o->GetIdList()[i]);
                    body += "\n";
                    if (auto* t = dynamic_cast<OmbraTermin*>(o))
                        body += "date=" + std::to_string(t->GetDatum().GetValue()) + "\nvon=" + HhMm(t->GetVon()) +
                                "\nbis=" + HhMm(t->GetBis()) + "\ntext=" + t->GetText().GetS() + "\n";
                    if (auto* e = dynamic_cast<OmbraEreignis*>(o))
                        body +=
                            "date=" + std::to_string(e->GetVon().GetValue()) + "\ntext=" + e->GetText().GetS() + "\n";
                    // Only a recurring object returns its recurrence here, so "begin" and "typw"
                    // are missing for single objects.
                    if (auto* w = o->GetWiederkehrend())
                        body += "begin=" + std::to_string(w->GetBeginW().GetValue()) +
                                "\ntypw=" + std::to_string(w->GetTypW()) + "\n";
                }
            }
            s->ReleaseSession(session);
            // The answer is built by hand, so the body's exact length must be given for the client
            // to find its end on the open connection. The request's extra headers are passed
            // along, as they may carry headers the server wants to send. A Write result of 0 means
            // success and becomes 1 for the caller.
            std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                                 r->extraHeaders + "\r\n" + body;
            return c->Write(answer.data(), int(answer.size())) == 0 ? 1 : 0;
        });
        // All actions are set before the start, so no request can meet a dispatcher that lacks
        // some of them.
        server->Start();
        // Waits for the listening port for at most 500 times 10 ms, about five seconds. If the
        // server does not come up, the port stays 0 and the tests fail when they connect.
        for (int i = 0; i < 500 && server->GetListeningPort(0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        port = server->GetListeningPort(0);
    }

    // Builds an appointment from 9:00 to 10:00 on the test day in Office, without storing it. The
    // private flag is what makes the difference for ben, who may view only what is not private.
    std::unique_ptr<OmbraTermin> Appointment(const char* text, bool priv)
    {
        auto t = std::make_unique<OmbraTermin>();
        t->SetDatum(day);
        t->SetVon(XTime(9, 0));
        t->SetBis(XTime(10, 0));
        t->SetText(text);
        t->SetPrivate(priv ? 1 : 0);
        t->GetIdList().AddId(firstKal);
        return t;
    }
    // Takes the object over and returns only its id, so the tests cannot keep using the seeded
    // copy and have to read the stored one again.
    template <class T>
    int32_t Store(OmbraKalender& k, std::unique_ptr<T> o)
    {
        EXPECT_EQ(k.SaveObject(o.get()), 0) << TakeErrorText();
        return o->GetId();
    }
    // Reads through an engine of the test's own, apart from the session's edit object, so it shows
    // what was really saved. Null means that no object with this id is stored.
    std::unique_ptr<OmbraObject> Stored(int32_t id)
    {
        auto k = Engine();
        return k->GetObjectById(id);
    }
    // The kind is found by casting, with the task as the last case left, so the id must be that of
    // an appointment, an event or a task.
    std::string StoredText(int32_t id)
    {
        auto o = Stored(id);
        if (!o)
            return "(deleted)";
        if (auto* t = dynamic_cast<OmbraTermin*>(o.get()))
            return t->GetText().GetS();
        if (auto* e = dynamic_cast<OmbraEreignis*>(o.get()))
            return e->GetText().GetS();
        return dynamic_cast<OmbraAufgabe*>(o.get())->GetText().GetS();
    }
    // Logs in with Office as the current calendar, which is where new objects go unless the URL
    // names a usable one. Further parameters are appended as they are and need their leading
    // ampersand, as in "&Step=15".
    Browser LoggedIn(const char* name, const char* password, const std::string& more = "")
    {
        Browser b(port);
        EXPECT_EQ(b.Go("/dologin.add",
                       std::string("Name=") + name + "&Pwd=" + password + "&ActCal=" + std::to_string(firstKal) + more),
                  "/day.htm");
        EXPECT_FALSE(b.cookie.empty());
        return b;
    }
    // Builds the two fields by which a save names the edit it belongs to, for example
    // "TerminKalId=1&TerminId=5" for the family "Termin". Calendar 0 means Office.
    std::string Ids(const char* family, int32_t id, int32_t kal = 0)
    {
        return std::string(family) + "KalId=" + std::to_string(kal ? kal : firstKal) + "&" + family +
               "Id=" + std::to_string(id);
    }

    // The day of the seeded appointment and event, and also the session's current date after
    // login. dayText is the same day as the forms write it, so the two must be changed together.
    XDatum day{3, 6, 2026};
    const std::string dayText = "3.6.2026";
    int32_t sales = 0, linked = 0, anna = 0, ben = 0, meeting = 0, secret = 0, fair = 0, report = 0;
    std::unique_ptr<KalWebServer> server;
    int port = 0;
};

// Opening, creating and cancelling answer with JumpTo, while saving and deleting answer with
// JumpToError. The mixed case and the leading backslash show that such spellings reach the same
// actions, and a target that is missing or empty leads to a page naming the parameter.
TEST_F(EditActionsTest, WithoutALoginOnlyTheRedirect)
{
    struct Case {
        std::string url;
        const char* to;
    };
    // The three targets differ, so the Location alone tells which of them an action chose.
    const std::string ok = "JumpTo=/a.htm&JumpToOk=/ok.htm&JumpToError=/error.htm";
    const Case cases[] = {
        {"/createnewtermin.add?TimeValue=600&" + ok, "/a.htm"},
        {"/CREATENEWTERMINSERIE.ADD?" + ok, "/a.htm"},
        {"\\createnewereignis.add?" + ok, "/a.htm"},
        {"/createnewereignisserie.add?" + ok, "/a.htm"},
        {"/createnewaufgabe.add?" + ok, "/a.htm"},
        {"/createnewaufgabenserie.add?" + ok, "/a.htm"},
        {"/edittermin.add?KalId=" + std::to_string(firstKal) + "&TerminId=" + std::to_string(meeting) + "&" + ok,
         "/a.htm"},
        {"/editereignis.add?EreignisId=" + std::to_string(fair) + "&" + ok, "/a.htm"},
        {"/editaufgabe.add?AufgabeId=" + std::to_string(report) + "&" + ok, "/a.htm"},
        {"/savetermin.add?" + Ids("Termin", meeting) + "&TerminText=Hacked&" + ok, "/error.htm"},
        {"/saveereignis.add?" + Ids("Ereignis", fair) + "&EreignisText=Hacked&" + ok, "/error.htm"},
        {"/saveaufgabe.add?" + Ids("Aufgabe", report) + "&AufgabeText=Hacked&" + ok, "/error.htm"},
        {"/deletetermin.add?TerminId=" + std::to_string(meeting) + "&" + ok, "/error.htm"},
        {"/DeleteEreignis.add?EreignisId=" + std::to_string(fair) + "&" + ok, "/error.htm"},
        {"/deleteaufgabe.add?AufgabeId=" + std::to_string(report) + "&" + ok, "/error.htm"},
        {"/canceledit.add?" + ok, "/a.htm"},
        {"/deletetermin.add?TerminId=" + std::to_string(meeting), "/NoUrlGivenForJumpToError.htm"},
        {"/canceledit.add?JumpTo=", "/NoUrlGivenForJumpTo.htm"},
        {"/canceledit.add?JumpTo", "/NoUrlGivenForJumpTo.htm"},
    };
    Browser b(port);
    for (const Case& c : cases) {
        Answer a = b.Get(c.url);
        EXPECT_EQ(a.status, 302) << c.url;
        EXPECT_EQ(a.Header("Location"), c.to) << c.url;
    }
    // The redirect alone would not prove that nothing happened, so the stored texts are compared
    // as well.
    EXPECT_EQ(StoredText(meeting), "Meeting");
    EXPECT_EQ(StoredText(fair), "Fair");
    EXPECT_EQ(StoredText(report), "Report");
}

TEST_F(EditActionsTest, NewAppointmentTimes)
{
    struct Case {
        const char* query;
        int step;
        const char* von;
        const char* bis;
    };
    // Start and end are minutes of the day, lowered to the grid step. With step 15, 605 becomes
    // 600 or 10:00, and 700 becomes 690 or 11:30. An end that is missing or not after the start
    // becomes the start plus one step, but no later than 24:00, so a start at 1440 gives an empty
    // appointment.
    const Case cases[] = {
        {"TimeValue=605", 15, "10:00", "10:15"},
        {"TimeValue=605&EndValue=700", 15, "10:00", "11:30"},
        {"TimeValue=605&EndValue=600", 15, "10:00", "10:15"},
        {"TimeValue=1430", 30, "23:30", "24:00"},
        {"TimeValue=0&EndValue=1440", 60, "00:00", "24:00"},
        {"TimeValue=1440", 30, "24:00", "24:00"},
    };
    // The step is fixed in the session at login, so each case needs a login of its own.
    for (const Case& c : cases) {
        Browser b = LoggedIn("anna", "anna-pw", "&Step=" + std::to_string(c.step));
        EXPECT_EQ(b.Go(std::string("/createnewtermin.add?JumpTo=/edit.htm&") + c.query), "/edit.htm");
        auto s = b.State();
        EXPECT_EQ(s["von"], c.von) << c.query;
        EXPECT_EQ(s["bis"], c.bis) << c.query;
        EXPECT_EQ(s["type"], "1");
        EXPECT_EQ(s["date"], std::to_string(day.GetValue()));
    }
    // Beyond the day the start is the current time, lowered to the step.
    XTime before;
    // The clock is read before and after the request, because the hour may change in between;
    // either hour is then right. With a step of 60 the minutes of the start are 0.
    before.SetCurrent();
    Browser b = LoggedIn("anna", "anna-pw", "&Step=60");
    b.Go("/createnewtermin.add?JumpTo=/e.htm&TimeValue=1500&Date=31.02.2008");
    auto s = b.State();
    XTime after;
    after.SetCurrent();
    EXPECT_TRUE(s["von"] == HhMm(XTime(before.GetHour(), 0)) || s["von"] == HhMm(XTime(after.GetHour(), 0)))
        << s["von"];
    EXPECT_EQ(s["date"], std::to_string(day.GetValue())) << "an unparsable date gives the current day";
}

TEST_F(EditActionsTest, NewObjectsOfEveryKindAndTheirCalendar)
{
    struct Case {
        const char* url;
        const char* type;
    };
    const Case cases[] = {
        {"/createnewtermin.add", "1"},        {"/createnewterminserie.add", "2"}, {"/createnewereignis.add", "5"},
        {"/createnewereignisserie.add", "6"}, {"/createnewaufgabe.add", "3"},     {"/createnewaufgabenserie.add", "4"},
    };
    Browser b = LoggedIn("anna", "anna-pw");
    for (const Case& c : cases) {
        // Sales is taken as asked. The linked calendar and the unknown id 99999 both fall back to
        // Office, the current calendar of the login, without a refusal.
        for (int32_t kal : {sales, linked, int32_t(99999)}) {
            b.Go(std::string(c.url) + "?JumpTo=/e.htm&KalId=" + std::to_string(kal));
            auto s = b.State();
            EXPECT_EQ(s["type"], c.type) << c.url;
            int32_t expected = kal == sales ? sales : firstKal;
            EXPECT_EQ(s["kal"], std::to_string(expected)) << c.url << " " << kal;
            EXPECT_EQ(s["kals"], std::to_string(expected)) << c.url << " " << kal;
            EXPECT_EQ(s["original"], "0");
            // The even kinds are the series. They begin on the session's current day and start
            // with recurrence type 0.
            if (std::string(c.type) == "2" || c.type == std::string("4") || c.type == std::string("6")) {
                EXPECT_EQ(s["begin"], std::to_string(day.GetValue())) << c.url;
                EXPECT_EQ(s["typw"], "0") << c.url;
            }
        }
    }
}

TEST_F(EditActionsTest, CreateSaveAndSaveAgain)
{
    Browser b = LoggedIn("anna", "anna-pw");
    b.Go("/createnewtermin.add?JumpTo=/e.htm&TimeValue=600&Date=" + dayText);
    // A save must name the open edit by its calendar and id, and for a new object the test learns
    // both only from the session's state.
    auto s = b.State();
    std::string ids = "TerminKalId=" + s["kal"] + "&TerminId=" + s["id"];
    EXPECT_EQ(b.Go("/savetermin.add", ids + "&TerminText=Lunch+%E2%82%AC&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/ok.htm");
    // The state is read again after the save, and the ids for the next post are rebuilt from it,
    // so the test does not depend on the new object keeping its first id.
    s = b.State();
    int32_t id = std::atoi(s["id"].c_str());
    ASSERT_GT(id, 0);
    // The form's plus sign is a space and %E2%82%AC the three UTF-8 bytes of the euro sign, which
    // are expected in the stored text unchanged.
    EXPECT_EQ(StoredText(id), "Lunch \xe2\x82\xac");
    EXPECT_EQ(s["original"], "1");
    // The same edit saved again is compared with what the first save stored.
    ids = "TerminKalId=" + s["kal"] + "&TerminId=" + s["id"];
    EXPECT_EQ(b.Go("/savetermin.add", ids + "&TerminText=Lunch+2&JumpToOk=/ok.htm&JumpToError=/err.htm"), "/ok.htm")
        << b.State()["err"];
    EXPECT_EQ(StoredText(id), "Lunch 2");
    // A post that carries no field keeps an earlier message and so refuses to save.
    EXPECT_EQ(b.Go("/savetermin.add", ids + "&TerminStart=25:00&JumpToOk=/ok.htm&JumpToError=/err.htm"), "/err.htm");
    EXPECT_EQ(b.State()["err"], EditText(54));
    EXPECT_EQ(b.Go("/savetermin.add", ids + "&JumpToOk=/ok.htm&JumpToError=/err.htm"), "/err.htm");
    // A post with a valid field replaces the earlier message, so the same edit can be saved again
    // without reopening it.
    EXPECT_EQ(b.Go("/savetermin.add", ids + "&TerminStart=9:00&JumpToOk=/ok.htm&JumpToError=/err.htm"), "/ok.htm");
}

TEST_F(EditActionsTest, BadValuesAnsweredWithTheirMessagesAndNothingSaved)
{
    struct Case {
        std::string fields;
        std::string error;
    };
    // Two bad fields give both messages, joined in field order. A lower-case "on" does not count
    // as a tick, so the only calendar drops out and the save is refused. Recurrence fields on a
    // single appointment and fields of another family are refused too.
    const Case cases[] = {
        {"TerminDatum=31.02.2008", EditText(52)},
        {"TerminStart=9:60&TerminEnd=x", std::string(EditText(54)) + EditText(55)},
        {"AlarmCheckType1=ON&AlarmType1Value=15&AlarmType1Unit=2&AlarmType1Time=", EditText(59)},
        {"SerieEndType=2&SerieEndParam=3", WebText(27)},
        {"CalEdit" + std::to_string(firstKal) + "=&CalCheck" + std::to_string(firstKal) + "=on", EditText(87)},
        {"EreignisText=x", WebText(24)},
    };
    Browser b = LoggedIn("anna", "anna-pw");
    for (const Case& c : cases) {
        // The edit is opened anew for each case, so no message or changed field is left over from
        // the one before.
        b.Go("/edittermin.add?JumpTo=/e.htm&KalId=" + std::to_string(firstKal) +
             "&TerminId=" + std::to_string(meeting) + "&TerminDate=" + dayText);
        // A valid new text goes along with each bad value, so the check of the stored text shows
        // that a refused save stores nothing, not even its good fields.
        EXPECT_EQ(b.Go("/savetermin.add", Ids("Termin", meeting) + "&TerminText=Changed&" + c.fields +
                                              "&JumpToOk=/ok.htm&JumpToError=/err.htm"),
                  "/err.htm")
            << c.fields;
        EXPECT_EQ(b.State()["err"], c.error) << c.fields;
        EXPECT_EQ(StoredText(meeting), "Meeting") << c.fields;
    }
}

TEST_F(EditActionsTest, OpeningStoredObjects)
{
    struct Case {
        const char* login;
        const char* password;
        std::string url;
        std::string error;
        bool opened;
    };
    const std::string office = std::to_string(firstKal);
    // An appointment or event needs the date it lies on, and a missing or different one gives a
    // message. A wrong calendar or an object of another kind opens nothing and gives no message.
    // Ben may open what he can view, though he may not change it, but not the private appointment.
    const Case cases[] = {
        {"anna", "anna-pw",
         "/edittermin.add?KalId=" + office + "&TerminId=" + std::to_string(meeting) + "&TerminDate=" + dayText, "",
         true},
        {"anna", "anna-pw", "/edittermin.add?KalId=" + office + "&TerminId=" + std::to_string(meeting), EditText(89),
         false},
        {"anna", "anna-pw",
         "/edittermin.add?KalId=" + office + "&TerminId=" + std::to_string(meeting) + "&TerminDate=4.6.2026",
         EditText(89), false},
        {"anna", "anna-pw",
         "/edittermin.add?KalId=" + std::to_string(sales) + "&TerminId=" + std::to_string(meeting) +
             "&TerminDate=" + dayText,
         "", false},
        {"anna", "anna-pw",
         "/edittermin.add?KalId=" + office + "&TerminId=" + std::to_string(fair) + "&TerminDate=" + dayText, "", false},
        {"anna", "anna-pw",
         "/editereignis.add?KalId=" + office + "&EreignisId=" + std::to_string(fair) + "&EreignisDate=2.6.2026",
         EditText(92), false},
        {"anna", "anna-pw", "/editaufgabe.add?KalId=" + office + "&AufgabeId=" + std::to_string(report), "", true},
        {"ben", "ben-pw",
         "/edittermin.add?KalId=" + office + "&TerminId=" + std::to_string(secret) + "&TerminDate=" + dayText,
         EditText(88), false},
        {"ben", "ben-pw",
         "/edittermin.add?KalId=" + office + "&TerminId=" + std::to_string(meeting) + "&TerminDate=" + dayText, "",
         true},
    };
    for (const Case& c : cases) {
        Browser b = LoggedIn(c.login, c.password);
        // Creating a task sets the kind to 3 and the cancel drops the object, so there is a known
        // kind and no open edit before the open under test.
        b.Go("/createnewaufgabe.add?JumpTo=/e.htm");
        b.Post("/canceledit.add", "JumpTo=/x.htm");   // leaves the kind: a failed open keeps it too
        b.Go(c.url + "&JumpTo=/e.htm");
        auto s = b.State();
        EXPECT_EQ(s["err"], c.error) << c.login << " " << c.url;
        // Asked with count before anything reads s["id"], which would insert the key and make a
        // failed open look like a successful one.
        EXPECT_EQ(s.count("id") == 1, c.opened) << c.login << " " << c.url;
        EXPECT_EQ(s["original"], c.opened ? "1" : "0") << c.url;
        if (!c.opened) {
            EXPECT_EQ(s["type"], "3") << "a failed open keeps the kind: " << c.url;
        }
    }
}

TEST_F(EditActionsTest, WhatALoginMayNotChangeStaysUnchanged)
{
    Browser ben = LoggedIn("ben", "ben-pw");
    // Viewing is enough to open the appointment, so the refusal has to come from the save itself.
    ben.Go("/edittermin.add?JumpTo=/e.htm&KalId=" + std::to_string(firstKal) + "&TerminId=" + std::to_string(meeting) +
           "&TerminDate=" + dayText);
    EXPECT_EQ(ben.Go("/savetermin.add",
                     Ids("Termin", meeting) + "&TerminText=Ben+was+here&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/err.htm");
    EXPECT_NE(ben.State()["err"], "");
    EXPECT_EQ(StoredText(meeting), "Meeting");
    // Deletes name the object directly and need no open edit, so they have to check the rights on
    // their own. The private appointment, which ben cannot even see, is refused in the same way.
    for (std::string url : {"/deletetermin.add?TerminId=" + std::to_string(meeting),
                            "/deletetermin.add?TerminId=" + std::to_string(secret),
                            "/deleteereignis.add?EreignisId=" + std::to_string(fair),
                            "/deleteaufgabe.add?AufgabeId=" + std::to_string(report)})
        EXPECT_EQ(ben.Go(url + "&JumpToOk=/ok.htm&JumpToError=/err.htm"), "/err.htm") << url;
    EXPECT_EQ(StoredText(meeting), "Meeting");
    EXPECT_EQ(StoredText(secret), "Secret");
    EXPECT_EQ(StoredText(fair), "Fair");
    EXPECT_EQ(StoredText(report), "Report");
    // A new appointment of ben's in a calendar he may not change is refused.
    ben.Go("/createnewtermin.add?JumpTo=/e.htm&TimeValue=600");
    // Starting a new appointment is allowed, as it exists only in the session; the right to the
    // calendar is checked when it is saved.
    auto s = ben.State();
    EXPECT_EQ(ben.Go("/savetermin.add", "TerminKalId=" + s["kal"] + "&TerminId=" + s["id"] +
                                            "&TerminText=New&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/err.htm");
    EXPECT_EQ(Stored(std::atoi(s["id"].c_str())), nullptr) << "nothing stored";
}

TEST_F(EditActionsTest, DeleteEndsTheEditOfThatObject)
{
    Browser b = LoggedIn("anna", "anna-pw");
    // The task is opened first, so the following delete concerns an object other than the one
    // being edited.
    b.Go("/editaufgabe.add?JumpTo=/e.htm&KalId=" + std::to_string(firstKal) + "&AufgabeId=" + std::to_string(report));
    EXPECT_EQ(b.Go("/deletetermin.add?TerminId=" + std::to_string(meeting) + "&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/ok.htm");
    EXPECT_EQ(StoredText(meeting), "(deleted)");
    EXPECT_EQ(b.State()["id"], std::to_string(report)) << "another object's delete leaves the edit";
    // Deleting the object under edit also drops the edit and its original, so that no later save
    // can work on an object that is gone. The repeated delete below finds nothing and is an error.
    EXPECT_EQ(b.Go("/deleteaufgabe.add?AufgabeId=" + std::to_string(report) + "&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/ok.htm");
    EXPECT_EQ(StoredText(report), "(deleted)");
    auto s = b.State();
    EXPECT_EQ(s.count("id"), 0u);
    EXPECT_EQ(s["original"], "0");
    EXPECT_EQ(b.Go("/deleteaufgabe.add?AufgabeId=" + std::to_string(report) + "&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/err.htm");
    EXPECT_EQ(
        b.Go("/deleteereignis.add?EreignisId=" + std::to_string(secret) + "&JumpToOk=/ok.htm&JumpToError=/err.htm"),
        "/err.htm")
        << "an appointment's id given as an event";
    EXPECT_EQ(StoredText(secret), "Secret");
    // Cancelling needs no open edit and answers the same way each time.
    EXPECT_EQ(b.Go("/canceledit.add?JumpTo=/a.htm"), "/a.htm");
    EXPECT_EQ(b.Go("/canceledit.add?JumpTo=/a.htm"), "/a.htm");
}

TEST_F(EditActionsTest, RecurrenceAndCalendarsReachTheStoredObject)
{
    Browser b = LoggedIn("anna", "anna-pw");
    struct Case {
        std::string fields;
        std::function<void(OmbraTerminW&)> check;
    };
    const std::string office = std::to_string(firstKal), salesText = std::to_string(sales);
    // A count of 0 or 20000 is stored as 1 rather than refused, and month 12 is stored as 1 while
    // day 3 is kept. CalEdit names a calendar the form showed and CalCheck one that is ticked:
    // Office, shown but not ticked, is taken out, while Sales, shown and ticked, is added.
    const Case cases[] = {
        {"SerieEndType=2&SerieEndParam=0", [](OmbraTerminW& w) { EXPECT_EQ(w.GetMaxZahlW(), 1); }},
        {"SerieEndType=2&SerieEndParam=20000", [](OmbraTerminW& w) { EXPECT_EQ(w.GetMaxZahlW(), 1); }},
        {"SerieCheckType=5&SerieType6Day=3&SerieType6Month=12",
         [](OmbraTerminW& w) {
             EXPECT_EQ(w.GetTypW(), 5);
             EXPECT_EQ(w.GetParamW(0), 3);
             EXPECT_EQ(w.GetParamW(1), 1);
         }},
        {"CalEdit" + office + "=&CalEdit" + salesText + "=&CalCheck" + salesText + "=ON",
         [this](OmbraTerminW& w) {
             EXPECT_FALSE(w.GetIdList().IsIdIn(firstKal));
             EXPECT_TRUE(w.GetIdList().IsIdIn(sales));
         }},
        // A confirmation asked in another login's name is put in the name of anna, who sets it.
        {"CalEdit" + office + "=&CalCheck" + office + "=ON&CalEdit" + salesText + "=&CalCheck" + salesText +
             "=ON&CalAsk" + salesText + "=1&CalAskLogin" + salesText + "=" + std::to_string(ben),
         [this](OmbraTerminW& w) {
             EXPECT_EQ(w.GetIdList().GetAsk(sales), 1);
             EXPECT_EQ(w.GetIdList().GetAskLogin(sales), anna);
         }},
    };
    for (const Case& c : cases) {
        // Each case starts its own series, so no recurrence or calendar setting carries over. 480
        // minutes is 8:00.
        b.Go("/createnewterminserie.add?JumpTo=/e.htm&TimeValue=480");
        auto s = b.State();
        EXPECT_EQ(b.Go("/savetermin.add", "TerminKalId=" + s["kal"] + "&TerminId=" + s["id"] + "&TerminText=Series&" +
                                              c.fields + "&JumpToOk=/ok.htm&JumpToError=/err.htm"),
                  "/ok.htm")
            << c.fields << ": " << b.State()["err"];
        // The pointer w below points into this object, so it has to live until the check is done.
        // The id comes from the state after the save.
        auto stored = Stored(std::atoi(b.State()["id"].c_str()));
        auto* w = dynamic_cast<OmbraTerminW*>(stored.get());
        ASSERT_TRUE(w) << c.fields;
        c.check(*w);
    }
}

TEST_F(EditActionsTest, SeriesOpenedOnAnOccurrenceAndDeletedAsAWhole)
{
    int32_t series = 0;
    {
        auto k = Engine();
        OmbraLogin admin(fs, adminId);
        k->SetAktLogin(&admin);
        auto w = k->CreateTerminW();
        // The series starts on 1 June with type 0 and parameter 1 and runs daily, so it has an
        // occurrence on the test day, 3 June, and one on the day after.
        w->SetBeginW(XDatum(1, 6, 2026));
        w->SetTypW(0);
        w->SetParamW(0, 1);
        w->SetVon(XTime(8, 0));
        w->SetBis(XTime(9, 0));
        w->SetText("Daily");
        w->GetIdList().ClearList();
        w->GetIdList().AddId(firstKal);
        series = Store(*k, std::move(w));
    }
    Browser b = LoggedIn("anna", "anna-pw");
    const std::string open =
        "/edittermin.add?JumpTo=/e.htm&KalId=" + std::to_string(firstKal) + "&TerminId=" + std::to_string(series);
    // Without a date the series opens as a whole: its completion cannot be changed.
    b.Go(open);
    EXPECT_EQ(b.State()["type"], "2");
    EXPECT_EQ(
        b.Go("/savetermin.add", Ids("Termin", series) + "&TerminErledigt=1&JumpToOk=/ok.htm&JumpToError=/err.htm"),
        "/err.htm");
    EXPECT_EQ(b.State()["err"], EditText(56));
    // On an occurrence it can; a date for the series is refused.
    b.Go(open + "&TerminDate=" + dayText);
    // Moving the date is refused for the series even when it was opened on an occurrence. The next
    // post replaces this message, so completing the occurrence then succeeds in the same edit.
    EXPECT_EQ(b.Go("/savetermin.add",
                   Ids("Termin", series) + "&TerminDatum=" + dayText + "&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/err.htm");
    EXPECT_EQ(b.State()["err"], EditText(53));
    EXPECT_EQ(
        b.Go("/savetermin.add", Ids("Termin", series) + "&TerminErledigt=1&JumpToOk=/ok.htm&JumpToError=/err.htm"),
        "/ok.htm")
        << b.State()["err"];
    auto stored = Stored(series);
    auto* w = dynamic_cast<OmbraTerminW*>(stored.get());
    ASSERT_TRUE(w);
    // SetDatumW places the series on one occurrence, and GetErledigt then answers for that day. 3
    // June is done and 4 June is not, so the save marked one occurrence and not the whole series.
    w->SetDatumW(day, 1);
    EXPECT_EQ(w->GetErledigt(), 1) << "the occurrence of the day is done";
    w->SetDatumW(day + 1, 1);
    EXPECT_EQ(w->GetErledigt(), 0) << "the next one is not";
    // The delete gives no date and removes all occurrences together, and it ends the edit that was
    // still open on one of them.
    EXPECT_EQ(b.Go("/deletetermin.add?TerminId=" + std::to_string(series) + "&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/ok.htm");
    EXPECT_EQ(Stored(series), nullptr);
    EXPECT_EQ(b.State().count("id"), 0u);
}

TEST_F(EditActionsTest, EventAndTaskSavesWithTheirChecks)
{
    Browser b = LoggedIn("anna", "anna-pw");
    b.Go("/editereignis.add?JumpTo=/e.htm&KalId=" + std::to_string(firstKal) + "&EreignisId=" + std::to_string(fair) +
         "&EreignisDate=" + dayText);
    // The event was seeded with 3 June as its start and end; this save moves its end to 5 June.
    EXPECT_EQ(b.Go("/saveereignis.add", Ids("Ereignis", fair) + "&EreignisText=Big+fair&EreignisEnd=5.6.2026" +
                                            "&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/ok.htm")
        << b.State()["err"];
    EXPECT_EQ(StoredText(fair), "Big fair");
    // A reminder a day before a task without dates has no base date.
    b.Go("/editaufgabe.add?JumpTo=/e.htm&KalId=" + std::to_string(firstKal) + "&AufgabeId=" + std::to_string(report));
    EXPECT_EQ(
        b.Go("/saveaufgabe.add", Ids("Aufgabe", report) +
                                     "&AufgabeText=R2&AufgabeStart=&AufgabeEnd=&AlarmCheckType1=ON&AlarmType1Value=1" +
                                     "&AlarmType1Unit=2&AlarmType1Time=8:00&JumpToOk=/ok.htm&JumpToError=/err.htm"),
        "/err.htm");
    EXPECT_EQ(b.State()["err"], EditText(97));
    // The refusal leaves the data as it was, but the text R2 stays in the session's edit object.
    // The last save of this test depends on that.
    EXPECT_EQ(StoredText(report), "Report");
    // The save of the wrong family names the edit as stale.
    EXPECT_EQ(b.Go("/savetermin.add", Ids("Termin", report) + "&TerminText=x&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/err.htm");
    EXPECT_EQ(b.State()["err"], WebText(23));
    // An end date together with an empty duration is refused; the next post sends the end date
    // alone and passes.
    EXPECT_EQ(b.Go("/saveaufgabe.add", Ids("Aufgabe", report) +
                                           "&AufgabeEnd=10.6.2026&AufgabeDauer=&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/err.htm");
    EXPECT_EQ(b.State()["err"], EditText(80));
    EXPECT_EQ(b.Go("/saveaufgabe.add",
                   Ids("Aufgabe", report) + "&AufgabeEnd=10.6.2026&JumpToOk=/ok.htm&JumpToError=/err.htm"),
              "/ok.htm");
    // The last post carried no text. R2 comes from the refused save further up, whose fields the
    // open edit kept.
    EXPECT_EQ(StoredText(report), "R2");
}

TEST_F(EditActionsTest, PagesOfAnotherHostAreRefused)
{
    Browser b = LoggedIn("anna", "anna-pw");
    // An edit is opened beforehand, so that a cancel from another host would have something to
    // drop.
    b.Go("/edittermin.add?JumpTo=/e.htm&KalId=" + std::to_string(firstKal) + "&TerminId=" + std::to_string(meeting) +
         "&TerminDate=" + dayText);
    struct Case {
        std::string header;
        int status;
    };
    // The host includes the port, as the browser puts it into its Origin header.
    const std::string own = "http://" + b.host;
    // The session's cookie goes along with these requests, so a valid login does not outweigh a
    // foreign Origin or Referer. An Origin of "null" counts as foreign, and a matching Origin does
    // not make up for a foreign Referer.
    const Case cases[] = {
        {"Origin: http://evil.example\r\n", 403},
        {"Referer: http://evil.example/page.htm\r\n", 403},
        {"Origin: null\r\n", 403},
        {"Origin: " + own + "\r\nReferer: http://evil.example/\r\n", 403},
        {"Referer: " + own + "/edit.htm\r\n", 302},
        {"", 302},
    };
    for (const Case& c : cases) {
        for (std::string url : {"/savetermin.add?" + Ids("Termin", meeting) + "&TerminText=Changed&JumpToOk=/ok.htm",
                                "/deletetermin.add?TerminId=" + std::to_string(secret) + "&JumpToOk=/ok.htm",
                                std::string("/canceledit.add?JumpTo=/a.htm")}) {
            if (c.status == 302)
                continue;
            EXPECT_EQ(b.Get(url, c.header).status, c.status) << c.header << url;
        }
        EXPECT_EQ(StoredText(meeting), "Meeting") << c.header;
        EXPECT_EQ(StoredText(secret), "Secret") << c.header;
        EXPECT_EQ(b.State()["id"], std::to_string(meeting)) << "the edit stays open: " << c.header;
    }
    // The same kind of save with the server's own host as Origin goes through, which shows that
    // the refusals above come from the header and not from the edit.
    Answer same = b.Get("/savetermin.add?" + Ids("Termin", meeting) + "&TerminText=Changed&JumpToOk=/ok.htm",
                        "Origin: " + own + "\r\n");
    EXPECT_EQ(same.status, 302);
    EXPECT_EQ(same.Header("Location"), "/ok.htm");
    EXPECT_EQ(StoredText(meeting), "Changed");
}

// One browser saves, opens and drops its edit over and over while its other connections read
// the state and post form fields for the page; under the sanitizers no request may touch an
// object another one freed.
TEST_F(EditActionsTest, OneSessionSavesWhileItsOtherRequestsRead)
{
    Browser writer = LoggedIn("anna", "anna-pw");
    // The readers get a copy of the cookie and so share the writer's session. Each still has its
    // own Browser, since requests and answers on a single connection would mix between threads.
    std::string cookie = writer.cookie;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        // i is captured by value because the loop changes it while the threads run. All else is
        // captured by reference and outlives the threads, which are joined before the test ends.
        readers.emplace_back([&, i] {
            Browser r(port);
            r.cookie = cookie;
            while (!stop) {
                // One reader sends a save that only switches the object page, while the others
                // read the state. Its answer is not checked, as it depends on which edit the
                // writer has open at that moment.
                if (i == 0)
                    r.Get("/savetermin.add?" + Ids("Termin", meeting) + "&ObjectPage=1&JumpToOk=/ok.htm");
                else
                    r.State();
                ++reads;
            }
        });
    }
    const std::string open = "/edittermin.add?JumpTo=/e.htm&KalId=" + std::to_string(firstKal) +
                             "&TerminId=" + std::to_string(meeting) + "&TerminDate=" + dayText;
    // Each round opens, saves, cancels and creates, so the session's edit object is replaced or
    // freed several times while the readers use it. Go checks only for a redirect here, not for
    // which target was chosen.
    for (int round = 0; round < 30; ++round) {
        writer.Go(open);
        writer.Go("/savetermin.add?" + Ids("Termin", meeting) + "&TerminText=Round" + std::to_string(round) +
                  "&JumpToOk=/ok.htm&JumpToError=/err.htm");
        writer.Go("/canceledit.add?JumpTo=/a.htm");
        writer.Go("/createnewtermin.add?JumpTo=/e.htm&TimeValue=600");
    }
    // The flag has to be set before joining, or the readers would loop for ever. The checks so far
    // are soft ones, so this point is reached and no thread is left unjoined.
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_GT(reads.load(), 0);
    // Only the beginning of the text is compared, so the test does not demand that the save of the
    // last round was the one that succeeded.
    EXPECT_EQ(StoredText(meeting).rfind("Round", 0), 0u) << StoredText(meeting);
}

// Checks the calculation by itself, without a server or login. The current time is a parameter, so
// the case without a start can be tested with a fixed value instead of the clock.
TEST(NewAppointmentTimesTest, StartLoweredToTheStepEndAfterIt)
{
    struct Case {
        int32_t start, end, now, step;
        XTime von, bis;
    };
    // -1 stands for a value not given. Without a start, the current minute 725 (12:05) is lowered
    // to 12:00 with step 60 and the end is 13:00. A step of 0 works like 30: 100 becomes 90, which
    // is 1:30, and the end is 2:00.
    const Case cases[] = {
        {605, -1, 0, 15, XTime(10, 0), XTime(10, 15)},  {605, 700, 0, 15, XTime(10, 0), XTime(11, 30)},
        {605, 600, 0, 15, XTime(10, 0), XTime(10, 15)}, {605, 605, 0, 15, XTime(10, 0), XTime(10, 15)},
        {1430, -1, 0, 30, XTime(23, 30), XTime(24, 0)}, {-1, -1, 725, 60, XTime(12, 0), XTime(13, 0)},
        {0, 1440, 0, 240, XTime(0, 0), XTime(24, 0)},   {100, -1, 0, 0, XTime(1, 30), XTime(2, 0)},
    };
    for (const Case& c : cases) {
        XTime von, bis;
        NewAppointmentTimes(c.start, c.end, c.now, c.step, von, bis);
        EXPECT_EQ(von, c.von) << c.start << " " << c.end << " " << c.step;
        EXPECT_EQ(bis, c.bis) << c.start << " " << c.end << " " << c.step;
    }
}

}   // namespace
