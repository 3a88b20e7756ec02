#pragma once
// MaintenanceLibrary: the database maintenance library "dbmend.dll" as the framework loads it
// by name: its exports, what each takes, and the link through which the library works on this
// program's database.
//
// The framework loads the library on first need (DataBase::repair, the database error hook,
// the conversion and index entries) and keeps it loaded for the rest of the process. A library
// that cannot be found, or that lacks one of the exports, leaves a clear error in the error
// slot ("the maintenance library dbmend.dll cannot be loaded") and Get answers null.
//
// The library carries its own copy of the framework (the Windows build links every module
// statically). Its copy must not keep a second database of its own: right after loading, the
// framework hands it a HostLink, and the library's copy then answers the process-wide state
// (the transaction manager, the file sets, the paths, the data store's stepping aside for a
// direct change of its files, the error callback) from this program's framework. Errors cross
// in both directions through the link (DataBase::PullHostError, DataBase::PushErrorToHost).
// In the native build the library is linked into the program and registered under its name
// (DynamicLibrary::RegisterBuiltin); its code then is this program's framework and the link is
// not needed (attaching a module to itself does nothing).
#include "DataBase.h"

#include <cstdint>
#include <string>

class File;
class FileManagerError;
class FileSet;
class Table;
class TableInfo;
class TransManager;
struct FileTMDescription;

struct HostLink {
    int size = sizeof(HostLink);
    const void* identity = nullptr;   // the host framework's own mark (see DataBase::AttachHost)
    TransManager* (*tm)() = nullptr;
    FileSet* (*getFileset)(long number) = nullptr;
    std::string (*getPath)(int kind) = nullptr;
    // The data store's step aside before a direct change of its files (0 or an error code),
    // and its reading them anew afterwards.
    int (*beforeDirectChange)(const char* dataFolder, const char* indexFolder) = nullptr;
    void (*afterDirectChange)(const char* dataFolder) = nullptr;
    void (*errorCallback)(void (**function)(const char*, void*), void** data) = nullptr;
    // The calling thread's error slot of the host: give an error (the host owns it then), take
    // one (null: none).
    void (*putError)(FileManagerError* error) = nullptr;
    FileManagerError* (*takeError)() = nullptr;
};

namespace Maintenance {
using LineCallback = void (*)(const char* line, void* data);

// The exports (plain functions, the caller cleans the stack).
using AttachHostFunc = void (*)(const HostLink* link);
using SysVerwaltFunc = DataBase::ErrorHandler;   // "tmsysverwalt"
// "tmrepair", "tmrepairsv": 1 repaired, 0 failed or given up.
using RepairFunc = short (*)(TransManager* tm, long fileset, long table, short version, short recordLength,
                             LineCallback line, void* data);
// "tmconvertversion": the records of the table's older version converted into target.
using ConvertVersionFunc = short (*)(TransManager* tm, long fileset, const FileTMDescription* description,
                                     File* target);
// "tmcreateindex": one index (0 primary, n the n-th secondary) built from the table file.
using CreateIndexFunc = short (*)(TransManager* tm, long fileset, long table, short version, File* data, int index,
                                  TableInfo* info);
// "tmcreateindices", "tmconvertfromold".
using TableFileFunc = short (*)(TransManager* tm, long fileset, long table, short version, short close, File* file);
// "todbase", "fromdbase".
using ToDbaseFunc = void (*)(long fileset, long table, const char* path);
using FromDbaseFunc = int (*)(long fileset, long table, const char* path);
// "tabletofile", "readfromfile".
using TableToFileFunc = int32_t (*)(Table* row, File* file);
using ReadFromFileFunc = Table* (*)(File* file, int32_t* fileset);
}   // namespace Maintenance

class MaintenanceLibrary {
public:
    static constexpr const char* Name = "dbmend.dll";

    // The loaded library, or null with the error in the slot.
    static const MaintenanceLibrary* Get();
    // Loads a library of that name, finds its exports and attaches it to this program: true,
    // or false with the error in the slot (a missing library, a missing export).
    static bool Load(const char* name, MaintenanceLibrary& out);
    // What DataBase hands a library (this program's framework).
    static const HostLink* LinkOfThisProgram();

    Maintenance::SysVerwaltFunc tmsysverwalt = nullptr;
    Maintenance::RepairFunc tmrepair = nullptr;
    Maintenance::RepairFunc tmrepairsv = nullptr;
    Maintenance::ConvertVersionFunc tmconvertversion = nullptr;
    Maintenance::TableFileFunc tmconvertfromold = nullptr;
    Maintenance::CreateIndexFunc tmcreateindex = nullptr;
    Maintenance::TableFileFunc tmcreateindices = nullptr;
    Maintenance::ToDbaseFunc todbase = nullptr;
    Maintenance::FromDbaseFunc fromdbase = nullptr;
    Maintenance::TableToFileFunc tabletofile = nullptr;
    Maintenance::ReadFromFileFunc readfromfile = nullptr;
};
