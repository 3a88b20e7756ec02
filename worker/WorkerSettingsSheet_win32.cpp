/*
 * Shows the worker's settings as a modal property sheet of six pages and saves them when the sheet
 * is confirmed. Each page is an object that fills its controls from the shared settings when its
 * window is created and writes them back when the sheet applies; PageProc finds the object through
 * a window property and Page::Handle distributes the messages. Changes that affect other controls
 * go through a private re-evaluate message, which sets what is enabled. The pages write straight
 * into the context's settings, and WorkerSettingsSheet::Show stores these and sends the reload
 * notice afterwards.
 */
#include "WorkerSettingsSheet_win32.h"

#include "OmbraBenutzer.h"
#include "OmbraKalender.h"
#include "SecretProtection.h"
#include "ServiceFrame.h"
#include "SysSslSocket.h"
#include "WorkerContext.h"
#include "WorkerListEditor_win32.h"
#include "WorkerResource.h"

#include <commctrl.h>
#include <commdlg.h>
#include <prsht.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Both private messages lie above WM_USER (1024). They are sent, not posted, so the controls are
// up to date when the sender continues.
constexpr UINT kReevaluate = 1690;
constexpr UINT kReevaluateTls = 1691;
const char kPageProperty[] = "TidoraWorker";
const char kPasswordProperty[] = "PPointer";
// Size in bytes with the terminating zero, so a password has at most 198 characters.
// CertPasswordDlgProc relies on its caller's buffer having this size.
constexpr int kCertPasswordSize = 199;

std::string LoadText(HINSTANCE module, UINT id)
{
    char buffer[1024];
    int n = LoadStringA(module, id, buffer, sizeof buffer);
    // LoadStringA returns the length without the terminator, and 0 when the string does not exist,
    // which gives an empty text here. Longer strings are cut at 1023 characters.
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// The text of a control, at most `most` characters.
std::string ItemText(HWND page, int id, int most)
{
    // The extra byte holds the terminator that GetDlgItemTextA counts in its size. The zero fill
    // makes the result an empty string when nothing is read.
    std::vector<char> buffer(size_t(most) + 1, 0);
    GetDlgItemTextA(page, id, buffer.data(), most + 1);
    return buffer.data();
}

bool Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void Check(HWND page, int id, bool on)
{
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND page, int id, bool on)
{
    EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE);
}

void SetText(HWND page, int id, const std::string& text, int limit)
{
    // The limit holds for typing only, so a longer stored text is still shown whole. A limit of 0
    // leaves the control's own limit in place.
    if (limit > 0)
        SendDlgItemMessageA(page, id, EM_LIMITTEXT, WPARAM(limit), 0);
    SetDlgItemTextA(page, id, text.c_str());
}

// Appends the entries in the given order. The level and SSL mode lists are read back by position,
// so those combo boxes must not sort their entries.
void FillCombo(HWND page, int id, const std::vector<std::string>& entries)
{
    for (const std::string& e : entries)
        SendDlgItemMessageA(page, id, CB_ADDSTRING, 0, LPARAM(e.c_str()));
}

// What the pages share for one showing of the sheet. Pages keep a reference to it and MakeEditor
// passes on the address of the calendars, so it must outlive the pages and the calendar list must
// not change meanwhile: its positions are the cell values of the calendar editors.
struct SheetState {
    WorkerContext& context;
    HINSTANCE module;
    std::vector<WorkerPages::CalendarChoice> calendars;
};

// One page: its controls from and into the settings, its enabling, its list editors.
class Page {
public:
    explicit Page(SheetState& state) : s(state) {}
    virtual ~Page() = default;

