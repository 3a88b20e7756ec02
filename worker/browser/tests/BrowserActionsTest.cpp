// The browser's form actions and template tags: the rules of dates, symbols and day limits on
// their own, then the worker's web server with the ".add" dispatcher, the actions and the
// tags on a seeded calendar data folder, spoken to over real loopback sockets the way a
// browser speaks (a cookie, form posts, Host, Origin and Referer): logins of different
// rights, the state a login starts with, every action with and without a login, the
// messages of refused inputs, and pages loading while the session's actions change it.
#include "AddDispatcher.h"
#include "ApiAnswerReader.h"
#include "BrowserActions.h"
#include "SameOriginCheck.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalTestSupport.h"
#include "WebGenerators.h"
#include "WebSessionState.h"
#include "WebTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

using webtest::Answer;
using webtest::RawClient;
using webtest::TempFolder;
using webtest::WriteFile;

std::string DateText(const XDatum& d)
{
    char text[20];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.GetDay(), d.GetMonth(), d.GetYear());
    return text;
}

// ---- Rules without a server -------------------------------------------------------------------

TEST(ChangeWebDate, MovesAsTheValueSays)
{
    XDatum today;
    today.SetLocal();
    struct Case {
        XDatum from;
        const char* value;
        bool changed;
        XDatum to;
    } cases[] = {
        {Day(31, 1, 2009), "MONTH1", true, Day(28, 2, 2009)},
        {Day(31, 1, 2008), "MONTH1", true, Day(29, 2, 2008)},
        {Day(31, 3, 2008), "MONTH-1", true, Day(29, 2, 2008)},
        {Day(15, 12, 2008), "month1", true, Day(15, 1, 2009)},
        {Day(15, 1, 2008), "MONTH-13", true, Day(15, 12, 2006)},
        {Day(15, 1, 2008), "MONTH499", true, Day(15, 8, 2049)},
        {Day(15, 1, 2008), "MONTH600", false, {}},
        {Day(15, 1, 2008), "MONTH500", false, {}},
        {Day(15, 1, 2008), "MONTH0", false, {}},
        {Day(15, 1, 2008), "Date31.02.2008", false, {}},
        {Day(15, 1, 2008), "Date01.01.1940", false, {}},
        {Day(15, 1, 2008), "Date29.02.2008", true, Day(29, 2, 2008)},
        {Day(15, 1, 2008), "DATE01.01.1941", true, Day(1, 1, 1941)},
        {Day(15, 1, 2008), "Date1.1.2008", false, {}},
        {Day(15, 1, 2008), "DAY-3", true, Day(12, 1, 2008)},
        {Day(15, 1, 2008), "day 20", true, Day(4, 2, 2008)},
        {Day(15, 1, 2008), "WEEK2", true, Day(29, 1, 2008)},
        {Day(15, 1, 2008), "DAY-2000000000", false, {}},
        {Day(15, 1, 2008), "WEEK999999999", false, {}},
        {Day(15, 1, 2008), "ToDay", true, today},
        {Day(15, 1, 2008), "YESTERDAY", false, {}},
    };
    for (const Case& c : cases) {
        XDatum d = c.from;
        EXPECT_EQ(ChangeWebDate(d, c.value), c.changed) << c.value;
        EXPECT_EQ(DateText(d), DateText(c.changed ? c.to : c.from)) << c.value;
    }
}

TEST(CurrentDateTag, WeekdayOrOffsetOfTheCurrentDate)
{
    XDatum sunday = Day(20, 12, 2026), monday = Day(21, 12, 2026);
    struct Case {
        XDatum from;
        const char* modifier;
        XDatum to;
    } cases[] = {
        {sunday, "MON", Day(14, 12, 2026)},
        {monday, "sun", Day(27, 12, 2026)},
        {monday, "Wednesday", Day(23, 12, 2026)},
        {monday, "-1", Day(20, 12, 2026)},
        {monday, " +7", Day(28, 12, 2026)},
        {monday, "XYZ", monday},
        {monday, "", monday},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateText(CurrentDateModified(c.from, c.modifier)), DateText(c.to)) << c.modifier;
}

TEST(StoredViewSettings, SymbolLettersAndDayLimits)
{
    struct Letters {
        const char* stored;
        int32_t mask;
    } letters[] = {{"-", 0}, {"ae", 0}, {"AENSP", 31}, {"PSNEA", 31}, {"A-S", 5}, {"", 0}};
    for (const Letters& l : letters)
        EXPECT_EQ(SymbolMaskFromLetters(l.stored), l.mask) << l.stored;
    EXPECT_EQ(SymbolLettersFromMask(31), "AENSP");
    EXPECT_EQ(SymbolLettersFromMask(32), "-");
    EXPECT_EQ(SymbolLettersFromMask(4 | 16 | 32), "SP");

    EXPECT_EQ(AllowedStep(7), 30);
    EXPECT_EQ(AllowedStep(25), 30);
    EXPECT_EQ(AllowedStep(240), 240);
    struct Day {
        int32_t start, end, step, fitStart, fitEnd;
    } days[] = {
        {1430, 1440, 30, 1410, 1440}, {600, 600, 30, 600, 630},     {1440, 1440, 60, 1380, 1440},
        {485, 1440, 30, 480, 1440},   {1410, 1420, 30, 1410, 1440}, {1440, 1440, 30, 1410, 1440},
    };
    for (const Day& d : days) {
        int32_t s = d.start, e = d.end;
        FitDayToStep(s, e, d.step);
        EXPECT_EQ(s, d.fitStart) << d.start << "-" << d.end << "/" << d.step;
        EXPECT_EQ(e, d.fitEnd) << d.start << "-" << d.end << "/" << d.step;
    }
}

