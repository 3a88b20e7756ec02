#pragma once
// Private state of ApplicationManager, shared by its source files. Win32 only.
#include "ApplicationManager.h"

#include "AppObjectToolbar.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct ApplicationManager::Impl {
    struct Child {
        HMENU menu = nullptr;
        std::vector<TBBUTTON> buttons;
    };

    std::string programName;
    int iconId = 0;
    HINSTANCE instance = nullptr;
    std::vector<std::unique_ptr<AppObjectToolbar>> toolbars;
    std::map<HWND, Child> children;
    HMENU frameMenu = nullptr;
    HMENU frameWindowMenu = nullptr;
    HWND toolbarOwner = reinterpret_cast<HWND>(-1);
    std::string aboutFormat;
    int aboutIcon = 0;
    HINSTANCE aboutInstance = nullptr;
    int aboutResource = 0;
    bool destroying = false;   // the destructor takes the main window down: no WM_QUIT

    // The toolbar entry of a framework command number, or null.
    const AppToolbarEntry* EntryOf(int number, const AppObjectToolbar** owner = nullptr) const;
    int EntryCount() const;
    // Shows the active child's menu and toolbar buttons (or the frame's own).
    void RefreshFrame();
    void RebuildToolbar(HWND active);
    HWND ActiveChild() const;
};

namespace appframe {
constexpr UINT kMsgTooltip = 2027;
constexpr UINT kMsgButton = 2028;
constexpr UINT kMsgMenuImages = 2045;
constexpr UINT kMsgRefreshFrame = WM_APP + 0x51;
// Pumps the calling thread's waiting messages once (FileManager's message pump).
void PumpWaitingMessages();
}   // namespace appframe
