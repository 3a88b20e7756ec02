/*
 * Finds the maintenance exports by name and keeps them in one process-wide table of function
 * pointers behind a mutex. Get calls Load until one call succeeds and from then on returns the
 * same table. Load fills a local table first and publishes it after every export was found and the
 * host link was attached. The Host functions at the end are the targets of that link and forward
 * to DataBase, FileManager and FileTM.
 */
#include "MaintenanceLibrary.h"

#include "DynamicLibrary.h"
#include "FileManager.h"
#include "FileTM.h"

#include <mutex>

namespace {
std::mutex g_lock;
MaintenanceLibrary g_library;
bool g_loaded = false;

// Keeps just the first name that was not found, so the error names the earliest gap in the order
// of the Resolve calls.
template <class F>
bool Resolve(void* handle, const char* name, F& out, std::string& missing)
{
    out = reinterpret_cast<F>(DynamicLibrary::Symbol(handle, name));
    if (!out && missing.empty())
        missing = name;
    return out != nullptr;
}
}   // namespace

const MaintenanceLibrary* MaintenanceLibrary::Get()
{
    // Held during the whole load, so two threads cannot both load. A failure leaves g_loaded
    // false, and the next call tries again.
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_loaded)
        return &g_library;
    if (!Load(Name, g_library))
        return nullptr;
    g_loaded = true;
    return &g_library;
}

bool MaintenanceLibrary::Load(const char* name, MaintenanceLibrary& out)
{
    void* handle = DynamicLibrary::Load(name);
    if (!handle) {
        FileManager::SetError(FileManagerError::FileMissing,
                              std::string("the maintenance library ") + name + " cannot be loaded");
        return false;
    }
    MaintenanceLibrary lib;
    Maintenance::AttachHostFunc attach = nullptr;
    std::string missing;
    Resolve(handle, "attachhost", attach, missing);
    Resolve(handle, "tmsysverwalt", lib.tmsysverwalt, missing);
    Resolve(handle, "tmrepair", lib.tmrepair, missing);
    Resolve(handle, "tmrepairsv", lib.tmrepairsv, missing);
    Resolve(handle, "tmconvertversion", lib.tmconvertversion, missing);
    Resolve(handle, "tmconvertfromold", lib.tmconvertfromold, missing);
    Resolve(handle, "tmcreateindex", lib.tmcreateindex, missing);
    Resolve(handle, "tmcreateindices", lib.tmcreateindices, missing);
    Resolve(handle, "todbase", lib.todbase, missing);
    Resolve(handle, "fromdbase", lib.fromdbase, missing);
    Resolve(handle, "tabletofile", lib.tabletofile, missing);
    Resolve(handle, "readfromfile", lib.readfromfile, missing);
    if (!missing.empty()) {
        DynamicLibrary::Unload(handle);
        FileManager::SetError(FileManagerError::Foreign,
                              std::string("the maintenance library ") + name + " has no export " + missing);
        return false;
    }
    // Attached before out is filled, so no caller reaches an export of a library that still lacks
    // its link.
    attach(LinkOfThisProgram());
    out = lib;
    return true;
}

namespace {
TransManager* HostTM()
{
    return DataBase::TM;
}
FileSet* HostFileset(long number)
{
    return DataBase::GetFileset(number);
}
std::string HostPath(int kind)
{
    return FileManager::GetPath(kind);
}
int HostStepAside(const char* data, const char* index)
{
    return FileTM::StepAside(data, index);
}
void HostReadAnew(const char* data)
{
    FileTM::ReadAnew(data);
}
void HostErrorCallback(void (**function)(const char*, void*), void** data)
{
    *function = DataBase::SysVerwaltCallBackFunc;
    *data = DataBase::SysVerwaltData;
}
void HostPutError(FileManagerError* error)
{
    FileManager::PutError(error);
}
FileManagerError* HostTakeError()
{
    // Ownership leaves as a raw pointer: the taker has to delete the error.
    return FileManager::TakeError().release();
}
}   // namespace

const HostLink* MaintenanceLibrary::LinkOfThisProgram()
{
    // Built once, on the first call; being static, its address stays valid for the library to
    // keep.
    static const HostLink link = [] {
        HostLink l;
        l.identity = DataBase::Identity();
        l.tm = HostTM;
        l.getFileset = HostFileset;
        l.getPath = HostPath;
        l.beforeDirectChange = HostStepAside;
        l.afterDirectChange = HostReadAnew;
        l.errorCallback = HostErrorCallback;
        l.putError = HostPutError;
        l.takeError = HostTakeError;
        return l;
    }();
    return &link;
}
