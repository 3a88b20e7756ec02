// The synchronisation partners' dialogs: see the header.
#include "SyncPartnerDialogs_win32.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <memory>

#include "ApplicationManager.h"
#include "KalDialogThunks.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "LinkedCalendar.h"
#include "OmbraBenutzer.h"
#include "OmbraLogin.h"
#include "ServerCalendarPage.h"
#include "SyncWindowUi.h"
#include "SysGrid.h"
#include "SysGridControl.h"

namespace {

// Runs the modal dialogs around SyncPartnerManager: the partner list opens a wizard, whose pages
// are child dialogs shown one at a time. The wizard works on a copy, m_row and m_pairs. A page
// fills its controls from the copy on KM_LOADPAGE and writes them back on KM_STOREPAGE, where an
// answer of 0 keeps the user on the page. Finish hands the copy to SyncFinishPartner, and
// RunWizard empties it however the wizard ends. The second page belongs to the chosen kind of
// connection and is created when the name page is stored.
constexpr char NoteCaption[] = "Note";
constexpr int ListBox = 1034, SynchronizeButton = 1035, PropertiesButton = 5, NewButton = 3, DeleteButton = 4;
// Ids are unique within one dialog only: 5 is Properties in the list and Back in the wizard, 3 is
// New and Finish. CancelButton is 2, the value of IDCANCEL, so Esc and the close box arrive as the
// same command.
constexpr int BackButton = 5, NextButton = 4, FinishButton = 3, CancelButton = 2, PageArea = 1042;
constexpr int NameEdit = 1043, StorageCombo = 1045, KindCombo = 1044, NameLimit = 69;
constexpr int CurrentUserRadio = 1036, ThisUserRadio = 1037, UserNameEdit = 1047, UserPasswordEdit = 1002;
// GridMessages is the start of the grid's notification numbers; PairsPageProc subtracts it to get
// the SGN code.
constexpr int SameNamesRadio = 1049, TheseCalendarsRadio = 1050, GridArea = 1048, GridMessages = 1912;
// The three radio ids must stay consecutive and in this order, because DatePageProc treats them as
// a range from first to last.
constexpr int FromTodayRadio = 1051, CompleteRadio = 1052, RangeRadio = 1053, StartPicker = 1003, EndPicker = 1004;
constexpr char PasswordQuestion[] =
    "It can be a security risk to enter a password here. Everybody who can use these synchronisation settings "
    "(especially if you save them for this workstation or for everyone) can access the remote calendar! Do you "
    "wan't to continue anyway?";

// A page's answer to KM_STOREPAGE and the grid's notifications: the dialog result.
INT_PTR Answer(HWND dialog, LRESULT value)
{
    // For these messages a dialog procedure's own return value only says that the message was
    // handled. SendMessage hands its caller what is stored in DWLP_MSGRESULT, so the two belong
    // together.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, value);
    return TRUE;
}

std::string ItemText(HWND dialog, int id, int limit)
{
    // One byte more than the limit for the terminating zero: the name limit of 69 needs 70. The
    // string is then cut to the number of characters really copied, 0 if the control is missing.
    std::string text(size_t(limit) + 1, '\0');
    int n = GetDlgItemTextA(dialog, id, text.data(), limit + 1);
    text.resize(size_t(std::max(0, n)));
    return text;
}

void Wipe(std::string& copy)
{
    // SecureZeroMemory is not dropped by the optimizer as a plain fill might be. It has to come
    // before clear, which sets the size to 0.
    SecureZeroMemory(copy.data(), copy.size());
    copy.clear();
}

int Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
}

// Any value other than 0 checks the box, so a masked bit such as 0x80 can be passed as it is.
void Check(HWND dialog, int id, int on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

RECT ChildRect(HWND parent, int id)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(parent, id), &r);
    // GetWindowRect gives screen coordinates; the rectangle is turned into client coordinates of
    // the parent as two points, its corners.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A value of 0 stands for no date and leaves the picker without one; PickedDate gives the 0 back.
