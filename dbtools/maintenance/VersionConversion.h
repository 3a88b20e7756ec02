#pragma once
// The conversion of a table's records from an older version of its layout into the current
// one: the newest older version that has a table file is found by going down from the current
// version's predecessor (below 0 on at 9, until the current version is reached again); each of
// its live records is converted field by field (by field id, with DataBase::ms_transform; fields
// the current layout lacks are dropped, new ones stay empty) and appended to a table file of
// the current layout, memo values as fresh chains.
#include "DirectTable.h"

class FileSet;
class TableInfo;

namespace VersionConversion {
// 1 done (oldVersion: the version converted, -1 when no older version has a table file), 0
// failed (the error in the slot). The old version's files are left where they are: the caller
// deletes them once the converted records are safe on the disk.
int ConvertInto(FileSet* fs, TableInfo* info, RecordAppender& out, int& oldVersion);
}   // namespace VersionConversion
