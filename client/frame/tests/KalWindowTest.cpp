// The calendar window under Wine, driven with messages: the login with its dialog, the
// settings read at open and written back at close, the file hand-over and the program's
// entry points for a host.
#include "FileHandOver.h"
#include "KalImportTexts.h"
#include "KalWindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kalwintest;

class KalWindowTest : public KalWindowFixture {};

TEST_F(KalWindowTest, OpensAfterLoginAndRefusesWrongPasswords)
{
    // A correct password on the third try opens the window.
    LoginScript third;
    third.answers = {{"admin", "wrong"}, {"nobody", kPassword}, {"admin", kPassword}};
    KalWindow* window = OpenWith(third);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(third.shownMessages, (std::vector<std::string>{"", kInvalid, kInvalid}));
    EXPECT_EQ(third.shownNames.front(), "");   // no login used here before
    char title[128] = {};
    GetWindowTextA(window->GetHwnd(), title, sizeof title);
    EXPECT_STREQ(title, "Calendar (admin)");
    EXPECT_EQ(GetParent(window->GetHwnd()), ApplicationManager::mdiwin);
    EXPECT_NE(GetDlgItem(window->GetHwnd(), KalWindow::kFirstBarId), nullptr);
    EXPECT_NE(GetDlgItem(window->GetHwnd(), KalWindow::kSecondBarId), nullptr);
    ASSERT_NE(window->GetKalender().GetAktBenutzer(), nullptr);
    EXPECT_EQ(window->GetKalender().GetAktBenutzer()->GetId(), kalId);
    EXPECT_EQ(KalWindow::GetHolidayCountry(), 10);

    // Three wrong passwords, and a cancelled dialog: no window.
    struct Case {
        std::vector<std::pair<std::string, std::string>> answers;
        size_t showings;
    };
    const Case cases[] = {{{{"admin", "a"}, {"admin", "b"}, {"admin", "c"}}, 3}, {{}, 1}};
    for (const Case& c : cases) {
        LoginScript script;
        script.answers = c.answers;
        EXPECT_EQ(OpenWith(script), nullptr);
        EXPECT_EQ(script.shownMessages.size(), c.showings);
    }
    EXPECT_EQ(CalendarWindows(), 1);
}

TEST_F(KalWindowTest, ReadsSettingsAtOpenAndWritesThemBackAtClose)
{
    engine->SetSetting("StartAnsichtPlatz5", "1");
    engine->SetSetting("KalPosPlatz5", "NORM 10 20 410 320");
    engine->SetSetting("SepHorPlatz5", "0.5");
    engine->SetSetting("TagEntrySizePlatz5", "33");
    engine->SetSetting("VollAufSpaltenPlatz5", "25");
    LoginScript script;
    script.answers = {{"admin", kPassword}};
    KalWindow* window = OpenWith(script);
    ASSERT_NE(window, nullptr);
    HWND hwnd = window->GetHwnd();
    EXPECT_EQ(window->GetDisplayMode(), 1);
    EXPECT_EQ(window->GetSettings().Option("TagEntrySize"), 33);
    EXPECT_EQ(window->GetSettings().Option("VollAufSpalten"), 20);
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    ASSERT_TRUE(GetWindowPlacement(hwnd, &wp));
    EXPECT_EQ(wp.rcNormalPosition.left, 10);
    EXPECT_EQ(wp.rcNormalPosition.top, 20);
    EXPECT_EQ(wp.rcNormalPosition.right, 410);
    EXPECT_EQ(wp.rcNormalPosition.bottom, 320);
    // The first bar stands at half the client width.
    RECT client = {}, bar = {};
    GetClientRect(hwnd, &client);
    GetWindowRect(GetDlgItem(hwnd, KalWindow::kFirstBarId), &bar);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&bar), 2);
    EXPECT_EQ(bar.left, client.right / 2);

    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));   // and the object deleted itself
    EXPECT_EQ(Setting("AktLoginPlatz5"), "admin");
    EXPECT_EQ(Setting("SaveSettingsUser" + std::to_string(adminId)), "Nein");
    EXPECT_EQ(Setting("StartAnsichtPlatz5"), "1");
    EXPECT_EQ(Setting("KalPosPlatz5"), "NORM 10 20 410 320");
    EXPECT_EQ(Setting("SepHorPlatz5"), "0.500000");
    EXPECT_EQ(Setting("TagEntrySizePlatz5"), "33");
    EXPECT_EQ(Setting("VollAufSpaltenPlatz5"), "20");
    EXPECT_EQ(Setting("TagShowWiedPlatz5"), "Ja");
    EXPECT_EQ(Setting("AktKalPlatz5"), std::to_string(kalId));
    EXPECT_EQ(Setting("ShowKal" + std::to_string(kalId) + "Platz5"), "Ja");
    EXPECT_EQ(Setting("SortKal0Platz5"), "");

    // Saving per user: the next window offers the last login and writes under "User<id>".
    engine->SetSetting(("SaveSettingsUser" + std::to_string(adminId)).c_str(), "Ja");
    engine->SetSetting(("StartAnsichtUser" + std::to_string(adminId)).c_str(), "3");
    LoginScript again;
    again.answers = {{"admin", kPassword}};
    window = OpenWith(again);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(again.shownNames, (std::vector<std::string>{"admin"}));
    EXPECT_EQ(window->GetSavePerUser(), 1);
    EXPECT_EQ(window->GetDisplayMode(), 3);
    // The task view mode in the horizontal arrangement shows only the first bar.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window->GetHwnd(), KalWindow::kFirstBarId)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window->GetHwnd(), KalWindow::kSecondBarId)));
    SendMessageA(window->GetHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(Setting("StartAnsichtUser" + std::to_string(adminId)), "3");
    EXPECT_EQ(Setting("KalPosUser" + std::to_string(adminId)), "NORM 0 0 600 300");
    EXPECT_EQ(Setting("SaveSettingsUser" + std::to_string(adminId)), "Ja");
}

