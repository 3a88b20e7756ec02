#pragma once
// The dialog test kit's driver (Windows): runs code that shows a modal dialog or sheet of the
// client and acts on each new window of that caption from a thread timer while the dialog's
// own loop runs. With TIDORA_SCREENSHOT=<seconds> every dialog is held that long (painted,
// messages pumped) before it is acted on, for a screenshot from outside. Message boxes are
// answered with the frame's BoxAnswerer (KalWindowTestSupport.h).
#include <windows.h>

#include <functional>
#include <string>

#include "KalWindowTestSupport.h"

namespace dialogtest {

struct DialogDrive {
    std::string caption;
    std::function<void(HWND)> act;
    int acted = 0;
};
inline DialogDrive* g_drive = nullptr;

inline VOID CALLBACK DriveDialogTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_drive)
        return;
    HWND dialog = FindWindowA("QUKalDlg", g_drive->caption.c_str());
    if (!dialog || !IsWindowVisible(dialog) || GetPropA(dialog, "driven"))
        return;
    SetPropA(dialog, "driven", reinterpret_cast<HANDLE>(1));
    if (DWORD hold = kalwintest::ScreenshotHold()) {
        const DWORD end = GetTickCount() + hold;
        while (GetTickCount() < end) {
            kalwintest::Pump();
            Sleep(20);
        }
    }
    ++g_drive->acted;
    g_drive->act(dialog);
}

// Runs open with the driver active; open's result. act runs once for each new dialog window.
template <class Open>
auto DriveDialog(const char* caption, Open open, std::function<void(HWND)> act)
{
    DialogDrive drive{caption, std::move(act)};
    g_drive = &drive;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveDialogTimer);
    auto result = open();
    KillTimer(nullptr, timer);
    g_drive = nullptr;
    EXPECT_GT(drive.acted, 0) << "the dialog \"" << caption << "\" never showed";
    return result;
}

inline bool CentredOnScreen(HWND dialog)
{
    RECT r;
    GetWindowRect(dialog, &r);
    const int dx = (r.left + r.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2;
    const int dy = (r.top + r.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2;
    return dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
}

}   // namespace dialogtest
