#include "TableRepair.h"

#include "DataBase.h"
#include "DirectTable.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "IndexEntrySort.h"
#include "IndexTree.h"
#include "MendStrings.h"
#include "MendUi.h"
#include "PlatformFile.h"
#include "StoreFormat.h"
#include "TableInfo.h"
#include "TransManager.h"
#include "VersionConversion.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int RepairFileset = 99;
constexpr int BackupFileset = 97;
constexpr long ReadBuffer = 4 << 20;

class Repair {
public:
    Repair(TransManager* tm, FileSet* fs, TableInfo* info, Maintenance::LineCallback line, void* data)
        : m_tm(tm), m_fs(fs), m_info(info), m_line(line), m_data(data), m_storage(int(fs->GetStorageNumber())),
          m_size(info->GetFileRecordSize())
    {
    }
    // 1 repaired, 0 given up; restart set when the repair has to run once more.
    short Run(bool& restart);

private:
    void Say(int id) { MendReport::Line(m_line, m_data, MendStrings::Text(id)); }
    void Say(const std::string& text) { MendReport::Line(m_line, m_data, text); }
    void SayError() { MendReport::ErrorLines(m_line, m_data); }
    void DeleteIndices();
    bool OpenTable(DirectTableFile& table);
    bool Copy(File& table, File& chains, RecordAppender& out, bool& memoFailed);
    bool CopyMemos(File& chains, long count, long recno, uint8_t* rec, RecordAppender& out, bool& memoFailed);
    bool PutInPlace(DirectTableFile& table, DirectTableFile& repair, int convertedVersion);
    bool BuildIndices();
    bool DropDuplicates(bool& dropped);
    // The index entries of a record copied to the repair file, with its number there.
    void NoteEntries(const uint8_t* fileRecord, long recno);
    bool ReadKeys(File& f);
    void SortEntries();
    bool IsContinuation(const uint8_t* rec) const { return m_info->HasMemo() && (rec[1] | rec[2]); }

    TransManager* m_tm;
    FileSet* m_fs;
    TableInfo* m_info;
    Maintenance::LineCallback m_line;
    void* m_data;
    int m_storage;
    long m_size;
    long m_records = 0, m_deleted = 0, m_errors = 0;
    std::string m_value;              // a memo value being copied
    std::vector<uint8_t> m_scratch;   // MemoChain's record buffer
    // Per index: the normalized key and encoded record number of each record (entries as the
    // index holds them), noted while copying; index 0 is the primary.
    std::vector<std::vector<uint8_t>> m_entries;
    bool m_keysWhole = true;   // m_entries hold every record of the repaired file
    bool m_sorted = false;     // m_entries are in the indices' order
};

void Repair::NoteEntries(const uint8_t* rec, long recno)
{
    const size_t indices = size_t(m_info->GetIndexCount());
    if (m_entries.size() != indices)
        m_entries.resize(indices);
    for (size_t i = 0; i < indices; ++i) {
        std::vector<uint8_t>& v = m_entries[i];
        const size_t keyLength = size_t(m_info->GetIndexKeyLength(int(i)));
        size_t at = v.size();
        v.resize(at + keyLength + sizeof(int32_t));
        m_info->NormalizedKeyFromRecord(int(i), rec + 1, v.data() + at);
        IndexTree::EncodeRecno(int32_t(recno), v.data() + at + keyLength);
    }
}

void Repair::SortEntries()
{
    std::vector<std::vector<uint8_t>*> arrays;
    std::vector<uint32_t> sizes;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        arrays.push_back(&m_entries[i]);
        sizes.push_back(uint32_t(m_info->GetIndexKeyLength(int(i))) + sizeof(int32_t));
    }
    IndexEntrySort::SortAll(arrays, sizes);
    m_sorted = true;
}

bool Repair::ReadKeys(File& f)
{
    m_entries.clear();
    m_sorted = false;
    std::vector<uint8_t> rec(static_cast<size_t>(m_size));
    f.setbuffer(ReadBuffer);
    const long count = f.GetRecordCount();
    for (long r = 0; r < count; ++r) {
        f[1] = r;
        f >> reinterpret_cast<char*>(rec.data());
        if (FileManager::HasError()) {
            FileManager::ClearError();
            break;
        }
        if (!(rec[0] & 1) && !IsContinuation(rec.data()))
            NoteEntries(rec.data(), r);
    }
    return true;
}