TEST_F(KalWindowTest, AcceptsOnlySoundHandOversFromAMainWindow)
{
    LoginScript script;
    script.answers = {{"admin", kPassword}};
    KalWindow* window = OpenWith(script);
    ASSERT_NE(window, nullptr);
    HWND calendar = window->GetHwnd();
    auto send = [&](HWND sender, ULONG_PTR kind, const void* data, DWORD length) {
        COPYDATASTRUCT cds = {kind, length, const_cast<void*>(data)};
        return SendMessageA(calendar, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds));
    };
    HWND main = ApplicationManager::mainwin;
    const char good[] = "C:\\data\\a.ics";
    std::vector<char> oversized(kMaxHandOverBytes + 10, 'x');
    oversized.back() = 0;
    const char unterminated[5] = {'a', '.', 'i', 'c', 's'};
    HWND stranger = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, Instance(), nullptr);
    EXPECT_EQ(send(main, 666, good, sizeof good), 1);
    EXPECT_EQ(send(main, 666, unterminated, sizeof unterminated), 0);
    EXPECT_EQ(send(main, 666, oversized.data(), DWORD(oversized.size())), 0);
    EXPECT_EQ(send(main, 667, good, sizeof good), 0);
    EXPECT_EQ(send(main, 666, nullptr, 0), 0);
    EXPECT_EQ(send(stranger, 666, good, sizeof good), 0);   // not a main window
    EXPECT_EQ(send(nullptr, 666, good, sizeof good), 0);
    DestroyWindow(stranger);
    // The search of a second client finds this calendar window.
    EXPECT_EQ(HandFileToRunningClients("D:\\b.ics", main), 1);
    // A relative name goes with the sender's current folder in front.
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    std::string relative = std::string(current) + (current[std::strlen(current) - 1] == '\\' ? "" : "\\") + "in\\c.ics";
    EXPECT_EQ(HandFileToRunningClients("in\\c.ics", main), 1);
    EXPECT_EQ(window->GetHandedFiles(), (std::vector<std::string>{"C:\\data\\a.ics", "D:\\b.ics", relative}));
}

// Answers what an import shows from a thread timer while its modal loop runs: the warnings
// dialog (its text noted, then OK) and the error box (its text noted, then OK).
struct ImportAnswers {
    std::vector<std::string> warnings, errors;
    bool closeInstead = false;   // close the main window instead of answering the error box
};
ImportAnswers* g_answers = nullptr;

