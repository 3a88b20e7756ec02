/*
 * Shows a top-level window whose text lists the files handed to it by WM_COPYDATA. Open registers
 * the window class when needed and passes a new shell object as the creation parameter; WndProc
 * ties the two together at WM_NCCREATE and routes later messages to HandleMessage. From then on
 * the window owns the shell, which is deleted at WM_NCDESTROY. The count of open windows rises and
 * falls at these same two points.
 */
#include "CalendarWindowShell.h"

#include "ApplicationManager.h"
#include "ClientTexts.h"
#include "FileHandOver.h"
#include "ResString.h"

namespace {
const char* const kClassName = "QUKalWindow";
int g_openCount = 0;
} // namespace

HWND CalendarWindowShell::Open(HINSTANCE instance) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    // The class is registered by the first window and found by later ones. The structure is
    // cleared again after a failed query, so nothing left in it gets into the registration.
    if (!GetClassInfoExA(instance, kClassName, &wc)) {
        wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &WndProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_TIDORA));
        wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
        // A class brush given as a system colour needs the index plus one, so that no colour is
        // mistaken for a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kClassName;
        if (!RegisterClassExA(&wc)) return nullptr;
    }
    auto* shell = new CalendarWindowShell(instance);
    std::string title = LoadResString(instance, IDS_CALWIN_TITLE);
    HWND window = ApplicationManager::CreateWindowAppl(kClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                                       nullptr, instance, shell, nullptr, nullptr, 0, 0);
    if (!window) {
        // WM_NCDESTROY did not run for a window that never came to be.
        if (!shell->m_hwnd) delete shell;
        return nullptr;
    }
    ApplicationManager::ShowWindow(window, 3);
    return window;
}

int CalendarWindowShell::OpenCount() { return g_openCount; }

// The class name is compared before the user data is read, because another class may keep anything
// there. The result can still be null, before WM_NCCREATE and after WM_NCDESTROY.
CalendarWindowShell* CalendarWindowShell::FromWindow(HWND window) {
    char name[32] = {};
    if (!window || !GetClassNameA(window, name, sizeof name) || lstrcmpA(name, kClassName) != 0) return nullptr;
    return reinterpret_cast<CalendarWindowShell*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK CalendarWindowShell::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CalendarWindowShell*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE && !self) {
        self = static_cast<CalendarWindowShell*>(ApplicationManager::GetCreateParam(lParam));
        if (self) {
            self->m_hwnd = hwnd;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            ++g_openCount;
        }
    }
    // Some messages arrive before WM_NCCREATE, when no shell is attached yet; they get the default
    // handling.
    if (!self) return ApplicationManager::DefWindowProcAppl(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The default handling comes first, while the window is still tied to its shell. Then the
        // pointer is cleared before the delete, so no later lookup can reach the freed object.
        LRESULT result = ApplicationManager::DefWindowProcAppl(hwnd, message, wParam, lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        --g_openCount;
        delete self;
        return result;
    }
    return self->HandleMessage(message, wParam, lParam);
}

// Cases that break still go through the default handling at the end; those that return have
// answered the message themselves.
LRESULT CalendarWindowShell::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // SS_NOPREFIX keeps an ampersand in a file name as it is, instead of turning it into an
        // underline.
        m_text = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 16, 16, 400, 200,
                                 m_hwnd, reinterpret_cast<HMENU>(INT_PTR(kTextId)), m_instance, nullptr);
        if (m_text) SendMessageA(m_text, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
        UpdateText();
        break;
    case WM_SIZE:
        if (m_text) {
            int width = LOWORD(lParam), height = HIWORD(lParam);
            // Leaves 16 pixels on every side: a client width of 432 gives 400. Below 32 the size
            // is held at 0, so it never turns negative.
            MoveWindow(m_text, 16, 16, width > 32 ? width - 32 : 0, height > 32 ? height - 32 : 0, TRUE);
        }
        break;
    case WM_CTLCOLORSTATIC:
        // The text stands on the window's own background.
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        // A system colour brush belongs to the system, so it can be handed out each time and must
        // not be deleted.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_COPYDATA: {
        std::string name;
        HandOverCheck check =
            ReceiveFileHandOver(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam), name);
        // FALSE tells the sender that the file was not taken; the list and the text stay as they
        // were.
        if (check != HandOverCheck::Accepted) return FALSE;
        m_files.push_back(name);
        UpdateText();
        return TRUE;
    }
    default:
        break;
    }
    return ApplicationManager::DefWindowProcAppl(m_hwnd, message, wParam, lParam);
}

// Builds the whole text anew from m_files each time, so it has to be called after every change to
// the list. Without the text control it does nothing.
void CalendarWindowShell::UpdateText() {
    if (!m_text) return;
    std::string text = LoadResString(m_instance, IDS_CALWIN_NO_ENGINE);
    text += "\r\n\r\n";
    text += FormatResString(m_instance, IDS_CALWIN_FILES, {std::to_string(m_files.size())});
    for (const std::string& file : m_files) text += "\r\n    " + file;
    SetWindowTextA(m_text, text.c_str());
}
