/*
 * Shows the server's clients and transactions in a modal dialog. Run connects first and opens the
 * dialog only on success; the dialog procedure finds its DbStatsWindow through a window property
 * and passes messages to Handle. Refresh empties both lists and fills them from a new answer. A
 * failed request goes through Lost, which reports it, sets m_result and ends the dialog, so that
 * Run returns 1.
 */
#include "DbStatsWindow_win32.h"

#include "DbServerResource.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

namespace {

const char* const kProperty = "TidoraDbServer";
constexpr UINT kRefreshMessage = 1690;

std::string LoadText(HINSTANCE module, UINT id)
{
    // A text longer than 1023 characters is cut; a missing one gives an empty string.
    char buffer[1024];
    int n = LoadStringA(module, id, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

INT_PTR CALLBACK StatsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        SetPropA(window, kProperty, HANDLE(lParam));
    // Messages that arrive before WM_INITDIALOG find no property and get the default handling. The
    // owner is fetched before WM_NCDESTROY removes the property, so it still sees that last
    // message.
    auto* owner = static_cast<DbStatsWindow*>(GetPropA(window, kProperty));
    if (message == WM_NCDESTROY)
        RemovePropA(window, kProperty);
    if (!owner)
        return 0;
    return INT_PTR(owner->Handle(window, message, wParam, lParam));
}

// Column i takes string firstText + i, so the string numbers must be consecutive and in the order
// of Columns(): five widths from 37 use strings 37 to 41.
void AddColumns(HINSTANCE module, HWND list, UINT firstText, const std::vector<int>& widths)
{
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    for (size_t i = 0; i < widths.size(); ++i) {
        std::string text = LoadText(module, UINT(firstText + i));
        LVCOLUMNA column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = widths[i];
        column.pszText = text.data();
        column.iSubItem = int(i);
        SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(i), LPARAM(&column));
    }
}

void InsertRow(HWND list, int position, const std::vector<std::string>& texts, LPARAM data)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = position;
    item.pszText = const_cast<char*>(texts[0].c_str());
    // The row carries its data apart from the texts; for clients this is the client id, which the
    // disconnect command reads back.
    item.lParam = data;
    // The list answers with the index it really gave the row, and the other columns are set on
    // that one. A negative answer means no row was made.
    int row = int(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item)));
    if (row < 0)
        return;
    for (size_t i = 1; i < texts.size(); ++i) {
        LVITEMA sub{};
        sub.iSubItem = int(i);
        sub.pszText = const_cast<char*>(texts[i].c_str());
        SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(row), LPARAM(&sub));
    }
}

}   // namespace

DbStatsWindow::DbStatsWindow(const std::string& address, int port) : m_address(address.substr(0, 99)), m_port(port)
{
    // The list view class must be registered before the dialog is created, or its list controls
    // cannot be made.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&controls);
}

int DbStatsWindow::Run(void* moduleInstance)
{
    m_module = moduleInstance;
    HINSTANCE module = HINSTANCE(moduleInstance);
    if (m_client.Connect(m_address.c_str(), m_port) != DbStatsClient::Ok) {
        MessageBoxA(nullptr, LoadText(module, IDS_NO_SERVER).c_str(), LoadText(module, IDS_NO_SERVER_CAPTION).c_str(),
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    m_result = 0;
    // The dialog's return value is not used; the outcome travels through m_result, which stays 0
    // when the user closes the window.
    DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_STATISTICS), nullptr, StatsDialogProc, LPARAM(this));
    if (m_result == 0)
        m_client.Close();   // quit, then hang up
    return m_result;
}

void DbStatsWindow::Lost(void* window, bool writing)
{
    HINSTANCE module = HINSTANCE(m_module);
    // The flag chooses the message: true for a request that could not be written, false for an
    // answer that broke off.
    UINT text = writing ? IDS_WRITE_LOST : IDS_READ_LOST;
    UINT caption = writing ? IDS_WRITE_LOST_CAPTION : IDS_READ_LOST_CAPTION;
    MessageBoxA(HWND(window), LoadText(module, text).c_str(), LoadText(module, caption).c_str(), MB_OK | MB_ICONERROR);
    m_result = 1;
    EndDialog(HWND(window), 1);
}

void DbStatsWindow::Refresh(void* windowHandle)
{
    HWND window = HWND(windowHandle);
    HWND clients = GetDlgItem(window, IDC_CLIENTS);
    HWND transactions = GetDlgItem(window, IDC_TRANSACTIONS);
    // The lists are emptied before the request, so old rows do not remain beside an error message.
    SendMessageA(clients, LVM_DELETEALLITEMS, 0, 0);
    SendMessageA(transactions, LVM_DELETEALLITEMS, 0, 0);
    std::vector<DbClientStat> clientRows;
    std::vector<DbTransactionStat> transactionRows;
    int rc = m_client.Refresh(clientRows, transactionRows);
    if (rc != DbStatsClient::Ok) {
        Lost(window, rc == DbStatsClient::WriteFailed);
        return;
    }
    for (size_t i = 0; i < clientRows.size(); ++i)
        InsertRow(clients, int(i), clientRows[i].Columns(), LPARAM(clientRows[i].clientId));
    for (size_t i = 0; i < transactionRows.size(); ++i)
        InsertRow(transactions, int(i), transactionRows[i].Columns(), 0);
}

long long DbStatsWindow::Handle(void* windowHandle, unsigned message, unsigned long long wParam, long long)
{
    HWND window = HWND(windowHandle);
    HINSTANCE module = HINSTANCE(m_module);
    switch (message) {
    case WM_INITDIALOG:
        AddColumns(module, GetDlgItem(window, IDC_CLIENTS), IDS_CLIENT_COLUMN_FIRST, {100, 200, 100, 200, 500});
        AddColumns(module, GetDlgItem(window, IDC_TRANSACTIONS), IDS_TRANSACTION_COLUMN_FIRST,
                   {100, 100, 100, 100, 100, 500});
        // Sent, not posted: the first refresh runs before WM_INITDIALOG returns, and the columns
        // must exist by then. If it fails, EndDialog closes the dialog before it is shown.
        SendMessageA(window, kRefreshMessage, 0, 0);
        return TRUE;
    case kRefreshMessage: Refresh(window); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL: EndDialog(window, 0); return TRUE;
        case IDC_REFRESH: Refresh(window); return TRUE;
        case IDC_DISCONNECT: {
            HWND clients = GetDlgItem(window, IDC_CLIENTS);
            // Starting at -1 searches from the first row. Only the first selected row is taken,
            // and with no selection nothing is sent.
            int row = int(SendMessageA(clients, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
            if (row < 0)
                return TRUE;
            LVITEMA item{};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            SendMessageA(clients, LVM_GETITEMA, 0, LPARAM(&item));
            // On success the row stays in the list until the next refresh.
            if (m_client.Disconnect(int32_t(item.lParam)) != DbStatsClient::Ok)
                Lost(window, true);
            return TRUE;
        }
        default: return FALSE;
        }
    case WM_CLOSE: EndDialog(window, 0); return TRUE;
    default: return FALSE;
    }
}
