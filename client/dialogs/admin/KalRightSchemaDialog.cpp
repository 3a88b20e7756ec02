// The rights-schema dialog (200): named rights per calendar that logins can take.
#include <windows.h>

#include "DisabledControlColour.h"
#include "KalDialogThunks.h"
#include "KalUserDialogState.h"
#include "KalUserDialogs.h"
#include "KalWindow.h"
#include "LoginAdministration.h"
#include "RightsBoxes.h"
#include "UserDialogControls.h"
#include "UserDialogTexts.h"

namespace {

constexpr int kSchemaList = 1011, kNew = 1004, kDelete = 1005, kName = 1009, kKalList = 1007;
constexpr int kNameText = 99;
// The calendar entry that stands for the default calendar of whoever takes the schema.
constexpr int32_t kDefaultKalEntry = 1;

using namespace AdminMessage;

LRESULT Send(HWND dialog, UINT message, WPARAM wParam = 0)
{
    return SendMessageA(dialog, message, wParam, 0);
}

}   // namespace

// The dialog drives itself with messages of its own: FillList leads to LoadSelected, which leads
// to ShowRights. They are sent, not posted, so each has finished before the next line runs.
// Answers go through AnswerDialogMessage because a dialog procedure's return value normally tells
// Windows just whether the message was handled.
INT_PTR KalWindow::RightSchemaDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    KalUserDialogState& state = UserDialogs();
    FileSet* fs = m_kalender.GetFileSet();
    switch (message) {
    case WM_INITDIALOG:
        // This state is held outside the dialog, so whatever an earlier run left is cleared before
        // the controls are filled.
        state.EditSchema.reset();
        state.SchemaChanged = 0;
        state.SchemaKalId = 0;
        SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, kNameText, 0);
        AddItem(dialog, kKalList, false, UserDialogText(UserText::SchemaDefaultCalendar), kDefaultKalEntry);
        AddLocalCalendars(dialog, kKalList, false, m_kalender);
        if (OmbraBenutzer* current = m_kalender.GetAktBenutzer())
            SelectItemData(dialog, kKalList, false, current->GetId());
        Send(dialog, FillList);
        Send(dialog, ShowRights);
        return TRUE;

    case FillList: {
        // The id is taken before the list is cleared, so that the open schema can be selected
        // again after the refill.
        const int32_t shown = state.EditSchema ? state.EditSchema->GetId() : 0;
        ClearItems(dialog, kSchemaList, true);
        for (const LoginRow& row : ReadSchemaRows(fs))
            AddItem(dialog, kSchemaList, true, row.name, row.id);
        SelectItemData(dialog, kSchemaList, true, shown);
        Send(dialog, LoadSelected);
        return AnswerDialogMessage(dialog, 0);
    }

    // Replaces the working copy with a fresh read of the selected schema and so drops unsaved
    // edits; a caller that wants to keep them sends StoreShown first. With nothing selected, the
    // name, the calendar list and the delete button are disabled.
    case LoadSelected: {
        state.EditSchema.reset();
        state.SchemaChanged = 0;
        const int32_t id = SelectedItemData(dialog, kSchemaList, true);
        if (id != 0)
            state.EditSchema = std::make_unique<OmbraLogin>(fs, id, 1);
        for (int control : {kName, kKalList, kDelete})
            EnableWindow(GetDlgItem(dialog, control), state.EditSchema != nullptr);
        SetDlgItemTextA(dialog, kName, state.EditSchema ? state.EditSchema->GetName().GetS() : "");
        Send(dialog, ShowRights);
        return AnswerDialogMessage(dialog, 0);
    }

    case ShowRights: {
        const int32_t kalId = SelectedItemData(dialog, kKalList, false);
        if (state.EditSchema && kalId != 0) {
            EnableRightsBoxes(dialog, true);
            ShowRightsMask(dialog, state.EditSchema->GetKalRecht(kalId), false);
            // Remembers which calendar the boxes now belong to; TakeRights needs it once the list
            // selection has moved on.
            state.SchemaKalId = kalId;
        } else {
            EnableRightsBoxes(dialog, false);
            state.SchemaKalId = 0;
        }
        return AnswerDialogMessage(dialog, 0);
    }

    // Copies the boxes into the working copy under SchemaKalId, not under the list's selection: on
    // LBN_SELCHANGE the list already points to the new calendar while the boxes still show the old
    // one.
    case TakeRights:
        if (state.EditSchema && state.SchemaKalId >= 1) {
            const int32_t mask = TickedRightsMask(dialog);
            // The mask limits the comparison to rights that have a box, so other bits do not count
            // as a change.
            if (mask != (state.EditSchema->GetKalRecht(state.SchemaKalId) & kRightsBoxBits))
                state.SchemaChanged = 1;
            state.EditSchema->SetKalRecht(state.SchemaKalId, mask);
        }
        return AnswerDialogMessage(dialog, 0);

    // Answers 1 when the sender may go on and 0 when it must stay. wParam 1 asks before saving and
    // passes over an unchanged schema; wParam 0 saves without asking, changed or not.
    case StoreShown: {
        Send(dialog, TakeRights);
        if (!state.EditSchema)
            return AnswerDialogMessage(dialog, 1);
        const std::string name = DialogItemText(dialog, kName, kNameText);
        const bool changed = name != state.EditSchema->GetName().GetS() || state.SchemaChanged;
        if (wParam == 1) {
            if (!changed)
                return AnswerDialogMessage(dialog, 1);
            const int answer =
                ShowUserText(dialog, UserText::SaveChanges, UserText::Question, MB_YESNOCANCEL | MB_ICONQUESTION);
            // No leaves the edits in the working copy; the senders that ask go on to reset or
            // reload it, which discards them.
            if (answer == IDNO)
                return AnswerDialogMessage(dialog, 1);
            if (answer != IDYES)
                return AnswerDialogMessage(dialog, 0);
        }
        state.EditSchema->SetName(name.c_str());
        if (state.EditSchema->SaveRightSchema(fs) != 0) {
            ShowStoreFailed(dialog);
            return AnswerDialogMessage(dialog, 0);
        }
        state.SchemaChanged = 0;
        return AnswerDialogMessage(dialog, 1);
    }

    case WM_CTLCOLORSTATIC: return DisabledControlColour(wParam, lParam);

    case WM_COMMAND: break;
    default: return FALSE;
    }

    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kSchemaList && code == CBN_SELCHANGE) {
        // The list already shows the new choice while EditSchema is still the old schema, so
        // staying means putting the selection back.
        if (Send(dialog, StoreShown, 1))
            Send(dialog, LoadSelected);
        else
            SelectItemData(dialog, kSchemaList, true, state.EditSchema ? state.EditSchema->GetId() : 0);
        return TRUE;
    }
    if (id == kKalList && code == LBN_SELCHANGE) {
        Send(dialog, TakeRights);
        Send(dialog, ShowRights);
        return TRUE;
    }
    if (code != BN_CLICKED)
        return FALSE;
    if (OnRightsAllBox(dialog, id) || OnRightsBox(dialog, id))
        return TRUE;
    switch (id) {
    case kNew: {
        if (!Send(dialog, StoreShown, 1))
            return TRUE;
        state.EditSchema.reset();
        const int32_t newId = CreateNewSchema(m_kalender);
        if (newId == 0)
            ShowStoreFailed(dialog);
        else
            state.EditSchema = std::make_unique<OmbraLogin>(fs, newId, 1);
        state.SchemaChanged = 0;
        // FillList selects the new schema by the id of EditSchema, which is empty if the creation
        // failed.
        Send(dialog, FillList);
        return TRUE;
    }
    case kDelete:
        if (!state.EditSchema)
            return TRUE;
        if (DeleteSchema(fs, state.EditSchema->GetId()) != 0) {
            ShowStoreFailed(dialog);
            return TRUE;
        }
        // Reached once the deletion succeeded; after a failure the working copy stays open with
        // its edits.
        state.EditSchema.reset();
        state.SchemaChanged = 0;
        Send(dialog, FillList);
        return TRUE;
    case IDOK:
    case IDCANCEL:
        if (!Send(dialog, StoreShown, id == IDOK ? 0 : 1))
            return TRUE;
        state.EditSchema.reset();
        EndDialog(dialog, id == IDOK ? 1 : 0);
        return TRUE;
    default: return FALSE;
    }
}
