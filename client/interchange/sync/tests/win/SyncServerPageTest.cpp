// Page 189 of the partner wizard against TidoraDbServer.exe serving folder B in program mode
// (/r, instance 7 with its own registry key and a free loopback port): the store connects,
// writes the connection string and B's identity, and page 191 lists B's calendars through it.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "DataBase.h"
#include "DbRegistryStore_win32.h"
#include "DesktopTest_win32.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "NetTransManager.h"
#include "SyncPartnerDialogs_win32.h"
#include "SyncWindowUi.h"
#include "SysGrid.h"
#include "SysGridControl.h"

namespace {

using namespace desktop;
// Starts a copy of the server program on a free port and drives the partner wizard against it.
// ShowPartnerDlg blocks until the list closes, so the clicking is done by three thread timers
// whose callbacks run inside the dialogs' message loops: Opener::Open presses New, Drive walks the
// pages, and Opener::Close leaves the list. A timer callback gets no pointer of its own, so they
// share one Script through g_script, which must be set before the timers start. Its step runs from
// 0 to 4, and the values collected on the way are checked after the dialogs have returned.
constexpr int kInstance = 7;

class LinkedThroughServers : public ::testing::Environment {
public:
    void SetUp() override { NetTransManager::InstallLinked(); }
};
::testing::Environment* const g_linked = ::testing::AddGlobalTestEnvironment(new LinkedThroughServers);

// The partner list has the same window class, so the caption tells the two apart. A wizard that
// exists but is not yet shown counts as absent.
HWND Wizard()
{
    HWND w = FindWindowA("QUKalDlg", "Define Synchronization with other Tidora");
    return w && IsWindowVisible(w) ? w : nullptr;
}

struct Script {
    SyncPartnerDialogs* dialogs = nullptr;
    int port = 0;
    int step = 0;
    DWORD started = 0;
    // Stays -1 if page 3 is not reached or has no remote combo, which keeps that case apart from
    // an empty list, 0.
    int remoteCalendars = -1;
    std::string field6, field11, boxText;
};
Script* g_script = nullptr;

// Posted, not sent: the page's store, with its connecting and a possible message box, runs after
// the timer callback has returned.
void Next(HWND wizard)
{
    PostMessageA(wizard, WM_COMMAND, MAKEWPARAM(4, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(wizard, 4)));
}

// Each branch asks for both the step and the page. The step moves on before Next is posted, so a
// tick that still finds the old page, such as step 1 on page 0, does nothing.
VOID CALLBACK Drive(HWND, UINT, UINT_PTR, DWORD)
{
    Script& s = *g_script;
    if (GetTickCount() - s.started > 60000) {
        HWND w = Wizard();
        if (w)
            EndDialog(w, 0);
        // EndDialog only marks the wizard as ended. Its loop cannot return while a message box is
        // open above it, so the box is answered too, and its text is kept for the failure message.
        HWND box = FindWindowA("#32770", "Note");
        if (box) {
            char text[300] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
            s.boxText = text;
            SendMessageA(box, WM_COMMAND, IDOK, 0);
        }
        return;
    }
    HWND wizard = Wizard();
    if (!wizard)
        return;
    const int page = s.dialogs->GetCurrentPage();
    if (s.step == 0 && page == 0) {
        SetDlgItemTextA(s.dialogs->GetPage(0), 1043, "Server");
        s.step = 1;
        Next(wizard);
    } else if (s.step == 1 && page == 1) {
        HWND p = s.dialogs->GetPage(1);
        SetDlgItemTextA(p, 1046, "127.0.0.1");
        SetDlgItemTextA(p, 1044, std::to_string(s.port).c_str());
        s.step = 2;
        Next(wizard);
    } else if (s.step == 2 && page == 2) {
        // Page 2 is reached only if the connection page's store succeeded, so the row is filled by
        // now. It is read here because RunWizard empties it when the wizard closes.
        s.field6 = s.dialogs->GetPartnerRow().Connection.GetS();
        s.field11 = s.dialogs->GetPartnerRow().UniqueId.GetS();
        s.step = 3;
        Next(wizard);
    } else if (s.step == 3 && page == 3) {
        SysGrid* grid = s.dialogs->GetPairsGrid();
        auto* remote = grid ? dynamic_cast<SysGridControlCombo*>(grid->GetControlObject(2)) : nullptr;
        s.remoteCalendars = remote ? remote->GetCount() : -1;
        s.step = 4;
        PostMessageA(wizard, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);
    }
}

TEST(SyncServerPage, ThePageConnectsThroughTheProgram)
{
    KalPassword::SetIterations(1000);
    std::string folder = TempFolder("tidora_syncpage_", "program");
    std::string exe = folder + "\\TidoraDbServer.exe";
    ASSERT_TRUE(CopyFileA(WindowsPath(TIDORA_DBSERVER_EXE).c_str(), exe.c_str(), FALSE));
    std::string dataB = folder + "\\data";
    {
        // The block ends b before the server starts on the same folder.
        KalDataFolder b;
        ASSERT_EQ(b.Open(dataB, "REMOTE0000000002"), "");
    }
    ASSERT_TRUE(WriteText(folder + "\\qu.ini", "[Pfade]\r\nDaten=" + dataB + "\r\n"));
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, DbRegistryStore::KeyName(kInstance).c_str());
    const int port = FreePort();
    {
        DbRegistryStore store(kInstance);
        ASSERT_TRUE(store.Write("Port", std::to_string(port)));
        ASSERT_TRUE(store.Write("LogDir", folder + "\\Log"));
        ASSERT_TRUE(store.Write("TrayIcon", "No"));
    }
    Process server;
    ASSERT_TRUE(server.Start("\"" + exe + "\" /" + std::to_string(kInstance) + " /r", folder));
    {
        KalDataFolder a;
        ASSERT_EQ(a.Open(folder + "\\a", "LOCAL00000000001"), "");
        // Wait until the program serves.
        int attached = 0;
        // Tries for about 30 seconds, 300 times 100 ms, and stops at the first result that is not
        // 0.
        for (int i = 0; i < 300 && !(attached = DataBase::AddLinkedIpFileSet(126, 30, "127.0.0.1", port, 100, 10)); ++i)
            Sleep(100);
        ASSERT_EQ(attached, 1) << TakeKalErrorText();
        // The trial connection goes, so that the wizard's page has to make its own.
        DataBase::RemovedLinkedFileSet(126);

        SyncWindowUi ui(GetModuleHandleA(nullptr), nullptr);
        SyncPartnerManager manager(&a.Engine(), &ui);
        SyncPartnerDialogs dialogs(manager, GetModuleHandleA(nullptr), 3, nullptr);
        Script script;
        script.dialogs = &dialogs;
        script.port = port;
        script.started = GetTickCount();
        g_script = &script;
        UINT_PTR timer = SetTimer(nullptr, 0, 40, &Drive);
        // The wizard alone, as "&New" opens it.
        struct Opener {
            static VOID CALLBACK Open(HWND, UINT, UINT_PTR id, DWORD)
            {
                HWND l = FindWindowA("QUKalDlg", "Synchronize with other Tidora");
                if (!l || !IsWindowVisible(l))
                    return;
                // Stops its own timer, so New is pressed once.
                KillTimer(nullptr, id);
                if (g_script->step == 0)
                    PostMessageA(l, WM_COMMAND, MAKEWPARAM(3, BN_CLICKED), 0);
            }
            static VOID CALLBACK Close(HWND, UINT, UINT_PTR, DWORD)
            {
                HWND l = FindWindowA("QUKalDlg", "Synchronize with other Tidora");
                // At step 4 the wizard's Cancel is only posted, so the list waits until the wizard
                // is gone.
                if (l && IsWindowVisible(l) && !Wizard() && g_script->step == 4)
                    PostMessageA(l, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);
                if (l && IsWindowVisible(l) && !Wizard() && GetTickCount() - g_script->started > 60000)
                    EndDialog(l, 0);
            }
        };
        UINT_PTR open = SetTimer(nullptr, 0, 40, &Opener::Open);
        UINT_PTR close = SetTimer(nullptr, 0, 60, &Opener::Close);
        dialogs.ShowPartnerDlg();
        KillTimer(nullptr, timer);
        KillTimer(nullptr, open);
        KillTimer(nullptr, close);
        g_script = nullptr;
        EXPECT_EQ(script.step, 4) << script.boxText;
        EXPECT_EQ(script.field6, "127.0.0.1:" + std::to_string(port));
        EXPECT_EQ(script.field11, "REMOTE0000000002");
        EXPECT_EQ(script.remoteCalendars, 2);   // B's Office and Team
    }
    Process end;
    if (end.Start("\"" + exe + "\" /" + std::to_string(kInstance) + " /e /x", folder))
        end.Wait(30000);
    // The registry key and the folder are removed after waiting for the server, which uses both.
    server.Wait(30000);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, DbRegistryStore::KeyName(kInstance).c_str());
    KalPassword::SetIterations(KalPassword::DefaultIterations);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}   // namespace
