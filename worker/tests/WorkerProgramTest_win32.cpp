// TidoraWorker.exe under Wine: the program mode (/r) serving files and templates over HTTP and
// HTTPS and ending on /e, its reload by SM_RELOAD and its tray menu; the settings sheet (/c)
// driven by messages, stored and reloading a running worker; the certificate import; the
// service through the service control manager (install with and without dependencies and
// account, start, reload by control 166, stop, delete). Every case runs a copy of the program
// in a scratch folder with its own "qu.ini" and data folder, as instance 8.
#include "DesktopTest_win32.h"
#include "SysSslSocket.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"
#include "OmbraLogin.h"
#include "WorkerContext.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace desktop;

// Each test runs a copy of the worker program as a separate process and looks at it from outside:
// through sockets, window messages, its log file, the service manager and the settings it leaves
// behind. The fixture prepares the folder, the ini file and two ports, and writes settings through
// a WorkerContext inside the test process. A running worker notices such settings when it reloads,
// so tests store first and then start or reload. Start puts the instance number in front of the
// arguments, and TearDown ends a worker that still runs before the folder is deleted.
constexpr int kInstance = 8;
// The number at the end is the instance, so it has to change together with kInstance. The registry
// path and the net.exe command further down spell the name out again.
const char* const kServiceName = "Tidora Mail Internet 8";
const char* const kSheetTitle = "Settings Tidora worker process";

