// Calendars (111): one calendar at a time with its name, colour, reminder address, e-mail
// synchronisation partners and internet link (183); the table of all calendars (202) is
// reached from here (KalenderTableDialog.cpp).
#include "AdminDialog.h"
#include "CalendarAdminDialogs.h"
#include "CalendarAdminTexts.h"
#include "KalCommandIds.h"
#include "KalWindow.h"
#include "KalenderTableDialog.h"
#include "OmbraBenIdList.h"
#include "SysGrid.h"

#include <commdlg.h>

#include <string>
#include <vector>

namespace {

// Ids are unique only within one dialog: 1009 is the name edit in 111 and the password edit in
// 183.
constexpr int kKalenderDialog = 111, kLinkDialog = 183;
constexpr int kList = 106, kNew = 104, kDelete = 103, kName = 1009, kColour = 1059, kSetColour = 1058, kAlarm = 1032,
              kLinked = 1119, kSettings = 1060, kPlaceholder = 1020, kSave = 107, kTable = 3;
// Private messages the calendar dialog sends to itself. SendMessageA runs them at once, so a step
// is finished, and its answer known, before the next line.
constexpr UINT kLoad = 1691, kStore = 1692, kMayLeave = 1693, kLinkState = 1694, kFill = 1695;
// Grid notifications start here, above the private messages, so that GridNotification can tell
// them apart by number.
constexpr int kGridBase = 1801;
constexpr int kNameLimit = 69, kAlarmLimit = 199;
// A COLORREF keeps red in the low byte and green in the next: red 255, green 128, blue 0, an
// orange.
constexpr int32_t kNewColour = 255 + 128 * 256;
// Separate bits of the record's flags. Ok replaces just these three and leaves the others alone.
constexpr int32_t kFlagIpChange = 1, kFlagSsl = 2, kFlagCheckCertificate = 4;
// Window property on the colour field that holds the chosen colour until Store reads it.
const char* const kColourProperty = "KalColor";

// ChooseColorA reads and writes these sixteen custom colours. Being global, they last from one
// opening of the dialog to the next while the program runs.
COLORREF g_customColours[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

// Splits the placeholder's width evenly, after setting aside the vertical scroll bar and 3 pixels,
// so that the columns fit side by side. With a width of 320, a 17 pixel bar and two columns, each
// gets (320 - 17 - 3) / 2 = 150.
int ColumnWidth(HWND dialog, int placeholder, int columns)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(dialog, placeholder), &r);
    return (r.right - r.left - GetSystemMetrics(SM_CXVSCROLL) - 3) / columns;
}

// ---- 183: the internet link ---------------------------------------------------------------------

constexpr int kServer = 101, kRemoteName = 102, kUser = 105, kPassword = 1009, kIpChange = 1118, kSsl = 1120,
              kCheckCertificate = 1121, kStrength = 1026, kKeyExchange = 1027;
constexpr int kEditLimit = 198;

// Edits the link fields of a record owned by the caller. The controls are copied into the record
// only by Ok, and nothing is saved to storage here; that is left to the caller's Store. The shared
// changed flag, by contrast, is set at the first edit.
class InternetLinkDialog : public AdminDialog {
public:
    InternetLinkDialog(KalWindow& window, OmbraBenutzer& record, bool& changed)
        : AdminDialog(window), m_record(record), m_changed(changed)
    {
    }

protected:
    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_INITDIALOG) {
            Start(dialog);
            return TRUE;
        }
        if (int n = 0; GridNotification(message, kGridBase, n))
            return Answer(dialog, Grid(n, wParam, lParam));
        if (message != WM_COMMAND)
            return FALSE;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        // EN_CHANGE also comes when the program sets the text, which is why Start restores the
        // flag at its end.
        if ((id == kServer || id == kRemoteName || id == kUser || id == kPassword) && code == EN_CHANGE)
            m_changed = true;
        // Typing in a combo box and choosing from its list arrive as different codes; both count
        // as an edit.
        if ((id == kStrength || id == kKeyExchange) && (code == CBN_EDITCHANGE || code == CBN_SELCHANGE))
            m_changed = true;
        if ((id == kIpChange || id == kSsl || id == kCheckCertificate) && code == BN_CLICKED) {
            m_changed = true;
            if (id == kSsl)
                EnableSsl(dialog);
        }
        if (id == IDOK && code == BN_CLICKED)
            Ok(dialog);
        return TRUE;   // Esc and the close box do nothing
    }