    INT_PTR Handle(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Runs once per page window, before the first re-evaluation, so it only has to set values and
    // may leave the enabling to Reevaluate.
    virtual void Init(HWND page) = 0;
    virtual void Reevaluate(HWND) {}
    // Runs only when the sheet is confirmed, and only for pages whose window was created. The
    // settings of a page never opened therefore stay as they are.
    virtual void Apply(HWND page) = 0;
    virtual bool Command(HWND, int /*id*/, int /*code*/) { return false; }
    // Gets the messages that neither the switch in Handle nor an editor has taken; true means
    // handled.
    virtual bool Other(HWND, UINT) { return false; }
    // Whether a row of the editor may be edited now.
    virtual bool MayEdit(HWND, const WorkerListEditor&) { return true; }
    // Whether a change of the editor's rows re-evaluates the page.
    virtual bool ReevaluatesOnChange(const WorkerListEditor&) { return false; }

    WorkerSettings& Settings() { return s.context.settings; }
    // Creates the editor in place of a placeholder control and registers it, so that Handle offers
    // it the page's messages. Only the pointer is kept: the editor must be a member of the page
    // object and the page must not be copied or moved. A behind of 0 passes no window.
    void MakeEditor(WorkerListEditor& editor, HWND page, int placeholder, int behind, UINT header, int base,
                    const std::string& value, bool calendars)
    {
        editor.Create(page, s.module, placeholder, behind ? GetDlgItem(page, behind) : nullptr,
                      LoadText(s.module, header), base, value, calendars ? &s.calendars : nullptr);
        m_editors.push_back(&editor);
    }

    SheetState& s;

private:
    std::vector<WorkerListEditor*> m_editors;
};

// Common message handling of the pages. Messages of the switch end there, so the editors and Other
// see only what is left; a page that needs WM_COMMAND overrides Command instead.
INT_PTR Page::Handle(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        Init(page);
        // Sent after Init because the enabling depends on the check marks and rows that Init has
        // just set.
        SendMessageA(page, kReevaluate, 0, 0);
        return TRUE;
    case kReevaluate: Reevaluate(page); return TRUE;
    case WM_COMMAND: return Command(page, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == UINT(PSN_KILLACTIVE)) {
            // FALSE lets the page lose the activation. The sheet reads this value only when the
            // procedure returns TRUE.
            SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
            return TRUE;
        }
        if (header->code == UINT(PSN_APPLY)) {
            Apply(page);
            // Show tests this after the sheet has closed. One applied page is enough to set it,
            // and a cancelled sheet leaves it at 0.
            s.context.sheetConfirmed = 1;
            return 0;
        }
        return 0;
    }
    default: break;
    }
    for (WorkerListEditor* editor : m_editors)
        if (editor->Owns(message)) {
            LRESULT result = 0;
            bool changed = false;
            // MayEdit is asked anew for each message, so the answer follows the present check
            // marks. When the editor declines the message, 0 leaves it to the default handling.
            if (!editor->Notify(message, wParam, lParam, MayEdit(page, *editor), result, changed))
                return 0;
            if (changed && ReevaluatesOnChange(*editor))
                SendMessageA(page, kReevaluate, 0, 0);
            // Set last, since a nested message such as the re-evaluation above could overwrite the
            // result slot of the dialog.
            SetWindowLongPtrA(page, DWLP_MSGRESULT, result);
            return TRUE;
        }
    return Other(page, message) ? TRUE : FALSE;
}

// Dialog procedure of all six pages. It ties a window to its Page object through a window
// property, which holds a plain pointer and does not own the object.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // For a property sheet page, the lParam of WM_INITDIALOG points to its PROPSHEETPAGE,
        // whose own lParam Show has set to the Page object.
        auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        SetPropA(page, kPageProperty, reinterpret_cast<HANDLE>(sheetPage->lParam));
    }
    auto* owner = reinterpret_cast<Page*>(GetPropA(page, kPageProperty));
    // Messages that arrive before WM_INITDIALOG find no object yet and get the default handling.
    if (!owner)
        return 0;
    // WM_NCDESTROY is the window's last message. The object was fetched before the property goes,
    // so Handle can still be called with it.
    if (message == WM_NCDESTROY)
        RemovePropA(page, kPageProperty);
    return owner->Handle(page, message, wParam, lParam);
}

// ---- General ---------------------------------------------------------------------------------

