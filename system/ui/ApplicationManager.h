#pragma once
// ApplicationManager: the application frame of a desktop program. One per process.
//
// The main window (class "QuillaMain", title the program name) holds an MDI client ("MDIClient"),
// a toolbar and a status bar of three parts (0 messages, 1 date, 2 time). Program windows made
// with CreateWindowAppl become MDI children of the client (or top-level windows while no main
// window exists). Each child may bring a menu and a toolbar button table: while it is the
// active child the main window shows its menu and, after the buttons of the program's toolbar
// objects (AppObjectToolbar), its buttons. The toolbar asks the active child for tooltip texts
// with message 2027 (wParam button id, lParam NMTTDISPINFOA*) and reports a pressed button with
// 2028 (wParam button id). Menu commands that the frame does not own go to the active child
// as WM_COMMAND, and so does WM_INITMENUPOPUP for a popup of the child's menu (wParam and
// lParam as the frame got them: lParam's low word is the place in the bar, counted with the
// system menu that a maximised child puts first). Closing the main window closes every child (a child that stays open keeps the
// main window open) and ends the message loop (WM_QUIT).
//
// Creation record: CreateWindowAppl passes an MDICREATESTRUCTA whose lParam points to a
// CreateRecord; its second member is the window object (GetCreateParam reads it at
// WM_NCCREATE).
//
// Framework message 2045 to a child (wParam count, lParam pairs of command id and image index)
// styles the child's menu with the image strip; DefWindowProcAppl handles it.
//
// Menu styling (SetMenuNewStyle and its clean-up calls) puts the strip's pictures beside menu
// items; menus work without it.
//
// All of this runs on the thread that built the main window. AMTranslateMessage may be called
// from any thread that pumps messages (it serves modeless dialogs there).
#include <windows.h>
#include <commctrl.h>

#include <string>

class AMInst;
class AppObjectToolbar;

class ApplicationManager {
public:
    ApplicationManager(const char* programName, int iconId, HINSTANCE instance = nullptr);
    ~ApplicationManager();
    ApplicationManager(const ApplicationManager&) = delete;
    ApplicationManager& operator=(const ApplicationManager&) = delete;

    // Process-wide handles (null while they do not exist).
    static HWND mainwin;
    static HWND mdiwin;
    static HWND toolwin;
    static HWND statuswin;
    static AMInst* aminst;
    static ApplicationManager* GetInstance();

    static void SetAMInst(AMInst* instance);
    // Takes ownership of the toolbar object; its entries appear in the main window.
    ApplicationManager& operator<<(AppObjectToolbar* toolbar);

    void AboutDlgVersionString(const char* format);   // "%s" gets the build date
    void AboutDlgIcon(int iconId);
    void AboutDlgInstance(HINSTANCE instance);
    void AboutDlgResource(int dialogId);
    // Shows the about box: the program's dialog resource with the version text in control 100
    // and the icon in control 101 when present; a message box when the resource is missing.
    void ShowAbout();

    // Builds and shows the main window with its MDI client, toolbar and status bar. 0, or -1
    // when a window could not be made.
    int BuildMainTools();

    // Non-zero when the framework handled the message (Control + key of a toolbar entry,
    // the MDI system keys, keyboard of a modeless dialog); the caller then neither translates
    // nor dispatches it.
    static int AMTranslateMessage(MSG* message);
    // Takes every message waiting for the calling thread (AMTranslateMessage first, else
    // TranslateMessage and DispatchMessage); a WM_QUIT is left for the thread's own loop.
    static void PumpWaitingMessages();

    struct CreateRecord {
        DWORD size;
        void* param;
        void* condStore;
    };
    static HWND CreateWindowAppl(const char* className, const char* title, DWORD style, int x, int y, int width,
                                 int height, HMENU menu, HINSTANCE instance, void* param, void* condStore,
                                 const TBBUTTON* buttons, int buttonCount, int flags);
    static int DestroyWindowAppl(HWND window);
    static LRESULT DefWindowProcAppl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Show command 3 (maximise) and 9 (restore) of an MDI child go through the MDI client.
    static int ShowWindow(HWND window, int command);
    static void* GetCreateParam(LPARAM ncCreateLParam);
    static INT_PTR CALLBACK amwin_dialogfunc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Message box owned by the main window: title, first and second text (one line each), icon
    // flags (16 = stop). Returns the message box's answer.
    static int SysMeldungIcon(const char* title, const char* text1, const char* text2, int icon);
    // The module that holds the framework's code.
    static HINSTANCE GetSystemDll();

    static void SetMenuNewStyle(HMENU menu, const int* pairs, int count = -1);
    static void CleanupMenuNewStyle(HMENU menu);
    static void CleanupMenuItemNewStyle(HMENU menu, int position);
    static void SetMenuItemNewStyle(HMENU menu, int position);

    // Writes a status bar part when the text differs from what it shows. 0, -1 without bar.
    static int SetStatusText(int part, const char* text);
    static std::string GetStatusText(int part);

    HINSTANCE GetProgramInstance() const;
    const char* GetProgramName() const;

    // Framework commands of the main window's own menu and toolbar.
    enum : int {
        kCmdExit = 0xE100,
        kCmdCascade,
        kCmdTile,
        kCmdArrange,
        kCmdAbout = 10000,         // also the "About" item of the programs' own menus
        kCmdEntryFirst = 0xE200,   // toolbar entries: kCmdEntryFirst + number
        kFirstChildId = 0xFF00,    // MDI window list
    };

    // The frame's private state (used by the framework's own source files).
    struct Impl;
    Impl* GetImpl() const { return m_impl; }

private:
    Impl* m_impl;
};

HINSTANCE GetSystemDll();
