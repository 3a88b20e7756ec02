// Static files, templates and the url checks of the content folder.
#include "EngineFixture.h"

#include "TemplateMarkerScanner.h"

#include <filesystem>

namespace webtest {
namespace {

// The tests compare these stored answers with the raw answer, so a changed header or blank line
// fails just as a changed body does.
std::string Golden(const char* name)
{
    return ReadFile(TestDataPath(std::string("web/answers/") + name));
}

class FilesAndTemplates : public EngineTest {};

TEST_F(FilesAndTemplates, StaticFilesOfEveryContentType)
{
    // The body is a std::string because the gif contains zero bytes, where a comparison of C
    // strings would stop.
    struct Case {
        const char* url;
        const char* type;
        std::string body;
    };
    // Each url goes into the request line exactly as written here. A doubled backslash is one
    // backslash in the request, and the raw byte E9 and its escape %E9 must lead to the same file.
    const Case cases[] = {
        {"/hello.txt", "text/plain", "hello\r\n"},
        {"/pic.gif", "image/gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13)},
        {"/photo.jpg", "image/jpeg", std::string("\xFF\xD8\xFF\xE0jpeg", 8)},
        {"/page.htm", "text/html", "<p>htm</p>"},
        {"/page.html", "text/html", "<p>html</p>"},
        {"/doc.pdf", "application/octect-stream", "%PDF-1.4"},
        {"/noending", "application/octect-stream", "plain bytes"},
        {".add", "application/octect-stream", "dot add"},   // exactly ".add" is a file
        {"/sub/inner.htm", "text/html", "inner"},
        {"/sub\\inner.htm", "text/html", "inner"},
        {"/caf\xE9.htm", "text/html", "accent"},
        {"/caf%E9.htm", "text/html", "accent"},
        {"/big.bin", "application/octect-stream", std::string(100000, 'b')},
    };
    RawClient client(port);   // all on one kept-alive connection
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        client.Send(std::string("GET ") + c.url + " HTTP/1.1\r\n\r\n");
        Answer a = client.Read();
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.Header("Content-Type"), c.type);
        EXPECT_EQ(a.Header("Cache-Control"), "no-cache");
        // Since the next answer follows on the same connection, a body longer or shorter than
        // announced would also upset the case after it.
        EXPECT_EQ(a.body, c.body);
    }
    // The log shows the url with its slash turned into a backslash; the 7 bytes are "hello" with
    // CR and LF.
    EXPECT_TRUE(server->WaitForLog("sent URL \\hello.txt in type text/plain with 7 bytes"));
}

TEST_F(FilesAndTemplates, GoldenFileAnswersHeadAndMissingFiles)
{
    EXPECT_EQ(Ask("GET /hello.txt HTTP/1.1\r\n\r\n").raw, Golden("200-hello-txt.txt"));
    // HEAD: 200 with length 0 and no body; the connection goes on.
    RawClient client(port);
    // Both requests go out in one write, so the server has to keep the second one while it answers
    // the first, and a body sent for HEAD would get in the way of the GET answer.
    client.Send("HEAD /hello.txt HTTP/1.1\r\n\r\nGET /hello.txt HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.Read(5, true).raw, Golden("200-hello-txt-head.txt"));
    EXPECT_EQ(client.Read().raw, Golden("200-hello-txt.txt"));
    // A missing file: 404, and the connection ends even on HTTP/1.1.
    bool closed = false;
    Answer a = Ask("GET /missing.htm HTTP/1.1\r\n\r\n", &closed);
    EXPECT_EQ(a.raw, Golden("404-http11.txt"));
    EXPECT_TRUE(closed);
    EXPECT_EQ(Ask("GET /missing.htm HTTP/1.0\r\n\r\n").raw, Golden("404-http10.txt"));
    // A folder is not a file.
    EXPECT_EQ(Ask("GET /sub HTTP/1.1\r\n\r\n").status, 404);
    // ".add" urls go to the dynamic handler in any case; the base answers 404.
    EXPECT_EQ(Ask("GET /nothing.ADD HTTP/1.1\r\n\r\n").raw, Golden("404-http11.txt"));
    EXPECT_TRUE(server->WaitForLog("Not found URL \\nothing.ADD"));
}

TEST_F(FilesAndTemplates, PutIsRefusedOutsideAddUrls)
{
    bool closed = false;
    // The file exists, so the 403 comes from the method and not from the path.
    Answer a = Ask("PUT /hello.txt HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", &closed);
    EXPECT_EQ(a.raw, Golden("403-http11.txt"));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(server->WaitForLog("method PUT only allowed for .add requests"));
    // The lower-case method is not "PUT" and is served like GET.
    EXPECT_EQ(Ask("put /hello.txt HTTP/1.1\r\n\r\n").raw, Golden("200-hello-txt.txt"));
    // POST to a file is served as the file.
    EXPECT_EQ(Ask("POST /hello.txt HTTP/1.1\r\nContent-Length: 3\r\n\r\na=1").status, 200);
}

TEST_F(FilesAndTemplates, PathsThatTryToLeaveTheFolderAreRefused)
{
    // The list mixes plain and escaped forms: %2e is a dot, %5c a backslash, %2F a slash, %00 a
    // zero byte and %25 the percent sign itself. A check of the undecoded text would find no ".."
    // in "/%2e%2e/secret.txt". "/sub/%2E%2E%2Fhello.txt" would end at a file inside the folder and
    // is refused all the same, so the parent step itself is what counts.
    const char* attempts[] = {
        "/../secret.txt",
        "/..\\secret.txt",
        "/%2e%2e/secret.txt",
        "/sub/..%5c..%5csecret.txt",
        "/sub/%2E%2E%2Fhello.txt",
        "/C:/Windows/win.ini",
        "/%00hello.txt",
        "/hello.txt%0d%0aX:%20y",
        "/a%25b.htm",
        "/%80.htm",
        "/%BF.htm",
        "/con",
        "/CON.txt",
        "/sub/nul.htm",
        "/aux",
        "/com1.txt",
        "/LPT9",
        "/hello.txt.",
        "/sub./inner.htm",
        "/sub%20/inner.htm",
        "/hello.txt::$DATA",
        "/~root",
        "/page.htm?x=../../y",   // the query does not count, the path is fine: served
    };
    for (const char* url : attempts) {
        SCOPED_TRACE(url);
        // Only the url with a query is expected to succeed; a new entry containing a question mark
        // would be taken for a good one too.
        if (std::string(url).find('?') != std::string::npos) {
            EXPECT_EQ(Ask(std::string("GET ") + url + " HTTP/1.1\r\n\r\n").status, 200);
            continue;
        }
        bool closed = false;
        Answer a = Ask(std::string("GET ") + url + " HTTP/1.1\r\n\r\n", &closed);
        // Every refusal is the same stored answer, so it does not tell the client which rule was
        // broken; only the log does.
        EXPECT_EQ(a.raw, Golden("403-http11.txt"));
        EXPECT_TRUE(closed);
    }
    // The log is read once after the loop, so these two lines show that both kinds of refusal
    // occurred, not which url caused which.
    EXPECT_TRUE(server->WaitForLog("invalid chars in URL"));
    EXPECT_TRUE(server->WaitForLog("refused name in URL"));
}

#ifndef _WIN32
TEST_F(FilesAndTemplates, LinksOutOfTheFolderAreRefused)
{
    std::error_code ec;
    std::filesystem::create_symlink(outside.path / "secret.txt", content.path / "link.txt", ec);
    // A link to a folder is tried as well as one to a file, since in "/out/secret.txt" the last
    // part of the path is no link itself.
    std::filesystem::create_directory_symlink(outside.path, content.path / "out", ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(Ask("GET /link.txt HTTP/1.1\r\n\r\n").status, 403);
    EXPECT_EQ(Ask("GET /out/secret.txt HTTP/1.1\r\n\r\n").status, 403);
    // Nothing exists under this name behind the link, so the answer is 404 and not 403.
    EXPECT_EQ(Ask("GET /out/none.txt HTTP/1.1\r\n\r\n").status, 404);
    EXPECT_TRUE(server->WaitForLog("leads outside the content folder"));
    // A link that stays inside is served.
    std::filesystem::create_symlink(content.path / "hello.txt", content.path / "inside.txt", ec);
    EXPECT_EQ(Ask("GET /inside.txt HTTP/1.1\r\n\r\n").body, "hello\r\n");
}
#endif

TEST_F(FilesAndTemplates, TemplatesKeepTheMarkerAndAppendTheTagText)
{
    struct Case {
        const char* url;
        std::string body;
    };
    // In the split case 2995 letters come first, so a block of 3000 bytes ends after "<!--@",
    // between the two at signs. The name of 399 characters is still replaced, giving 394 capitals
    // after the marker, while the one of 400 stays plain text. The parameter decodes to <b>"x" and
    // has to come back escaped.
    const Case cases[] = {
        {"/tpl.xtm", "<p><!--@@Upperabc@@-->ABC</p>"},
        {"/UPPER.XTM", "<!--@@Upperx@@-->X"},   // a template in any case, never its source
        {"/empty.xtm", ""},
        {"/unknown.xtm", "[<!--@@Nothing@@--><b>Replacetag not known!</b>]"},
        {"/oneat.xtm", "<!--@Upperz@-->"},   // one at sign each side is no marker
        {"/split.xtm", std::string(2995, 'x') + "<!--@@Upperq@@-->Qy"},
        {"/name399.xtm", "<!--@@Upper" + std::string(394, 'n') + "@@-->" + std::string(394, 'N')},
        {"/name400.xtm", "<!--@@Upper" + std::string(395, 'n') + "@@-->"},
        {"/param.xtm?name=%3Cb%3E%22x%22", "<!--@@Paramname@@-->&lt;b&gt;&quot;x&quot;"},
    };
    RawClient client(port);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        client.Send(std::string("GET ") + c.url + " HTTP/1.1\r\n\r\n");
        Answer a = client.Read();
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.Header("Content-Type"), "text/html");
        // The length counts the finished page, not the file: for /tpl.xtm that is 3 for the
        // opening p, 19 for the marker, 3 for "ABC" and 4 for the closing p, together 29.
        EXPECT_EQ(a.Header("Content-Length"), std::to_string(c.body.size()));
        EXPECT_EQ(a.body, c.body);
    }
    // HEAD of a template: length 0, no body.
    client.Send("HEAD /tpl.xtm HTTP/1.1\r\n\r\n");
    Answer head = client.Read(5, true);
    EXPECT_EQ(head.Header("Content-Length"), "0");
    // Nothing may follow the HEAD answer, and the connection has to stay open.
    EXPECT_FALSE(client.ClosedByServer(1));
}

TEST_F(FilesAndTemplates, TagThatAnswersItselfEndsThePage)
{
    bool closed = false;
    Answer a = Ask("GET /redirect.xtm HTTP/1.1\r\n\r\n", &closed);
    // The page has an "a" before the marker, so a 302 is possible only if the status was not sent
    // before the tag ran.
    EXPECT_EQ(a.status, 302);
    EXPECT_EQ(a.Header("Location"), "/elsewhere.htm");
    EXPECT_TRUE(closed);
}

TEST(TemplateMarkerScanner, MarkersAcrossEveryBlockBoundary)
{
    const std::string page = "ab<!--@@One@@-->cd<<!--@@Two@@--><!--@@@@-->e<!--@@x@y@@-->";
    // Each split leaves two non-empty blocks and uses a new scanner, so no state is left over from
    // the split before.
    for (size_t split = 1; split < page.size(); ++split) {
        TemplateMarkerScanner scanner;
        std::string out;
        std::vector<std::string> tags;
        auto copy = [&](const char* b, size_t n) { out.append(b, n); };
        // The name is added to the output as well as to the list, which also proves that a
        // marker's bytes were copied before its tag was called. Returning true lets the scan go
        // on.
        auto tag = [&](const std::string& name) {
            tags.push_back(name);
            out += "[" + name + "]";
            return true;
        };
        scanner.Scan(page.data(), split, copy, tag);
        // The same scanner takes the second block, because a marker cut by the split is completed
        // only from the state kept by the first call.
        scanner.Scan(page.data() + split, page.size() - split, copy, tag);
        // "<<" does not start a marker at its second "<"; an empty name is a marker; "x@y" is not.
        EXPECT_EQ(tags, (std::vector<std::string>{"One", ""})) << split;
        // Apart from the inserted names in brackets the output is the page itself, so no byte was
        // lost or copied twice at the split, not even those of markers that were dropped.
        EXPECT_EQ(out, "ab<!--@@One@@-->[One]cd<<!--@@Two@@--><!--@@@@-->[]e<!--@@x@y@@-->") << split;
    }
}

}   // namespace
}   // namespace webtest