TEST(SameHostRequest, OriginAndRefererMustNameTheHost)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> headers;
        bool taken;
    } cases[] = {
        {{{"Host", "127.0.0.1:8180"}}, true},
        {{{"Host", "127.0.0.1:8180"}, {"Origin", "http://127.0.0.1:8180"}}, true},
        {{{"Host", "Office:8180"}, {"Referer", "https://office:8180/day.xtm?x=1"}}, true},
        {{{"Host", "127.0.0.1:8180"}, {"Origin", "http://evil.example"}}, false},
        {{{"Host", "127.0.0.1:8180"}, {"Referer", "http://127.0.0.1:8181/day.xtm"}}, false},
        {{{"Host", "127.0.0.1:8180"}, {"Origin", "null"}}, false},
        {{{"Host", "127.0.0.1:8180"}, {"Referer", "http://127.0.0.1:8180@evil.example/"}}, false},
        {{{"Origin", "http://127.0.0.1:8180"}}, false},
    };
    for (const Case& c : cases) {
        IServerRequest r;
        std::string text;
        for (auto& h : c.headers) {
            r.headers.push_back(RequestField{h.first, h.second, true});
            text += std::string(h.first) + ": " + h.second + "; ";
        }
        EXPECT_EQ(IsSameOriginRequest(r), c.taken) << text;
    }
}

// ---- The web server -----------------------------------------------------------------------------

// A browser: one kept-alive connection, the session cookie of every "Set-Cookie" taken, the
// Host of the server in every request.
class Browser {
public:
    explicit Browser(int port) : raw(port), host("127.0.0.1:" + std::to_string(port)) {}

    Answer Ask(const std::string& method, const std::string& url, const std::string& body = "",
               const std::string& extra = "")
    {
        std::string request = method + " " + url + " HTTP/1.1\r\nHost: " + host +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                              (cookie.empty() ? "" : ApiCookieLine(cookie)) + extra + "\r\n" + body;
        raw.Send(request);
        Answer a = raw.Read(30);
        std::string set = a.Header("Set-Cookie");
        if (set.rfind("TidoraSession=", 0) == 0)
            cookie = set.substr(14, set.find(';') - 14);
        return a;
    }
    Answer Post(const std::string& url, const std::string& body, const std::string& extra = "")
    {
        return Ask("POST", url, body, extra);
    }
    Answer Get(const std::string& url) { return Ask("GET", url); }
    // The state as the test page shows it ("" without a login).
    std::string State() { return Between(Get("/state.xtm").body, "[state]<!--@@StateDump@@-->", "[/state]"); }
    std::string Page() { return Get("/day.xtm").body; }

    static std::string Between(const std::string& text, const std::string& from, const std::string& to)
    {
        size_t a = text.find(from);
        if (a == std::string::npos)
            return "";
        a += from.size();
        return text.substr(a, text.find(to, a) - a);
    }

    RawClient raw;
    std::string host;
    std::string cookie;
};

std::string Ids(const std::vector<int32_t>& ids)
{
    std::string t;
    for (int32_t id : ids)
        t += (t.empty() ? "" : ",") + std::to_string(id);
    return t;
}

// The state's fields as the tag "StateDump" writes them.
std::string Dump(WebSessionState& s)
{
    std::vector<int32_t> kals;
    for (int i = 0; i < s.Search.Kals.GetCount(); ++i)
        kals.push_back(s.Search.Kals[i]);
    char text[600];
    std::snprintf(text, sizeof text,
                  "date=%s step=%d start=%d end=%d width=%d sec=%d done=%d,%d,%d bitm=%d,%d,%d act=%d show=%s "
                  "what=%d typ=%d invalid=%d textlen=%d dur=%d flags=%d between=%d-%d kals=%s zone=%d,%d",
                  DateText(s.CurrentDate).c_str(), s.StepInMinutes, s.StartTime, s.EndTime, s.CalWidth,
                  s.ShowEndedCompleted, s.DoneTasks, s.DoneEvents, s.DoneTermin, s.TaskBitm, s.EventBitm, s.TerminBitm,
                  s.ActCal, Ids(s.ShowCals).c_str(), s.Search.What, s.Search.Typ, s.Search.Invalid,
                  int(s.Search.Text.Length()), s.Search.FreeDuration, s.Search.FreeFlags,
                  s.Search.FreeBetweenStart.IsValid()
                      ? s.Search.FreeBetweenStart.GetHour() * 60 + s.Search.FreeBetweenStart.GetMinute()
                      : -1,
                  s.Search.FreeBetweenEnd.IsValid()
                      ? s.Search.FreeBetweenEnd.GetHour() * 60 + s.Search.FreeBetweenEnd.GetMinute()
                      : -1,
                  Ids(kals).c_str(), s.Zone, s.Bundesland);
    return std::string(text) + " info=" + s.SearchInfoText.GetS();
}

class BrowserServerTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        auto k = Engine();
        sales = AddCalendar(*k, "Sales");
        OmbraBenutzer linked;
        linked.SetId(k->GetNextId(1));
        linked.SetText("Linked");
        linked.SetServerName("branch.example");
        ASSERT_EQ(k->SaveBenutzer(&linked), 0);
        remote = linked.GetId();
        anna = AddLogin("anna", "anna-pw", {{firstKal, KalRechtAll}, {sales, KalRechtAll}}, 0, firstKal);
        ben = AddLogin("ben", "ben pw%", {{firstKal, KalRechtViewTermin}}, 0, remote);
        AddLogin("carl", "carl-pw", {{firstKal, KalRechtAll}});
        for (int32_t id : {anna, ben}) {
            OmbraLogin l(fs, id);
            l.SetRechte(KalLoginRechtWeb);
            ASSERT_EQ(l.Save(fs), 0);
        }
        WriteFile(content.path / "day.xtm",
                  "<html><body>[date]<!--@@CurrentDate@@-->[/date]\n[err]<!--@@EditErrorText@@-->[/err]\n"
                  "[info]<!--@@SearchInfoText@@-->[/info]\n[x]<!--@@NoSuchTag@@-->[/x]\n"
                  "[pfp]<!--@@ProcessFormParameters@@-->[/pfp]\n[low]<!--@@currentdateMON@@-->[/low]</body></html>");
        WriteFile(content.path / "state.xtm", "[state]<!--@@StateDump@@-->[/state]");
        WriteFile(content.path / "bad.htm", "InvalidLoginPage");
        WriteFile(content.path / "NoUrlGivenForInvalidLogin.htm", "NoInvalidTarget");

        server = std::make_unique<KalWebServer>(nullptr, 0);
        server->port = 0;
        server->tlsPort = 0;
        server->listenAddress = "127.0.0.1";
        server->contentFolder = content.path.string();
        FileSet* set = fs;
        server->SetKalenderFactory([set] { return std::make_unique<OmbraKalender>(set); });
        AddDispatcher& dispatcher = AddDispatcher::InstallInto(*server);
        throttle = &dispatcher.Client().Throttle();
        throttle->step = std::chrono::milliseconds(1);
        InstallBrowserActions(dispatcher, *server);
        InstallWebTags(*server);
        KalWebServer* s = server.get();
        server->tags.Add("StateDump", [s](const char*, IServerConnection* c, IServerRequest* r, OutputBuffer* out) {
            IServerSession* session = s->GetSession(c, r);
            if (auto* state = dynamic_cast<WebSessionState*>(s->GetSessionValue(session, WebSessionStateName))) {
                std::shared_lock<std::shared_mutex> lock(state->lock);
                out->Append(Dump(*state).c_str());
            }
            s->ReleaseSession(session);
            return 1;
        });
        server->Start();
        for (int i = 0; i < 500 && server->GetListeningPort(0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        port = server->GetListeningPort(0);
    }
    void TearDown() override
    {
        server.reset();
        KalFixture::TearDown();
    }

    std::unique_ptr<Browser> LoggedIn(const char* name = "anna", const char* password = "anna-pw")
    {
        auto b = std::make_unique<Browser>(port);
        Answer a = b->Post("/dologin.add", std::string("Name=") + name + "&Pwd=" + password + "&SuccessLogin=/day.xtm");
        EXPECT_EQ(a.status, 302);
        EXPECT_EQ(a.Header("Location"), "/day.xtm");
        return b;
    }
    std::string Stored(const char* key, int32_t login)
    {
        auto k = Engine();
        return k->GetSetting((std::string(key) + std::to_string(login)).c_str()).GetS();
    }
    void Store(const std::string& key, const std::string& value)
    {
        auto k = Engine();
        ASSERT_EQ(k->SetSetting(key.c_str(), value.c_str()), 0);
    }

    TempFolder content;
    std::unique_ptr<KalWebServer> server;
    LoginThrottle* throttle = nullptr;
    int port = 0;
    int32_t sales = 0, remote = 0, anna = 0, ben = 0;
};

