// tabscope.dll: its entry point, the program's host, and the exported functions.
#include "BrowseWin.h"
#include "BrowseWinDbf.h"
#include "DBWorkFenster.h"
#include "TabscopeModule.h"
#include "TabscopeResources.h"

#include "BrowseRecords.h"
#include "TableLayout.h"
#include "TableListing.h"

#include "EvalContext.h"

#include <commctrl.h>

#include <new>

namespace {

HINSTANCE g_module = nullptr;

// The host until the program hands in its own: no frame, no database.
class NoHost : public TabscopeHost {
public:
    void* CreateWindowAppl(const char*, const char*, unsigned long, int, int, int, int, void*, void*, void*,
                           const void*, int) override
    {
        return nullptr;
    }
    // Without a frame the window calls go straight to Win32. DestroyWindow reports success as
    // nonzero, which is turned into 0 here, and failure into -1.
    int DestroyWindowAppl(void* window) override { return DestroyWindow(HWND(window)) ? 0 : -1; }
    intptr_t DefWindowProcAppl(void* window, unsigned message, uintptr_t wParam, intptr_t lParam) override
    {
        return DefWindowProcA(HWND(window), message, wParam, lParam);
    }
    // 0 means not taken, so RunMessagesUntil translates and dispatches the message itself.
    int AMTranslateMessage(void*) override { return 0; }
    void* GetSystemDll() override { return GetModuleHandleA(nullptr); }
    int opendll(const char*, int, int) override { return 0; }
    int closedll(int) override { return 0; }
    int SwitchMessageLoop(int) override { return 0; }
    void idle() override {}
    bool GetTableLayout(long, long, TableLayout&) override { return false; }
    BrowseRecords* OpenRecords(long, Select*, long) override { return nullptr; }
};

NoHost g_noHost;
// Points at g_noHost from the start, so Host() can dereference it without a null check.
TabscopeHost* g_host = &g_noHost;

// The record that CreationParam reads through a raw pointer. Order and types of the fields must
// match what the creating side fills in; size lets a reader check that before it uses param.
struct CreateRecord {
    DWORD size;
    void* param;
    void* condStore;
};

// Gives ListRecords the plain function pointer it takes. The host is looked up on each call, so a
// host set in the meantime is the one that is used.
void IdleThroughHost()
{
    tabscope::Host().idle();
}

}   // namespace

namespace tabscope {

HINSTANCE Module()
{
    return g_module;
}
void SetModule(HINSTANCE module)
{
    g_module = module;
}
TabscopeHost& Host()
{
    return *g_host;
}
void SetHost(TabscopeHost* host)
{
    g_host = host ? host : &g_noHost;
}

void Note(HWND owner, const char* text, const char* caption)
{
    MessageBoxA(owner, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

// Follows three links: the lParam to the CREATESTRUCTA, its lpCreateParams to the
// MDICREATESTRUCTA, and that one's lParam to the CreateRecord. This holds only for windows created
// as MDI children, since for others lpCreateParams is whatever the creator passed.
void* CreationParam(LPARAM ncCreateLParam)
{
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(ncCreateLParam);
    if (!cs || !cs->lpCreateParams)
        return nullptr;
    auto* mcs = static_cast<MDICREATESTRUCTA*>(cs->lpCreateParams);
    auto* record = reinterpret_cast<CreateRecord*>(mcs->lParam);
    // A size that differs means that lParam leads to some other structure, so its param is not
    // read.
    if (!record || record->size != sizeof(CreateRecord))
        return nullptr;
    return record->param;
}

}   // namespace tabscope

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        tabscope::SetModule(instance);
        // DllMain does nothing on thread attach or detach, so Windows need not call it for them.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" {

// Has to come before the functions that need the frame or the database. Until then NoHost answers
// them: ShowTableInfo, for example, writes that the table is not described.
TABSCOPE_API void SetTabscopeHost(TabscopeHost* host)
{
    tabscope::SetHost(host);
}

TABSCOPE_API DBWorkFenster* createdbworkwindow(unsigned char interactiveAllowed, unsigned char quitOnDestroy)
{
    // A failed allocation gives null, which RunCommandWindow tests for. nothrow covers the
    // allocation alone, not exceptions from the constructor.
    return new (std::nothrow)
        DBWorkFenster(tabscope::Module(), IDI_DBWORK, IDM_DBWORK, interactiveAllowed, quitOnDestroy);
}

TABSCOPE_API int Interactive(DBWorkFenster* window, EvalContext* context, DBParser* parser)
{
    // For a null window the answer is 0, which RunCommandWindow treats as a window that could not
    // be opened.
    return window ? window->Interactive(context, parser) : 0;
}

TABSCOPE_API void SetDebugEc(DBWorkFenster* window, EvalContext* context, DBParser* parser)
{
    if (window)
        window->SetDebugEc(context, parser);
}

TABSCOPE_API void ShowTableInfo(long fileset, long table, EvalContext* context)
{
    if (!context)
        return;
    TableLayout layout;
    std::string text =
        tabscope::Host().GetTableLayout(fileset, table, layout)
            ? TableInfoText(fileset, layout)
            : "Fileset " + std::to_string(fileset) + " Table " + std::to_string(table) + " is not described\n";
    size_t begin = 0;
    while (begin < text.size()) {   // line by line
        size_t end = text.find('\n', begin);
        // Each piece keeps its line break, and a last line without one runs to the end of the
        // text: "a\nb" goes out as "a\n" and "b".
        end = end == std::string::npos ? text.size() : end + 1;
        context->Output(text.substr(begin, end - begin));
        begin = end;
    }
}

TABSCOPE_API void list(long first, long end, EvalContext* context)
{
    if (context)
        ListRecords(first, end, *context, &IdleThroughHost);
}

TABSCOPE_API BrowseWin* browsewindowmouse(HWND notify, long fileset, Select* selection, long table, long message,
                                          long param)
{
    return BrowseWin::Open(notify, fileset, selection, table, message, param);
}

TABSCOPE_API BrowseWin* browsewindow(HWND notify, long fileset, Select* selection, long table)
{
    // The same as browsewindowmouse with message and param both 0.
    return BrowseWin::Open(notify, fileset, selection, table, 0, 0);
}

TABSCOPE_API BrowseWinDbf* browsedbfwindow(const char* path)
{
    return BrowseWinDbf::Open(path);
}

}   // extern "C"