class GeneralPage : public Page {
public:
    using Page::Page;

protected:
    void Init(HWND page) override
    {
        WorkerSettings& w = Settings();
        Check(page, IDC_TRAY_ICON, w.trayIcon);
        std::vector<std::string> levels;
        // The nine level texts must have consecutive string ids in the order of the file entries.
        // The first four also make up the event list, so position and entry number agree in both
        // lists.
        for (UINT id = IDS_LEVEL_FIRST; id < IDS_LEVEL_FIRST + 9; ++id)
            levels.push_back(LoadText(s.module, id));
        FillCombo(page, IDC_EVENT_LEVEL, std::vector<std::string>(levels.begin(), levels.begin() + 4));
        FillCombo(page, IDC_FILE_LEVEL, levels);
        SendDlgItemMessageA(page, IDC_EVENT_LEVEL, CB_SETCURSEL, WPARAM(WorkerPages::EventEntry(w)), 0);
        SendDlgItemMessageA(page, IDC_FILE_LEVEL, CB_SETCURSEL, WPARAM(WorkerPages::FileEntry(w)), 0);
        SetText(page, IDC_LOG_DIR, w.logDir, 0);
        SetText(page, IDC_LOG_SIZE, WorkerPages::LogSizeKb(w.maxLogFileSize), 0);
        SetText(page, IDC_LOG_FILES, std::to_string(w.maxLogFiles), 0);
        Check(page, IDC_LOG_FLUSH, w.flushLogFileAlways);
    }
    void Apply(HWND page) override
    {
        WorkerSettings& w = Settings();
        w.trayIcon = Checked(page, IDC_TRAY_ICON);
        w.flushLogFileAlways = Checked(page, IDC_LOG_FLUSH);
        // Without a selection CB_GETCURSEL gives -1, which ApplyLevelEntries takes as nothing
        // chosen.
        WorkerPages::ApplyLevelEntries(w, int(SendDlgItemMessageA(page, IDC_EVENT_LEVEL, CB_GETCURSEL, 0, 0)),
                                       int(SendDlgItemMessageA(page, IDC_FILE_LEVEL, CB_GETCURSEL, 0, 0)));
        w.logDir = ItemText(page, IDC_LOG_DIR, 198);
        // The corrections show only when the sheet is opened again: 5 typed here is 5120 bytes and
        // is stored as 10000.
        w.maxLogFileSize = WorkerPages::LogSizeFromKb(ItemText(page, IDC_LOG_SIZE, 20));
        w.maxLogFiles = WorkerPages::LogFilesFromText(ItemText(page, IDC_LOG_FILES, 20));
    }
};

// ---- Email Settings --------------------------------------------------------------------------

class EmailPage : public Page {
public:
    using Page::Page;

protected:
    // Pairs a text control with the settings member it edits, so Init and Apply walk the same
    // table and cannot disagree about the pairs. A new text field needs an entry here and its id
    // in one of the lists in Reevaluate.
    struct Field {
        int id;
        std::string WorkerSettings::*text;
    };
    static const std::vector<Field>& Fields()
    {
        static const std::vector<Field> fields = {
            {IDC_MAPI_USER, &WorkerSettings::mapiUsername},     {IDC_MAPI_DOMAIN, &WorkerSettings::mapiDomain},
            {IDC_MAPI_PASSWORD, &WorkerSettings::mapiPassword}, {IDC_MAIL_SENDER, &WorkerSettings::mailSender},
            {IDC_SMTP_SERVER, &WorkerSettings::smtpServer},     {IDC_POP3_SERVER, &WorkerSettings::pop3Server},
            {IDC_POP3_USER, &WorkerSettings::pop3Username},     {IDC_POP3_PASSWORD, &WorkerSettings::pop3Password},
        };
        return fields;
    }
    void Init(HWND page) override
    {
        WorkerSettings& w = Settings();
        // Mode 0 is MAPI and any other value shows as SMTP. Apply stores 1 for SMTP, so a stored 2
        // would become 1.
        Check(page, IDC_MAIL_MAPI, w.eMailMode == 0);
        Check(page, IDC_MAIL_SMTP, w.eMailMode != 0);
        for (const Field& f : Fields())
            SetText(page, f.id, w.*f.text, 100);
        Check(page, IDC_POP3_BEFORE_SMTP, w.connectPop3Send);
        Check(page, IDC_SMTP_AUTH, w.smtpAuth);
    }
    void Reevaluate(HWND page) override
    {
        bool mapi = Checked(page, IDC_MAIL_MAPI);
        for (int id : {IDC_MAPI_USER, IDC_MAPI_DOMAIN, IDC_MAPI_PASSWORD})
            Enable(page, id, mapi);
        for (int id : {IDC_MAIL_SENDER, IDC_SMTP_SERVER, IDC_POP3_SERVER, IDC_POP3_USER, IDC_POP3_PASSWORD,
                       IDC_POP3_BEFORE_SMTP, IDC_SMTP_AUTH})
            Enable(page, id, !mapi);
    }
    bool Command(HWND page, int id, int code) override
    {
        if ((id != IDC_MAIL_MAPI && id != IDC_MAIL_SMTP) || code != BN_CLICKED)
            return false;
        // Both buttons are set explicitly, so exactly one is checked before the re-evaluation
        // reads the MAPI button.
        Check(page, IDC_MAIL_MAPI, id == IDC_MAIL_MAPI);
        Check(page, IDC_MAIL_SMTP, id == IDC_MAIL_SMTP);
        SendMessageA(page, kReevaluate, 0, 0);
        return true;
    }
    void Apply(HWND page) override
    {
        WorkerSettings& w = Settings();
        w.eMailMode = Checked(page, IDC_MAIL_MAPI) ? 0 : 1;
        // Disabled fields are read as well, so the entries for the mode not chosen are kept.
        for (const Field& f : Fields()) {
            std::string text = ItemText(page, f.id, 99);
            // The old text is wiped before the assignment, because assigning may release its
            // buffer with a password still in it. The local copy is wiped once it has been stored.
            SecretProtection::Wipe(w.*f.text);
            w.*f.text = text;
            SecretProtection::Wipe(text);
        }
        w.connectPop3Send = Checked(page, IDC_POP3_BEFORE_SMTP);
        w.smtpAuth = Checked(page, IDC_SMTP_AUTH);
    }
};

