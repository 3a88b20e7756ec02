// The calendar window's command IDM_SYNC_INSTALLATION (40039) against a second installation
// (folder B, reached as a file share): the partner dialog over the window's engine, a run of a
// partner that uses the current user (the password typed at this session's login, which B's
// administrator shares), the objects on B afterwards, and the display refreshed.
#include <gtest/gtest.h>

#include "KalCommandIds.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "KalSearch.h"
#include "KalWindowTestSupport.h"
#include "OmbraLogin.h"
#include "OmbraTermin.h"
#include "SyncPartnerDialogs_win32.h"
#include "SyncWindowUi.h"

using namespace kalwintest;

namespace {

// Number under which B's files are attached to this process once the run is over, so that a second
// engine can look at what arrived there.
constexpr long OwnSetOfB = 126;

// Null means "not there yet": a hidden window counts as absent, and the driver simply tries again
// on its next tick.
HWND VisibleDialog(const char* caption)
{
    HWND w = FindWindowA("QUKalDlg", caption);
    return w && IsWindowVisible(w) ? w : nullptr;
}

// One expected button press. The entries are worked off in order, and done keeps an entry from
// being pressed twice.
struct Press {
    const char* caption;
    int button;
    bool done = false;
};
// The timer callback takes no pointer of its own, so it reaches the test's local list through this
// global. Null switches the driver off.
std::vector<Press>* g_presses = nullptr;
DWORD g_pressStart = 0;
bool g_loginAsked = false;

// ExecuteCommand does not return while its dialog is open, so the buttons are pressed from this
// timer, which the dialog's own message loop dispatches. A tick presses one button at most.
VOID CALLBACK DrivePresses(HWND, UINT, UINT_PTR, DWORD)
{
    // PumpFor dispatches messages during a screenshot, the timer's among them. Without this flag a
    // nested tick would go on to the next press.
    static bool holding = false;
    if (!g_presses || holding)
        return;
    // The current user needs no login question; a run that asks is answered with Cancel.
    if (HWND login = VisibleDialog("Login")) {
        g_loginAsked = true;
        PostMessageA(login, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (GetTickCount() - g_pressStart > 60000) {
        for (Press& p : *g_presses)
            p.done = true;
        if (HWND w = FindWindowA("QUKalDlg", nullptr))
            EndDialog(w, 0);
        return;
    }
    for (Press& p : *g_presses) {
        if (p.done)
            continue;
        // The first unfinished press blocks the later ones: while its window is missing the tick
        // ends, so Close cannot overtake the run.
        HWND w = VisibleDialog(p.caption);
        if (!w)
            return;
        p.done = true;
        if (p.button == 1035 && ScreenshotHold()) {
            std::printf("screenshot: 185 from the calendar window\n");
            std::fflush(stdout);
            holding = true;
            PumpFor(ScreenshotHold());
            holding = false;
        }
        // Posted, not sent: a sent click would run the whole synchronization inside this callback.
        // Posted messages are also fetched before timer ticks, so the next press is not tried
        // before this one is taken up.
        PostMessageA(w, WM_COMMAND, MAKEWPARAM(p.button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(w, p.button)));
        return;
    }
}

class SyncInstallationCommandTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        // Fewer iterations keep the password work of the test short; TearDown puts the default
        // back.
        KalPassword::SetIterations(1000);
        {
            // B's administrator has the password this session logs in with.
            KalDataFolder b;
            ASSERT_EQ(b.Open(folderB.File("data"), "REMOTE0000000002"), "");
            OmbraLogin* admin = b.Engine().GetAktLogin();
            ASSERT_EQ(admin->SetPassWort(kPassword), 0);
            ASSERT_EQ(admin->Save(b.GetFileSet()), 0);
        }
        _putenv_s("TIDORA_SECRET_KEY_FILE", folderB.File("key").c_str());
        KalWindowFixture::SetUp();
    }
    void TearDown() override
    {
        KalWindowFixture::TearDown();
        KalPassword::SetIterations(KalPassword::DefaultIterations);
    }
    // A member, so the folder exists before SetUp asks for its paths and is still there when
    // TearDown runs.
    FrameTestFolder folderB{"syncb"};
};

TEST_F(SyncInstallationCommandTest, TheCommandRunsAPartnerThatUsesTheCurrentUser)
{
    KalWindowOpeners openers;
    InstallSyncPartners(openers);
    SetKalWindowOpeners(openers);
    KalWindow* window = OpenAsAdmin();
    ASSERT_TRUE(window);
    EXPECT_STREQ(window->GetSessionPassword(), kPassword);
    EXPECT_STREQ(window->GetLoginPassword(), "");

    OmbraKalender& k = window->GetKalender();
    {
        std::unique_ptr<OmbraObject> o = k.CreateObject(KalObjectTermin);
        // Emptied first, so that the object lies in kalId alone, whatever CreateObject put into
        // the list.
        o->GetIdList().ClearList();
        o->GetIdList().AddId(kalId);
        static_cast<OmbraTermin*>(o.get())->SetText("From the window");
        ASSERT_EQ(k.SaveObject(o.get()), 0);
    }
    {
        // The partner is written through a manager of its own on the window's engine. The block
        // ends it before the command runs, so the dialog has to find the partner in the stored
        // rows.
        SyncWindowUi ui(Instance(), nullptr);
        SyncPartnerManager m(&k, &ui);
        SyncPartnerSettings p = SyncNewPartner(k.GetNextId(1));
        p.Name = "B";
        p.Kind = 1;
        p.Connection = (folderB.File("data") + "\\").c_str();
        p.UserChoice = 0;   // the current user
        p.DateRange = 1;
        ASSERT_EQ(SyncFinishPartner(m, p, {}), "");
    }

    // 1035 starts the run and 2 closes the list. No press selects the partner, because the list
    // opens with its first item selected.
    std::vector<Press> presses = {{"Synchronize with other Tidora", 1035}, {"Synchronize with other Tidora", 2}};
    BoxScript boxes;
    {
        BoxAnswerer answerer(boxes);
        g_presses = &presses;
        g_pressStart = GetTickCount();
        // Without a window the timer belongs to the thread, and SetTimer chooses the id; KillTimer
        // needs that returned value.
        UINT_PTR timer = SetTimer(nullptr, 0, 60, &DrivePresses);
        window->ExecuteCommand(IDM_SYNC_INSTALLATION);
        KillTimer(nullptr, timer);
        g_presses = nullptr;
    }
    EXPECT_TRUE(presses[0].done && presses[1].done);
    EXPECT_FALSE(g_loginAsked);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();   // no error, no login question

    // B holds the object now.
    ASSERT_EQ(DataBase::AddLinkedFileSet(OwnSetOfB, 30, 0, 50, 1000, 300, folderB.File("data").c_str()), 1);
    {
        OmbraKalender b(DataBase::GetFileset(OwnSetOfB));
        ASSERT_TRUE(b.Login("admin", kPassword));
        std::vector<std::string> texts;
        // The texts of all B's calendars go into one list, so a copy in a second calendar would
        // show up as an extra entry.
        for (OmbraBenutzer* c = b.GetBenutzer(); c; c = c->GetNext()) {
            KalSearch search(10, 0, 0);
            search.What = 0;
            search.From.SetValue(10);
            search.Kals.AddId(c->GetId());
            b.StartSearch(search);
            while (auto hit = b.WeiterSuchen(search))
                texts.push_back(static_cast<OmbraTermin*>(hit.get())->GetText().GetS());
        }
        EXPECT_EQ(texts, std::vector<std::string>{"From the window"});
    }
    // The block above has already destroyed the engine that works on this file set.
    DataBase::RemovedLinkedFileSet(OwnSetOfB);
}

}   // namespace