void ShowDate(HWND page, int id, uint32_t value)
{
    SYSTEMTIME st = {};
    GetLocalTime(&st);
    if (!value) {
        SendDlgItemMessageA(page, id, DTM_SETSYSTEMTIME, GDT_NONE, reinterpret_cast<LPARAM>(&st));
        return;
    }
    XDatum date;
    date.SetValue(value);
    // Starts again from zero, so the time of day taken from GetLocalTime does not go along with
    // the stored date.
    st = SYSTEMTIME{};
    st.wDay = WORD(date.GetDay());
    st.wMonth = WORD(date.GetMonth());
    st.wYear = WORD(date.GetYear());
    SendDlgItemMessageA(page, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

uint32_t PickedDate(HWND page, int id)
{
    SYSTEMTIME st = {};
    if (SendDlgItemMessageA(page, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID)
        return 0;
    return XDatum(st.wDay, st.wMonth, st.wYear).GetValue();
}

// ---- the connection pages 189 and 197 (owner: the kind) -------------------------------------

RemoteCalendar* PageKind(HWND page)
{
    // The stored pointer was made from a RemoteCalendar pointer in MakeConnectionPage, so it must
    // be cast back to exactly that type first. The page procedures then use dynamic_cast to get to
    // their own kind.
    return static_cast<RemoteCalendar*>(GetDialogOwner(page));
}

ServerPageNote StopNote(HWND page)
{
    // The page handle is captured by value, because the function object is used after StopNote has
    // returned.
    return [page](const char* text, const char* caption) { MessageBoxA(page, text, caption, MB_OK | MB_ICONHAND); };
}

INT_PTR CALLBACK ServerPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(page, kOwnerOffset, lParam);
        SendDlgItemMessageA(page, ServerPageAddressEdit, EM_LIMITTEXT, ServerPageAddressLimit, 0);
        SendDlgItemMessageA(page, ServerPagePortEdit, EM_LIMITTEXT, ServerPagePortLimit, 0);
        return TRUE;
    }
    // Windows sends a dialog some messages, such as WM_SETFONT, before WM_INITDIALOG has stored
    // the owner. There is no kind then, and they go to the default handling.
    auto* kind = dynamic_cast<ServerCalendar*>(PageKind(page));
    if (!kind)
        return FALSE;
    // lParam is a settings row only for the two page messages, so row is used only after the
    // message has been checked.
    auto* row = reinterpret_cast<SyncPartnerSettings*>(lParam);
    if (message == KM_LOADPAGE && row) {
        std::string address, port;
        ServerPageLoad(row->Connection.GetS(), address, port);
        SetDlgItemTextA(page, ServerPageAddressEdit, address.c_str());
        SetDlgItemTextA(page, ServerPagePortEdit, port.c_str());
        SetFocus(GetDlgItem(page, ServerPageAddressEdit));
        return Answer(page, 1);
    }
    if (message == KM_STOREPAGE && row) {
        std::string address = ItemText(page, ServerPageAddressEdit, ServerPageAddressLimit);
        std::string port = ItemText(page, ServerPagePortEdit, ServerPagePortLimit);
        // ServerPageStore gets the row's connection string and partner identity to fill, and its
        // result becomes the page's answer. A 0 makes StorePage fail and the wizard stay here.
        return Answer(page, ServerPageStore(*kind, address, port, row->Connection, row->UniqueId, StopNote(page)));
    }
    return FALSE;
}

// The user picks a database file, but the page wants the folder it lies in, so the edit gets
// FolderOfPickedFile's result. If the dialog is cancelled the edit stays as it was.
void BrowseFolder(HWND page)
{
    // Must start empty, because the file dialog takes the buffer's content as the name to show
    // first.
    char file[SharedFolderPageLimit + 1] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = page;
    // Pairs of a label and a pattern, each ended by a zero. The list needs one more zero at its
    // end, which the string literal's own terminator supplies.
    ofn.lpstrFilter = "Tidora database-files\0*.qdb\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrTitle = "Tidora database-files";
    ofn.lpstrDefExt = "qdb";
    // OFN_NOCHANGEDIR keeps browsing from changing the current directory of the whole process.
    ofn.Flags = OFN_EXPLORER | OFN_LONGNAMES | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (GetOpenFileNameA(&ofn))
        SetDlgItemTextA(page, SharedFolderPageEdit, FolderOfPickedFile(file).c_str());
}

INT_PTR CALLBACK SharedFolderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(page, kOwnerOffset, lParam);
        SendDlgItemMessageA(page, SharedFolderPageEdit, EM_LIMITTEXT, SharedFolderPageLimit, 0);
        return TRUE;
    }
    auto* kind = dynamic_cast<SharedFolderCalendar*>(PageKind(page));
    if (!kind)
        return FALSE;
    auto* row = reinterpret_cast<SyncPartnerSettings*>(lParam);
    if (message == KM_LOADPAGE && row) {
        SetDlgItemTextA(page, SharedFolderPageEdit, row->Connection.GetS());
        SetFocus(GetDlgItem(page, SharedFolderPageEdit));
        return Answer(page, 1);
    }
    if (message == KM_STOREPAGE && row) {
        std::string folder = ItemText(page, SharedFolderPageEdit, SharedFolderPageLimit);
        return Answer(page, SharedFolderPageStore(*kind, folder, row->Connection, row->UniqueId, StopNote(page)));
    }
    // Browsing changes only the edit. The row gets the folder with KM_STOREPAGE, just as if it had
    // been typed.
    if (message == WM_COMMAND && LOWORD(wParam) == SharedFolderPageBrowse && HIWORD(wParam) == BN_CLICKED) {
        BrowseFolder(page);
        return TRUE;
    }
    return FALSE;
}

// Creates the page for either dialog number; a number other than ServerPageDialog gets the shared
// folder's procedure. The kind travels as the creation parameter and becomes the page's owner in
// WM_INITDIALOG. Placing the window is left to NamePageProc.
SyncWindowHandle MakeConnectionPage(int dialog, RemoteCalendar& kind, SyncWindowHandle parent)
{
    DLGPROC proc = dialog == ServerPageDialog ? &ServerPageProc : &SharedFolderPageProc;
    return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialog), static_cast<HWND>(parent), proc,
                              reinterpret_cast<LPARAM>(&kind));
}

}   // namespace

// ---- the manager's dialogs -------------------------------------------------------------------

SyncPartnerDialogs::SyncPartnerDialogs(SyncPartnerManager& manager, HINSTANCE instance, int32_t platz, HWND owner)
    : m_manager(manager), m_instance(instance), m_platz(platz), m_owner(owner)
{
    // The dialog templates name this window class, so it has to be registered before the first
    // dialog is created.
    RegisterKalDialogClass(instance);
    InstallConnectionPages();
}

SyncPartnerDialogs::~SyncPartnerDialogs()
{
    // RunWizard clears the password after each run; this covers a row that is still filled when
    // the object goes away.
    m_row.Password.Clear();
}

void SyncPartnerDialogs::InstallConnectionPages()
{
    SetSyncConnectionPageMaker(ServerPageDialog, &MakeConnectionPage);
    SetSyncConnectionPageMaker(SharedFolderPageDialog, &MakeConnectionPage);
}

// Returns 0 if nobody is logged in.
int32_t SyncPartnerDialogs::LoginId() const
{
    OmbraLogin* login = m_manager.GetEngine()->GetAktLogin();
    return login ? login->GetId() : 0;
}

int SyncPartnerDialogs::IsAdmin() const
{
    return m_manager.GetEngine()->IsAdmin();
}

int SyncPartnerDialogs::Note(HWND window, const char* text, UINT icon) const
{
    return MessageBoxA(window, text, NoteCaption, MB_OK | icon);
}

