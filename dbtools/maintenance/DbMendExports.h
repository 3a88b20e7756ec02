#pragma once
// The exports of dbmend, with the signatures MaintenanceLibrary.h gives the framework. In the
// Windows build they are the DLL's exports (dbmend.def); in the native build the program that
// links the library registers it under its name (RegisterBuiltin), so that the framework finds
// it just as it loads the DLL.
#include "MaintenanceLibrary.h"

extern "C" {
void attachhost(const HostLink* link);
short tmsysverwalt(TransManager* tm, void* error, short kind, short number, uint8_t fileset,
                   const DataBase::FileDescription* file, short opened, short shouldBeExclusive, short isExclusive,
                   short lockedRecords);
short tmrepair(TransManager* tm, long fileset, long table, short version, short recordLength,
               Maintenance::LineCallback line, void* data);
short tmrepairsv(TransManager* tm, long fileset, long table, short version, short recordLength,
                 Maintenance::LineCallback line, void* data);
short tmconvertversion(TransManager* tm, long fileset, const FileTMDescription* description, File* target);
short tmconvertfromold(TransManager* tm, long fileset, long table, short version, short close, File* file);
short tmcreateindex(TransManager* tm, long fileset, long table, short version, File* data, int index, TableInfo* info);
short tmcreateindices(TransManager* tm, long fileset, long table, short version, short close, File* data);
void todbase(long fileset, long table, const char* path);
int fromdbase(long fileset, long table, const char* path);
int32_t tabletofile(Table* row, File* file);
Table* readfromfile(File* file, int32_t* fileset);
}

namespace DbMend {
// Native build: makes the library linked into this program loadable by name.
void RegisterBuiltin();
}   // namespace DbMend
