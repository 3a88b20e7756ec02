// The reminder dialog under Wine, driven with messages: the text it shows, its choices, "Remind
// again" through the button and the close box (stored moments counted from now), "OK" and the
// close box without a choice (nothing stored). TIDORA_SCREENSHOT=<seconds> keeps the first
// dialog on the screen that long for a picture from outside.
#include "KalTestSupport.h"
#include "ReminderDialogModel.h"
#include "WorkerReminderDlg_win32.h"
#include "WorkerReminders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Drives the real reminder dialog with window messages and checks both what it shows and what it
// leaves in the database. The fixture saves one appointment with a reminder, hands a copy of that
// reminder to the dialog through this host, and reads the stored one back after the dialog has
// closed. The host's clock is a plain field, so a test sets the current moment before the dialog
// stores. A copy can be taken once, so each dialog needs a fresh one placed in the host first.
class TestHost : public ReminderDialogHost {
public:
    explicit TestHost(OmbraKalender& k) : m_k(k) {}
    std::unique_ptr<OmbraErinnerung> TakeDialogReminder() override { return std::move(next); }
    int CheckReminderRights(int32_t objectId) override
    {
        ReminderSettings settings;
        struct NoActions : ReminderActions {
            void RunNoteScript(const std::string&) override {}
            void ShowDialog(std::unique_ptr<OmbraErinnerung>) override {}
            int SendReminderSmtp(const std::string&, const std::string&, const std::vector<std::string>&) override
            {
                return 1;
            }
            int SendReminderMapi(const std::string&, const std::string&, const std::vector<std::string>&) override
            {
                return 1;
            }
            void WriteLog(int, const char*, int) override {}
        } actions;
        // The answer comes from the worker's own check. The actions do nothing because that check
        // never calls them; they are there to satisfy the constructor.
        return WorkerReminders(m_k, settings, actions).CheckReminderRights(objectId);
    }
    OmbraKalender& DialogKalender() override { return m_k; }
    XDateTime Now() override { return now; }

    std::unique_ptr<OmbraErinnerung> next;
    XDateTime now;

private:
    OmbraKalender& m_k;
};

// Empties this thread's message queue and returns. PeekMessageA does not wait for a message as
// GetMessageA would, so a quiet dialog cannot hang the test.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class ReminderDialogTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        k = Engine();
        ASSERT_EQ(k->Login("admin", AdminPassword), 1);
        auto t = k->CreateTermin();
        t->SetDatum(Day(3, 6, 2026));
        t->SetVon(XTime(11, 0));
        t->SetBis(XTime(12, 0));
        t->SetText("Budget meeting with the board");
        OmbraErinnerung& e = t->GetErinnerung();
        e.SetValid(1);
        e.SetParam(15);
        e.SetZeitEntered(XTime(0, 0));
        ASSERT_EQ(k->SaveTermin(t.get()), 0) << TakeErrorText();
        // The reminder is loaded by this same id in Open and Stored.
        id = t->GetId();
        host = std::make_unique<TestHost>(*k);
    }

    // Loads the stored reminder and then sets the date, in the same order as the worker's handler,
    // and returns once the messages of the opening have been processed.
    HWND Open()
    {
        host->next = std::make_unique<OmbraErinnerung>();
        EXPECT_EQ(host->next->Load(fs, id), 0);
        host->next->SetDatum(Day(3, 6, 2026));
        HWND dialog = CreateWorkerReminderDialog(GetModuleHandleA(nullptr), host.get());
        EXPECT_TRUE(dialog);
        Pump();
        return dialog;
    }

    // Reads from the database each time, so it shows what the dialog stored and not what its own
    // copy holds.
    OmbraErinnerung Stored()
    {
        OmbraErinnerung r;
        EXPECT_EQ(r.Load(fs, id), 0);
        return r;
    }

    std::unique_ptr<OmbraKalender> k;
    // Declared after the engine it refers to, so it is destroyed first.
    std::unique_ptr<TestHost> host;
    int32_t id = 0;
};

