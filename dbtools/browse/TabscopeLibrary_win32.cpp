/*
 * Loads the inspection library once, looks up its exports and runs its command window. LoadFrom
 * works under a lock: it opens the library, finds the functions, hands over g_host and only then
 * publishes g_exports, so a caller gets a complete table or null with a reason. Calls back from
 * the library arrive at FrameworkHost, which passes them on to the program's own managers and
 * database. RunCommandWindow loads first, then joins window, context and parser and pumps messages
 * until the loop ends.
 */
#include "TabscopeLibrary.h"

#include "ConsoleContext.h"
#include "DBWorkFenster.h"
#include "StoreBrowseRecords.h"
#include "TabscopeHost.h"

#include "ApplicationManager.h"
#include "DBParser.h"
#include "DataBase.h"
#include "EvalContextFunc.h"
#include "FileManager.h"
#include "FileSet.h"
#include "IOContext.h"
#include "MemVerwalt.h"

#include <windows.h>

#include <mutex>

namespace {

constexpr const char* kLibrary = "tabscope.dll";
constexpr int kSlot = 2;

// The program's state as the library sees it.
class FrameworkHost : public TabscopeHost {
public:
    void* CreateWindowAppl(const char* className, const char* title, unsigned long style, int x, int y, int width,
                           int height, void* menu, void* instance, void* param, const void* buttons,
                           int buttonCount) override
    {
        return ApplicationManager::CreateWindowAppl(className, title, style, x, y, width, height, HMENU(menu),
                                                    HINSTANCE(instance), param, nullptr,
                                                    static_cast<const TBBUTTON*>(buttons), buttonCount, 0);
    }
    int DestroyWindowAppl(void* window) override { return ApplicationManager::DestroyWindowAppl(HWND(window)); }
    intptr_t DefWindowProcAppl(void* window, unsigned message, uintptr_t wParam, intptr_t lParam) override
    {
        return ApplicationManager::DefWindowProcAppl(HWND(window), message, wParam, lParam);
    }
    int AMTranslateMessage(void* message) override
    {
        return ApplicationManager::AMTranslateMessage(static_cast<MSG*>(message));
    }
    void* GetSystemDll() override { return ApplicationManager::GetSystemDll(); }
    int opendll(const char* name, int slot, int count) override { return MemVerwalt::opendll(name, slot, count); }
    int closedll(int slot) override { return MemVerwalt::closedll(slot); }
    int SwitchMessageLoop(int on) override { return FileManager::SwitchMessageLoop(on); }
    void idle() override { FileManager::idle(); }
    bool GetTableLayout(long fileset, long table, TableLayout& layout) override
    {
        FileSet* fs = DataBase::GetFileset(fileset);
        // fs is tested first, so ReadTableLayout is not called with a null file set.
        bool found = fs && ReadTableLayout(fs, table, layout);
        // The result is already in found, so the library learns of a missing table from the return
        // value alone.
        FileManager::ClearError();
        return found;
    }
    BrowseRecords* OpenRecords(long fileset, Select* selection, long table) override
    {
        FileSet* fs = DataBase::GetFileset(fileset);
        FileManager::ClearError();
        if (!fs)
            return nullptr;
        auto* records = new StoreBrowseRecords(fs, selection, table);
        if (!records->IsValid()) {   // no window over a table the file set does not describe
            // The records object holds its use of the selection until it is deleted, so it has to
            // let go first. The caller gets null here and no object that could hold the selection
            // for it.
            records->LetGoOfSelection();
            delete records;
            return nullptr;
        }
        return records;
    }
};

// The library keeps this object's address after setHost, so it needs static lifetime.
FrameworkHost g_host;
std::mutex g_lock;
bool g_loaded = false;
// Written once, under g_lock, before g_loaded turns true, and not changed afterwards. That is why
// the pointer returned by Load stays valid and the browse callbacks can read it without the lock.
TabscopeLibrary::Exports g_exports;

template <typename F>
bool Find(HMODULE module, const char* name, F& function, std::string& error)
{
    // F comes from the variable that receives the export. GetProcAddress knows no signatures, so
    // the members of Exports must match the library's declarations exactly; a mismatch would show
    // only at the call.
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!function)
        error = std::string("The library has no export ") + name + ".";
    return function != nullptr;
}

}   // namespace

