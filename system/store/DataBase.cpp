/*
 * Holds the process's one transaction manager and its file sets, and passes database calls on to
 * them. InitTM builds the manager for the chosen mode and publishes it as TM; GetFileset then
 * finds a set by its local number or creates it on first request, while the AddLinked calls enter
 * sets that live in another folder or behind another server. Factories must be installed before
 * InitTM, because the manager is wrapped for routing there and nowhere later. Once AttachHost has
 * accepted a link, TM and the file set lookups come from the host program instead.
 */
#include "DataBase.h"

#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "LocalTransManager.h"
#include "MaintenanceLibrary.h"
#include "PlatformFile.h"
#include "RoutingTransManager.h"
#include "StoreFolder.h"
#include "StoreFormat.h"
#include "TableInfo.h"
#include "TransManager.h"

#include <atomic>
#include <map>
#include <mutex>

TransManager* DataBase::TM = nullptr;
int DataBase::UseTransManager = 0;
int DataBase::DbServerPort = 1970;
int DataBase::MaxFiles = 0;
int DataBase::MaxBuffers = 0;
int DataBase::MaxLocks = 0;
int DataBase::MaxConnections = 0;
void (*DataBase::SysVerwaltCallBackFunc)(const char*, void*) = nullptr;
void* DataBase::SysVerwaltData = nullptr;

namespace {
// Guards the file set and mode maps and changes to the manager, address and factories. The
// transaction calls do not take it, so one that waits inside the manager does not hold up a file
// set lookup.
std::recursive_mutex g_lock;
// Owns the manager that InitTM built; TM is the plain pointer callers use. After AttachHost TM
// points at the host's manager, which this copy does not own.
std::unique_ptr<TransManager> g_tm;
// Keyed by the local number. The map owns the sets, so a pointer from GetFileset is dead once its
// number is erased or attached anew.
std::map<long, std::unique_ptr<FileSet>> g_filesets;
std::map<long, int> g_modes;
std::string g_serverIp = "127.0.0.1";
DataBase::NetworkFactory g_networkFactory;
DataBase::LinkedIpFactory g_linkedIpFactory;
DataBase::RepairFunc g_repair = nullptr;
std::atomic<DataBase::ErrorHandler> g_errorHandler{nullptr};
std::atomic<DataBase::ExecFileFunc> g_execFile{nullptr};
std::atomic<DataBase::ExecInteractiveFunc> g_execInteractive{nullptr};
bool g_quiet = false;
std::atomic<const HostLink*> g_host{nullptr};
std::atomic<int> g_useErrorLibrary{0};
// The value is irrelevant: the variable's address differs in each loaded copy of the framework,
// which is how AttachHost recognises a link to itself.
const char g_identity = 0;
}   // namespace

DataBase::DataBase() = default;

// File sets go first because they were built on the data folders closed last. TM is cleared before
// the manager is destroyed, so it never points at a dead one.
DataBase::~DataBase()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_filesets.clear();
    TM = nullptr;
    g_tm.reset();
    StoreFolder::CloseAll();
}

void DataBase::SetDbServerIp(const char* address)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_serverIp = address ? address : "";
}

const char* DataBase::GetDbServerIp()
{
    return g_serverIp.c_str();
}

void DataBase::SetNetworkFactory(NetworkFactory f)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_networkFactory = std::move(f);
}

void DataBase::SetLinkedIpFactory(LinkedIpFactory f)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_linkedIpFactory = std::move(f);
}