std::string TestData(const std::string& relative)
{
    return WindowsPath(std::string(TIDORA_TESTDATA) + "/" + relative);
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One GET on a new connection (TLS checked against the test root); the status, 0 when none.
int Get(int port, const std::string& url, int tls, std::string* body = nullptr)
{
    // The same socket class does both jobs: with tls = 0 it talks plain HTTP and needs no trust
    // file.
    SysSslSocket s(tls);
    if (tls)
        s.SetTrustFile(TestData("net/ca.pem").c_str());
    if (s.ConnectTo("127.0.0.1", port, 5) != 0)
        return 0;
    // With HTTP/1.0 and no keep-alive the server closes the connection after its answer. That
    // close ends the read loop below, so the length need not be known.
    std::string request = "GET " + url + " HTTP/1.0\r\n\r\n";
    s.Write(request.data(), int(request.size()));
    std::string got;
    char buffer[4096];
    int n = 0;
    while (s.Read(buffer, sizeof buffer, &n, 20) == 0)
        got.append(buffer, size_t(n));
    size_t head = got.find("\r\n\r\n");
    // The body begins four characters after the start of the blank line; an answer without a
    // complete header gives an empty body.
    if (body)
        *body = head == std::string::npos ? std::string() : got.substr(head + 4);
    // "HTTP/1.x " is nine characters long, so the number starts at position 9.
    return got.size() > 12 ? atoi(got.c_str() + 9) : 0;
}

// The Linux curl of this machine, started through Wine's start /unix (which does not wait for
// it): what it fetched from the url once that equals `expected`, else what it wrote (and its
// error text) after 20 s. TLS is checked against the test root.
bool HaveUnixCurl()
{
    // Looks through the drive Z:, where Wine shows the Unix root. Callers skip their curl checks
    // when the file is not there.
    return GetFileAttributesA("Z:\\usr\\bin\\curl") != INVALID_FILE_ATTRIBUTES;
}

std::string UnixCurl(const std::string& url, const std::string& expected, const std::string& folder)
{
    static int calls = 0;
    // The process id and a counter make the name new for each call, so an older result cannot be
    // mistaken for this one.
    std::string out =
        "/tmp/tidora-worker-curl-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++calls) + ".txt";
    std::string err = out + ".err";
    Process curl;
    // start.exe comes back without waiting for curl, so the result has to be picked up from the
    // output file.
    std::string line = "start.exe /unix /usr/bin/curl -s -S --max-time 10 --cacert " + std::string(TIDORA_TESTDATA) +
                       "/net/ca.pem -o " + out + " --stderr " + err + " " + url;
    if (!curl.Start(line, folder))
        return "(start failed)";
    std::string text;
    // 200 rounds of 100 ms are 20 s, twice the 10 s that curl allows itself. A file that is still
    // half written does not equal `expected` and is read again.
    for (int i = 0; i < 200; ++i) {
        text = ReadText(WindowsPath(out));
        if (text == expected)
            break;
        Sleep(100);
    }
    // On a mismatch curl's error text is added, so that the failed assertion shows the reason.
    if (text != expected)
        text += ReadText(WindowsPath(err));
    DeleteFileA(WindowsPath(out).c_str());
    DeleteFileA(WindowsPath(err).c_str());
    return text;
}

// Waits (up to 30 s) until the port answers the url with 200.
bool Serves(int port, const std::string& url = "/hello.htm", int tls = 0)
{
    // 150 rounds with 200 ms of sleep make 30 s; the time spent in the requests comes on top.
    for (int i = 0; i < 150; ++i) {
        if (Get(port, url, tls) == 200)
            return true;
        Sleep(200);
    }
    return false;
}

bool Refused(int port)
{
    SysSocket s;
    // Any failure to connect within 2 s counts, so a port that does not answer is taken as refused
    // too.
    return s.ConnectTo("127.0.0.1", port, 2) != 0;
}

// The fixture of all tests in this file. SetUp builds the folder and stores the settings, and each
// test decides how the program is started.
class WorkerProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = TempFolder("tidora_worker_", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        exe = folder + "\\TidoraWorker.exe";
        ASSERT_TRUE(CopyFileA(WindowsPath(TIDORA_WORKER_EXE).c_str(), exe.c_str(), FALSE));
        CreateDirectoryA((folder + "\\data").c_str(), nullptr);
        CreateDirectoryA((folder + "\\web").c_str(), nullptr);
        WriteText(folder + "\\web\\hello.htm", "<p>hello</p>");
        WriteText(folder + "\\web\\page.xtm", "<p><!--@@Anything@@--></p>");
        WriteText(folder + "\\web\\date.xtm", "[<!--@@CurrentDate@@-->][<!--@@EditErrorText@@-->]");
        // An appointment's edit page and a day's grid whose links open it.
        WriteText(
            folder + "\\web\\termin.xtm",
            "<!--@@ProcessFormParameters@@-->[<!--@@EditErrorText@@-->]"
            "<!--@@EditTerminForm#/termin.xtm#/savetermin.add?JumpToOk=/grid.xtm&JumpToError=/termin.xtm"
            "#/canceledit.add?JumpTo=/grid.xtm#/deletetermin.add?JumpToOk=/grid.xtm&JumpToError=/termin.xtm@@-->");
        WriteText(folder + "\\web\\grid.xtm", "<!--@@Appointments#termin.xtm#0@@-->");
        ini = folder + "\\qu.ini";
        // The fixed number 0 makes the settings whose keys end in "Platz0" the ones that this
        // worker reads.
        WriteText(ini, "[Allgemein]\r\nUnserPlatz=0\r\n[Pfade]\r\nDaten=" + folder + "\\data\r\n");
        // The ports are chosen for each test and stored as settings, so the test knows them before
        // the worker runs.
        port = FreePort();
        tlsPort = FreePort();
        // Store comes last because it opens the data folder through the ini file written above.
        Store({{"TDWStartIServerPlatz0", "Ja"},
               {"TDWIServerPortPlatz0", std::to_string(port)},
               {"TDWIServerSslModePlatz0", "2"},
               {"TDWIServerSslPortPlatz0", std::to_string(tlsPort)},
               {"TDWIServerCertNamePlatz0", TestData("net/server.pem")},
               {"TDWIServerContentPathPlatz0", folder + "\\web"},
               {"TDWIServerListenAddressPlatz0", "127.0.0.1"},
               {"TDWLogDirPlatz0", folder + "\\Log"},
               {"TDWLogWhatToFilePlatz0", "Information1"},
               {"TDWTrayIconPlatz0", "Nein"}});
    }
    void TearDown() override
    {
        // Windows does not delete the file of a running program, so a worker left over by a failed
        // test is ended first.
        RunTool("/e /x");
        // With the error code, a file that cannot be deleted does not turn into an exception here.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Settings written into the data folder (no worker may run its own transaction meanwhile).
    void Store(const std::map<std::string, std::string>& values)
    {
        // This context is never started, so it opens no port; it serves to write the settings.
        WorkerContext c(0, 0);
        // A failed ASSERT leaves just this function. The test is marked as failed, but the caller
        // goes on.
        ASSERT_EQ(c.InitFramework(ini.c_str()), 0);
        for (const auto& [key, value] : values)
            ASSERT_EQ(c.GetKalender()->SetSetting(key.c_str(), value.c_str()), 0) << key;
        c.Shutdown();
    }
    // Returns the values as they are stored. A protected password therefore comes back in its
    // protected form; ReadSettings below gives the plain one.
    std::map<std::string, std::string> Read(const std::vector<std::string>& keys)
    {
        std::map<std::string, std::string> values;
        WorkerContext c(0, 0);
        EXPECT_EQ(c.InitFramework(ini.c_str()), 0);
        for (const std::string& key : keys)
            values[key] = c.GetKalender()->GetSetting(key.c_str()).GetS();
        c.Shutdown();
        return values;
    }
    // Goes through the worker's own reading of the settings, and the copy is taken before the
    // context shuts down.
    WorkerSettings ReadSettings()
    {
        WorkerContext c(0, 0);
        EXPECT_EQ(c.InitFramework(ini.c_str()), 0);
        c.ReadSettings();
        WorkerSettings s = c.settings;
        c.Shutdown();
        return s;
    }
    // The last character of the extension is the instance number: instance 8 writes "TDWLog0.Lo8",
    // where instance 0 writes "TDWLog0.Log".
    std::string Log() { return ReadText(folder + "\\Log\\TDWLog0.Lo8"); }

    bool Start(Process& p, const std::string& arguments)
    {
        // The path is quoted because it may contain blanks. For "/r" the arguments become "/8 /r".
        return p.Start("\"" + exe + "\" /" + std::to_string(kInstance) + " " + arguments, folder);
    }
    DWORD RunTool(const std::string& arguments)
    {
        Process p;
        // A program that could not be started gives DWORD(-1), so it cannot pass for the exit code
        // 0 that the tests expect.
        if (!Start(p, arguments))
            return DWORD(-1);
        return p.Wait(30000);
    }

    std::string folder, exe, ini;
    int port = 0, tlsPort = 0;
};

TEST_F(WorkerProgram, ProgramModeServesOverHttpAndHttpsAndEndsOnTheEndSwitch)
{
    Process worker;
    ASSERT_TRUE(Start(worker, "/r"));
    // The window can be there before the server listens, so the ports are waited for separately.
    ASSERT_NE(WaitForWindow(worker, "TidoraWorkerMain", "TidoraWorkerMain"), nullptr);
    ASSERT_TRUE(Serves(port));
    ASSERT_TRUE(Serves(tlsPort, "/hello.htm", 1));   // the TLS listener may start a moment later
    std::string body;
    EXPECT_EQ(Get(tlsPort, "/hello.htm", 1, &body), 200);
    EXPECT_EQ(body, "<p>hello</p>");
    EXPECT_EQ(Get(port, "/page.xtm", 0, &body), 200);
    // The unknown tag stays in the page as an HTML comment, and the message is put right behind
    // it.
    EXPECT_EQ(body, "<p><!--@@Anything@@--><b>Replacetag not known!</b></p>");
    EXPECT_EQ(Get(port, "/tidoralogin.add", 0), 404) << "a login without name and password";
    // The browser's actions and tags: a refused login gets its page, an action without a login
    // only its redirect, the date tag nothing.
    EXPECT_EQ(Get(port, "/dologin.add?Name=nobody&Pwd=x&InvalidLogin=/hello.htm", 0, &body), 200);
    EXPECT_EQ(body, "<p>hello</p>");
    EXPECT_EQ(Get(port, "/changedate.add?ChangeDate=TODAY&JumpTo=/hello.htm", 0, &body), 302);
    // The target is checked in the body of the redirect, which holds a link to it.
    EXPECT_NE(body.find("HREF=\"/hello.htm\""), std::string::npos) << body;
    EXPECT_EQ(Get(port, "/date.xtm", 0, &body), 200);
    // Both tags stay in the page. Nothing follows the first one, and the second one is followed by
    // the text about the missing login.
    EXPECT_EQ(body, "[<!--@@CurrentDate@@-->][<!--@@EditErrorText@@-->You are no longer logged in. Please <a "
                    "href=\"/logintidora.htm\" target=\"_top\">log in again</a>.<p>]");
    // The client interface answers in the worker itself, over both ports.
    EXPECT_EQ(Get(tlsPort, "/tidoragetunique.add", 1, &body), 200);
    EXPECT_EQ(Get(port, "/TidoraGetKals.add", 0), 200);
    EXPECT_EQ(Get(port, "/tidoragetkalright.add?Kal=1", 0), 403) << "a request that needs a login";
    // The browser's edit actions answer in the worker: without a login only their redirect.
    EXPECT_EQ(Get(port, "/savetermin.add?TerminId=1&JumpToOk=/ok.htm&JumpToError=/hello.htm", 0, &body), 302);
    // Without a login the action jumps to its JumpToError page, not to JumpToOk.
    EXPECT_NE(body.find("HREF=\"/hello.htm\""), std::string::npos) << body;
    EXPECT_EQ(Get(port, "/createnewtermin.add?TimeValue=600", 0, &body), 302);
    // The request names no page to jump to, so the redirect goes to a fixed page name that says
    // so.
    EXPECT_NE(body.find("HREF=\"/NoUrlGivenForJumpTo.htm\""), std::string::npos) << body;
    // curl checks the configured certificate against the test root.
    if (HaveUnixCurl()) {
        const std::string page = "<p><!--@@Anything@@--><b>Replacetag not known!</b></p>";
        std::string https = "https://localhost:" + std::to_string(tlsPort);
        EXPECT_EQ(UnixCurl(https + "/hello.htm", "<p>hello</p>", folder), "<p>hello</p>");
        EXPECT_EQ(UnixCurl(https + "/page.xtm", page, folder), page);
    }

    // "/e /x": the program ends, which is success although no service is installed.
    EXPECT_EQ(RunTool("/e /x"), 0u);
    // The tool and the worker are two processes, so the worker's own end is awaited before the
    // port is tested and the log is read.
    EXPECT_EQ(worker.Wait(30000), 0u);
    EXPECT_TRUE(Refused(port));
    std::string log = Log();
    EXPECT_NE(log.find(") I: Server running"), std::string::npos) << log;
    EXPECT_NE(log.find(") I: Ssl Server running"), std::string::npos) << log;
    EXPECT_NE(log.find(") I: 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find(") I: Server stopped"), std::string::npos) << log;
}

// One request on a new connection as a browser sends it (Host, the session cookie, a form
// body); the whole answer.
std::string Ask(int port, const std::string& method, const std::string& url, const std::string& cookie,
                const std::string& body = "", const std::string& extra = "")
{
    SysSslSocket s(0);
    if (s.ConnectTo("127.0.0.1", port, 5) != 0)
        return {};
    // Content-Length is sent for an empty body as well, as 0. `extra` stands right before the
    // blank line, so each header in it has to end with its own line break.
    std::string request = method + " " + url + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                          (cookie.empty() ? "" : "Cookie: TidoraSession=" + cookie + "\r\n") + extra + "\r\n" + body;
    s.Write(request.data(), int(request.size()));
    std::string got;
    char buffer[4096];
    int n = 0;
    while (s.Read(buffer, sizeof buffer, &n, 20) == 0)
        got.append(buffer, size_t(n));
    return got;
}

std::string HeaderOf(const std::string& answer, const std::string& name)
{
    // The line break in front keeps the name from matching inside another header's text. Upper and
    // lower case have to agree, and a missing header gives an empty string.
    size_t at = answer.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return {};
    // Skips the name and four more characters: the line break before it and the ": " behind it.
    at += name.size() + 4;
    return answer.substr(at, answer.find("\r\n", at) - at);
}

// The browser interface in the worker itself: a login with the web right, date changes, the
// stored view settings, a refused login and an action from another site's page.
TEST_F(WorkerProgram, ProgramModeServesTheBrowserToALogin)
{
    // Both ids are needed after the block: the calendar's for the requests, the login's for the
    // keys of the stored view settings.
    int32_t kal = 0, login = 0;
    {
        WorkerContext c(0, 0);
        ASSERT_EQ(c.InitFramework(ini.c_str()), 0);
        OmbraKalender* k = c.GetKalender();
        OmbraBenutzer cal;
        // The calendar gets its id before it is saved, because the login's right below refers to
        // that id.
        cal.SetId(k->GetNextId(1));
        cal.SetText("Office");
        ASSERT_EQ(k->SaveBenutzer(&cal), 0);
        kal = cal.GetId();
        OmbraLogin l(k->GetFileSet(), OmbraKalender::NextId(k->GetFileSet(), 1));
        l.SetName("anna");
        ASSERT_EQ(l.SetPassWort("anna-pw"), 0);
        l.SetKalRecht(kal, KalRechtAll);
        // SetKalRecht gives the right to the one calendar, SetRechte the login's general right to
        // use the web.
        l.SetRechte(KalLoginRechtWeb);
        ASSERT_EQ(l.Save(k->GetFileSet()), 0);
        login = l.GetId();
        c.Shutdown();
    }
    // The block above has closed its context by now, so the worker opens a data folder that nobody
    // else is writing to.
    Process worker;
    ASSERT_TRUE(Start(worker, "/r"));
    ASSERT_TRUE(Serves(port));

    std::string refused = Ask(port, "POST", "/dologin.add", "", "Name=anna&Pwd=wrong&InvalidLogin=/hello.htm");
    // A refused login is answered with the InvalidLogin page itself and status 200, not with a
    // redirect. The three digits of the status start at position 9.
    EXPECT_EQ(refused.substr(9, 3), "200") << refused;
    EXPECT_NE(refused.find("<p>hello</p>"), std::string::npos) << refused;

    std::string answer = Ask(port, "POST", "/dologin.add", "", "Name=anna&Pwd=anna-pw&SuccessLogin=/date.xtm");
    EXPECT_EQ(HeaderOf(answer, "Location"), "/date.xtm") << answer;
    std::string cookie = HeaderOf(answer, "Set-Cookie");
    // 14 is the length of "TidoraSession="; the value ends before the first semicolon, where the
    // cookie's attributes begin.
    cookie = cookie.substr(14, cookie.find(';') - 14);
    ASSERT_FALSE(cookie.empty()) << answer;

    // Each step starts from the date that the step before left. One month after 31 January 2008 is
    // 29 February, as the day is cut to the length of the month. 600 months would be 50 years and
    // leave the date as it was, and 31 February does not exist, so the page still shows the 29th.
    struct Step {
        const char* value;
        const char* shown;
    } steps[] = {
        {"Date31.01.2008", "Thursday 31 January 2008 Week 5"},
        {"MONTH1", "Friday 29 February 2008 Week 9"},
        {"MONTH600", "Friday 29 February 2008 Week 9"},
        {"Date31.02.2008", "Friday 29 February 2008 Week 9"},
    };
    for (const Step& st : steps) {
        answer = Ask(port, "GET", std::string("/changedate.add?ChangeDate=") + st.value + "&JumpTo=/date.xtm", cookie);
        EXPECT_EQ(HeaderOf(answer, "Location"), "/date.xtm") << answer;
        // The new date is read with a second request, so it must have been kept for the session
        // that the cookie names.
        answer = Ask(port, "GET", "/date.xtm", cookie);
        EXPECT_NE(answer.find(std::string("[<!--@@CurrentDate@@-->") + st.shown + "]"), std::string::npos)
            << st.value << "\n"
            << answer;
    }

    // The cookie is valid here; the Origin header of another site alone makes the difference to
    // the request that follows.
    std::string evil = Ask(port, "POST", "/setsettings.add", cookie, "CalWidth=777&JumpTo=/date.xtm",
                           "Origin: http://evil.example\r\n");
    EXPECT_EQ(evil.substr(9, 3), "403") << evil;
    answer =
        Ask(port, "POST", "/setsettings.add", cookie, "EntryHeight=5&StartTime=9:00&EndTime=8:00&JumpTo=/date.xtm");
    EXPECT_EQ(HeaderOf(answer, "Location"), "/date.xtm") << answer;
    // An appointment created, filled in and saved through the edit actions, shown on the day's
    // grid and read back into its form (the current date is 29 February 2008 by now, the day
    // shown from 9:00 to 9:30).
    answer = Ask(port, "POST", "/createnewtermin.add", cookie,
                 "Date=29.02.2008&TimeValue=540&KalId=" + std::to_string(kal) + "&JumpTo=/termin.xtm");
    EXPECT_EQ(HeaderOf(answer, "Location"), "/termin.xtm") << answer;
    answer = Ask(port, "GET", "/termin.xtm", cookie);
    std::smatch ids;
    // The form carries the ids of the calendar and of the new appointment, which the save has to
    // send back. The pattern allows a minus sign.
    ASSERT_TRUE(std::regex_search(answer, ids, std::regex("TerminKalId=(-?[0-9]+)&TerminId=(-?[0-9]+)"))) << answer;
    answer = Ask(port, "POST", "/savetermin.add?JumpToOk=/grid.xtm&JumpToError=/termin.xtm", cookie,
                 "TerminKalId=" + ids[1].str() + "&TerminId=" + ids[2].str() +
                     "&TerminText=Budget%20talk&TerminDatum=2/29/2008&TerminStart=9:00%20AM&TerminEnd=9:20%20AM");
    EXPECT_EQ(HeaderOf(answer, "Location"), "/grid.xtm") << answer;
    answer = Ask(port, "GET", "/grid.xtm", cookie);
    std::smatch link;
    // The dots are escaped so that they match just themselves. The link has to carry the day shown
    // and the page that was given to the Appointments tag.
    ASSERT_TRUE(std::regex_search(
        answer, link,
        std::regex("EditTermin\\.add\\?TerminId=[0-9]+&KalId=[0-9]+&TerminDate=29\\.02\\.2008&JumpTo=termin\\.xtm")))
        << answer;
    EXPECT_NE(answer.find("09:00 AM-09:20 AM Budget talk"), std::string::npos) << answer;
    // The link in the page is relative, so the slash is added here. Its JumpTo value comes back
    // unchanged as the target, also without a slash.
    answer = Ask(port, "GET", "/" + link.str(), cookie);
    EXPECT_EQ(HeaderOf(answer, "Location"), "termin.xtm") << answer;
    answer = Ask(port, "GET", "/termin.xtm", cookie);
    EXPECT_NE(answer.find(">\nBudget talk</textarea>"), std::string::npos) << answer;
    EXPECT_NE(answer.find("value=\"09:00 AM\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("value=\"09:20 AM\""), std::string::npos) << answer;
    // The closing bracket right behind the tag means that no error text was put in.
    EXPECT_NE(answer.find("[<!--@@EditErrorText@@-->]"), std::string::npos) << "no edit error\n" << answer;

    answer = Ask(port, "GET", "/dologout.add?JumpTo=/hello.htm", cookie);
    EXPECT_EQ(HeaderOf(answer, "Location"), "/hello.htm") << answer;
    // The old cookie is sent on purpose: the session has to be over on the server, not just
    // forgotten by the browser.
    answer = Ask(port, "GET", "/date.xtm", cookie);
    EXPECT_NE(answer.find("You are no longer logged in."), std::string::npos) << answer;

    // The worker is ended before the settings are read from its data folder.
    EXPECT_EQ(RunTool("/e /x"), 0u);
    EXPECT_EQ(worker.Wait(30000), 0u);
    std::string id = std::to_string(login);
    auto stored = Read({"WebCalWidthLogin" + id, "WebStartTimeLogin" + id, "WebEndTimeLogin" + id,
                        "WebTaskBitmLogin" + id, "WebShowCal0Login" + id});
    EXPECT_EQ(stored["WebStartTimeLogin" + id], "540");
    EXPECT_EQ(stored["WebEndTimeLogin" + id], "570");
    // 300 is what the setting holds without the refused post, which asked for 777.
    EXPECT_EQ(stored["WebCalWidthLogin" + id], "300") << "the post from another site's page changed nothing";
    EXPECT_EQ(stored["WebTaskBitmLogin" + id], "-");
    EXPECT_EQ(stored["WebShowCal0Login" + id], std::to_string(kal));
}

TEST_F(WorkerProgram, ProgramModeReloadsWithTheStoredPort)
{
    Process worker;
    ASSERT_TRUE(Start(worker, "/r"));
    HWND main = WaitForWindow(worker, "TidoraWorkerMain", "TidoraWorkerMain");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Serves(port));
    int second = FreePort();
    // The running worker goes on serving its old port; the new value takes effect with the reload
    // message.
    Store({{"TDWIServerPortPlatz0", std::to_string(second)}});
    PostMessageA(main, 1691, 0, 0);   // SM_RELOAD
    // Serves waits until the reload is done, so it has to come before the test that the old port
    // is closed.
    EXPECT_TRUE(Serves(second));
    EXPECT_TRUE(Refused(port));
    PostMessageA(main, 1692, 0, 0);   // SM_END
    EXPECT_EQ(worker.Wait(30000), 0u);
}

// The icon's menu: its first item opens the settings sheet, its last one ends the program.
TEST_F(WorkerProgram, TrayMenuHasSettingsAndEnd)
{
    // SetUp stores "Nein" for the icon, so this test has to switch it on before the worker starts.
    Store({{"TDWTrayIconPlatz0", "Ja"}});
    Process worker;
    ASSERT_TRUE(Start(worker, "/r"));
    HWND main = WaitForWindow(worker, "TidoraWorkerMain", "TidoraWorkerMain");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Serves(port));
    auto openMenu = [&] {
        // Sends what the shell would send for a click on the icon, so no mouse is needed.
        PostMessageA(main, 1690, 1, WM_RBUTTONUP);   // the icon's callback, right button up
        // "#32768" is the window class of Windows' own popup menus.
        HWND menu = WaitForWindow(worker, "#32768", nullptr);
        return menu && WaitUntilShown(menu) ? menu : nullptr;
    };
    HWND menu = openMenu();
    ASSERT_NE(menu, nullptr);
    PauseForScreenshot("tray menu");
    PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);   // down from no selection: the first item
    PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
    // The sheet runs inside the worker, so it is looked for among that process's windows.
    HWND sheet = WaitForWindow(worker, nullptr, kSheetTitle);
    ASSERT_NE(sheet, nullptr) << "the first item is Settings";
    ASSERT_TRUE(WaitUntilShown(sheet));
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    // Waits up to 10 s for the sheet to be gone. Closing it makes the worker reload, so the port
    // is waited for again before the menu is opened a second time.
    for (int i = 0; i < 100 && IsWindow(sheet); ++i)
        Sleep(100);
    ASSERT_TRUE(Serves(port));

    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    PostMessageA(menu, WM_KEYDOWN, VK_UP, 0);   // up from no selection: the last item, End
    PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(worker.Wait(30000), 0u);
    EXPECT_TRUE(Refused(port));
}