INT_PTR SyncPartnerDialogs::ShowPartnerDlg()
{
    // The date page's pickers are common controls. Without their class registered, that page could
    // not be created.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    return DialogBoxParamA(m_instance, MAKEINTRESOURCEA(ListDialog), m_owner,
                           &KalDialogThunk<SyncPartnerDialogs, &SyncPartnerDialogs::ListProc>,
                           reinterpret_cast<LPARAM>(this));
}

// ---- 185: the partner list -------------------------------------------------------------------

std::vector<int32_t> SyncPartnerDialogs::SelectedIds(HWND dialog) const
{
    // Ids are collected, not list positions, so the result stays valid when the list is refilled
    // or partners are deleted. If LB_GETCOUNT fails with -1 the loop does not run and the result
    // is empty.
    std::vector<int32_t> ids;
    HWND list = GetDlgItem(dialog, ListBox);
    int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (SendMessageA(list, LB_GETSEL, i, 0) > 0)
            ids.push_back(int32_t(SendMessageA(list, LB_GETITEMDATA, i, 0)));
    return ids;
}

// Rebuilds the list and keeps the selection by partner id. If 4 and 9 were selected and 4 has been
// deleted since, only 9 is selected again, wherever it now stands.
void SyncPartnerDialogs::FillList(HWND dialog)
{
    std::vector<int32_t> selected = SelectedIds(dialog);
    HWND list = GetDlgItem(dialog, ListBox);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const SyncPartnerListItem& item : SyncVisiblePartners(m_manager, m_platz, LoginId())) {
        // The index returned by the list box is used for the data and the selection, since a
        // sorted list need not append.
        int index = int(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.Name.c_str())));
        if (index < 0)
            continue;
        SendMessageA(list, LB_SETITEMDATA, index, item.Id);
        if (std::find(selected.begin(), selected.end(), item.Id) != selected.end())
            SendMessageA(list, LB_SETSEL, TRUE, index);
    }
}

INT_PTR SyncPartnerDialogs::ListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        m_list = dialog;
        FillList(dialog);
        HWND list = GetDlgItem(dialog, ListBox);
        if (SendMessageA(list, LB_GETCOUNT, 0, 0) == 0) {
            SetFocus(GetDlgItem(dialog, NewButton));
        } else {
            SendMessageA(list, LB_SETSEL, TRUE, 0);
            SetFocus(list);
        }
        // FALSE, because the focus has been set here; TRUE would let the dialog manager move it to
        // the first control.
        return FALSE;
    }
    // Sent by the list's own commands after they may have changed the partners.
    case KM_CHILDNOTIFY: FillList(dialog); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case SynchronizeButton: Synchronize(dialog); return TRUE;
        case PropertiesButton: Properties(dialog); return TRUE;
        case NewButton: NewPartner(dialog); return TRUE;
        case DeleteButton: DeletePartners(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
        }
        break;
    case WM_DESTROY: m_list = nullptr; break;
    }
    return FALSE;
}

// Runs the selected partners one after another and collects their warnings in m_warnings, to show
// them in one window at the end. The first error ends the whole run: the partners after it are not
// started, and the method returns before the warnings window.
void SyncPartnerDialogs::Synchronize(HWND dialog)
{
    m_manager.NewPress();
    m_warnings.Clear();
    std::vector<int32_t> ids = SelectedIds(dialog);
    if (ids.empty()) {
        Note(dialog, "You have to select at least one item!", MB_ICONEXCLAMATION);
        return;
    }
    for (int32_t id : ids) {
        String error = m_manager.Run(id, m_warnings);
        if (error.Length()) {
            Note(dialog, error.GetS(), MB_ICONEXCLAMATION);
            return;
        }
    }
    if (m_warnings.Length())
        DialogBoxParamA(m_instance, MAKEINTRESOURCEA(WarningsDialog), m_owner,
                        &KalDialogThunk<SyncPartnerDialogs, &SyncPartnerDialogs::WarningsProc>,
                        reinterpret_cast<LPARAM>(this));
}

void SyncPartnerDialogs::Properties(HWND dialog)
{
    std::vector<int32_t> ids = SelectedIds(dialog);
    if (ids.size() != 1) {
        Note(dialog, "You have to select exactly one item in the list!", MB_ICONEXCLAMATION);
        return;
    }
    SyncPartnerSettings row;
    if (m_manager.ReadPartner(ids[0], row)) {
        // The right is checked before the wizard opens, so nobody fills in pages that could not be
        // saved.
        if (!SyncPartnerManager::MayChangePartner(row, IsAdmin())) {
            row.Password.Clear();
            Note(dialog, "You have no rights to modify these settings!", MB_ICONEXCLAMATION);
            return;
        }
        // m_row is the wizard's working copy. The local row's password is cleared at once, so the
        // one in m_row is left, which RunWizard clears when it ends.
        m_row = row;
        row.Password.Clear();
        m_manager.ReadPairs(ids[0], m_pairs);
        RunWizard(dialog);
    }
    // Also reached when the partner could not be read, so an entry that no longer exists leaves
    // the list.
    SendMessageA(dialog, KM_CHILDNOTIFY, 0, 0);
}

void SyncPartnerDialogs::NewPartner(HWND dialog)
{
    m_row = SyncNewPartner(m_manager.GetEngine()->GetNextId(1));
    // A new partner starts without pairs; the wizard would otherwise show whatever was left in
    // m_pairs.
    m_pairs.clear();
    RunWizard(m_owner);
    SendMessageA(dialog, KM_CHILDNOTIFY, 0, 0);
}

void SyncPartnerDialogs::DeletePartners(HWND dialog)
{
    // SelectedIds returns its own vector, so deleting does not disturb the loop. A partner that
    // may not be changed or cannot be deleted is reported, and the loop goes on with the next.
    for (int32_t id : SelectedIds(dialog)) {
        SyncPartnerSettings row;
        if (!m_manager.ReadPartner(id, row))
            continue;
        // The right to change the partner does not depend on having its password here, so the
        // password goes before any message box can hold things up.
        row.Password.Clear();
        if (!SyncPartnerManager::MayChangePartner(row, IsAdmin())) {
            Note(dialog, "You have no rights to modify these settings!", MB_ICONEXCLAMATION);
            continue;
        }
        String error = m_manager.DeletePartner(id);
        if (error.Length())
            Note(dialog, error.GetS(), MB_ICONEXCLAMATION);
    }
    SendMessageA(dialog, KM_CHILDNOTIFY, 0, 0);
}