TEST_F(BrowserServerTest, WithoutLoginActionsOnlyRedirect)
{
    struct Case {
        const char* url;
        const char* body;
        const char* location;
    } cases[] = {
        {"/changedate.add", "ChangeDate=DAY1&JumpTo=/day.xtm", "/day.xtm"},
        {"/setsettings.add", "EntryHeight=0&StartTime=9:00&JumpTo=/opt.xtm", "/opt.xtm"},
        {"/search.add", "SearchText=x&SearchCals=1", "/NoUrlGivenForJumpTo.htm"},
        {"/searchfree.add", "SearchFreeDuration=60&JumpTo=", "/NoUrlGivenForJumpTo.htm"},
        {"/searchfreecont.add", "JumpTo=/free.xtm", "/free.xtm"},
        {"/dologout.add", "JumpTo=/logintidora.htm", "/logintidora.htm"},
        {"\\ChangeDate.add", "ChangeDate=TODAY&JumpTo=/day.xtm", "/day.xtm"},
    };
    Browser b(port);
    for (const Case& c : cases) {
        Answer a = b.Post(c.url, c.body);
        EXPECT_EQ(a.status, 302) << c.url;
        EXPECT_EQ(a.Header("Location"), c.location) << c.url;
    }
    EXPECT_EQ(Stored("WebStartTimeLogin", anna), "");
    EXPECT_EQ(Stored("WebShowCal0Login", anna), "");
    EXPECT_EQ(b.State(), "");
    std::string page = b.Page();
    EXPECT_EQ(Browser::Between(page, "[date]<!--@@CurrentDate@@-->", "[/date]"), "");
    EXPECT_EQ(Browser::Between(page, "[pfp]<!--@@ProcessFormParameters@@-->", "[/pfp]"), "");
    EXPECT_EQ(Browser::Between(page, "[err]<!--@@EditErrorText@@-->", "[/err]"),
              "You are no longer logged in. Please <a href=\"/logintidora.htm\" target=\"_top\">log in again</a>.<p>");
    EXPECT_EQ(Browser::Between(page, "[x]<!--@@NoSuchTag@@-->", "[/x]"), "<b>Replacetag not known!</b>");
    server->loginPage.clear();
    EXPECT_EQ(Browser::Between(b.Page(), "[info]<!--@@SearchInfoText@@-->", "[/info]"),
              "You are no longer logged in. Please log in again.<p>");
}

TEST_F(BrowserServerTest, LoginsOfDifferentRights)
{
    struct Case {
        const char* body;
        int status;
        const char* answer;   // Location of a redirect, else the page's text
        bool loggedIn;
    } cases[] = {
        {"Name=anna&Pwd=anna-pw&SuccessLogin=/day.xtm&InvalidLogin=/bad.htm", 302, "/day.xtm", true},
        {"Name=ben&Pwd=ben%20pw%25&SuccessLogin=/day.xtm&InvalidLogin=/bad.htm", 302, "/day.xtm", true},
        {"Name=anna&Pwd=anna-pw", 302, "/NoUrlGivenForSuccessLogin.htm", true},
        {"Name=anna&Pwd=wrong&SuccessLogin=/day.xtm&InvalidLogin=/bad.htm", 200, "InvalidLoginPage", false},
        {"Name=carl&Pwd=carl-pw&SuccessLogin=/day.xtm&InvalidLogin=/bad.htm", 200, "InvalidLoginPage", false},
        {"Name=anna&SuccessLogin=/day.xtm&InvalidLogin=/bad.htm", 200, "InvalidLoginPage", false},
        {"Name=anna&Pwd&SuccessLogin=/day.xtm&InvalidLogin=/bad.htm", 200, "InvalidLoginPage", false},
        {"Name=anna&Pwd=&SuccessLogin=/day.xtm&InvalidLogin=/bad.htm", 200, "InvalidLoginPage", false},
        {"Name=anna&Pwd=x&InvalidLogin=/dologin.add%3FName=anna", 200, "NoInvalidTarget", false},
        {"Name=anna&Pwd=x&InvalidLogin=/changedate.add", 200, "NoInvalidTarget", false},
        {"Name=anna&Pwd=x", 200, "NoInvalidTarget", false},
    };
    for (const Case& c : cases) {
        Browser b(port);
        b.Page();
        std::string before = b.cookie;
        ASSERT_FALSE(before.empty());
        Answer a = b.Post("/dologin.add", c.body);
        EXPECT_EQ(a.status, c.status) << c.body;
        EXPECT_EQ(c.status == 302 ? a.Header("Location") : a.body, c.answer) << c.body;
        EXPECT_EQ(!b.State().empty(), c.loggedIn) << c.body;
        // A good login gets a session nobody saw before; a refused one keeps the session.
        EXPECT_EQ(b.cookie != before, c.loggedIn) << c.body;
    }
}

TEST_F(BrowserServerTest, FailedLoginsAreSlowed)
{
    throttle->step = std::chrono::milliseconds(300);
    Browser b(port);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.Post("/dologin.add", "Name=anna&Pwd=wrong&InvalidLogin=/bad.htm").status, 200);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b.Post("/dologin.add", "Name=anna&Pwd=anna-pw&SuccessLogin=/day.xtm").status, 302);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(280));
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(b.Post("/dologin.add", "Name=anna&Pwd=anna-pw&SuccessLogin=/day.xtm").status, 302);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(280));
}

