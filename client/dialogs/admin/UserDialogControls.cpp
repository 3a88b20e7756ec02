/*
 * Serves list boxes and combo boxes with one set of helpers, a flag choosing between the two
 * message families, and drives the rights check boxes from the tables in RightsBoxes.h.
 * ShowRightsMask and TickedRightsMask carry a mask to the boxes and back; OnRightsAllBox and
 * OnRightsBox keep a group and its "All" box in step after a click. No state is held here: the
 * controls are the only store.
 */
#include "UserDialogControls.h"

#include <cstdio>
#include <vector>

#include "LoginAdministration.h"
#include "OmbraKalender.h"
#include "RightsBoxes.h"
#include "UserDialogTexts.h"

namespace {

UINT Message(bool combo, UINT comboMessage, UINT listMessage)
{
    return combo ? comboMessage : listMessage;
}

}   // namespace

INT_PTR AnswerDialogMessage(HWND dialog, LONG_PTR result)
{
    // A dialog procedure returns only whether it handled the message; the sender gets its result
    // from this slot. It is set last, since a nested message could overwrite it.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

int ShowUserText(HWND owner, int text, int caption, UINT style)
{
    // The one text here with a "%d" to fill in; the others are shown as they stand.
    if (text == UserText::PasswordTooLong) {
        char line[160];
        std::snprintf(line, sizeof line, UserDialogText(text), kMaxTypedPassword);
        return MessageBoxA(owner, line, UserDialogText(caption), style);
    }
    return MessageBoxA(owner, UserDialogText(text), UserDialogText(caption), style);
}

void ShowStoreFailed(HWND owner)
{
    const std::string error = StoreErrorText();
    // The error text has no fixed length, so the buffer grows with it; 200 characters are left for
    // the wording around it.
    std::vector<char> line(error.size() + 200);
    std::snprintf(line.data(), line.size(), UserDialogText(UserText::StoreFailed), error.c_str());
    MessageBoxA(owner, line.data(), UserDialogText(UserText::StoreFailedCaption), MB_OK | MB_ICONSTOP);
}

int32_t SelectedItemData(HWND dialog, int id, bool combo)
{
    const LRESULT index = SendDlgItemMessageA(dialog, id, Message(combo, CB_GETCURSEL, LB_GETCURSEL), 0, 0);
    // CB_ERR and LB_ERR are negative. An entry whose item data is 0 gives the same answer as no
    // selection.
    if (index < 0)
        return 0;
    return int32_t(SendDlgItemMessageA(dialog, id, Message(combo, CB_GETITEMDATA, LB_GETITEMDATA), index, 0));
}

void SelectItemData(HWND dialog, int id, bool combo, int32_t data)
{
    const LRESULT count = SendDlgItemMessageA(dialog, id, Message(combo, CB_GETCOUNT, LB_GETCOUNT), 0, 0);
    // Stays -1 when no entry matches, which clears the selection; among equal item data the first
    // entry wins.
    LRESULT found = -1;
    for (LRESULT i = 0; i < count && found < 0; ++i)
        if (int32_t(SendDlgItemMessageA(dialog, id, Message(combo, CB_GETITEMDATA, LB_GETITEMDATA), i, 0)) == data)
            found = i;
    SendDlgItemMessageA(dialog, id, Message(combo, CB_SETCURSEL, LB_SETCURSEL), WPARAM(found), 0);
}

void AddItem(HWND dialog, int id, bool combo, const std::string& text, int32_t data)
{
    // The control returns the place it gave the entry, so the data reaches the right entry even in
    // a sorted list.
    const LRESULT index =
        SendDlgItemMessageA(dialog, id, Message(combo, CB_ADDSTRING, LB_ADDSTRING), 0, LPARAM(text.c_str()));
    if (index >= 0)
        SendDlgItemMessageA(dialog, id, Message(combo, CB_SETITEMDATA, LB_SETITEMDATA), index, data);
}

void ClearItems(HWND dialog, int id, bool combo)
{
    SendDlgItemMessageA(dialog, id, Message(combo, CB_RESETCONTENT, LB_RESETCONTENT), 0, 0);
}

void AddLocalCalendars(HWND dialog, int id, bool combo, OmbraKalender& engine)
{
    for (OmbraBenutzer* kal = engine.GetBenutzer(); kal; kal = kal->GetNext())
        if (kal->GetServerName().Length() == 0)
            AddItem(dialog, id, combo, kal->GetText().GetS(), kal->GetId());
}

std::string DialogItemText(HWND dialog, int id, int max)
{
    // One more for the closing null, which GetDlgItemTextA counts in its limit.
    std::vector<char> text(size_t(max) + 1);
    GetDlgItemTextA(dialog, id, text.data(), max + 1);
    return text.data();
}

void EnableRightsBoxes(HWND dialog, bool enable)
{
    for (const RightsBox& box : kRightsBoxes)
        EnableWindow(GetDlgItem(dialog, box.id), enable);
    for (int id : kRightsAllBoxes)
        EnableWindow(GetDlgItem(dialog, id), enable);
}

void ShowRightsMask(HWND dialog, int32_t mask, bool clearAll)
{
    for (const RightsBox& box : kRightsBoxes)
        CheckDlgButton(dialog, box.id, BoxTickedFor(mask, box.id) ? 1 : 0);
    if (clearAll)
        for (int id : kRightsAllBoxes)
            CheckDlgButton(dialog, id, 0);
}

int32_t TickedRightsMask(HWND dialog)
{
    return MaskFromBoxes([dialog](int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; });
}

bool OnRightsAllBox(HWND dialog, int id)
{
    const int group = RightsAllGroup(id);
    if (group < 0)
        return false;
    // Ticking 1023, for example, ticks 1016, 1017 and 1079. CheckDlgButton sends no click, so
    // OnRightsBox is not triggered in turn.
    const UINT state = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
    for (const RightsBox& box : kRightsBoxes)
        if (box.group == group)
            CheckDlgButton(dialog, box.id, state);
    return true;
}

bool OnRightsBox(HWND dialog, int id)
{
    const int group = RightsBoxGroup(id);
    if (group < 0)
        return false;
    // Works one way only: ticking the last clear box of a group does not tick its "All" box.
    if (IsDlgButtonChecked(dialog, id) != BST_CHECKED)
        CheckDlgButton(dialog, kRightsAllBoxes[group], 0);
    return true;
}