void Repair::DeleteIndices()
{
    Say(179);
    for (int index = 1; index <= StoreFormat::MaxIndices; ++index) {
        DirectTableFile f(m_storage, m_info->GetTableNumber(), m_info->GetVersion(), 0, index);
        int rc = f.file().del();
        if (rc && rc != FileManagerError::FileMissing)
            Say(MendStrings::Format(180, index));
        FileManager::ClearError();
    }
}

bool Repair::OpenTable(DirectTableFile& table)
{
    Say(181);
    int rc = table.file().open(0, 1, 0);
    if (rc == FileManagerError::FileMissing) {
        FileManager::ClearError();
        Say(182);
        rc = table.file().create();
        if (rc == 0)
            rc = table.file().open(0, 1, 0);
    }
    if (rc) {
        Say(183);
        SayError();
        return false;
    }
    return true;
}

bool Repair::CopyMemos(File& chains, long count, long recno, uint8_t* rec, RecordAppender& out, bool& memoFailed)
{
    std::string& value = m_value;
    for (int p : m_info->GetMemoPositions()) {
        uint8_t* d = rec + 1 + m_info->GetField(p).offset;
        int read = MemoChain::Read(chains, m_size, count, p, d, value, m_scratch);
        if (read == MemoChain::Broken) {
            Say(MendStrings::Format(193, recno, p, long(StoreFormat::Get32(d + 8))));
            MemoChain::Empty(d);
            continue;
        }
        if (read == MemoChain::ReadError || MemoChain::Write(out, m_size, p, value, d) != 0) {
            FileManager::ClearError();
            Say(MendStrings::Format(194, recno, long(p)));
            MemoChain::Empty(d);
            memoFailed = true;
        }
    }
    return true;
}

bool Repair::Copy(File& table, File& chains, RecordAppender& out, bool& memoFailed)
{
    Say(189);
    const long count = m_records;
    std::vector<uint8_t> rec(static_cast<size_t>(m_size));
    m_entries.resize(size_t(m_info->GetIndexCount()));
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].reserve(m_entries[i].size() +
                             size_t(count) * (size_t(m_info->GetIndexKeyLength(int(i))) + sizeof(int32_t)));
    table.setbuffer(ReadBuffer);
    for (long r = 0; r < count; ++r) {
        table[1] = r;
        table >> reinterpret_cast<char*>(rec.data());
        if (FileManager::HasError()) {
            FileManager::ClearError();
            ++m_errors;
            Say(MendStrings::Format(190, r));
            continue;
        }
        if (rec[0] & ~1) {
            ++m_errors;
            Say(MendStrings::Format(191, r));
            rec[0] = 0;
        } else if (rec[0] == 1) {
            ++m_deleted;
            Say(MendStrings::Format(192, r));
            continue;
        }
        if (m_info->HasMemo()) {
            if (IsContinuation(rec.data()))
                continue;
            CopyMemos(chains, count, r, rec.data(), out, memoFailed);
        }
        NoteEntries(rec.data(), out.Next());
        if (out.Append(rec.data()) != 0) {
            Say(MendStrings::Format(m_info->HasMemo() ? 195 : 196, r));
            SayError();
            return false;
        }
    }
    if (out.Flush() != 0) {
        Say(MendStrings::Format(m_info->HasMemo() ? 195 : 196, count));
        SayError();
        return false;
    }
    return true;
}

