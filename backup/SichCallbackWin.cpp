/*
 * Shows the run in a modeless dialog and turns clicks and message box results into the flags and
 * answers that SichCallback works with. The dialog procedure is static and finds its object
 * through a window property; it only sets the done or aborted flag, which the pumping code reads
 * later. If the dialog could not be created, listing and waiting do nothing, while questions still
 * appear because their boxes have no owner.
 */
#include "SichCallbackWin.h"

#include "CaptionFitMessageBox.h"
#include "SichTexts.h"

#include <commdlg.h>

#include <vector>

const char* const SichCallbackWin::PropertyName = "QuSichCallbackDlg";

SichCallbackWin::SichCallbackWin(HINSTANCE instance) : m_instance(instance)
{
    m_dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(DialogId), nullptr, &SichCallbackDlgProc, 0);
    if (m_dialog) {
        // Messages sent while the dialog is being created arrive before this property exists,
        // which is why the dialog procedure tests self for null.
        SetPropA(m_dialog, PropertyName, this);
        EnableWindow(GetDlgItem(m_dialog, IDOK), FALSE);
        ShowWindow(m_dialog, SW_SHOW);
        UpdateWindow(m_dialog);
    }
    PumpMessages();
}

SichCallbackWin::~SichCallbackWin()
{
    if (m_dialog) {
        // The property goes first, so messages sent during DestroyWindow no longer reach an object
        // that is being destroyed.
        RemovePropA(m_dialog, PropertyName);
        DestroyWindow(m_dialog);
        m_dialog = nullptr;
    }
}

INT_PTR CALLBACK SichCallbackWin::SichCallbackDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // A button click arrives with notification code 0 (BN_CLICKED) in the high word. The FALSE at
    // the end leaves every message to the default dialog handling as well.
    if (message == WM_COMMAND && HIWORD(wParam) == 0) {
        auto* self = static_cast<SichCallbackWin*>(GetPropA(dialog, PropertyName));
        if (self && LOWORD(wParam) == IDOK)
            self->SetDone();
        else if (self && LOWORD(wParam) == IDCANCEL)
            self->SetAborted();
    }
    return FALSE;
}

void SichCallbackWin::PumpThreadMessages()
{
    MSG msg;
    // The null window takes messages for all windows of this thread, and PeekMessage returns at
    // once when none is waiting.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void SichCallbackWin::PumpMessages()
{
    PumpThreadMessages();
}

void SichCallbackWin::ListLine(const std::string& text)
{
    if (!m_dialog)
        return;
    HWND list = GetDlgItem(m_dialog, ListId);
    LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // A negative index means the line was not added. Selecting the new line scrolls it into view.
    if (index >= 0)
        SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
    // Long lines can be scrolled to.
    HDC dc = GetDC(list);
    if (dc) {
        // A fresh device context carries the system font, so the list's own font is selected for
        // measuring, and the old one is put back before the release.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
        SIZE size = {0, 0};
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(list, dc);
        // The extent only grows. With m_widest at 300, a line of 310 pixels sets it to 318; a
        // later one of 305 gives 313 and changes nothing.
        if (size.cx + 8 > m_widest) {
            m_widest = size.cx + 8;
            SendMessageA(list, LB_SETHORIZONTALEXTENT, WPARAM(m_widest), 0);
        }
    }
}

SichCallback::Answer SichCallbackWin::Ask(QuestionKind kind, const std::string& text, const std::string& caption)
{
    UINT type = kind == QuestionOkCancel ? (MB_OKCANCEL | MB_ICONWARNING)
                : kind == QuestionYesNo  ? (MB_YESNO | MB_ICONQUESTION)
                                         : (MB_YESNOCANCEL | MB_ICONQUESTION);
    int answer = CaptionFitMessageBox(nullptr, text.c_str(), caption.c_str(), type);
    switch (answer) {
    case IDOK: return AnswerOk;
    case IDYES: return AnswerYes;
    case IDNO: return AnswerNo;
    // Covers Cancel and any unexpected result, so a box that fails is not taken for consent.
    default: return AnswerCancel;
    }
}

void SichCallbackWin::WaitForOk(bool noWait)
{
    if (!m_dialog)
        return;
    EnableWindow(GetDlgItem(m_dialog, IDOK), TRUE);
    EnableWindow(GetDlgItem(m_dialog, IDCANCEL), FALSE);
    // With noWait only the buttons change. Otherwise the loop polls about ten times a second until
    // OK is pressed or the window is gone; the inner test saves a last sleep.
    while (!noWait && !IsDone() && IsWindow(m_dialog)) {
        PumpMessages();
        if (IsDone())
            break;
        Sleep(100);
    }
}

int SichCallbackWin::AskArchiveName(bool save, std::string& name)
{
    std::string filter = SichTexts::Get(41);
    // The dialog expects pairs of description and pattern, each ended by a null character, with
    // one more null after the last pair. They are pushed singly because appending a literal stops
    // at its first null.
    filter.push_back('\0');
    filter += "*.qus";
    filter.push_back('\0');
    filter.push_back('\0');
    std::string title = SichTexts::Get(42);
    // The zeroed buffer means no suggested name. On cancel or error name stays as it was.
    std::vector<char> file(1000, 0);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = DWORD(file.size());
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_HIDEREADONLY;
    ofn.lpstrDefExt = "QUS";
    BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (!chosen)
        return 0;
    name = file.data();
    return 1;
}

void SichCallbackWin::ShowFinalMessage(const std::string& text, const std::string& caption)
{
    CaptionFitMessageBox(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}
