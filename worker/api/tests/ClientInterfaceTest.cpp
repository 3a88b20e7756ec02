// The client interface end to end: the worker's web server with the ".add" dispatcher on a
// seeded calendar data folder, spoken to over real loopback sockets (HTTP, and HTTPS for a
// whole session) the way the desktop client speaks: logins of different rights, every
// handler, the refusals and what they do to the connection, concurrent saves and a load of
// many logged-in sessions (TIDORA_API_LOAD=1 runs the long form: 1000 sessions, a minute).
#include "AddDispatcher.h"
#include "ApiAnswerReader.h"
#include "ApiCompression.h"
#include "ApiProtocol.h"
#include "KalExportUid.h"
#include "KalSearch.h"
#include "KalTestSupport.h"
#include "WebTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using webtest::Answer;
using webtest::RawClient;
using webtest::TestDataPath;

// Answer bodies and request bodies are binary but travel as std::string, so the copy goes by
// iterators: a zero byte in the middle neither ends the text nor shortens it.
std::string Text(const ApiBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// One client connection as the desktop client keeps it: requests with its cookie line, the
// cookie of every "Set-Cookie" taken.
class ApiClient {
public:
    // The port has to fit the tls value: GetListeningPort(0) gives the one for plain HTTP,
    // GetListeningPort(1) the one for HTTPS. LoggedIn makes that choice itself, while other
    // callers make it by hand.
    ApiClient(int port, int tls = 0) : raw(port, tls) {}

    // Sends one request and waits for its answer on the connection opened by the constructor.
    // Login, Get and Save all end here, so the cookie taken from one answer goes out with the next
    // request.
    Answer Ask(const std::string& method, const std::string& url, const std::string& body = "")
    {
        // The header is closed by the blank line before the body, so ApiCookieLine has to bring
        // its own line end. Content-Length is sent for an empty body too, as 0.
        std::string request = method + " " + url + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n" + (cookie.empty() ? "" : ApiCookieLine(cookie)) + "\r\n" + body;
        raw.Send(request);
        Answer a = raw.Read(30);
        std::string set = a.Header("Set-Cookie");
        // "TidoraSession=" has 14 characters. For "TidoraSession=abc; Path=/" the semicolon is at
        // 17, so substr(14, 3) gives "abc"; without a semicolon the count is huge and substr stops
        // at the end of the text. An answer that sets no such cookie leaves the old one in place.
        if (set.rfind("TidoraSession=", 0) == 0)
            cookie = set.substr(14, set.find(';') - 14);
        return a;
    }
    Answer Get(const std::string& url) { return Ask("GET", url); }
    Answer Login(const char* name, const char* password, int version = 3)
    {
        return Ask("POST", "/tidoralogin.add", ApiLoginBody(name, password, version));
    }
    // A save body: the flags and the copies given.
    Answer Save(const char* kind, const OmbraObject* previous, const OmbraObject* next, bool noCheck = false,
                const std::string& where = "Direct=1")
    {
        // The pointers decide what is asked for: only next is a new object, only previous a
        // delete, both a change, and neither a body of flags alone. The flags go first and say
        // which copies follow, previous before next. The 3 given with each copy is the version
        // that Login asks for by default.
        ApiBytes body;
        ApiAppendSaveFlags(body, {noCheck, previous != nullptr, next != nullptr});
        if (previous)
            ApiAppendObject(body, *previous, 3);
        if (next)
            ApiAppendObject(body, *next, 3);
        return Ask("PUT", std::string("/tidorasave") + kind + ".add?" + where, Text(body));
    }

    RawClient raw;
    std::string cookie;
};

// Reads a body of exactly 4 bytes as a number, be it a new id or a rights word. Any other length,
// such as an empty body or an error page, gives -1, which fails the "greater than 0" checks of the
// callers.
int32_t IdOf(const std::string& body)
{
    return body.size() == 4 ? ApiGetInt32(reinterpret_cast<const unsigned char*>(body.data())) : -1;
}

// Each test gets its own calendars, logins, objects and running server, since gtest builds a new
// fixture for every test. Tests change the data through the web server and check it through an
// engine on the same FileSet.
class ClientInterfaceTest : public KalFixture {
protected:
    // The base class goes first because fs, firstKal and adminId come from it. The server starts
    // last, when all calendars, logins and objects are stored.
    void SetUp() override
    {
        KalFixture::SetUp();
        auto k = Engine();
        sales = AddCalendar(*k, "Sales");
        // anna: everything in Office, the view of Sales; ben: only the busy times of Office
        // and events of Sales; carl: rights but no web access.
        anna =
            AddLogin("anna", "anna-pw", {{firstKal, KalRechtAll}, {sales, KalRechtViewTermin | KalRechtViewEreignis}});
        ben = AddLogin("ben", "ben pw%", {{firstKal, KalRechtViewEmptyTermin}, {sales, KalRechtViewEreignis}});
        AddLogin("carl", "carl-pw", {{firstKal, KalRechtAll}});
        // carl is left out on purpose: he keeps his calendar rights but lacks KalLoginRechtWeb,
        // which is what the refused login in the login test depends on.
        for (int32_t id : {anna, ben}) {
            OmbraLogin l(fs, id);
            l.SetRechte(KalLoginRechtWeb);
            ASSERT_EQ(l.Save(fs), 0);
        }
        // The seed objects below are stored with the admin as the engine's current login, so they
        // don't depend on the rights given to anna and ben.
        OmbraLogin admin(fs, adminId);
        k->SetAktLogin(&admin);
        meeting = Store(*k, MakeAppointment("Meeting", firstKal, false));
        secret = Store(*k, MakeAppointment("Secret", firstKal, true));
        auto e = k->CreateEreignis();
        e->SetVon(day);
        e->SetBis(day);
        e->SetText("Fair");
        // The list is emptied before Sales is added, so that the event belongs to Sales alone. The
        // read test relies on this when it expects no events for Office.
        e->GetIdList().ClearList();
        e->GetIdList().AddId(sales);
        fair = Store(*k, std::move(e));
        // Kept for two uses: as the expected answer of /tidoragetunique.add, and as a part of the
        // appointment UIDs that the UID test builds itself.
        unique = k->GetKalUniqueId().GetS();
        StartServer();
    }
    void TearDown() override
    {
        // The server has to go before the base class cleans up, because its calendar factory still
        // holds the fs pointer.
        server.reset();
        KalFixture::TearDown();
    }

    // Starts a server on the current data and returns when its ports are known. With tlsMode 0 it
    // waits for the plain port only, with 1 for the HTTPS port only. maxClients is read here, so a
    // test that wants another value sets it first and starts the server anew.
    void StartServer(int tlsMode = 0)
    {
        server = std::make_unique<KalWebServer>(nullptr, 0);
        // Port 0 lets the system pick a free port, so runs side by side don't collide. The real
        // number has to be asked for with GetListeningPort after the start.
        server->port = 0;
        server->tlsPort = 0;
        server->listenAddress = "127.0.0.1";
        server->tlsMode = tlsMode;
        server->certificateName = TestDataPath("net/server.pem");
        server->maxClients = maxClients;
        // The pointer is copied to a local so that the lambda captures it and not the fixture.
        // Every call of the factory builds a separate OmbraKalender on the same FileSet.
        FileSet* set = fs;
        server->SetKalenderFactory([set] { return std::make_unique<OmbraKalender>(set); });
        // Only the address is kept, and each StartServer sets it again. After server.reset() it
        // must not be used until the next start.
        dispatcher = &AddDispatcher::InstallInto(*server);
        // A step of 20 ms keeps the tests with failed logins short. The login test counts in this
        // unit, so its expected 40 ms changes with it.
        dispatcher->Client().Throttle().step = std::chrono::milliseconds(20);
        server->Start();
        // A port of 0 means not listening yet. Each loop gives up after 500 rounds of 10 ms, about
        // 5 seconds, without reporting a failure; the port then simply stays 0.
        for (int i = 0; i < 500 && (server->GetListeningPort(0) == 0 && tlsMode != 1); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int i = 0; i < 500 && (server->GetListeningPort(1) == 0 && tlsMode != 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        port = server->GetListeningPort(0);
    }

    // Builds an unsaved appointment from 9:00 to 10:00 on the fixture's day. The private one also
    // gets a note and another mail address, so that a test can search an answer for details that
    // must not be in it.
    std::unique_ptr<OmbraTermin> MakeAppointment(const char* text, int32_t kal, bool priv)
    {
        auto t = std::make_unique<OmbraTermin>();
        t->SetDatum(day);
        t->SetVon(XTime(9, 0));
        t->SetBis(XTime(10, 0));
        t->SetText(text);
        t->SetPrivate(priv ? 1 : 0);
        t->GetIdList().AddId(kal);
        t->SetNotiz(priv ? "Room 4" : "");
        t->GetErinnerung().AddEMail(priv ? "anna@example.com" : "office@example.com");
        return t;
    }
    // Saves through the engine and not through the web server, and returns the id that the save
    // wrote into the object. The object itself is destroyed on return. A failed save is reported,
    // but the id is returned all the same.
    template <class T>
    int32_t Store(OmbraKalender& k, std::unique_ptr<T> o)
    {
        EXPECT_EQ(k.SaveObject(o.get()), 0) << TakeErrorText();
        return o->GetId();
    }
    // Reads the object past the web interface, so that a test compares with what was really
    // stored. The result is null when there is no object with this id, and callers check that
    // before they use it.
    std::unique_ptr<OmbraObject> Stored(int32_t id)
    {
        auto k = Engine();
        return k->GetObjectById(id);
    }
    // Any tls value other than 0 selects the HTTPS port. A failed login is reported but the client
    // is still returned, so later requests in the test would then fail as well.
    ApiClient LoggedIn(const char* name = "anna", const char* password = "anna-pw", int tls = 0)
    {
        ApiClient c(tls ? server->GetListeningPort(1) : port, tls);
        EXPECT_EQ(c.Login(name, password).status, 200);
        return c;
    }
    // Splits a body of objects written one after the other. ApiReadObject moves p forward and
    // lowers left, so the loop ends when the body is used up; an empty body gives an empty list.
    std::vector<std::unique_ptr<OmbraObject>> Streams(const std::string& body)
    {
        std::vector<std::unique_ptr<OmbraObject>> out;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(body.data());
        int32_t left = int32_t(body.size());
        while (left > 0) {
            auto o = ApiReadObject(p, left, 3);
            // Without the break an unreadable object could keep the loop running for ever, as left
            // might not shrink. The objects read so far are still returned, and the test is marked
            // as failed.
            if (!o) {
                ADD_FAILURE() << "unreadable stream";
                break;
            }
            out.push_back(std::move(o));
        }
        return out;
    }

    // Day, month, year: the 3rd of June 2026. The urls in the tests name the same day as 3.6.2026
    // and as 6/3/2026.
    XDatum day{3, 6, 2026};
    int32_t sales = 0, anna = 0, ben = 0, meeting = 0, secret = 0, fair = 0;
    std::string unique;
    int maxClients = 200;
    std::unique_ptr<KalWebServer> server;
    AddDispatcher* dispatcher = nullptr;
    int port = 0;
};

TEST_F(ClientInterfaceTest, FirstContactWithoutALogin)
{
    ApiClient c(port);
    Answer kals = c.Get("/tidoragetkals.add");
    // The expected body is put together with the protocol's own record writer and compared byte
    // for byte, so the order counts too: Office before Sales.
    ApiBytes expected;
    ApiAppendKalListRecord(expected, firstKal, "Office");
    ApiAppendKalListRecord(expected, sales, "Sales");
    EXPECT_EQ(kals.status, 200);
    EXPECT_EQ(kals.body, Text(expected));
    EXPECT_EQ(kals.Header("Set-Cookie"), "") << "no session for the first contact";
    Answer id = c.Get("/tidoragetkalid.add?Kal=Sales");
    // This answer is the id as decimal text, unlike the rights word and the ids of new objects,
    // which are 4 binary bytes read by IdOf.
    EXPECT_EQ(id.body, std::to_string(sales));
    EXPECT_EQ(c.Get("/tidoragetunique.add").body, unique);
    // The same requests by other spellings of the url.
    EXPECT_EQ(c.Get("/TIDORAGETKALS.ADD").body, kals.body);
    EXPECT_EQ(c.Get("\\tidoragetkals.add").body, kals.body);
    // A request that needs a login: the 403 page with a new session's cookie, connection kept.
    Answer forbidden = c.Get("/tidoragetkalright.add?Kal=" + std::to_string(firstKal));
    EXPECT_EQ(forbidden.status, 403);
    EXPECT_NE(forbidden.Header("Set-Cookie"), "");
    EXPECT_EQ(forbidden.Header("Connection"), "");
    EXPECT_EQ(c.Get("/tidoragetunique.add").status, 200) << "the 403 keeps the connection";
    // A name in other capitals, and a second ".add", get the plain 404 and the connection closes.
    Answer wrongCase = c.Get("/tidoragetkalid.add?Kal=sales");
    EXPECT_EQ(wrongCase.status, 404);
    EXPECT_TRUE(c.raw.ClosedByServer());
    // The 404 has closed the first connection, so the next refusal needs a client of its own.
    ApiClient d(port);
    EXPECT_EQ(d.Get("/tidoragetkals.add.add").status, 404);
    EXPECT_TRUE(d.raw.ClosedByServer());
}

TEST_F(ClientInterfaceTest, LoginVersionsRenewalThrottleAndLogout)
{
    ApiClient refused(port);
    EXPECT_EQ(refused.Login("carl", "carl-pw").status, 404) << "no web access";
    EXPECT_TRUE(refused.raw.ClosedByServer());
    // Pairs of the version asked for and the version granted. The server keeps it between 1 and 3:
    // 7 comes down to 3, 2 stays as it is, and 0 and -3 are raised to 1.
    const std::pair<int, int> versions[] = {{7, 3}, {2, 2}, {0, 1}, {-3, 1}};
    for (auto [asked, granted] : versions) {
        ApiClient c(port);
        Answer a = c.Login("anna", "anna-pw", asked);
        ASSERT_EQ(a.status, 200);
        EXPECT_EQ(a.Header("Tidora-Version"), std::to_string(granted));
        EXPECT_EQ(a.Header("Content-Type"), "application/octect-stream");
        EXPECT_NE(c.cookie, "");
    }
    // A password with a blank and a percent sign travels form-encoded.
    ApiClient c(port);
    ASSERT_EQ(c.Login("ben", "ben pw%").status, 200);
    std::string first = c.cookie;
    // A second login in the same session renews it: a new cookie, and the later login's rights.
    ASSERT_EQ(c.Login("anna", "anna-pw").status, 200);
    EXPECT_NE(c.cookie, first);
    // The mask shows whose rights count now: ben has only the busy view of Office, so KalRechtAll
    // can only come from anna's login.
    std::string mask = c.Get("/tidoragetkalright.add?Kal=" + std::to_string(firstKal)).body;
    EXPECT_EQ(IdOf(mask), KalRechtAll);
    // The old cookie finds nothing any more.
    ApiClient old(port);
    // The cookie is put in by hand on a new connection, so the 403 speaks about the session and
    // not about the connection that first carried it.
    old.cookie = first;
    EXPECT_EQ(old.Get("/tidoragetkalright.add?Kal=" + std::to_string(firstKal)).status, 403);
    // Logout: the plain 404 and the connection closes; the cookie then gets the 403.
    std::string loggedOut = c.cookie;
    EXPECT_EQ(c.Get("/tidoralogout.add").status, 404);
    ApiClient after(port);
    after.cookie = loggedOut;
    EXPECT_EQ(after.Get("/tidoragetkalright.add?Kal=" + std::to_string(firstKal)).status, 403);
    // Failed logins from one address are slowed from the third on.
    for (int i = 0; i < 4; ++i) {
        ApiClient wrong(port);
        EXPECT_EQ(wrong.Login("anna", "guess").status, 404);
    }
    // After four failures the delay stands at two steps of the 20 ms set in StartServer. The good
    // login that follows brings it back to 0.
    EXPECT_EQ(dispatcher->Client().Throttle().DelayFor("127.0.0.1"), std::chrono::milliseconds(40));
    EXPECT_EQ(LoggedIn().cookie.empty(), false);
    EXPECT_EQ(dispatcher->Client().Throttle().DelayFor("127.0.0.1"), std::chrono::milliseconds(0));
}

TEST_F(ClientInterfaceTest, ReadsFollowTheLoginsRights)
{
    ApiClient a = LoggedIn();
    std::string officeArg = "Kal=Office&Date=3.6.2026";
    // The rights word: 4 bytes; zero for a calendar without rights.
    EXPECT_EQ(IdOf(a.Get("/tidoragetkalright.add?Kal=" + std::to_string(sales)).body),
              KalRechtViewTermin | KalRechtViewEreignis);
    // A refusal with the plain 404 ends the connection, so this test takes a new login for each
    // request that may be refused and keeps "a" for those that succeed.
    ApiClient noKal = LoggedIn();
    EXPECT_EQ(noKal.Get("/tidoragetkalright.add").status, 404);
    EXPECT_TRUE(noKal.raw.ClosedByServer());
    ApiClient b = LoggedIn("ben", "ben pw%");
    EXPECT_EQ(b.Get("/tidoragetkalright.add?Kal=999").status, 404);
    ApiClient b2 = LoggedIn("ben", "ben pw%");
    // From here on "day" is this answer and hides the fixture's date of the same name.
    Answer day = b2.Get("/tidoragettermine.add?" + officeArg);
    ASSERT_EQ(day.status, 200);
    // ben sees both appointments as busy time: their short forms, in Office's view, without
    // the note and the reminder's addresses.
    ApiBytes busy;
    // Builds the answer ben should get from the stored objects, in the order the server sends
    // them. The summary marks are set while note and addresses are still there; only then are
    // those removed. The last argument 1 asks for the short form.
    for (int32_t id : {meeting, secret}) {
        auto o = Stored(id);
        o->SetSummaryMarksFromList();
        o->SetNotiz(nullptr);
        o->GetErinnerung().DeleteAllEMails();
        ApiAppendObject(busy, *o, 3, 1);
    }
    EXPECT_EQ(day.body, Text(busy));
    // This check does not depend on the expected bytes built above: if the short form itself
    // carried a detail, both sides would be equal and only this search would notice.
    for (const char* detail : {"Meeting", "Room 4", "@example.com"})
        EXPECT_EQ(day.body.find(detail), std::string::npos) << detail;
    // The same body is read once more with the client's reader, which has to recognise both
    // entries as busy time and still give their id and start time.
    std::vector<ApiDayAppointment> read;
    ASSERT_TRUE(
        ApiReadDayAppointments(reinterpret_cast<const unsigned char*>(day.body.data()), day.body.size(), 3, read));
    ASSERT_EQ(read.size(), 2u);
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_TRUE(read[i].busyOnly);
        EXPECT_EQ(read[i].object->GetId(), i == 0 ? meeting : secret);
        EXPECT_EQ(static_cast<OmbraTermin&>(*read[i].object).GetVon().GetValue(), XTime(9, 0).GetValue());
    }
    // anna asks for the same day and calendar and gets the whole objects, text and note included,
    // so what ben misses is due to his rights and not to the data.
    auto full = Streams(a.Get("/tidoragettermine.add?" + officeArg).body);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(std::string(static_cast<OmbraTermin&>(*full[0]).GetText().GetS()), "Meeting");
    EXPECT_STREQ(full[1]->GetNotiz(), "Room 4");
    // Events: the fair of Sales is not in Office's answer.
    EXPECT_EQ(a.Get("/tidoragetereignisse.add?" + officeArg).body, "");
    // The event is on the 3rd of June, so a date with slashes is read month first, while one with
    // dots is read day first.
    EXPECT_EQ(Streams(a.Get("/tidoragetereignisse.add?Kal=Sales&Date=6/3/2026").body).size(), 1u);
    EXPECT_EQ(a.Get("/tidoragetaufgaben.add?" + officeArg + "&EINC=1").status, 200);
    // A date the parser refuses: the plain 404.
    ApiClient c = LoggedIn();
    // June has 30 days, so the date is well formed but does not exist.
    EXPECT_EQ(c.Get("/tidoragettermine.add?Kal=Office&Date=31.6.2026").status, 404);
    EXPECT_TRUE(c.raw.ClosedByServer());

    // One object: ben may not see the private appointment's details: 201 directly, 200 empty by
    // name; anna gets the stream, by name cut down to the calendar.
    ApiClient b3 = LoggedIn("ben", "ben pw%");
    Answer hidden = b3.Get("/tidoragetobject.add?Direct=1&Id=" + std::to_string(secret));
    EXPECT_EQ(hidden.status, 201);
    EXPECT_EQ(hidden.body, "");
    Answer byName = b3.Get("/tidoragetobject.add?Kal=Office&Id=" + std::to_string(secret));
    EXPECT_EQ(byName.status, 200);
    EXPECT_EQ(byName.body, "");
    auto got = Streams(a.Get("/tidoragetobject.add?Kal=Office&Id=" + std::to_string(meeting)).body);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->GetId(), meeting);
    EXPECT_EQ(a.Get("/tidoragetobject.add?Direct=1&Id=99999").body, "");
    // Working hours only for a calendar the login may see.
    EXPECT_EQ(a.Get("/tidoragetaz.add?Kal=Office").status, 200);
    ApiClient b4 = LoggedIn("ben", "ben pw%");
    EXPECT_EQ(b4.Get("/tidoragetaz.add?Kal=Sales").status, 200);
    ApiClient c2 = LoggedIn("ben", "ben pw%");
    // The calendar is made while the server is running and after c2 has logged in, and ben is
    // given no rights to it. The inner block lets go of the engine before the request is sent.
    int32_t empty = 0;
    {
        auto k = Engine();
        empty = AddCalendar(*k, "Empty");
    }
    EXPECT_NE(empty, 0);
    EXPECT_EQ(c2.Get("/tidoragetaz.add?Kal=Empty").status, 404);
}

TEST_F(ClientInterfaceTest, SeveralObjectsAndSearch)
{
    ApiClient b = LoggedIn("ben", "ben pw%");
    // ids: the event (visible), one that does not exist, the private appointment (hidden).
    ApiBytes ids;
    // The answer has one entry for each id in the order asked, and ApiReadBatchEntry is told which
    // id to expect next. The order here must therefore match the reads below.
    for (int32_t id : {fair, 99999, secret})
        ApiPutInt32(ids, id);
    ApiBytes packed;
    // With Encrypted=1 the body is sent deflated, and the answer comes back deflated as well and
    // has to be inflated before it is read.
    DeflateBuffer(ids.data(), ids.size(), packed);
    Answer a = b.Ask("GET", "/tidoragetobjects.add?Encrypted=1", Text(packed));
    ASSERT_EQ(a.status, 200);
    ApiBytes answer;
    InflateBuffer(reinterpret_cast<const unsigned char*>(a.body.data()), a.body.size(), answer);
    const unsigned char* p = answer.data();
    int32_t left = int32_t(answer.size());
    ApiBatchEntry e;
    ASSERT_TRUE(ApiReadBatchEntry(p, left, fair, KalObjectEreignis, 3, e));
    EXPECT_EQ(e.status, ApiObjectSent);
    ASSERT_TRUE(ApiReadBatchEntry(p, left, 99999, 0, 3, e));
    EXPECT_EQ(e.status, ApiObjectMissing);
    ASSERT_TRUE(ApiReadBatchEntry(p, left, secret, 0, 3, e));
    EXPECT_EQ(e.status, ApiObjectHidden);
    // Nothing may follow the third entry; left is lowered by each read, so 0 means the answer was
    // used up exactly.
    EXPECT_EQ(left, 0);
    // Uncompressed, 10 bytes: two ids.
    ApiBytes ten;
    // Two ids fill 8 bytes, and the 2 bytes after them are too few for a third and are ignored.
    // Both ids are unknown, and the 10 bytes of the answer are 5 for each of them.
    ApiPutInt32(ten, 99998);
    ApiPutInt32(ten, 99999);
    ten.push_back(1);
    ten.push_back(2);
    EXPECT_EQ(b.Ask("GET", "/tidoragetobjects.add", Text(ten)).body.size(), 10u);
    // No body: the 403 page even with a login. More ids than the limit: the plain 404.
    EXPECT_EQ(b.Get("/tidoragetobjects.add?Encrypted=1").status, 403);
    ApiBytes many;
    // The loop includes the limit itself, so it writes ApiMaxObjectsPerRequest + 1 ids, just one
    // too many.
    for (int i = 0; i <= ApiMaxObjectsPerRequest; ++i)
        ApiPutInt32(many, 100 + i);
    EXPECT_EQ(b.Ask("GET", "/tidoragetobjects.add", Text(many)).status, 404);

    ApiClient a2 = LoggedIn();
    KalSearch search;
    search.What = 1;   // events
    search.From = XDatum(1, 1, 2026);
    search.Kals.AddId(sales);
    // The buffer has to have the size that GetStreamSize gives for the present search, because
    // FillStream gets no length. After a longer Text the size is asked for again before the stream
    // is filled anew.
    ApiBytes stream(size_t(search.GetStreamSize(3)));
    search.FillStream(stream.data(), 3);
    auto found = Streams(a2.Ask("PUT", "/tidorasearch.add?Direct=1", Text(stream)).body);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->GetId(), fair);
    search.Text = "nothing like this";
    stream.assign(size_t(search.GetStreamSize(3)), 0);
    search.FillStream(stream.data(), 3);
    Answer none = a2.Ask("PUT", "/tidorasearch.add?Direct=1", Text(stream));
    EXPECT_EQ(none.status, 200);
    EXPECT_EQ(none.Header("Content-Length"), "0");
    // A kind of search that the server does not accept is refused with the 404, whereas a valid
    // search without hits gives 200 and an empty body.
    search.What = 10;
    stream.assign(size_t(search.GetStreamSize(3)), 0);
    search.FillStream(stream.data(), 3);
    EXPECT_EQ(a2.Ask("PUT", "/tidorasearch.add?Direct=1", Text(stream)).status, 404);
}

