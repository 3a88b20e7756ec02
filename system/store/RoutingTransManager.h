#pragma once
// RoutingTransManager: the transaction manager of a program that attaches other installations'
// file sets through their database servers (DataBase::AddLinkedIpFileSet). It stands in front
// of the program's own manager (local folder or network) and sends every call that names a
// file set to the manager that serves that set: a linked set's own network client, else the
// program's own manager.
//
// Sub-transactions: a thread's sub-transaction belongs to the program's own manager; the first
// call inside it that reaches a linked set begins a sub-transaction on that set's server too,
// so that the calls on the other installation are one transaction of its server as well. When
// the outermost sub-transaction ends, the linked servers commit first; when one of them
// refuses, the rest is dropped everywhere (the local work too) and its error is the answer.
// An abort drops the work on every side.
//
// Two linked sets of one server used by one thread inside one changing sub-transaction are two
// sessions of that server: the second waits for the first's writer lock (and fails after the
// lock timeout). A program uses one set per other installation at a time.
//
// Records: a record pointer handed out by a linked set's manager goes back to it.
#include "TransManager.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// A linked set's manager: one that can tell which record pointers it handed out.
class LinkedTransManager : public TransManager {
public:
    virtual int OwnsRecord(const char* record) = 0;
};

class RoutingTransManager : public TransManager {
public:
    explicit RoutingTransManager(std::unique_ptr<TransManager> base);
    ~RoutingTransManager() override;

    TransManager* Base() const { return m_base.get(); }
    // The manager of file set number (0..255) from now on; null detaches it (and deletes it).
    void Attach(long number, std::unique_ptr<LinkedTransManager> tm);
    void Detach(long number);

    TransManager* ForFileset(int fileset) override;

    void ThreadStart() override;
    void ThreadEnd() override;
    int beginsubtransaction(int kind) override;
    int endsubtransaction() override;
    void abortsubtransaction() override;
    int GetSubtransactionDepth() override { return m_base->GetSubtransactionDepth(); }
    int32_t GetWorkingTransactionId() override { return m_base->GetWorkingTransactionId(); }

    Transaction* begintransaction(int kind) override { return m_base->begintransaction(kind); }
    short endtransaction(Transaction* t) override { return m_base->endtransaction(t); }
    void aborttransaction(Transaction* t) override { m_base->aborttransaction(t); }
    void makecurrent(Transaction* t) override { m_base->makecurrent(t); }
    void settransreadonly(Transaction* t) override { m_base->settransreadonly(t); }
    int checkreadonly(Transaction* t) override { return m_base->checkreadonly(t); }
    void releasewaiting(int32_t id) override { m_base->releasewaiting(id); }
    void cleanupabort(Transaction* t) override { m_base->cleanupabort(t); }
    void cleanupend(Transaction* t) override { m_base->cleanupend(t); }
    int32_t GetWaitingTrans(int32_t id) override { return m_base->GetWaitingTrans(id); }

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

    int deleteallbuffersandfiles() override { return m_base->deleteallbuffersandfiles(); }
    int lockallnetids() override { return m_base->lockallnetids(); }
    void releasenetids() override { m_base->releasenetids(); }
    void tmcrit_enter() override { m_base->tmcrit_enter(); }
    void tmcrit_leave() override { m_base->tmcrit_leave(); }
    void getmode(short* a, short* b) override { m_base->getmode(a, b); }
    void setmode(short a, short b) override { m_base->setmode(a, b); }
    int endbulk() override { return m_base->endbulk(); }
    int preparefileset(int fileset) override;
    int32_t opentable(int fileset, int32_t table, int version, int kind, int32_t recordLength) override;
    int deletefiles(int fileset, int32_t table, int version, int kind) override;
    int rebuildindices(int fileset, int32_t table, int version) override;
    int rebuildindex(int fileset, int32_t table, int version, int index) override;
    int loadindices(int fileset, int32_t table, int version, const std::vector<std::vector<uint8_t>>& sorted) override;
    int32_t registertablefile(int fileset, int32_t table, int version, int kind) override;
    File* fileofhandle(int32_t handle) override { return m_base->fileofhandle(handle); }
    void releasehandle(int32_t handle) override { m_base->releasehandle(handle); }

    int IsNetwork() const override { return m_base->IsNetwork(); }

private:
    // The manager of the set; a linked one joins the thread's open sub-transaction first.
    TransManager* Route(int fileset);
    TransManager* Route(const TableInfo* info);
    TransManager* OwnerOf(const char* record);
    std::vector<std::shared_ptr<LinkedTransManager>> AllLinked();

    std::unique_ptr<TransManager> m_base;
    std::mutex m_lock;
    std::array<std::shared_ptr<LinkedTransManager>, 256> m_linked;
    std::atomic<int> m_linkedCount{0};
};