VOID CALLBACK DriveImport(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_answers)
        return;
    if (HWND dialog = FindWindowA("QUKalDlg", "Warnings occured!")) {
        if (GetPropA(dialog, "answered"))
            return;
        // TIDORA_SCREENSHOT=<seconds>: the dialog stays that long for a screenshot from outside.
        static DWORD shown = 0;
        const char* shot = getenv("TIDORA_SCREENSHOT");
        if (shot && *shot) {
            if (!shown)
                shown = GetTickCount();
            if (GetTickCount() - shown < DWORD(atoi(shot)) * 1000)
                return;
        }
        SetPropA(dialog, "answered", reinterpret_cast<HANDLE>(1));
        char text[4096] = {};
        GetDlgItemTextA(dialog, KalWindow::kWarningsText, text, sizeof text);
        g_answers->warnings.push_back(text);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
    if (HWND box = FindWindowA("#32770", "Error during import")) {
        if (GetPropA(box, "answered"))
            return;
        SetPropA(box, "answered", reinterpret_cast<HANDLE>(1));
        char text[1024] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        g_answers->errors.push_back(text);
        if (g_answers->closeInstead)
            PostMessageA(ApplicationManager::mainwin, WM_CLOSE, 0, 0);
        else
            PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
}

TEST_F(KalWindowTest, ImportsHandedFilesAndShowsTheirWarningsOrError)
{
    LoginScript script;
    script.answers = {{"admin", kPassword}};
    KalWindow* window = OpenWith(script);
    ASSERT_NE(window, nullptr);
    folder.Write("meeting.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n"
                                "UID:window-import-1@example.com\r\nDTSTART:20240301T100000\r\n"
                                "DTEND:20240301T110000\r\nSUMMARY:Imported meeting\r\nEND:VEVENT\r\n"
                                "END:VCALENDAR\r\n");
    folder.Write("someday.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\n"
                                "UID:window-import-2@example.com\r\nSUMMARY:Someday\r\nBEGIN:VALARM\r\n"
                                "TRIGGER:-PT5M\r\nEND:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    folder.Write("broken.ics", "this is no calendar\r\n");

    ImportAnswers answers;
    g_answers = &answers;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveImport);
    // The hand-over answers at once; the imports run from the window's queue, in order.
    for (const char* name : {"meeting.ics", "someday.ics", "broken.ics"})
        EXPECT_EQ(HandFileToRunningClients(folder.File(name), ApplicationManager::mainwin), 1);
    EXPECT_TRUE(answers.warnings.empty() && answers.errors.empty());
    Pump();
    KillTimer(nullptr, timer);
    g_answers = nullptr;

    KalTerminList day = window->GetKalender().GetTermine(XDatum(1, 3, 2024));
    ASSERT_EQ(day.size(), 1u);
    ASSERT_EQ(answers.warnings.size(), 1u);
    EXPECT_NE(answers.warnings[0].find("Concerning the task 'Someday'"), std::string::npos);
    EXPECT_NE(answers.warnings[0].find("The reminder has been ignored!"), std::string::npos);
    EXPECT_EQ(window->GetWarningText(), answers.warnings[0]);
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_FALSE(answers.errors[0].empty());

    // A file that is not there: the system's text, then the file's name on a line of its own.
    answers.errors.clear();
    g_answers = &answers;
    timer = SetTimer(nullptr, 0, 30, &DriveImport);
    const std::string missing = folder.File("missing.ics");
    EXPECT_EQ(HandFileToRunningClients(missing, ApplicationManager::mainwin), 1);
    Pump();
    KillTimer(nullptr, timer);
    g_answers = nullptr;
    ASSERT_EQ(answers.errors.size(), 1u);
    const std::string opening = std::string(KalImportText(KalTextIdFileNotOpened)) + "\n";
    EXPECT_EQ(answers.errors[0].substr(0, opening.size()), opening);
    EXPECT_NE(answers.errors[0].find("missing.ics", opening.size()), std::string::npos) << answers.errors[0];

    // Handed over again, the meeting is recognised by its UID and stays one appointment.
    EXPECT_EQ(HandFileToRunningClients(folder.File("meeting.ics"), ApplicationManager::mainwin), 1);
    Pump();
    EXPECT_EQ(window->GetKalender().GetTermine(XDatum(1, 3, 2024)).size(), 1u);
}

TEST_F(KalWindowTest, ClosingTheProgramWhileAnImportShowsItsErrorEndsTheWindowOnce)
{
    LoginScript script;
    script.answers = {{"admin", kPassword}};
    ASSERT_NE(OpenWith(script), nullptr);
    folder.Write("broken.ics", "this is no calendar\r\n");
    ImportAnswers answers;
    answers.closeInstead = true;
    g_answers = &answers;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveImport);
    EXPECT_EQ(HandFileToRunningClients(folder.File("broken.ics"), ApplicationManager::mainwin), 1);
    EXPECT_EQ(HandFileToRunningClients(folder.File("broken.ics"), ApplicationManager::mainwin), 1);
    for (int i = 0; i < 100 && ApplicationManager::mainwin && IsWindow(ApplicationManager::mainwin); ++i) {
        Pump();
        Sleep(10);
    }
    KillTimer(nullptr, timer);
    g_answers = nullptr;
    // The second file is not imported into a window that is gone.
    EXPECT_EQ(answers.errors.size(), 1u);
    EXPECT_EQ(CalendarWindows(), 0);
}