TEST_F(BrowserServerTest, StateAtLoginFromTheStoredViewSettings)
{
    XDatum today;
    today.SetLocal();
    std::string id = std::to_string(anna);
    std::string first = std::to_string(firstKal), s = std::to_string(sales), r = std::to_string(remote);
    std::vector<std::string> keys = {
        "WebStartTimeLogin",          "WebEndTimeLogin",      "WebStepInMinutesLogin", "WebCalWidthLogin",
        "WebShowEndedCompletedLogin", "WebDoneTaskShowLogin", "WebDoneEventShowLogin", "WebDoneTerminShowLogin",
        "WebTaskBitmLogin",           "WebEventBitmLogin",    "WebTerminBitmLogin",    "WebActCalLogin",
        "WebShowCal0Login",           "WebShowCal1Login",     "WebShowCal2Login"};
    struct Case {
        std::map<std::string, std::string> stored;
        std::string expected;
    } cases[] = {
        {{},
         "step=30 start=480 end=1440 width=300 sec=1 done=0,0,0 bitm=31,31,31 act=" + first + " show=" + first + "," +
             s},
        {{{"WebStepInMinutesLogin", "7"}}, "step=30 start=480 end=1440"},
        {{{"WebStartTimeLogin", "1430"}, {"WebEndTimeLogin", "1440"}}, "step=30 start=1410 end=1440"},
        {{{"WebStartTimeLogin", "600"}, {"WebEndTimeLogin", "600"}}, "start=600 end=630"},
        {{{"WebStepInMinutesLogin", "60"}, {"WebStartTimeLogin", "1440"}, {"WebEndTimeLogin", "1440"}},
         "step=60 start=1380 end=1440"},
        {{{"WebStartTimeLogin", "-5"}, {"WebEndTimeLogin", "2000"}, {"WebCalWidthLogin", "9"}},
         "start=480 end=1440 width=300"},
        {{{"WebTaskBitmLogin", "-"}, {"WebEventBitmLogin", "ae"}, {"WebTerminBitmLogin", "AENSP"}}, "bitm=0,0,31"},
        {{{"WebDoneTaskShowLogin", "3"},
          {"WebDoneEventShowLogin", "3"},
          {"WebDoneTerminShowLogin", "2"},
          {"WebShowEndedCompletedLogin", "0"}},
         "sec=0 done=3,0,2"},
        {{{"WebShowCal0Login", "99999"}, {"WebShowCal1Login", s}, {"WebShowCal2Login", r}},
         "act=" + first + " show=" + s + "," + first},
        {{{"WebShowCal0Login", r}}, "act=" + first + " show=" + first + "," + s},
        {{{"WebActCalLogin", r}}, "act=" + s + " show=" + first + "," + s},
        {{{"WebActCalLogin", s}, {"WebShowCal0Login", first}}, "act=" + s + " show=" + first + "," + s},
    };
    for (const Case& c : cases) {
        for (const std::string& k : keys)
            Store(k.substr(0, k.size()) + id, "");
        for (auto& [k, v] : c.stored)
            Store(k + id, v);
        auto b = LoggedIn();
        std::string state = b->State();
        EXPECT_NE(state.find(c.expected), std::string::npos) << state << "\nexpected: " << c.expected;
        EXPECT_NE(state.find("date=" + DateText(today)), std::string::npos) << state;
        EXPECT_NE(state.find("kals=" + first + "," + s + " "), std::string::npos) << state;
    }
    // A login whose default calendar is a linked one gets the last local calendar.
    auto b = LoggedIn("ben", "ben%20pw%25");
    EXPECT_NE(b->State().find("act=" + s + " show=" + first + "," + s), std::string::npos) << b->State();
}

TEST_F(BrowserServerTest, ChangeDateMovesTheCurrentDate)
{
    KalKey key;
    key.Date(Day(25, 12, 2008).GetValue());
    KalRow holiday = KalRow::ByKey(fs, KalTable::Holiday, key.Data());
    holiday.SetText(KalHolidayField::Name, "Christmas <Day> & more");
    holiday.Set(KalHolidayField::State, 1);
    ASSERT_EQ(holiday.Save(), 0);
    Store("Zone", "49");
    Store("Bundesland", "2");
    auto b = LoggedIn();
    EXPECT_NE(b->State().find("zone=49,2"), std::string::npos) << b->State();
    struct Step {
        const char* value;
        const char* shown;   // the tag "CurrentDate"
    } steps[] = {
        {"Date31.01.2008", "Thursday 31 January 2008 Week 5"},
        {"MONTH1", "Friday 29 February 2008 Week 9"},
        {"MONTH600", "Friday 29 February 2008 Week 9"},
        {"Date31.02.2008", "Friday 29 February 2008 Week 9"},
        {"DAY-3", "Tuesday 26 February 2008 Week 9"},
        {"WEEK-1", "Tuesday 19 February 2008 Week 8"},
        {"Date25.12.2008", "Thursday 25 December 2008 Week 52 Christmas &lt;Day&gt; &amp; more"},
        {"nonsense", "Thursday 25 December 2008 Week 52 Christmas &lt;Day&gt; &amp; more"},
        {"DAY1", "Friday 26 December 2008 Week 52"},
    };
    for (const Step& s : steps) {
        Answer a = b->Post("/changedate.add", std::string("ChangeDate=") + s.value + "&JumpTo=/day.xtm");
        EXPECT_EQ(a.status, 302);
        EXPECT_EQ(a.Header("Location"), "/day.xtm");
        std::string page = b->Page();
        EXPECT_EQ(Browser::Between(page, "[date]<!--@@CurrentDate@@-->", "[/date]"), s.shown) << s.value;
    }
    // The weekday of the current week, the tag written in lower case.
    EXPECT_EQ(Browser::Between(b->Page(), "[low]<!--@@currentdateMON@@-->", "[/low]"),
              "Monday 22 December 2008 Week 52");
}

