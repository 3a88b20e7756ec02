// Predefined calendar selections (199): one selection at a time, with its name, for whom it is
// saved, the calendar to make current and the ordered calendars to show (KalSelections.h holds
// the reading, comparing and storing).
#include "AdminDialog.h"
#include "CalendarAdminDialogs.h"
#include "CalendarAdminTexts.h"
#include "DisabledControlColour.h"
#include "KalCommandIds.h"
#include "KalSelections.h"
#include "KalWindow.h"
#include "LocalCalendars.h"
#include "OmbraLogin.h"

#include <string>
#include <vector>

namespace {

constexpr int kSelectionDialog = 199;
constexpr int kSelectionList = 1011, kNew = 1004, kDelete = 1005, kName = 1009, kSaveFor = 1008, kCurrentKal = 1065,
              kAvailable = 1066, kDisplayed = 1010, kToDisplayed = 1061, kToAvailable = 1062, kUp = 1063, kDown = 1064,
              kApply = 3;
// Private messages of this dialog, numbered above WM_USER (1024) to stay clear of the system's
// own.
constexpr UINT kFill = 1690, kLoad = 1691, kStore = 1692;
constexpr int kNameLimit = 70;

struct ListEntry {
    std::string text;
    LPARAM data;
};

// Reads a list box from top to bottom, with the selection flags in parallel if asked for.
// LB_GETTEXTLEN does not count the terminating null that LB_GETTEXT writes; it lands on the
// terminator std::string keeps behind its last character.
std::vector<ListEntry> Entries(HWND list, std::vector<bool>* selected = nullptr)
{
    std::vector<ListEntry> entries;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::string text(size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0)), '\0');
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
        entries.push_back({text, SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0)});
        if (selected)
            selected->push_back(SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0);
    }
    return entries;
}

// Rebuilds the list box from the entries. The flags may be shorter than the entries or empty;
// entries without a flag stay unselected. The selection uses the index AddListEntry returned, and
// LB_SETSEL requires a multiple-selection list box.
void Refill(HWND list, const std::vector<ListEntry>& entries, const std::vector<bool>& selected)
{
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int index = AddListEntry(list, false, entries[i].text, entries[i].data);
        if (i < selected.size() && selected[i])
            SendMessageA(list, LB_SETSEL, TRUE, index);
    }
}

// Edits the selection named by editSelectionId directly in the controls: Load fills them from the
// file, Shown reads them back, and Store compares the two and saves. Whoever ran the dialog finds
// the outcome in apply and applied after it has closed.
class KalSelectionDialog : public AdminDialog {
public:
    using AdminDialog::AdminDialog;
    // 0 while no selection is open; Load then disables the editing controls and Store has nothing
    // to do.
    int32_t editSelectionId = 0;
    bool apply = false;
    // Meaningful when apply is set: the selection as the controls showed it when the apply button
    // closed the dialog.
    KalSelectionRecord applied;

protected:
    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_INITDIALOG: Start(dialog); return TRUE;
        case WM_CTLCOLORSTATIC: return DisabledControlColour(wParam, lParam);
        case kFill: Fill(dialog); return TRUE;
        case kLoad: Load(dialog); return TRUE;
        case kStore: return Answer(dialog, Store(dialog, wParam == 1));
        case WM_COMMAND: return Command(dialog, LOWORD(wParam), HIWORD(wParam));
        default: return FALSE;
        }
    }