// ---- 143: the warnings -----------------------------------------------------------------------

INT_PTR SyncPartnerDialogs::WarningsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SetDlgItemTextA(dialog, 1026, m_warnings.GetS());
        SetFocus(GetDlgItem(dialog, IDOK));   // the text unselected
        return FALSE;
    }
    // Enter, Esc and the close box all end the window; the result is not used by Synchronize.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// ---- 187: the wizard -------------------------------------------------------------------------

INT_PTR SyncPartnerDialogs::RunWizard(HWND owner)
{
    // The caller must have filled m_row and m_pairs. The result is 1 after Finish and 0 after
    // Cancel.
    INT_PTR result = DialogBoxParamA(m_instance, MAKEINTRESOURCEA(WizardDialog), owner,
                                     &KalDialogThunk<SyncPartnerDialogs, &SyncPartnerDialogs::WizardProc>,
                                     reinterpret_cast<LPARAM>(this));
    // The password is cleared explicitly before the row is replaced by an empty one. Nothing of
    // the row can be read after this, which is why SyncFinishPartner runs while the wizard is
    // still open.
    m_row.Password.Clear();
    m_row = SyncPartnerSettings();
    m_pairs.clear();
    return result;
}

void SyncPartnerDialogs::PlacePage(HWND page)
{
    // PageArea is a control in the wizard's template that marks where the pages go; each page
    // takes its rectangle.
    RECT r = ChildRect(m_wizard, PageArea);
    SetWindowLongPtrA(page, GWL_STYLE, GetWindowLongPtrA(page, GWL_STYLE) | WS_TABSTOP);
    // Inserted behind PageArea in the window order, which is also the tab order, so Tab reaches
    // the page at the place the template gives it.
    SetWindowPos(page, GetDlgItem(m_wizard, PageArea), r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE);
}

// Brings the wizard into line with m_current: the visible page, the buttons and the page's
// content. Since it loads the page from m_row, input that has not been stored is lost here; the
// Next and Back commands therefore store first.
void SyncPartnerDialogs::RefreshWizard()
{
    for (int i = 0; i < SyncWizardPages; ++i)
        if (m_pages[i])
            ShowWindow(m_pages[i], i == m_current ? SW_SHOW : SW_HIDE);
    SyncWizardButtonState state = SyncWizardButtons(m_current);
    const int buttons[4] = {BackButton, NextButton, FinishButton, CancelButton};
    // All four are made plain first, since the former default button would otherwise keep its
    // heavy border beside the new one.
    for (int id : buttons)
        SendDlgItemMessageA(m_wizard, id, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EnableWindow(GetDlgItem(m_wizard, BackButton), state.Back);
    EnableWindow(GetDlgItem(m_wizard, NextButton), state.Next);
    EnableWindow(GetDlgItem(m_wizard, FinishButton), state.Finish);
    // DM_SETDEFID decides which button Enter presses, and BM_SETSTYLE below only how it looks, so
    // both are needed.
    SendMessageA(m_wizard, DM_SETDEFID, state.DefaultId, 0);
    SendDlgItemMessageA(m_wizard, state.DefaultId, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    if (m_pages[m_current])
        SendMessageA(m_pages[m_current], KM_LOADPAGE, 0, reinterpret_cast<LPARAM>(&m_row));
}

// Returns 1 if the wizard may leave the current page. A page without a window has nothing to
// object to and counts as stored.
int SyncPartnerDialogs::StorePage()
{
    HWND page = m_pages[m_current];
    if (!page)
        return 1;
    return SendMessageA(page, KM_STOREPAGE, 0, reinterpret_cast<LPARAM>(&m_row)) ? 1 : 0;
}

void SyncPartnerDialogs::Finish()
{
    // Stores only the page in view; the pages before it were stored when they were left.
    if (!StorePage())
        return;
    String error = SyncFinishPartner(m_manager, m_row, m_pairs);
    if (error.Length()) {
        // The wizard stays open with m_row and m_pairs unchanged by this method, so the user can
        // correct the entry and try again.
        Note(m_wizard, error.GetS(), MB_ICONEXCLAMATION);
        return;
    }
    EndDialog(m_wizard, 1);
}

INT_PTR SyncPartnerDialogs::WizardProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        // Must be set before the pages are created, since PlacePage measures the area in m_wizard.
        m_wizard = dialog;
        m_chosen = nullptr;
        m_grid = nullptr;
        // The position in this table is the page number. Page 1 is empty here because its
        // procedure depends on the kind of connection; NamePageProc creates it later.
        const DLGPROC procs[SyncWizardPages] = {
            &KalDialogThunk<SyncPartnerDialogs, &SyncPartnerDialogs::NamePageProc>,
            nullptr,
            &KalDialogThunk<SyncPartnerDialogs, &SyncPartnerDialogs::UserPageProc>,
            &KalDialogThunk<SyncPartnerDialogs, &SyncPartnerDialogs::PairsPageProc>,
            &KalDialogThunk<SyncPartnerDialogs, &SyncPartnerDialogs::DatePageProc>,
            &KalDialogThunk<SyncPartnerDialogs, &SyncPartnerDialogs::DirectionsPageProc>,
            &KalDialogThunk<SyncPartnerDialogs, &SyncPartnerDialogs::ConflictPageProc>,
        };
        for (int i = 0; i < SyncWizardPages; ++i) {
            m_pages[i] = nullptr;
            if (!procs[i])
                continue;
            m_pages[i] = CreateDialogParamA(m_instance, MAKEINTRESOURCEA(PageDialogs[i]), dialog, procs[i],
                                            reinterpret_cast<LPARAM>(this));
            if (m_pages[i])
                PlacePage(m_pages[i]);
        }
        m_current = 0;
        SendMessageA(dialog, KM_CHILDNOTIFY, 0, 0);
        return FALSE;
    }
    case KM_CHILDNOTIFY: RefreshWizard(); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case NextButton:
            // On the last page the first condition fails, so Next does not even store.
            if (m_current < SyncWizardPages - 1 && StorePage()) {
                ++m_current;
                SendMessageA(dialog, KM_CHILDNOTIFY, 0, 0);
            }
            return TRUE;
        case BackButton:
            // Back stores as well, so a page that refuses its input holds the user in this
            // direction too. On page 0 the number stays 0 and the page is just loaded again.
            if (StorePage()) {
                m_current = std::max(0, m_current - 1);
                SendMessageA(dialog, KM_CHILDNOTIFY, 0, 0);
            }
            return TRUE;
        case FinishButton: Finish(); return TRUE;
        // Leaves without storing; what the earlier pages put into m_row is thrown away by
        // RunWizard.
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
        }
        break;
    case WM_DESTROY:
        // The connection pages' stores left their kinds connected (page 188 forgets the chosen
        // kind when it is shown again, so every kind is closed).
        for (RemoteCalendar* kind = m_manager.GetFirstKind(); kind; kind = kind->Next)
            kind->Close();
        m_chosen = nullptr;
        m_grid = nullptr;
        m_localCombo = m_remoteCombo = nullptr;
        // The child windows go with the wizard, so their handles must not be used again; the next
        // run creates them anew.
        for (HWND& page : m_pages)
            page = nullptr;
        m_wizard = nullptr;
        break;
    }
    return FALSE;
}

