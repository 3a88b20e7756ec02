#pragma once
// TabscopeLibrary: how the framework reaches the inspection library tabscope.dll (Windows).
//
// Load loads the library by name into slot 2 of the memory manager (MemVerwalt::opendll
// with "tabscope.dll"), where it stays for the rest of the process, looks up its exports
// and hands it the program's host (the frame, the memory manager's libraries, the message
// pump and the database, see TabscopeHost.h). A missing library or export is an error with
// a text that names it; nothing is called then.
//
// RunCommandWindow is the interactive script console of /I: the command window with a new
// console context (ConsoleContext: full rights, since the local user types the lines, and the
// library's functions showtableinfo, usetable, list, browse, browsedbf) and its parser, which
// are also the debugger's; it returns when the window closes (its quit message ends the loop).
#include <string>

class DBWorkFenster;
class DBParser;
class EvalContext;
class Select;
class BrowseWin;
class BrowseWinDbf;
struct HWND__;

namespace TabscopeLibrary {

struct Exports {
    DBWorkFenster* (*createdbworkwindow)(unsigned char interactiveAllowed, unsigned char quitOnDestroy);
    int (*Interactive)(DBWorkFenster* window, EvalContext* context, DBParser* parser);
    void (*SetDebugEc)(DBWorkFenster* window, EvalContext* context, DBParser* parser);
    void (*ShowTableInfo)(long fileset, long table, EvalContext* context);
    void (*list)(long first, long end, EvalContext* context);
    BrowseWin* (*browsewindow)(HWND__* notify, long fileset, Select* selection, long table);
    BrowseWin* (*browsewindowmouse)(HWND__* notify, long fileset, Select* selection, long table, long message,
                                    long param);
    BrowseWinDbf* (*browsedbfwindow)(const char* path);
};

// The exports, or null with the reason in error.
const Exports* Load(std::string& error);
// The same for a library of another name (tests of a missing library).
const Exports* LoadFrom(const char* library, std::string& error);

// 0 when the console ran and was closed; -1 with the reason in error when the library or
// its window could not be had.
int RunCommandWindow(const std::string& commandLine, std::string& error);

}   // namespace TabscopeLibrary
