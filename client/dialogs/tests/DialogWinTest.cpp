// The small dialogs 137 to 140 and the guarded save with its real message boxes, under Wine,
// driven by messages on a logged-in calendar window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "DialogTestData.h"
#include "KalCommandIds.h"
#include "KalPassword.h"
#include "KalRechtMask.h"
#include "KalSmallDialogs.h"
#include "KalWindowSave.h"
#include "KalWindowTestSupport.h"
#include "SaveTexts.h"

using namespace kalwintest;
using dialogtest::DriveDialog;

namespace {

// The click is sent, not posted: it has been handled when this returns, so the next line of a test
// can already check its effect.
void Click(HWND dialog, int id)
{
    SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}
bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

}   // namespace

// Logged-in calendar windows with only the guarded save and the small dialogs installed. A test
// that opens a window keeps it in window, and TearDown destroys it.
class DialogWinTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);   // the logins made here need no strong hashes
        KalWindowFixture::SetUp();
        KalWindowOpeners openers;
        InstallGuardedSave(openers);
        InstallSmallDialogs(openers);
        SetKalWindowOpeners(openers);
    }
    void TearDown() override
    {
        // The window has to go before the base class takes down what it runs on. The pointer stays
        // null in a test that keeps its window to itself.
        if (window && window->GetHwnd())
            DestroyWindow(window->GetHwnd());
        KalWindowFixture::TearDown();
        // The iteration count is a static setting, so without this the low value would carry over
        // to later tests in the same process.
        KalPassword::SetIterations(KalPassword::DefaultIterations);
    }
    KalWindow* window = nullptr;
};

// A refused login brings up a new dialog, so act runs twice: the first time it types 60 characters
// and a wrong password, the second time it reads back the name that was kept, 48 characters long,
// and cancels.
TEST_F(DialogWinTest, LoginIsCentredAndTakes48Characters)
{
    const std::string longName(60, 'n');
    std::vector<std::string> shown;
    auto* w = new KalWindow(nullptr, 12);
    // DriveDialog stores and returns the result of open, so a lambda with nothing to report
    // returns 0.
    DriveDialog(
        "Login",
        [&] {
            w->Open();
            return 0;
        },
        [&](HWND dialog) {
            EXPECT_TRUE(dialogtest::CentredOnScreen(dialog));
            shown.push_back(ItemText(dialog, KalWindow::kLoginName));
            if (shown.size() == 1) {
                SetDlgItemTextA(dialog, KalWindow::kLoginName, longName.c_str());
                SetDlgItemTextA(dialog, KalWindow::kLoginPassword, "wrong");
                PostMessageA(dialog, WM_COMMAND, 1018, 0);   // another command: nothing happens
                PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            } else {
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        });
    // The cancelled login leaves the object without a window, so it is deleted directly.
    EXPECT_EQ(w->GetHwnd(), nullptr);
    delete w;
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], longName.substr(0, 48));
}

// The four start searches 1, 0, 1, 0 must appear in the boxes 1110, 1067, 1068 and 1069. Box 1022
// switches the overlap check and with it the days field 1023, which can be used only while the box
// is checked.
TEST_F(DialogWinTest, GeneralSettingsStoresTheBoxesAndTheDaysAsTyped)
{
    window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    KalWindowSettings& settings = window->GetSettings();
    settings.checkOverlap = 0;
    settings.checkOverlapDays = 365;
    const int32_t start[4] = {1, 0, 1, 0};
    std::copy(start, start + 4, settings.startSearches);
    DriveDialog(
        "General Settings",
        [&] {
            window->ExecuteCommand(IDM_GENERAL_SETTINGS);
            return 0;
        },
        [&](HWND dialog) {
            EXPECT_TRUE(Checked(dialog, 1110));
            EXPECT_FALSE(Checked(dialog, 1067));
            EXPECT_TRUE(Checked(dialog, 1068));
            EXPECT_FALSE(Checked(dialog, 1069));
            EXPECT_FALSE(Checked(dialog, 1022));
            EXPECT_EQ(ItemText(dialog, 1023), "365");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1023)));
            Click(dialog, 1022);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1023)));
            Click(dialog, 1069);
            // Text that is no number is taken as 0 days; the dialog still closes and stores the
            // rest.
            SetDlgItemTextA(dialog, 1023, "abc");
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
    EXPECT_EQ(settings.checkOverlap, 1);
    EXPECT_EQ(settings.checkOverlapDays, 0);
    EXPECT_EQ(std::vector<int32_t>(settings.startSearches, settings.startSearches + 4),
              (std::vector<int32_t>{1, 0, 1, 1}));

    // The second round changes the same controls but cancels. The check must stay on and the days
    // at 0, not become 12.
    DriveDialog(
        "General Settings",
        [&] {
            window->ExecuteCommand(IDM_GENERAL_SETTINGS);
            return 0;
        },
        [&](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, 1023), "0");
            Click(dialog, 1022);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1023)));
            SetDlgItemTextA(dialog, 1023, "12");
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    EXPECT_EQ(settings.checkOverlap, 1);
    EXPECT_EQ(settings.checkOverlapDays, 0);
}

