// The users dialog (136): one login at a time, its rights per calendar, rights schemas.
#include <windows.h>

#include "KalDialogThunks.h"
#include "KalSmallDialogs.h"
#include "KalUserDialogState.h"
#include "KalUserDialogs.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "LoginAdministration.h"
#include "RightsBoxes.h"
#include "UserDialogControls.h"
#include "UserDialogTexts.h"

namespace {

// Edits one login at a time in state.EditLogin, with the procedure sending itself messages for the
// steps. FillList rebuilds the login list and continues with LoadSelected, which loads the chosen
// login and continues with ShowRights. TakeRights brings the ticked boxes back into the login, and
// StoreShown checks and stores it, answering 1 when the caller may go on. Changing the login, New,
// the user table, OK and Cancel all send StoreShown first and stop at 0. Rights and the
// administrator flag change in EditLogin before they are stored.
constexpr int kUsersDialog = 136, kRightSchemaDialog = 200, kUserTableDialog = 201;
constexpr int kLoginList = 1011, kNew = 1004, kDelete = 1005, kName = 1009, kPassword = 1002, kDefaultKal = 1006,
              kAdmin = 1012, kWeb = 1021, kKalList = 1007, kSchemaList = 1008, kConfigure = 1010, kUseTable = 3;
// Usable only while a login is loaded. The login list, New, Configure and the table button are not
// among them, so they still work without one.
constexpr int kLoginControls[] = {kName, kPassword, kDefaultKal, kAdmin, kWeb, kKalList, kSchemaList, kDelete};
constexpr int kNameText = 99;

using namespace AdminMessage;

// The result is what the handler passed to AnswerDialogMessage, not the TRUE or FALSE the
// procedure returns.
LRESULT Send(HWND dialog, UINT message, WPARAM wParam = 0)
{
    return SendMessageA(dialog, message, wParam, 0);
}

void FillSchemas(HWND dialog, FileSet* fs)
{
    // Runs again after the schema dialog, so the old entries have to go first.
    ClearItems(dialog, kSchemaList, true);
    for (const LoginRow& row : ReadSchemaRows(fs))
        AddItem(dialog, kSchemaList, true, row.name, row.id);
}

LoginEntry ReadEntry(HWND dialog)
{
    LoginEntry entry;
    entry.name = DialogItemText(dialog, kName, kNameText);
    entry.password = DialogItemText(dialog, kPassword, kPasswordEditText);
    entry.defaultKal = SelectedItemData(dialog, kDefaultKal, true);
    entry.admin = IsDlgButtonChecked(dialog, kAdmin) == BST_CHECKED;
    entry.web = IsDlgButtonChecked(dialog, kWeb) == BST_CHECKED;
    return entry;
}

}   // namespace

// Made at the first request and then kept by the window, so values outlast a dialog. The user
// table opened over this dialog works on the same object.
KalUserDialogState& KalWindow::UserDialogs()
{
    if (!m_userDialogs)
        m_userDialogs = std::make_shared<KalUserDialogState>();
    return *m_userDialogs;
}

void InstallUserDialogs(KalWindowOpeners& openers)
{
    openers.dialogs[kUsersDialog] = [](KalWindow& window, HWND owner) {
        return RunOwnedDialog(window, window.Instance(), kUsersDialog, owner,
                              &KalDialogThunk<KalWindow, &KalWindow::UsersDlgProc>);
    };
    InstallViewSettings(openers);
}

