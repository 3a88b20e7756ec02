// Requests of the kinds that broke real servers: each gets a clear 400 or 501 and the
// connection ends; nothing reaches a handler.
#include "EngineFixture.h"

namespace webtest {
namespace {

// One bad request with the status and a piece of the log text it must produce. The log piece tells
// apart refusals that share a status, such as the many 400 cases.
struct Malformed {
    const char* name;
    std::string request;
    int status;
    const char* logPart;
};

class MalformedRequests : public EngineTest {};

TEST_F(MalformedRequests, EachIsRefusedClearly)
{
    // A string of one zero byte, joined with + below; written inside a literal, the zero would end
    // the request there.
    const std::string nul(1, '\0');
    const std::string longMethod = std::string(51, 'X').append(" / HTTP/1.1\r\n\r\n");
    // The groups are line ends, zero bytes, field names, lengths, versions, codings, methods and
    // the parameter count. The huge length has 26 digits, more than a 64-bit integer holds, and
    // must still be reported as too large instead of wrapping to a small number. The body of 40001
    // bytes is far below the limit of 2000000, so there the number of parameters is the reason for
    // the refusal.
    const Malformed cases[] = {
        {"bare LF ends nothing", "GET /echo.add HTTP/1.1\nHost: h\n\n", 400, "bare LF"},
        {"bare LF in a header", "GET /echo.add HTTP/1.1\r\nHost: h\nX: y\r\n\r\n", 400, "bare LF"},
        {"bare LF before the request", "\nGET /echo.add HTTP/1.1\r\n\r\n", 400, "bare LF"},
        {"CR inside a value", "GET /echo.add HTTP/1.1\r\nX: a\rb\r\n\r\n", 400, "CR without LF"},
        {"CR inside the url", "GET /echo\r.add HTTP/1.1\r\n\r\n", 400, "CR without LF"},
        {"NUL in a value", "GET /echo.add HTTP/1.1\r\nX: a" + nul + "b\r\n\r\n", 400, "zero byte"},
        {"NUL in the request line", "GET /ec" + nul + "ho.add HTTP/1.1\r\n\r\n", 400, "zero byte"},
        {"blank before the colon", "POST /echo.add HTTP/1.1\r\nContent-Length : 5\r\n\r\nx=123", 400,
         "invalid fieldname"},
        {"tab in a name", "GET /echo.add HTTP/1.1\r\nX\tY: z\r\n\r\n", 400, "invalid fieldname"},
        {"empty name", "GET /echo.add HTTP/1.1\r\n: z\r\n\r\n", 400, "invalid fieldname"},
        {"length with letters", "POST /echo.add HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n", 400,
         "invalid contentlength"},
        {"negative length", "POST /echo.add HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400, "invalid contentlength"},
        {"signed length", "POST /echo.add HTTP/1.1\r\nContent-Length: +5\r\n\r\nx=123", 400, "invalid contentlength"},
        {"two numbers in one length", "POST /echo.add HTTP/1.1\r\nContent-Length: 5 5\r\n\r\nx=123", 400,
         "invalid contentlength"},
        {"list as length", "POST /echo.add HTTP/1.1\r\nContent-Length: 5, 5\r\n\r\nx=123", 400,
         "invalid contentlength"},
        {"lengths that disagree", "POST /echo.add HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nx=1234",
         400, "invalid contentlength"},
        {"huge length", "POST /echo.add HTTP/1.1\r\nContent-Length: 99999999999999999999999999\r\n\r\n", 400,
         "contentlength exceeds 2000000"},
        {"huge version", "GET / HTTP/99999999999999999999.1\r\n\r\n", 400, "Invalid http-version field"},
        {"version without digits", "GET / HTTP/.\r\n\r\n", 400, "Invalid http-version field"},
        {"gzip coding", "POST /echo.add HTTP/1.1\r\nTransfer-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc", 501,
         "transfer encoding gzip not implemented"},
        {"chunked in a second field",
         "POST /echo.add HTTP/1.1\r\nTransfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n", 501,
         "chunked transfer encoding not implemented"},
        {"chunked with length", "POST /echo.add HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
         501, "chunked"},
        {"method of 51 characters", longMethod, 501,
         "method XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX not implemented"},
        {"unknown method", "TRACE / HTTP/1.1\r\n\r\n", 501, "method TRACE not implemented"},
        {"space-only line first", " \r\nGET / HTTP/1.1\r\n\r\n", 400, "Invalid startline"},
        {"too many parameters", "POST /echo.add HTTP/1.1\r\nContent-Length: 40001\r\n\r\n" + std::string(40001, '&'),
         400, "too many parameters"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases expect the same log text, so a line left from an earlier case would hide a
        // missing one.
        server->ClearLog();
        bool closed = false;
        // Every case gets a new connection, because the server has to close the one it refused.
        Answer a = Ask(c.request, &closed);
        EXPECT_EQ(a.status, c.status);
        // Closing matters here: after a request whose end is in doubt, the bytes that follow could
        // be read as another request.
        EXPECT_TRUE(closed);
        EXPECT_TRUE(server->WaitForLog(c.logPart)) << c.logPart;
        // Nothing reached the handler.
        EXPECT_EQ(a.body.find("method="), std::string::npos);
    }
    // The server still serves.
    EXPECT_EQ(Ask("GET /echo.add HTTP/1.1\r\n\r\n").status, 200);
}

// The counterpart of the refusals above: unusual requests whose meaning is clear have to reach the
// handler.
TEST_F(MalformedRequests, AcceptedOddButValidForms)
{
    // Leading zeros, blanks around the number and a repeated equal length are one length.
    Answer a = Ask("POST /echo.add HTTP/1.1\r\nContent-Length:  0005 \r\nContent-Length: 5\r\n\r\nx=123");
    EXPECT_EQ(a.status, 200);
    // "x=123" has 5 bytes. Two equal lengths are neither added up nor treated as a conflict,
    // unlike 5 and 6 in the table above.
    EXPECT_NE(a.body.find("bodyLength=5"), std::string::npos);
    // Folded header lines are joined to their field.
    a = Ask("GET /echo.add HTTP/1.1\r\nX: a\r\n\tb\r\n\r\n");
    // The line starting with a tab continues field X; taken as a field of its own it would lack a
    // colon.
    EXPECT_EQ(a.status, 200);
    // The "identity" coding is no coding.
    a = Ask("POST /echo.add HTTP/1.1\r\nTransfer-Encoding: identity\r\nContent-Length: 3\r\n\r\nk=v");
    // The Content-Length of 3 stays in force here, matching the three bytes of "k=v".
    EXPECT_EQ(a.status, 200);
}

}   // namespace
}   // namespace webtest
