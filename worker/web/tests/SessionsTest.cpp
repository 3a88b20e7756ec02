// Sessions: cookies, lookup by number, key and address, values, expiry and renewal.
#include "EngineFixture.h"

#include <set>

namespace webtest {
namespace {

// A connection without a socket, from a chosen address, for calling the session operations.
class FakeConnection : public IServerConnection {
public:
    FakeConnection(IServer* server, const char* address) : IServerConnection(server, 0)
    {
        AttachAccepted(-1, address, 4711);
    }
};

// A session value that counts its destruction.
struct Tracked : SessionValue {
    explicit Tracked(int* deletions) : m_deletions(deletions) {}
    ~Tracked() override { ++*m_deletions; }
    int* m_deletions;
};

IServerRequest RequestWithCookies(std::initializer_list<std::string> cookies)
{
    IServerRequest r;
    r.major = r.minor = 1;
    for (const auto& c : cookies) {
        RequestField f;
        f.name = "Cookie";
        f.value = c;
        f.hasValue = true;
        r.headers.push_back(f);
    }
    return r;
}

std::string CookieValue(const IServerSession* s)
{
    return std::to_string(s->GetNumber()) + "X" + std::to_string(s->GetKey());
}

class Sessions : public ::testing::Test {
protected:
    // Counted by the Tracked values; declared before the server so that it outlives every
    // session value, also one that a failed check leaves in a session.
    int deletions = 0;
    TestServer server;
    FakeConnection here{&server, "127.0.0.1"};
    FakeConnection there{&server, "10.0.0.7"};
};

TEST_F(Sessions, NewSessionsGetRisingNumbersRandomKeysAndASafeCookie)
{
    IServerRequest first = RequestWithCookies({});
    IServerSession* s1 = server.GetSession(&here, &first);
    EXPECT_EQ(s1->GetNumber(), 1);
    EXPECT_GT(s1->GetKey(), 0);
    EXPECT_EQ(s1->GetReferenceCount(), 1);
    EXPECT_EQ(first.extraHeaders,
              "Set-Cookie: TidoraSession=1X" + std::to_string(s1->GetKey()) + "; path=/; HttpOnly; SameSite=Lax\r\n");
    server.ReleaseSession(s1);

    IServerRequest second = RequestWithCookies({});
    second.tls = true;
    IServerSession* s2 = server.GetSession(&here, &second);
    EXPECT_EQ(s2->GetNumber(), 2);
    EXPECT_NE(second.extraHeaders.find("; Secure\r\n"), std::string::npos);
    server.ReleaseSession(s2);

    // Keys come from the cryptographic generator: no repeats, and not a counter.
    std::set<int64_t> keys;
    for (int i = 0; i < 500; ++i) {
        IServerRequest r = RequestWithCookies({});
        IServerSession* s = server.GetSession(&here, &r);
        keys.insert(s->GetKey());
        server.ReleaseSession(s);
    }
    EXPECT_EQ(keys.size(), 500u);
}

TEST_F(Sessions, CookieFindsTheSessionOnlyFromTheSameAddressAndWithTheRightKey)
{
    IServerRequest r = RequestWithCookies({});
    IServerSession* s = server.GetSession(&here, &r);
    server.ReleaseSession(s);
    const std::string value = CookieValue(s);

    struct Case {
        std::string cookie;
        FakeConnection* from;
        bool found;
    };
    const Case cases[] = {
        {"TidoraSession=" + value, &here, true},
        {"a=b; TidoraSession=" + value, &here, true},
        {"a=b;TidoraSession=\"" + value + "\"", &here, true},
        {"  x ; TidoraSession = " + value, &here, false},                  // the name then is "TidoraSession "
        {"TidoraSession=" + value, &there, false},                         // another address
        {"tidorasession=" + value, &here, false},                          // the name counts its case
        {"TidoraSession=" + value + std::string(50, ' '), &here, false},   // 50 characters or more
        {"TidoraSession=" + std::to_string(s->GetNumber()) + "X" + std::to_string(s->GetKey() ^ 1), &here, false},
        {"TidoraSession=" + std::to_string(s->GetNumber()), &here, false},   // no key
        {"TidoraSession=1X99999999999999999999999", &here, false},           // overflow
        {"TidoraSession=-" + value, &here, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cookie);
        IServerRequest q = RequestWithCookies({c.cookie});
        IServerSession* got = server.GetSession(c.from, &q);
        EXPECT_EQ(got == s, c.found);
        EXPECT_EQ(q.extraHeaders.empty(), c.found);   // a new session sets its cookie
        server.ReleaseSession(got);
    }
    // Only the first Cookie field is examined.
    IServerRequest two = RequestWithCookies({"other=1", "TidoraSession=" + value});
    IServerSession* got = server.GetSession(&here, &two);
    EXPECT_NE(got, s);
    server.ReleaseSession(got);
}

TEST_F(Sessions, ValuesAreOwnedReplacedAndKeptForRunningHandlers)
{
    IServerRequest r = RequestWithCookies({});
    IServerSession* s = server.GetSession(&here, &r);
    server.SetSessionValue(s, "v", new Tracked(&deletions));
    EXPECT_NE(server.GetSessionValue(s, "v"), nullptr);
    EXPECT_EQ(server.GetSessionValue(s, "V"), nullptr);   // names count their case
    server.SetSessionValue(s, "v", new Tracked(&deletions));
    EXPECT_EQ(deletions, 1);   // the old value went at once: nobody else held the session

    // While another request holds the session, a replaced value lives until both let go.
    IServerRequest again = RequestWithCookies({"TidoraSession=" + CookieValue(s)});
    IServerSession* held = server.GetSession(&here, &again);
    ASSERT_EQ(held, s);
    SessionValue* inUse = server.GetSessionValue(held, "v");
    server.SetSessionValue(s, "v", new Tracked(&deletions));
    EXPECT_EQ(deletions, 1);
    EXPECT_NE(inUse, server.GetSessionValue(s, "v"));
    server.ReleaseSession(held);
    EXPECT_EQ(deletions, 1);
    server.ReleaseSession(s);
    EXPECT_EQ(deletions, 2);

    // Deleting the session deletes its values.
    IServerRequest logout = RequestWithCookies({"TidoraSession=" + CookieValue(s)});
    server.DeleteSession(&here, &logout);
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(server.GetSessionCount(), 0);
}

TEST_F(Sessions, DeleteWithoutCookieMakesAndDeletesASessionButSendsItsCookie)
{
    IServerRequest r = RequestWithCookies({});
    server.DeleteSession(&here, &r);
    EXPECT_EQ(server.GetSessionCount(), 0);
    EXPECT_EQ(r.extraHeaders.rfind("Set-Cookie: TidoraSession=1X", 0), 0u);

    // A session still held by another request stays until it expires.
    IServerRequest a = RequestWithCookies({});
    IServerSession* s = server.GetSession(&here, &a);
    IServerRequest b = RequestWithCookies({"TidoraSession=" + CookieValue(s)});
    server.DeleteSession(&here, &b);
    EXPECT_EQ(server.GetSessionCount(), 1);
    server.ReleaseSession(s);
    server.sessionTimeout = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.ExpireSessions();
    EXPECT_EQ(server.GetSessionCount(), 0);
}

TEST_F(Sessions, ExpiryCapsTheTimeOutAndSparesHeldSessions)
{
    server.sessionTimeout = 60000;
    server.ExpireSessions();
    EXPECT_EQ(server.sessionTimeout, 35000);
    server.ExpireSessions();
    EXPECT_EQ(server.sessionTimeout, 35000);

    IServerRequest r = RequestWithCookies({});
    IServerSession* held = server.GetSession(&here, &r);
    IServerRequest r2 = RequestWithCookies({});
    IServerSession* idle = server.GetSession(&here, &r2);
    server.ReleaseSession(idle);
    server.sessionTimeout = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.ExpireSessions();
    EXPECT_EQ(server.GetSessionCount(), 1);   // the held one stays past its time
    server.ReleaseSession(held);
    server.ExpireSessions();
    EXPECT_EQ(server.GetSessionCount(), 0);
}

TEST_F(Sessions, RenewalGivesANewNumberAndKeyAndKeepsTheValues)
{
    IServerRequest r = RequestWithCookies({});
    IServerSession* old = server.GetSession(&here, &r);
    server.SetSessionValue(old, "v", new Tracked(&deletions));
    server.ReleaseSession(old);
    const std::string oldCookie = CookieValue(old);

    IServerRequest login = RequestWithCookies({"TidoraSession=" + oldCookie});
    IServerSession* s = server.GetSession(&here, &login);
    ASSERT_EQ(s, old);
    IServerSession* fresh = server.RenewSession(&here, &login, s);
    EXPECT_NE(fresh->GetNumber(), 1);
    EXPECT_NE(server.GetSessionValue(fresh, "v"), nullptr);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(login.extraHeaders,
              "Set-Cookie: TidoraSession=" + CookieValue(fresh) + "; path=/; HttpOnly; SameSite=Lax\r\n");
    server.ReleaseSession(fresh);
    EXPECT_EQ(server.GetSessionCount(), 1);

    // The old cookie finds nothing any more.
    IServerRequest stale = RequestWithCookies({"TidoraSession=" + oldCookie});
    IServerSession* other = server.GetSession(&here, &stale);
    EXPECT_NE(other, fresh);
    EXPECT_EQ(server.GetSessionValue(other, "v"), nullptr);
    server.ReleaseSession(other);

    // Renewing a session made by the same request sends only the new cookie.
    IServerRequest first = RequestWithCookies({});
    IServerSession* made = server.GetSession(&here, &first);
    IServerSession* renewed = server.RenewSession(&here, &first, made);
    EXPECT_EQ(first.extraHeaders.find("Set-Cookie"), first.extraHeaders.rfind("Set-Cookie"));
    EXPECT_NE(first.extraHeaders.find(CookieValue(renewed)), std::string::npos);
    server.ReleaseSession(renewed);

    // The values moved to the renewed session: they go once, with it.
    EXPECT_EQ(deletions, 0);
    server.sessionTimeout = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.ExpireSessions();
    EXPECT_EQ(server.GetSessionCount(), 0);
    EXPECT_EQ(deletions, 1);
}

class SessionsOverTheWire : public EngineTest {};

TEST_F(SessionsOverTheWire, CookieCarriesTheSessionAcrossConnections)
{
    Answer a = Ask("GET /count.add HTTP/1.1\r\n\r\n");
    EXPECT_EQ(a.body, "count=1");
    std::string cookie = a.Header("Set-Cookie");
    ASSERT_EQ(cookie.rfind("TidoraSession=1X", 0), 0u) << cookie;
    std::string value = cookie.substr(14, cookie.find(';') - 14);

    Answer b = Ask("GET /count.add HTTP/1.1\r\nCookie: TidoraSession=" + value + ";\r\n\r\n");
    EXPECT_EQ(b.body, "count=2");
    EXPECT_EQ(b.Header("Set-Cookie"), "");

    // Login renews: the count goes on under a new cookie; the old one is dead.
    Answer c = Ask("GET /login.add HTTP/1.1\r\nCookie: TidoraSession=" + value + "\r\n\r\n");
    EXPECT_EQ(c.body, "count=3");
    std::string renewed = c.Header("Set-Cookie");
    EXPECT_EQ(renewed.find(value), std::string::npos);
    EXPECT_NE(renewed.find("HttpOnly; SameSite=Lax"), std::string::npos);
    Answer d = Ask("GET /count.add HTTP/1.1\r\nCookie: TidoraSession=" + value + "\r\n\r\n");
    EXPECT_EQ(d.body, "count=1");
}

TEST_F(SessionsOverTheWire, RedirectsCarryTheCookieAndCannotBeBent)
{
    struct Case {
        const char* to;
        const char* location;
    };
    const Case cases[] = {
        {"%2Ftarget.htm%3Fx%3D1", "/target.htm?x=1"},
        {"page.htm", "page.htm"},
        {"http%3A%2F%2Fevil.example%2F", "/"},
        {"%2F%2Fevil.example", "/"},
        {"%2F%5Cevil.example", "/"},
        {"%5C%5Cevil.example", "/"},
        {"javascript%3Aalert(1)", "/"},
        {"%2Fok%0D%0ASet-Cookie%3A%20x%3Dy", "/"},
        {"%20%2F%2Fevil.example", "/"},
        {"", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Answer a = Ask(std::string("GET /redirect.add?to=") + c.to + " HTTP/1.1\r\n\r\n");
        EXPECT_EQ(a.status, 302);
        EXPECT_EQ(a.Header("Location"), c.location);
        EXPECT_EQ(a.head.find("Set-Cookie: x"), std::string::npos);
    }
    EXPECT_EQ(Ask("GET /redirect.add?to=%2Ftarget.htm%3Fx%3D1 HTTP/1.1\r\n\r\n").raw,
              ReadFile(TestDataPath("web/answers/302-target.txt")));
    // A quote in the location cannot leave the page's attribute.
    Answer q = Ask("GET /redirect.add?to=%2Fa%22onclick%3D%22x HTTP/1.1\r\n\r\n");
    EXPECT_NE(q.body.find("HREF=\"/a&quot;onclick=&quot;x\""), std::string::npos) << q.body;
}

}   // namespace
}   // namespace webtest
