/*
 * Gives each test its own files and its own server. For every test gtest builds a new fixture
 * object, whose SetUp writes the files, starts the server and stores the port that Ask then
 * connects to. A derived fixture adjusts the server in Configure, which runs before the start. One
 * file goes to a second folder, so that tests can try to reach something the server must not
 * deliver.
 */
#pragma once
// A running TestServer on a free loopback port with a content folder made for the test.
#include "WebTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace webtest {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeContent();
        server = std::make_unique<TestServer>();
        server->contentFolder = content.path.string();
        Configure(*server);
        // On a failed start this leaves SetUp; gtest then skips the test body but still calls
        // TearDown.
        ASSERT_TRUE(server->StartAndWait(waitForTls));
        port = server->GetListeningPort(0);
    }
    void TearDown() override { server.reset(); }

    virtual void Configure(TestServer&) {}

    void MakeContent()
    {
        auto& root = content.path;
        WriteFile(root / "hello.txt", "hello\r\n");
        // The length is given because the data contains zero bytes, at which a plain literal would
        // end.
        WriteFile(root / "pic.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13));
        WriteFile(root / "photo.jpg", std::string("\xFF\xD8\xFF\xE0jpeg", 8));
        WriteFile(root / "page.htm", "<p>htm</p>");
        WriteFile(root / "page.html", "<p>html</p>");
        WriteFile(root / "doc.pdf", "%PDF-1.4");
        WriteFile(root / "noending", "plain bytes");
        WriteFile(root / ".add", "dot add");
        WriteFile(root / "caf\xE9.htm", "accent");
        WriteFile(root / "sub" / "inner.htm", "inner");
        WriteFile(root / "tpl.xtm", "<p><!--@@Upperabc@@--></p>");
        WriteFile(root / "UPPER.XTM", "<!--@@Upperx@@-->");
        WriteFile(root / "empty.xtm", "");
        WriteFile(root / "unknown.xtm", "[<!--@@Nothing@@-->]");
        WriteFile(root / "oneat.xtm", "<!--@Upperz@-->");
        WriteFile(root / "redirect.xtm", "a<!--@@Redirect@@-->b");
        WriteFile(root / "param.xtm", "<!--@@Paramname@@-->");
        WriteFile(root / "big.bin", std::string(100000, 'b'));
        // A marker across the boundary of the 3000-byte read blocks.
        WriteFile(root / "split.xtm", std::string(2995, 'x') + "<!--@@Upperq@@-->" + "y");
        // "Upper" and 394 letters make a name of 399 characters, the scanner's limit; the next
        // file's name has 400.
        WriteFile(root / "name399.xtm", "<!--@@Upper" + std::string(394, 'n') + "@@-->");
        WriteFile(root / "name400.xtm", "<!--@@Upper" + std::string(395, 'n') + "@@-->");
        WriteFile(outside.path / "secret.txt", "secret");
    }

    // Sends the bytes on a new connection and reads one answer.
    Answer Ask(const std::string& request, bool* closed = nullptr)
    {
        RawClient client(port);
        EXPECT_TRUE(client.connected);
        client.Send(request);
        Answer a = client.Read();
        if (closed)
            *closed = client.ClosedByServer(5);
        return a;
    }

    // SetUp reads this, so a derived fixture has to change it earlier, for example in its
    // constructor.
    bool waitForTls = true;
    TempFolder content;
    TempFolder outside;
    std::unique_ptr<TestServer> server;
    int port = 0;
};

}   // namespace webtest
