// Every limit and error answer of the request loop, over a real socket, against golden answers.
#include "EngineFixture.h"

#include <string>

namespace webtest {
namespace {

std::string Golden(const char* name)
{
    // The golden file is the whole answer as text, so a comparison with it covers status line,
    // headers and body at once.
    return ReadFile(TestDataPath(std::string("web/answers/") + name));
}

std::string Repeat(const std::string& s, int n)
{
    // A count of zero or less leaves the text empty.
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string Headers(int count, const std::string& prefix = "X-Field")
{
    // The number after the prefix makes each name differ: X-Field0, X-Field1 and so on. The blank
    // line that ends the head is left to the caller.
    std::string out;
    for (int i = 0; i < count; ++i)
        out += prefix + std::to_string(i) + ": v\r\n";
    return out;
}

// A request to the echo handler with a url of exactly `length` characters.
std::string UrlOfLength(size_t length)
{
    // The fixed start is 12 characters, so a length of 999 adds 987 of the letter u. A length
    // below 12 would wrap around in the unsigned subtraction, so callers must ask for at least 12.
    std::string url = "/echo.add?x=";
    url += std::string(length - url.size(), 'u');
    return url;
}

// One row of the table. With a golden name the whole answer is compared and the status is not
// looked at, which is why those rows hold 0; with null only the status counts.
struct LimitCase {
    const char* name;
    std::string request;
    const char* golden;    // expected answer, or null for "answered by the handler"
    int status;            // expected status when there is no golden answer
    const char* logPart;   // a log line that must appear, or null
};

class RequestLimits : public EngineTest {};

TEST_F(RequestLimits, EachLimitGivesItsAnswer)
{
    // Ends the request line and the whole head. Rows that bring their own header fields, or a
    // different version, write these parts out themselves.
    const std::string end = " HTTP/1.1\r\nHost: h\r\n\r\n";
    // Most limits come as a pair, the last size accepted and the first refused. The 11 taken off
    // is the length of " / HTTP/1.1", and "X: " adds 3, so 1995 letters make a line of 1998.
    // Refusals up to the version field are answered as HTTP/1.0, later ones in the version the
    // request named. The continued value passes 30000 with 20 lines of 1501 characters, each well
    // under the line limit. The body with the long name is 254 + 2 = 256 bytes, as its
    // Content-Length says.
    const LimitCase cases[] = {
        // Request line: 1998 characters and CR LF are read (a long method, answered 501 as
        // every method but the four); 1999 are too long (the version is not read yet).
        {"line 1998", std::string(1998 - 11, 'M') + " / HTTP/1.1\r\n\r\n", "501-http11.txt", 0, "not implemented"},
        {"line 1999", std::string(1999 - 11, 'M') + " / HTTP/1.1\r\n\r\n", "400-http10.txt", 0, "Line too long"},
        {"header line 1998", "GET /echo.add HTTP/1.1\r\nX: " + std::string(1995, 'h') + "\r\n\r\n", nullptr, 200,
         nullptr},
        {"header line 1999", "GET /echo.add HTTP/1.1\r\nX: " + std::string(1996, 'h') + "\r\n\r\n", "400-http11.txt", 0,
         "Line too long"},
        {"999 empty lines", Repeat("\r\n", 999) + "GET /echo.add" + end, nullptr, 200, nullptr},
        {"1000 empty lines", Repeat("\r\n", 1000) + "GET /echo.add" + end, "400-http10.txt", 0,
         "Too many empty lines at the beginning: misformed request"},
        {"url 999", "GET " + UrlOfLength(999) + end, nullptr, 200, nullptr},
        {"url 1000", "GET " + UrlOfLength(1000) + end, "400-http10.txt", 0, "url to long"},
        {"version 1.x", "GET / HTTP/1.x\r\n\r\n", "400-http10.txt", 0, "Invalid http-version field: misformed request"},
        {"version without point", "GET / HTTP/1\r\n\r\n", "400-http10.txt", 0, "Invalid startline: misformed request"},
        {"no version", "GET /\r\n\r\n", "400-http10.txt", 0, "Invalid startline: misformed request"},
        {"no url", "GET\r\n\r\n", "400-http10.txt", 0, "Invalid startline: misformed request"},
        {"not HTTP", "GET / FTP/1.1\r\n\r\n", "400-http10.txt", 0, "Invalid http-version field"},
        {"100 fields", "GET /echo.add HTTP/1.1\r\n" + Headers(100) + "\r\n", nullptr, 200, nullptr},
        {"101 fields", "GET /echo.add HTTP/1.1\r\n" + Headers(101) + "\r\n", "400-http11.txt", 0,
         "Too many header fields: misformed request"},
        {"field name 253", "GET /echo.add HTTP/1.1\r\n" + std::string(253, 'n') + ": v\r\n\r\n", nullptr, 200, nullptr},
        {"field name 254", "GET /echo.add HTTP/1.1\r\n" + std::string(254, 'n') + ": v\r\n\r\n", "400-http11.txt", 0,
         "fieldname too long: misformed request"},
        {"no colon", "GET /echo.add HTTP/1.1\r\nNoColonHere\r\n\r\n", "400-http11.txt", 0,
         "no : after fieldname: misformed request"},
        {"continuation first", "GET /echo.add HTTP/1.1\r\n folded\r\n\r\n", "400-http11.txt", 0,
         "Line continuation but no previous line: misformed request"},
        {"continued value over 30000",
         "GET /echo.add HTTP/1.1\r\nX: a\r\n" + Repeat(" " + std::string(1500, 'c') + "\r\n", 20) + "\r\n",
         "400-http11.txt", 0, "field-content-length > 30000 chars: misformed request"},
        {"parameter name 253", "GET /echo.add?" + std::string(253, 'p') + "=1" + end, nullptr, 200, nullptr},
        {"parameter name 254", "GET /echo.add?" + std::string(254, 'p') + "=1" + end, "400-http11.txt", 0,
         "parameter name too long: misformed request"},
        {"body parameter name 254",
         "POST /echo.add HTTP/1.1\r\nContent-Length: 256\r\n\r\n" + std::string(254, 'p') + "=1", "400-http11.txt", 0,
         "parameter name too long"},
        {"content length 2000001", "POST /echo.add HTTP/1.1\r\nContent-Length: 2000001\r\n\r\n", "400-http11.txt", 0,
         "contentlength exceeds 2000000 chars: misformed request"},
        {"content length without digits", "POST /echo.add HTTP/1.1\r\nContent-Length: \r\n\r\n", nullptr, 200, nullptr},
        {"chunked among codings", "POST /echo.add HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
         "501-http11.txt", 0, "chunked transfer encoding not implemented"},
        {"continue on DELETE", "DELETE /echo.add HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n",
         "501-http11.txt", 0, "method DELETE not implemented"},
        {"OPTIONS 1.1", "OPTIONS / HTTP/1.1\r\n\r\n", "501-http11.txt", 0, "method OPTIONS not implemented"},
        {"OPTIONS 1.0", "OPTIONS / HTTP/1.0\r\n\r\n", "501-http10.txt", 0, "method OPTIONS not implemented"},
        {"lower-case get", "get /echo.add" + end, nullptr, 200, nullptr},
    };
    for (const LimitCase& c : cases) {
        // All rows share the same checks below, so the row's name has to be added to a failure to
        // tell which one it was.
        SCOPED_TRACE(c.name);
        // Several rows expect the same text, such as "Line too long". Without clearing, a line
        // logged for an earlier row would satisfy a later one.
        server->ClearLog();
        // Each row needs its own connection, because a refused request ends the one it came on.
        RawClient client(port);
        ASSERT_TRUE(client.connected);
        client.Send(c.request);
        if (c.golden) {
            // An engine answer ends the connection: everything the server sends is the answer.
            EXPECT_EQ(client.ReadToEnd(10), Golden(c.golden));
        } else {
            // A handler's answer to an HTTP/1.1 request leaves the connection open, so exactly one
            // answer is read here and not everything up to the end.
            Answer a = client.Read();
            EXPECT_EQ(a.status, c.status) << a.raw.substr(0, 200);
        }
        if (c.logPart) {
            // The server logs on its own time, so the line is waited for and not looked up once.
            EXPECT_TRUE(server->WaitForLog(c.logPart)) << c.logPart;
        }
    }
}

TEST_F(RequestLimits, ContentLengthOfTwoMillionIsRead)
{
    RawClient client(port);
    // This is the accepted side of the limit whose refused side, 2000001, is in the table above.
    // It has to be a PUT: a POST body is read as parameters, and two million letters without "="
    // would be refused as a parameter name over 253 characters.
    client.Send("PUT /echo.add HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n");
    client.Send(std::string(2000000, 'B'));
    Answer a = client.Read(30);
    EXPECT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("bodyLength=2000000"), std::string::npos);
}

TEST_F(RequestLimits, ParametersFromQueryAndFormAreDecoded)
{
    // Covers the odd forms in one query: "b" has no "=" and so no value, the gap in "&&" gives a
    // parameter with an empty name, and "x+y%41" becomes "x yA".
    Answer a = Ask("GET /echo.add?a=1&b&&c=x+y%41 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(a.body, "method=GET\nurl=\\echo.add\nparam[a]=1\nparam[b] (no value)\nparam[] (no value)\nparam[c]=x yA\n"
                      "bodyLength=0\n");
    // A POST body is read as parameters whatever its content type, after the query's.
    a = Ask("POST /echo.add?q=1 HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 11\r\n\r\nn=%41+b&m=2");
    // The order matters: q from the query comes first, then n and m from the body. The body is 11
    // bytes, and "%41+b" in it decodes to "A b".
    EXPECT_NE(a.body.find("param[q]=1\nparam[n]=A b\nparam[m]=2\n"), std::string::npos) << a.body;
    // A PUT body stays a body.
    a = Ask("PUT /echo.add HTTP/1.1\r\nContent-Length: 3\r\n\r\nk=v");
    EXPECT_EQ(a.body.find("param[k]"), std::string::npos);
    EXPECT_NE(a.body.find("body=k=v"), std::string::npos);
}

TEST_F(RequestLimits, PathIsDecodedWithoutPlusAndSlashesTurned)
{
    bool closed = false;
    // The plus must stay, as it means a blank only in parameters. The %2f is decoded before
    // slashes are turned, so it ends up as a backslash like a plain slash.
    Answer a = Ask("GET /a+b%2fc HTTP/1.1\r\n\r\n", &closed);
    EXPECT_EQ(a.status, 404);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(server->WaitForLog("Not found URL \\a+b\\c"));
}

TEST_F(RequestLimits, KeepAliveServesRequestsBackToBackAndClosesWhenAsked)
{
    {
        // Two requests in one packet: both answered on the one connection, which stays open.
        RawClient client(port);
        client.Send("GET /echo.add?n=1 HTTP/1.1\r\n\r\nGET /echo.add?n=2 HTTP/1.1\r\n\r\n");
        Answer first = client.Read();
        // The second answer can only come from bytes that arrived together with the first request,
        // so the server must keep what it read beyond the end of a request.
        Answer second = client.Read();
        EXPECT_NE(first.body.find("param[n]=1"), std::string::npos);
        EXPECT_NE(second.body.find("param[n]=2"), std::string::npos);
        // A file answer on the same connection shows that mixing handler and file requests does
        // not disturb keep-alive.
        client.Send("GET /hello.txt HTTP/1.1\r\n\r\n");
        EXPECT_EQ(client.Read().raw, Golden("200-hello-txt.txt"));
        EXPECT_FALSE(client.ClosedByServer(1));
    }
    // Two ways to ask for closing: HTTP/1.0 without a Connection field, and "close" anywhere in
    // the list, which wins over a "keep-alive" before it.
    for (const char* request :
         {"GET /echo.add HTTP/1.0\r\n\r\n", "GET /echo.add HTTP/1.1\r\nConnection: keep-alive, close\r\n\r\n"}) {
        bool closed = false;
        Answer a = Ask(request, &closed);
        EXPECT_EQ(a.status, 200);
        EXPECT_TRUE(closed) << request;
    }
    EXPECT_TRUE(server->WaitForLog("closing connection"));
}

TEST_F(RequestLimits, RequestAfterABodyHasNoBodyOfItsOwn)
{
    RawClient client(port);
    // The body "x=abc" is 5 bytes and the next request follows it without a separator. One byte
    // too many or too few taken for the body would spoil the second request line.
    client.Send("POST /echo.add HTTP/1.1\r\nContent-Length: 5\r\n\r\nx=abcGET /echo.add HTTP/1.1\r\n\r\n");
    Answer first = client.Read();
    Answer second = client.Read();
    EXPECT_NE(first.body.find("bodyLength=5"), std::string::npos);
    // The length 5 of the first request must not carry over to the second, which names none.
    EXPECT_NE(second.body.find("bodyLength=0"), std::string::npos) << second.body;
}

TEST_F(RequestLimits, ContinueIsSentBeforeTheBodyIsRead)
{
    RawClient client(port);
    client.Send("POST /echo.add HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 7\r\n\r\n");
    // The interim answer comes while the body has not been sent.
    Answer interim = client.Read(5, true);
    EXPECT_EQ(interim.raw, Golden("100-continue.txt"));
    // These are the 7 bytes announced. They are sent only after the interim answer was checked, so
    // a server that waited for the body first would fail above.
    client.Send("abc=def");
    Answer final = client.Read();
    EXPECT_EQ(final.status, 200);
    EXPECT_NE(final.body.find("param[abc]=def"), std::string::npos);
}

TEST_F(RequestLimits, IdleConnectionTimesOut)
{
    // Set before the client connects, so that the connection is served under the short time-out.
    server->receiveTimeout = 1;
    RawClient client(port);
    client.Send("GET /echo.add HTTP/1.1\r\n");   // half a request, then silence
    EXPECT_TRUE(client.ClosedByServer(10));
    EXPECT_TRUE(server->WaitForLog("no activity, timeout"));
}

TEST_F(RequestLimits, StopEndsAWaitingConnection)
{
    RawClient client(port);
    client.Send("GET /echo.add HTTP/1.1\r\n\r\n");
    // Once this answer is read, the connection is idle and waits for a next request, which is the
    // state that Stop has to end.
    EXPECT_EQ(client.Read().status, 200);
    auto start = std::chrono::steady_clock::now();
    server->Stop();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Stop has to wake the waiting connection; the bound fails if it sits out a long wait instead.
    EXPECT_LT(took.count(), 3000);
    // Checked without waiting: when Stop returns, its connections must already be gone.
    EXPECT_EQ(server->GetConnectionCount(), 0);
    EXPECT_TRUE(server->WaitForLog("server shutdown"));
    EXPECT_TRUE(server->WaitForLog("Server stopped"));
    EXPECT_TRUE(client.ClosedByServer(5));
    // A stopped server is not started again.
    server->Start();
    // A listener that did come up would need a moment, so the check waits before it expects port
    // 0, which means that none is listening.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server->GetListeningPort(0), 0);
}

// The limit of one is set through the fixture's hook, apart from the other tests, which need more
// connections.
class OneClient : public EngineTest {
    void Configure(TestServer& s) override { s.maxClients = 1; }
};

TEST_F(OneClient, SecondConnectionIsClosedAtOnceWhileTheFirstIsServed)
{
    RawClient first(port);
    first.Send("GET /echo.add?n=1 HTTP/1.1\r\n\r\n");
    // Reading the answer proves that the first connection holds the only place before the second
    // one tries.
    EXPECT_EQ(first.Read().status, 200);

    RawClient second(port);
    ASSERT_TRUE(second.connected);   // the socket layer accepts it ...
    second.Send("GET /echo.add?n=2 HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(second.ClosedByServer(5));   // ... and it is closed without an answer

    // Turning the second connection away must not cost the first its place.
    first.Send("GET /echo.add?n=3 HTTP/1.1\r\n\r\n");
    EXPECT_NE(first.Read().body.find("param[n]=3"), std::string::npos);
}

class ListenFailure : public EngineTest {};

TEST_F(ListenFailure, PortInUseStopsOnlyThatListener)
{
    TestServer second;
    second.port = port;   // taken by the fixture's server
    second.Start();
    EXPECT_TRUE(second.WaitForLog("Can't listen on our portnumber, server stopped"));
    // Stop must also work on a server whose listener never came up. It comes before the log is
    // searched, so that late lines are included.
    second.Stop();
    for (const auto& line : second.Log())
        EXPECT_EQ(line.find("Server running"), std::string::npos);
}

}   // namespace
}   // namespace webtest