TEST_F(BrowserServerTest, SettingsAreAppliedAndStored)
{
    std::string first = std::to_string(firstKal), s = std::to_string(sales), r = std::to_string(remote);
    struct Case {
        std::string body;
        std::string state;
        std::map<std::string, std::string> stored;
        std::string again = "";   // what the next login starts with, when not `state`
    } cases[] = {
        {"EntryHeight=5&StartTime=9:00&EndTime=8:00",
         "step=30 start=540 end=570",
         {{"WebStartTimeLogin", "540"},
          {"WebEndTimeLogin", "570"},
          {"WebStepInMinutesLogin", "30"},
          {"WebTaskBitmLogin", "-"},
          {"WebEventBitmLogin", "-"},
          {"WebTerminBitmLogin", "-"}}},
        {"EntryHeight=3&StartTime=8:10&EndTime=24:00", "step=15 start=480 end=1440", {{"WebEndTimeLogin", "1440"}}},
        {"EntryHeight=9&StartTime=23:00&EndTime=23:30", "step=240 start=1200 end=1440", {}},
        {"EntryHeight=10&StartTime=25:00&EndTime=x", "step=30 start=480 end=1440", {}},
        {"TaskAsk=on&TaskPrioritaet=ON&EventNotice=ON&TerminSeries=ON&TerminPrivat=on&TerminAlarm=yes",
         "bitm=33,8,20",
         {{"WebTaskBitmLogin", "A"}, {"WebEventBitmLogin", "N"}, {"WebTerminBitmLogin", "SP"}},
         "bitm=1,8,20"},
        {"CalWidth=5", "width=10", {{"WebCalWidthLogin", "10"}}},
        {"CalWidth=20000", "width=300", {}},
        {"CalWidth=450", "width=450", {}},
        {"DoneTasks=3&DoneEvents=3&DoneTermin=2&ShowEndedCompleted=0",
         "sec=0 done=3,0,2",
         {{"WebDoneTaskShowLogin", "3"}, {"WebDoneEventShowLogin", "0"}, {"WebDoneTerminShowLogin", "2"}}},
        {"DoneTasks=4&DoneEvents=2&ShowEndedCompleted=2", "sec=1 done=0,2,0", {}},
        {"ShowCals=" + s + "&ShowCals=" + r + "&ShowCals=99999&ShowCals&ActCal=" + first,
         "act=" + first + " show=" + s + "," + first,
         {{"WebActCalLogin", first}, {"WebShowCal0Login", s}, {"WebShowCal1Login", first}, {"WebShowCal2Login", ""}}},
        {"", "act=" + first + " show=" + first, {{"WebShowCal0Login", first}, {"WebShowCal1Login", ""}}},
        {"ActCal=" + r + "&ShowCals=" + first, "act=" + s + " show=" + first + "," + s, {{"WebActCalLogin", s}}},
    };
    for (const Case& c : cases) {
        for (const char* key : {"WebStartTimeLogin", "WebEndTimeLogin", "WebStepInMinutesLogin", "WebCalWidthLogin",
                                "WebDoneTaskShowLogin", "WebDoneEventShowLogin", "WebDoneTerminShowLogin",
                                "WebShowEndedCompletedLogin", "WebShowCal0Login", "WebActCalLogin"})
            Store(key + std::to_string(anna), "");
        auto b = LoggedIn();
        Answer a = b->Post("/setsettings.add", c.body + "&JumpTo=/day.xtm");
        EXPECT_EQ(a.status, 302) << c.body;
        std::string state = b->State();
        EXPECT_NE(state.find(c.state), std::string::npos) << c.body << "\n" << state;
        for (auto& [key, value] : c.stored)
            EXPECT_EQ(Stored(key.c_str(), anna), value) << c.body << " " << key;
        // What was stored is what the next login starts with.
        std::string again = LoggedIn()->State();
        EXPECT_NE(again.find(c.again.empty() ? c.state : c.again), std::string::npos) << c.body << "\n" << again;
    }
}