TEST_F(ClientInterfaceTest, SingleSavesNewChangedStaleAndRefused)
{
    ApiClient a = LoggedIn();
    auto t = MakeAppointment("Lunch", firstKal, false);
    // A new object has no previous copy to compare with, so it goes out with the no-check flag.
    // Its answer is the new id in 4 bytes; the length is checked before IdOf reads it.
    Answer created = a.Save("termin", nullptr, t.get(), true);
    ASSERT_EQ(created.status, 200);
    ASSERT_EQ(created.Header("Content-Length"), "4");
    int32_t id = IdOf(created.body);
    ASSERT_GT(id, 0);
    // This copy is the state before the first change. It is sent as the previous copy three times:
    // it fits the stored object once, and after that it serves as the stale one.
    auto stored = Stored(id);
    ASSERT_TRUE(stored);
    // A change from the copy as read: 200 without a body.
    auto changed = stored->GetCopy();
    static_cast<OmbraTermin&>(*changed).SetText("Long lunch");
    Answer saved = a.Save("termin", stored.get(), changed.get());
    EXPECT_EQ(saved.status, 200);
    EXPECT_EQ(saved.Header("Content-Length"), "0");
    // A second change from the old copy: 409, and nothing changes.
    auto again = stored->GetCopy();
    static_cast<OmbraTermin&>(*again).SetText("Dinner");
    EXPECT_EQ(a.Save("termin", stored.get(), again.get()).status, 409);
    EXPECT_EQ(std::string(static_cast<OmbraTermin&>(*Stored(id)).GetText().GetS()), "Long lunch");
    // A stale delete: 409 too; the same with the no-check flag deletes.
    EXPECT_EQ(a.Save("termin", stored.get(), nullptr).status, 409);
    EXPECT_TRUE(Stored(id));
    // Events and tasks through their own urls.
    auto event = std::make_unique<OmbraEreignis>();
    event->SetVon(day);
    event->SetBis(day);
    event->GetIdList().AddId(firstKal);
    Answer newEvent = a.Save("ereignis", nullptr, event.get(), true);
    EXPECT_EQ(newEvent.status, 200);
    EXPECT_GT(IdOf(newEvent.body), 0);
    auto job = std::make_unique<OmbraAufgabe>();
    job->SetBis(day);
    job->GetIdList().AddId(firstKal);
    Answer newTask = a.Save("aufgabe", nullptr, job.get(), true);
    EXPECT_EQ(newTask.status, 200);
    // If the save had failed, IdOf would give -1 or the object would not be found, and the
    // assertion after this line stops the test before the pointer is used.
    auto storedTask = Stored(IdOf(newTask.body));
    ASSERT_TRUE(storedTask);
    EXPECT_EQ(storedTask->GetKalObjectType(), KalObjectAufgabe);
    // Flags 1, 0, 0: nothing.
    EXPECT_EQ(a.Save("termin", nullptr, nullptr, true).Header("Content-Length"), "0");
    // A task sent to the appointment url: the plain 404.
    ApiClient b = LoggedIn();
    auto task = std::make_unique<OmbraAufgabe>();
    task->GetIdList().AddId(firstKal);
    EXPECT_EQ(b.Save("termin", nullptr, task.get(), true).status, 404);
    EXPECT_TRUE(b.raw.ClosedByServer());
    // ben may not enter appointments: the 404 with the report, the connection stays.
    ApiClient c = LoggedIn("ben", "ben pw%");
    // The temporary appointment lives until the end of the whole statement, so the pointer taken
    // from it is valid while Save runs.
    Answer refused = c.Save("termin", nullptr, MakeAppointment("Nope", firstKal, false).get(), true);
    EXPECT_EQ(refused.status, 404);
    EXPECT_NE(refused.body.find("You don't have enough rights to save this change in the calendar Office."),
              std::string::npos);
    // The header announces the close, yet the next request on this connection is still answered;
    // the test holds on to both.
    EXPECT_EQ(refused.Header("Connection"), "close");
    EXPECT_EQ(c.Get("/tidoragetunique.add").status, 200);
    // By calendar name: a delete in Office of an object of Office and Sales only takes it out
    // of Office.
    auto both = MakeAppointment("Both", firstKal, false);
    both->GetIdList().AddId(sales);
    int32_t bothId = 0;
    {
        auto k = Engine();
        bothId = Store(*k, std::move(both));
    }
    // Asked for by name, the object comes with Office as its only calendar. This view is then sent
    // as the previous copy without the no-check flag, so the server has to accept it although the
    // stored object lists two calendars.
    auto view = Streams(a.Get("/tidoragetobject.add?Kal=Office&Id=" + std::to_string(bothId)).body);
    ASSERT_EQ(view.size(), 1u);
    EXPECT_EQ(view[0]->GetIdList().GetCount(), 1);
    EXPECT_EQ(a.Save("termin", view[0].get(), nullptr, false, "Kal=Office").status, 200);
    auto left = Stored(bothId);
    ASSERT_TRUE(left);
    EXPECT_FALSE(left->GetIdList().IsIdIn(firstKal));
    EXPECT_TRUE(left->GetIdList().IsIdIn(sales));
}