bool Repair::PutInPlace(DirectTableFile& table, DirectTableFile& repair, int convertedVersion)
{
    Say(197);
    const bool keep = TableRepair::KeepsBackup(m_records, m_deleted, m_errors);
    table.file().close();
    // The repair file is whole on the disk (its header too) before anything else moves.
    int rc = repair.file().close();
    DirectTableFile backup(BackupFileset, m_info->GetTableNumber(), m_info->GetVersion(), m_size);
    const std::string tablePath = table.Path();
    const std::string backupPath = backup.Path();
    if (rc == 0) {
        // The backup is a second name of the old table file (a copy where the file system has
        // no such names), so that the rename below replaces the table file in one step.
        PlatformFile::Remove(backupPath);
        PlatformFile::MakeDirectory(backupPath.substr(0, backupPath.find_last_of("/\\")));
        if (PlatformFile::Exists(tablePath) && PlatformFile::HardLink(tablePath, backupPath) != 0) {
            rc = CopyWholeFile(tablePath, backupPath);
            if (rc)
                Say(226);
        }
    }
    if (rc == 0)
        rc = repair.file().rename(table.info());
    if (rc == 0)
        PlatformFile::SyncDirectory(tablePath.substr(0, tablePath.find_last_of("/\\")));
    if (rc) {
        Say(198);
        SayError();
        MendUiHolder::Get().Message(MendStrings::Text(199), MendStrings::Text(200), MendStrings::Text(201), 16);
        return false;
    }
    if (!keep)
        PlatformFile::Remove(backupPath);
    if (convertedVersion >= 0) {
        // The old version's records live on in the table file now.
        m_tm->deletefiles(int(m_fs->GetNumber()), int32_t(m_info->GetTableNumber()), convertedVersion, -1);
        FileManager::ClearError();
    }
    return true;
}

bool Repair::BuildIndices()
{
    Say(202);
    {
        DirectTableFile check(m_storage, m_info->GetTableNumber(), m_info->GetVersion(), m_size);
        if (check.file().open(0, 1, 1) != 0) {
            Say(203);
            SayError();
            return false;
        }
    }
    Say(204);
    for (int i = 1; i < m_info->GetIndexCount(); ++i)
        Say(MendStrings::Format(206, i));
    // The entries noted while copying give every index (the store's sorted bulk load) without
    // reading the table file again; after a conversion, or where the manager cannot take
    // them, one pass over the table file builds them. Either sets the table file's marker.
    const int fileset = int(m_fs->GetNumber());
    const int32_t tableNumber = int32_t(m_info->GetTableNumber());
    int built = -1;
    if (m_keysWhole && m_sorted && m_entries.size() == size_t(m_info->GetIndexCount()))
        built = m_tm->loadindices(fileset, tableNumber, m_info->GetVersion(), m_entries);
    if (built == -1)
        built = m_tm->rebuildindices(fileset, tableNumber, m_info->GetVersion());
    if (built != 1) {
        DataBase::PullHostError();
        Say(m_info->GetIndexCount() > 1 ? 207 : 205);
        SayError();
        return false;
    }
    Say(208);
    return true;
}

bool Repair::DropDuplicates(bool& dropped)
{
    dropped = false;
    Say(210);
    Say(211);
    if (m_tm->registerfile(int(m_fs->GetNumber()), int32_t(m_info->GetTableNumber()), m_info->GetVersion(), 1,
                           int32_t(m_info->GetRecordLength())) < 0) {
        DataBase::PullHostError();
        Say(212);
        SayError();
        return false;
    }
    Say(213);
    DirectTableFile table(m_storage, m_info->GetTableNumber(), m_info->GetVersion(), m_size);
    if (table.file().open(0, 1, 1) != 0) {
        Say(214);
        SayError();
        return false;
    }
    // The primary index holds equal keys in record order, so a lookup of a key finds its first
    // record: every later record with that key is one the index cannot find. The keys were
    // noted while the records were copied (the file is read for them only after a conversion).
    const int keyLength = m_info->GetPrimaryKeyLength();
    const size_t entry = size_t(keyLength) + sizeof(int32_t);
    File& f = table.file();
    if (!m_keysWhole)
        ReadKeys(f);
    if (!m_sorted)
        SortEntries();
    // Sorted as the index holds them: by key, equal keys in record order.
    static const std::vector<uint8_t> none;
    const std::vector<uint8_t>& keys = m_entries.empty() ? none : m_entries[0];
    const uint8_t* base = keys.data();
    const size_t n = keys.size() / entry;
    std::vector<uint8_t> rec(static_cast<size_t>(m_size));
    std::vector<int32_t> doubles;
    for (size_t i = 1; i < n; ++i)
        if (std::memcmp(base + i * entry, base + (i - 1) * entry, size_t(keyLength)) == 0)
            doubles.push_back(IndexTree::DecodeRecno(base + i * entry + size_t(keyLength)));
    if (doubles.empty())
        return true;
    std::sort(doubles.begin(), doubles.end());
    f.close();
    if (f.open(2, 1, 1) != 0) {
        Say(214);
        SayError();
        return false;
    }
    // The indices name the records about to go: the marker goes first, so that the store builds
    // them anew should the repair not get to its next run.
    f.setheaderbyte(94, 0);
    for (int32_t r : doubles) {
        Say(MendStrings::Format(215, long(r)));
        f[1] = r;
        f >> reinterpret_cast<char*>(rec.data());
        rec[0] = 1;
        f[1] = r;
        f << reinterpret_cast<const char*>(rec.data());
        if (FileManager::HasError()) {
            SayError();
            return false;
        }
    }
    dropped = true;
    return f.close() == 0;
}

