// The internet kind against a scripted worker on a loopback port: the connection strings and
// the page's texts, every answer reader with its faults (bad heads, stray bytes, 404 and 409
// answers), the batches with their sizes and time-outs, and the rule that a password travels
// only over TLS with a checked certificate or over plain HTTP chosen on the page.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "ApiCompression.h"
#include "ApiProtocol.h"
#include "InternetCalendarPage.h"
#include "KalObjectLine.h"
#include "KalSearch.h"
#include "SyncTestSupport.h"
#include "SysSocket.h"

namespace {

// The head keeps the line break after its last header but not the blank line that follows, so the
// comparisons of whole heads in the tests end with a single "\r\n". Line() cuts at the first line
// break and gives just the request line.
struct Request {
    std::string head;   // request line and headers
    std::string body;
    std::string Line() const { return head.substr(0, head.find("\r\n")); }
};

// The length header is computed from the body, so a test that wants a wrong length must write its
// answer by hand. Text in extra has to be complete header lines, each with its own line break,
// because the blank line that ends the head follows directly. Answer(404) gives the status line,
// "Content-Length: 0" and the blank line.
std::string Answer(int status, const std::string& body = "", const std::string& extra = "")
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           extra + "\r\n" + body;
}

// Built from the iterators and not from a C string, so zero bytes inside ids and streams stay in
// the text.
std::string Bytes(const ApiBytes& b)
{
    return std::string(b.begin(), b.end());
}

// Two calendars, so that tests can tell the first record from the last. Id 7, "Team", is also the
// calendar for which the login test grants fewer rights.
std::string KalList()
{
    ApiBytes b;
    ApiAppendKalListRecord(b, 1, "Office");
    ApiAppendKalListRecord(b, 7, "Team");
    return Bytes(b);
}

// An answer that begins with this is sent without it, and the connection closes.
const char CloseAfter[] = "<close>";

// A worker that answers each request with what the script gives for it; connections are taken
// one after the other. Every request is kept.
class ScriptedWorker {
public:
    using Script = std::function<std::string(const Request&)>;

    // Listening on port 0 lets the system choose a free port, which is read back before the thread
    // starts; tests may therefore use port and Connection() as soon as the constructor returns.
    // The thread is started in the body, when all members exist, including those declared after
    // m_thread.
    explicit ScriptedWorker(Script script) : m_script(std::move(script))
    {
        EXPECT_EQ(m_listener.ListenTo(0, "127.0.0.1"), 0);
        port = m_listener.GetLocalPort();
        m_thread = std::thread([this] { Serve(); });
    }
    // Sets the flag that both loops of Serve test and then waits for the thread. The join must
    // come before the members go, since the thread works on the listener, the script and the
    // request list, and a std::thread destroyed while still joinable ends the program.
    ~ScriptedWorker()
    {
        m_stop = true;
        m_thread.join();
    }
    // Gives a copy made under the lock, because the worker thread may append to the list while the
    // test looks at it. A reference into the result of an unnamed call is gone at the end of the
    // statement, so tests copy a request or keep the whole vector.
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // "NN" chooses no TLS and no certificate check, and counts as an explicit choice. That choice
    // is what lets the logins of most tests go over plain HTTP.
    std::string Connection() const { return "127.0.0.1:" + std::to_string(port) + "#NN128#1024"; }
    int port = 0;

private:
    // The outer loop takes one connection at a time and the inner one answers the requests on it
    // until either side closes. Bytes are gathered in a buffer, as a read may bring a part of a
    // request or more than one. The script runs on this thread, so what it captures by reference
    // must outlive the worker.
    void Serve()
    {
        while (!m_stop) {
            SysSocket* call = nullptr;
            if (m_listener.ReceiveCall(call) != 0 || !call)
                continue;
            // Takes over the accepted socket, so it is deleted at the end of this round of the
            // outer loop, after the Hangup below.
            std::unique_ptr<SysSocket> c(call);
            std::string in;
            while (!m_stop) {
                size_t end = in.find("\r\n\r\n");
                if (end != std::string::npos) {
                    Request r;
                    r.head = in.substr(0, end + 2);
                    size_t cl = r.head.find("Content-Length: ");
                    // 16 is the length of "Content-Length: ", so the conversion starts at the
                    // digits and stops at the line break. A request without the header is taken as
                    // having no body.
                    size_t length = cl == std::string::npos ? 0 : size_t(std::atol(r.head.c_str() + cl + 16));
                    // The 4 counts the two line breaks that end the head. With a head end at 100
                    // and a length of 12, the request is complete from 116 bytes on; with fewer,
                    // control falls through to the read below and the head is parsed again.
                    if (in.size() >= end + 4 + length) {
                        r.body = in.substr(end + 4, length);
                        // Removes just this request; bytes beyond it stay in the buffer as the
                        // beginning of the next one.
                        in.erase(0, end + 4 + length);
                        {
                            // The request is stored before its answer is written, so a test whose
                            // call has returned with an answer finds the request in the list. The
                            // block releases the lock before the script runs, so a slow script
                            // does not hold up Requests().
                            std::lock_guard<std::mutex> lock(m_mutex);
                            m_requests.push_back(r);
                        }
                        std::string answer = m_script(r);
                        // An empty script result closes the connection without a word. The rfind
                        // from position 0 is a test for the prefix: such an answer is sent without
                        // the marker, and then the connection closes, which is how a body shorter
                        // than its announced length is played.
                        bool close = answer.empty() || answer.rfind(CloseAfter, 0) == 0;
                        if (!answer.empty() && close)
                            answer.erase(0, std::strlen(CloseAfter));
                        c->Write(answer.data(), int(answer.size()));
                        if (close)
                            break;   // the connection closes
                        // Goes back to the buffer first, as it may already hold another complete
                        // request, before anything more is read.
                        continue;
                    }
                }
                char buffer[4096];
                int got = 0;
                int rc = c->Read(buffer, sizeof buffer, &got, 1);
                // Results 4 and 5 leave the connection open and lead round the loop again, where
                // m_stop is tested, so the destructor is not held up by a client that stays
                // connected in silence. Another nonzero result ends the connection.
                if (rc == 4 || rc == 5)
                    continue;
                if (rc != 0)
                    break;
                in.append(buffer, size_t(got));
            }
            c->Hangup(0);
        }
    }

