#pragma once
// LocalTransManager: the transaction manager of the local modes (0 multi, 1 single). Both
// work on the data folder directly with the same protocol (log, locks, cache checks), so a
// program in single mode and one in multi mode may share a folder safely.
//
// Which transaction an operation belongs to: the transaction made current on the calling
// thread (makecurrent, the database server), else the thread's open sub-transaction, else a
// transaction of its own that commits when the operation ends.
#include "TransManager.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class LocalTable;
class StoreFile;

class LocalTransManager : public TransManager {
public:
    explicit LocalTransManager(int mode);
    ~LocalTransManager() override;

    void ThreadStart() override;
    void ThreadEnd() override;
    int beginsubtransaction(int kind) override;
    int endsubtransaction() override;
    void abortsubtransaction() override;
    int GetSubtransactionDepth() override;
    int32_t GetWorkingTransactionId() override;

    Transaction* begintransaction(int kind) override;
    short endtransaction(Transaction* t) override;
    void aborttransaction(Transaction* t) override;
    void makecurrent(Transaction* t) override;
    void settransreadonly(Transaction* t) override;
    int checkreadonly(Transaction* t) override;
    void releasewaiting(int32_t id) override;
    void cleanupabort(Transaction* t) override;
    void cleanupend(Transaction* t) override;
    int32_t GetWaitingTrans(int32_t id) override;

    int32_t registerfile(int fileset, int32_t table, int version, int kind, int32_t recordLength) override;
    int32_t registerallfilesfromfileset(int fileset, char** entries) override;
    int32_t getrecnumber(int fileset, int32_t file) override;
    int32_t getnewrecord(int fileset, int32_t file) override;
    short lockrecord(int fileset, int32_t file, int32_t record) override;
    char* getrecord(int fileset, int32_t file, int32_t record) override;
    char* getrecordex(int fileset, int32_t file, int32_t record, short* status) override;
    int writechanged(char* record) override;
    int writemarked(char* record) override;
    void releaserecord(char* record) override;
    int32_t getreclen(int fileset, int32_t file) override;
    int32_t backuprecord(int fileset, int32_t file, int32_t record, char* buffer, int32_t size) override;

    int32_t readprim(TableInfo* info, const char* key, char* record, int32_t* recno) override;
    int32_t savetable(TableInfo* info, char* record, int32_t a, int32_t b, int32_t c, int32_t d) override;
    int32_t deltable(TableInfo* info, const char* key) override;
    int32_t lockprim(TableInfo* info, const char* key, short* q, Transaction* t) override;
    Select* select(FileSet* fs, int32_t table, const TBed* condition, short a, short b, const int32_t* values,
                   short n) override;
    int readmemo(TableInfo* info, int position, const char* descriptor, char** data, int32_t* length) override;
    int writememo(TableInfo* info, int position, const char* data, int32_t length, char* descriptor) override;

    int deleteallbuffersandfiles() override;
    int lockallnetids() override;
    void releasenetids() override;
    void tmcrit_enter() override;
    void tmcrit_leave() override;
    void getmode(short* a, short* b) override;
    void setmode(short a, short b) override;
    int endbulk() override;
    int preparefileset(int fileset) override;
    int32_t opentable(int fileset, int32_t table, int version, int kind, int32_t recordLength) override;
    int deletefiles(int fileset, int32_t table, int version, int kind) override;
    int rebuildindices(int fileset, int32_t table, int version) override;
    int rebuildindex(int fileset, int32_t table, int version, int index) override;
    int loadindices(int fileset, int32_t table, int version, const std::vector<std::vector<uint8_t>>& sorted) override;
    int32_t registertablefile(int fileset, int32_t table, int version, int kind) override;
    File* fileofhandle(int32_t handle) override;
    void releasehandle(int32_t handle) override;
    int IsNetwork() const override { return 0; }

    // For the store's own classes and tests.
    LocalTable* Local(TableInfo* info);
    // A selection filtered further by a row test (expressions).
    Select* SelectFiltered(FileSet* fs, int32_t table, const TBed* condition,
                           const std::function<bool(const char* record)>& filter, short a, short b,
                           const int32_t* values, short n);
    // Compares the table's indices with its table file (tests, repair): 0 when they agree.
    int CheckTable(TableInfo* info, std::string& why);
    int Commit(Transaction* t);
    void Abort(Transaction* t);

private:
    // Runs build on the table's local side in a changing transaction of its own: 1 done, 0
    // failed. whole: the indices are then whole, the table counts as verified.
    int BuildIndices(int fileset, int32_t table, int version, bool whole,
                     const std::function<int(LocalTable&, Transaction*)>& build);
    struct FileReg {
        FileSet* fs = nullptr;
        TableInfo* info = nullptr;
        int kind = 0;
    };
    struct RecordHandle {
        int32_t file;
        int32_t record;
        std::vector<char> buffer;
    };
    // The handed-out records, split by the record's address: each read of a record puts its
    // handle into one shard and its release takes it out again, so parallel readers rarely
    // wait for each other.
    struct alignas(64) RecordShard {
        std::mutex lock;
        std::map<char*, std::unique_ptr<RecordHandle>> records;
    };
    static constexpr size_t RecordShardCount = 16;
    // Registered files live in chunks that never move: a registration appends under m_lock
    // and then publishes the new count, so FileOf reads a registered file without a lock.
    static constexpr size_t FileChunkSize = 256;
    static constexpr size_t FileChunkCount = 1024;

    const FileReg* FileOf(int fileset, int32_t file);
    // The registered file of number `file` (1 ..), null when there is none.
    const FileReg* FileAt(int32_t file) const;
    StoreFile* StoreFileOf(const FileReg& reg);
    RecordShard& ShardOf(const char* record);

    int m_mode;
    std::mutex m_lock;
    std::array<std::unique_ptr<FileReg[]>, FileChunkCount> m_fileChunks;
    std::atomic<size_t> m_fileCount{0};
    std::array<RecordShard, RecordShardCount> m_recordShards;
    std::set<Transaction*> m_open;
    std::recursive_mutex m_crit;
    short m_modeA = 0, m_modeB = 0;
    int m_bulkDepth = 0;
    std::vector<class StoreFolder*> m_sole;
    struct DirectFile;
    std::map<int32_t, std::unique_ptr<DirectFile>> m_direct;
};