// ---- Internet Server -------------------------------------------------------------------------

INT_PTR CALLBACK CertPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetPropA(dialog, kPasswordProperty, reinterpret_cast<HANDLE>(lParam));
        SendDlgItemMessageA(dialog, IDC_CERT_PASSWORD, EM_LIMITTEXT, kCertPasswordSize - 1, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* buffer = reinterpret_cast<char*>(GetPropA(dialog, kPasswordProperty));
            if (buffer)
                GetDlgItemTextA(dialog, IDC_CERT_PASSWORD, buffer, kCertPasswordSize);
            // The field is emptied too, so no copy of the password stays in the dialog.
            SetDlgItemTextA(dialog, IDC_CERT_PASSWORD, "");
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY: RemovePropA(dialog, kPasswordProperty); return FALSE;
    default: return FALSE;
    }
}

// Page of the internet server, enabled in two stages: the server check box governs the general
// fields and then triggers the TLS stage, which also looks at the SSL mode. The TLS message
// reaches Other because Page::Handle does not know it.
class ServerPage : public Page {
public:
    using Page::Page;

protected:
    void Init(HWND page) override
    {
        WorkerSettings& w = Settings();
        Check(page, IDC_SERVER_ON, w.startIServer);
        SetText(page, IDC_SERVER_PORT, std::to_string(w.iServerPort), 0);
        SetText(page, IDC_SERVER_CLIENTS, std::to_string(w.iServerMaxClients), 0);
        SetText(page, IDC_SERVER_CONTENT, w.iServerContentPath, 0);
        SetText(page, IDC_SERVER_TIMEOUT, std::to_string(w.iServerSessionTimeout), 0);
        FillCombo(
            page, IDC_SERVER_SSL_MODE,
            {LoadText(s.module, IDS_SSL_NONE), LoadText(s.module, IDS_SSL_ONLY), LoadText(s.module, IDS_SSL_BOTH)});
        // A stored mode outside 0 to 2 leaves the list without a selection, and Apply then keeps
        // that mode.
        SendDlgItemMessageA(page, IDC_SERVER_SSL_MODE, CB_SETCURSEL, WPARAM(w.iServerSslMode), 0);
        SetText(page, IDC_SERVER_SSL_PORT, std::to_string(w.iServerSslPort), 0);
        SetText(page, IDC_SERVER_CERT, w.iServerCertName, 0);
        FillCombo(page, IDC_SERVER_MIN_E, {"0", "40", "56", "80", "128", "168"});
        FillCombo(page, IDC_SERVER_MIN_K, {"0", "512", "768", "1024", "2048"});
        // Set as text and not as a selection; Apply also reads the text, so the positions in these
        // two lists carry no meaning.
        SetDlgItemTextA(page, IDC_SERVER_MIN_E, std::to_string(w.iServerMinEStrength).c_str());
        SetDlgItemTextA(page, IDC_SERVER_MIN_K, std::to_string(w.iServerMinKStrength).c_str());
    }
    void Reevaluate(HWND page) override
    {
        bool on = Checked(page, IDC_SERVER_ON);
        for (int id :
             {IDC_SERVER_PORT, IDC_SERVER_CLIENTS, IDC_SERVER_CONTENT, IDC_SERVER_TIMEOUT, IDC_SERVER_SSL_MODE})
            Enable(page, id, on);
        SendMessageA(page, kReevaluateTls, 0, 0);
    }
    bool Other(HWND page, UINT message) override
    {
        if (message != kReevaluateTls)
            return false;
        LRESULT mode = SendDlgItemMessageA(page, IDC_SERVER_SSL_MODE, CB_GETCURSEL, 0, 0);
        // Modes 1 and 2 are the entries SSL only and both. Mode 0 and a missing selection (-1)
        // disable the TLS fields, as does a server that is switched off.
        bool tls = Checked(page, IDC_SERVER_ON) && (mode == 1 || mode == 2);
        for (int id : {IDC_SERVER_SSL_PORT, IDC_SERVER_CERT, IDC_SERVER_MIN_E, IDC_SERVER_MIN_K, IDC_SERVER_IMPORT})
            Enable(page, id, tls);
        return true;
    }
    bool Command(HWND page, int id, int code) override
    {
        if ((id == IDC_SERVER_ON && code == BN_CLICKED) || (id == IDC_SERVER_SSL_MODE && code == CBN_SELCHANGE)) {
            SendMessageA(page, kReevaluate, 0, 0);
            return true;
        }
        if (id == IDC_SERVER_IMPORT && code == BN_CLICKED) {
            ImportCertificate(page);
            return true;
        }
        return false;
    }
    // Lets the user pick a certificate file and type its password, then imports it. On success
    // only the name control is filled; the setting changes in Apply, so cancelling the sheet keeps
    // the old name.
    void ImportCertificate(HWND page)
    {
        char file[300] = {};
        std::string filterName = LoadText(s.module, IDS_CERT_FILTER);
        // The filter is a list of pairs, shown text and pattern, each ended by a zero. The
        // terminator that c_str adds is the second zero that closes the list.
        std::string filter =
            filterName + " *.pfx" + '\0' + "*.pfx" + '\0' + filterName + " *.p12" + '\0' + "*.p12" + '\0';
        std::string title = LoadText(s.module, IDS_CERT_TITLE);
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = page;
        ofn.lpstrFilter = filter.c_str();
        // Filter numbers start at 1, so 2 preselects the *.p12 pair.
        ofn.nFilterIndex = 2;
        ofn.lpstrFile = file;
        ofn.nMaxFile = 299;
        ofn.lpstrTitle = title.c_str();
        ofn.lpstrDefExt = "p12";
        ofn.Flags = OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        if (!GetOpenFileNameA(&ofn))
            return;
        char password[kCertPasswordSize] = {};
        INT_PTR confirmed =
            DialogBoxParamA(s.module, MAKEINTRESOURCEA(IDD_CERT_PASSWORD), page, CertPasswordDlgProc, LPARAM(password));
        // Covers cancel (0) and a dialog that could not be created (-1).
        if (confirmed != 1) {
            SecureZeroMemory(password, sizeof password);
            return;
        }
        char name[kCertPasswordSize] = {};
        int rc;
        {
            // The block ends the socket's life before the password is wiped and a message box can
            // wait for the user.
            SysSslSocket socket(1);
            rc = socket.ImportCertificate(file, password, name, kCertPasswordSize);
        }
        SecureZeroMemory(password, sizeof password);
        if (rc == 0)
            SetDlgItemTextA(page, IDC_SERVER_CERT, name);
        else
            MessageBoxA(page, LoadText(s.module, IDS_CERT_FAILED).c_str(),
                        LoadText(s.module, IDS_CERT_FAILED_CAPTION).c_str(), MB_OK | MB_ICONERROR);
    }
    void Apply(HWND page) override
    {
        WorkerSettings& w = Settings();
        w.startIServer = Checked(page, IDC_SERVER_ON);
        LRESULT mode = SendDlgItemMessageA(page, IDC_SERVER_SSL_MODE, CB_GETCURSEL, 0, 0);
        // Without a selection the position is -1, and the stored mode stays.
        if (mode >= 0)
            w.iServerSslMode = int(mode);
        // An empty or non-numeric port becomes 80 and an empty client number 200. The timeout, the
        // SSL port and the two strengths have no such replacement and become 0.
        w.iServerPort = WorkerPages::PortFromText(ItemText(page, IDC_SERVER_PORT, 20));
        w.iServerMaxClients = WorkerPages::MaxClientsFromText(ItemText(page, IDC_SERVER_CLIENTS, 20));
        w.iServerContentPath = ItemText(page, IDC_SERVER_CONTENT, 498);
        w.iServerSessionTimeout = WorkerPages::NumberFromText(ItemText(page, IDC_SERVER_TIMEOUT, 20));
        w.iServerSslPort = WorkerPages::NumberFromText(ItemText(page, IDC_SERVER_SSL_PORT, 20));
        w.iServerMinEStrength = WorkerPages::NumberFromText(ItemText(page, IDC_SERVER_MIN_E, 20));
        w.iServerMinKStrength = WorkerPages::NumberFromText(ItemText(page, IDC_SERVER_MIN_K, 20));
        w.iServerCertName = ItemText(page, IDC_SERVER_CERT, 98);
    }
};