private:
    HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
    // Offers to save changes; true means the caller may go on, which includes the answer No.
    bool Ask(HWND dialog) { return SendMessageA(dialog, kStore, 1, 0) != 0; }

    void Start(HWND dialog)
    {
        SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, kNameLimit, 0);
        ShowMoveIcons(dialog);
        HWND current = Item(dialog, kCurrentKal);
        // The data 0 and -1 are not calendar ids but placeholders that are stored as they are and
        // resolved in ShowKalList, so one selection can suit different logins.
        AddListEntry(current, true, AdminText(744), 0);
        AddListEntry(current, true, AdminText(745), -1);
        for (OmbraBenutzer* kal : LocalCalendars(K()))
            AddListEntry(current, true, kal->GetText().GetS(), kal->GetId());
        editSelectionId = 0;
        // With no selection open, the Load that follows returns early, so it does not matter that
        // the save-for list is filled after it.
        SendMessageA(dialog, kFill, 0, 0);
        HWND saveFor = Item(dialog, kSaveFor);
        const OmbraLogin* login = K().GetAktLogin();
        AddListEntry(saveFor, true, AdminText(680), 0);
        // What a user can save for depends on the login: without one just 0 is offered, a login
        // with a positive id adds 1, and an administrator adds 2.
        if (login && login->GetId() > 0)
            AddListEntry(saveFor, true, AdminText(681), 1);
        if (login && login->GetAdmin())
            AddListEntry(saveFor, true, AdminText(682), 2);
    }

    // The move buttons show their arrow icons; a button whose icon the program lacks keeps its
    // text.
    void ShowMoveIcons(HWND dialog)
    {
        const struct {
            int button, icon;
        } icons[] = {{kToDisplayed, 102}, {kToAvailable, 120}, {kUp, 121}, {kDown, 122}};
        const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
        for (const auto& [button, id] : icons) {
            // LR_SHARED leaves the icon's lifetime to the system, so nothing here destroys it.
            HANDLE icon = LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_SHARED);
            if (!icon)
                continue;
            HWND control = Item(dialog, button);
            // The button needs BS_ICON to show an image in place of its text, so the style is set
            // after the icon has been found.
            SetWindowLongPtrA(control, GWL_STYLE, GetWindowLongPtrA(control, GWL_STYLE) | BS_ICON);
            SendMessageA(control, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
        }
    }

    // Rebuilds the list with the selections this login and place may see, selects the open one
    // again and loads it. A new selection that was not stored yet has no row and so no entry, but
    // is loaded all the same by its id.
    void Fill(HWND dialog)
    {
        HWND list = Item(dialog, kSelectionList);
        SendMessageA(list, CB_RESETCONTENT, 0, 0);
        const OmbraLogin* login = K().GetAktLogin();
        for (const KalSelectionRow& row : ReadKalSelectionRows(Fs()))
            if (KalSelectionListed(row, login && login->GetAdmin(), KalWindow::GetPlatzNr(), login != nullptr,
                                   login ? login->GetId() : 0))
                AddListEntry(list, true, row.name, row.id);
        SelectListData(list, true, editSelectionId);
        SendMessageA(dialog, kLoad, 0, 0);
    }

    // Fills the controls from the file, not from what they showed before, so unsaved edits are
    // lost. The controls are emptied first, which is also the end state when no selection is open.
    void Load(HWND dialog)
    {
        const bool shown = editSelectionId != 0;
        for (int id :
             {kDelete, kName, kAvailable, kDisplayed, kToDisplayed, kToAvailable, kUp, kDown, kApply, kCurrentKal})
            EnableWindow(Item(dialog, id), shown);
        EnableWindow(Item(dialog, kSaveFor), shown && SendDlgItemMessageA(dialog, kSaveFor, CB_GETCOUNT, 0, 0) > 0);
        SendDlgItemMessageA(dialog, kAvailable, LB_RESETCONTENT, 0, 0);
        SendDlgItemMessageA(dialog, kDisplayed, LB_RESETCONTENT, 0, 0);
        SetDlgItemTextA(dialog, kName, "");
        if (!shown)
            return;
        KalSelectionRecord record;
        ReadKalSelection(Fs(), editSelectionId, record);
        SetDlgItemTextA(dialog, kName, record.name.c_str());
        for (int id : {kSaveFor, kCurrentKal}) {
            HWND list = Item(dialog, id);
            // A stored value without an entry, such as a calendar that no longer exists, falls
            // back to the list's first entry.
            if (SelectListData(list, true, id == kSaveFor ? record.savedFor : record.currentKal) < 0)
                SendMessageA(list, CB_SETCURSEL, 0, 0);
        }
        HWND displayed = Item(dialog, kDisplayed);
        std::vector<int32_t> shownIds;
        // Members keep their stored order. One whose calendar is not found is skipped and not
        // noted in shownIds: members 0, 7, 12 with 7 gone show as the placeholder 0 and calendar
        // 12.
        for (int32_t member : record.members) {
            const OmbraBenutzer* kal = member > 0 ? K().GetBenutzer(member) : nullptr;
            if (member == 0)
                AddListEntry(displayed, false, AdminText(746), 0);
            else if (member == -1)
                AddListEntry(displayed, false, AdminText(745), -1);
            else if (kal)
                AddListEntry(displayed, false, kal->GetText().GetS(), member);
            else
                continue;
            shownIds.push_back(member);
        }
        // Keeps the two lists apart: whatever is displayed is not offered as available, the
        // placeholders 0 and -1 included.
        auto isShown = [&](int32_t id) { return std::find(shownIds.begin(), shownIds.end(), id) != shownIds.end(); };
        HWND available = Item(dialog, kAvailable);
        if (!isShown(0))
            AddListEntry(available, false, AdminText(746), 0);
        if (!isShown(-1))
            AddListEntry(available, false, AdminText(745), -1);
        for (OmbraBenutzer* kal = K().GetBenutzer(); kal; kal = kal->GetNext())
            if (!isShown(kal->GetId()))
                AddListEntry(available, false, kal->GetText().GetS(), kal->GetId());
    }

    // Builds a record from the controls, with the members in the order of the displayed list. The
    // place and login are those of the present session, not those stored with the selection.
    KalSelectionRecord Shown(HWND dialog)
    {
        KalSelectionRecord shown;
        shown.name = ControlText(dialog, kName, 99);
        shown.savedFor = int32_t(ListSelectionData(Item(dialog, kSaveFor), true, 0));
        shown.currentKal = int32_t(ListSelectionData(Item(dialog, kCurrentKal), true, 0));
        for (const ListEntry& e : Entries(Item(dialog, kDisplayed)))
            shown.members.push_back(int32_t(e.data));
        shown.platz = KalWindow::GetPlatzNr();
        const OmbraLogin* login = K().GetAktLogin();
        shown.loginId = login ? login->GetId() : 0;
        return shown;
    }

    // 1 go on, 0 stay.
    int Store(HWND dialog, bool ask)
    {
        if (editSelectionId == 0)
            return 1;
        // The comparison is with a fresh read of the file. For a new id that read gives an empty
        // record, so a new selection left untouched counts as unchanged and no row is written for
        // it.
        KalSelectionRecord stored;
        ReadKalSelection(Fs(), editSelectionId, stored);
        const KalSelectionRecord shown = Shown(dialog);
        if (!KalSelectionChanged(stored, shown))
            return 1;
        // No goes on without saving, while Cancel or a closed box keeps the user in the dialog.
        if (ask) {
            const int answer = AdminBox(dialog, 297, 298, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDNO)
                return 1;
            if (answer != IDYES)
                return 0;
        }
        if (int rc = StoreKalSelection(Fs(), editSelectionId, shown)) {
            AdminBoxText(dialog, FormatAdminText(admintext::kStoreFailed, {std::to_string(rc)}),
                         admintext::kStoreCaption, MB_OK | MB_ICONHAND);
            return 0;
        }
        return 1;
    }

    // Moves the selected entries to the end of the other list, where they stay selected so that
    // they can be moved back or shifted at once. With A, B, C available, B selected and X
    // displayed, the result is A, C and X, B with B selected.
    void Move(HWND dialog, int from, int to)
    {
        std::vector<bool> selected;
        std::vector<ListEntry> source = Entries(Item(dialog, from), &selected);
        std::vector<ListEntry> target = Entries(Item(dialog, to));
        std::vector<ListEntry> kept;
        // One flag for each target entry: false for those already there, with a true appended for
        // each arrival.
        std::vector<bool> moved(target.size(), false);
        for (size_t i = 0; i < source.size(); ++i) {
            (selected[i] ? target : kept).push_back(source[i]);
            if (selected[i])
                moved.push_back(true);
        }
        Refill(Item(dialog, from), kept, {});
        Refill(Item(dialog, to), target, moved);
    }

    // Entries and flags go to the helper together, so the selection can follow the moved entries
    // and a repeated click moves them on.
    void Shift(HWND dialog, bool up)
    {
        std::vector<bool> selected;
        std::vector<ListEntry> entries = Entries(Item(dialog, kDisplayed), &selected);
        if (up)
            MoveSelectedUp(entries, selected);
        else
            MoveSelectedDown(entries, selected);
        Refill(Item(dialog, kDisplayed), entries, selected);
    }

    INT_PTR Command(HWND dialog, int id, int code)
    {
        if (id == kSelectionList) {
            if (code != CBN_SELCHANGE)
                return FALSE;
            const int32_t chosen = int32_t(ListSelectionData(Item(dialog, kSelectionList), true, 0));
            // editSelectionId is still the old selection here, so the question and the store
            // concern that one, although the list already shows the new choice.
            if (!Ask(dialog)) {
                SelectListData(Item(dialog, kSelectionList), true, editSelectionId);
                return TRUE;
            }
            editSelectionId = chosen;
            // Fill instead of Load, because the store may have changed the name shown in the list.
            SendMessageA(dialog, kFill, 0, 0);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case kNew:
            if (!Ask(dialog))
                return TRUE;
            // This just reserves an id; the row is written by the first store that finds a change.
            editSelectionId = K().GetNextId(1);
            SendMessageA(dialog, kFill, 0, 0);
            return TRUE;
        case kDelete:
            if (editSelectionId >= 1)
                DeleteKalSelection(Fs(), editSelectionId);
            editSelectionId = 0;
            SendMessageA(dialog, kFill, 0, 0);
            return TRUE;
        case kToDisplayed: Move(dialog, kAvailable, kDisplayed); return TRUE;
        case kToAvailable: Move(dialog, kDisplayed, kAvailable); return TRUE;
        case kUp: Shift(dialog, true); return TRUE;
        case kDown: Shift(dialog, false); return TRUE;
        case IDOK:
            // wParam 0 saves without asking; if storing fails, the dialog stays open.
            if (SendMessageA(dialog, kStore, 0, 0) != 0)
                EndDialog(dialog, 1);
            return TRUE;
        case kApply:
            if (!Ask(dialog))
                return TRUE;
            // Taken from the controls, so after the answer No the edits are still applied, just
            // not saved.
            applied = Shown(dialog);
            apply = true;
            EndDialog(dialog, 0);
            return TRUE;
        case IDCANCEL:
            if (Ask(dialog))
                EndDialog(dialog, 0);
            return TRUE;
        default: return FALSE;
        }
    }
};

}   // namespace

// Runs the dialog and then applies the chosen selection. This waits until the dialog has closed,
// and the refresh at the end runs whether or not something was applied.
void EditKalSelectionsCommand(KalWindow& window)
{
    KalSelectionDialog dialog(window);
    dialog.Run(kSelectionDialog, window.GetHwnd(), true);
    if (dialog.apply) {
        // ShowKalList replaces the members by the resolved calendar ids; its result tells the
        // panes what to load again.
        const KalSelectionReload reload =
            ShowKalList(window.GetKalender(), dialog.applied.currentKal, dialog.applied.members);
        window.ReloadPanes(reload.mode, reload.kalId);
    }
    window.ExecuteCommand(IDM_REFRESH);
}
