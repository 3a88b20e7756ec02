// The frame's windows under Wine: dialog trampolines and the Enter/Escape subclass, the
// calendar window's file hand-over with its checks, and the locale's date and time texts.
#include "ApplicationManager.h"
#include "CalendarWindowShell.h"
#include "DateTimeTexts.h"
#include "FileHandOver.h"
#include "KalDialogThunks.h"

#include <gtest/gtest.h>

#include <prsht.h>

#include <string>
#include <vector>

namespace {

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!ApplicationManager::AMTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

void SetKeys(bool shift, bool control) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(state);
}

// An owner of dialogs as the calendar window is one: a handler and the refresh suspension.
class Owner {
public:
    int suspended = 0;
    int suspendedDuringDialog = -1;
    std::vector<UINT> messages;
    void* storedOwner = nullptr;
    LRESULT enterCode = -1, enterWithControlCode = -1, escapeCode = -1, otherKeyCode = -1;

    void SuspendRefresh() { ++suspended; }
    void ResumeRefresh() { --suspended; }

    INT_PTR Handler(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        messages.push_back(message);
        if (message == WM_INITDIALOG) {
            storedOwner = GetDialogOwner(dialog);
            suspendedDuringDialog = suspended;
            InstallEnterEscEdit(GetDlgItem(dialog, 1001));
            PostMessageA(dialog, WM_APP, 0, 0);
            return TRUE;
        }
        if (message == WM_APP) {
            HWND edit = GetDlgItem(dialog, 1001);
            MSG key = {};
            key.hwnd = edit;
            key.message = WM_KEYDOWN;
            key.wParam = VK_RETURN;
            SetKeys(false, false);
            enterCode = SendMessageA(edit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&key));
            SetKeys(false, true);
            enterWithControlCode = SendMessageA(edit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&key));
            SetKeys(false, false);
            key.wParam = VK_ESCAPE;
            escapeCode = SendMessageA(edit, WM_GETDLGCODE, VK_ESCAPE, reinterpret_cast<LPARAM>(&key));
            key.wParam = 'A';
            otherKeyCode = SendMessageA(edit, WM_GETDLGCODE, 'A', reinterpret_cast<LPARAM>(&key));
            EndDialog(dialog, 77);
            return TRUE;
        }
        return FALSE;
    }
};

TEST(FrameDialogs, TrampolineFindsItsOwnerAndSuspendsTheRefresh) {
    ASSERT_TRUE(RegisterKalDialogClass(Instance()));
    Owner owner;
    INT_PTR result = RunOwnedDialog(owner, Instance(), 500, nullptr, &KalDialogThunk<Owner, &Owner::Handler>);
    EXPECT_EQ(result, 77);
    ASSERT_FALSE(owner.messages.empty());
    // Messages before WM_INITDIALOG (WM_SETFONT and the like) never reach the handler.
    EXPECT_EQ(owner.messages.front(), UINT(WM_INITDIALOG));
    EXPECT_EQ(owner.storedOwner, &owner);
    EXPECT_EQ(owner.suspendedDuringDialog, 1);
    EXPECT_EQ(owner.suspended, 0);
    // Enter and Escape go to the dialog; with Control, Enter stays in the field; other keys
    // are the edit control's own.
    EXPECT_EQ(owner.enterCode, 0);
    EXPECT_EQ(owner.escapeCode, 0);
    EXPECT_NE(owner.enterWithControlCode, 0);
    EXPECT_NE(owner.otherKeyCode, 0);
}

TEST(FrameDialogs, PageTrampolineTakesTheOwnerFromThePageDescription) {
    ASSERT_TRUE(RegisterKalDialogClass(Instance()));
    Owner owner;
    PROPSHEETPAGEA page = {};
    page.dwSize = sizeof(page);
    page.hInstance = Instance();
    page.pszTemplate = MAKEINTRESOURCEA(500);
    page.pfnDlgProc = &KalPageThunk<Owner, &Owner::Handler>;
    page.lParam = reinterpret_cast<LPARAM>(&owner);
    HWND dialog = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(500), nullptr, page.pfnDlgProc,
                                     reinterpret_cast<LPARAM>(&page));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(owner.storedOwner, &owner);
    EXPECT_EQ(owner.messages.front(), UINT(WM_INITDIALOG));
    DestroyWindow(dialog);
}