// ---- IP-address exchange ---------------------------------------------------------------------

class IpPage : public Page {
public:
    using Page::Page;

protected:
    void Init(HWND page) override
    {
        WorkerSettings& w = Settings();
        Check(page, IDC_IP_IMPORT, w.importIpEmails);
        MakeEditor(m_from, page, IDC_IP_FROM_LIST, IDC_IP_IMPORT, IDS_HEADER_IP_FROM, 1912, w.ipEmailsFrom, false);
        Check(page, IDC_IP_EXPORT, w.exportIpEmails);
        Check(page, IDC_IP_NO_PRIVATE, w.noPrivateIp);
        SetText(page, IDC_IP_SERVER_NAME, w.ipOwnServername, 70);
        MakeEditor(m_to, page, IDC_IP_TO_LIST, IDC_IP_SERVER_NAME, IDS_HEADER_IP_TO, 1801, w.ipEmailsTo, false);
    }
    void Reevaluate(HWND page) override
    {
        bool send = Checked(page, IDC_IP_EXPORT);
        Enable(page, IDC_IP_SERVER_NAME, send);
        Enable(page, IDC_IP_NO_PRIVATE, send);
        m_to.SetInUse(send);
        m_from.SetInUse(Checked(page, IDC_IP_IMPORT));
    }
    bool MayEdit(HWND page, const WorkerListEditor& editor) override
    {
        // The editor is recognised by its address, so anything but m_from counts as the receiver
        // list.
        return Checked(page, &editor == &m_from ? IDC_IP_IMPORT : IDC_IP_EXPORT);
    }
    bool Command(HWND page, int id, int code) override
    {
        if ((id == IDC_IP_IMPORT || id == IDC_IP_EXPORT) && code == BN_CLICKED) {
            SendMessageA(page, kReevaluate, 0, 0);
            return true;
        }
        return false;
    }
    void Apply(HWND page) override
    {
        WorkerSettings& w = Settings();
        w.importIpEmails = Checked(page, IDC_IP_IMPORT);
        w.exportIpEmails = Checked(page, IDC_IP_EXPORT);
        w.noPrivateIp = Checked(page, IDC_IP_NO_PRIVATE);
        w.ipOwnServername = ItemText(page, IDC_IP_SERVER_NAME, 69);
        // The lists are stored even when their check box is off, so switching the exchange off
        // does not lose them.
        w.ipEmailsFrom = m_from.Value();
        w.ipEmailsTo = m_to.Value();
    }

private:
    WorkerListEditor m_from, m_to;
};

