#include "CaptionFitMessageBox.h"

#include <string>

namespace {

// The box being opened on this thread. The hook catches the box's window as it is created and
// steps in front of its window procedure until the box has laid itself out (WM_INITDIALOG).
thread_local HHOOK t_hook = nullptr;
thread_local const char* t_caption = nullptr;
thread_local WNDPROC t_boxProcedure = nullptr;

void ShiftChild(HWND box, HWND child, int shift)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rect), 2);
    SetWindowPos(child, nullptr, rect.left + shift, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WidenToCaption(HWND box, const char* caption)
{
    RECT rect;
    GetWindowRect(box, &rect);
    int width = rect.right - rect.left;
    int needed = CaptionFitWidth(caption);
    if (needed <= width)
        return;
    int shift = (needed - width) / 2;
    SetWindowPos(box, nullptr, rect.left - shift, rect.top, needed, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The text, the icon and the buttons stay centred in the wider box.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ShiftChild(box, child, shift);
}

LRESULT CALLBACK BoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC original = t_boxProcedure;
    LRESULT result = CallWindowProcA(original, box, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        WidenToCaption(box, t_caption);
    }
    return result;
}

LRESULT CALLBACK OnWindowCreated(int code, WPARAM wParam, LPARAM lParam)
{
    HHOOK hook = t_hook;
    if (code == HCBT_CREATEWND && !t_boxProcedure) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char cls[16] = {};
        GetClassNameA(window, cls, sizeof cls);
        if (lstrcmpA(cls, "#32770") == 0)
            t_boxProcedure = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BoxProcedure)));
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

}   // namespace

int CaptionFitWidth(const char* caption)
{
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    HFONT font = SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)
                     ? CreateFontIndirectA(&metrics.lfCaptionFont)
                     : nullptr;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size = {0, 0};
    std::string text = caption ? caption : "";
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (font)
        DeleteObject(font);
    // The title bar also holds the close button and the frame on both sides, and a little air.
    int closeButton = GetSystemMetrics(SM_CXSIZE);
    int frame = 2 * (GetSystemMetrics(SM_CXFIXEDFRAME) + GetSystemMetrics(SM_CXEDGE));
    return size.cx + closeButton + frame + 24;
}

int CaptionFitMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    // A box opened while another one opens on this thread simply goes unwidened.
    if (t_hook)
        return MessageBoxA(owner, text, caption, type);
    t_caption = caption;
    t_boxProcedure = nullptr;
    t_hook = SetWindowsHookExA(WH_CBT, &OnWindowCreated, nullptr, GetCurrentThreadId());
    int answer = MessageBoxA(owner, text, caption, type);
    if (t_hook)
        UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
    t_caption = nullptr;
    t_boxProcedure = nullptr;
    return answer;
}
