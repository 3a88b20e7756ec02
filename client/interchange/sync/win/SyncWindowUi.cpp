// SyncWindowUi: see the header.
#include "SyncWindowUi.h"

#include <string>

#include "KalDialogThunks.h"
#include "SyncPartnerManager.h"
#include "SysWait.h"

namespace {
// Counts characters without the terminator. It limits typing in both login fields and sizes the
// buffer that reads them back, so the two stay in step.
constexpr int MaxLogin = 48;
// Indexed by the radio button's offset from control 1055, so the order must follow the buttons:
// 1057 is offset 2 and gives 0x800. No entry is 0, because AskConflict returns 0 for a cancelled
// dialog.
constexpr int Choices[4] = {0x100, 0x400, 0x800, 0x2000};

std::string ItemText(HWND dialog, int id)
{
    char buffer[MaxLogin + 1] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof(buffer));
    return buffer;
}
}   // namespace

SyncWindowUi::SyncWindowUi(HINSTANCE instance, HWND mainWindow) : m_instance(instance), m_main(mainWindow)
{
    RegisterKalDialogClass(instance);
}

SyncWindowUi::~SyncWindowUi() = default;

void SyncWindowUi::ProgressStart(const String& title, const char* message)
{
    // A second start without an end constructs the new window first and only then destroys the
    // previous one.
    m_wait = std::make_unique<SysWait>(title.GetS(), message, 1, 0, 1, 1, 1);
}

void SyncWindowUi::ProgressMessage(const char* message)
{
    // Without a window, before a start or after the end, progress calls are ignored.
    if (m_wait)
        m_wait->SetNewMessage(message);
}

void SyncWindowUi::ProgressWorkload(long workload)
{
    if (m_wait)
        m_wait->SetNewWorkload(workload);
}

void SyncWindowUi::ProgressUpdate(long position)
{
    if (m_wait)
        m_wait->Update(position);
}

int SyncWindowUi::ShallAbort()
{
    return m_wait ? m_wait->ShallAbort() : 0;
}

void SyncWindowUi::ProgressEnd()
{
    m_wait.reset();
}

// Both strings are in and out: their contents prefill the fields, and OK overwrites them. The
// dialog is modal, so the pointers kept in the members need to hold only until this call returns.
int SyncWindowUi::AskLogin(const char* prompt, String& name, String& password)
{
    m_prompt = prompt ? prompt : "";
    m_name = &name;
    m_password = &password;
    INT_PTR answer =
        DialogBoxParamA(m_instance, MAKEINTRESOURCEA(LoginDialog), m_main,
                        &KalDialogThunk<SyncWindowUi, &SyncWindowUi::LoginProc>, reinterpret_cast<LPARAM>(this));
    // Cancel gives 0 and a dialog that could not be created gives 0 or -1. Either way the caller's
    // prefilled values are cleared too.
    if (answer != 1) {
        name.Clear();
        password.Clear();
        return 0;
    }
    return 1;
}

INT_PTR SyncWindowUi::LoginProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetDlgItemTextA(dialog, 1008, m_name->GetS());
        SetDlgItemTextA(dialog, 1009, m_password->GetS());
        SetDlgItemTextA(dialog, 1010, m_prompt);
        // EM_LIMITTEXT restricts typing only, not text already set; a longer prefilled name is cut
        // to 48 characters when ItemText reads it.
        SendDlgItemMessageA(dialog, 1008, EM_LIMITTEXT, MaxLogin, 0);
        SendDlgItemMessageA(dialog, 1009, EM_LIMITTEXT, MaxLogin, 0);
        RECT r;
        GetWindowRect(dialog, &r);
        SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            *m_name = ItemText(dialog, 1008).c_str();
            std::string secret = ItemText(dialog, 1009);
            *m_password = secret.c_str();
            secret.assign(secret.size(), '\0');
            SetDlgItemTextA(dialog, 1009, "");
            EndDialog(dialog, 1);
            return 1;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            SetDlgItemTextA(dialog, 1009, "");
            EndDialog(dialog, 0);
            return 1;
        }
        break;
    }
    return 0;
}

int SyncWindowUi::AskConflict(int kind, const OmbraObject* local, const OmbraObject* remote, int& lastChoice,
                              int& forAll)
{
    m_kind = kind;
    m_local = local;
    m_remote = remote;
    // lastChoice is an index from 0 to 3, not one of the returned flags; anything else, such as
    // -1, preselects the first button.
    m_choice = lastChoice >= 0 && lastChoice < 4 ? lastChoice : 0;
    m_forAll = 0;
    INT_PTR answer =
        DialogBoxParamA(m_instance, MAKEINTRESOURCEA(ConflictDialog), m_main,
                        &KalDialogThunk<SyncWindowUi, &SyncWindowUi::ConflictProc>, reinterpret_cast<LPARAM>(this));
    // Reset before the answer is checked, so a cancelled or failed dialog never leaves an old "for
    // all" set, while lastChoice keeps its value.
    forAll = 0;
    if (answer <= 0)
        return 0;
    lastChoice = m_choice;
    forAll = m_forAll;
    return Choices[m_choice];
}

INT_PTR SyncWindowUi::ConflictProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        String localText, remoteText, difference;
        SyncConflictTexts(m_kind, m_local, m_remote, localText, remoteText, difference);
        SetDlgItemTextA(dialog, 1052, localText.GetS());
        SetDlgItemTextA(dialog, 1053, remoteText.GetS());
        SetDlgItemTextA(dialog, 1054, difference.GetS());
        CheckRadioButton(dialog, 1055, 1058, 1055 + m_choice);
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // If no button is checked, m_choice keeps the preselected index, so it remains a valid
            // index into Choices.
            for (int i = 0; i < 4; ++i)
                if (IsDlgButtonChecked(dialog, 1055 + i) == BST_CHECKED)
                    m_choice = i;
            m_forAll = IsDlgButtonChecked(dialog, 1059) == BST_CHECKED;
            EndDialog(dialog, 1);
            return 1;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return 1;
        }
        break;
    }
    return 0;
}
