/*
 * Forwards the C entry points of dbmend to the code for repair, table adaptation, dBASE transfer
 * and record files, and carries errors between the library and its host. An ordinary export calls
 * Enter, runs one worker and passes the result through Leave. tmsysverwalt departs from this,
 * because it has to work on an error that already exists. Lookup offers the same functions by name
 * to programs that link the library in.
 */
#include "DbMendExports.h"

#include "DbaseTransfer.h"
#include "DynamicLibrary.h"
#include "ErrorHandler.h"
#include "FileManager.h"
#include "MendUi.h"
#include "TableAdaptation.h"
#include "TableRecordFile.h"
#include "TableRepair.h"
#include "TransManager.h"

#include <cstring>

namespace {
// Every export starts on the host's transaction manager with an empty error slot.
void Enter()
{
    // The order matters: clearing after the pull keeps an error fetched from the host from being
    // taken for one of this call.
    DataBase::PullHostError();
    FileManager::ClearError();
}

// Every export leaves what it failed with in the host's error slot.
template <class R>
R Leave(R result)
{
    // The worker has already run when this line is reached, since its call is the argument of
    // Leave; the error pushed is therefore the one it left.
    DataBase::PushErrorToHost();
    return result;
}

// The signatures the framework expects.
static_assert(std::is_same_v<decltype(&tmsysverwalt), Maintenance::SysVerwaltFunc>);
// Lookup casts the addresses to void*, which loses their types, so a signature that drifts from
// the framework's is caught only by these checks.
static_assert(std::is_same_v<decltype(&tmrepair), Maintenance::RepairFunc>);
static_assert(std::is_same_v<decltype(&tmrepairsv), Maintenance::RepairFunc>);
static_assert(std::is_same_v<decltype(&tmconvertversion), Maintenance::ConvertVersionFunc>);
static_assert(std::is_same_v<decltype(&tmconvertfromold), Maintenance::TableFileFunc>);
static_assert(std::is_same_v<decltype(&tmcreateindex), Maintenance::CreateIndexFunc>);
static_assert(std::is_same_v<decltype(&tmcreateindices), Maintenance::TableFileFunc>);
static_assert(std::is_same_v<decltype(&todbase), Maintenance::ToDbaseFunc>);
static_assert(std::is_same_v<decltype(&fromdbase), Maintenance::FromDbaseFunc>);
static_assert(std::is_same_v<decltype(&tabletofile), Maintenance::TableToFileFunc>);
static_assert(std::is_same_v<decltype(&readfromfile), Maintenance::ReadFromFileFunc>);
static_assert(std::is_same_v<decltype(&attachhost), Maintenance::AttachHostFunc>);
}   // namespace