TEST_F(ClientInterfaceTest, UidsOfNewAppointments)
{
    ApiClient a = LoggedIn();
    // Our own UID of an appointment deleted meanwhile: it comes back under its old id.
    auto gone = Stored(meeting);
    {
        auto k = Engine();
        ASSERT_EQ(k->DeleteObject(gone.get()), 0);
    }
    auto back = MakeAppointment("Meeting again", firstKal, false);
    OmbraObject::ExternalRef ref;
    ref.Kind = 1;
    // The UID is made from the appointment's id, the calendar and the unique id of this data
    // folder, which is how the server can recognise it as its own and find the old id again.
    ref.SetText(MakeOwnUid(meeting, firstKal, unique.c_str()).c_str());
    back->AddExternalRef(ref);
    Answer restored = a.Save("termin", nullptr, back.get(), true);
    ASSERT_EQ(restored.status, 200);
    EXPECT_EQ(IdOf(restored.body), meeting);
    auto stored = Stored(meeting);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetExternalRefCount(), 0) << "without the reference";
    // The own UID of an existing single appointment with a recurring copy: the plain 404.
    auto series = std::make_unique<OmbraTerminW>();
    // This needs the restore above: the UID names a single appointment that exists again, and a
    // series must not take its place.
    series->GetIdList().AddId(firstKal);
    series->AddExternalRef(ref);
    EXPECT_EQ(a.Save("termin", nullptr, series.get(), true).status, 404);

    // A foreign UID already stored: the appointment that holds it is overwritten.
    ApiClient b = LoggedIn();
    auto first = MakeAppointment("From elsewhere", firstKal, false);
    OmbraObject::ExternalRef foreign;
    foreign.Kind = 1;
    foreign.SetText("abc-123@example.org");
    first->AddExternalRef(foreign);
    int32_t holder = IdOf(b.Save("termin", nullptr, first.get(), true).body);
    ASSERT_GT(holder, 0);
    auto second = MakeAppointment("From elsewhere, changed", firstKal, false);
    second->AddExternalRef(foreign);
    // The request looks like that for a new appointment, but the stored UID turns it into a change
    // of the holder. That is why no id comes back and the text is looked up under the first id.
    Answer over = b.Save("termin", nullptr, second.get(), true);
    EXPECT_EQ(over.status, 200);
    EXPECT_EQ(over.Header("Content-Length"), "0") << "no new id";
    EXPECT_EQ(std::string(static_cast<OmbraTermin&>(*Stored(holder)).GetText().GetS()), "From elsewhere, changed");
}