// ---- 188: name, storage, kind ----------------------------------------------------------------

INT_PTR SyncPartnerDialogs::NamePageProc(HWND page, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: SendDlgItemMessageA(page, NameEdit, EM_LIMITTEXT, NameLimit, 0); return TRUE;
    case KM_LOADPAGE: {
        // Forgets the kind each time the page is shown, so the next store always builds a new
        // connection page, even if the choice has not changed.
        m_chosen = nullptr;
        SetDlgItemTextA(page, NameEdit, m_row.Name.GetS());
        HWND kinds = GetDlgItem(page, KindCombo);
        SendMessageA(kinds, CB_RESETCONTENT, 0, 0);
        // Stays -1 if no kind matches the row. The combo then shows no selection, and the page
        // cannot be left until one is chosen.
        int kindIndex = -1;
        for (RemoteCalendar* kind = m_manager.GetFirstKind(); kind; kind = kind->Next) {
            String name = kind->GetKindName();
            int index = int(SendMessageA(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetS())));
            // The combo entry carries the kind itself as a pointer. The kinds belong to the
            // manager, which outlives the wizard.
            SendMessageA(kinds, CB_SETITEMDATA, index, reinterpret_cast<LPARAM>(kind));
            if (kind->GetKind() == m_row.Kind && kindIndex < 0)
                kindIndex = index;
        }
        SendMessageA(kinds, CB_SETCURSEL, kindIndex, 0);
        HWND storage = GetDlgItem(page, StorageCombo);
        SendMessageA(storage, CB_RESETCONTENT, 0, 0);
        std::vector<SyncStorageItem> items;
        int selected = SyncStorageChoices(m_row, IsAdmin(), LoginId(), m_platz, items);
        for (const SyncStorageItem& item : items) {
            int index = int(SendMessageA(storage, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.Text)));
            SendMessageA(storage, CB_SETITEMDATA, index, item.Data);
        }
        SendMessageA(storage, CB_SETCURSEL, selected, 0);
        // With a single choice there is nothing to select, so the combo is disabled.
        EnableWindow(storage, items.size() > 1);
        SetFocus(GetDlgItem(page, NameEdit));
        return Answer(page, 1);
    }
    case KM_STOREPAGE: {
        m_row.Name = ItemText(page, NameEdit, NameLimit).c_str();
        HWND kinds = GetDlgItem(page, KindCombo);
        LRESULT kindIndex = SendMessageA(kinds, CB_GETCURSEL, 0, 0);
        if (kindIndex == CB_ERR)
            return Answer(page, 0);
        auto* kind = reinterpret_cast<RemoteCalendar*>(SendMessageA(kinds, CB_GETITEMDATA, kindIndex, 0));
        if (!kind)
            return Answer(page, 0);
        // The old connection page is destroyed before the new one takes its slot, so no second
        // child window is left in the wizard. The new page starts hidden, and RefreshWizard shows
        // it when its turn comes.
        if (kind != m_chosen) {
            if (m_pages[1])
                DestroyWindow(m_pages[1]);
            m_pages[1] = static_cast<HWND>(kind->CreatePage(m_wizard));
            // A kind may return no page; StorePage then lets the wizard pass over the empty slot.
            if (m_pages[1]) {
                PlacePage(m_pages[1]);
                ShowWindow(m_pages[1], SW_HIDE);
            }
            m_chosen = kind;
        }
        SyncStoreKind(m_row, kind->GetKind());
        HWND storage = GetDlgItem(page, StorageCombo);
        LRESULT storageIndex = SendMessageA(storage, CB_GETCURSEL, 0, 0);
        if (storageIndex == CB_ERR)
            return Answer(page, 0);
        // The entry's data, set from SyncStorageItem::Data when the page was loaded, says where
        // the settings are kept. Workstation and login go along, as the storage can belong to
        // either.
        SyncStoreStorage(m_row, int(SendMessageA(storage, CB_GETITEMDATA, storageIndex, 0)), m_platz, LoginId());
        return Answer(page, 1);
    }
    }
    return FALSE;
}

// ---- 190: the user on the other installation ----------------------------------------------

