// Page 198 of the partner wizard: the Windows dialog over InternetCalendarPage.h. The wizard
// loads and stores the page with the messages KM_LOADPAGE (1802) and KM_STOREPAGE (1801);
// each answers through DWLP_MSGRESULT (1 done, 0 the page stays), so SendMessage returns it.
#include <windows.h>

#include "ApplicationManager.h"
#include "InternetCalendarPage.h"
#include "SyncPartnerManager.h"

namespace {

// Runs the connection page as a modeless dialog whose procedure moves values between the controls
// and an InternetPageState. CreatePage passes the calendar object as the creation parameter, and
// the procedure keeps it in DWLP_USER, where later messages find it again. Loading fills the
// controls and then sends the enable message; storing reads the controls and leaves the connection
// attempt to InternetPageStore. Messages that are not answered here go on to the application's
// common dialog function.
constexpr UINT KmStorePage = 1801;
constexpr UINT KmLoadPage = 1802;

std::string ItemText(HWND dialog, int id)
{
    // Room for 99 characters and the terminating zero; longer text is cut. The zeroed buffer
    // yields an empty string when the control can't be read.
    char buffer[InternetPageTextLimit + 1] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof(buffer));
    return buffer;
}

void FillCombo(HWND dialog, int id, const char* const* entries, size_t count, const std::string& text)
{
    HWND combo = GetDlgItem(dialog, id);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < count; ++i)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i]));
    SendMessageA(combo, CB_LIMITTEXT, InternetPageTextLimit, 0);
    // Set last, because resetting the content also clears the edit part; a value that is not among
    // the entries is still shown.
    SetWindowTextA(combo, text.c_str());
}

INT_PTR Answer(HWND dialog, LONG_PTR result)
{
    // The dialog manager passes DWLP_MSGRESULT on to the sender only when the procedure returns
    // TRUE, so both steps belong together.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR CALLBACK InternetPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* kind = reinterpret_cast<InternetCalendar*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    // Until this has run, kind is null, and the cases below allow for that. The break lets the
    // common dialog function see the message too.
    case WM_INITDIALOG: SetWindowLongPtrA(dialog, DWLP_USER, lParam); break;
    case KmLoadPage: {
        // The wizard hands its partner row with the message; on its own the page uses PageRow.
        SyncPartnerSettings* row = lParam ? reinterpret_cast<SyncPartnerSettings*>(lParam)
                                   : kind ? kind->PageRow
                                          : nullptr;
        InternetPageState s = InternetPageLoad(row ? row->Connection.GetS() : "");
        SendDlgItemMessageA(dialog, InternetPageAddressEdit, EM_LIMITTEXT, InternetPageTextLimit, 0);
        SetDlgItemTextA(dialog, InternetPageAddressEdit, s.address.c_str());
        FillCombo(dialog, InternetPageStrengthCombo, InternetPageStrengths, std::size(InternetPageStrengths),
                  s.strength);
        FillCombo(dialog, InternetPageKeyExchangeCombo, InternetPageKeyExchanges, std::size(InternetPageKeyExchanges),
                  s.keyExchange);
        CheckDlgButton(dialog, InternetPageTlsCheck, s.tls ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, InternetPageCertificateCheck, s.certificateCheck ? BST_CHECKED : BST_UNCHECKED);
        SendMessageA(dialog, InternetPageEnableMessage, 0, 0);
        // Must follow the enable message, whose own answer sets DWLP_MSGRESULT to 0; the wizard
        // would otherwise read a finished load as 0.
        return Answer(dialog, 1);
    }
    case InternetPageEnableMessage: {
        BOOL on = IsDlgButtonChecked(dialog, InternetPageTlsCheck) == BST_CHECKED;
        for (int id : {InternetPageCertificateCheck, InternetPageStrengthCombo, InternetPageKeyExchangeCombo})
            EnableWindow(GetDlgItem(dialog, id), on);
        return Answer(dialog, 0);
    }
    case KmStorePage: {
        if (!kind)
            return Answer(dialog, 0);
        InternetPageState s;
        s.address = ItemText(dialog, InternetPageAddressEdit);
        s.tls = IsDlgButtonChecked(dialog, InternetPageTlsCheck) == BST_CHECKED;
        s.certificateCheck = IsDlgButtonChecked(dialog, InternetPageCertificateCheck) == BST_CHECKED;
        s.strength = ItemText(dialog, InternetPageStrengthCombo);
        s.keyExchange = ItemText(dialog, InternetPageKeyExchangeCombo);
        // Stands in when neither the message nor PageRow supplies a row: the connection is still
        // tried, and the texts written are dropped with it.
        SyncPartnerSettings scratch;
        SyncPartnerSettings* given = lParam ? reinterpret_cast<SyncPartnerSettings*>(lParam) : kind->PageRow;
        SyncPartnerSettings& row = given ? *given : scratch;
        int ok =
            InternetPageStore(*kind, s, row.Connection, row.UniqueId, [dialog](const char* text, const char* caption) {
                MessageBoxA(dialog, text, caption, MB_OK | MB_ICONSTOP);
            });
        return Answer(dialog, ok);
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == InternetPageTlsCheck && HIWORD(wParam) == BN_CLICKED) {
            SendMessageA(dialog, InternetPageEnableMessage, 0, 0);
            return TRUE;
        }
        break;
    default: break;
    }
    return ApplicationManager::amwin_dialogfunc(dialog, message, wParam, lParam);
}

}   // namespace

SyncWindowHandle InternetCalendar::CreatePage(SyncWindowHandle parent)
{
    return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(InternetPageDialog),
                              static_cast<HWND>(parent), InternetPageProc, reinterpret_cast<LPARAM>(this));
}
