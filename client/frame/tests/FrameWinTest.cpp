// The frame's windows under Wine: dialog trampolines and the Enter/Escape subclass, and the
// locale's date and time texts. The calendar window's own tests are in KalWindowTest.cpp.
#include "ApplicationManager.h"
#include "DateTimeTexts.h"
#include "FileHandOver.h"
#include "KalDialogThunks.h"

#include <gtest/gtest.h>

#include <prsht.h>

#include <string>
#include <vector>

namespace {

HINSTANCE Instance()
{
    return GetModuleHandleA(nullptr);
}

void SetKeys(bool shift, bool control)
{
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

    INT_PTR Handler(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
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

TEST(FrameDialogs, TrampolineFindsItsOwnerAndSuspendsTheRefresh)
{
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

TEST(FrameDialogs, PageTrampolineTakesTheOwnerFromThePageDescription)
{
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

TEST(FrameTexts, LocalePictures)
{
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

}   // namespace
