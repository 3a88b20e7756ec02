// The calendar window's small dialogs 140, 138 and 139 (see KalSmallDialogs.h).
#include "KalSmallDialogs.h"

#include "ApplicationManager.h"
#include "KalDialogThunks.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "SmallDialogValues.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// Runs three modal dialogs whose procedures are KalWindow members, reached through KalDialogThunk.
// What they show or take in travels through fields of the window: the no-rights text is set before
// its dialog runs and cleared after it, and a typed password stays in the window until
// ConfirmPassword has compared and cleared it. The EndDialog result only tells the caller which
// button ended the dialog. General Settings works on m_settings directly.
constexpr int kGeneralSettingsDialog = 140;
constexpr int kConfirmPasswordDialog = 138;
constexpr int kNoAccessRightsDialog = 139;

// General Settings.
constexpr int kStartOpenAskKal = 1110, kStartDeniedAskLogin = 1067, kStartOpenAskLogin = 1068,
              kStartAcceptedAskLogin = 1069;
constexpr int kCheckOverlap = 1022, kCheckOverlapDays = 1023;
// The position is the index into m_settings.startSearches for loading and storing alike, so
// reordering the table would give the saved flags to other boxes.
constexpr int kStartFlags[4] = {kStartOpenAskKal, kStartDeniedAskLogin, kStartOpenAskLogin, kStartAcceptedAskLogin};
constexpr int kDayText = 199;   // WM_GETTEXT reads at most 198 characters
// Password confirmation and no access-rights.
constexpr int kPassword = 1009;
constexpr int kNoRightsText = 1019, kLeaveOut = 1018, kWithMark = 3;

// Notification code 0 is a button click, and also what Enter and Escape send as IDOK and IDCANCEL.
// Edit notifications such as EN_CHANGE carry other codes and are dropped here.
bool Clicked(WPARAM wParam)
{
    return HIWORD(wParam) == 0;
}

// Ends the dialog with the result listed for the command: TRUE; FALSE for a command not listed.
struct CommandEnd {
    int command;
    INT_PTR result;
};
INT_PTR EndOnCommand(HWND dialog, WPARAM wParam, std::initializer_list<CommandEnd> ends)
{
    for (const CommandEnd& end : ends)
        if (LOWORD(wParam) == end.command) {
            EndDialog(dialog, end.result);
            return TRUE;
        }
    return FALSE;
}

}   // namespace

void InstallSmallDialogs(KalWindowOpeners& openers)
{
    openers.dialogs[kGeneralSettingsDialog] = [](KalWindow& window, HWND owner) {
        return DialogBoxParamA(window.Instance(), MAKEINTRESOURCEA(kGeneralSettingsDialog), owner,
                               &KalDialogThunk<KalWindow, &KalWindow::GeneralSettingsDlgProc>,
                               reinterpret_cast<LPARAM>(&window));
    };
}

int AskNoAccessRights(KalWindow& window, const std::string& text, int offerMark)
{
    window.SetNoRights(text, offerMark);
    const INT_PTR answer = DialogBoxParamA(
        window.Instance(), MAKEINTRESOURCEA(kNoAccessRightsDialog), ApplicationManager::mainwin,
        &KalDialogThunk<KalWindow, &KalWindow::NoAccessRightsDlgProc>, reinterpret_cast<LPARAM>(&window));
    // The text belongs to one question only; the next caller sets its own before the dialog opens.
    window.SetNoRights(std::string(), 0);
    // DialogBoxParamA gives -1 when the dialog cannot be created; that counts as cancel.
    return answer < 0 ? 0 : int(answer);
}

int ConfirmPassword(KalWindow& window, HWND owner, const char* password)
{
    const INT_PTR answer = RunOwnedDialog(window, window.Instance(), kConfirmPasswordDialog, owner,
                                          &KalDialogThunk<KalWindow, &KalWindow::ConfirmPasswordDlgProc>);
    // Cancel (0) and a dialog that could not open both end here, so the caller gets -1 and never a
    // comparison with text nobody confirmed.
    if (answer != 1) {
        window.ClearPassword();
        return -1;
    }
    // Compared byte by byte, so upper and lower case differ; a null password counts as empty. The
    // result is taken before ClearPassword wipes the typed text.
    const int same = std::strcmp(window.GetLoginPassword(), password ? password : "") == 0;
    window.ClearPassword();
    return same;
}

INT_PTR KalWindow::GeneralSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        for (int i = 0; i < 4; ++i)
            CheckDlgButton(dialog, kStartFlags[i], m_settings.startSearches[i] ? 1 : 0);
        SetDlgItemTextA(dialog, kCheckOverlapDays, std::to_string(m_settings.checkOverlapDays).c_str());
        CheckDlgButton(dialog, kCheckOverlap, m_settings.checkOverlap ? 1 : 0);
        if (!m_settings.checkOverlap)
            EnableWindow(GetDlgItem(dialog, kCheckOverlapDays), FALSE);
        return TRUE;
    }
    if (message != WM_COMMAND || !Clicked(wParam))
        return FALSE;
    switch (LOWORD(wParam)) {
    case kCheckOverlap:
        EnableWindow(GetDlgItem(dialog, kCheckOverlapDays), IsDlgButtonChecked(dialog, kCheckOverlap) == 1);
        return FALSE;
    case IDOK: {
        // The settings are written only from here on, which is why Cancel needs no undo.
        for (int i = 0; i < 4; ++i)
            m_settings.startSearches[i] = IsDlgButtonChecked(dialog, kStartFlags[i]) == 1;
        char days[kDayText] = {};
        SendDlgItemMessageA(dialog, kCheckOverlapDays, WM_GETTEXT, kDayText, reinterpret_cast<LPARAM>(days));
        // Taken over even when the check is unticked, so the number is still there when the check
        // is switched on again.
        m_settings.checkOverlapDays = ParseDayCount(days);
        m_settings.checkOverlap = IsDlgButtonChecked(dialog, kCheckOverlap) == 1;
        EndDialog(dialog, 1);
        return TRUE;
    }
    default: return EndOnCommand(dialog, wParam, {{IDCANCEL, 0}});
    }
}

INT_PTR KalWindow::ConfirmPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SetDlgItemTextA(dialog, kPassword, "");
        CentreOnScreen(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND || !Clicked(wParam))
        return FALSE;
    // Only OK copies the text into the window; the extra 1 is room for the terminating zero.
    if (LOWORD(wParam) == IDOK)
        GetDlgItemTextA(dialog, kPassword, m_password, kMaxLoginText + 1);
    return EndOnCommand(dialog, wParam, {{IDOK, 1}, {IDCANCEL, 0}});
}

INT_PTR KalWindow::NoAccessRightsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SetDlgItemTextA(dialog, kNoRightsText, m_noRightsText.c_str());
        if (!m_noRightsOfferMark)
            ShowWindow(GetDlgItem(dialog, kWithMark), SW_HIDE);
        return TRUE;
    }
    if (message != WM_COMMAND || !Clicked(wParam))
        return FALSE;
    if (LOWORD(wParam) == kWithMark && !m_noRightsOfferMark)
        return FALSE;   // hidden: 2 cannot occur
    return EndOnCommand(dialog, wParam, {{kLeaveOut, 1}, {kWithMark, 2}, {IDCANCEL, 0}});
}
