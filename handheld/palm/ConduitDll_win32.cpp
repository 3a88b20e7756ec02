// TidoraConDateI.dll: the library entry point and the two exports the HotSync manager calls.
#include "ConduitEntry.h"
#include "ConduitFramework.h"
#include "ConduitModule_win32.h"
#include "ConduitSession.h"
#include "ConduitTexts.h"
#include "OmbraKalender.h"
#include "PalmConduitApi.h"

namespace {

HINSTANCE g_instance = nullptr;

std::string LoadText(int id)
{
    char text[1000];
    int n = LoadStringA(g_instance, UINT(id), text, sizeof text);
    return n > 0 ? std::string(text, size_t(n)) : std::string();
}

}   // namespace

HINSTANCE ConduitModule::Instance()
{
    return g_instance;
}

void ConduitModule::SetInstance(HINSTANCE instance)
{
    g_instance = instance;
    SetConduitTextLoader(instance ? &LoadText : nullptr);
}

std::string ConduitModule::IniPath()
{
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(g_instance, path, MAX_PATH);
    std::string folder(path, n < MAX_PATH ? n : 0);
    size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    return folder + "\\qu.ini";
}

// The framework runs threads of its own (the data store's), whose code lies in this library.
// Each export ends the framework before it returns, where the store's threads can still be
// waited for; ended from the library's detach instead, the wait would happen under the loader's
// lock, which those threads need to end, and the HotSync manager would hang. From the first call
// on, the library stays loaded until the process ends, so that no thread that outlives a call
// (the store's block reserve) loses its code to a FreeLibrary.
namespace {

ConduitFramework* StartFramework()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&StartFramework), &self);
    return ConduitFramework::Get(ConduitModule::IniPath());
}

}   // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        ConduitModule::SetInstance(instance);
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        if (!reserved)
            ConduitFramework::Exit();
        ConduitModule::SetInstance(nullptr);
    }
    return TRUE;
}

extern "C" long OpenConduit(PalmProgressCallback, PalmSyncProperties* properties)
{
    if (!StartFramework())
        return ConduitNoFramework;
    long result = ConduitOpen(ConduitModule::IniPath(), properties);
    ConduitFramework::Exit();
    return result;
}

extern "C" long CfgConduit(long, void*, unsigned long*, unsigned long*)
{
    ConduitFramework* framework = StartFramework();
    if (!framework)
        return 0;
    {
        OmbraKalender engine(30);
        if (engine.IsReady()) {
            ConduitConfig config = ConduitConfig::Load(engine, framework->GetPlatz());
            RunConduitDialog(config);
        }
    }
    ConduitFramework::Exit();
    return 0;
}
