/*
 * Converts table files to the current layout and rebuilds their indices, with the transaction
 * manager doing the index and file work. Each entry checks its arguments, finds the table's
 * description through the file set and answers 1 for success or 0. Index builds for one index and
 * for all meet in BuildIndices, and a set close flag turns two of the entries into a plain close.
 * Old files are deleted only after the step that replaces or corrects the data has succeeded.
 */
#include "TableAdaptation.h"

#include "DataBase.h"
#include "DirectTable.h"
#include "FileManager.h"
#include "FileSet.h"
#include "MendStrings.h"
#include "MendUi.h"
#include "TableInfo.h"
#include "TransManager.h"
#include "VersionConversion.h"

#include <vector>

namespace {
// Null when the file set or this version of the table cannot be found.
TableInfo* InfoOf(long fileset, long table, int version)
{
    FileSet* fs = DataBase::GetFileset(fileset);
    return fs ? fs->GetTableInfoV(table, version) : nullptr;
}

// The close flag of tmcreateindices and tmconvertfromold: the file is closed and the table's
// registration ends; nothing is built.
short CloseOnly(TransManager* tm, long fileset, long table, short version, File* file)
{
    if (file)
        file->close();
    // The handle is taken only to be given back, which ends the registration; a negative one means
    // there is nothing to release.
    if (tm) {
        int32_t handle = tm->registertablefile(int(fileset), int32_t(table), version, 0);
        if (handle >= 0)
            tm->releasehandle(handle);
    }
    FileManager::ClearError();
    return 0;
}
// One index (index >= 0) or all of them, in one pass of the store's sorted bulk load over the
// table file, which also sets the table file's index marker when it builds all.
short BuildIndices(TransManager* tm, long fileset, long table, short version, File* data, int index)
{
    // The count only sets the range of the progress bar. Without an open file it is 0 and the
    // build still runs, because the rebuild is told the table by number.
    long records = data && data->IsOpen() ? data->GetRecordCount() : 0;
    std::unique_ptr<MendWaitBox> wait =
        MendUiHolder::Get().Wait(MendStrings::Text(220), MendStrings::Text(221), records);
    int built = index < 0 ? tm->rebuildindices(int(fileset), int32_t(table), version)
                          : tm->rebuildindex(int(fileset), int32_t(table), version, index);
    if (built != 1)
        DataBase::PullHostError();
    wait->Update(records);
    return built == 1 ? 1 : 0;
}
}   // namespace

namespace TableAdaptation {

short ConvertVersion(TransManager* tm, long fileset, const FileTMDescription* description, File* target)
{
    if (!tm || !description || !target || !target->IsOpen()) {
        FileManager::SetError(FileManagerError::InvalidArgument, "tmconvertversion needs an open target file");
        return 0;
    }
    std::unique_ptr<MendWaitBox> wait = MendUiHolder::Get().Wait(MendStrings::Text(218), MendStrings::Text(219), 0);
    FileSet* fs = DataBase::GetFileset(fileset);
    TableInfo* info = fs ? fs->GetTableInfoV(description->table, description->version) : nullptr;
    if (!info)
        return 0;
    int oldVersion = -1;
    {
        // Flush runs only after a complete conversion, and the block ends the appender's life
        // before the header of the same file is changed below.
        RecordAppender out(*target);
        if (VersionConversion::ConvertInto(fs, info, out, oldVersion) != 1 || out.Flush() != 0)
            return 0;
    }
    if (target->setheaderbyte(3, 0) != 0)
        return 0;
    // oldVersion starts at -1; if ConvertInto leaves it negative, there are no old files to delete
    // and the conversion still counts as done.
    if (oldVersion >= 0) {
        // The converted records reach the disk, header and all, before the old version goes.
        if (target->GetInfo()->fm_beforeclose(*target) != 0 || target->sync() != 0)
            return 0;
        // The new file is complete by now, so a failure to delete the old one is cleared and does
        // not turn the result into 0.
        tm->deletefiles(int(fileset), int32_t(description->table), oldVersion, -1);
        DataBase::PullHostError();
        FileManager::ClearError();
    }
    return 1;
}

short CreateIndex(TransManager* tm, long fileset, long table, short version, File* data, int index, TableInfo* info)
{
    if (!info)
        info = InfoOf(fileset, table, version);
    if (!tm || !info || index < 0 || index >= info->GetIndexCount()) {
        // An error already in the slot, such as one from the lookup, is kept in favour of this
        // general one.
        if (!FileManager::HasError())
            FileManager::SetError(FileManagerError::InvalidArgument, "no such index of table " + std::to_string(table));
        return 0;
    }
    return BuildIndices(tm, fileset, table, version, data, index);
}

short CreateIndices(TransManager* tm, long fileset, long table, short version, short close, File* data)
{
    if (close)
        return CloseOnly(tm, fileset, table, version, data);
    if (!tm || !InfoOf(fileset, table, version))
        return 0;
    return BuildIndices(tm, fileset, table, version, data, -1);
}

short ConvertFromOld(TransManager* tm, long fileset, long table, short version, short close, File* file)
{
    if (close)
        return CloseOnly(tm, fileset, table, version, file);
    TableInfo* info = InfoOf(fileset, table, version);
    if (!tm || !info || !file || !file->IsOpen()) {
        if (!FileManager::HasError())
            FileManager::SetError(FileManagerError::InvalidArgument, "tmconvertfromold needs an open table file");
        return 0;
    }
    // The old database version marked its last record with 2; the mark becomes the deleted
    // mark of this one.
    int rc = 0;
    // Moving to the end gives the number of records. Records count from 0, so with 5 of them the
    // last is number 4; an empty table has no mark to change.
    long count = file->pos(1, 0, 2);
    if (count > 0) {
        std::vector<char> rec(static_cast<size_t>(file->GetRecordSize()));
        (*file)[1] = count - 1;
        *file >> rec.data();
        if (!FileManager::HasError() && rec[0] == 2) {
            // The first byte of the record holds the mark. The position is set again before the
            // write, so that it lands on the record just read.
            rec[0] = 1;
            (*file)[1] = count - 1;
            *file << rec.data();
        }
        if (FileManager::HasError())
            rc = FileManager::ep->GetCode();
    }
    // A failed read or write stops here, with the index files still in place.
    if (rc) {
        MendUiHolder::Get().Message(MendStrings::Text(222), MendStrings::Text(223), MendStrings::Text(224), 16);
        return 0;
    }
    // Index files are numbered one above the index's position: a table with three indices loses
    // files 1, 2 and 3.
    for (int index = 0; index < info->GetIndexCount(); ++index)
        tm->deletefiles(int(fileset), int32_t(table), version, index + 1);
    DataBase::PullHostError();
    if (FileManager::HasError())
        return 0;
    // The header is changed last, so a file whose earlier steps failed does not carry the new
    // value.
    return file->setheaderbyte(94, 1) == 0 ? 1 : 0;
}

}   // namespace TableAdaptation
