#pragma once
// The entries with which the framework adapts a table file: the conversion of an older
// version's records into a file of the current layout (tmconvertversion), the index builds
// (tmcreateindex, tmcreateindices) and the adaptation of a file of the old database version
// (tmconvertfromold). Each shows a wait box while it works.
#include "MaintenanceLibrary.h"

namespace TableAdaptation {
short ConvertVersion(TransManager* tm, long fileset, const FileTMDescription* description, File* target);
short CreateIndex(TransManager* tm, long fileset, long table, short version, File* data, int index, TableInfo* info);
short CreateIndices(TransManager* tm, long fileset, long table, short version, short close, File* data);
short ConvertFromOld(TransManager* tm, long fileset, long table, short version, short close, File* file);
}   // namespace TableAdaptation
