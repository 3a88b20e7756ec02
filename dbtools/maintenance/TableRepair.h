#pragma once
// The repair of one table (tmrepairsv): every sound record of the table file is copied into a
// repair file (file set 99): deleted and unreadable records are dropped, lock marks cleared,
// memo values checked and their chains renumbered, an older layout converted; the repair file
// then takes the table file's place in one rename, the indices are built anew, and records
// whose primary key an earlier record holds are dropped (the repair then runs once more).
// Every step reports a line through the line callback.
//
// The table file is never without a sound version at its name: the repair file is complete
// and forced to the disk before it replaces the table file, which keeps a second name in the
// backup file set 97 until then (and afterwards when most of its records were bad). A repair
// that dies half-way leaves the table as it was, or repaired.
#include "MaintenanceLibrary.h"

class TransManager;

namespace TableRepair {
// How many times a repair runs again after dropping duplicate keys or a memo value that could
// not be copied, before it gives up.
constexpr int MostRestarts = 2;

// 1 repaired, 0 given up.
short Run(TransManager* tm, long fileset, long table, short version, Maintenance::LineCallback line, void* data);

// Whether the old table file stays as the backup: more than 10 records of which more than half
// were deleted or nearly all bad.
bool KeepsBackup(long records, long deleted, long errors);
}   // namespace TableRepair