// A second call while a manager exists returns 0 and changes nothing, not even the quiet setting.
// A failed network start leaves g_tm empty, so the call can be repeated.
int DataBase::InitTM(int start, int quiet)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!start)
        return 0;
    if (g_tm)
        return 0;
    g_quiet = quiet != 0;
    if (UseTransManager == 2) {
        if (!g_networkFactory) {
            FileManager::SetError(FileManagerError::Network, "no network transaction manager is installed");
            return FileManagerError::Network;
        }
        g_tm = g_networkFactory(g_serverIp.c_str(), DbServerPort);
        if (!g_tm) {
            // An error the factory has already put in the slot is kept; the general text only
            // fills an empty slot.
            if (!FileManager::ep)
                FileManager::SetError(FileManagerError::Network, "cannot reach the database server " + g_serverIp);
            return FileManagerError::Network;
        }
    } else {
        g_tm = std::make_unique<LocalTransManager>(UseTransManager);
    }
    // A program that attaches sets through other database servers routes each set's calls.
    if (g_linkedIpFactory)
        g_tm = std::make_unique<RoutingTransManager>(std::move(g_tm));
    // Taken after the wrapping above: a pointer to the inner manager would bypass the routing of
    // linked sets.
    TM = g_tm.get();
    if (quiet)
        FileManager::SwitchMessageLoop(0);
    return 0;
}

int DataBase::IsStarted()
{
    return TM != nullptr;
}

FileSet* DataBase::GetFileset(long number)
{
    if (const HostLink* host = g_host.load())
        return host->getFileset(number);
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    auto it = g_filesets.find(number);
    // A known set is returned before the checks for a started manager and a valid number. Attached
    // sets are found here too, so their number is not opened in the main folder.
    if (it != g_filesets.end())
        return it->second.get();
    if (!TM) {
        FileManager::SetError(FileManagerError::NotAllowed, "the database is not started (InitTM)");
        return nullptr;
    }
    if (number < 0 || number > 255) {
        FileManager::SetError(FileManagerError::InvalidArgument, "file set numbers are 0 to 255");
        return nullptr;
    }
    // Stays null with a network manager. Locally a failed open returns before anything enters the
    // map, so the next request tries again.
    StoreFolder* folder = nullptr;
    if (!TM->IsNetwork()) {
        int rc = 0;
        folder = StoreFolder::Open(FileManager::GetPath(0), FileManager::GetPath(1), rc);
        if (!folder)
            return nullptr;
    }
    // Local and remote number are the same here; an attached set can differ, for example local 7
    // for the other database's set 0.
    auto fs = std::make_unique<FileSet>(number, number, folder);
    FileSet* result = fs.get();
    g_filesets[number] = std::move(fs);
    return result;
}

int DataBase::EnterFSMode(long fileset, int mode)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_modes[fileset] = mode;
    return 0;
}

void DataBase::ThreadStart()
{
    if (TM)
        TM->ThreadStart();
    if (g_quiet)
        FileManager::SwitchMessageLoop(0);
}

void DataBase::ThreadEnd()
{
    if (TM)
        TM->ThreadEnd();
}

// Before InitTM this returns the code alone and leaves the error slot untouched.
int DataBase::beginsubtransaction(int kind, int)
{
    if (!TM)
        return FileManagerError::NotAllowed;
    return TM->beginsubtransaction(kind);
}

int DataBase::endsubtransaction(void*, int)
{
    if (!TM)
        return FileManagerError::NotAllowed;
    return TM->endsubtransaction();
}

Transaction* DataBase::begintransaction(int kind, int, int)
{
    return TM ? TM->begintransaction(kind) : nullptr;
}

void DataBase::aborttransaction(Transaction* t)
{
    if (TM)
        TM->aborttransaction(t);
}

short DataBase::endtransaction(Transaction* t)
{
    return TM ? TM->endtransaction(t) : short(FileManagerError::NotAllowed);
}

long DataBase::GetWaitingTrans(long id)
{
    return TM ? TM->GetWaitingTrans(int32_t(id)) : 0;
}

int DataBase::ms_transform(short srcType, const void* src, long srcLen, short dstType, void* dst, long dstLen)
{
    return FieldCodec::Transform(srcType, src, srcLen, dstType, dst, dstLen);
}

void DataBase::SetErrorHandler(ErrorHandler handler)
{
    g_errorHandler = handler;
}