TEST_F(BrowserServerTest, ActionsFromAPageOfAnotherHostAreRefused)
{
    auto b = LoggedIn();
    std::string before = b->State();
    struct Case {
        const char* url;
        const char* body;
    } cases[] = {
        {"/setsettings.add", "CalWidth=777&JumpTo=/day.xtm"},
        {"/changedate.add", "ChangeDate=DAY5&JumpTo=/day.xtm"},
        {"/search.add", "SearchText=x&JumpTo=/day.xtm"},
        {"/searchfree.add", "SearchFreeDuration=90&JumpTo=/day.xtm"},
        {"/dologout.add", "JumpTo=/day.xtm"},
        {"/dologin.add", "Name=ben&Pwd=ben%20pw%25&SuccessLogin=/day.xtm"},
    };
    for (const Case& c : cases) {
        for (const char* header : {"Origin: http://evil.example\r\n", "Referer: http://evil.example/x.htm\r\n"}) {
            Answer a = b->Post(c.url, c.body, header);
            EXPECT_EQ(a.status, 403) << c.url << " " << header;
        }
    }
    EXPECT_EQ(b->State(), before);
    EXPECT_EQ(Stored("WebCalWidthLogin", anna), "");
    std::string own = "Origin: http://" + b->host + "\r\nReferer: http://" + b->host + "/options.xtm\r\n";
    EXPECT_EQ(b->Post("/setsettings.add", "CalWidth=777&JumpTo=/day.xtm", own).status, 302);
    EXPECT_NE(b->State().find("width=777"), std::string::npos);
}

TEST_F(BrowserServerTest, SearchCriteriaAndMessages)
{
    std::string first = std::to_string(firstKal), s = std::to_string(sales), r = std::to_string(remote);
    std::string t100(100, 'x'), t101(101, 'y');
    struct Case {
        std::string body;
        std::string state;
        std::string info;   // the tag "SearchInfoText"
    } cases[] = {
        {"SearchText=" + t100 + "&SearchCals=" + first, "what=0 typ=-1 invalid=0 textlen=100", ""},
        {"SearchText=" + t101 + "&SearchCals=" + first, "textlen=99", ""},
        {"SearchWhat=2&SearchTyp=3&SearchCals=" + first, "what=2 typ=1 ", ""},
        {"SearchWhat=2&SearchTyp=2&SearchCals=" + first, "what=2 typ=-1 ", ""},
        {"SearchWhat=2&SearchTyp=6&SearchCals=" + first, "what=2 typ=4 ", ""},
        {"SearchWhat=0&SearchTyp=3&SearchCals=" + first, "what=0 typ=2 ", ""},
        {"SearchWhat=4&SearchTyp=7&SearchCals=" + first, "what=0 typ=-1 ", ""},
        {"SearchFrom=31.02.2008&SearchCals=" + s, "invalid=1", "The field &#39;begin&#39; is no valid date!"},
        {"SearchCals=" + r + "&SearchCals=99999", "invalid=1 textlen=0 dur=30 flags=0 between=-1--1 kals=" + first,
         "You have to select at least one calendar!"},
        // The form's empty begin field: from today.
        {"SearchFrom=&SearchText=a&SearchCals=" + first, "what=0 typ=-1 invalid=0 textlen=1", ""},
        {"SearchFrom=x&SearchText=a", "invalid=1",
         "The field &#39;begin&#39; is no valid date!You have to select at least one calendar!"},
    };
    for (const Case& c : cases) {
        auto b = LoggedIn();
        Answer a = b->Post("/search.add", c.body + "&JumpTo=/day.xtm");
        EXPECT_EQ(a.status, 302) << c.body;
        EXPECT_NE(b->State().find(c.state), std::string::npos) << c.body << "\n" << b->State();
        EXPECT_EQ(Browser::Between(b->Page(), "[info]<!--@@SearchInfoText@@-->", "[/info]"), c.info) << c.body;
    }
}

