// TidoraConDateI.dll under Wine: the HotSync driver runs it on a data folder and a handheld
// folder, and CfgConduit's dialog 101 is filled and confirmed or cancelled with messages.
#include "ConduitPassword.h"
#include "ConduitSettings.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalTestSupport.h"
#include "PalmDatebookRecord.h"
#include "PalmDevice.h"
#include "PalmToDoRecord.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string ExeFolder()
{
    // The last byte of the path is cut off with the file name, so the folder comes back without a
    // trailing backslash.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of("\\/"));
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> DatebookBytes(const char* text, XDatum date, XTime from, XTime to)
{
    PalmDatebookRecord r;
    r.description = text;
    r.date = date;
    r.start = from;
    r.end = to;
    // Pack points the descriptor at bytes that belong to the record object, so they are copied out
    // before that object ends with the function.
    PalmRawRecord d;
    r.Pack(d);
    return std::vector<uint8_t>(d.data, d.data + d.recordSize);
}

std::vector<uint8_t> ToDoBytes(const char* text, XDatum due)
{
    PalmToDoRecord r;
    r.description = text;
    r.dueDate = due;
    PalmRawRecord d;
    r.Pack(d);
    return std::vector<uint8_t>(d.data, d.data + d.recordSize);
}

// Gives each test a handheld folder and a qu.ini beside the test program that points at the
// fixture's data folder. The ini has one fixed path, so tests of this class cannot run side by
// side from the same folder.
class ConduitUnderWine : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before its results are used.
        if (HasFatalFailure())
            return;
        ini = ExeFolder() + "\\qu.ini";
        handheld = ScratchFolder("palmwine");
        // A workstation without a number: the conduit takes the counter's.
        std::ofstream out(ini, std::ios::binary | std::ios::trunc);
        out << "[Pfade]\r\nDaten=" << dir << "\r\n";
    }
    void TearDown() override
    {
        DeleteFileA(ini.c_str());
        RemoveFolder(handheld);
        KalFixture::TearDown();
    }

    // Reads through a fresh engine, so the answer is what was stored and not what an earlier
    // engine object may still hold. The key is the one for workstation 0, as in the Store calls of
    // the tests.
    std::string Setting(const char* name)
    {
        auto k = Engine();
        return k->GetSetting(ConduitSettings::Key(name, 0).c_str()).GetS();
    }

    // Runs the driver to its end and gives its exit code, or 999 when it could not be started. The
    // working directory is the program folder. After two minutes the wait ends; a driver still
    // running then gives STILL_ACTIVE (259), which fails the comparisons in the tests.
    DWORD RunDriver(const std::string& arguments)
    {
        std::string command =
            "\"" + ExeFolder() + "\\PalmHotSync.exe\" \"" + handheld + "\" TidoraConDateI.dll " + arguments;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // The command line is passed as a writable buffer because CreateProcess may change it,
        // which rules out c_str().
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, ExeFolder().c_str(), &si, &pi))
            return 999;
        WaitForSingleObject(pi.hProcess, 120000);
        DWORD code = 999;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return code;
    }

    std::vector<std::string> DatebookTexts()
    {
        PalmDevice device(handheld);
        std::string error;
        EXPECT_EQ(device.Load(error), 0) << error;
        std::vector<std::string> texts;
        for (auto& r : device.databases["DatebookDB"].records) {
            PalmDatebookRecord rec;
            EXPECT_EQ(rec.Unpack(r.bytes.data(), r.bytes.size(), false), 0);
            texts.push_back(rec.description);
        }
        // Sorted, so that the tests compare which records are there and do not depend on their
        // order in the database.
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    std::string ini;
    std::string handheld;
};