TEST_F(ClientInterfaceTest, BatchesStopAtTheFirstInconsistentRecord)
{
    ApiClient a = LoggedIn();
    auto n1 = MakeAppointment("One", firstKal, false);
    auto wrongKind = std::make_unique<OmbraEreignis>();
    wrongKind->GetIdList().AddId(firstKal);
    auto n3 = MakeAppointment("Three", firstKal, false);
    ApiBytes body;
    ApiAppendMultiOperation(body, KalObjectTermin, ApiOperationSave, nullptr, n1.get(), 3);
    // The record says task but carries an event, which makes it inconsistent. A sound record
    // stands before it and another after it, to show where the work stops.
    ApiAppendMultiOperation(body, KalObjectAufgabe, ApiOperationSave, nullptr, wrongKind.get(), 3);
    ApiAppendMultiOperation(body, KalObjectTermin, ApiOperationSave, nullptr, n3.get(), 3);
    ApiBytes packed, answer;
    DeflateBuffer(body.data(), body.size(), packed);
    Answer r = a.Ask("PUT", "/tidoramultioperation.add?Encrypted=1", Text(packed));
    ASSERT_EQ(r.status, 200);
    InflateBuffer(reinterpret_cast<const unsigned char*>(r.body.data()), r.body.size(), answer);
    const unsigned char* p = answer.data();
    int32_t left = int32_t(answer.size());
    MultiOperationResult result;
    // The first record was saved and has its result; the End that follows shows that neither the
    // bad record nor the good one after it was answered.
    ASSERT_EQ(ApiReadMultiResult(p, left, result), ApiResultRead::Ok);
    EXPECT_EQ(result.result, 1);
    EXPECT_TRUE(Stored(result.id));
    EXPECT_EQ(ApiReadMultiResult(p, left, result), ApiResultRead::End) << "one result only";
    // The empty batch answers the compressed form of nothing.
    ApiBytes nothing;
    DeflateBuffer(nullptr, 0, nothing);
    EXPECT_EQ(a.Ask("PUT", "/tidoramultioperation.add?Encrypted=1", Text(nothing)).body, Text(nothing));
    // A delete whose previous copy has id 0 ends the batch; a refused save goes on.
    ApiClient b = LoggedIn("ben", "ben pw%");
    body.clear();
    ApiAppendMultiOperation(body, KalObjectTermin, ApiOperationSave, nullptr, n1.get(), 3);
    // Never stored, so its id is still 0. The save before it is refused for lack of rights and
    // gets a result with a report, but this delete gets none.
    auto zero = MakeAppointment("Zero", firstKal, false);
    ApiAppendMultiOperation(body, KalObjectTermin, ApiOperationDelete, zero.get(), nullptr, 3);
    r = b.Ask("PUT", "/tidoramultioperation.add", Text(body));
    p = reinterpret_cast<const unsigned char*>(r.body.data());
    left = int32_t(r.body.size());
    ASSERT_EQ(ApiReadMultiResult(p, left, result), ApiResultRead::Ok);
    EXPECT_EQ(result.result, 0);
    EXPECT_NE(result.report.find("calendar Office"), std::string::npos);
    EXPECT_EQ(ApiReadMultiResult(p, left, result), ApiResultRead::End);
    // A body that unpacks beyond the limit is refused whole.
    ApiBytes huge(ApiMaxInflatedBody + 1, 0);
    DeflateBuffer(huge.data(), huge.size(), packed);
    EXPECT_EQ(b.Ask("PUT", "/tidoramultioperation.add?Encrypted=1", Text(packed)).status, 404);
}

