#pragma once
// NetTransManager: the transaction manager of mode 2 (network). Every store call goes to the
// database server (TidoraDbServer) over its protocol (DbProtocol.h), so that a program works
// on the server's database as it would on a local folder.
//
// Install() registers it with DataBase::SetNetworkFactory; then DataBase::UseTransManager = 2,
// DataBase::SetDbServerIp and DataBase::DbServerPort before DataBase::InitTM reach the server.
//
// Connections: each thread has its own connection (made at its first call), because the
// server serves one session per connection on one thread and a lock wait of one thread must
// not hold up another. ThreadEnd says goodbye (quit) and closes it.
//
// Transactions: the numbers on the wire are the ids of this process's Transaction objects.
// A sub-transaction at depth 0 begins a server transaction; the outermost end commits it and
// answers the server's result. A record operation outside any transaction runs in one of its
// own (begun, done and ended at once, like the local managers do).
//
// Records handed out by getrecord/getrecordex are buffers of this process (header byte in
// front); writechanged and writemarked send them back with setchanged. A failed write shows
// at the end of the transaction (the server answers its error instead of committing).
//
// Prefetch: inside a reading transaction, prefetchprim and prefetchrecords send the calls for
// many rows or records in one go (the server answers them in order) and keep the answers for
// the transaction's own readprim and getrecordex calls, each answer used once: a scan over many
// rows then costs a few round trips instead of one per row. The first change (any call that
// writes or locks) or the end of the transaction drops what is kept.
//
// Memo values travel as the chains of continuation records that the table file holds.
// What the server cannot do for a client (files for direct work, rebuilding indices,
// deleting files, sole use) answers failure here.
#include "RoutingTransManager.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class NetConnection;

class NetTransManager : public LinkedTransManager {
public:
    NetTransManager(const char* address, int port);
    ~NetTransManager() override;

    // Registers the network mode's factory with DataBase (mode 2).
    static void Install();
    // Registers the factory of file sets attached through another installation's database
    // server (DataBase::AddLinkedIpFileSet; before DataBase::InitTM). Such a manager serves
    // the one set: the local number travels as the server's number of the set.
    static void InstallLinked();
    int OwnsRecord(const char* record) override;
    // Connects the calling thread (done by InitTM through the factory): 0, or the error.
    int ConnectCheck();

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
    void prefetchprim(TableInfo* info, const std::vector<const char*>& keys) override;
    void prefetchrecords(int fileset, int32_t file, const std::vector<int32_t>& records) override;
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
    int32_t registertablefile(int fileset, int32_t table, int version, int kind) override;
    File* fileofhandle(int32_t handle) override;
    void releasehandle(int32_t handle) override;

    int IsNetwork() const override { return 1; }

private:
    struct ThreadState;
    struct RecordRef {
        int fileset;
        int32_t file, record, length;
    };
    class Scope;

    ThreadState& State();
    NetConnection* Connection();
    // The transaction of the calling thread's record operations (null: none).
    Transaction* Current();
    void NoteWait(Transaction* t, int32_t flag);
    char* FetchRecord(bool withStatus, int fileset, int32_t file, int32_t record, short* status);
    // The rows and records asked for ahead (prefetchprim, prefetchrecords) of the thread's
    // reading transaction: dropped when it changes anything or ends.
    void DropPrefetched();
    Transaction* PrefetchTransaction();
    Transaction* StartPrefetch();
    int SendChanged(char* record, bool marked);
    int32_t FileRecordLength(int fileset, int32_t file);

    // The file-set number as the server knows it.
    uint32_t Wire(int fileset) const { return uint32_t(fileset == m_localSet ? m_serverSet : fileset); }

    std::string m_address;
    int m_port;
    int m_localSet = -1, m_serverSet = -1;
    std::mutex m_lock;
    std::map<std::thread::id, std::unique_ptr<ThreadState>> m_threads;
    std::map<char*, RecordRef> m_records;
    std::map<std::pair<int, int32_t>, int32_t> m_lengths;   // (file set, file) -> record length
    std::recursive_mutex m_crit;
    short m_modeA = 0, m_modeB = 0;
};