TEST_F(ReminderDialogTest, ShowsTheReminderAndItsChoices)
{
    HWND dialog = Open();
    char text[256] = {};
    GetDlgItemTextA(dialog, ReminderDialogTextId, text, sizeof text);
    // The text puts the month first, while Day takes the day first: Day(3, 6, 2026) shows as
    // 6/3/2026.
    EXPECT_STREQ(text, "6/3/2026: Budget meeting with the board");
    GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, "Reminder");
    HWND choices = GetDlgItem(dialog, ReminderDialogChoicesId);
    ASSERT_EQ(SendMessageA(choices, CB_GETCOUNT, 0, 0), 7);
    // The index counts from 0, so 6 is the last of the seven choices.
    SendMessageA(choices, CB_GETLBTEXT, 6, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "1 week");
    EXPECT_EQ(SendMessageA(choices, CB_GETCURSEL, 0, 0), CB_ERR);   // nothing chosen
    if (const char* shot = std::getenv("TIDORA_SCREENSHOT")) {
        SendMessageA(choices, CB_SETCURSEL, 3, 0);
        const DWORD until = GetTickCount() + DWORD(std::atoi(shot)) * 1000;
        while (GetTickCount() < until) {
            Pump();
            Sleep(50);
        }
    }
    // In a screenshot run choice 3 is still selected here, and OK must store nothing even then.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    Pump();
    EXPECT_FALSE(IsWindow(dialog));
    // SetUp never sets this time, so it must still equal that of a fresh reminder.
    EXPECT_EQ(Stored().GetZeit().GetValue(), OmbraErinnerung().GetZeit().GetValue());   // OK stores nothing
}

TEST_F(ReminderDialogTest, RemindAgainThroughTheButtonAndTheCloseBox)
{
    const OmbraErinnerung before = Stored();
    // The close box without a choice only closes.
    HWND dialog = Open();
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(Stored().Differs(before));

    // "30 minutes" at 10:45:50 with the close box: 11:15:00 the same day.
    host->now = XDateTime(3, 6, 2026, 10, 45, 50);
    dialog = Open();
    SendDlgItemMessageA(dialog, ReminderDialogChoicesId, CB_SETCURSEL, 3, 0);
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(dialog));
    OmbraErinnerung r = Stored();
    EXPECT_EQ(r.GetValid(), 1);
    EXPECT_EQ(r.GetDatum(), Day(3, 6, 2026));
    EXPECT_EQ(r.GetZeit().GetValue(), XTime(11, 15, 0).GetValue());

    // "1 hour" at 23:30 with "&Remind again" clicked: 00:30 of the next day.
    host->now = XDateTime(3, 6, 2026, 23, 30, 0);
    dialog = Open();
    SendDlgItemMessageA(dialog, ReminderDialogChoicesId, CB_SETCURSEL, 4, 0);
    // The "&Remind again" button has the id IDCANCEL, so clicking it sends the dialog that
    // command.
    HWND button = GetDlgItem(dialog, IDCANCEL);
    SendMessageA(button, BM_CLICK, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(dialog));
    r = Stored();
    EXPECT_EQ(r.GetDatum(), Day(4, 6, 2026));
    EXPECT_EQ(r.GetZeit().GetValue(), XTime(0, 30, 0).GetValue());
}

TEST_F(ReminderDialogTest, AnObjectGoneShowsNoRights)
{
    // Open is not used here because it needs a stored reminder; this one is made by hand for an id
    // that belongs to no object.
    host->next = std::make_unique<OmbraErinnerung>();
    host->next->SetObjectId(999999);
    HWND dialog = CreateWorkerReminderDialog(GetModuleHandleA(nullptr), host.get());
    ASSERT_TRUE(dialog);
    char text[256] = {};
    GetDlgItemTextA(dialog, ReminderDialogTextId, text, sizeof text);
    EXPECT_NE(std::string(text).find("No rights for the object!"), std::string::npos) << text;
    // Destroyed directly, without a command, and while the host it refers to still exists.
    DestroyWindow(dialog);
}

}   // namespace