TEST_F(ClientInterfaceTest, TwoClientsSavingOneObjectAtOnceExactlyOneWins)
{
    for (int round = 0; round < 5; ++round) {
        // Read anew in every round, because the winner of the last round has changed the object
        // and an older copy would make both saves fail.
        auto copy = Stored(meeting);
        ApiClient first = LoggedIn(), second = LoggedIn();
        // Both threads spin on this until it is set, so that their saves start as close together
        // as possible. Each writes its own slot of status, which is read only after the joins, so
        // no lock is needed.
        std::atomic<int> go{0};
        int status[2] = {0, 0};
        std::thread t1([&] {
            auto mine = copy->GetCopy();
            static_cast<OmbraTermin&>(*mine).SetText(("first " + std::to_string(round)).c_str());
            while (!go) {}
            status[0] = first.Save("termin", copy.get(), mine.get()).status;
        });
        std::thread t2([&] {
            auto mine = copy->GetCopy();
            static_cast<OmbraTermin&>(*mine).SetText(("second " + std::to_string(round)).c_str());
            while (!go) {}
            status[1] = second.Save("termin", copy.get(), mine.get()).status;
        });
        go = 1;
        t1.join();
        t2.join();
        // A smaller status of 200 and a larger one of 409 mean one of each, whoever won. With 409
        // and 200 in round 0 the stored text must be "second 0", so the refused save has left no
        // trace.
        EXPECT_EQ(std::min(status[0], status[1]), 200) << round;
        EXPECT_EQ(std::max(status[0], status[1]), 409) << round;
        std::string text = static_cast<OmbraTermin&>(*Stored(meeting)).GetText().GetS();
        EXPECT_EQ(text, (status[0] == 200 ? "first " : "second ") + std::to_string(round));
    }
}

