#pragma once
// TabscopeHost: what the program that loads the inspection library lends it.
//
// tabscope.dll carries its own copy of the framework's code but none of the program's state:
// the database (transaction manager, file sets), the main window with its MDI client, the
// loaded libraries and the message pump belong to the program. Every use of that state goes
// through this interface, which the framework's loader (TabscopeLibrary) hands to the library
// right after loading it (the export SetTabscopeHost). Objects the program passes in — script
// contexts and parsers, selections — are used directly: their operations keep no state
// outside the objects (the script engine has none; a selection is read through
// BrowseRecords, which the program makes).
//
// Window handles, messages and the like are passed as void* and integers, so that the header
// stays free of <windows.h>; the library's Win32 code casts them.
#include <cstdint>

class BrowseRecords;
class Select;
struct TableLayout;

class TabscopeHost {
public:
    virtual ~TabscopeHost() = default;

    // ---- the program's frame (ApplicationManager)
    virtual void* CreateWindowAppl(const char* className, const char* title, unsigned long style, int x, int y,
                                   int width, int height, void* menu, void* instance, void* param, const void* buttons,
                                   int buttonCount) = 0;
    virtual int DestroyWindowAppl(void* window) = 0;
    virtual intptr_t DefWindowProcAppl(void* window, unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
    // Nonzero when the frame took the message (MSG*).
    virtual int AMTranslateMessage(void* message) = 0;
    // The module that holds the framework's code (the program).
    virtual void* GetSystemDll() = 0;

    // ---- libraries and message pumping (MemVerwalt, FileManager)
    virtual int opendll(const char* name, int slot, int count) = 0;
    virtual int closedll(int slot) = 0;
    virtual int SwitchMessageLoop(int on) = 0;
    virtual void idle() = 0;

    // ---- the database
    // The layout of a table of a file set; false when it is not described.
    virtual bool GetTableLayout(long fileset, long table, TableLayout& layout) = 0;
    // The records of a table or of a selection (whose use it holds until it is deleted); null
    // when the file set cannot be had or does not describe the table. The caller deletes it.
    virtual BrowseRecords* OpenRecords(long fileset, Select* selection, long table) = 0;
};
