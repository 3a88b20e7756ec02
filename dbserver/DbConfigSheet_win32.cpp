/*
 * Runs a one-page property sheet and moves the server's settings between its controls and the
 * context's configuration. Show puts the context's address into the page's creation data; the
 * dialog procedure keeps it as a window property and hands the messages on to PageHandler. At
 * initialisation FillPage writes the configuration into the controls, and a confirmed sheet makes
 * StorePage read them back and mark the context as applied. The values travel as a
 * DbServerConfig::Page, so parsing and limits stay in DbServerConfig.
 */
#include "DbConfigSheet_win32.h"

#include "DbServerContext.h"
#include "DbServerResource.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>

namespace {

const char* const kProperty = "TidoraDbServer";

// A text is cut at 1023 characters; a missing string gives the empty text.
std::string LoadText(HINSTANCE module, UINT id)
{
    char buffer[1024];
    int n = LoadStringA(module, id, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// The buffer holds 255 characters and the final zero, so a longer entry is cut.
std::string ItemText(HWND page, int id)
{
    char buffer[256] = {};
    GetDlgItemTextA(page, id, buffer, sizeof buffer);
    return buffer;
}

void FillPage(HWND page, const DbServerContext& context)
{
    HINSTANCE module = HINSTANCE(GetWindowLongPtrA(page, GWLP_HINSTANCE));
    DbServerConfig::Page p = context.config.ToPage();
    CheckDlgButton(page, IDC_TRAYICON, p.trayIcon ? BST_CHECKED : BST_UNCHECKED);
    HWND events = GetDlgItem(page, IDC_EVENTLEVEL);
    HWND files = GetDlgItem(page, IDC_FILELEVEL);
    // The first four level names go into both lists, the other five only into the file list, added
    // in the order of the indexes in DbServerConfig::Page: 0 to 3 mean the same in both, 4 to 8
    // exist only for the file.
    for (int i = 0; i < 9; ++i) {
        std::string text = LoadText(module, UINT(IDS_LEVEL_FIRST + i));
        if (i < 4)
            SendMessageA(events, CB_ADDSTRING, 0, LPARAM(text.c_str()));
        SendMessageA(files, CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    SendMessageA(events, CB_SETCURSEL, WPARAM(p.eventIndex), 0);
    SendMessageA(files, CB_SETCURSEL, WPARAM(p.fileIndex), 0);
    // FromPage keeps 199 characters of the folder and 99 of the port, so these limits stop the
    // user from typing what would be cut later.
    SendDlgItemMessageA(page, IDC_LOGDIR, EM_LIMITTEXT, 199, 0);
    SetDlgItemTextA(page, IDC_LOGDIR, p.folder.c_str());
    SetDlgItemTextA(page, IDC_LOGSIZE, p.sizeKb.c_str());
    SetDlgItemTextA(page, IDC_LOGFILES, p.files.c_str());
    CheckDlgButton(page, IDC_FLUSH, p.flush ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(page, IDC_PORT, EM_LIMITTEXT, 99, 0);
    SetDlgItemTextA(page, IDC_PORT, p.port.c_str());
    SetDlgItemTextA(page, IDC_MAXCLIENTS, p.maxClients.c_str());
}

void StorePage(HWND page, DbServerContext& context)
{
    DbServerConfig::Page p;
    p.trayIcon = IsDlgButtonChecked(page, IDC_TRAYICON) == BST_CHECKED;
    // Without a selection CB_GETCURSEL gives -1; FromPage turns that into a mask of 0.
    p.eventIndex = int(SendDlgItemMessageA(page, IDC_EVENTLEVEL, CB_GETCURSEL, 0, 0));
    p.fileIndex = int(SendDlgItemMessageA(page, IDC_FILELEVEL, CB_GETCURSEL, 0, 0));
    p.folder = ItemText(page, IDC_LOGDIR);
    p.sizeKb = ItemText(page, IDC_LOGSIZE);
    p.files = ItemText(page, IDC_LOGFILES);
    p.flush = IsDlgButtonChecked(page, IDC_FLUSH) == BST_CHECKED;
    p.port = ItemText(page, IDC_PORT);
    p.maxClients = ItemText(page, IDC_MAXCLIENTS);
    context.config.FromPage(p);
    context.applied = 1;
}

// The page trampoline: the context from the page's creation data, kept in a window property.
INT_PTR CALLBACK GeneralPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        SetPropA(window, kProperty, HANDLE(sheetPage->lParam));
    }
    auto* context = static_cast<DbServerContext*>(GetPropA(window, kProperty));
    if (message == WM_NCDESTROY)
        RemovePropA(window, kProperty);
    // Some messages, WM_SETFONT for one, arrive before WM_INITDIALOG has set the property; 0
    // leaves them to the default handling.
    if (!context)
        return 0;
    return INT_PTR(DbConfigSheet::PageHandler(*context, window, message, wParam, lParam));
}

}   // namespace

long DbConfigSheet::PageHandler(DbServerContext& context, void* windowHandle, unsigned message, unsigned long long,
                                long long lParam)
{
    HWND window = HWND(windowHandle);
    switch (message) {
    case WM_INITDIALOG: FillPage(window, context); return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == UINT(PSN_APPLY)) {
            StorePage(window, context);
            // A dialog procedure answers a notification through DWLP_MSGRESULT, and returning TRUE
            // makes that value count.
            SetWindowLongPtrA(window, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        if (header->code == UINT(PSN_RESET)) {
            SetWindowLongPtrA(window, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

// The sheet is modal: PropertySheetA returns after it has closed, so the page, its title and the
// caption can live on this stack frame. The context must outlive the call.
long DbConfigSheet::Show(DbServerContext& context, void* moduleInstance, void* owner)
{
    HINSTANCE module = HINSTANCE(moduleInstance);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    std::string title = LoadText(module, IDS_PAGE_GENERAL);
    std::string caption = LoadText(module, IDS_SHEET_CAPTION);

    PROPSHEETPAGEA page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_USETITLE;
    page.hInstance = module;
    page.pszTemplate = MAKEINTRESOURCEA(IDD_GENERAL);
    page.pfnDlgProc = GeneralPageProc;
    page.pszTitle = title.c_str();
    page.lParam = LPARAM(&context);

    PROPSHEETHEADERA sheet{};
    sheet.dwSize = sizeof sheet;
    // PSH_PROPSHEETPAGE says that ppsp points to page structures and not to handles;
    // PSH_NOAPPLYNOW leaves out the Apply button.
    sheet.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USEICONID;
    sheet.hwndParent = HWND(owner);
    sheet.hInstance = module;
    sheet.pszIcon = MAKEINTRESOURCEA(IDI_DBSERVER);
    sheet.pszCaption = caption.c_str();
    sheet.nPages = 1;
    sheet.ppsp = &page;
    return long(PropertySheetA(&sheet));
}
