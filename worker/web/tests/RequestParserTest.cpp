// The request parser and the text helpers on their own.
#include "HttpText.h"
#include "RequestParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds the bytes in pieces of `step`; returns the outcome and the finished request.
RequestParser::Outcome Parse(const std::string& bytes, size_t step, IServerRequest* request, RequestParser* parser)
{
    // Goes on from the first byte the parser did not take, since one call may use fewer bytes than
    // it was given. The step must be at least 1, or the position would never move.
    size_t pos = 0;
    for (;;) {
        size_t n = std::min(step, bytes.size() - pos);
        size_t used = 0;
        RequestParser::Outcome o = parser->Feed(bytes.data() + pos, n, &used);
        pos += used;
        // Finish has an outcome of its own, which is passed on, so a refusal at that point reaches
        // the test as well.
        if (o == RequestParser::Complete)
            return parser->Finish(request);
        if (o == RequestParser::Refused)
            return o;
        // Gives up only when all bytes are used. NeedMore with bytes left, and SendContinue, go
        // round again.
        if (o == RequestParser::NeedMore && pos >= bytes.size())
            return o;
    }
}

TEST(RequestParser, SameResultWhateverTheReadSizes)
{
    const std::string request = "POST /dir/a%20b.add?x=1&y=%41+B HTTP/1.1\r\nHost: h\r\nX-Folded: a\r\n "
                                "b\r\nContent-Length: 9\r\n\r\nz=1&w=%7E";
    // A step of 1 splits every CR LF pair, every %XX and the folded line; 2000 is more than the
    // whole request, so it arrives in one piece.
    for (size_t step : {size_t(1), size_t(2), size_t(7), size_t(2000)}) {
        SCOPED_TRACE(step);
        RequestParser parser;
        IServerRequest r;
        ASSERT_EQ(Parse(request, step, &r, &parser), RequestParser::Complete);
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.url, "\\dir\\a b.add");
        EXPECT_EQ(r.major, 1);
        EXPECT_EQ(r.minor, 1);
        // Host, X-Folded and Content-Length: the folded line counts as part of the second field,
        // not as a fourth.
        ASSERT_EQ(r.headers.size(), 3u);
        EXPECT_EQ(r.headers[1].value, " a b");   // the folded line joined with its blank
        EXPECT_EQ(r.bodyLength, 9);
        // The body keeps its %7E although the parameter taken from it is decoded to "~", so
        // decoding must not touch the body's own bytes.
        EXPECT_EQ(std::string(r.Body()), "z=1&w=%7E");   // zero-terminated
        // x and y from the query, then z and w from the body.
        ASSERT_EQ(r.parameters.size(), 4u);
        EXPECT_EQ(r.parameters[1].value, "A B");
        EXPECT_EQ(r.parameters[3].value, "~");
        // The length is 2 for the one character "~", so it must not be taken for the number of
        // characters.
        EXPECT_EQ(r.parameters[3].GetValueLength(), 2);
    }
}

TEST(RequestParser, TheParserStopsAtTheEndOfARequest)
{
    RequestParser parser;
    const std::string two = "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.0\r\n\r\n";
    size_t used = 0;
    ASSERT_EQ(parser.Feed(two.data(), two.size(), &used), RequestParser::Complete);
    // Only the 19 bytes of the first request are used; the caller has to offer the rest again.
    EXPECT_EQ(used, two.find("GET /b"));
    IServerRequest first;
    ASSERT_EQ(parser.Finish(&first), RequestParser::Complete);
    EXPECT_TRUE(first.IsHttp11());
    size_t more = 0;
    // The same parser takes the next request after Finish. Its version must start afresh, or the
    // HTTP/1.0 request below would pass as 1.1.
    ASSERT_EQ(parser.Feed(two.data() + used, two.size() - used, &more), RequestParser::Complete);
    IServerRequest second;
    ASSERT_EQ(parser.Finish(&second), RequestParser::Complete);
    EXPECT_EQ(second.url, "\\b");
    EXPECT_FALSE(second.IsHttp11());
}

