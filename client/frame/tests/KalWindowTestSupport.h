#pragma once
// What the calendar window's Windows tests share: a message pump, the login dialog answered
// from a thread timer, and a fixture with a fresh calendar database (administrator "admin",
// calendar "Office", workstation number 4) and the framework's main window.
#include "ApplicationManager.h"
#include "ClientStartup.h"
#include "DataBase.h"
#include "FileManager.h"
#include "FrameTestFolder.h"
#include "KalAMInst.h"
#include "KalPaneFactory.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "MemVerwalt.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kalwintest {

inline const char* const kPassword = "frame-test-password";
inline const char* const kInvalid = "Username and/or password are invalid. Please try again.";

inline HINSTANCE Instance()
{
    return GetModuleHandleA(nullptr);
}

inline void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!ApplicationManager::AMTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

inline std::string ItemText(HWND dialog, int id)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Answers the login dialog from a thread timer while the dialog's own loop runs: each showing
// is noted (the name and the message it showed), then answered with the next name and
// password, or cancelled when the answers have run out.
struct LoginScript {
    std::vector<std::pair<std::string, std::string>> answers;
    size_t next = 0;
    std::vector<std::string> shownNames, shownMessages;
};
inline LoginScript* g_script = nullptr;

inline VOID CALLBACK DriveLogin(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = FindWindowA("QUKalDlg", "Login");
    if (!dialog || !g_script || GetPropA(dialog, "answered"))
        return;
    SetPropA(dialog, "answered", reinterpret_cast<HANDLE>(1));
    g_script->shownNames.push_back(ItemText(dialog, KalWindow::kLoginName));
    g_script->shownMessages.push_back(ItemText(dialog, KalWindow::kLoginMessage));
    if (g_script->next >= g_script->answers.size()) {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    const auto& answer = g_script->answers[g_script->next++];
    SetDlgItemTextA(dialog, KalWindow::kLoginName, answer.first.c_str());
    SetDlgItemTextA(dialog, KalWindow::kLoginPassword, answer.second.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

// TIDORA_SCREENSHOT=<seconds>: a test holds its window (or menu, or dialog) that long for a
// screenshot from outside (scripts/screenshot.sh).
inline DWORD ScreenshotHold()
{
    const char* shot = getenv("TIDORA_SCREENSHOT");
    return shot && *shot ? DWORD(atoi(shot)) * 1000 : 0;
}

// Pumps messages for a while (a screenshot's hold).
inline void PumpFor(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        Pump();
        Sleep(20);
    }
}

// Answers every message box of the process from a thread timer while a modal loop runs: each
// box is noted as "<caption>|<text>" and answered with the next of the answers (IDOK when they
// have run out).
struct BoxScript {
    std::vector<int> answers;
    size_t next = 0;
    std::vector<std::string> seen;
};
inline BoxScript* g_boxes = nullptr;

inline VOID CALLBACK DriveBoxes(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_boxes)
        return;
    for (HWND box = nullptr; (box = FindWindowExA(nullptr, box, "#32770", nullptr)) != nullptr;) {
        DWORD pid = 0;
        GetWindowThreadProcessId(box, &pid);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(box) || GetPropA(box, "answered"))
            continue;
        SetPropA(box, "answered", reinterpret_cast<HANDLE>(1));
        char caption[256] = {}, text[1024] = {};
        GetWindowTextA(box, caption, sizeof caption);
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        g_boxes->seen.push_back(std::string(caption) + "|" + text);
        int answer = g_boxes->next < g_boxes->answers.size() ? g_boxes->answers[g_boxes->next++] : IDOK;
        PostMessageA(box, WM_COMMAND, WPARAM(answer), 0);
    }
}

class BoxAnswerer {
public:
    explicit BoxAnswerer(BoxScript& script)
    {
        g_boxes = &script;
        m_timer = SetTimer(nullptr, 0, 30, &DriveBoxes);
    }
    ~BoxAnswerer()
    {
        KillTimer(nullptr, m_timer);
        g_boxes = nullptr;
    }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

private:
    UINT_PTR m_timer = 0;
};