extern "C" {

void attachhost(const HostLink* link)
{
    DataBase::AttachHost(link);
}

short tmsysverwalt(TransManager* tm, void* error, short kind, short number, uint8_t fileset,
                   const DataBase::FileDescription* file, short opened, short shouldBeExclusive, short isExclusive,
                   short lockedRecords)
{
    // Enter is not used here, because it would clear the error slot before the handler has seen
    // it. The slot is cleared at the end instead, once the error has been dealt with.
    DataBase::PullHostError();
    ErrorHandler::Call call;
    call.tm = tm;
    call.error = static_cast<FileManagerError*>(error);
    call.kind = kind;
    call.number = number;
    call.fileset = fileset;
    call.file = file;
    call.opened = opened;
    call.shouldBeExclusive = shouldBeExclusive;
    call.isExclusive = isExclusive;
    call.lockedRecords = lockedRecords;
    void (*callback)(const char*, void*) = nullptr;
    void* data = nullptr;
    DataBase::GetErrorCallback(&callback, &data);
    // The handler is given tmrepairsv, the repair that takes no locks of its own, and not
    // tmrepair.
    int result = ErrorHandler::Handle(call, MendUiHolder::Get(), callback, data, tmrepairsv);
    if (result == ErrorHandler::EndProgram)
        ErrorHandler::EndTheProgram();
    FileManager::ClearError();
    return short(result);
}

// Repairs under the critical section and with the net ids locked. If the ids cannot be locked
// nothing is repaired: the result is 0 and the NotAllowed error tells the reason.
short tmrepair(TransManager* tm, long fileset, long table, short version, short recordLength,
               Maintenance::LineCallback line, void* data)
{
    // Returns before Enter, so the error slot is left as it was.
    if (!tm)
        return 0;
    Enter();
    tm->tmcrit_enter();
    // Buffers and files are dropped before the repair and again after it, so that neither side
    // works on contents held from before.
    tm->deleteallbuffersandfiles();
    short result = 0;
    // The net ids are released only where they were locked, while the critical section is left on
    // both paths. A return added in between would have to do the same.
    if (tm->lockallnetids()) {
        result = TableRepair::Run(tm, fileset, table, version, line, data);
        tm->releasenetids();
        tm->deleteallbuffersandfiles();
    } else {
        FileManager::SetError(FileManagerError::NotAllowed, "other programs work with the database: no repair now");
    }
    tm->tmcrit_leave();
    return Leave(result);
}

// The same repair without the critical section or the net ids; keeping others away from the table
// is up to the caller.
short tmrepairsv(TransManager* tm, long fileset, long table, short version, short, Maintenance::LineCallback line,
                 void* data)
{
    if (!tm)
        return 0;
    Enter();
    return Leave(TableRepair::Run(tm, fileset, table, version, line, data));
}

short tmconvertversion(TransManager* tm, long fileset, const FileTMDescription* description, File* target)
{
    Enter();
    return Leave(TableAdaptation::ConvertVersion(tm, fileset, description, target));
}

short tmconvertfromold(TransManager* tm, long fileset, long table, short version, short close, File* file)
{
    Enter();
    return Leave(TableAdaptation::ConvertFromOld(tm, fileset, table, version, close, file));
}

short tmcreateindex(TransManager* tm, long fileset, long table, short version, File* data, int index, TableInfo* info)
{
    Enter();
    return Leave(TableAdaptation::CreateIndex(tm, fileset, table, version, data, index, info));
}

short tmcreateindices(TransManager* tm, long fileset, long table, short version, short close, File* data)
{
    Enter();
    return Leave(TableAdaptation::CreateIndices(tm, fileset, table, version, close, data));
}

void todbase(long fileset, long table, const char* path)
{
    Enter();
    DbaseTransfer::ToDbase(fileset, table, path);
    // There is no result to pass through Leave, so the error is pushed directly.
    DataBase::PushErrorToHost();
}

int fromdbase(long fileset, long table, const char* path)
{
    Enter();
    return Leave(DbaseTransfer::FromDbase(fileset, table, path));
}

int32_t tabletofile(Table* row, File* file)
{
    Enter();
    return Leave(TableRecordFile::TableToFile(row, file));
}

Table* readfromfile(File* file, int32_t* fileset)
{
    Enter();
    return Leave(TableRecordFile::ReadFromFile(file, fileset));
}

}   // extern "C"

namespace {
// Names are compared exactly, including case, and an unknown name gives null. A new export needs
// an entry here to be found in a build that links the library in.
void* Lookup(const char* name)
{
    struct Export {
        const char* name;
        void* address;
    };
    static const Export exports[] = {
        {"attachhost", reinterpret_cast<void*>(&attachhost)},
        {"tmsysverwalt", reinterpret_cast<void*>(&tmsysverwalt)},
        {"tmrepair", reinterpret_cast<void*>(&tmrepair)},
        {"tmrepairsv", reinterpret_cast<void*>(&tmrepairsv)},
        {"tmconvertversion", reinterpret_cast<void*>(&tmconvertversion)},
        {"tmconvertfromold", reinterpret_cast<void*>(&tmconvertfromold)},
        {"tmcreateindex", reinterpret_cast<void*>(&tmcreateindex)},
        {"tmcreateindices", reinterpret_cast<void*>(&tmcreateindices)},
        {"todbase", reinterpret_cast<void*>(&todbase)},
        {"fromdbase", reinterpret_cast<void*>(&fromdbase)},
        {"tabletofile", reinterpret_cast<void*>(&tabletofile)},
        {"readfromfile", reinterpret_cast<void*>(&readfromfile)},
    };
    for (const Export& e : exports)
        if (std::strcmp(e.name, name) == 0)
            return e.address;
    return nullptr;
}
}   // namespace

namespace DbMend {
void RegisterBuiltin()
{
    // Must have run before the framework asks for the library by this name.
    DynamicLibrary::RegisterBuiltin(MaintenanceLibrary::Name, Lookup);
}
}   // namespace DbMend