TEST_F(WorkerProgram, SettingsFromTheTrayMenuReloadAfterTheSheetCloses)
{
    Process worker;
    ASSERT_TRUE(Start(worker, "/r"));
    HWND main = WaitForWindow(worker, "TidoraWorkerMain", "TidoraWorkerMain");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Serves(port));
    // The command that the menu item would send, given directly to the main window.
    PostMessageA(main, WM_COMMAND, 6000, 0);
    HWND sheet = WaitForWindow(worker, nullptr, kSheetTitle);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(WaitUntilShown(sheet));
    int second = FreePort();
    // The sheet is cancelled below and stores nothing itself, so the new port can come just from
    // this write and be noticed just by a reload.
    Store({{"TDWIServerPortPlatz0", std::to_string(second)}});   // stored meanwhile by someone else
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    EXPECT_TRUE(Serves(second)) << "closing the sheet, even cancelled, reloads";
    PostMessageA(main, 1692, 0, 0);
    EXPECT_EQ(worker.Wait(30000), 0u);
}

// A kept-alive connection that reads answers by their Content-Length.
class KeepAliveClient {
public:
    explicit KeepAliveClient(int port) { connected = m_socket.ConnectTo("127.0.0.1", port, 10) == 0; }
    bool Send(const std::string& bytes) { return m_socket.Write(bytes.data(), int(bytes.size())) == 0; }
    // The status and body of the next answer; 0 when the connection ended first.
    int Read(std::string& body, int seconds = 60)
    {
        size_t head;
        // Bytes are collected until the header is complete. m_pending can already hold a part of
        // the next answer, which is kept.
        while ((head = m_pending.find("\r\n\r\n")) == std::string::npos)
            if (!Fill(seconds))
                return 0;
        int status = atoi(m_pending.c_str() + 9);
        size_t at = m_pending.find("Content-Length:");
        // The length counts only if it stands inside the header; without one the body is taken as
        // empty. 15 is the length of "Content-Length:", and atol skips the blank behind it.
        size_t length = at != std::string::npos && at < head ? size_t(atol(m_pending.c_str() + at + 15)) : 0;
        while (m_pending.size() < head + 4 + length)
            if (!Fill(seconds))
                return 0;
        body = m_pending.substr(head + 4, length);
        // Removes exactly this answer, so the next call begins at the next status line.
        m_pending.erase(0, head + 4 + length);
        return status;
    }
    // True when the server closes the connection without an answer within the time.
    bool ClosedWithoutAnswer(int seconds = 10)
    {
        char buffer[256];
        int got = 0;
        int rc = m_socket.Read(buffer, sizeof buffer, &got, seconds);
        // A reset connection counts as closed as well. Data that arrives, or any other result,
        // gives false.
        return rc == SysSocket::ErrClosed || rc == SysSocket::ErrReceive;
    }
    bool connected = false;

private:
    bool Fill(int seconds)
    {
        char buffer[4096];
        int got = 0;
        if (m_socket.Read(buffer, sizeof buffer, &got, seconds) != 0)
            return false;
        // Just the bytes that were read are added, as `got` may be less than the buffer.
        m_pending.append(buffer, size_t(got));
        return true;
    }
    SysSocket m_socket;
    std::string m_pending;
};