    Script m_script;
    SysSocket m_listener;
    std::thread m_thread;
    // Atomic because the test's thread sets it while the worker thread reads it.
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Request> m_requests;
};

// The usual first contact: calendar list, unique id, login; anything else from `rest`.
ScriptedWorker::Script Worker(ScriptedWorker::Script rest)
{
    // The script is captured by value, so it may be a temporary. The three addresses are tested
    // before it, so a test's own script doesn't see the first contact, though those requests are
    // recorded too. The login accepts a password that merely begins with "right": "right pw"
    // passes and "wrong" gets the 404.
    return [rest](const Request& r) {
        std::string line = r.Line();
        if (line.find("/tidoragetkals.add") != std::string::npos)
            return Answer(200, KalList());
        if (line.find("/tidoragetunique.add") != std::string::npos)
            return Answer(200, "REMOTE0000000002");
        if (line.find("/tidoralogin.add") != std::string::npos)
            return r.body.find("Pwd=right") != std::string::npos
                       ? Answer(200, "", "Tidora-Version: 3\r\nSet-Cookie: TidoraSession=abc123; path=/\r\n")
                       : Answer(404, "<html>not found</html>");
        return rest(r);
    };
}

// The connection with the status-line time-out of every request noted.
class WatchedInternet : public InternetCalendar {
public:
    WatchedInternet() : InternetCalendar(nullptr) {}
    std::vector<int> HeadTimeouts;

protected:
    // Marks that a request went out. The first read after it notes its time-out and clears the
    // mark, so further reads of the same answer add nothing, and a request written in several
    // pieces still gives one entry.
    int SocketWrite(const void* data, size_t length) override
    {
        m_fresh = true;
        return InternetCalendar::SocketWrite(data, length);
    }
    int SocketRead(unsigned char* buffer, int size, int& received, int timeout) override
    {
        if (m_fresh)
            HeadTimeouts.push_back(timeout);
        m_fresh = false;
        return InternetCalendar::SocketRead(buffer, size, received, timeout);
    }

private:
    bool m_fresh = false;
};

// Apart from id and text, two appointments made here are equal, so a test controls exactly what
// differs between a stored and a changed copy. Id 0 stands for an object the other side doesn't
// know yet. Each belongs to calendar 1.
std::unique_ptr<OmbraTermin> Appointment(int32_t id, const char* text)
{
    auto t = std::make_unique<OmbraTermin>();
    t->SetId(id, 0);
    t->SetDatum(XDatum(3, 6, 2026));
    t->SetVon(XTime(9, 0));
    t->SetBis(XTime(10, 0));
    t->SetText(text);
    t->GetIdList().AddId(1);
    return t;
}

TEST(InternetConnectionString, ReadsAsTheKindReadsIt)
{
    struct Case {
        const char* text;
        const char* address;
        int port, tls, check, strength, exchange, explicitTls;
    };
    // The port is 80 when it is left out, 0 or not a number. Strengths 0 and 56 become 128, and an
    // exchange of 0 or none becomes 1024. The first letter after "#" is TLS, the second the
    // certificate check, and only "Y" turns them on here: "#YX168#2048" has TLS without the check.
    // "#Q" changes nothing and leaves explicitTls 0, as if no choice had been made.
    const Case cases[] = {
        {"10.0.0.5", "10.0.0.5", 80, 0, 0, 128, 1024, 0},
        {"10.0.0.5:0#NN0#0", "10.0.0.5", 80, 0, 0, 128, 1024, 1},
        {"10.0.0.5#YX168#2048", "10.0.0.5", 80, 1, 0, 128, 1024, 1},
        {"192.168.1.20:8080#YN128#1024", "192.168.1.20", 8080, 1, 0, 128, 1024, 1},
        {"host.example:443#YY168#2048", "host.example", 443, 1, 1, 168, 2048, 1},
        {"host#YY56", "host", 80, 1, 1, 128, 1024, 1},
        {"host:abc#Q", "host", 80, 0, 0, 128, 1024, 0},
        {"", "", 80, 0, 0, 128, 1024, 0},
    };
    for (const Case& c : cases) {
        InternetConnection r = ParseInternetConnection(c.text);
        EXPECT_EQ(r.address, c.address) << c.text;
        EXPECT_EQ(r.port, c.port) << c.text;
        EXPECT_EQ(r.tls, c.tls) << c.text;
        EXPECT_EQ(r.certificateCheck, c.check) << c.text;
        EXPECT_EQ(r.strength, c.strength) << c.text;
        EXPECT_EQ(r.keyExchange, c.exchange) << c.text;
        EXPECT_EQ(r.explicitTls, c.explicitTls) << c.text;
    }
}

