#pragma once
// KalObjectDb: the calendar objects in their tables, all parts included. Internal to the
// calendar engine; the object classes' Load, Save and DeleteDb (OmbraObject.h) and the engine
// (OmbraKalender.h) work through it.
//
// Where an object lives (KalSchema.h has the fields):
//   - its row in the table of its family (4 tasks, 5 appointments, 6 events) with every field
//     of the object, its recurrence part, its span for the day lists (KalSpan.h) and its
//     task's pending end;
//   - its calendar list in table 43, one row per entry (object id, position);
//   - its external references in table 44, one row per reference (object id, position);
//   - its reminder in table 45 (key: the object id), only when the reminder differs from an
//     empty one.
// Rules:
//   - A stored reminder and a stored recurrence take the id of their object (GetId,
//     GetIdW), and their object id is the object's.
//   - An object that changes its family (an appointment saved as an event under the same id)
//     leaves the table of its old family with all its parts.
//   - Deleting an object moves its external references into ExternalRefTable (25), at
//     positions after any rows that an earlier object of the same id left there.
//   - The linked-calendar id is not stored (a loaded object has 0: it is of this installation).
//   - A recurring appointment stores no date (field 2 is 0); a loaded recurring object stands
//     on no occurrence.
//   - Every operation runs in a sub-transaction of its own (a changing one to write), joined
//     with the caller's when one is open; a failure inside the caller's sub-transaction
//     leaves it to the caller to drop its work (abortsubtransaction).
#include <cstdint>
#include <memory>
#include <vector>

#include "OmbraObject.h"

class FileSet;
class Table;

namespace KalObjectDb {

// The object table that holds the id (4, 5 or 6), 0 when none does, -1 on an error.
long FindTable(FileSet* fs, int32_t id);
// The stored object of that id with all its parts; null when there is none (rc -1) or on an
// error (rc its code). kind receives the object's KalObjectType.
std::unique_ptr<OmbraObject> Read(FileSet* fs, int32_t id, int32_t* kind, int* rc);
// The object of a row of table 4, 5 or 6 with all its parts.
std::unique_ptr<OmbraObject> ReadRow(FileSet* fs, Table* row, int* rc);
// The object of a row, without reading the parts: for the day lists, which first test the
// row's span and recurrence.
std::unique_ptr<OmbraObject> ReadRowOnly(Table* row);
// Reads the parts (calendar list, references, reminder) of an object read by ReadRowOnly.
int ReadParts(FileSet* fs, Table* row, OmbraObject& object);
// Asks the store ahead for the parts of the objects of these rows (as ReadParts will read
// them), inside the caller's reading sub-transaction; see TransManager::prefetchprim.
void PrefetchParts(FileSet* fs, const std::vector<Table*>& rows);
// The stored objects of these ids with all their parts, as Read gives each (null for an id
// that holds none), read in one reading sub-transaction with the rows and parts asked for
// ahead. kinds (empty, or one KalObjectType per id, 0 unknown) name the table to look in first
// (an id is in one object table at most; the others are looked in when it is not there).
// 0 or an error code (then out holds nothing).
int ReadMany(FileSet* fs, const std::vector<int32_t>& ids, const std::vector<int32_t>& kinds,
             std::vector<std::unique_ptr<OmbraObject>>& out);
// Stores the object with all its parts as it is. 0 or an error code.
int Write(FileSet* fs, const OmbraObject& object);
// As Write, for a caller that found with Read, in the sub-transaction it still holds, that no
// object of the id is stored, or whose TakeNew answered true: the old row and old parts are not
// looked for.
int WriteNew(FileSet* fs, const OmbraObject& object);
// New ids: an id that the counter just handed to a new object is noted, so that the first save
// of that object needs no search for a stored row (the counter hands every id out once, so no
// row holds it). Any write or delete of the id takes the note away; so does TakeNew, which
// answers whether the note was there. The notes are kept per file set object and bounded (an
// id whose note was dropped is looked for as usual).
void NoteNew(FileSet* fs, int32_t id);
bool TakeNew(FileSet* fs, int32_t id);
// Deletes the stored object of that id with all its parts (nothing to do when there is none).
// moveRefs 1: its references go to table 25. 0 or an error code.
int Remove(FileSet* fs, int32_t id, int moveRefs = 1);
// Copies a loaded object into an object of the same family (the class's own fields and, when
// both have one, the recurrence part; a target with a recurrence part that the loaded object
// lacks gets an empty one). 0, or -1 for objects of different families.
int Assign(OmbraObject& target, const OmbraObject& loaded);
// Positions a loaded recurring object on the occurrence that another copy stands on, and
// gives a recurring appointment that copy's date, so that the two compare as one instance.
void AlignInstance(OmbraObject& loaded, const OmbraObject& reference);
// 1 when the two objects are of the same family (appointment, event or task).
int SameFamily(const OmbraObject& a, const OmbraObject& b);

}   // namespace KalObjectDb