// The running worker with its maximum of clients holds that many kept-alive connections,
// answers every request on them, and closes one connection more at once. 100 clients here,
// 1000 with TIDORA_LOAD_LONG set.
TEST_F(WorkerProgram, HoldsItsMaximumOfKeptAliveClientsAndClosesOneMore)
{
    const bool longRun = getenv("TIDORA_LOAD_LONG") != nullptr;
    const int clients = longRun ? 1000 : 100;
    // The maximum has to be stored before the worker starts. With SSL mode "0" the plain port is
    // the one under test.
    Store({{"TDWIServerMaxClientsPlatz0", std::to_string(clients)},
           {"TDWIServerSslModePlatz0", "0"},
           {"TDWLogWhatToFilePlatz0", "Warning"}});
    Process worker;
    ASSERT_TRUE(Start(worker, "/r"));
    ASSERT_TRUE(Serves(port));
    // A connection from Serves that is still open would take one of the places, and the last of
    // the clients would then be turned away.
    Sleep(300);   // the probing connections' threads end

    auto start = GetTickCount();
    std::vector<std::unique_ptr<KeepAliveClient>> connections;
    // All clients connect and send before the first answer is read, so all the connections are
    // open together.
    for (int i = 0; i < clients; ++i) {
        connections.push_back(std::make_unique<KeepAliveClient>(port));
        ASSERT_TRUE(connections.back()->connected) << i;
        ASSERT_TRUE(connections.back()->Send("GET /hello.htm?n=" + std::to_string(i) + " HTTP/1.1\r\n\r\n"));
    }
    std::string body;
    for (int i = 0; i < clients; ++i) {
        ASSERT_EQ(connections[size_t(i)]->Read(body), 200) << i;
        // A client that got another one's place or a cut answer would fail here with its number.
        ASSERT_EQ(body, "<p>hello</p>") << i;
    }
    KeepAliveClient extra(port);
    // Connecting still succeeds, because the system completes it; the server then closes the
    // connection.
    ASSERT_TRUE(extra.connected);
    // The result is not tested, since the server may have closed the connection before the request
    // is written.
    extra.Send("GET /hello.htm HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(extra.ClosedWithoutAnswer(10)) << "one connection beyond the maximum is closed at once";

    const int rounds = longRun ? 5 : 2;
    long answers = 0;
    for (int round = 0; round < rounds; ++round) {
        // Even rounds fetch the plain file, odd ones the template, so both ways of answering are
        // used on the same connections.
        const char* url = round % 2 ? "/page.xtm" : "/hello.htm";
        // All requests of a round go out before the first answer is read. With 100 clients and 2
        // rounds that makes 200 answers, with 1000 clients and 5 rounds 5000.
        for (auto& c : connections)
            ASSERT_TRUE(c->Send(std::string("GET ") + url + " HTTP/1.1\r\n\r\n"));
        for (auto& c : connections) {
            ASSERT_EQ(c->Read(body), 200) << url;
            ++answers;
        }
    }
    printf("load: %d kept-alive clients, %ld answers after the first in %lu ms\n", clients, answers,
           (unsigned long)(GetTickCount() - start));
    // The clients hang up before the worker is told to end, so it need not wait for open
    // connections.
    connections.clear();
    RunTool("/e /x");
    EXPECT_EQ(worker.Wait(60000), 0u);
}

// ---- the settings sheet ------------------------------------------------------------------------

HWND Page(HWND sheet, int index)
{
    // Selects a page by its index, counted from 0, and returns its window once it is visible, or
    // null after about 10 s. Controls can be looked up only after this, since a property sheet
    // creates a page when it is first shown.
    Send(sheet, PSM_SETCURSEL, WPARAM(index), 0);
    for (int i = 0; i < 100; ++i) {
        HWND page = HWND(Send(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        if (page && IsWindowVisible(page))
            return page;
        Sleep(100);
    }
    return nullptr;
}

// The list editor's grid at the placeholder.
HWND Grid(HWND page, int placeholder)
{
    // The grid's control id is that of the placeholder plus 10000, so placeholder 1024 has its
    // grid at 11024.
    return GetDlgItem(page, placeholder + 10000);
}

// Message numbers of the grid control. They have to agree with those that the worker program uses.
constexpr UINT kSetCursor = 1129, kOpenEditor = 1150, kGetEditWindow = 1149, kGetExtentY = 1142;

// Types a text (or, in a calendar list, chooses an entry) into a row of a list editor.
bool TypeIntoRow(HWND grid, int row, const char* text, int comboIndex = -1)
{
    Send(grid, kSetCursor, 0, row);
    // The editor opens at the cursor, so the cursor has to be set first. Any result but 1 means
    // that there is no editor to type into.
    if (Send(grid, kOpenEditor, 0, 0) != 1)
        return false;
    HWND editor = HWND(Send(grid, kGetEditWindow, 0, 0));
    if (!editor)
        return false;
    // An index of 0 or more chooses an entry of a combo box, and `text` may then be null;
    // otherwise the text is set.
    if (comboIndex >= 0)
        Send(editor, CB_SETCURSEL, WPARAM(comboIndex), 0);
    else
        Send(editor, WM_SETTEXT, 0, LPARAM(text));
    HWND keyTarget = editor;
    if (comboIndex >= 0)
        if (HWND edit = FindWindowExA(editor, nullptr, "Edit", nullptr))
            keyTarget = edit;
    Send(keyTarget, WM_KEYDOWN, VK_RETURN, 0);
    // Return takes over the value and closes the editor. Waiting for that, up to 5 s, keeps the
    // next call from finding the old editor.
    for (int i = 0; i < 50 && Send(grid, kGetEditWindow, 0, 0); ++i)
        Sleep(100);
    return true;
}

// Entries start at row 1 and an empty row follows the last one, so an empty list counts 2 rows and
// one entry makes 3.
LRESULT Rows(HWND grid)
{
    return Send(grid, kGetExtentY, 0, 0);
}

TEST_F(WorkerProgram, SettingsSheetStoresEveryPageAndReloadsARunningWorker)
{
    Store({{"TDWAlarmForKals0Platz0", "999"},   // a calendar that does not exist: dropped
           {"TDWLogWhatToFilePlatz0", "Information4"},
           {"TDWAcceptEMailsFrom0Platz0", "old@x"}});
    int32_t calendar = 0;
    {
        WorkerContext c(0, 0);
        ASSERT_EQ(c.InitFramework(ini.c_str()), 0);
        OmbraBenutzer cal;
        cal.SetId(c.GetKalender()->GetNextId(1));
        cal.SetText("Office");
        ASSERT_EQ(c.GetKalender()->SaveBenutzer(&cal), 0);
        calendar = cal.GetId();
        // The calendar has to be saved before the sheet starts, as the Reminder page offers the
        // calendars that exist.
        c.Shutdown();
    }
    Process worker;
    ASSERT_TRUE(Start(worker, "/r"));
    ASSERT_NE(WaitForWindow(worker, "TidoraWorkerMain", "TidoraWorkerMain"), nullptr);
    ASSERT_TRUE(Serves(port));

    Process sheetProcess;
    // The sheet runs as a second process beside the worker, so the worker has to be told about the
    // change from there.
    ASSERT_TRUE(Start(sheetProcess, "/c"));
    HWND sheet = WaitForWindow(sheetProcess, nullptr, kSheetTitle);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(WaitUntilShown(sheet));

    // General: the stored level, then changed values below their limits.
    HWND general = Page(sheet, 0);
    ASSERT_NE(general, nullptr);
    // "Information4" is entry 6 of the 9 levels. Entry 4, chosen below, is stored as
    // "Information2".
    EXPECT_EQ(Send(GetDlgItem(general, 102), CB_GETCURSEL, 0, 0), 6);
    EXPECT_EQ(Send(GetDlgItem(general, 102), CB_GETCOUNT, 0, 0), 9);
    EXPECT_EQ(Send(GetDlgItem(general, 1017), CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Text(GetDlgItem(general, 1015)), "1024");
    // This 5 and the 1 on the next line are below the limits; they are stored as 10000 and 2.
    Send(GetDlgItem(general, 1015), WM_SETTEXT, 0, LPARAM("5"));
    Send(GetDlgItem(general, 1016), WM_SETTEXT, 0, LPARAM("1"));
    Send(GetDlgItem(general, 1017), CB_SETCURSEL, 3, 0);
    Send(GetDlgItem(general, 102), CB_SETCURSEL, 4, 0);
    Send(GetDlgItem(general, 1000), BM_SETCHECK, BST_CHECKED, 0);
    PauseForScreenshot("page General");

    // Email: MAPI chosen enables the MAPI group only.
    HWND email = Page(sheet, 1);
    ASSERT_NE(email, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(email, 1026)));
    // BM_CLICK also tells the page about the click, which BM_SETCHECK would not do; the page needs
    // that to switch its fields.
    Send(GetDlgItem(email, 1028), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(email, 1026)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(email, 1030)));
    Send(GetDlgItem(email, 1026), WM_SETTEXT, 0, LPARAM("svc-mail"));
    Send(GetDlgItem(email, 1027), WM_SETTEXT, 0, LPARAM("mapi secret"));
    EXPECT_NE(GetWindowLongA(GetDlgItem(email, 1027), GWL_STYLE) & ES_PASSWORD, 0);
    PauseForScreenshot("page Email Settings");

    // Internet server: port 0 and clients 0 are corrected; "No Ssl" disables the TLS controls.
    HWND server = Page(sheet, 2);
    ASSERT_NE(server, nullptr);
    int third = FreePort();
    Send(GetDlgItem(server, 1020), WM_SETTEXT, 0, LPARAM(std::to_string(third).c_str()));
    // 0 clients is not accepted: 200, the default, is stored in its place.
    Send(GetDlgItem(server, 1022), WM_SETTEXT, 0, LPARAM("0"));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(server, 1025)));
    Send(GetDlgItem(server, 1036), CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL does not tell the page about the new choice, so the message that a user's
    // choice would cause is sent by hand.
    Send(server, WM_COMMAND, MAKEWPARAM(1036, CBN_SELCHANGE), LPARAM(GetDlgItem(server, 1036)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(server, 1025)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(server, 1039)));
    PauseForScreenshot("page Internet Server");

    // IP-address exchange: the send box puts the recipients' list in use; an address typed.
    HWND ip = Page(sheet, 3);
    ASSERT_NE(ip, nullptr);
    Send(GetDlgItem(ip, 1022), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(ip, 1023)));
    HWND to = Grid(ip, 1024);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(Rows(to), 2);
    ASSERT_TRUE(TypeIntoRow(to, 1, "ip@example.org"));
    EXPECT_EQ(Rows(to), 3) << "a new empty row follows the typed address";
    ASSERT_TRUE(TypeIntoRow(to, 2, "two@example.org"));
    ASSERT_TRUE(TypeIntoRow(to, 1, ""));   // clearing a middle row removes it
    EXPECT_EQ(Rows(to), 3);
    PauseForScreenshot("page IP-address exchange");

    // Reminder: the unknown calendar is not shown; choosing "Office" enables the login.
    HWND reminder = Page(sheet, 4);
    ASSERT_NE(reminder, nullptr);
    HWND calendars = Grid(reminder, 1012);
    ASSERT_NE(calendars, nullptr);
    // 2 rows are an empty list, although calendar 999 was stored.
    EXPECT_EQ(Rows(calendars), 2);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(reminder, 1009)));
    // "Office" is the one calendar there is, so it has index 0.
    ASSERT_TRUE(TypeIntoRow(calendars, 1, nullptr, 0));
    EXPECT_EQ(Rows(calendars), 3);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(reminder, 1009)));
    Send(GetDlgItem(reminder, 1009), WM_SETTEXT, 0, LPARAM("admin"));
    Send(GetDlgItem(reminder, 1010), WM_SETTEXT, 0, LPARAM("reminder secret"));
    PauseForScreenshot("page Reminder");

    // Synchronisation: unticking "only from" stores an empty sender list.
    HWND sync = Page(sheet, 5);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(Send(GetDlgItem(sync, 1004), BM_GETCHECK, 0, 0), BST_CHECKED);
    Send(GetDlgItem(sync, 1001), BM_CLICK, 0, 0);
    // The sender stored at the start has to be replaced by an empty value, not just left unused.
    Send(GetDlgItem(sync, 1004), BM_CLICK, 0, 0);
    PauseForScreenshot("page Synchronisation over email");

    // Posted, so that the test does not wait inside the sheet while it closes; the end of the
    // process is awaited instead.
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(sheetProcess.Wait(30000), 0u);

    // The running worker reloaded with the new port.
    EXPECT_TRUE(Serves(third));
    // Tested after the new port answers, when the reload has certainly given up the old one.
    EXPECT_TRUE(Refused(port));
    RunTool("/e /x");
    EXPECT_EQ(worker.Wait(30000), 0u);

    // Read after the worker has ended. The two passwords are among the keys but not in the table
    // below, because their stored form is not the text typed.
    auto stored = Read({"TDWMaxLogFileSizePlatz0",    "TDWMaxLogFilesPlatz0",    "TDWLogWhatToEventPlatz0",
                        "TDWLogWhatToFilePlatz0",     "TDWTrayIconPlatz0",       "TDWEMailModePlatz0",
                        "TDWMAPIUsernamePlatz0",      "TDWMAPIPasswordPlatz0",   "TDWIServerPortPlatz0",
                        "TDWIServerMaxClientsPlatz0", "TDWIServerSslModePlatz0", "TDWIServerCertNamePlatz0",
                        "TDWExportIpEmailsPlatz0",    "TDWIpEmailsTo0Platz0",    "TDWIpEmailsTo1Platz0",
                        "TDWAlarmForKals0Platz0",     "TDWAlarmForKals1Platz0",  "TDWAlarmLoginPlatz0",
                        "TDWAlarmLoginPwdPlatz0",     "TDWImportMailsPlatz0",    "TDWAcceptEMailsFrom0Platz0"});
    const std::map<std::string, std::string> expected = {
        {"TDWMaxLogFileSizePlatz0", "10000"},
        {"TDWMaxLogFilesPlatz0", "2"},
        {"TDWLogWhatToEventPlatz0", "Information"},
        {"TDWLogWhatToFilePlatz0", "Information2"},
        {"TDWTrayIconPlatz0", "Ja"},
        {"TDWEMailModePlatz0", "0"},
        {"TDWMAPIUsernamePlatz0", "svc-mail"},
        {"TDWIServerPortPlatz0", std::to_string(third)},
        {"TDWIServerMaxClientsPlatz0", "200"},
        {"TDWIServerSslModePlatz0", "0"},
        {"TDWIServerCertNamePlatz0", TestData("net/server.pem")},
        {"TDWExportIpEmailsPlatz0", "Ja"},
        {"TDWIpEmailsTo0Platz0", "two@example.org"},
        {"TDWIpEmailsTo1Platz0", ""},
        {"TDWAlarmForKals0Platz0", std::to_string(calendar)},
        {"TDWAlarmForKals1Platz0", ""},
        {"TDWAlarmLoginPlatz0", "admin"},
        {"TDWImportMailsPlatz0", "Ja"},
        {"TDWAcceptEMailsFrom0Platz0", ""},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(stored[key], value) << key;
    // The two passwords are stored protected and read back.
    EXPECT_EQ(stored["TDWMAPIPasswordPlatz0"].rfind("TDP1:", 0), 0u);
    EXPECT_EQ(stored["TDWAlarmLoginPwdPlatz0"].rfind("TDP1:", 0), 0u);
    // Reading through the settings turns both passwords back into the text that was typed.
    WorkerSettings back = ReadSettings();
    EXPECT_EQ(back.mapiPassword, "mapi secret");
    EXPECT_EQ(back.alarmLoginPassword, "reminder secret");
}