// ---- Reminder --------------------------------------------------------------------------------

class ReminderPage : public Page {
public:
    using Page::Page;

protected:
    void Init(HWND page) override
    {
        WorkerSettings& w = Settings();
        MakeEditor(m_calendars, page, IDC_REM_CALENDARS, 0, IDS_HEADER_REMINDER_CALENDARS, 1912, w.alarmForKals, true);
        Check(page, IDC_REM_DIALOG, w.showAlarmDialog);
        SetText(page, IDC_REM_LOGIN, w.alarmLogin, 998);
        SetText(page, IDC_REM_PASSWORD, w.alarmLoginPassword, 998);
        MakeEditor(m_addresses, page, IDC_REM_ADDRESSES, IDC_REM_PASSWORD, IDS_HEADER_REMINDER_ADDRESSES, 1801,
                   w.alarmsAddEmailsTo, false);
    }
    // The login, password, dialog option and address list are usable only from 3 rows reported by
    // the calendar editor upwards.
    bool HasCalendars() const { return m_calendars.Rows() >= 3; }
    void Reevaluate(HWND page) override
    {
        bool on = HasCalendars();
        Enable(page, IDC_REM_DIALOG, on);
        Enable(page, IDC_REM_LOGIN, on);
        Enable(page, IDC_REM_PASSWORD, on);
        m_addresses.SetInUse(on);
        m_calendars.SetInUse(true);
    }
    // The calendar list stays editable in every state; otherwise a list below the limit could
    // never grow to enable the rest of the page.
    bool MayEdit(HWND, const WorkerListEditor& editor) override { return &editor == &m_calendars || HasCalendars(); }
    // This page has no Command of its own, so a change of the calendar rows is the only thing that
    // re-evaluates it after the start.
    bool ReevaluatesOnChange(const WorkerListEditor& editor) override { return &editor == &m_calendars; }
    void Apply(HWND page) override
    {
        WorkerSettings& w = Settings();
        w.alarmForKals = m_calendars.Value();
        w.showAlarmDialog = Checked(page, IDC_REM_DIALOG);
        w.alarmLogin = ItemText(page, IDC_REM_LOGIN, 998);
        std::string password = ItemText(page, IDC_REM_PASSWORD, 998);
        // Same order as on the email page: wipe the old password, assign the new one, wipe the
        // copy.
        SecretProtection::Wipe(w.alarmLoginPassword);
        w.alarmLoginPassword = password;
        SecretProtection::Wipe(password);
        w.alarmsAddEmailsTo = m_addresses.Value();
    }

private:
    WorkerListEditor m_calendars, m_addresses;
};