TEST_F(ClientInterfaceTest, AWholeSessionOverHttps)
{
    // SetUp has already started a plain server; it is taken down before the HTTPS one starts on
    // the same data. The fixture's port belongs to plain HTTP, so the test asks for the other port
    // itself.
    server.reset();
    StartServer(1);
    int tlsPort = server->GetListeningPort(1);
    ASSERT_GT(tlsPort, 0);
    ApiClient c(tlsPort, 1);
    ASSERT_TRUE(c.raw.connected);
    EXPECT_EQ(c.Get("/tidoragetkals.add").status, 200);
    ASSERT_EQ(c.Login("anna", "anna-pw").status, 200);
    auto t = MakeAppointment("Secure", firstKal, false);
    int32_t id = IdOf(c.Save("termin", nullptr, t.get(), true).body);
    ASSERT_GT(id, 0);
    auto got = Streams(c.Get("/tidoragetobject.add?Direct=1&Id=" + std::to_string(id)).body);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::string(static_cast<OmbraTermin&>(*got[0]).GetText().GetS()), "Secure");
}

// Many logged-in sessions reading and saving at once: every answer as expected, every save
// found afterwards. The long form (TIDORA_API_LOAD=1): 1000 sessions for a minute.
TEST_F(ClientInterfaceTest, ManySessionsReadAndSaveAndNothingIsLost)
{
    // Only the presence of the variable counts: any value, even 0, starts the long form.
    bool longForm = std::getenv("TIDORA_API_LOAD") != nullptr;
    int sessions = longForm ? 1000 : 40;
    auto duration = std::chrono::seconds(longForm ? 60 : 2);
    // The client limit is read only in StartServer, so the server from SetUp has to be replaced.
    // In the long form the limit of 1000 is just as high as the number of sessions, each of which
    // holds one connection.
    server.reset();
    maxClients = longForm ? 1000 : 200;
    StartServer();
    std::atomic<int> wrong{0}, saves{0}, reads{0};
    std::mutex savedLock;
    std::vector<int32_t> saved;
    // The end is fixed before the threads start, so the time for the logins counts too. A session
    // whose login takes longer than that does no work and is not an error.
    auto end = std::chrono::steady_clock::now() + duration;
    std::vector<std::thread> threads;
    // Each thread copies i, which goes on changing here, and refers to all other locals; they stay
    // alive because the test joins all threads before it goes on.
    for (int i = 0; i < sessions; ++i)
        threads.emplace_back([&, i] {
            ApiClient c(port);
            if (c.Login("anna", "anna-pw").status != 200) {
                ++wrong;
                return;
            }
            int n = 0;
            while (std::chrono::steady_clock::now() < end) {
                // One save and then two reads in turn, beginning with a save. The first fault of a
                // session is counted once and ends that session.
                if (n++ % 3 == 0) {
                    auto t = MakeAppointment(("load " + std::to_string(i)).c_str(), firstKal, false);
                    Answer a = c.Save("termin", nullptr, t.get(), true);
                    int32_t id = IdOf(a.body);
                    if (a.status != 200 || id <= 0) {
                        ++wrong;
                        return;
                    }
                    // The lock is for the vector alone; the counters are atomic.
                    std::lock_guard<std::mutex> g(savedLock);
                    saved.push_back(id);
                    ++saves;
                } else {
                    // No session changes this appointment, so each read has to give exactly one
                    // object whatever is being saved meanwhile.
                    Answer a = c.Get("/tidoragetobject.add?Direct=1&Id=" + std::to_string(meeting));
                    if (a.status != 200 || Streams(a.body).size() != 1) {
                        ++wrong;
                        return;
                    }
                    ++reads;
                }
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(saves, 0);
    // Sorting brings equal ids side by side, and adjacent_find sees only neighbours. All threads
    // have been joined, so the list is used without its lock.
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(std::adjacent_find(saved.begin(), saved.end()), saved.end()) << "an id given twice";
    auto k = Engine();
    int found = 0;
    // Looks up every id a client was told, this time through the engine: a save that was answered
    // with 200 but not kept would leave found below the number of saves.
    for (int32_t id : saved)
        found += k->GetObjectById(id) != nullptr;
    EXPECT_EQ(found, int(saved.size()));
    if (longForm)
        std::printf("sessions %d: %d saves, %d reads in %lld s\n", sessions, saves.load(), reads.load(),
                    (long long)duration.count());
}

}   // namespace