// The result is 0 for Escape, 1 for button 1018 and 2 for button 3, which is visible only when the
// mark is offered.
TEST_F(DialogWinTest, NoAccessRightsOffersTheMarkOnlyWhenAsked)
{
    window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    int answer = DriveDialog(
        "No access-rights", [&] { return AskNoAccessRights(*window, "Two buttons", 0); },
        [&](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, 1019), "Two buttons");
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 3)));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 1018)));
            PostMessageA(dialog, WM_COMMAND, 3, 0);   // hidden: not answered
            // The key has to go to a control of this dialog to count as its Escape. If the focus
            // is elsewhere, the visible button 1018 takes it.
            HWND focus = GetFocus();
            if (!focus || !IsChild(dialog, focus))
                focus = GetDlgItem(dialog, 1018);
            PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
        });
    EXPECT_EQ(answer, 0);
    for (int button : {1018, 3}) {
        answer = DriveDialog(
            "No access-rights", [&] { return AskNoAccessRights(*window, "Three buttons", 1); },
            [&](HWND dialog) {
                EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 3)));
                Click(dialog, button);
            });
        EXPECT_EQ(answer, button == 1018 ? 1 : 2);
    }
}

// The result is 1 for the right password, 0 for a wrong one and -1 for Cancel, even if the right
// one was typed, as the third case shows.
TEST_F(DialogWinTest, ConfirmPasswordComparesAndWipesWhatWasTyped)
{
    window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    const struct {
        const char* typed;
        int ok;
        int expected;
    } cases[] = {{"secret", 1, 1}, {"other", 1, 0}, {"secret", 0, -1}};
    for (const auto& c : cases) {
        const int result = DriveDialog(
            "Confirm password", [&] { return ConfirmPassword(*window, ApplicationManager::mainwin, "secret"); },
            [&](HWND dialog) {
                // Every round starts with an empty field, so nothing typed in the round before is
                // shown again.
                EXPECT_EQ(ItemText(dialog, 1009), "");
                EXPECT_TRUE(dialogtest::CentredOnScreen(dialog));
                SetDlgItemTextA(dialog, 1009, c.typed);
                PostMessageA(dialog, WM_COMMAND, c.ok ? IDOK : IDCANCEL, 0);
            });
        EXPECT_EQ(result, c.expected) << c.typed;
        EXPECT_STREQ(window->GetLoginPassword(), "");
    }
}

// The clerk has rights to view and change appointments in one calendar and none in Team. Each save
// below therefore meets a different question, and the test checks its text, the result and what is
// left of the edited object.
TEST_F(DialogWinTest, AGuardedSaveAsksThroughMessageBoxesAndDialog139)
{
    const int32_t team = dialogtest::AddCalendar(*engine, "Team");
    ASSERT_GT(dialogtest::AddLogin(*engine, "clerk", {{kalId, KalRechtViewTermin | KalRechtChangeTermin}}), 0);
    LoginScript script;
    script.answers = {{"clerk", dialogtest::kUserPassword}};
    window = OpenWith(script);
    ASSERT_NE(window, nullptr);
    OmbraKalender& k = window->GetKalender();

    // A new appointment only in a calendar without rights: dialog 139, the calendar left out.
    auto fresh = k.CreateTermin();
    fresh->GetIdList().ClearList();
    fresh->GetIdList().AddId(team);
    // Starts at 5, so that the 0 expected below can only come from the save.
    int32_t out = 5;
    const int dropped = DriveDialog(
        "No access-rights", [&] { return window->SaveTerminChecked(nullptr, fresh.get(), &out); },
        [&](HWND dialog) {
            // rfind with position 0 tests only the start of the text; more may follow the first
            // sentence.
            EXPECT_EQ(ItemText(dialog, 1019)
                          .rfind("You don't have enough rights to save "
                                 "the appointment in the calendar Team.",
                                 0),
                      0u);
            Click(dialog, 1018);
        });
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(out, 0);
    // Each suspension of the refresh during the save must have been ended again.
    EXPECT_EQ(window->GetRefreshSuspend(), 0);

    // An imported entry: the warning box, No cancels; a private one without the right: OK.
    auto imported = dialogtest::StoreTermin(k, XDatum(3, 6, 2026), 9, 0, 10, 0, {kalId});
    imported->SetStatusImport(1);
    ASSERT_EQ(k.SaveTermin(imported.get()), 0);
    // The edit is made on a copy, because the save is given both the stored appointment and the
    // changed one.
    auto edited = imported->GetCopy();
    static_cast<OmbraTermin&>(*edited).SetText("Mine");
    BoxScript boxes;
    // Used in order: No for the warning about the imported entry, OK for the note about private
    // entries.
    boxes.answers = {IDNO, IDOK};
    {
        BoxAnswerer answerer(boxes);
        EXPECT_EQ(window->SaveTerminChecked(imported.get(), static_cast<OmbraTermin*>(edited.get()), &out), -1);
        auto secret = imported->GetCopy();
        secret->SetStatusImport(0);
        secret->SetPrivate(1);
        // The import mark is taken off the stored appointment as well as the copy, so that the
        // second save meets only the question about private entries.
        imported->SetStatusImport(0);
        ASSERT_EQ(k.SaveTermin(imported.get()), 0);
        EXPECT_EQ(window->SaveTerminChecked(imported.get(), static_cast<OmbraTermin*>(secret.get()), &out), 0);
    }
    // Exactly two boxes, one for each save, each recorded as caption, bar and text.
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0], std::string("Hinweis!|") + SaveText(149));
    EXPECT_EQ(boxes.seen[1], "Note!|You have no rights on private entries in calendar Office! ");
    // The cancelled save has put the old text back into the edited copy, which held "Mine" before.
    EXPECT_STREQ(static_cast<OmbraTermin&>(*edited).GetText().GetS(), "Meeting");
}