// One appointment waits on the desktop, one appointment and one task on the handheld. A first run
// has to bring both sides together, a second one meets a write fault, and a third has to make up
// for it. The engine objects live in inner blocks so that they are gone before Stop.
TEST_F(ConduitUnderWine, DriverRunsTheConduitEndToEnd)
{
    {
        auto k = Engine();
        ASSERT_EQ(k->Login("admin", AdminPassword), 1);
        auto t = k->CreateTermin();
        t->GetIdList().ClearList();
        t->GetIdList().AddId(firstKal);
        t->SetText("Desk meeting");
        t->SetDatum(XDatum(18, 12, 2026));
        t->SetVon(XTime(10, 0));
        t->SetBis(XTime(11, 0));
        std::vector<KalSaveProblem> problems;
        ASSERT_EQ(k->SaveObjectWithAll(1, nullptr, t.get(), 0, 1, 1, 0, problems), 1);
        ASSERT_EQ(ConduitSettings::StoreCalendar(*k, 0, firstKal), 0);
        ASSERT_EQ(ConduitSettings::StoreUser(*k, 0, "admin"), 0);
        ASSERT_EQ(ConduitSettings::StorePassword(*k, 0, AdminPassword), 0);
        // Checks the stored form of the password by its first letter only; a plain copy of the
        // password would not pass unless it began with the same letter.
        ASSERT_EQ(k->GetSetting(ConduitSettings::Key("SyncPalmPass", 0).c_str()).GetS()[0], 'D');   // "DPAPI:"
    }
    Stop();
    {
        PalmDevice device(handheld);
        device.userId = 0x4711;
        device.userName = "Anna";
        device.databases["DatebookDB"].Add(
            DatebookBytes("Palm lunch", XDatum(19, 12, 2026), XTime(12, 0), XTime(13, 0)), PalmRecModified);
        device.databases["ToDoDB"].Add(ToDoBytes("Palm task", XDatum(21, 12, 2026)), PalmRecModified);
        ASSERT_EQ(device.Save(), 0);
    }

    EXPECT_EQ(RunDriver(""), 0u);
    // The desktop appointment has arrived and the handheld's own one is still there, once each.
    EXPECT_EQ(DatebookTexts(), (std::vector<std::string>{"Desk meeting", "Palm lunch"}));
    std::string log = ReadAll(handheld + "\\HotSync.log");
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_NE(ReadAll(ini).find("UnserPlatz=0"), std::string::npos);

    Start();
    {
        auto k = Engine();
        KalKey key;
        // The partner row is keyed by the handheld's user id, the same number that opens the link
        // texts below in hexadecimal.
        key.Long(0x4711);
        KalRow partner = KalRow::ByKey(fs, KalTable::HandheldPartner, key.Data());
        ASSERT_TRUE(partner && !partner.IsNew());
        EXPECT_EQ(partner.Long(2), firstKal);
        // Both databases gave their first record the same id, so the two link texts are equal and
        // only the type, 3 or 5, tells appointment and task apart.
        EXPECT_NE(k->GetObjectByExtRef("4711-100001", 3), nullptr);   // the handheld's first record id
        EXPECT_NE(k->GetObjectByExtRef("4711-100001", 5), nullptr);
        ASSERT_EQ(k->Login("admin", AdminPassword), 1);
        auto t = k->CreateTermin();
        t->GetIdList().ClearList();
        t->GetIdList().AddId(firstKal);
        // This object has no link yet, so the next run has to write a new record for it, and that
        // is the write the fault hits.
        t->SetText("Added later");
        std::vector<KalSaveProblem> problems;
        ASSERT_EQ(k->SaveObjectWithAll(1, nullptr, t.get(), 0, 1, 1, 0, problems), 1);
    }
    Stop();

    // A handheld write that fails: the run reports it, in the log and in its result.
    EXPECT_EQ(RunDriver("/fault SyncWriteRec 0"), 7u);
    log = ReadAll(handheld + "\\HotSync.log");
    EXPECT_NE(log.find("9\t"), std::string::npos) << log;
    EXPECT_NE(log.find("Error writing a record to the palm!"), std::string::npos) << log;
    // The same appointment goes over in a run without the fault, and exactly once: the failed run
    // left neither a half-made record nor a link that would hold it back.
    EXPECT_EQ(RunDriver(""), 0u);
    EXPECT_EQ(DatebookTexts(), (std::vector<std::string>{"Added later", "Desk meeting", "Palm lunch"}));
    // The fixture is started again so that TearDown finds it as SetUp left it.
    Start();
}

// Drives dialog 101 from a second thread while CfgConduit runs it on this one.
class DialogDriver {
public:
    // The thread starts in the body and not in the initialiser list, because m_found is declared
    // after m_thread and would otherwise be initialised with the thread already running.
    explicit DialogDriver(std::function<void(HWND)> actions) : m_actions(std::move(actions))
    {
        m_thread = std::thread([this] { Run(); });
    }
    // Joining here means that the actions have ended when the driver's block is left, so what they
    // stored by reference can be read after it.
    ~DialogDriver() { m_thread.join(); }
    bool Found() const { return m_found; }

private:
    void Run()
    {
        // Looks up to 600 times with 50 ms between, about 30 seconds in all. If no visible dialog
        // turns up, the actions are not run and Found stays false.
        HWND dialog = nullptr;
        // The dialog is visible once WM_INITDIALOG has filled it.
        for (int i = 0; i < 600 && !dialog; ++i) {
            dialog = FindWindowA("#32770", "Configure Tidora Synchronisation");
            if (!dialog || !IsWindowVisible(dialog)) {
                dialog = nullptr;
                Sleep(50);
            }
        }
        m_found = dialog != nullptr;
        if (dialog)
            m_actions(dialog);
    }
    std::function<void(HWND)> m_actions;
    std::thread m_thread;
    bool m_found = false;
};