// Adds a calendar (a linked one when it has a server name) to the engine's list; the listed one.
inline OmbraBenutzer* AddCalendar(OmbraKalender& kalender, const char* name, const char* server, int shown)
{
    OmbraBenutzer kal;
    kal.SetId(kalender.GetNextId(1));
    kal.SetText(name);
    kal.SetServerName(server);
    EXPECT_EQ(kalender.SaveBenutzer(&kal), 0);
    for (OmbraBenutzer* k = kalender.GetBenutzer(); k; k = k->GetNext())
        if (std::string(k->GetText().GetS()) == name) {
            k->SetShow(shown);
            return k;
        }
    ADD_FAILURE() << name;
    return nullptr;
}

class KalWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = std::make_unique<FileManager>();
        memory = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
        database = std::make_unique<DataBase>();
        folder.Write("ws/qu.ini", "[Pfade]\nDaten=" + folder.File("data") + "\n");
        std::filesystem::create_directories(folder.File("data"));
        instance = std::make_unique<KalAMInst>(folder.File("ws/qu.ini").c_str());
        ASSERT_EQ(instance->ReadAllgemein(), 0);
        ASSERT_EQ(OpenClientDatabase(*instance), 0);
        instance->SetPlatz(4);   // settings end in "Platz5"
        KalAMInst::SetCurrent(instance.get());
        FileSet* fs = DataBase::GetFileset(30);
        ASSERT_EQ(OmbraKalender::CreateDatabase(fs, "admin", kPassword, "Office", &adminId, &kalId), 0);
        engine = std::make_unique<OmbraKalender>(fs);
        ASSERT_TRUE(engine->IsReady());
        manager = std::make_unique<ApplicationManager>("Tidora", 12, Instance());
        ASSERT_EQ(manager->BuildMainTools(), 0);
    }
    void TearDown() override
    {
        if (ApplicationManager::mainwin)
            DestroyWindow(ApplicationManager::mainwin);
        Pump();
        SetKalPaneFactory(KalPaneFactory{});
        SetKalWindowOpeners(KalWindowOpeners{});
        manager.reset();
        engine.reset();
        KalAMInst::SetCurrent(nullptr);
        instance.reset();
        database.reset();
        memory.reset();
        files.reset();
    }

    // Opens a window with the login answered by the script; the object, or null (deleted).
    KalWindow* OpenWith(LoginScript& script)
    {
        g_script = &script;
        UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveLogin);
        auto* window = new KalWindow(nullptr, 12);
        window->Open();
        KillTimer(nullptr, timer);
        g_script = nullptr;
        if (!window->GetHwnd()) {
            delete window;
            return nullptr;
        }
        Pump();
        return window;
    }
    // Opens a window logged in as the administrator.
    KalWindow* OpenAsAdmin()
    {
        LoginScript script;
        script.answers = {{"admin", kPassword}};
        return OpenWith(script);
    }
    // Gives the focus to a window outside every pane (a child of the main window).
    void FocusOutsidePanes()
    {
        if (!outside)
            outside = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, ApplicationManager::mainwin,
                                      nullptr, Instance(), nullptr);
        SetFocus(outside);
    }
    std::string Setting(const std::string& name) { return engine->GetSetting(name.c_str()).GetS(); }
    int CalendarWindows()
    {
        int count = 0;
        for (HWND w = nullptr; (w = FindWindowExA(ApplicationManager::mdiwin, w, "QUKalWindow", nullptr));)
            ++count;
        return count;
    }

    FrameTestFolder folder{"kalwin"};
    std::unique_ptr<FileManager> files;
    std::unique_ptr<MemVerwalt> memory;
    std::unique_ptr<DataBase> database;
    std::unique_ptr<KalAMInst> instance;
    std::unique_ptr<OmbraKalender> engine;
    std::unique_ptr<ApplicationManager> manager;
    int32_t adminId = 0, kalId = 0;
    HWND outside = nullptr;
};

}   // namespace kalwintest