TEST_F(BrowserServerTest, FreeTimeSearchCriteriaAndMessages)
{
    std::string first = std::to_string(firstKal), s = std::to_string(sales);
    std::string cals = "&SearchFreeCals=" + first + "&SearchFreeCals=" + s;
    struct Case {
        std::string body;
        std::string state;
        std::string info;
    } cases[] = {
        {"SearchFreeDuration=0" + cals, "what=10 typ=-1 invalid=0 textlen=0 dur=30 flags=0 between=-1--1", ""},
        {"SearchFreeDuration=5000" + cals, "dur=1440 ", ""},
        {"SearchFreeDuration=90&SearchFreeForenoon=ON&SearchFreeAfternoon=on" + cals, "dur=90 flags=3 ", ""},
        {"SearchFreeBetween=ON&SearchFreeBetweenStart=9:00&SearchFreeBetweenEnd=12:00" + cals,
         "what=10 typ=-1 invalid=0 textlen=0 dur=30 flags=0 between=540-720", ""},
        {"SearchFreeBetween=ON&SearchFreeBetweenStart=9:00" + cals, "what=0 typ=-1 invalid=1",
         "The field &#39;Between-end&#39; must be specified!"},
        {"SearchFreeBetween=ON&SearchFreeBetweenEnd=9:00" + cals, "what=0",
         "The field &#39;Between-begin&#39; must be specified!"},
        {"SearchFreeBetween=ON&SearchFreeBetweenStart=9:77&SearchFreeBetweenEnd=x" + cals, "what=0",
         "The field &#39;Between-begin&#39; is no valid time!"},
        {"SearchFreeBetween=ON&SearchFreeBetweenStart=9:00&SearchFreeBetweenEnd=x" + cals, "what=0",
         "The field &#39;Between-end&#39; is no valid time!"},
        {"SearchFreeMonday=ON" + cals, "flags=0 ", ""},
        {"SearchFreeWeekdays=ON&SearchFreeMonday=ON&SearchFreeSunday=ON" + cals, "flags=772 ", ""},
        {"SearchFreeFrom=" + cals, "what=10 typ=-1 invalid=0 ", ""},
        {"SearchFreeFrom=32.01.2009", "what=0 typ=-1 invalid=1",
         "The field &#39;begin&#39; is no valid date!You have to select at least one calendar!"},
    };
    for (const Case& c : cases) {
        auto b = LoggedIn();
        Answer a = b->Post("/searchfree.add", c.body + "&JumpTo=/free.xtm");
        EXPECT_EQ(a.status, 302) << c.body;
        EXPECT_EQ(a.Header("Location"), "/free.xtm");
        EXPECT_NE(b->State().find(c.state), std::string::npos) << c.body << "\n" << b->State();
        EXPECT_EQ(Browser::Between(b->Page(), "[info]<!--@@SearchInfoText@@-->", "[/info]"), c.info) << c.body;
    }
    // A refused object search does not spoil the free-time search after it; the continue
    // action changes nothing but the result page's start.
    auto b = LoggedIn();
    b->Post("/search.add", "SearchFrom=bad&JumpTo=/day.xtm");
    b->Post("/searchfree.add", "SearchFreeDuration=60" + cals + "&JumpTo=/day.xtm");
    std::string state = b->State();
    EXPECT_NE(state.find("what=10 typ=-1 invalid=0"), std::string::npos) << state;
    EXPECT_EQ(b->Post("/searchfreecont.add", "JumpTo=/free.xtm").Header("Location"), "/free.xtm");
    EXPECT_EQ(b->State(), state);
}

TEST_F(BrowserServerTest, LogoutEndsTheSession)
{
    auto b = LoggedIn();
    ASSERT_FALSE(b->State().empty());
    Answer a = b->Post("/dologout.add", "JumpTo=/logintidora.htm");
    EXPECT_EQ(a.status, 302);
    EXPECT_EQ(a.Header("Location"), "/logintidora.htm");
    EXPECT_EQ(b->State(), "");
    EXPECT_EQ(b->Post("/setsettings.add", "CalWidth=500&JumpTo=/day.xtm").status, 302);
    EXPECT_EQ(Stored("WebCalWidthLogin", anna), "");
    // Logout without a cookie leaves no session behind.
    int sessions = server->GetSessionCount();
    Browser fresh(port);
    EXPECT_EQ(fresh.Post("/dologout.add", "").Header("Location"), "/NoUrlGivenForJumpTo.htm");
    EXPECT_EQ(server->GetSessionCount(), sessions);
}

// One session's pages load while its actions change the state and a second login replaces
// it (run under the sanitizers).
TEST_F(BrowserServerTest, PagesLoadWhileTheSessionsActionsChangeIt)
{
    auto b = LoggedIn();
    std::string cookie = b->cookie;
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            Browser own(port);
            own.cookie = cookie;
            for (int i = 0; i < 25; ++i) {
                Answer a;
                if (t == 0)
                    a = own.Post("/setsettings.add", "EntryHeight=" + std::to_string(i % 10) + "&JumpTo=/day.xtm");
                else if (t == 1)
                    a = own.Post("/changedate.add",
                                 std::string("ChangeDate=DAY") + (i % 2 ? "1" : "-1") + "&JumpTo=/d");
                else if (t == 2)
                    a = own.Post("/search.add", "SearchText=x&SearchCals=" + std::to_string(firstKal) + "&JumpTo=/d");
                else
                    a = own.Get(t == 3 ? "/state.xtm" : "/day.xtm");
                if (a.status != (t < 3 ? 302 : 200))
                    ++bad;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_FALSE(b->State().empty());
}

}   // namespace

namespace {

// A hundred browsers at once, each with its own session: every one sees its own date.
TEST_F(BrowserServerTest, HundredSessionsAtOnceKeepTheirOwnState)
{
    XDatum today;
    today.SetLocal();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 100; ++i) {
        threads.emplace_back([&, i] {
            Browser b(port);
            if (b.Post("/dologin.add", "Name=anna&Pwd=anna-pw&SuccessLogin=/day.xtm").status != 302 ||
                b.Post("/changedate.add", "ChangeDate=DAY" + std::to_string(i) + "&JumpTo=/day.xtm").status != 302 ||
                b.State().find("date=" + DateText(today + i) + " ") == std::string::npos)
                ++wrong;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}   // namespace