INT_PTR KalWindow::UsersDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    KalUserDialogState& state = UserDialogs();
    FileSet* fs = m_kalender.GetFileSet();
    switch (message) {
    case WM_INITDIALOG:
        // The state may still hold values from an earlier opening.
        state.EditLogin.reset();
        state.LoginRightsChanged = 0;
        state.RightsKalId = 0;
        SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, kNameText, 0);
        SendDlgItemMessageA(dialog, kPassword, EM_LIMITTEXT, kPasswordEditText, 0);
        // The blank entry with value 0 stands for no default calendar.
        AddItem(dialog, kDefaultKal, true, "", 0);
        AddLocalCalendars(dialog, kDefaultKal, true, m_kalender);
        AddLocalCalendars(dialog, kKalList, false, m_kalender);
        if (OmbraBenutzer* current = m_kalender.GetAktBenutzer())
            SelectItemData(dialog, kKalList, false, current->GetId());
        FillSchemas(dialog, fs);
        Send(dialog, FillList);
        Send(dialog, ShowRights);
        return TRUE;

    case FillList: {
        // Noted before the list is emptied, so a refill returns to the same login. Without one, as
        // after a deletion, the active login is chosen.
        const int32_t shown = state.EditLogin ? state.EditLogin->GetId() : 0;
        ClearItems(dialog, kLoginList, true);
        for (const LoginRow& row : ReadLoginRows(fs))
            AddItem(dialog, kLoginList, true, row.name, row.id);
        const OmbraLogin* active = m_kalender.GetAktLogin();
        SelectItemData(dialog, kLoginList, true, shown ? shown : (active ? active->GetId() : 0));
        SendDlgItemMessageA(dialog, kSchemaList, CB_SETCURSEL, WPARAM(-1), 0);
        Send(dialog, LoadSelected);
        return AnswerDialogMessage(dialog, 0);
    }

    case LoadSelected: {
        // Drops the login with whatever was not stored, so a caller that wants to keep changes
        // sends StoreShown before.
        state.EditLogin.reset();
        state.LoginRightsChanged = 0;
        const int32_t id = SelectedItemData(dialog, kLoginList, true);
        if (id != 0)
            state.EditLogin = std::make_unique<OmbraLogin>(fs, id);
        for (int control : kLoginControls)
            EnableWindow(GetDlgItem(dialog, control), state.EditLogin != nullptr);
        if (state.EditLogin) {
            const OmbraLogin& login = *state.EditLogin;
            SetDlgItemTextA(dialog, kName, login.GetName().GetS());
            SetDlgItemTextA(dialog, kPassword, login.GetPassWort().GetS());
            CheckDlgButton(dialog, kAdmin, login.GetAdmin() ? 1 : 0);
            CheckDlgButton(dialog, kWeb, (login.GetRechte() & 1) ? 1 : 0);
            SelectItemData(dialog, kDefaultKal, true, login.GetDefaultKal());
            // Value 0 is the blank entry; a login without a default calendar shows no selection at
            // all instead.
            if (login.GetDefaultKal() == 0)
                SendDlgItemMessageA(dialog, kDefaultKal, CB_SETCURSEL, WPARAM(-1), 0);
        }
        Send(dialog, ShowRights);
        return AnswerDialogMessage(dialog, 0);
    }

    case ShowRights: {
        const int32_t kalId = SelectedItemData(dialog, kKalList, false);
        if (state.EditLogin && kalId != 0) {
            EnableRightsBoxes(dialog, true);
            ShowRightsMask(dialog, state.EditLogin->GetKalRecht(kalId), true);
            // Remembers whose rights the boxes show. TakeRights needs this because the calendar
            // list has already moved on when it runs.
            state.RightsKalId = kalId;
        } else {
            EnableRightsBoxes(dialog, false);
            state.RightsKalId = 0;
        }
        return AnswerDialogMessage(dialog, 0);
    }

    case TakeRights:
        if (state.EditLogin && state.RightsKalId >= 1) {
            const int32_t mask = TickedRightsMask(dialog);
            // Only bits that have a box are compared; other bits in the stored right must not
            // count as a change by the user.
            if (mask != (state.EditLogin->GetKalRecht(state.RightsKalId) & kRightsBoxBits)) {
                state.LoginRightsChanged = 1;
                // Just a notice: the ticked rights are taken over all the same.
                if (state.EditLogin->GetAdmin())
                    ShowUserText(dialog, UserText::AdministratorRights, UserText::AdministratorRightsCaption,
                                 MB_OK | MB_ICONINFORMATION);
            }
            state.EditLogin->SetKalRecht(state.RightsKalId, mask);
        }
        return AnswerDialogMessage(dialog, 0);

    case StoreShown: {
        // The boxes are read first, so that a tick changed just before counts in LoginChanged.
        Send(dialog, TakeRights);
        if (!state.EditLogin)
            return AnswerDialogMessage(dialog, 1);
        OmbraLogin& login = *state.EditLogin;
        const LoginEntry entry = ReadEntry(dialog);
        // With 1 an unchanged login is passed over and a changed one is asked about. OK sends 0,
        // which checks and stores without a question.
        const bool ask = wParam == 1;
        if (LoginChanged(login, entry, state.LoginRightsChanged != 0)) {
            if (ask) {
                const int answer =
                    ShowUserText(dialog, UserText::SaveChanges, UserText::Question, MB_YESNOCANCEL | MB_ICONQUESTION);
                // No lets the caller go on with nothing stored; Cancel, below, makes it stay on
                // the login.
                if (answer == IDNO)
                    return AnswerDialogMessage(dialog, 1);
                if (answer != IDYES)
                    return AnswerDialogMessage(dialog, 0);
            }
        } else if (ask) {
            return AnswerDialogMessage(dialog, 1);
        }
        if (const int refusal = CheckLoginStore(login.GetId(), entry, ReadLoginRows(fs))) {
            // The caption is the text numbered directly after the refusal, so the two must stay
            // adjacent.
            ShowUserText(dialog, refusal, refusal + 1, MB_OK | MB_ICONSTOP);
            return AnswerDialogMessage(dialog, 0);
        }
        // An unchanged password needs no second entry. A new one is checked before the
        // confirmation opens, so a refused password is not typed twice.
        if (PasswordChanged(login, entry.password)) {
            if (const int refusal = CheckTypedPassword(entry.password)) {
                ShowUserText(dialog, refusal, UserText::PasswordsDifferCaption, MB_OK | MB_ICONSTOP);
                return AnswerDialogMessage(dialog, 0);
            }
            const int same = ConfirmPassword(*this, dialog, entry.password.c_str());
            // Cancelling the confirmation goes back without a message; only a differing entry is
            // reported.
            if (same < 0)
                return AnswerDialogMessage(dialog, 0);
            if (same == 0) {
                ShowUserText(dialog, UserText::PasswordsDiffer, UserText::PasswordsDifferCaption, MB_OK | MB_ICONSTOP);
                return AnswerDialogMessage(dialog, 0);
            }
        }
        if (StoreLoginEntry(login, entry, fs) != 0) {
            ShowStoreFailed(dialog);
            return AnswerDialogMessage(dialog, 0);
        }
        // Shows the password as the login now holds it, which is what the next PasswordChanged
        // compares with.
        SetDlgItemTextA(dialog, kPassword, login.GetPassWort().GetS());
        return AnswerDialogMessage(dialog, 1);
    }

    case WM_COMMAND: break;
    default: return FALSE;
    }

    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kLoginList && code == CBN_SELCHANGE) {
        // The list already shows the new choice while EditLogin is still the old login, which is
        // the one stored. If that is refused or cancelled, the list returns to it: going from
        // login 3 to 5, the choice jumps back to 3 and the typed entries stay.
        if (Send(dialog, StoreShown, 1))
            Send(dialog, LoadSelected);
        else
            SelectItemData(dialog, kLoginList, true, state.EditLogin ? state.EditLogin->GetId() : 0);
        return TRUE;
    }
    if (id == kKalList && code == LBN_SELCHANGE) {
        // Order matters: going from calendar 4 to 9, the ticks are first saved under 4, then the
        // boxes are overwritten with the rights for 9.
        Send(dialog, TakeRights);
        Send(dialog, ShowRights);
        return TRUE;
    }
    if (id == kSchemaList && code == CBN_SELCHANGE) {
        const int32_t schemaId = SelectedItemData(dialog, kSchemaList, true);
        if (state.EditLogin && schemaId >= 1) {
            // Changes only the loaded login. ShowRights follows without TakeRights, since the
            // boxes still show the old rights and would overwrite the schema's.
            state.EditLogin->UseRightSchema(OmbraLogin(fs, schemaId, 1));
            state.LoginRightsChanged = 1;
            Send(dialog, ShowRights);
        }
        return TRUE;
    }
    if (code != BN_CLICKED)
        return FALSE;
    if (OnRightsAllBox(dialog, id) || OnRightsBox(dialog, id)) {
        // After a tick by hand the rights need no longer match the chosen schema, so its selection
        // is cleared. The login gets the new ticks at the next TakeRights.
        SendDlgItemMessageA(dialog, kSchemaList, CB_SETCURSEL, WPARAM(-1), 0);
        return TRUE;
    }
    switch (id) {
    case kAdmin:
        if (state.EditLogin) {
            const int admin = IsDlgButtonChecked(dialog, kAdmin) == BST_CHECKED;
            // The flag goes into the login at once, so comparing box and login later would show no
            // difference; the mark keeps the change known.
            if (admin != state.EditLogin->GetAdmin())
                state.LoginRightsChanged = 1;
            state.EditLogin->SetAdmin(admin);
        }
        return TRUE;
    case kNew: {
        if (!Send(dialog, StoreShown, 1))
            return TRUE;
        state.EditLogin.reset();
        // The new login gets its id here, before anything is typed. FillList then finds it through
        // EditLogin; after a failure it falls back to the active login.
        const int32_t newId = CreateNewLogin(m_kalender);
        if (newId == 0)
            ShowStoreFailed(dialog);
        else
            state.EditLogin = std::make_unique<OmbraLogin>(fs, newId);
        state.LoginRightsChanged = 0;
        Send(dialog, FillList);
        return TRUE;
    }
    case kDelete:
        if (!state.EditLogin)
            return TRUE;
        // No StoreShown here: open changes to a login about to go are not asked about. The last
        // administrator is refused and stays loaded.
        switch (DeleteLogin(fs, state.EditLogin->GetId())) {
        case DeleteResult::LastAdministrator:
            ShowUserText(dialog, UserText::LastAdministrator, UserText::LastAdministratorCaption, MB_OK | MB_ICONSTOP);
            return TRUE;
        case DeleteResult::Failed: ShowStoreFailed(dialog); return TRUE;
        case DeleteResult::Deleted: break;
        }
        // Must precede FillList, which would otherwise look for the deleted id.
        state.EditLogin.reset();
        state.LoginRightsChanged = 0;
        Send(dialog, FillList);
        return TRUE;
    case kConfigure:
        RunOwnedDialog(*this, Instance(), kRightSchemaDialog, dialog,
                       &KalDialogThunk<KalWindow, &KalWindow::RightSchemaDlgProc>);
        // The schema dialog may have changed the schemas.
        FillSchemas(dialog, fs);
        return TRUE;
    case kUseTable:
        // The table reads the logins from the file set, so open changes have to be settled before
        // it opens; afterwards the list is read anew.
        if (!Send(dialog, StoreShown, 1))
            return TRUE;
        RunOwnedDialog(*this, Instance(), kUserTableDialog, dialog,
                       &KalDialogThunk<KalWindow, &KalWindow::ConfigureUsersDlgProc>);
        Send(dialog, FillList);
        Send(dialog, ShowRights);
        return TRUE;
    case IDOK:
    case IDCANCEL:
        // OK stores without asking; Cancel or Escape asks when something changed, and answering
        // that question with Cancel keeps the dialog open.
        if (!Send(dialog, StoreShown, id == IDOK ? 0 : 1))
            return TRUE;
        state.EditLogin.reset();
        EndDialog(dialog, id == IDOK ? 1 : 0);
        return TRUE;
    default: return FALSE;
    }
}