INT_PTR SyncPartnerDialogs::UserPageProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    // The two edits are usable only while the other user is chosen. Loading and each click on a
    // radio button reach this through KM_CHILDNOTIFY.
    auto refresh = [page] {
        int own = Checked(page, ThisUserRadio);
        EnableWindow(GetDlgItem(page, UserNameEdit), own);
        EnableWindow(GetDlgItem(page, UserPasswordEdit), own);
    };
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(page, UserNameEdit, EM_LIMITTEXT, SyncUserTextLimit, 0);
        SendDlgItemMessageA(page, UserPasswordEdit, EM_LIMITTEXT, SyncUserTextLimit, 0);
        return TRUE;
    case KM_LOADPAGE: {
        int own = m_row.UserChoice != 0;
        CheckRadioButton(page, CurrentUserRadio, ThisUserRadio, own ? ThisUserRadio : CurrentUserRadio);
        // With the current user chosen, both edits are shown empty, whatever name or password the
        // row still holds.
        SetDlgItemTextA(page, UserNameEdit, own ? m_row.UserName.GetS() : "");
        SetDlgItemTextA(page, UserPasswordEdit, own ? m_row.Password.GetS() : "");
        SetFocus(GetDlgItem(page, own ? ThisUserRadio : CurrentUserRadio));
        SendMessageA(page, KM_CHILDNOTIFY, 0, 0);
        return Answer(page, 1);
    }
    case KM_CHILDNOTIFY: refresh(); return TRUE;
    case WM_COMMAND:
        if ((LOWORD(wParam) == CurrentUserRadio || LOWORD(wParam) == ThisUserRadio) && HIWORD(wParam) == BN_CLICKED) {
            CheckRadioButton(page, CurrentUserRadio, ThisUserRadio, LOWORD(wParam));
            SendMessageA(page, KM_CHILDNOTIFY, 0, 0);
            return TRUE;
        }
        break;
    case KM_STOREPAGE: {
        std::string name = ItemText(page, UserNameEdit, SyncUserTextLimit);
        std::string password = ItemText(page, UserPasswordEdit, SyncUserTextLimit);
        // Writes the choice, name and password into the row and returns whether the user has to be
        // warned about the password.
        int ask = SyncStoreUser(m_row, Checked(page, CurrentUserRadio), name, password);
        // The local copy is wiped before the question, which may stay on the screen for a long
        // time.
        Wipe(password);
        // No and Cancel keep the page (Cancel does not go on with the password).
        if (ask && MessageBoxA(page, PasswordQuestion, NoteCaption, MB_YESNOCANCEL | MB_ICONHAND) != IDYES)
            return Answer(page, 0);
        return Answer(page, 1);
    }
    }
    return FALSE;
}

// ---- 191: the calendar pairs ---------------------------------------------------------------

void SyncPartnerDialogs::AddPairRow(int row, const std::string& local, const std::string& remote)
{
    // Each cell gets its combo first and then its text. Column 0 is the local calendar and column
    // 1 the remote one; row counts from the header, which is row 0.
    m_grid->SetControl(0, row, m_localControl);
    m_grid->SetControl(1, row, m_remoteControl);
    m_grid->Input(0, row, local.c_str());
    m_grid->Input(1, row, remote.c_str());
}

