// The browser interface in a real browser: the worker's web server with the shipped content
// folder, the browser and edit actions and the tags, on a seeded installation (three
// calendars, overlapping appointments, a task and an event today), walked by headless
// Chromium through WebDriver (browser_walk.py): the login, a refused login, the day page, its
// date links and month navigator, creating, editing and saving an appointment, an event and a
// task with their calendars, reminder and recurrence pages, deleting, the view options, an
// object search and a free-time search with its continuation, the logout. A script error on
// any page fails the walk. The screenshots land in the build folder's screenshots/browser-walk.
#include "AddDispatcher.h"
#include "BrowserActions.h"
#include "EditActions.h"
#include "KalTestSupport.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "WebGenerators.h"
#include "WebTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

class BrowserWalkTest : public KalFixture {
protected:
    void Seed()
    {
        auto k = Engine();
        int32_t sales = AddCalendar(*k, "Sales", 0x30A050);
        int32_t service = AddCalendar(*k, "Service", 0xC06030);
        int32_t anna = AddLogin("anna", "anna-pw",
                                {{firstKal, KalRechtAll}, {sales, KalRechtAll}, {service, KalRechtAll}}, 0, firstKal);
        OmbraLogin l(fs, anna);
        l.SetRechte(KalLoginRechtWeb);
        ASSERT_EQ(l.Save(fs), 0);
        OmbraLogin admin(fs, adminId);
        k->SetAktLogin(&admin);
        XDatum today;
        today.SetLocal();
        struct Slot {
            const char* text;
            int32_t kal;
            int from, to;
        } slots[] = {
            {"Team meeting", firstKal, 9 * 60, 10 * 60 + 30}, {"Call with the bank", firstKal, 10 * 60, 11 * 60},
            {"Customer visit", sales, 13 * 60, 15 * 60},      {"Review", sales, 14 * 60, 14 * 60 + 30},
            {"Repair round", service, 8 * 60, 12 * 60},       {"Hotline", service, 11 * 60, 12 * 60}};
        for (const Slot& s : slots) {
            OmbraTermin t;
            t.SetDatum(today);
            t.SetVon(XTime(s.from / 60, s.from % 60));
            t.SetBis(XTime(s.to / 60, s.to % 60));
            t.SetText(s.text);
            t.GetIdList().AddId(s.kal);
            ASSERT_EQ(k->SaveObject(&t), 0) << TakeErrorText();
        }
        OmbraEreignis e;
        e.SetVon(today);
        e.SetBis(today);
        e.SetText("Trade fair");
        e.GetIdList().ClearList();
        e.GetIdList().AddId(sales);
        ASSERT_EQ(k->SaveObject(&e), 0) << TakeErrorText();
        OmbraAufgabe a;
        a.SetVon(today);
        a.SetBis(today);
        a.SetText("Send the offer");
        a.GetIdList().ClearList();
        a.GetIdList().AddId(firstKal);
        ASSERT_EQ(k->SaveObject(&a), 0) << TakeErrorText();
    }
};

TEST_F(BrowserWalkTest, EveryPageInChromium)
{
    // Debian's own interpreter, which has the Debian package of the WebDriver bindings.
    std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const char* chromium = std::getenv("TIDORA_CHROMIUM");
    const char* driver = std::getenv("TIDORA_CHROMEDRIVER");
    if (!std::filesystem::exists(chromium ? chromium : "/usr/bin/chromium") ||
        !std::filesystem::exists(driver ? driver : "/usr/bin/chromedriver") ||
        std::system((python + " -c 'import selenium' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "chromium, chromium-driver or python3-selenium is missing (scripts/deps.sh installs them)";
    Seed();

    webtest::TempFolder content;
    std::filesystem::copy(TIDORA_CONTENT_DIR, content.path, std::filesystem::copy_options::recursive);
    webtest::WriteFile(content.path / "scripterror.htm",
                       "<html><head><script>undefinedFunctionOfThisPage();</script></head><body>x</body></html>");

    KalWebServer server(nullptr, 0);
    server.port = 0;
    server.tlsPort = 0;
    server.listenAddress = "127.0.0.1";
    server.contentFolder = content.path.string();
    FileSet* set = fs;
    server.SetKalenderFactory([set] { return std::make_unique<OmbraKalender>(set); });
    AddDispatcher& dispatcher = AddDispatcher::InstallInto(server);
    InstallBrowserActions(dispatcher, server);
    InstallEditActions(dispatcher, server);
    InstallWebTags(server);
    server.Start();
    for (int i = 0; i < 500 && server.GetListeningPort(0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int port = server.GetListeningPort(0);
    ASSERT_NE(port, 0);

    std::string screens = TIDORA_SCREENSHOT_DIR;
    screens += "/browser-walk";
    std::string command =
        python + " " + TIDORA_WALK_SCRIPT + " --port " + std::to_string(port) + " --screens " + screens;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}   // namespace