TEST_F(WorkerProgram, SettingsSheetCancelledStoresNothing)
{
    Process sheetProcess;
    ASSERT_TRUE(Start(sheetProcess, "/c"));
    HWND sheet = WaitForWindow(sheetProcess, nullptr, kSheetTitle);
    ASSERT_NE(sheet, nullptr);
    HWND server = Page(sheet, 2);
    ASSERT_NE(server, nullptr);
    Send(GetDlgItem(server, 1020), WM_SETTEXT, 0, LPARAM("4444"));
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    EXPECT_EQ(sheetProcess.Wait(30000), 0u);
    // The page was opened and its port changed, yet the stored value is still the one from SetUp.
    EXPECT_EQ(Read({"TDWIServerPortPlatz0"})["TDWIServerPortPlatz0"], std::to_string(port));
}

// The import: the open-file dialog, the password dialog 102, the certificate's name shown in
// the field; a wrong password shows the failure and leaves the name unchanged.
TEST_F(WorkerProgram, CertificateImportFillsTheCertificateName)
{
    std::string p12 = folder + "\\server.p12";
    ASSERT_TRUE(CopyFileA(TestData("net/server.p12").c_str(), p12.c_str(), FALSE));
    Process sheetProcess;
    ASSERT_TRUE(Start(sheetProcess, "/c"));
    HWND sheet = WaitForWindow(sheetProcess, nullptr, kSheetTitle);
    ASSERT_NE(sheet, nullptr);
    HWND server = Page(sheet, 2);
    ASSERT_NE(server, nullptr);
    // A marker that neither import could produce, so a change of the field can be recognised.
    Send(GetDlgItem(server, 1025), WM_SETTEXT, 0, LPARAM("before"));

    // The wrong password comes first, so the second round also shows that a failed import leaves
    // the sheet usable.
    for (const char* password : {"wrong", "secret"}) {
        // Posted, not sent: the button opens a modal dialog, and a sent message would not return
        // before that dialog is closed.
        PostMessageA(server, WM_COMMAND, MAKEWPARAM(1039, BN_CLICKED), LPARAM(GetDlgItem(server, 1039)));
        HWND open = WaitForWindow(sheetProcess, nullptr, "Please choose the certificate-file");
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(WaitUntilShown(open));
        // The file dialog has its name box under one of two ids, as a combo box or as a plain edit
        // field, so both are tried.
        HWND name = GetDlgItem(open, 0x47C);   // the file name box
        if (!name)
            name = GetDlgItem(open, 0x480);
        ASSERT_NE(name, nullptr);
        // In a combo box the text belongs into the edit field inside it.
        HWND nameEdit = FindWindowExA(name, nullptr, "Edit", nullptr);
        Send(nameEdit ? nameEdit : name, WM_SETTEXT, 0, LPARAM(p12.c_str()));
        PostMessageA(open, WM_COMMAND, IDOK, 0);
        HWND ask = WaitForWindow(sheetProcess, nullptr, "Enter the password the decrypt the file");
        ASSERT_NE(ask, nullptr);
        ASSERT_TRUE(WaitUntilShown(ask));
        Send(GetDlgItem(ask, 1040), WM_SETTEXT, 0, LPARAM(password));
        if (std::string(password) == "secret")
            PauseForScreenshot("certificate password dialog 102");
        PostMessageA(ask, WM_COMMAND, IDOK, 0);
        if (std::string(password) == "wrong") {
            HWND box = WaitForWindow(sheetProcess, nullptr, "Error!");
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(WaitUntilShown(box));
            char text[128] = {};
            // 0xFFFF is the id that Windows gives to the text of a message box.
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            EXPECT_STREQ(text, "The certificate couldn't be imported!");
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            // The box has to be gone before the field is compared and the button is pressed again.
            for (int i = 0; i < 100 && IsWindow(box); ++i)
                Sleep(100);
            EXPECT_EQ(Text(GetDlgItem(server, 1025)), "before");
        }
    }
    // The posted OK is handled some time later, so this waits up to 10 s for the marker to
    // disappear.
    for (int i = 0; i < 100 && Text(GetDlgItem(server, 1025)) == "before"; ++i)
        Sleep(100);
    EXPECT_EQ(Text(GetDlgItem(server, 1025)), "Tidora Test Server");
    // The certificate is kept as a file with the same name as shown in the field, and that name is
    // what gets stored.
    EXPECT_TRUE(std::filesystem::exists(folder + "\\certs\\Tidora Test Server.pem"));
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(sheetProcess.Wait(30000), 0u);
    EXPECT_EQ(Read({"TDWIServerCertNamePlatz0"})["TDWIServerCertNamePlatz0"], "Tidora Test Server");
}