TEST(RequestParser, ContinueComesBetweenHeadAndBody)
{
    RequestParser parser;
    const std::string head = "PUT /x.add HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n";
    size_t used = 0;
    ASSERT_EQ(parser.Feed(head.data(), head.size(), &used), RequestParser::SendContinue);
    EXPECT_EQ(used, head.size());
    // SendContinue is reported once. An empty feed then tells the caller how to go on: NeedMore
    // here, as 2 body bytes are due.
    ASSERT_EQ(parser.Feed(nullptr, 0, &used), RequestParser::NeedMore);
    ASSERT_EQ(parser.Feed("ok", 2, &used), RequestParser::Complete);
    IServerRequest r;
    ASSERT_EQ(parser.Finish(&r), RequestParser::Complete);
    EXPECT_EQ(r.bodyLength, 2);
    // Without a body the request is complete right after the interim answer.
    RequestParser bare;
    const std::string noBody = "GET / HTTP/1.1\r\nExpect: 100-continue\r\n\r\n";
    ASSERT_EQ(bare.Feed(noBody.data(), noBody.size(), &used), RequestParser::SendContinue);
    ASSERT_EQ(bare.Feed(nullptr, 0, &used), RequestParser::Complete);
}

TEST(RequestParser, VersionAsFarAsItWasRead)
{
    RequestParser parser;
    // The version line is good and the field after it is not, so the refusal can still be answered
    // as HTTP/1.1.
    const std::string bad = "GET / HTTP/1.1\r\nno colon\r\n";
    size_t used = 0;
    ASSERT_EQ(parser.Feed(bad.data(), bad.size(), &used), RequestParser::Refused);
    EXPECT_TRUE(parser.IsHttp11());
    EXPECT_EQ(parser.RefusalStatus(), 400);
    RequestParser early;
    const std::string line = std::string(2500, 'a');
    ASSERT_EQ(early.Feed(line.data(), line.size(), &used), RequestParser::Refused);
    // The longest line allowed, 1998 characters with CR LF, is 2000 bytes. The parser refuses at
    // that point and leaves the other 500 bytes unread.
    EXPECT_EQ(used, 2000u);
    EXPECT_FALSE(early.IsHttp11());
    EXPECT_EQ(early.RefusalText(), "Line too long: misformed request");
}

TEST(HttpText, MatchTokenFindsItemsOfAList)
{
    struct Case {
        const char* value;
        const char* token;
        int expected;
    };
    // Items are compared whole and without regard to case, after blanks, tabs and a pair of quotes
    // around them are taken off. So "closed" does not match "close", and a lone quote stays as it
    // is.
    const Case cases[] = {
        {"close", "close", 1},
        {" Keep-Alive , CLOSE ", "close", 1},
        {"keep-alive", "close", 0},
        {"closed", "close", 0},
        {"\"close\"", "close", 1},
        {"gzip,\tchunked", "chunked", 1},
        {"", "close", 0},
        {",,close,,", "close", 1},
        {"\"", "\"", 1},
        {"100-continue", "100-continue", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchToken(c.value, c.token), c.expected) << c.value;
}

TEST(HttpText, UrlDecodeAndFindParameter)
{
    struct Case {
        const char* in;
        bool plus;
        const char* out;
    };
    // An incomplete or wrong escape stays as it stands, and decoding runs once only: "%2541" gives
    // "%41", not "A".
    const Case cases[] = {
        {"a%41b", false, "aAb"}, {"a+b", false, "a+b"},         {"a+b", true, "a b"},
        {"%", false, "%"},       {"%4", false, "%4"},           {"%4g", false, "%4g"},
        {"%2541", false, "%41"}, {"%e9%E9", false, "\xE9\xE9"}, {"100%", true, "100%"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        UrlDecode(s, c.plus);
        EXPECT_EQ(s, c.out) << c.in;
        // The second form decodes in place in a writable buffer and returns the new length; both
        // forms must agree.
        std::string buffer = c.in;
        size_t n = UrlDecode(&buffer[0], c.plus);
        EXPECT_EQ(std::string(buffer.c_str(), n), c.out);
    }
    RequestFieldList list;
    ASSERT_EQ(ParseParameters("A=1&a=2&b", 9, list, 253, 100), 0);
    ASSERT_NE(FindParameter(list, "a", 1), nullptr);
    // Names match without regard to case and the index counts the matches from 0, so "A=1" is
    // match 0, "a=2" is match 1, and there is no match 2.
    EXPECT_EQ(FindParameter(list, "a", 1)->value, "2");
    EXPECT_EQ(FindParameter(list, "a", 2), nullptr);
    // A parameter without "=" is found, but its value is null, so callers must check both.
    EXPECT_EQ(FindParameter(list, "b", 0)->GetValue(), nullptr);
    EXPECT_EQ(FindParameter(list, "ab", 0), nullptr);
}

}   // namespace