private:
    void EnableSsl(HWND dialog)
    {
        // These three settings apply to SSL alone. Disabling them leaves their contents in place,
        // so Ok still stores them and ticking SSL again brings them back unchanged.
        const bool ssl = IsDlgButtonChecked(dialog, kSsl) == 1;
        for (int id : {kCheckCertificate, kStrength, kKeyExchange})
            EnableWindow(GetDlgItem(dialog, id), ssl);
    }

    void Start(HWND dialog)
    {
        // Filling the edits below raises EN_CHANGE, which sets the flag. The old value is put back
        // at the end, so that merely opening the dialog does not count as a change, while an
        // earlier unsaved change is not forgotten.
        const bool was = m_changed;
        SetDlgItemTextA(dialog, kServer, m_record.GetServerName().GetS());
        SetDlgItemTextA(dialog, kRemoteName, m_record.GetKalenderName().GetS());
        SetDlgItemTextA(dialog, kUser, m_record.GetUserName().GetS());
        SetDlgItemTextA(dialog, kPassword, m_record.GetPassword().GetS());
        CheckDlgButton(dialog, kIpChange, (m_record.GetFlags() & kFlagIpChange) != 0);
        CheckDlgButton(dialog, kSsl, (m_record.GetFlags() & kFlagSsl) != 0);
        CheckDlgButton(dialog, kCheckCertificate, (m_record.GetFlags() & kFlagCheckCertificate) != 0);
        EnableSsl(dialog);
        for (const char* entry : {"0", "40", "56", "80", "128", "168"})
            SendDlgItemMessageA(dialog, kStrength, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        for (const char* entry : {"0", "512", "768", "1024", "2048"})
            SendDlgItemMessageA(dialog, kKeyExchange, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        // The stored numbers are set as text, not by list index, matching Ok, which reads the text
        // back.
        SetDlgItemTextA(dialog, kStrength, std::to_string(m_record.GetMinEncryptionStrength()).c_str());
        SetDlgItemTextA(dialog, kKeyExchange, std::to_string(m_record.GetMinKeyExchange()).c_str());
        m_grid = CreateGridOver(dialog, kPlaceholder, kGridBase);
        if (m_grid) {
            // One column with a header row. The starting extent of two rows is the header plus one
            // row for input.
            m_grid->SetMaxExtents(1, 1000);
            m_grid->SetHeader(0, 1);
            m_grid->SetExtents(1, 2);
            m_grid->SetColumnWidth(0, ColumnWidth(dialog, kPlaceholder, 1));
            m_grid->Input(0, 0, "Ip-Adresse");
            std::vector<std::vector<std::string>> rows;
            String ip;
            // GetIp returns false past the last address, which ends the loop; a record without
            // addresses gives an empty list.
            for (int i = 0; m_record.GetIp(i, ip); ++i)
                rows.push_back({ip.GetS()});
            FillListGrid(*m_grid, rows, 1);
            // Tab order follows the window order, so this puts the grid straight after the
            // password field without moving or resizing it.
            SetWindowPos(m_grid->hwnd, GetDlgItem(dialog, kPassword), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        m_changed = was;
    }

    LRESULT Grid(int n, WPARAM wParam, LPARAM lParam)
    {
        switch (n) {
        // Column 0 is the only column and row 0 is the header, so editing starts at row 1.
        case sysgrid::SGN_MAYEDIT: return wParam == 0 && lParam >= 1;
        case sysgrid::SGN_COMMIT:
            m_changed = true;
            return ListGridCommit(*m_grid, int(wParam), reinterpret_cast<const char*>(lParam));
        case sysgrid::SGN_KEY:
            // Delete removes a row only while the grid itself has the focus. With the focus in
            // another window, such as an edit field, the key must not cost a row.
            if (wParam == VK_DELETE && GetFocus() == m_grid->hwnd && ListGridDelete(*m_grid)) {
                m_changed = true;
                return 1;
            }
            return 0;
        default: return 0;
        }
    }

    void Ok(HWND dialog)
    {
        m_record.SetServerName(ControlText(dialog, kServer, kEditLimit).c_str());
        m_record.SetKalenderName(ControlText(dialog, kRemoteName, kEditLimit).c_str());
        m_record.SetUserName(ControlText(dialog, kUser, kEditLimit).c_str());
        m_record.SetPassword(ControlText(dialog, kPassword, kEditLimit).c_str());
        // Clears the three bits shown here and keeps the rest. Flags of 13 (8 + 4 + 1) become 8
        // before the ticked boxes are added again.
        int32_t flags = m_record.GetFlags() & ~(kFlagIpChange | kFlagSsl | kFlagCheckCertificate);
        if (IsDlgButtonChecked(dialog, kIpChange) == 1)
            flags |= kFlagIpChange;
        if (IsDlgButtonChecked(dialog, kSsl) == 1)
            flags |= kFlagSsl;
        if (IsDlgButtonChecked(dialog, kCheckCertificate) == 1)
            flags |= kFlagCheckCertificate;
        m_record.SetFlags(flags);
        // The grid holds the complete list, so the old addresses are dropped first; otherwise
        // every OK would add them a second time.
        m_record.DeleteAllIps();
        // Skips the header and the last row, which is the empty input row. An extent of 4 means
        // addresses in rows 1 and 2. Without a grid the list stays empty.
        for (int row = 1; m_grid && row < m_grid->GetExtentY() - 1; ++row)
            m_record.AddIp(m_grid->GetTextDirect(0, row));
        // Text that does not start with a number reads as 0, which is also the first entry of both
        // lists.
        m_record.SetMinEncryptionStrength(int16_t(std::atol(ControlText(dialog, kStrength, 99).c_str())));
        m_record.SetMinKeyExchange(int16_t(std::atol(ControlText(dialog, kKeyExchange, 99).c_str())));
        EndDialog(dialog, 1);
    }

    // Both references belong to the calling dialog and must outlive this one.
    OmbraBenutzer& m_record;
    bool& m_changed;
    SysGrid* m_grid = nullptr;
};

// ---- 111: the calendars -------------------------------------------------------------------------

class KalenderDialog : public AdminDialog {
public:
    using AdminDialog::AdminDialog;

protected:
    // Edits one calendar at a time in the working copy m_edit. Load brings the selected list entry
    // into the copy and the controls, Store writes it back to storage, and MayLeave stands before
    // steps that would lose unsaved edits. All of them rely on m_listIndex, the row being edited,
    // and m_changed, so a new action that replaces the record has to go through Leave first.
    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (int n = 0; GridNotification(message, kGridBase, n))
            return Answer(dialog, Grid(dialog, n, wParam, lParam));
        switch (message) {
        case WM_INITDIALOG: Start(dialog); return TRUE;
        case kFill: Fill(dialog); return TRUE;
        case kLoad: Load(dialog); return TRUE;
        case kStore: return Answer(dialog, Store(dialog));
        case kMayLeave: return Answer(dialog, MayLeave(dialog));
        case kLinkState: LinkState(dialog); return TRUE;
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            if (!item || item->CtlID != UINT(kColour))
                return FALSE;
            // The brush is created for each paint and has to be deleted again, or every redraw
            // would leak a GDI object.
            HBRUSH brush = CreateSolidBrush(Colour(dialog));
            FillRect(item->hDC, &item->rcItem, brush);
            DeleteObject(brush);
            return TRUE;
        }
        // Window properties must be removed before their window goes. The child controls still
        // exist while the dialog handles WM_DESTROY.
        case WM_DESTROY: RemovePropA(GetDlgItem(dialog, kColour), kColourProperty); return FALSE;
        case WM_COMMAND: return Command(dialog, LOWORD(wParam), HIWORD(wParam));
        default: return FALSE;
        }
    }

private:
    // True when the current record may be given up: nothing was changed, the changes were stored,
    // or the user dropped them.
    bool Leave(HWND dialog) { return SendMessageA(dialog, kMayLeave, 0, 0) != 0; }
    bool Linked(HWND dialog) { return IsDlgButtonChecked(dialog, kLinked) == 1; }
    COLORREF Colour(HWND dialog)
    {
        // A missing property reads as 0, which is black.
        return COLORREF(reinterpret_cast<UINT_PTR>(GetPropA(GetDlgItem(dialog, kColour), kColourProperty)));
    }
    void SetColour(HWND dialog, COLORREF colour)
    {
        // The colour number itself is kept in the handle value, so there is no object behind it to
        // free. The redraw then makes WM_DRAWITEM pick it up.
        SetPropA(GetDlgItem(dialog, kColour), kColourProperty, reinterpret_cast<HANDLE>(UINT_PTR(colour)));
        InvalidateRect(GetDlgItem(dialog, kColour), nullptr, TRUE);
    }

    // The order matters: the list must be filled and have its selection before Load reads it, and
    // the grid must exist before Load puts the partners into it.
    void Start(HWND dialog)
    {
        HWND colour = GetDlgItem(dialog, kColour);
        // Replaces the static control's type with owner draw, so that it sends WM_DRAWITEM and
        // Handle can paint the colour. The other style bits stay.
        SetWindowLongPtrA(colour, GWL_STYLE,
                          (GetWindowLongPtrA(colour, GWL_STYLE) & ~LONG_PTR(SS_TYPEMASK)) | SS_OWNERDRAW);
        ShowWindow(colour, SW_SHOW);
        SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, kNameLimit, 0);
        SendDlgItemMessageA(dialog, kAlarm, EM_LIMITTEXT, kAlarmLimit, 0);
        SendMessageA(dialog, kFill, 0, 0);
        m_grid = CreateGridOver(dialog, kPlaceholder, kGridBase);
        if (m_grid) {
            m_grid->SetOptionAskColor(1);
            m_grid->SetMaxExtents(2, 1000);
            m_grid->SetHeader(0, 1);
            m_grid->SetExtents(2, 2);
            const int width = ColumnWidth(dialog, kPlaceholder, 2);
            m_grid->SetColumnWidth(0, width);
            m_grid->SetColumnWidth(1, width);
            m_grid->Input(0, 0, AdminText(208));
            m_grid->Input(1, 0, AdminText(209));
        }
        SendMessageA(dialog, kLoad, 0, 0);
        // Places the grid behind the colour button in the tab order.
        if (m_grid)
            SetWindowPos(m_grid->hwnd, GetDlgItem(dialog, kSetColour), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SendMessageA(dialog, kLinkState, 0, 0);
    }

    void Fill(HWND dialog)
    {
        // Each row carries the calendar id as item data, which Load and Delete read back. Ids
        // without a record are left out, so a row number is no index into ids.
        HWND list = GetDlgItem(dialog, kList);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        OmbraBenIdList ids;
        K().GetSortKalsOrigin(ids);
        for (int i = 0; i < ids.GetCount(); ++i)
            if (const OmbraBenutzer* kal = K().GetBenutzer(ids[i]))
                AddListEntry(list, false, kal->GetText().GetS(), kal->GetId());
        // On an empty list this selects nothing, and the Load that follows starts a new calendar.
        SendMessageA(list, LB_SETCURSEL, 0, 0);
    }

    void Load(HWND dialog)
    {
        // Callers that have already asked are not asked twice: by then m_changed is false and
        // Leave agrees at once.
        if (!Leave(dialog))
            return;
        HWND list = GetDlgItem(dialog, kList);
        m_listIndex = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
        m_changed = false;
        std::vector<std::vector<std::string>> partners;
        // No selection means a new calendar. It gets defaults, among them 128 and 1024 for the
        // minimum strengths, and no id until Store gives it one.
        if (m_listIndex < 0) {
            m_edit = OmbraBenutzer();
            m_edit.SetFlags(kFlagCheckCertificate);
            m_edit.SetMinEncryptionStrength(128);
            m_edit.SetMinKeyExchange(1024);
            SetDlgItemTextA(dialog, kName, AdminText(207));
            SetColour(dialog, kNewColour);
            CheckDlgButton(dialog, kLinked, 0);
            SetDlgItemTextA(dialog, kAlarm, "");
        } else {
            // The record is read by id through Fs() into a fresh object, so nothing of the
            // calendar shown before remains in it.
            const int32_t id = int32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(m_listIndex), 0));
            m_edit = OmbraBenutzer();
            m_edit.Load(Fs(), id);
            SetDlgItemTextA(dialog, kName, m_edit.GetText().GetS());
            SetColour(dialog, COLORREF(m_edit.GetFarbe()));
            SetDlgItemTextA(dialog, kAlarm, m_edit.GetAlarmEMail().GetS());
            CheckDlgButton(dialog, kLinked, m_edit.IsLinked() ? 1 : 0);
            String address;
            for (int i = 0; m_edit.GetEMail(i, address); ++i)
                partners.push_back({address.GetS(), m_edit.GetEMailKal(i).GetS()});
        }
        // Also done with an empty list, to clear the partners of the previous calendar.
        if (m_grid)
            FillListGrid(*m_grid, partners, 2);
        SendMessageA(dialog, kLinkState, 0, 0);
        // Setting the name and the reminder address above raised EN_CHANGE and so marked the
        // record as changed. Clearing the flag earlier is not enough.
        m_changed = false;
        InvalidateRect(GetDlgItem(dialog, kColour), nullptr, TRUE);
    }

    // Fills the record's partners from the grid: false (shown, the cursor on the cell) when one
    // is refused.
    bool TakePartners(HWND dialog, OmbraBenutzer& kal)
    {
        // The list is rebuilt from the grid. When a row is refused, the rows before it are already
        // in kal, but that is Store's local copy and m_edit keeps its old partners.
        kal.DeleteAllEMails();
        // Row 0 is the header and the last row the empty input row, so neither is passed on.
        for (int row = 1; m_grid && row < m_grid->GetExtentY() - 1; ++row)
            if (kal.AddEMail(m_grid->GetTextDirect(0, row), m_grid->GetTextDirect(1, row)) != 0) {
                AdminBox(dialog, admintext::kLineBreak, 204, MB_OK | MB_ICONHAND);
                m_grid->SetCursor(0, row);
                SetFocus(m_grid->hwnd);
                return false;
            }
        return true;
    }

    // 1 stored, 0 refused (shown).
    int Store(HWND dialog)
    {
        const std::string name = ControlText(dialog, kName, kNameLimit);
        const bool linked = Linked(dialog);
        // The link is ticked but no server name was entered. The calendar is then stored as
        // unlinked, and the user is told.
        const bool serverMissing = linked && m_edit.GetServerName().Length() == 0;
        // Everything is built in a copy. If a partner is refused or saving fails, m_edit still
        // holds the earlier state and the user can correct the input and try again.
        OmbraBenutzer kal;
        const bool fresh = m_listIndex < 0;
        if (fresh) {
            kal.CopyFrom(m_edit);
            // A new calendar needs a positive id; otherwise Store stops before anything is written
            // and shows -1 as the error.
            kal.SetId(K().GetNextId(1));
            if (kal.GetId() <= 0)
                return Failed(dialog, -1);
        } else {
            kal.CopyFrom(m_edit);
        }
        kal.SetFarbe(int32_t(Colour(dialog)));
        kal.SetText(name.c_str());
        if (!TakePartners(dialog, kal))
            return 0;
        // Link data is wiped only here, not when the box is unticked, so ticking it again before
        // saving still finds the old values. The SSL and certificate flags are kept.
        if (!linked || serverMissing) {
            kal.SetServerName("");
            kal.SetKalenderName("");
            kal.SetUserName("");
            kal.SetPassword("");
            kal.SetFlags(kal.GetFlags() & ~kFlagIpChange);
            kal.DeleteAllIps();
        }
        if (serverMissing)
            AdminBox(dialog, 205, 206, MB_OK | MB_ICONHAND);
        kal.SetAlarmEmail(ControlText(dialog, kAlarm, kAlarmLimit).c_str());
        // Any value but 0 is an error. m_changed stays set, so the unsaved edits are asked about
        // again.
        if (int rc = kal.Save(Fs()))
            return Failed(dialog, rc);
        // The working copy takes over what was saved, including a new id, so the next Store starts
        // from there.
        m_edit.CopyFrom(kal);
        HWND list = GetDlgItem(dialog, kList);
        if (fresh) {
            // From here on the record counts as existing. Without the new index, a second save
            // would create another calendar.
            m_listIndex = AddListEntry(list, false, name, kal.GetId());
        } else {
            // A list box cannot rename a row, so it is removed and inserted again at the same
            // index. LB_INSERTSTRING does not sort, so the position holds, but the item data and
            // the selection are lost and must be set again.
            SendMessageA(list, LB_DELETESTRING, WPARAM(m_listIndex), 0);
            SendMessageA(list, LB_INSERTSTRING, WPARAM(m_listIndex), reinterpret_cast<LPARAM>(name.c_str()));
            SendMessageA(list, LB_SETITEMDATA, WPARAM(m_listIndex), kal.GetId());
            SendMessageA(list, LB_SETCURSEL, WPARAM(m_listIndex), 0);
        }
        // CheckDlgButton sends no click, so the settings button has to be updated through
        // kLinkState afterwards.
        if (serverMissing)
            CheckDlgButton(dialog, kLinked, 0);
        SendMessageA(dialog, kLinkState, 0, 0);
        m_changed = false;
        return 1;
    }

    // The result is always 0, so Store can return it directly as its own "not stored".
    int Failed(HWND dialog, int rc)
    {
        AdminBoxText(dialog, FormatAdminText(admintext::kStoreFailed, {std::to_string(rc)}), admintext::kStoreCaption,
                     MB_OK | MB_ICONHAND);
        return 0;
    }

    // Yes permits leaving only if Store succeeds. No just clears the flag; the edits stay in the
    // controls until the caller loads another record or closes. Cancel answers 0 and everything
    // stays as it is.
    int MayLeave(HWND dialog)
    {
        if (!m_changed)
            return 1;
        switch (AdminBox(dialog, 203, 204, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: return SendMessageA(dialog, kStore, 0, 0) != 0;
        case IDNO: m_changed = false; return 1;
        default: return 0;
        }
    }

    // The grid is redrawn because its cell colour depends on the link box: partners cannot be
    // edited while the calendar is linked.
    void LinkState(HWND dialog)
    {
        EnableWindow(GetDlgItem(dialog, kSettings), Linked(dialog));
        if (m_grid)
            InvalidateRect(m_grid->hwnd, nullptr, TRUE);
    }

    LRESULT Grid(HWND dialog, int n, WPARAM wParam, LPARAM lParam)
    {
        // A notification can arrive while the grid is still being created, before m_grid is set.
        if (!m_grid)
            return 0;
        const int rows = m_grid->GetExtentY();
        switch (n) {
        case sysgrid::SGN_MAYEDIT:
            if (Linked(dialog) || lParam < 1)
                return 0;
            // A second column entry needs an address beside it, so the empty last row opens only
            // in column 0. With 4 rows, column 0 is editable in rows 1 to 3 and column 1 in rows 1
            // and 2.
            return wParam == 0 || (wParam == 1 && lParam < rows - 1);
        case sysgrid::SGN_COMMIT:
            m_changed = true;
            return ListGridCommit(*m_grid, int(wParam), reinterpret_cast<const char*>(lParam));
        case sysgrid::SGN_KEY:
            if (wParam == VK_DELETE && GetFocus() == m_grid->hwnd && !Linked(dialog) && ListGridDelete(*m_grid)) {
                m_changed = true;
                return 1;
            }
            return 0;
        // Linked calendars get the dialog's face colour, which shows the grid as locked.
        case sysgrid::SGN_CELLCOLOR: return LRESULT(GetSysColor(Linked(dialog) ? COLOR_BTNFACE : COLOR_WINDOW));
        default: return 0;
        }
    }

    INT_PTR Command(HWND dialog, int id, int code)
    {
        if (id == kList) {
            if (code != LBN_SELCHANGE)
                return FALSE;
            const int chosen = int(SendDlgItemMessageA(dialog, kList, LB_GETCURSEL, 0, 0));
            // The list has already moved to the clicked row. It is set back first, so that the
            // question and a possible Store concern the row being edited. With row 2 open and row
            // 5 clicked, the selection goes to 2, then after consent to 5, which Load reads.
            // LB_SETCURSEL raises no LBN_SELCHANGE, so this does not call itself again.
            SendDlgItemMessageA(dialog, kList, LB_SETCURSEL, WPARAM(m_listIndex), 0);
            if (Leave(dialog)) {
                SendDlgItemMessageA(dialog, kList, LB_SETCURSEL, WPARAM(chosen), 0);
                SendMessageA(dialog, kLoad, 0, 0);
            }
            return TRUE;
        }
        if ((id == kName || id == kAlarm) && code == EN_CHANGE) {
            m_changed = true;
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case kSetColour: {
            CHOOSECOLORA choose = {};
            choose.lStructSize = sizeof(choose);
            choose.hwndOwner = dialog;
            // With CC_RGBINIT the colour dialog opens on the current colour. If it is cancelled,
            // neither the colour nor the changed flag is touched.
            choose.rgbResult = Colour(dialog);
            choose.lpCustColors = g_customColours;
            choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
            if (ChooseColorA(&choose)) {
                m_changed = true;
                SetColour(dialog, choose.rgbResult);
            }
            return TRUE;
        }
        case kLinked:
            m_changed = true;
            SendMessageA(dialog, kLinkState, 0, 0);
            return TRUE;
        case kSettings: {
            // The link dialog works directly on m_edit and m_changed. Its values reach storage
            // with the next Store, together with the rest of the record.
            InternetLinkDialog link(m_window, m_edit, m_changed);
            link.Run(kLinkDialog, dialog, false);
            return TRUE;
        }
        case kNew:
            if (!Leave(dialog))
                return TRUE;
            // Clearing the selection is what makes Load take its branch for a new calendar.
            SendDlgItemMessageA(dialog, kList, LB_SETCURSEL, WPARAM(-1), 0);
            SendMessageA(dialog, kLoad, 0, 0);
            return TRUE;
        case kDelete: Delete(dialog); return TRUE;
        case kSave: SendMessageA(dialog, kStore, 0, 0); return TRUE;
        case IDOK:
            // Unchanged records are not saved. If Store refuses, its message has been shown and
            // the dialog stays open.
            if (m_changed && !SendMessageA(dialog, kStore, 0, 0))
                return TRUE;
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            // Cancel also asks about unsaved edits, and answering Yes there still stores them.
            if (Leave(dialog))
                EndDialog(dialog, 0);
            return TRUE;
        case kTable:
            // Unsaved edits are settled before the table opens. This dialog closes once the table
            // returns, so it never goes on with a list the table may have made outdated.
            if (!Leave(dialog))
                return TRUE;
            RunKalenderTable(m_window, dialog);
            EndDialog(dialog, 1);
            return TRUE;
        default: return FALSE;
        }
    }

    void Delete(HWND dialog)
    {
        HWND list = GetDlgItem(dialog, kList);
        const LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
        // A new calendar that was never stored has no row, so there is nothing to delete.
        if (index < 0) {
            AdminBox(dialog, 210, 211, MB_OK | MB_ICONWARNING);
            return;
        }
        // The second button, No, is the default, so pressing Enter by habit does not delete.
        if (AdminBox(dialog, 212, 213, MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) != IDYES)
            return;
        const int32_t id = int32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(index), 0));
        if (int rc = K().DeleteBenutzer(id)) {
            Failed(dialog, rc);
            return;
        }
        SendMessageA(list, LB_DELETESTRING, WPARAM(index), 0);
        // Moves on to the first calendar. After the last one was deleted there is no selection,
        // and Load starts a new calendar.
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        // Must come before kLoad. Otherwise Load would ask whether to save the edits of the
        // deleted calendar, and Yes would store it again.
        m_changed = false;
        SendMessageA(dialog, kLoad, 0, 0);
    }

    // Working copy of the calendar shown. Load replaces it, the link dialog edits it in place, and
    // Store refreshes it after a successful save.
    OmbraBenutzer m_edit;
    // List row of m_edit, or -1 for a new calendar not yet stored.
    int m_listIndex = -1;
    // Set by edits here and in the link dialog; cleared by Load, Store, Delete and a No in
    // MayLeave.
    bool m_changed = false;
    SysGrid* m_grid = nullptr;
};

}   // namespace

void EditKalenderCommand(KalWindow& window)
{
    OmbraKalender& k = window.GetKalender();
    const OmbraBenutzer* current = k.GetAktBenutzer();
    // The id is remembered, not the pointer, because the calendars are loaded again before it is
    // used. 0 stands for no current calendar.
    const int32_t remembered = current ? current->GetId() : 0;
    KalenderDialog dialog(window);
    dialog.Run(kKalenderDialog, window.GetHwnd(), true);
    // Done whatever the dialog returned, since calendars may have been saved or deleted before a
    // Cancel.
    k.LoadBenutzerKal();
    // The earlier calendar may have been deleted in the dialog, so it is made current again only
    // if it is still found.
    if (remembered && k.GetBenutzer(remembered))
        k.SetAktBenutzer(remembered);
    window.ExecuteCommand(IDM_REFRESH);
}