// Answers the question whether to switch the calendar for reminders (its text noted).
std::vector<std::string>* g_questions = nullptr;
int g_questionAnswer = IDYES;

VOID CALLBACK DriveQuestion(HWND, UINT, UINT_PTR, DWORD)
{
    HWND box = FindWindowA("#32770", "Question");
    if (!box || !g_questions || GetPropA(box, "answered"))
        return;
    SetPropA(box, "answered", reinterpret_cast<HANDLE>(1));
    char text[512] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    g_questions->push_back(text);
    PostMessageA(box, WM_COMMAND, g_questionAnswer, 0);
}

TEST_F(KalWindowTest, TheFirstWindowChoosesTheRemindersCalendarALaterOneAsksBeforeSwitching)
{
    std::string key = std::to_string(KalWindow::GetPlatzNr());
    engine->SetSetting(("PlatzAlarmEMail" + key).c_str(), "Ja");
    LoginScript script;
    script.answers = {{"admin", kPassword}};
    KalWindow* first = OpenWith(script);
    ASSERT_NE(first, nullptr);
    // Nothing chosen in this process yet: the login's calendar and the stored flags.
    EXPECT_EQ(instance->GetAlarmKal(), kalId);
    EXPECT_EQ(instance->GetAlarmMail(), 1);
    EXPECT_EQ(instance->GetAlarmErledigt(), 0);
    PostMessageA(first->GetHwnd(), WM_CLOSE, 0, 0);
    Pump();

    // Another calendar is watched now: the next window asks, No keeps it, Yes switches.
    std::vector<std::string> questions;
    g_questions = &questions;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveQuestion);
    for (int answer : {IDNO, IDYES}) {
        instance->SetAlarmKal(kalId + 1000);
        g_questionAnswer = answer;
        LoginScript again;
        again.answers = {{"admin", kPassword}};
        KalWindow* window = OpenWith(again);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(instance->GetAlarmKal(), answer == IDYES ? kalId : kalId + 1000);
        PostMessageA(window->GetHwnd(), WM_CLOSE, 0, 0);
        Pump();
    }
    KillTimer(nullptr, timer);
    g_questions = nullptr;
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], "Shall the calendar, for which reminders are triggered, be switched to the last used "
                            "calendar of the user  (Office)?");
}

TEST_F(KalWindowTest, HostEntryPoints)
{
    ASSERT_EQ(engine->Login("admin", kPassword), 1);
    std::unique_ptr<OmbraTermin> appointment = engine->CreateTermin();
    ASSERT_EQ(engine->SaveTermin(appointment.get()), 0);
    long id = long(appointment->GetId());
    ASSERT_GT(id, 0);
    EXPECT_EQ(KalenderAskRight(id), 0);   // no calendar window is open

    LoginScript script;
    script.answers = {{"admin", kPassword}};
    g_script = &script;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveLogin);
    KalenderEdit(nullptr);
    KillTimer(nullptr, timer);
    g_script = nullptr;
    ASSERT_EQ(CalendarWindows(), 1);
    EXPECT_EQ(KalenderAskRight(id), 1);
    EXPECT_EQ(KalenderAskRight(id + 100000), 0);

    // An object that the open window may see: that window shows it, no new one opens.
    KalenderEditExisting(nullptr, XDatum(5, 3, 2026), id);
    EXPECT_EQ(CalendarWindows(), 1);
    EXPECT_EQ(script.shownMessages.size(), 1u);
    KalWindow* window =
        KalWindow::FromWindow(FindWindowExA(ApplicationManager::mdiwin, nullptr, "QUKalWindow", nullptr));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetKalender().GetDatum().GetValue(), XDatum(5, 3, 2026).GetValue());
    EXPECT_TRUE(IsZoomed(window->GetHwnd()));
}

}   // namespace