TEST(InternetConnectionString, TheKindsTextsStandAsTheProgramsStrings)
{
    const char* expected[] = {"Tidora over the Internet",        "Couldn't connect.",
                              "Certificate or security error!",  "Error writing on the network!",
                              "Error reading from the network!", "Invalid username/password combination!"};
    for (int id = 727; id <= 732; ++id)
        EXPECT_STREQ(InternetKindText(id), expected[id - 727]);
    // An id past the last text gives an empty string and not null; EXPECT_STREQ would fail on
    // null.
    EXPECT_STREQ(InternetKindText(733), "");
}

TEST(InternetPage, LoadsNewAndStoredPartnersAndStoresTheString)
{
    // An empty string means a new partner, and the page then offers TLS and the check switched on.
    // This differs from parsing the same empty string, which gives both as 0.
    InternetPageState fresh = InternetPageLoad("");
    EXPECT_EQ(fresh.address, "");
    EXPECT_EQ(fresh.tls, 1);
    EXPECT_EQ(fresh.certificateCheck, 1);
    EXPECT_EQ(fresh.strength, "128");
    EXPECT_EQ(fresh.keyExchange, "1024");

    // A stored address without a "#" part is not treated as new: it keeps the meaning the parser
    // gives it, both switches off.
    InternetPageState old = InternetPageLoad("10.0.0.5");
    EXPECT_EQ(old.address, "10.0.0.5");
    EXPECT_EQ(old.tls, 0);
    EXPECT_EQ(old.certificateCheck, 0);

    // The page keeps the port inside the address text, so ":81" must stay there or it would be
    // lost when stored again. The strength 0 is shown as 128, the value the parser puts in its
    // place.
    InternetPageState stored = InternetPageLoad("10.0.0.5:81#YN0#2048");
    EXPECT_EQ(stored.address, "10.0.0.5:81");
    EXPECT_EQ(stored.tls, 1);
    EXPECT_EQ(stored.certificateCheck, 0);
    EXPECT_EQ(stored.strength, "128");
    EXPECT_EQ(stored.keyExchange, "2048");

    EXPECT_EQ(InternetConnectionString("10.0.0.5", 1, 0, "128", "1024"), "10.0.0.5#YN128#1024");
    // The address is cut to 99 characters, here from 120, while the "#" part is appended whole.
    // The strength and exchange texts are written as given, so 40 appears here although the parser
    // replaces other odd values.
    EXPECT_EQ(InternetConnectionString(std::string(120, 'a'), 0, 1, "40", "512"), std::string(99, 'a') + "#NY40#512");
}

TEST(InternetPage, StoreTriesTheConnectionAndKeepsItsCalendars)
{
    // The script answers 500 to anything beyond the first contact, so the page's store has to
    // manage with the calendar list and the unique id.
    ScriptedWorker worker(Worker([](const Request&) { return Answer(500); }));
    InternetCalendar kind(nullptr);
    InternetPageState s;
    s.address = "127.0.0.1:" + std::to_string(worker.port);
    s.tls = 0;
    s.certificateCheck = 0;
    String field6, field11;
    std::string shown;
    // Success is 1 with no message shown. Field 6 receives the connection string and field 11 the
    // partner's unique id, as the next lines check.
    EXPECT_EQ(InternetPageStore(kind, s, field6, field11, [&](const char* t, const char*) { shown = t; }), 1);
    EXPECT_EQ(std::string(field6.GetS()), s.address + "#NN128#1024");
    EXPECT_EQ(std::string(field11.GetS()), "REMOTE0000000002");
    EXPECT_EQ(shown, "");
    // The store closes the connection again, but the calendars read through it stay with the kind,
    // so the page can go on listing them.
    EXPECT_FALSE(kind.IsOpen());
    ASSERT_TRUE(kind.GetFirstBenutzer());
    EXPECT_EQ(std::string(kind.GetFirstBenutzer()->GetNext()->GetText().GetS()), "Team");

    // Nobody listens on the port any more: the note, and the page stays.
    int port = worker.port;
    // The worker still listens on its own port until the test ends, so another address is needed
    // for the failure; the test relies on nothing listening on port 1.
    s.address = "127.0.0.1:1";
    // Emptied so that the check at the end proves that a failed store puts no unique id into the
    // field.
    field11 = "";
    std::string caption;
    EXPECT_EQ(InternetPageStore(kind, s, field6, field11,
                                [&](const char* t, const char* c) {
                                    shown = t;
                                    caption = c;
                                }),
              0);
    EXPECT_EQ(shown, "Couldn't connect.");
    EXPECT_EQ(caption, "Note");
    EXPECT_EQ(std::string(field11.GetS()), "");
    (void)port;
}