// ---- the service -------------------------------------------------------------------------------

TEST_F(WorkerProgram, InstallWithDependenciesAndAQuotedAccount)
{
    // Removes a service that an earlier, broken run may have left. The result is ignored, because
    // normally there is none.
    RunTool("/d /x");
    // Here "/d" follows "/i" and asks for the dependencies; on its own, as in the line above, it
    // deletes the service. The account name has a blank in it and therefore needs the quotes.
    ASSERT_EQ(RunTool("/i /d /n \".\\tidora worker\" pass"), 0u);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_QUERY_CONFIG);
    ASSERT_NE(service, nullptr);
    std::vector<char> buffer;
    const QUERY_SERVICE_CONFIGA* config = ServiceConfig(service, buffer);
    ASSERT_NE(config, nullptr);
    EXPECT_STREQ(config->lpServiceStartName, ".\\tidora worker");
    EXPECT_EQ(config->dwServiceType, DWORD(SERVICE_WIN32_OWN_PROCESS)) << "interactive only as local system";
    // "/i" installs for a start on demand; "/a" in the next test installs for an automatic start.
    EXPECT_EQ(config->dwStartType, DWORD(SERVICE_DEMAND_START));
    // The command line carries "/8", so the service manager starts the program as the right
    // instance. The path itself is quoted.
    EXPECT_EQ(std::string(config->lpBinaryPathName), "\"" + exe + "\" /8");
    // Wine's service manager keeps only the first name of a dependency list (and does not
    // give it back through QueryServiceConfig): the registry shows that the list begins with
    // the database server of the same instance. The whole list is tested natively
    // (WorkerServiceTest).
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Tidora Mail Internet 8", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    char depends[512] = {};
    DWORD size = sizeof depends;
    EXPECT_EQ(RegQueryValueExA(key, "DependOnService", nullptr, nullptr, reinterpret_cast<BYTE*>(depends), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The value is a list of strings that each end with a zero, so this comparison sees its first
    // name.
    EXPECT_STREQ(depends, "Tidora Database Server 8");
    // Windows removes a deleted service when its last handle is closed, so both handles go before
    // "/d".
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    EXPECT_EQ(RunTool("/d /x"), 0u);
}

TEST_F(WorkerProgram, ServiceCycle)
{
    RunTool("/d /x");
    ASSERT_EQ(RunTool("/a /x"), 0u);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS);
    ASSERT_NE(service, nullptr);
    {
        std::vector<char> buffer;
        const QUERY_SERVICE_CONFIGA* config = ServiceConfig(service, buffer);
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->dwStartType, DWORD(SERVICE_AUTO_START));
        // Without an account the service runs as the local system, which is where the interactive
        // type is allowed.
        EXPECT_EQ(config->dwServiceType, DWORD(SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS));
        EXPECT_TRUE(!config->lpDependencies || !*config->lpDependencies) << "no dependencies without /d";
    }
    {
        Process net;
        // Started with the system's own tool, so the service has to answer the service manager in
        // the normal way.
        ASSERT_TRUE(net.Start("net.exe start \"Tidora Mail Internet 8\"", folder));
        EXPECT_EQ(net.Wait(60000), 0u);
    }
    EXPECT_EQ(WaitForServiceState(service, SERVICE_RUNNING), DWORD(SERVICE_RUNNING));
    EXPECT_TRUE(Serves(port));
    // The TLS listener is waited for separately, as it may come up later than the plain one.
    EXPECT_TRUE(Serves(tlsPort, "/hello.htm", 1));
    if (HaveUnixCurl()) {
        EXPECT_EQ(UnixCurl("https://localhost:" + std::to_string(tlsPort) + "/hello.htm", "<p>hello</p>", folder),
                  "<p>hello</p>");
    }

    int second = FreePort();
    Store({{"TDWIServerPortPlatz0", std::to_string(second)}});
    SERVICE_STATUS st{};
    // Controls from 128 to 255 are free for a service's own use; this one makes it read its
    // settings again.
    EXPECT_TRUE(ControlService(service, 166, &st));
    EXPECT_TRUE(Serves(second));
    // The old port is tested after the new one answers, when the reload is done.
    EXPECT_TRUE(Refused(port));

    // The same switch that ends the program mode also stops the service.
    EXPECT_EQ(RunTool("/e /x"), 0u);
    EXPECT_EQ(WaitForServiceState(service, SERVICE_STOPPED), DWORD(SERVICE_STOPPED));
    EXPECT_TRUE(Refused(second));
    std::string log = Log();
    EXPECT_NE(log.find(") I: Server running"), std::string::npos) << log;

    // With the handle still open the service would merely be marked for deletion, and
    // ServiceExists below could still find it.
    CloseServiceHandle(service);
    EXPECT_EQ(RunTool("/d /x"), 0u);
    EXPECT_FALSE(ServiceExists(manager, kServiceName));
    CloseServiceHandle(manager);
}