short Repair::Run(bool& restart)
{
    restart = false;
    DeleteIndices();
    DirectTableFile table(m_storage, m_info->GetTableNumber(), m_info->GetVersion(), m_size);
    if (!OpenTable(table))
        return 0;
    m_records = table.file().pos(1, 0, 2);
    Say(MendStrings::Format(184, m_records));

    Say(185);
    DirectTableFile repair(RepairFileset, m_info->GetTableNumber(), m_info->GetVersion(), m_size);
    repair.file().del();
    FileManager::ClearError();
    if (repair.file().create() != 0 || repair.file().open(2, 1, 1) != 0) {
        Say(186);
        SayError();
        return 0;
    }
    RecordAppender out(repair.file(), true);
    int convertedVersion = -1;
    if (table.file().getheaderbyte(3) != 0) {
        Say(187);
        m_keysWhole = false;
        if (VersionConversion::ConvertInto(m_fs, m_info, out, convertedVersion) != 1) {
            Say(188);
            SayError();
            return 0;
        }
        repair.file().setheaderbyte(3, 0);
    }
    DirectTableFile chains(m_storage, m_info->GetTableNumber(), m_info->GetVersion(), m_size);
    if (m_info->HasMemo() && chains.file().open(0, 1, 0) != 0) {
        Say(183);
        SayError();
        return 0;
    }
    // A chain mostly lies just before its record: a small read buffer of its own serves it.
    chains.file().setbuffer(256 << 10);
    bool memoFailed = false;
    if (!Copy(table.file(), chains.file(), out, memoFailed))
        return 0;
    chains.file().close();
    // The entries are sorted while the repair file goes to the disk.
    std::thread sorting;
    if (m_keysWhole) {
        try {
            sorting = std::thread([this] { SortEntries(); });
        } catch (...) {
            SortEntries();
        }
    }
    const bool placed = PutInPlace(table, repair, convertedVersion);
    if (sorting.joinable())
        sorting.join();
    if (!placed)
        return 0;
    if (!BuildIndices())
        return 0;
    bool dropped = false;
    if (!DropDuplicates(dropped))
        return 0;
    restart = dropped || memoFailed;
    return 1;
}

}   // namespace

namespace TableRepair {

bool KeepsBackup(long records, long deleted, long errors)
{
    return records > 10 && (deleted > records / 2 || errors > records - records / 10);
}

short Run(TransManager* tm, long fileset, long table, short version, Maintenance::LineCallback line, void* data)
{
    FileManager::ClearError();
    for (int run = 0;; ++run) {
        FileSet* fs = DataBase::GetFileset(fileset);
        TableInfo* info = fs ? fs->GetTableInfoV(table, version) : nullptr;
        if (!info) {
            MendReport::ErrorLines(line, data);
            return 0;
        }
        Repair repair(tm, fs, info, line, data);
        bool restart = false;
        if (repair.Run(restart) != 1) {
            FileManager::ClearError();
            return 0;
        }
        if (!restart) {
            MendReport::Line(line, data, MendStrings::Text(217));
            return 1;
        }
        if (run >= MostRestarts) {
            MendReport::Line(line, data, MendStrings::Text(225));
            return 0;
        }
        MendReport::Line(line, data, MendStrings::Text(216));
    }
}

}   // namespace TableRepair