// ---- Synchronisation over email --------------------------------------------------------------

class SyncPage : public Page {
public:
    using Page::Page;

protected:
    void Init(HWND page) override
    {
        WorkerSettings& w = Settings();
        Check(page, IDC_SYNC_EXPORT, w.exportMails);
        Check(page, IDC_SYNC_IMPORT, w.importMails);
        Check(page, IDC_SYNC_ASK, w.importMailsAsk);
        Check(page, IDC_SYNC_ASK_OVERLAP, w.importMailsAskOverlap);
        Check(page, IDC_SYNC_ONLY_FROM, !w.acceptEMailsFrom.empty());
        MakeEditor(m_senders, page, IDC_SYNC_SENDERS, IDC_SYNC_ONLY_FROM, IDS_HEADER_SYNC_SENDERS, 1801,
                   w.acceptEMailsFrom, false);
        Check(page, IDC_SYNC_ONLY_FOR, !w.entryEMailsIntoCal.empty());
        MakeEditor(m_calendars, page, IDC_SYNC_CALENDARS, IDC_SYNC_ONLY_FOR, IDS_HEADER_SYNC_CALENDARS, 1912,
                   w.entryEMailsIntoCal, true);
    }
    // Both boxes must be ticked, since a ticked restriction box stays ticked while the import is
    // off. Reevaluate and MayEdit share this test, so the look of the editor and its editing
    // agree.
    bool SendersInUse(HWND page) { return Checked(page, IDC_SYNC_IMPORT) && Checked(page, IDC_SYNC_ONLY_FROM); }
    bool CalendarsInUse(HWND page) { return Checked(page, IDC_SYNC_IMPORT) && Checked(page, IDC_SYNC_ONLY_FOR); }
    void Reevaluate(HWND page) override
    {
        bool import = Checked(page, IDC_SYNC_IMPORT);
        for (int id : {IDC_SYNC_ASK, IDC_SYNC_ASK_OVERLAP, IDC_SYNC_ONLY_FROM, IDC_SYNC_ONLY_FOR})
            Enable(page, id, import);
        m_senders.SetInUse(SendersInUse(page));
        m_calendars.SetInUse(CalendarsInUse(page));
    }
    bool MayEdit(HWND page, const WorkerListEditor& editor) override
    {
        return &editor == &m_senders ? SendersInUse(page) : CalendarsInUse(page);
    }
    bool Command(HWND page, int id, int code) override
    {
        if ((id == IDC_SYNC_IMPORT || id == IDC_SYNC_ONLY_FROM || id == IDC_SYNC_ONLY_FOR) && code == BN_CLICKED) {
            SendMessageA(page, kReevaluate, 0, 0);
            return true;
        }
        return false;
    }
    void Apply(HWND page) override
    {
        WorkerSettings& w = Settings();
        w.exportMails = Checked(page, IDC_SYNC_EXPORT);
        w.importMails = Checked(page, IDC_SYNC_IMPORT);
        w.importMailsAsk = Checked(page, IDC_SYNC_ASK);
        w.importMailsAskOverlap = Checked(page, IDC_SYNC_ASK_OVERLAP);
        // Only the restriction box decides here, not the import box, so the list survives while
        // the import is switched off.
        w.acceptEMailsFrom = Checked(page, IDC_SYNC_ONLY_FROM) ? m_senders.Value() : std::string();
        w.entryEMailsIntoCal = Checked(page, IDC_SYNC_ONLY_FOR) ? m_calendars.Value() : std::string();
    }

private:
    WorkerListEditor m_senders, m_calendars;
};