// The frame with one calendar window, for the hand-over checks.
class FrameHandOver : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<ApplicationManager>("Tidora", 12, Instance());
        ASSERT_EQ(manager->BuildMainTools(), 0);
        calendar = CalendarWindowShell::Open(Instance());
        ASSERT_NE(calendar, nullptr);
        Pump();
    }
    void TearDown() override {
        if (ApplicationManager::mainwin) DestroyWindow(ApplicationManager::mainwin);
        Pump();
        manager.reset();
    }
    LRESULT Send(HWND sender, ULONG_PTR kind, const void* data, DWORD length) {
        COPYDATASTRUCT cds = {kind, length, const_cast<void*>(data)};
        return SendMessageA(calendar, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds));
    }
    std::string Text() {
        char buffer[4096] = {};
        SendMessageA(GetDlgItem(calendar, CalendarWindowShell::kTextId), WM_GETTEXT, sizeof buffer,
                     reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    std::unique_ptr<ApplicationManager> manager;
    HWND calendar = nullptr;
};

TEST_F(FrameHandOver, AcceptsOnlySoundHandOversFromAMainWindow) {
    HWND main = ApplicationManager::mainwin;
    const char good[] = "C:\\data\\a.ics";
    std::vector<char> oversized(kMaxHandOverBytes + 10, 'x');
    oversized.back() = 0;
    const char unterminated[5] = {'a', '.', 'i', 'c', 's'};
    HWND stranger = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, Instance(), nullptr);

    EXPECT_EQ(Send(main, 666, good, sizeof good), TRUE);
    EXPECT_EQ(Send(main, 666, unterminated, sizeof unterminated), FALSE);
    EXPECT_EQ(Send(main, 666, oversized.data(), DWORD(oversized.size())), FALSE);
    EXPECT_EQ(Send(main, 667, good, sizeof good), FALSE);
    EXPECT_EQ(Send(main, 666, nullptr, 0), FALSE);
    EXPECT_EQ(Send(stranger, 666, good, sizeof good), FALSE);   // not a main window
    EXPECT_EQ(Send(nullptr, 666, good, sizeof good), FALSE);
    DestroyWindow(stranger);

    // A client without its own main window sends from its message-only stand-in.
    {
        // The frame's class exists here, so the stand-in makes no window of it.
        HandOverSenderWindow none(Instance());
        EXPECT_EQ(none.GetHwnd(), nullptr);
    }
    // The search finds the first calendar window of the running main window (this one).
    EXPECT_EQ(HandFileToRunningClients("D:\\b.ics", main), 1);

    CalendarWindowShell* shell = CalendarWindowShell::FromWindow(calendar);
    ASSERT_NE(shell, nullptr);
    std::vector<std::string> expected = {"C:\\data\\a.ics", "D:\\b.ics"};
    EXPECT_EQ(shell->GetHandedFiles(), expected);
    std::string text = Text();
    EXPECT_NE(text.find("Files: 2"), std::string::npos) << text;
    EXPECT_NE(text.find("D:\\b.ics"), std::string::npos) << text;
}

TEST(FrameTexts, LocalePictures) {
    // Wine's default user locale is English (United States).
    DateTimeTexts texts;
    EXPECT_EQ(texts.GetTimePicture().find('s'), std::string::npos) << texts.GetTimePicture();
    XTime endOfDay;
    endOfDay.SetValue(XTime::EndOfDay);
    std::string end = texts.GetZeitText(endOfDay).GetS();
    EXPECT_TRUE(end == "23:59" || end == "11:59 PM") << end;
    DateTimeTexts given("dd.MM.yyyy", "HH:mm");
    EXPECT_STREQ(given.GetDatumText(XDatum(5, 3, 2026)).GetS(), "05.03.2026");
    EXPECT_STREQ(given.GetZeitText(endOfDay).GetS(), "23:59");
    EXPECT_STREQ(given.GetDatumText(XDatum()).GetS(), "");
}

} // namespace