TEST_F(WorkerProgram, ServiceWithoutDatabaseStopsWithItsStartupError)
{
    WriteText(folder + "\\not-a-folder", "x");
    // Replaces the ini of SetUp, whose settings were stored in the real data folder; this one
    // names a plain file, so no database can be opened.
    WriteText(ini, "[Allgemein]\r\nUnserPlatz=0\r\n[Pfade]\r\nDaten=" + folder + "\\not-a-folder\r\n");
    RunTool("/d /x");
    ASSERT_EQ(RunTool("/i /x"), 0u);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS);
    ASSERT_NE(service, nullptr);
    RunTool("/s /x");   // Wine's StartService fails when the service stops during its start
    SERVICE_STATUS st{};
    for (int i = 0; i < 300; ++i) {
        QueryServiceStatus(service, &st);
        // A service that has not begun to start is also "stopped", so the state counts only from
        // the second round on, after 100 ms. The limit is 30 s.
        if (st.dwCurrentState == SERVICE_STOPPED && i > 0)
            break;
        Sleep(100);
    }
    EXPECT_EQ(st.dwCurrentState, DWORD(SERVICE_STOPPED));
    // This code says that the service's own error is in dwServiceSpecificExitCode, which therefore
    // must not be 0.
    EXPECT_EQ(st.dwWin32ExitCode, DWORD(ERROR_SERVICE_SPECIFIC_ERROR));
    EXPECT_NE(st.dwServiceSpecificExitCode, 0u);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    EXPECT_EQ(RunTool("/d /x"), 0u);
}

}   // namespace