// Loads the conduit into the test process and runs its settings dialog, returning only when that
// is closed. The codes -100 and -101 are the test's own, for a missing library and a missing
// function.
long RunCfgConduit()
{
    HMODULE conduit = LoadLibraryA("TidoraConDateI.dll");
    if (!conduit)
        return -100;
    auto cfg = reinterpret_cast<long (*)(long, void*, unsigned long*, unsigned long*)>(
        reinterpret_cast<void*>(GetProcAddress(conduit, "CfgConduit")));
    long rc = cfg ? cfg(0, nullptr, nullptr, nullptr) : -101;
    FreeLibrary(conduit);
    return rc;
}

// Fills the dialog from the second thread and confirms it. What the dialog showed at first is
// collected in seen and checked after the block, and the stored settings are read once the fixture
// is started again.
TEST_F(ConduitUnderWine, SettingsDialogStoresWhatWasEntered)
{
    int32_t elsewhere = 0;
    {
        auto k = Engine();
        elsewhere = AddCalendar(*k, "Elsewhere");
        ASSERT_EQ(ConduitSettings::StoreUser(*k, 0, "old name"), 0);
    }
    Stop();
    struct Seen {
        LRESULT count = -1, selected = -1, limit = 0, checked = -1;
        std::string user, selectedText;
    } seen;
    long rc = 0;
    {
        // These calls run on the driver's thread. Each SendMessage waits until the dialog's thread
        // has handled it, so the values are read before the later lines change them.
        DialogDriver driver([&](HWND dialog) {
            HWND list = GetDlgItem(dialog, 1000);
            seen.count = SendMessageA(list, LB_GETCOUNT, 0, 0);
            seen.selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
            // LB_GETTEXT can fill this buffer directly because the dialog runs in the same
            // process.
            char text[256] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(seen.selected), LPARAM(text));
            seen.selectedText = text;
            GetDlgItemTextA(dialog, 1001, text, sizeof text);
            seen.user = text;
            seen.limit = SendDlgItemMessageA(dialog, 1002, EM_GETLIMITTEXT, 0, 0);
            seen.checked = SendDlgItemMessageA(dialog, 1003, BM_GETCHECK, 0, 0);
            // Index 1 is the second of the two calendars, expected to be "Elsewhere"; its id is
            // checked in the settings below.
            SendMessageA(list, LB_SETCURSEL, 1, 0);
            SetDlgItemTextA(dialog, 1001, "anna");
            SetDlgItemTextA(dialog, 1002, "S3cret-Palm!");
            SendDlgItemMessageA(dialog, 1003, BM_SETCHECK, BST_CHECKED, 0);
            const char* shot = getenv("TIDORA_SCREENSHOT");
            if (shot && *shot)
                Sleep(atoi(shot) * 1000);   // time for a screenshot from outside
            // Posted, not sent, so this thread does not wait for the handling of a command that
            // closes the dialog.
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        rc = RunCfgConduit();
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(seen.count, 2);
    EXPECT_EQ(seen.selected, 0);
    EXPECT_EQ(seen.selectedText, "Office");
    EXPECT_EQ(seen.user, "old name");
    EXPECT_EQ(seen.limit, 199);
    EXPECT_EQ(seen.checked, BST_UNCHECKED);

    Start();
    EXPECT_EQ(Setting("SyncPalm"), std::to_string(elsewhere));
    EXPECT_EQ(Setting("SyncPalmUser"), "anna");
    EXPECT_EQ(Setting("SyncPalmPrivate"), "Ja");
    const std::string stored = Setting("SyncPalmPass");
    EXPECT_EQ(stored.rfind("DPAPI:", 0), 0u) << stored;
    // The prefix alone would not show that the password is hidden, so its readable part is
    // searched for too, and then the stored value has to give the password back.
    EXPECT_EQ(stored.find("S3cret"), std::string::npos);
    std::string password;
    EXPECT_TRUE(RevealConduitPassword(stored, password));
    EXPECT_EQ(password, "S3cret-Palm!");
}

// Changes two fields and cancels. The user name stored beforehand must survive, and settings that
// were not there must still read as empty.
TEST_F(ConduitUnderWine, SettingsDialogCancelledStoresNothing)
{
    {
        auto k = Engine();
        ASSERT_EQ(ConduitSettings::StoreUser(*k, 0, "kept"), 0);
    }
    Stop();
    long rc = 0;
    {
        DialogDriver driver([](HWND dialog) {
            SetDlgItemTextA(dialog, 1001, "changed");
            SendDlgItemMessageA(dialog, 1003, BM_SETCHECK, BST_CHECKED, 0);
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        rc = RunCfgConduit();
        EXPECT_TRUE(driver.Found());
    }
    // Cancelling gives 0 just as confirming does, so only the stored settings tell the two apart.
    EXPECT_EQ(rc, 0);
    Start();
    EXPECT_EQ(Setting("SyncPalmUser"), "kept");
    EXPECT_EQ(Setting("SyncPalmPrivate"), "");
    EXPECT_EQ(Setting("SyncPalm"), "");
}

}   // namespace