void SyncPartnerDialogs::MakePairsGrid(HWND page)
{
    // The grid is built anew each time the page is loaded, so its remote list fits the connection
    // made on page 1, which may have changed meanwhile.
    if (m_grid && m_grid->hwnd)
        DestroyWindow(m_grid->hwnd);
    m_grid = nullptr;
    RECT area = ChildRect(page, GridArea);
    // Held by the unique_ptr until the window exists, so a failed creation frees it and leaves
    // m_grid null. After that the grid is disposed of through its window, hence the release.
    auto grid = std::make_unique<SysGrid>();
    if (!grid->CreateWin(page, m_instance, area.left, area.top, area.right - area.left, area.bottom - area.top))
        return;
    m_grid = grid.release();
    // Puts the grid directly after the second radio button in the tab order.
    SetWindowPos(m_grid->hwnd, GetDlgItem(page, TheseCalendarsRadio), 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowLongPtrA(m_grid->hwnd, GWL_STYLE, GetWindowLongPtrA(m_grid->hwnd, GWL_STYLE) | WS_TABSTOP);
    ShowWindow(m_grid->hwnd, SW_SHOW);
    m_grid->SetMessageStart(GridMessages);
    m_grid->SetOptionShowCursorAlways(0);

    m_localCombo = new SysGridControlCombo(1, 0, 1);
    m_remoteCombo = new SysGridControlCombo(1, 0, 1);
    m_localIds.clear();
    m_remoteIds.clear();
    // Each entry's id is kept twice: as item data in the combo, and in the vector that
    // SyncPairCellText and SyncPairCellId use to convert between a cell's text and an id. An entry
    // the combo refuses is left out of both.
    auto fill = [](SysGridControlCombo* combo, std::vector<int32_t>& ids, OmbraBenutzer* kal) {
        for (; kal; kal = kal->GetNext()) {
            int index = combo->AddString(kal->GetText().GetS());
            if (index < 0)
                continue;
            SendMessageA(combo->GetWindow(), CB_SETITEMDATA, index, kal->GetId());
            ids.push_back(kal->GetId());
        }
    };
    fill(m_localCombo, m_localIds, m_manager.GetEngine()->GetBenutzer());
    // Without a chosen kind the remote combo stays empty.
    fill(m_remoteCombo, m_remoteIds, m_chosen ? m_chosen->GetFirstBenutzer() : nullptr);
    m_localControl = m_grid->RegisterControl(m_localCombo);
    m_remoteControl = m_grid->RegisterControl(m_remoteCombo);

    const int pairs = int(m_pairs.size());
    m_grid->SetHeader(0, 1);
    // One header row, the pairs and one blank row for a new pair. Three pairs make five rows: 0 is
    // the header, 1 to 3 hold data and 4 is blank. The number of data rows is therefore always the
    // extent minus 2.
    m_grid->SetExtents(2, pairs + 2);
    m_grid->Input(0, 0, "Local calendar");
    m_grid->Input(1, 0, "Remove calendar");
    // Half the area for each column, less room for a scroll bar and the lines. An area 400 wide
    // with a scroll bar of 17 gives 200 - 17 - 5 = 178.
    const int width = (area.right - area.left) / 2 - GetSystemMetrics(SM_CXHSCROLL) - 5;
    m_grid->SetColumnWidth(0, width);
    m_grid->SetColumnWidth(1, width);
    for (int i = 0; i < pairs; ++i)
        AddPairRow(i + 1, SyncPairCellText(m_localIds, m_pairs[size_t(i)].LocalKal),
                   SyncPairCellText(m_remoteIds, m_pairs[size_t(i)].RemoteKal));
    AddPairRow(pairs + 1, "", "");
    m_grid->SetOptionAskColor(1);
}

void SyncPartnerDialogs::RefreshPairsPage(HWND page)
{
    if (!m_grid)
        return;
    // The grid looks disabled while calendars are matched by name. The colour is kept in the
    // grid's option, and SGN_CELLCOLOR answers with it for the cells.
    m_grid->SetOptionBackgroundColor(GetSysColor(Checked(page, SameNamesRadio) ? COLOR_BTNFACE : COLOR_WINDOW));
    InvalidateRect(m_grid->hwnd, nullptr, TRUE);
}

INT_PTR SyncPartnerDialogs::PairsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // While MakePairsGrid is still creating the window m_grid is null, so notifications sent that
    // early are not handled as grid messages.
    if (message >= UINT(GridMessages) && message <= UINT(GridMessages + sysgrid::kSgnLast) && m_grid) {
        const int dataRows = m_grid->GetExtentY() - 2;
        switch (int(message) - GridMessages) {
        // Cells can be edited only with the second radio button chosen, and never in the header,
        // row 0.
        case sysgrid::SGN_MAYEDIT: return Answer(page, Checked(page, TheseCalendarsRadio) && int(lParam) >= 1 ? 1 : 0);
        // An answer of 1 lets the grid take the text itself. The other cases answer 0, since the
        // grid has then been changed here already or is to stay as it is.
        case sysgrid::SGN_COMMIT: {
            const int column = int(wParam) ? 1 : 0;
            const int row = m_grid->GetCursorY();
            const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            const std::string other = m_grid->GetTextDirect(1 - column, row);
            switch (SyncPairCommit(row, dataRows, text, other)) {
            case SyncPairEdit::Take: return Answer(page, 1);
            case SyncPairEdit::RemoveRow: m_grid->DeleteRows(row, 1); return Answer(page, 0);
            // Text in the blank last row turns it into a data row, so a new blank one follows.
            // With three pairs, row 4 takes the text and row 5 is inserted, which makes four data
            // rows.
            case SyncPairEdit::Extend:
                m_grid->Input(column, row, text.c_str());
                m_grid->InsertRows(row + 1, 1);
                AddPairRow(row + 1, "", "");
                return Answer(page, 0);
            case SyncPairEdit::Refuse: return Answer(page, 0);
            }
            return Answer(page, 0);
        }
        case sysgrid::SGN_KEY: {
            const int row = m_grid->GetCursorY();
            // Delete removes a row only if the grid itself has the focus; inside a cell's combo or
            // edit the key belongs to the text. The header and the blank last row are outside the
            // range and stay.
            if (wParam == VK_DELETE && GetFocus() == m_grid->hwnd && row >= 1 && row <= dataRows) {
                m_grid->DeleteRows(row, 1);
                return Answer(page, 1);
            }
            return Answer(page, 0);
        }
        case sysgrid::SGN_CELLCOLOR: return Answer(page, LRESULT(m_grid->GetOptionBackgroundColor()));
        default: return FALSE;
        }
    }
    switch (message) {
    case KM_LOADPAGE:
        // Comes first, because the KM_CHILDNOTIFY sent below colours the grid and does nothing
        // without one.
        MakePairsGrid(page);
        CheckRadioButton(page, SameNamesRadio, TheseCalendarsRadio,
                         m_row.KalChoice == 0 ? SameNamesRadio : TheseCalendarsRadio);
        SetFocus(GetDlgItem(page, m_row.KalChoice == 0 ? SameNamesRadio : TheseCalendarsRadio));
        SendMessageA(page, KM_CHILDNOTIFY, 0, 0);
        return Answer(page, 1);
    case KM_CHILDNOTIFY: RefreshPairsPage(page); return TRUE;
    case WM_COMMAND:
        if ((LOWORD(wParam) == SameNamesRadio || LOWORD(wParam) == TheseCalendarsRadio) &&
            HIWORD(wParam) == BN_CLICKED) {
            CheckRadioButton(page, SameNamesRadio, TheseCalendarsRadio, LOWORD(wParam));
            SendMessageA(page, KM_CHILDNOTIFY, 0, 0);
            return TRUE;
        }
        break;
    case KM_STOREPAGE: {
        m_pairs.clear();
        // Matching by name needs no pairs, so those entered before are dropped. The same applies
        // if the grid could not be created.
        if (Checked(page, SameNamesRadio) || !m_grid) {
            m_row.KalChoice = 0;
            return Answer(page, 1);
        }
        m_row.KalChoice = 1;
        // Leaves out the blank row, which would otherwise count as an unfilled pair.
        const int dataRows = m_grid->GetExtentY() - 2;
        SyncCalendarPairs pairs;
        for (int row = 1; row <= dataRows; ++row) {
            int32_t local = SyncPairCellId(m_localIds, m_grid->GetTextDirect(0, row));
            int32_t remote = SyncPairCellId(m_remoteIds, m_grid->GetTextDirect(1, row));
            // SyncPairCellId gives 0 for a text that belongs to no calendar. One such row refuses
            // the page, and the entries stay visible in the grid.
            if (!local || !remote) {
                Note(page, "You have to fill in both calendars!", MB_ICONEXCLAMATION);
                return Answer(page, 0);
            }
            pairs.push_back({local, remote});
        }
        // Taken over only when every row is complete, so m_pairs never holds part of the list.
        m_pairs = pairs;
        return Answer(page, 1);
    }
    // The grid's window goes with its parent page, so the pointer must not survive it.
    case WM_DESTROY: m_grid = nullptr; break;
    }
    return FALSE;
}