// The calendar-list and unique-id answers, good and bad: Open fails with the reading error and
// closes the connection.
TEST(InternetOpen, ReadsTheCalendarListAndRefusesBadAnswers)
{
    struct Case {
        const char* what;
        std::string kals;     // the whole answer to the calendar list
        std::string unique;   // the whole answer to the unique id
        const char* error;
    };
    // One complete record, then a second made by hand: id 9 and the letters "Te", with the body
    // ending where the zero should be. The reader is expected to take the end of the body as the
    // end of the name, so this case succeeds with "Te" as its last calendar.
    ApiBytes noZero;
    ApiAppendKalListRecord(noZero, 1, "Office");
    ApiPutInt32(noZero, 9);
    noZero.push_back('T');
    noZero.push_back('e');
    // "abc" is too short for the four-byte id of a further record, so the list fails even though
    // two good records come before it. An empty list is an error too, unlike an empty search
    // result. "Short body" announces 50 bytes, sends 3 and closes.
    const Case cases[] = {
        {"good", Answer(200, KalList()), Answer(200, "REMOTE0000000002"), ""},
        {"empty list", Answer(200, ""), Answer(200, "REMOTE0000000002"), "Error reading from the network!"},
        {"3 stray bytes", Answer(200, KalList() + "abc"), Answer(200, "X"), "Error reading from the network!"},
        {"name without zero", Answer(200, Bytes(noZero)), Answer(200, "REMOTE0000000002"), ""},
        {"HTTP/1.0 head", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", "", "Error reading from the network!"},
        {"status 403", Answer(403, "no"), "", "Error reading from the network!"},
        {"short body", std::string(CloseAfter) + "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc", "",
         "Error reading from the network!"},
        {"empty unique id", Answer(200, KalList()), Answer(200, ""), "Error reading from the network!"},
        {"closed at once", "", "", "Error reading from the network!"},
    };
    for (const Case& c : cases) {
        // A new worker for each case. It holds a reference to the case, which is sound because the
        // worker is destroyed, and its thread joined, before the loop moves on.
        ScriptedWorker worker(
            [&c](const Request& r) { return r.Line().find("getkals") != std::string::npos ? c.kals : c.unique; });
        InternetCalendar kind(nullptr);
        String e = kind.Open(worker.Connection().c_str());
        EXPECT_EQ(std::string(e.GetS()), c.error) << c.what;
        if (*c.error) {
            EXPECT_FALSE(kind.IsOpen()) << c.what;
            continue;
        }
        EXPECT_TRUE(kind.IsOpen());
        EXPECT_EQ(std::string(kind.GetUniqueId().GetS()), "REMOTE0000000002");
        OmbraBenutzer* last = kind.GetFirstBenutzer();
        while (last && last->GetNext())
            last = last->GetNext();
        // The last record is compared because it is the one a wrong end of the list would spoil.
        ASSERT_TRUE(last);
        EXPECT_EQ(std::string(last->GetText().GetS()), std::string(c.what) == "good" ? "Team" : "Te") << c.what;
        auto requests = worker.Requests();
        // Open needs exactly two requests, the list first and the unique id second. There is no
        // cookie line yet, since only the login brings a cookie.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].head, "GET /tidoragetkals.add HTTP/1.1\r\nContent-Length: 0\r\n");
    }
    // A refused connection has its own text, distinct from the reading error that the bad answers
    // above give.
    InternetCalendar kind(nullptr);
    EXPECT_EQ(std::string(kind.Open("127.0.0.1:1#NN").GetS()), "Couldn't connect.");
}

TEST(InternetLogin, SendsPasswordsOnlyWhereAllowedAndKeepsTheCookie)
{
    ScriptedWorker worker(Worker([](const Request& r) {
        ApiBytes mask;
        // Calendar 7 gets the mask 0x2D, which lacks 0x2, and other calendars get 0x1FFF, which
        // covers the 511 asked for below.
        ApiPutInt32(mask, r.head.find("Kal=7") != std::string::npos ? 0x1 | 0x8 | 0x4 | 0x20 : 0x1FFF);
        return Answer(200, Bytes(mask));
    }));
    std::string port = std::to_string(worker.port);
    struct Case {
        std::string connection;
        int stored;
        const char* error;
    };
    const Case cases[] = {
        {"127.0.0.1:" + port, 0, LoginNeedsTlsText},                   // no choice made: TLS off by default
        {"127.0.0.1:" + port + "#NN128#1024", 1, LoginNeedsTlsText},   // a password record
        {"127.0.0.1:" + port + "#NN128#1024", 0, ""},                  // plain HTTP chosen on the page
    };
    for (const Case& c : cases) {
        InternetCalendar kind(nullptr);
        ASSERT_EQ(std::string(kind.Open(c.connection.c_str()).GetS()), "");
        // Counted after Open and before the login, so the comparison shows that the refusal comes
        // before anything is written, not after an answer. The last two cases differ only in the
        // stored flag: the same connection string is accepted when the password doesn't come from
        // a record.
        size_t before = worker.Requests().size();
        EXPECT_EQ(std::string(kind.Login("admin", "right pw", c.stored).GetS()), c.error) << c.connection;
        if (*c.error) {
            EXPECT_EQ(worker.Requests().size(), before) << "nothing is sent";
        }
    }

    InternetCalendar kind(nullptr);
    ASSERT_EQ(std::string(kind.Open(worker.Connection().c_str()).GetS()), "");
    EXPECT_EQ(std::string(kind.Login("admin", "wrong", 0).GetS()), "Invalid username/password combination!");
    ASSERT_EQ(std::string(kind.Open(worker.Connection().c_str()).GetS()), "");
    // The three odd characters test the form encoding: the space becomes "+", "%" becomes "%25"
    // and the byte E9 becomes "%E9". The password still begins with "right", so the worker accepts
    // it.
    ASSERT_EQ(std::string(kind.Login("a b", "right%\xE9", 0).GetS()), "");
    String warnings;
    EXPECT_EQ(kind.CheckKalRights(1, 511, warnings), 1);
    EXPECT_EQ(kind.CheckKalRights(7, 0x1 | 0x2 | 0x4 | 0x8, warnings), 0);
    EXPECT_EQ(std::string(warnings.GetS()),
              "Not enough user rights on the following remote calendars for the following objects:Team\n "
              "Events,Private appointments,Private events,Private tasks\r\n");
    auto requests = worker.Requests();
    // The login is third from the end because each of the two rights questions after it made one
    // request.
    const Request& login = requests[requests.size() - 3];
    EXPECT_EQ(login.head,
              "POST /tidoralogin.add HTTP/1.1\r\nContent-Length: " + std::to_string(login.body.size()) + "\r\n");
    EXPECT_EQ(login.body, "Name=a+b&Pwd=right%25%E9&Version=3");
    // Only the name and value of the cookie go back; the "path=/" part of the worker's Set-Cookie
    // line is dropped.
    EXPECT_EQ(requests.back().head,
              "GET /tidoragetkalright.add?Kal=7 HTTP/1.1\r\nContent-Length: 0\r\nCookie: TidoraSession=abc123;\r\n");
}

TEST(InternetObjects, SingleSavesDeletesAndTheirReports)
{
    // Read by the worker thread while it answers, so it must be set before the call that sends the
    // request. It is declared before the worker and so outlives the thread.
    std::string next;   // the answer to the next save or object request
    ScriptedWorker worker(Worker([&next](const Request&) { return next; }));
    WatchedInternet kind;
    ASSERT_EQ(std::string(kind.Open(worker.Connection().c_str()).GetS()), "");
    ASSERT_EQ(std::string(kind.Login("admin", "right", 0).GetS()), "");
    String warnings;
    int ok = 0;

    // A delete of an object without id sends nothing.
    size_t before = worker.Requests().size();
    // Id 0 means there is nothing to delete on the other side, which counts as success.
    auto none = Appointment(0, "Nothing");
    EXPECT_EQ(std::string(kind.DeleteObject(1, none.get(), ok, warnings).GetS()), "");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(worker.Requests().size(), before);

    // A new object gets the worker's id and the new object's change number.
    ApiBytes id;
    ApiPutInt32(id, 4711);
    next = Answer(200, Bytes(id));
    auto neu = Appointment(0, "New");
    neu->SetSeqNoChange(6);
    EXPECT_EQ(std::string(kind.SaveObject(1, nullptr, neu.get(), ok, warnings).GetS()), "");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(neu->GetId(), 4711);
    EXPECT_EQ(neu->GetSeqNoChange(), 0);
    Request save = worker.Requests().back();
    EXPECT_EQ(save.Line(), "PUT /tidorasavetermin.add?Direct=1 HTTP/1.1");
    // The length 3 is given because the text contains a zero byte. Compared with the later
    // requests, the second byte tells whether a stored copy is sent and the third whether a new
    // object is: 1 0 1 for a new object, 0 1 1 for a change, 0 1 0 for a delete. The first is 1
    // only for the new object.
    EXPECT_EQ(save.body.substr(0, 3), std::string("\1\0\1", 3));

    // A changed object keeps its stamp; sent with the stored copy's stamp, the number rises by 2.
    next = Answer(200);
    auto stored = Appointment(4711, "New");
    auto changed = Appointment(4711, "Changed");
    stored->SetSeqNoChange(4);
    changed->SetSeqNoChange(4);
    EXPECT_EQ(std::string(kind.SaveObject(1, stored.get(), changed.get(), ok, warnings).GetS()), "");
    // Both copies carried 4, so the successful save moves the number to 4 + 2 = 6. The caller's
    // object must follow, or its number would no longer agree with the one the other side now has.
    EXPECT_EQ(changed->GetSeqNoChange(), 6);
    EXPECT_EQ(worker.Requests().back().body.substr(0, 3), std::string("\0\1\1", 3));
    // Only a reference more, with the stored stamp: the engine keeps the number.
    auto referenced = Appointment(4711, "New");
    referenced->SetSeqNoChange(4);
    OmbraObject::ExternalRef back;
    std::snprintf(back.Text, sizeof back.Text, "LOCAL00000000001#12");
    back.Kind = 7;
    referenced->AddExternalRef(back);
    EXPECT_EQ(std::string(kind.SaveObject(1, stored.get(), referenced.get(), ok, warnings).GetS()), "");
    EXPECT_EQ(referenced->GetSeqNoChange(), 4);
    // A number that already differs from the stored copy's, 10 against 4, is left as it is.
    changed->SetSeqNoChange(10);
    EXPECT_EQ(std::string(kind.SaveObject(1, stored.get(), changed.get(), ok, warnings).GetS()), "");
    EXPECT_EQ(changed->GetSeqNoChange(), 10);
    EXPECT_EQ(std::string(warnings.GetS()), "");

    // 409 on a delete, 404 with a report on a save: ok 0 and the report block.
    next = Answer(409);
    // A refused object is no failure of the connection: the returned error stays empty, ok becomes
    // 0 and the reason goes into the warnings, so a run can go on with the next object.
    EXPECT_EQ(std::string(kind.DeleteObject(1, stored.get(), ok, warnings).GetS()), "");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(worker.Requests().back().Line(), "PUT /tidorasavetermin.add?Direct=1 HTTP/1.1");
    EXPECT_EQ(worker.Requests().back().body.substr(0, 3), std::string("\0\1\0", 3));
    String expected("Errors occured during deleting the following object:\r\n ");
    expected.Add(ObjectLine(1, stored.get(), 0));
    expected.Add("\r\n New\r\nErrors:\r\n The external object has been changed during the synchronisation.\r\n"
                 " (The object will be ignored, but it may also happen, that the object will be doubled)\r\n");
    EXPECT_EQ(std::string(warnings.GetS()), expected.GetS());
    // Emptied so that the searches below can only find the report of the save.
    warnings = "";
    next = Answer(404, "Not enough rights.<br>");
    // The kind selects the address: 1 goes to tidorasavetermin, 5 to tidorasaveereignis. The body
    // of the 404 answer is passed into the report unchanged.
    EXPECT_EQ(std::string(kind.SaveObject(5, stored.get(), changed.get(), ok, warnings).GetS()), "");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(worker.Requests().back().Line(), "PUT /tidorasaveereignis.add?Direct=1 HTTP/1.1");
    EXPECT_NE(std::string(warnings.GetS()).find("Errors occured during saving the following object:\r\n"),
              std::string::npos);
    EXPECT_NE(std::string(warnings.GetS()).find("Errors:\r\nNot enough rights.<br>\r\n"), std::string::npos);
    // Unlike 404 and 409, a 500 is not taken as a verdict on the object, so the call itself
    // returns the reading error.
    next = Answer(500);
    EXPECT_EQ(std::string(kind.SaveObject(1, stored.get(), changed.get(), ok, warnings).GetS()),
              "Error reading from the network!");

    // One object: a stream, an empty 200 (gone), an empty 201 (hidden), another kind.
    ApiBytes stream;
    ApiAppendObject(stream, *stored, 3);
    struct Case {
        std::string answer;
        int kind;
        const char* error;
        bool object;
        int missing;
    };
    // With an empty body the status decides: 200 sets missing to 1 and 201 leaves it 0, both
    // without an error. A 404 gives the error and missing 1 together. An appointment's stream
    // asked for as kind 5 fails, as does a single stray byte.
    const Case cases[] = {
        {Answer(200, Bytes(stream)), 1, "", true, 0},
        {Answer(200), 1, "", false, 1},
        {Answer(201), 1, "", false, 0},
        {Answer(200, Bytes(stream)), 5, "Error reading from the network!", false, 0},
        {Answer(200, "\x07"), 1, "Error reading from the network!", false, 0},
        {Answer(404), 1, "Error reading from the network!", false, 1},
    };
    for (const Case& c : cases) {
        next = c.answer;
        std::unique_ptr<OmbraObject> got;
        // Starts at -1, a value no case expects, so the test notices when a path forgets to set
        // it.
        int missing = -1;
        EXPECT_EQ(std::string(kind.GetObjectById(c.kind, 4711, got, nullptr, missing, warnings).GetS()), c.error);
        EXPECT_EQ(bool(got), c.object);
        EXPECT_EQ(missing, c.missing);
    }
    EXPECT_EQ(worker.Requests().back().head,
              "GET /tidoragetobject.add?Direct=1&Id=4711 HTTP/1.1\r\nContent-Length: 0\r\n"
              "Cookie: TidoraSession=abc123;\r\n");
    // The first two entries belong to the two requests of Open, each waiting 20; the request for a
    // single object waits 200.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(kind.HeadTimeouts[i], 20);
    EXPECT_EQ(kind.HeadTimeouts.back(), 200);
}

TEST(InternetObjects, AnnouncedObjectsComeInOneBatchAndBadEntriesFailIt)
{
    auto stored = Appointment(5, "Five");
    // Replaced between the calls and used by the worker through a reference, so one connection can
    // serve the good batch and the four bad ones. The script unpacks the ids, lets this function
    // make the plain entries and packs them again, as both directions are compressed.
    std::function<std::string(const ApiBytes&)> entries;
    ScriptedWorker worker(Worker([&](const Request& r) {
        ApiBytes ids;
        InflateBuffer(reinterpret_cast<const unsigned char*>(r.body.data()), r.body.size(), ids);
        ApiBytes packed;
        ApiBytes plain = ApiBytes();
        std::string e = entries(ids);
        DeflateBuffer(reinterpret_cast<const unsigned char*>(e.data()), e.size(), packed);
        return Answer(200, Bytes(packed));
    }));
    WatchedInternet kind;
    ASSERT_EQ(std::string(kind.Open(worker.Connection().c_str()).GetS()), "");
    ASSERT_EQ(std::string(kind.Login("admin", "right", 0).GetS()), "");
    entries = [&](const ApiBytes& ids) {
        // Three ids of four bytes each; the kind is not among them.
        EXPECT_EQ(ids.size(), 12u);
        ApiBytes out;
        // The entries must stand in the order of the requests, 5, 99999, 7. Only a sent object has
        // a stream behind its status; the other two pass null.
        ApiAppendBatchEntry(out, 5, ApiObjectSent, stored.get(), 3);
        ApiAppendBatchEntry(out, 99999, ApiObjectMissing, nullptr, 3);
        ApiAppendBatchEntry(out, 7, ApiObjectHidden, nullptr, 3);
        return Bytes(out);
    };
    kind.AddObjectRequest(1, 5);
    kind.AddObjectRequest(1, 99999);
    kind.AddObjectRequest(1, 7);
    ASSERT_EQ(std::string(kind.GetObjects().GetS()), "");
    EXPECT_EQ(worker.Requests().back().Line(), "GET /tidoragetobjects.add?Encrypted=1 HTTP/1.1");
    // The time-out grows with the batch: 35 is 20 + 3 * 5, the same sum that gives 5020 for 1000
    // operations in the batch test.
    EXPECT_EQ(kind.HeadTimeouts.back(), 35);
    // Taken after the batch, so that the three reads below can be shown to come from the objects
    // already fetched.
    size_t sent = worker.Requests().size();
    String warnings;
    struct Case {
        int32_t id;
        bool object;
        int missing;
    };
    for (Case c : {Case{5, true, 0}, Case{99999, false, 1}, Case{7, false, 0}}) {
        std::unique_ptr<OmbraObject> got;
        int missing = -1;
        EXPECT_EQ(std::string(kind.GetObjectById(1, c.id, got, nullptr, missing, warnings).GetS()), "");
        EXPECT_EQ(bool(got), c.object) << c.id;
        EXPECT_EQ(missing, c.missing) << c.id;
    }
    EXPECT_EQ(worker.Requests().size(), sent) << "no request for announced objects";

    // Entries out of order, of another kind, with an unknown status byte, or too few: the read fails.
    const std::function<std::string(const ApiBytes&)> bad[] = {
        [&](const ApiBytes&) {
            ApiBytes out;
            ApiAppendBatchEntry(out, 6, ApiObjectMissing, nullptr, 3);
            return Bytes(out);
        },
        [&](const ApiBytes&) {
            ApiBytes out;
            ApiAppendBatchEntry(out, 5, ApiObjectSent, stored.get(), 3);
            return Bytes(out);
        },
        [&](const ApiBytes&) {
            ApiBytes out;
            ApiPutInt32(out, 5);
            out.push_back(3);
            return Bytes(out);
        },
        [&](const ApiBytes&) { return std::string("\5\0\0"); },
    };
    // Runs parallel to the bad answers. The second asks for kind 5 while its entry holds an
    // appointment; the others ask for kind 1, so that only the flaw in the entry itself can make
    // them fail.
    int requestedKind[] = {1, 5, 1, 1};
    for (int i = 0; i < 4; ++i) {
        entries = bad[i];
        // Drops the request of the round before, so each batch asks for id 5 alone and the failure
        // comes from its own answer.
        kind.ClearObjectRequests();
        kind.AddObjectRequest(requestedKind[i], 5);
        EXPECT_EQ(std::string(kind.GetObjects().GetS()), "Error reading from the network!") << i;
    }
}

// 2500 operations go as three requests of 1000, 1000 and 500 with the time-outs 5020, 5020 and
// 2520; the results mark what was done and give new objects their ids.
TEST(InternetBatch, TwentyFiveHundredOperationsInThreeRequests)
{
    // One entry for each request, added by the worker thread once the request has been read
    // through. Until then its size is the number of earlier requests, which the script uses to
    // number the operations.
    std::vector<int> counts;
    ScriptedWorker worker(Worker([&](const Request& r) {
        ApiBytes plain;
        InflateBuffer(reinterpret_cast<const unsigned char*>(r.body.data()), r.body.size(), plain);
        const unsigned char* p = plain.data();
        int32_t left = int32_t(plain.size());
        ApiBytes results;
        int n = 0;
        MultiOperationRecord record;
        // Each call moves p and left past one record; the loop ends when the data is used up or a
        // record can't be read, so a damaged request would show as a wrong count.
        while (left > 0 && ApiReadMultiOperation(p, left, 3, record)) {
            MultiOperationResult result;
            // Number of the operation in the whole list, provided that earlier requests held 1000
            // each: the first record of the third request is 2 * 1000 + 0 = 2000.
            int index = int(counts.size()) * 1000 + n;
            // ends in 0: flag 1 and id 0; in 1: refused (in 01 with a report); in 2: refused quietly
            result.result = index % 10 == 1 || index % 10 == 2 ? 0 : 1;
            // A new object, sent with id 0, gets 100000 plus its number, so 6 becomes 100006.
            // Other results repeat the id the object already has, from the stored copy when it is
            // a delete, because a result that names another object fails the batch.
            result.id = index % 10 == 0 ? 0
                        : record.next && record.next->GetId() == 0
                            ? 100000 + index
                            : (record.next ? record.next->GetId() : record.previous->GetId());
            if (index % 100 == 1)   // (the warnings text holds some 32000 characters)
                result.report = "Not enough rights.<br>";
            if (index != 2499)   // the last result is missing
                ApiAppendMultiResult(results, result);
            ++n;
        }
        counts.push_back(n);
        ApiBytes packed;
        DeflateBuffer(results.data(), results.size(), packed);
        return Answer(200, Bytes(packed));
    }));
    WatchedInternet kind;
    ASSERT_EQ(std::string(kind.Open(worker.Connection().c_str()).GetS()), "");
    ASSERT_EQ(std::string(kind.Login("admin", "right", 0).GetS()), "");
    SyncOperationList list;
    // Every third object is new and has no stored copy; the others have the id 1000 + i. Numbers
    // that leave 3 when divided by 7 are deletes. So 4 is a change of object 1004, 6 saves a new
    // object, and 10 is a delete.
    for (int i = 0; i < 2500; ++i) {
        auto a = Appointment(i % 3 == 0 ? 0 : 1000 + i, "A");
        auto b = Appointment(a->GetId(), "B");
        if (i % 7 == 3)
            list.Add(1, SyncOperationList::Delete, a.get(), nullptr, nullptr);
        else
            list.Add(1, SyncOperationList::Save, a->GetId() ? a.get() : nullptr, b.get(), nullptr);
    }
    // Forgets the requests of Open and Login, so the comparison below sees the batch alone.
    kind.HeadTimeouts.clear();
    String warnings;
    ASSERT_EQ(std::string(kind.MultiOperation(list, warnings).GetS()), "");
    EXPECT_EQ(counts, (std::vector<int>{1000, 1000, 500}));
    // 20 + 5 * 1000 = 5020 for a full request and 20 + 5 * 500 = 2520 for the rest.
    EXPECT_EQ(kind.HeadTimeouts, (std::vector<int>{5020, 5020, 2520}));
    for (int i = 0; i < 2500; ++i) {
        // Number 2499 got no result and must stay not done, although the call itself succeeds: a
        // missing result at the end is no reading error, and the operation is not assumed to have
        // worked.
        int expectDone = i % 10 != 1 && i % 10 != 2 && i != 2499;
        EXPECT_EQ(list.IsDone(i), expectDone) << i;
        OmbraObject* b = list.GetObjectB(i);
        // Deletes have no second object, so b can be null here.
        if (b && expectDone && i % 10 != 0 && i % 3 == 0) {
            EXPECT_EQ(b->GetId(), 100000 + i) << i;
        }
        if (b && i % 10 == 0 && i % 3 == 0) {
            EXPECT_EQ(b->GetId(), 0) << "flag 1 with id 0 leaves the objects";
        }
    }
    size_t reports = 0;
    // Moves one character past each find, or the same block would be found again without end.
    for (size_t at = 0;
         (at = std::string(warnings.GetS()).find("Errors:\r\nNot enough rights.<br>\r\n", at)) != std::string::npos;
         ++at)
        ++reports;
    // Reports were given for 1, 101 and so on up to 2401, which makes 25. The other refusals came
    // without a report text and are not counted.
    EXPECT_EQ(reports, 25u);
    EXPECT_EQ(worker.Requests().back().Line(), "PUT /tidoramultioperation.add?Encrypted=1 HTTP/1.1");
}

TEST(InternetBatch, AResultNamingAnotherObjectFailsTheBatch)
{
    ScriptedWorker worker(Worker([](const Request&) {
        ApiBytes results, packed;
        // Reports success, but for object 42, while the one operation sent concerns 41.
        ApiAppendMultiResult(results, {1, 42, ""});
        DeflateBuffer(results.data(), results.size(), packed);
        return Answer(200, Bytes(packed));
    }));
    InternetCalendar kind(nullptr);
    ASSERT_EQ(std::string(kind.Open(worker.Connection().c_str()).GetS()), "");
    SyncOperationList list;
    auto a = Appointment(41, "A");
    list.Add(1, SyncOperationList::Delete, a.get(), nullptr, nullptr);
    String warnings;
    EXPECT_EQ(std::string(kind.MultiOperation(list, warnings).GetS()), "Error reading from the network!");
    // The operation must not be marked as done on the strength of a result that belongs to another
    // object.
    EXPECT_EQ(list.IsDone(0), 0);
}

TEST(InternetSearch, KeepsTheFoundObjectsAndRefusesStrayBytes)
{
    std::string body;
    ScriptedWorker worker(Worker([&](const Request& r) {
        EXPECT_EQ(r.Line(), "PUT /tidorasearch.add?Direct=1 HTTP/1.1");
        return Answer(200, body);
    }));
    InternetCalendar kind(nullptr);
    ASSERT_EQ(std::string(kind.Open(worker.Connection().c_str()).GetS()), "");
    ApiBytes streams;
    ApiAppendObject(streams, *Appointment(1, "One"), 3);
    ApiAppendObject(streams, *Appointment(2, "Two"), 3);
    // The worker's script ignores the search values and just gives the prepared body, so only the
    // address of the request and the reading of the answer are tested.
    KalSearch search(10, 0, 0);
    search.From.SetValue(10);
    String warnings;
    long count = 0, position = 0;
    body = Bytes(streams);
    ASSERT_EQ(std::string(kind.StartSearch(search, nullptr, count, warnings).GetS()), "");
    EXPECT_EQ(count, 2);
    std::unique_ptr<OmbraObject> o;
    kind.WeiterSuchen(o, warnings, position);
    ASSERT_TRUE(o);
    EXPECT_EQ(std::string(TextOf(o.get()).GetS()), "One");
    // "Two" has not been fetched yet. Ending the search drops it, so the next call clears o, which
    // until then still held "One".
    kind.EndSearch();
    kind.WeiterSuchen(o, warnings, position);
    EXPECT_FALSE(o);
    // An empty body is a valid answer here: nothing was found, and the count is 0 without an
    // error.
    body = "";
    ASSERT_EQ(std::string(kind.StartSearch(search, nullptr, count, warnings).GetS()), "");
    EXPECT_EQ(count, 0);
    // One byte too many spoils the whole answer: the count is 0 and not 2, so no part of a damaged
    // result is offered.
    body = Bytes(streams) + "x";
    EXPECT_EQ(std::string(kind.StartSearch(search, nullptr, count, warnings).GetS()),
              "Error reading from the network!");
    EXPECT_EQ(count, 0);
}

TEST(InternetKind, TheManagerListsTheThreeKindsInOrder)
{
    SyncPartnerManager manager(nullptr, nullptr);
    std::vector<std::string> names;
    for (RemoteCalendar* k = manager.GetFirstKind(); k; k = k->Next)
        names.push_back(std::to_string(k->GetKind()) + " " + k->GetKindName().GetS());
    EXPECT_EQ(names, (std::vector<std::string>{"0 Tidora Database Server over TCP/IP", "1 Tidora using filesharing",
                                               "2 Tidora over the Internet"}));
    // A kind added with a number already in the list takes that place instead of becoming a fourth
    // entry: it is found under 2, stands third and has no successor. The plain pointer is taken
    // before the move, as own is empty afterwards.
    auto own = std::make_unique<InternetCalendar>(nullptr);
    RemoteCalendar* ownKind = own.get();
    manager.AddKind(std::move(own));
    EXPECT_EQ(manager.FindKind(2), ownKind);
    EXPECT_EQ(manager.GetFirstKind()->Next->Next, ownKind);
    EXPECT_EQ(ownKind->Next, nullptr);
}

}   // namespace