namespace TabscopeLibrary {

const Exports* Load(std::string& error)
{
    return LoadFrom(kLibrary, error);
}

const Exports* LoadFrom(const char* library, std::string& error)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // After one successful load the name no longer matters: a call with another library name gets
    // the same exports.
    if (g_loaded)
        return &g_exports;
    if (MemVerwalt::opendll(library, kSlot, 1) != 0) {
        error = std::string("The library ") + library + " could not be loaded (Windows error " +
                std::to_string(GetLastError()) + ").";
        return nullptr;
    }
    // GetModuleHandleA adds no reference of its own. The library is held by the use that opendll
    // took in kSlot, which closedll gives back on failure.
    HMODULE module = GetModuleHandleA(library);
    void (*setHost)(TabscopeHost*) = nullptr;
    Exports found = {};
    // The chain stops at the first missing export, so error names that one. The pointers gather in
    // the local found, which leaves g_exports untouched when a later lookup fails.
    bool ok = module && Find(module, "SetTabscopeHost", setHost, error) &&
              Find(module, "createdbworkwindow", found.createdbworkwindow, error) &&
              Find(module, "Interactive", found.Interactive, error) &&
              Find(module, "SetDebugEc", found.SetDebugEc, error) &&
              Find(module, "ShowTableInfo", found.ShowTableInfo, error) && Find(module, "list", found.list, error) &&
              Find(module, "browsewindow", found.browsewindow, error) &&
              Find(module, "browsewindowmouse", found.browsewindowmouse, error) &&
              Find(module, "browsedbfwindow", found.browsedbfwindow, error);
    if (!ok) {
        // Find has already written its text for a missing export; an error that is still empty
        // means that module was null.
        if (error.empty())
            error = std::string("The library ") + library + " could not be loaded.";
        MemVerwalt::closedll(kSlot);
        return nullptr;
    }
    // The host goes in before the exports are handed out, because the library's functions reach
    // the frame and the database through it.
    setHost(&g_host);
    g_exports = found;
    g_loaded = true;   // the use taken here keeps the library for the rest of the process
    return &g_exports;
}

int RunCommandWindow(const std::string& commandLine, std::string& error)
{
    const Exports* library = Load(error);
    if (!library)
        return -1;
    // The second 1 is quitOnDestroy. The message loop below ends on the quit message, so without
    // it closing the window would leave the loop waiting.
    DBWorkFenster* window = library->createdbworkwindow(1, 1);
    if (!window) {
        error = "The command window could not be made.";
        return -1;
    }
    ConsoleContext::Library functions;
    functions.showTableInfo = library->ShowTableInfo;
    functions.list = library->list;
    // The lambdas capture nothing and call through g_exports, which outlives this function.
    functions.browse = [](long fileset, long table) {
        return g_exports.browsewindow(nullptr, fileset, nullptr, table) != nullptr;
    };
    functions.browseDbf = [](const char* path) { return g_exports.browsedbfwindow(path) != nullptr; };
    auto* context = new ConsoleContext(commandLine.c_str(), functions);
    auto* parser = new DBParser(context);
    context->SetIOContext(static_cast<IOContext*>(window));
    context->SetInteractive(1);
    library->SetDebugEc(window, context, parser);
    if (!library->Interactive(window, context, parser)) {
        // The context loses its pointer to the window before anything is deleted. The parser then
        // goes before the context it was made with, and the window last.
        context->SetIOContext(nullptr);
        delete parser;
        delete context;
        delete static_cast<IOContext*>(window);
        error = "The command window could not be opened.";
        return -1;
    }
    MSG msg;
    // GetMessageA answers 0 for the quit message and -1 for an error; comparing with > 0 ends the
    // loop on both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // A message that the frame has taken must not be dispatched a second time.
        if (!ApplicationManager::AMTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return 0;
}

}   // namespace TabscopeLibrary