// The local calendars of the engine's list (no server name), in its order.
std::vector<WorkerPages::CalendarChoice> LocalCalendars(WorkerContext& context)
{
    std::vector<WorkerPages::CalendarChoice> choices;
    OmbraKalender* engine = context.GetKalender();
    // Without an engine the loop does not run, and the calendar lists simply have no choices.
    for (OmbraBenutzer* b = engine ? engine->GetBenutzer() : nullptr; b; b = b->GetNext())
        if (b->GetServerName().Length() == 0)
            choices.push_back({b->GetId(), b->GetText().GetS()});
    return choices;
}

}   // namespace

// Runs the sheet and returns after it has closed. The result is 0 when the settings were written,
// and also when the sheet was cancelled or could not be shown; it is 1 when writing failed.
int WorkerSettingsSheet::Show(WorkerContext& context, HINSTANCE module)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES};
    InitCommonControlsEx(&controls);
    // Declared before the pages, which hold references to it, so it is destroyed after them.
    SheetState state{context, module, LocalCalendars(context)};
    GeneralPage general(state);
    EmailPage email(state);
    ServerPage server(state);
    IpPage ip(state);
    ReminderPage reminder(state);
    SyncPage sync(state);
    struct PageEntry {
        Page* page;
        UINT dialog;
        UINT caption;
    };
    const PageEntry entries[] = {
        {&general, IDD_PAGE_GENERAL, IDS_PAGE_GENERAL},    {&email, IDD_PAGE_EMAIL, IDS_PAGE_EMAIL},
        {&server, IDD_PAGE_SERVER, IDS_PAGE_SERVER},       {&ip, IDD_PAGE_IP, IDS_PAGE_IP},
        {&reminder, IDD_PAGE_REMINDER, IDS_PAGE_REMINDER}, {&sync, IDD_PAGE_SYNC, IDS_PAGE_SYNC},
    };
    // The page descriptions point into these strings, so the array has to live unchanged until
    // PropertySheetA returns. Its size, that of pages, the loop limit and nPages must all match
    // the number of entries.
    std::string captions[6];
    PROPSHEETPAGEA pages[6] = {};
    for (int i = 0; i < 6; ++i) {
        captions[i] = LoadText(module, entries[i].caption);
        pages[i].dwSize = sizeof pages[i];
        // Makes the sheet use pszTitle for the tab instead of the caption in the dialog template.
        pages[i].dwFlags = PSP_USETITLE;
        pages[i].hInstance = module;
        pages[i].pszTemplate = MAKEINTRESOURCEA(entries[i].dialog);
        pages[i].pszTitle = captions[i].c_str();
        pages[i].pfnDlgProc = PageProc;
        pages[i].lParam = LPARAM(entries[i].page);
    }
    std::string caption = LoadText(module, IDS_SHEET_CAPTION);
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE makes the sheet read the ppsp array instead of page handles.
    // PSH_NOAPPLYNOW removes the Apply button, so the settings change only when the sheet is
    // closed with OK.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_USEICONID | PSH_NOAPPLYNOW;
    header.hwndParent = nullptr;
    header.hInstance = module;
    header.pszIcon = MAKEINTRESOURCEA(IDI_WORKER);
    header.pszCaption = caption.c_str();
    header.nPages = 6;
    header.nStartPage = 0;
    header.ppsp = pages;

    // The context outlives the sheet, so a mark left by an earlier showing must be cleared first.
    context.sheetConfirmed = 0;
    PropertySheetA(&header);
    if (!context.sheetConfirmed)
        return 0;
    int result = context.WriteSettings() == 0 ? 0 : 1;
    // Sent after writing, so that whoever reloads finds the new settings; it is sent even when
    // writing has failed.
    ServiceFrame::NotifyReload();
    return result;
}