// ---- 192: the date range -------------------------------------------------------------------

INT_PTR SyncPartnerDialogs::DatePageProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    // The position is the value of DateRange: 0, 1 and 2.
    const int radios[3] = {FromTodayRadio, CompleteRadio, RangeRadio};
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case KM_LOADPAGE: {
        char format[100] = {};
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, format, sizeof(format));
        for (int id : {StartPicker, EndPicker}) {
            SendDlgItemMessageA(page, id, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(format));
            // Both pickers start without a date. Stored dates are filled in below only for range
            // 2.
            ShowDate(page, id, 0);
        }
        // A stored value outside 0 to 2 is shown as 0; it would otherwise read past the end of
        // radios.
        const int range = m_row.DateRange >= 0 && m_row.DateRange <= 2 ? m_row.DateRange : 0;
        CheckRadioButton(page, FromTodayRadio, RangeRadio, radios[range]);
        if (range == 2) {
            if (m_row.StartDatum > 0)
                ShowDate(page, StartPicker, m_row.StartDatum);
            if (m_row.EndDatum > 0)
                ShowDate(page, EndPicker, m_row.EndDatum);
        }
        SetFocus(GetDlgItem(page, radios[range]));
        SendMessageA(page, KM_CHILDNOTIFY, 0, 0);
        return Answer(page, 1);
    }
    case KM_CHILDNOTIFY:
        // The pickers can be used only while the third choice, the range with its own dates, is
        // checked.
        EnableWindow(GetDlgItem(page, StartPicker), Checked(page, RangeRadio));
        EnableWindow(GetDlgItem(page, EndPicker), Checked(page, RangeRadio));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) >= FromTodayRadio && LOWORD(wParam) <= RangeRadio && HIWORD(wParam) == BN_CLICKED) {
            CheckRadioButton(page, FromTodayRadio, RangeRadio, LOWORD(wParam));
            SendMessageA(page, KM_CHILDNOTIFY, 0, 0);
            return TRUE;
        }
        break;
    case KM_STOREPAGE: {
        int range = Checked(page, RangeRadio) ? 2 : Checked(page, CompleteRadio) ? 1 : 0;
        // Both pickers are read whatever the choice is, and one without a date gives 0. What the
        // row keeps of them is decided in SyncStoreDateRange.
        SyncStoreDateRange(m_row, range, PickedDate(page, StartPicker), PickedDate(page, EndPicker));
        return Answer(page, 1);
    }
    }
    return FALSE;
}

// ---- 193 and 195: the options --------------------------------------------------------------

INT_PTR SyncPartnerDialogs::DirectionsPageProc(HWND page, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case KM_LOADPAGE:
        // Box i stands for bit i of Options: a value of 5 checks boxes 0 and 2.
        for (int i = 0; i < 8; ++i)
            Check(page, SyncDirectionBoxes[i], m_row.Options & (1 << i));
        SetFocus(GetDlgItem(page, SyncDirectionBoxes[0]));
        return Answer(page, 1);
    case KM_STOREPAGE: {
        int32_t boxes = 0;
        for (int i = 0; i < 8; ++i)
            if (Checked(page, SyncDirectionBoxes[i]))
                boxes |= 1 << i;
        // Options also holds the conflict choice, in the bits from 0x100 up. The old value is
        // passed along with the boxes, so that the result can be built from both.
        m_row.Options = SyncStoreDirections(m_row.Options, boxes);
        return Answer(page, 1);
    }
    }
    return FALSE;
}

INT_PTR SyncPartnerDialogs::ConflictPageProc(HWND page, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case KM_LOADPAGE: {
        // All buttons are cleared first, because only the one to be shown is set afterwards and
        // one from an earlier visit would stay checked.
        for (int id : SyncConflictButtons)
            Check(page, id, 0);
        int shown = SyncConflictShown(m_row.Options);
        // A negative result means that no choice is shown; no button is checked and the focus is
        // left alone.
        if (shown >= 0) {
            Check(page, SyncConflictButtons[shown], 1);
            SetFocus(GetDlgItem(page, SyncConflictButtons[shown]));
        }
        return Answer(page, 1);
    }
    case KM_STOREPAGE: {
        int32_t checked = 0;
        for (int i = 0; i < 6; ++i)
            if (Checked(page, SyncConflictButtons[i]))
                checked |= 0x100 << i;
        m_row.Options = SyncStoreConflict(m_row.Options, checked);
        return Answer(page, 1);
    }
    }
    return FALSE;
}

// ---- the calendar window's command ---------------------------------------------------------

void ShowSyncPartners(KalWindow& window)
{
    HINSTANCE instance = window.Instance();
    HWND main = ApplicationManager::mainwin;
    // The modal dialogs keep dispatching messages to the calendar window, so its refreshing is
    // held back while a synchronisation may be changing the data.
    window.SuspendRefresh();
    {
        SyncWindowUi ui(instance, main);
        SyncPartnerManager manager(&window.GetKalender(), &ui);
        manager.SetSessionPassword(window.GetSessionPassword());
        // The dialogs get the workstation number plus one: station 0 is passed as 1.
        SyncPartnerDialogs dialogs(manager, instance, KalWindow::GetPlatzNr() + 1, main);
        dialogs.ShowPartnerDlg();
        // Takes the window's password away from the manager again as soon as the dialogs are
        // closed.
        manager.SetSessionPassword(nullptr);
    }
    window.ResumeRefresh();
}

void InstallSyncPartners(KalWindowOpeners& openers)
{
    // Hooks the dialogs into the calendar window's command; until this has run, the opener does
    // not lead here.
    openers.syncInstallation = [](KalWindow& window) { ShowSyncPartners(window); };
}