DataBase::ErrorHandler DataBase::GetErrorHandler()
{
    if (ErrorHandler handler = g_errorHandler.load())
        return handler;
    if (!g_useErrorLibrary.load())
        return nullptr;
    // Loading the library may use the error slot, so the pending error is taken out first and put
    // back afterwards; the handler is being looked up for that error.
    std::unique_ptr<FileManagerError> kept = FileManager::TakeError();
    const MaintenanceLibrary* library = MaintenanceLibrary::Get();
    if (kept)
        FileManager::PutError(kept.release());
    return library ? library->tmsysverwalt : nullptr;
}

// Returns the previous setting. Any nonzero value is stored as 1, so after a call with 5 the next
// call returns 1.
int DataBase::UseErrorLibrary(int on)
{
    return g_useErrorLibrary.exchange(on ? 1 : 0);
}

void DataBase::SetRepairFunc(RepairFunc f)
{
    g_repair = f;
}

int DataBase::repair(long fileset, long table, short info, void* a, void* b)
{
    if (!TM) {
        FileManager::SetError(FileManagerError::NotAllowed, "the database is not started (InitTM)");
        return 0;
    }
    // An installed repair gets info unchanged and its result is returned as it is; the version
    // lookup below serves the library alone.
    if (g_repair)
        return g_repair(TM, fileset, table, info, a, b);
    FileSet* fs = GetFileset(fileset);
    if (!fs)
        return 0;
    int version = info;
    TableInfo* ti = fs->GetTableInfoV(table, version);
    // If the table has no description of the asked version, its default description is used and
    // supplies the version: asked for 3, with a default of version 5, the library is told 5.
    if (!ti) {
        ti = fs->GetTableInfo(table);
        if (!ti)
            return 0;
        version = ti->GetVersion();
    }
    const MaintenanceLibrary* library = MaintenanceLibrary::Get();
    if (!library)
        return 0;
    // The caller's a is passed as the line callback, with b behind it. Only the result 1 counts as
    // repaired; every other value becomes 0.
    return library->tmrepair(TM, fileset, table, short(version), short(ti->GetRecordLength()),
                             reinterpret_cast<Maintenance::LineCallback>(a), b) == 1
               ? 1
               : 0;
}

void DataBase::AttachHost(const HostLink* link)
{
    // A link to this same copy would make GetFileset call itself through the host. A link smaller
    // than this copy's HostLink could lack the last members, so it is ignored as well; a larger
    // one is accepted.
    if (!link || link->identity == &g_identity || link->size < int(sizeof(HostLink)))
        return;
    // The pointer is kept, not a copy, so the link must outlive its use here.
    g_host = link;
    TM = link->tm();
    FileManager::SetPathSource(link->getPath);
}

const HostLink* DataBase::GetHost()
{
    return g_host.load();
}

const void* DataBase::Identity()
{
    return &g_identity;
}

void DataBase::PullHostError()
{
    const HostLink* host = g_host.load();
    if (!host)
        return;
    // Fetched again because the host may have started or ended its manager since the attachment.
    // This happens even when an error already waits here; that error then stays, and the host's
    // remains in its own slot.
    TM = host->tm();
    if (FileManager::ep)
        return;
    if (FileManagerError* e = host->takeError())
        FileManager::PutError(e);
}

void DataBase::PushErrorToHost()
{
    const HostLink* host = g_host.load();
    if (!host || !FileManager::ep)
        return;
    // Taking the error empties this slot and release hands its ownership to the host, so it is not
    // reported twice.
    host->putError(FileManager::TakeError().release());
}

void DataBase::GetErrorCallback(void (**function)(const char*, void*), void** data)
{
    if (const HostLink* host = g_host.load()) {
        host->errorCallback(function, data);
        return;
    }
    *function = SysVerwaltCallBackFunc;
    *data = SysVerwaltData;
}

