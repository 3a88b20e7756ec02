#pragma once
// LocalTable: the local engine's work on one table version: its table file and index files,
// rows by primary key, saving with index upkeep, memo chains, selections and index rebuilds.
// Every operation runs in a transaction given by the caller (LocalTransManager).
//
// Memo values: a memo field's 12 bytes in the record hold the first continuation record
// (-1: none), the CRC-32 of the value and its length. A continuation record is a record of
// the table file: status 0, u16 1 (the mark), u16 the field's position, i32 the next
// continuation record (-1: the last), then up to (record size - 9) bytes of the value. A value
// whose chain or checksum does not hold is reported as damaged, never handed out.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TableInfo;
class StoreFolder;
class StoreFile;
class IndexTree;
class Transaction;
class TBed;

class LocalTable {
public:
    LocalTable(TableInfo* info, StoreFolder* folder, int storageFileset);
    ~LocalTable();

    TableInfo* const info;
    StoreFolder* const folder;
    StoreFile* data = nullptr;
    std::vector<StoreFile*> indexFiles;
    std::vector<std::unique_ptr<IndexTree>> trees;
    std::atomic<bool> verified{false};
    std::atomic<uint32_t> verifiedEpoch{0};

    enum Status { Live = 0, Deleted = 1, Continuation = 2 };

    // Checks (once per process) that the indices fit the table file and rebuilds them when
    // they do not; converts the table from an older version when only that one has a file.
    int Prepare(Transaction* tx);

    int RecordCount(Transaction* tx, uint32_t& count);
    // The record's data (record length bytes) and its status.
    int ReadRecord(Transaction* tx, int32_t recno, uint8_t* record, int& status);
    // 1 found, 0 not found, or -code.
    int FindPrimary(Transaction* tx, const uint8_t* rawKey, int32_t& recno);
    int Save(Transaction* tx, uint8_t* record, int32_t recno, uint32_t memoMask, int32_t& stored);
    // 1 deleted, 0 there was no live row, or -code.
    int Delete(Transaction* tx, int32_t recno);

    int ReadMemo(Transaction* tx, int position, const uint8_t* descriptor, std::string& out);
    int WriteMemo(Transaction* tx, int position, const char* value, int32_t length, uint8_t* descriptor);
    int FreeMemo(Transaction* tx, int position, const uint8_t* descriptor);

    using RowFilter = std::function<bool(const uint8_t* record, int32_t recno)>;
    // The record numbers of the rows that meet the condition (and the filter), in the order of
    // the fields order (ascending; descending when descending is set), at most limit rows
    // (0: all). Uses an index when the condition fixes the leading fields of one.
    int Select(Transaction* tx, const TBed* condition, const RowFilter& filter, const std::vector<short>& order,
               bool descending, long limit, std::vector<int32_t>& out, bool* usedIndex = nullptr);

    int RebuildIndices(Transaction* tx);
    // Every index from entries gathered from the table file as it is (see
    // TransManager::loadindices); entries out of order are refused as Damaged.
    int LoadIndices(Transaction* tx, const std::vector<std::vector<uint8_t>>& sorted);
    // One index (0 primary, n the n-th secondary); the table file's marker stays.
    int RebuildIndex(Transaction* tx, int index);
    // Compares every index with the table file; 0 when they agree, else Damaged with why.
    int CheckIndices(Transaction* tx, std::string& why);

    // Calls visit for every record slot in order (the record's data and status).
    int ScanAll(Transaction* tx, const std::function<bool(int32_t recno, const uint8_t* record, int status)>& visit);

private:
    int NeedsRebuild(Transaction* tx, bool& need);
    int ConvertFromOlder(Transaction* tx, bool& converted);
    int MarkIndicesBuilt(Transaction* tx);
    int Rebuild(Transaction* tx, int only);
    // Clears index i and loads it from its sorted entries, with the index file's marker.
    int LoadIndex(Transaction* tx, size_t i, const std::vector<uint8_t>& sorted);
    // The table file's marker that its indices are whole.
    int MarkTableIndexed(Transaction* tx);
    int Status(const uint8_t* fileRecord) const;
    uint32_t m_recordSize;
};