int DataBase::AddLinkedFileSet(long number, long remote, int, long, long, long, const char* directory)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // Needs a local manager, since the set is opened directly from its folder; both numbers must
    // fit 0 to 255.
    if (!TM || TM->IsNetwork() || !directory || number < 0 || number > 255 || remote < 0 || remote > 255) {
        FileManager::SetError(FileManagerError::InvalidArgument, "cannot attach that file set");
        return 0;
    }
    std::string folderOfSet = FileManager::JoinPath(directory, StoreFormat::FilesetFolderName(int(remote)));
    if (!PlatformFile::Exists(folderOfSet) || !PlatformFile::Exists(FileManager::JoinPath(directory, "dblog.log"))) {
        FileManager::SetError(FileManagerError::FileMissing, std::string("no database in ") + directory);
        return 0;
    }
    int rc = 0;
    // Data and index files are both looked for in the one directory, unlike the main database with
    // its two paths.
    StoreFolder* folder = StoreFolder::Open(directory, directory, rc);
    if (!folder)
        return 0;
    // Replaces and destroys an earlier set of this number. It comes after the open, so a failed
    // attachment leaves the earlier set in place.
    g_filesets[number] = std::make_unique<FileSet>(number, remote, folder);
    if (auto* router = dynamic_cast<RoutingTransManager*>(g_tm.get()))
        router->Detach(number);   // a set of this number attached through a server before
    return 1;
}

int DataBase::AddLinkedIpFileSet(long number, long remote, const char* address, int port, long, long)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // The cast gives null unless a linked factory was present when InitTM ran; installing one
    // afterwards is not enough.
    auto* router = dynamic_cast<RoutingTransManager*>(g_tm.get());
    if (!g_linkedIpFactory || !router) {
        FileManager::SetError(FileManagerError::Network, "no network client for other database servers is installed");
        return 0;
    }
    if (!address || number < 0 || number > 255 || remote < 0 || remote > 255 || port <= 0 || port > 65535) {
        FileManager::SetError(FileManagerError::InvalidArgument, "cannot attach that file set");
        return 0;
    }
    // The number's previous set goes first (with its connections).
    g_filesets.erase(number);
    router->Detach(number);
    // The old set is already gone here, so a factory that returns null leaves the number without a
    // set.
    std::unique_ptr<LinkedTransManager> tm = g_linkedIpFactory(number, remote, address, port);
    if (!tm)
        return 0;
    // The route is in place before the file set is entered. The set gets no folder, as its data is
    // reached through the server.
    router->Attach(number, std::move(tm));
    g_filesets[number] = std::make_unique<FileSet>(number, remote, nullptr);
    return 1;
}

// A number without a set is simply not found in the map. After removal GetFileset treats the
// number as new and opens the main database's set.
void DataBase::RemovedLinkedFileSet(long number)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_filesets.erase(number);
    if (auto* router = dynamic_cast<RoutingTransManager*>(g_tm.get()))
        router->Detach(number);
}

void DataBase::SetScriptHooks(ExecFileFunc file, ExecInteractiveFunc interactive)
{
    g_execFile = file;
    g_execInteractive = interactive;
}

int DataBase::execfile(const char* file, void* a, void* b, void* c, void* d, void* e)
{
    // Loaded once, so the function tested is the one called even if the hooks change meanwhile.
    ExecFileFunc f = g_execFile.load();
    if (!f) {
        FileManager::SetError(FileManagerError::NotAllowed, "no script engine is installed");
        return -1;
    }
    return f(file, a, b, c, d, e);
}

int DataBase::execinteraktiv()
{
    ExecInteractiveFunc f = g_execInteractive.load();
    if (!f) {
        FileManager::SetError(FileManagerError::NotAllowed, "no script engine is installed");
        return -1;
    }
    return f();
}

void DataBase::SetLockTimeout(int milliseconds)
{
    StoreFolder::SetLockTimeout(milliseconds);
}

void DataBase::SetCacheSize(long bytes)
{
    // Values below 1 MB are raised to it: 500000 becomes 1048576, and so does a negative number.
    StoreFolder::SetCacheBytes(size_t(bytes < (1 << 20) ? (1 << 20) : bytes));
}

void DataBase::SetTransactionMemory(long bytes)
{
    // A negative value becomes 0 before the conversion, as size_t would turn it into a huge limit.
    StoreFolder::SetTransactionMemory(size_t(bytes < 0 ? 0 : bytes));
}
