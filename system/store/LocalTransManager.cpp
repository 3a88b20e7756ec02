/*
 * Runs the local engine's operations on records, tables, memos and index files, each inside a
 * transaction. A Scope picks the transaction: the one the thread made current, else its open
 * sub-transaction, else a new one that lives for that operation and is committed or aborted by
 * Done. Files are known by numbers handed out by registerfile, while tables are reached through
 * one shared LocalTable per TableInfo. Commit writes each changed folder's pages to the log, lets
 * Abort release the locks, and then waits for the log. Records handed out by getrecordex stay in
 * sharded maps, keyed by their data pointer, until releaserecord.
 */
#include "LocalTransManager.h"

#include "DataBase.h"
#include "File.h"
#include "FileTM.h"
#include "FileManager.h"
#include "FileSet.h"
#include "LocalTable.h"
#include "Select.h"
#include "StoreAccess.h"
#include "StoreFolder.h"
#include "TableInfo.h"
#include "Transaction.h"

#include "ThreadSlot.h"

#include <atomic>
#include <cstring>

using namespace StoreFormat;

namespace {

// Set by the constructor and cleared at the end of the destructor, so that a thread ending after
// the manager is gone does not call into it.
std::atomic<LocalTransManager*> g_live{nullptr};

// What one thread has open. current is only borrowed (see makecurrent); sub belongs to the thread
// and is shared by nested begins, which depth counts.
struct LocalThread {
    Transaction* current = nullptr;
    std::unique_ptr<Transaction> sub;
    int depth = 0;
    ~LocalThread()
    {
        // A thread that ends with a sub-transaction still open gets it aborted, so its locks do
        // not outlive the thread.
        LocalTransManager* tm = g_live.load();
        if (sub && tm)
            tm->Abort(sub.get());
    }
};

LocalThread& Thread()
{
    static ThreadSlot<LocalThread> threads;
    return threads.Get();
}

// Records the error and gives the code back, so that a failing path can set the error and return
// in one expression.
int Fail(int code, const std::string& text)
{
    FileManager::SetError(code, text);
    return code;
}

// The transaction of one operation (see the header).
class Scope {
public:
    // The order decides who commits: a current transaction wins over a sub-transaction, and both
    // are only borrowed. The write flag matters just for a transaction made here; a borrowed one
    // keeps its own kind.
    Scope(LocalTransManager* tm, bool write) : m_tm(tm)
    {
        LocalThread& t = Thread();
        if (t.current) {
            tx = t.current;
        } else if (t.sub) {
            tx = t.sub.get();
        } else {
            m_own = std::make_unique<Transaction>();
            m_own->kind = write ? Transaction::Change : Transaction::Read;
            tx = m_own.get();
        }
        tx->thread = std::this_thread::get_id();
        // Only the outermost operation may spill, since a nested one would run while its caller
        // still has pages in use. A transaction made here is new and holds nothing yet.
        if (t_depth++ == 0 && !m_own)
            Bound(tx);
    }
    // Catches the early returns that skip Done: a transaction made here is then aborted. After
    // Done m_own is empty, so nothing is aborted twice.
    ~Scope()
    {
        --t_depth;
        if (m_own)
            m_tm->Abort(m_own.get());
    }
    bool Own() const { return m_own != nullptr; }
    // Ends the operation and gives its final code. A borrowed transaction is left open with rc
    // unchanged, even on failure; one made here is committed when rc is 0, where a failed commit
    // replaces the 0, and aborted otherwise. For one made here, tx must not be used afterwards, as
    // the object is gone.
    int Done(int rc)
    {
        if (!m_own)
            return rc;
        if (rc == 0) {
            int c = m_tm->Commit(m_own.get());
            if (c)
                rc = c;
        } else {
            m_tm->Abort(m_own.get());
        }
        m_own.reset();
        return rc;
    }
    Transaction* tx;

private:
    // Between two operations of a long transaction (no page of it is in use then): the pages
    // beyond the memory limit go to the log. A failed spill keeps them in memory; the operation
    // goes on.
    static void Bound(Transaction* tx)
    {
        // The limit is compared with each folder's held bytes separately, not with their sum over
        // the transaction. Folders without the writer lock are passed over.
        const size_t limit = StoreFolder::TransactionMemory();
        for (auto& f : tx->Folders()) {
            if (f->holdsWrite && f->HeldBytes() > limit && f->folder->Spill(tx, *f) != 0)
                FileManager::ClearError();
        }
    }
    static thread_local int t_depth;   // operations of this thread under way (an operation may call another)
    LocalTransManager* m_tm;
    std::unique_ptr<Transaction> m_own;
};
thread_local int Scope::t_depth = 0;

// Hands a damaged-file or log error of an operation on a table to the installed error handler.
// number: the routine that met it (1 write, 2 new record, 3 read, 5 open).
int Report(int rc, TableInfo* info, int kind, short number)
{
    // Only Damaged, Foreign and LogFailed reach the handler; other codes, and any code when no
    // handler is installed, pass through. The code returned is the one given, whatever the handler
    // does.
    DataBase::ErrorHandler handler = DataBase::GetErrorHandler();
    if (!handler || rc == 0)
        return rc;
    bool fileError = rc == FileManagerError::Damaged || rc == FileManagerError::Foreign;
    bool logError = rc == FileManagerError::LogFailed;
    if (!fileError && !logError)
        return rc;
    DataBase::FileDescription d = {};
    if (info) {
        d.table = int32_t(info->GetTableNumber());
        d.version = int16_t(info->GetVersion());
        d.repair = info->GetRepairInfo();
        d.index = int16_t(kind);
    }
    // The error is taken out for the call and put back only if the handler left none of its own;
    // otherwise the handler's error stays and this one is freed on return.
    std::unique_ptr<FileManagerError> error = FileManager::TakeError();
    handler(DataBase::TM, error.get(), logError ? 0 : 1, number, uint8_t(info ? info->GetFileset() : 0),
            info ? &d : nullptr, 1, 0, 0, 0);
    // The error stays for the caller.
    if (error && !FileManager::ep)
        FileManager::ep = error.release();
    return rc;
}

}   // namespace

LocalTransManager::LocalTransManager(int mode) : m_mode(mode)
{
    g_live = this;
}

// Aborts the calling thread's sub-transaction, then the transactions begun as objects and not yet
// ended, and deletes those. g_live is cleared last, after the aborts and the release of the
// folders.
LocalTransManager::~LocalTransManager()
{
    LocalThread& t = Thread();
    if (t.sub) {
        Abort(t.sub.get());
        t.sub.reset();
    }
    t.depth = 0;
    t.current = nullptr;
    for (Transaction* tx : m_open) {
        Abort(tx);
        delete tx;
    }
    m_open.clear();
    releasenetids();
    g_live = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Commit and abort

int LocalTransManager::Commit(Transaction* t)
{
    // The changes go into the log under the writer lock; the lock is handed on before the
    // wait for the log's force, so that the commits of other threads can share that force.
    int rc = 0;
    // Tickets whose wait is put off until the locks are released. Waiting inside the loop would
    // hold the writer lock through the force, and commits of other threads could not join it.
    std::vector<std::pair<StoreFolder*, StoreFolder::CommitTicket>> written;
    // A transaction that spilled pages to the log waits with the writer lock held: the writers
    // that follow must not read the files before those pages are in them.
    for (auto& f : t->Folders()) {
        // A folder that was only read or locked has nothing to log and is skipped. After a first
        // failure the remaining folders are not begun, and Abort below drops their pages.
        if (rc == 0 && f->holdsWrite && (!f->pages.empty() || !f->headers.empty() || f->spillWrites)) {
            const bool spilled = f->spillWrites != 0;
            StoreFolder::CommitTicket ticket;
            rc = f->folder->BeginCommit(t, *f, ticket);
            if (ticket && spilled)
                rc = f->folder->AwaitCommit(ticket);
            else if (ticket)
                written.emplace_back(f->folder, std::move(ticket));
        }
    }
    // Runs after success too: Abort is the common cleanup that clears the pages and releases the
    // locks. By now the changes of the folders begun are with the log, so nothing is undone for
    // them.
    Abort(t);
    for (auto& w : written) {
        // Each ticket is waited for even after an error, but the first error is the one returned.
        int r = w.first->AwaitCommit(w.second);
        if (rc == 0)
            rc = r;
    }
    return rc;
}

// Drops what the transaction holds in each folder and leaves the object empty but alive. A second
// call finds no folders, so aborting and later ending the same transaction is harmless.
void LocalTransManager::Abort(Transaction* t)
{
    // A transaction that held the writer lock may have seen commits that are still on their
    // way into the files; it ends only when they are there, so that what the thread reads next
    // is never older than what it saw.
    std::vector<std::pair<StoreFolder*, StoreFolder::CommitTicket>> seen;
    for (auto& f : t->Folders()) {
        // The last pending commit is asked for while the writer lock is still held; after the
        // release another writer could have added a later one, and the wait would be longer than
        // needed.
        if (f->holdsWrite)
            if (StoreFolder::CommitTicket last = f->folder->LastPending())
                seen.emplace_back(f->folder, std::move(last));
        if (f->spillWrites)
            f->folder->DropSpill(*f);
        f->ClearPages();
        f->headers.clear();
        if (f->holdsWrite)
            f->folder->ReleaseWrite(t);
        if (f->holdsRead)
            f->folder->ReleaseRead(t);
        f->holdsWrite = 0;
        f->holdsRead = 0;
        f->schemaChanged = 0;
    }
    t->Folders().clear();
    t->waitingFor = 0;
    // The wait comes after the release of the locks, so other threads can go on meanwhile. Its
    // result is not used.
    for (auto& s : seen)
        s.first->AwaitCommit(s.second, false);
}

// ---------------------------------------------------------------------------------------------
// Threads and sub-transactions

void LocalTransManager::ThreadStart()
{
    Thread();
}

// An open sub-transaction is aborted, not committed, however deep it is nested. A current
// transaction is only forgotten, since it belongs to whoever began it and still needs
// endtransaction.
void LocalTransManager::ThreadEnd()
{
    LocalThread& t = Thread();
    if (t.sub) {
        Abort(t.sub.get());
        t.sub.reset();
    }
    t.depth = 0;
    t.current = nullptr;
}

// Nested begins share one transaction; only the outermost makes it. For example begin(1) then
// begin(0) gives depth 2 and a single transaction raised from Read to Change; the first end lowers
// the depth to 1 and the second commits. A nested read inside a change leaves the kind alone.
int LocalTransManager::beginsubtransaction(int kind)
{
    LocalThread& t = Thread();
    if (t.depth++ == 0) {
        t.sub = std::make_unique<Transaction>();
        t.sub->kind = kind == 1 ? Transaction::Read : Transaction::Change;
    } else if (kind == 0 && t.sub->kind == Transaction::Read) {
        t.sub->kind = Transaction::Change;   // the next access takes the writer lock
    }
    return 0;
}

int LocalTransManager::endsubtransaction()
{
    LocalThread& t = Thread();
    if (t.depth == 0)
        return Fail(FileManagerError::NotAllowed, "endsubtransaction without beginsubtransaction");
    if (--t.depth > 0)
        return 0;
    // Taken out of the thread's slot before the commit, so the thread has no sub-transaction left
    // whether the commit succeeds or fails.
    std::unique_ptr<Transaction> sub = std::move(t.sub);
    return Commit(sub.get());
}

// Only the outermost call gives up the changes. An inner abort just lowers the depth; its changes
// stay in the shared transaction, and the outermost end or abort decides about them. Without an
// open sub-transaction it does nothing.
void LocalTransManager::abortsubtransaction()
{
    LocalThread& t = Thread();
    if (t.depth == 0)
        return;
    if (--t.depth > 0)
        return;
    std::unique_ptr<Transaction> sub = std::move(t.sub);
    Abort(sub.get());
}

int LocalTransManager::GetSubtransactionDepth()
{
    return Thread().depth;
}

// Looks in the same order as Scope, current before sub-transaction. 0 means there is none or it is
// no longer open.
int32_t LocalTransManager::GetWorkingTransactionId()
{
    LocalThread& t = Thread();
    const Transaction* tx = t.current ? t.current : t.sub.get();
    return tx && tx->state == Transaction::Open ? tx->id : 0;
}

// ---------------------------------------------------------------------------------------------
// Transactions as objects

Transaction* LocalTransManager::begintransaction(int kind)
{
    // The object stays in m_open until endtransaction takes it out; what remains there is deleted
    // by the destructor. It is not yet used by the thread's operations: makecurrent does that.
    auto* t = new Transaction();
    t->kind = kind == 1 ? Transaction::Read : Transaction::Change;
    std::lock_guard<std::mutex> lock(m_lock);
    m_open.insert(t);
    return t;
}

short LocalTransManager::endtransaction(Transaction* t)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The pointer is only looked up here, not followed, so ending the same transaction twice
        // is refused instead of reading a deleted object.
        if (!t || !m_open.erase(t))
            return short(Fail(FileManagerError::InvalidArgument, "endtransaction of an unknown transaction"));
    }
    int rc = 0;
    // A transaction aborted earlier has nothing to commit and only needs its cleanup. The object
    // is deleted below in either case, also when the commit fails, so the caller cannot try again
    // with it.
    if (t->state == Transaction::Aborted)
        Abort(t);
    else
        rc = Commit(t);
    LocalThread& th = Thread();
    // The thread must not go on using a pointer to the object deleted next.
    if (th.current == t)
        th.current = nullptr;
    delete t;
    return short(rc);
}

// Gives up the changes and locks but keeps the object, which remains in m_open. The caller still
// has to pass it to endtransaction to free it.
void LocalTransManager::aborttransaction(Transaction* t)
{
    if (!t)
        return;
    Abort(t);
    t->state = Transaction::Aborted;
}

// From here on the thread's operations join this transaction and no longer commit by themselves.
// Null returns the thread to its sub-transaction or to one transaction per operation. Ownership
// does not change.
void LocalTransManager::makecurrent(Transaction* t)
{
    Thread().current = t;
    if (t)
        t->thread = std::this_thread::get_id();
}

void LocalTransManager::settransreadonly(Transaction* t)
{
    if (!t)
        return;
    t->readonly = 1;
    t->kind = Transaction::Read;
}

int LocalTransManager::checkreadonly(Transaction* t)
{
    return t && t->readonly && t->othersWaiting ? 1 : 0;
}

// Only raises the flag on the transaction with that id; its pages and locks are not touched here.
// An unknown id is ignored.
void LocalTransManager::releasewaiting(int32_t id)
{
    if (Transaction* t = Transaction::FindById(id))
        t->cancelled = 1;
}

void LocalTransManager::cleanupabort(Transaction* t)
{
    aborttransaction(t);
}

void LocalTransManager::cleanupend(Transaction* t)
{
    endtransaction(t);
}

int32_t LocalTransManager::GetWaitingTrans(int32_t id)
{
    return Transaction::WaitingFor(id);
}

// ---------------------------------------------------------------------------------------------
// Files and records

LocalTable* LocalTransManager::Local(TableInfo* info)
{
    // The usual path takes no lock. The acquire load pairs with the release store below, so a
    // thread that sees the pointer also sees the finished LocalTable.
    if (LocalTable* fast = info->localFast.load(std::memory_order_acquire))
        return fast;
    std::lock_guard<std::mutex> lock(info->localLock);
    // Looked at again under the lock, because another thread may have built it since the fast
    // check. info->local keeps the object alive; localFast is just a plain pointer to it.
    if (!info->local) {
        FileSet* fs = info->GetFileSet();
        if (!fs || !fs->GetFolder()) {
            Fail(FileManagerError::NoSuchTable, "the table's file set has no data folder");
            return nullptr;
        }
        info->local = std::make_shared<LocalTable>(info, fs->GetFolder(), int(fs->GetStorageNumber()));
        info->localFast.store(info->local.get(), std::memory_order_release);
    }
    return info->local.get();
}

// Gives a file its number, counted from 1 in order of registration. Registering the same file
// again returns the number it has. Failure gives -1, so a valid number is always positive.
int32_t LocalTransManager::registerfile(int fileset, int32_t table, int version, int kind, int32_t)
{
    FileSet* fs = DataBase::GetFileset(fileset);
    if (!fs)
        return -1;
    TableInfo* info = fs->GetTableInfoV(table, version);
    if (!info) {
        Fail(FileManagerError::NoSuchTable, "no table " + std::to_string(table) + " version " +
                                                std::to_string(version) + " in file set " + std::to_string(fileset));
        return -1;
    }
    // Kind 0 is the table file and kinds 1 to GetIndexCount are its index files. StoreFileOf
    // relies on this check when it uses the kind as a position.
    if (kind < 0 || kind > info->GetIndexCount()) {
        Fail(FileManagerError::InvalidArgument,
             "table " + std::to_string(table) + " has no file of kind " + std::to_string(kind));
        return -1;
    }
    // The lock admits one writer at a time, which is why the count can be read relaxed here.
    // Readers in FileAt take no lock and depend on the release store at the end.
    std::lock_guard<std::mutex> lock(m_lock);
    size_t count = m_fileCount.load(std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i) {
        const FileReg& reg = m_fileChunks[i / FileChunkSize][i % FileChunkSize];
        if (reg.fs == fs && reg.info == info && reg.kind == kind)
            return int32_t(i + 1);
    }
    if (count >= FileChunkSize * FileChunkCount) {
        Fail(FileManagerError::InvalidArgument, "too many registered files");
        return -1;
    }
    // Chunks are allocated once and their entries do not move, so pointers from FileAt stay valid
    // while more files are registered. With count equal to FileChunkSize, the next file opens the
    // second chunk at place 0 and gets the number FileChunkSize + 1.
    std::unique_ptr<FileReg[]>& chunk = m_fileChunks[count / FileChunkSize];
    if (!chunk)
        chunk = std::make_unique<FileReg[]>(FileChunkSize);
    chunk[count % FileChunkSize] = {fs, info, kind};
    // Readers that see the new count see the file (and its chunk) too.
    m_fileCount.store(count + 1, std::memory_order_release);
    return int32_t(count + 1);
}

// Numbers start at 1, so 0, negative numbers and those above the count give null.
const LocalTransManager::FileReg* LocalTransManager::FileAt(int32_t file) const
{
    if (file < 1 || size_t(file) > m_fileCount.load(std::memory_order_acquire))
        return nullptr;
    size_t i = size_t(file - 1);
    return &m_fileChunks[i / FileChunkSize][i % FileChunkSize];
}

LocalTransManager::RecordShard& LocalTransManager::ShardOf(const char* record)
{
    // Records come from separate allocations: the bits above the allocator's alignment differ.
    auto address = reinterpret_cast<uintptr_t>(record);
    // For address 0x12340 the two shifts give 0x1234 and 0x12, their xor is 0x1226, and the
    // remainder picks the shard. Register, lookup and release must use the same pointer, or they
    // look in different shards.
    return m_recordShards[((address >> 4) ^ (address >> 12)) % RecordShardCount];
}

// Registers the table and index files of versions 0 to 9 that exist in the file set and returns
// how many. With entries given, the caller receives an array to free with delete[]; on failure the
// result is -1 and the pointer stays null.
int32_t LocalTransManager::registerallfilesfromfileset(int fileset, char** entries)
{
    if (entries)
        *entries = nullptr;
    FileSet* fs = DataBase::GetFileset(fileset);
    if (!fs)
        return -1;
    fs->ReloadSchema();
    std::vector<uint8_t> out;
    int32_t count = 0;
    for (long table : fs->GetTableNumbers()) {
        for (int v = 0; v <= 9; ++v) {
            TableInfo* info = fs->GetTableInfoV(table, v);
            if (!info)
                continue;
            for (int kind = 0; kind <= info->GetIndexCount(); ++kind) {
                int32_t number = registerfile(fileset, int32_t(table), v, kind, 0);
                if (number < 0)
                    return -1;
                // One entry of 14 bytes: table number at 0, version at 4, kind at 5, record length
                // at 6 (the page size for an index file) and file number at 10.
                uint8_t e[14];
                Put32(e, uint32_t(table));
                e[4] = uint8_t(v);
                e[5] = uint8_t(kind);
                Put32(e + 6, uint32_t(kind == 0 ? info->GetRecordLength() : int32_t(PageSize)));
                Put32(e + 10, uint32_t(number));
                out.insert(out.end(), e, e + 14);
                ++count;
            }
        }
    }
    if (entries) {
        *entries = new char[out.size() + 1];
        std::memcpy(*entries, out.data(), out.size());
    }
    return count;
}

// Besides an unknown number this refuses one registered for a different file set, so a mixed-up
// pair cannot reach the wrong file.
const LocalTransManager::FileReg* LocalTransManager::FileOf(int fileset, int32_t file)
{
    const FileReg* reg = FileAt(file);
    if (!reg) {
        Fail(FileManagerError::InvalidArgument, "file number " + std::to_string(file) + " was not registered");
        return nullptr;
    }
    if (reg->fs->GetNumber() != fileset) {
        Fail(FileManagerError::InvalidArgument, "file number " + std::to_string(file) + " belongs to another file set");
        return nullptr;
    }
    return reg;
}

StoreFile* LocalTransManager::StoreFileOf(const FileReg& reg)
{
    LocalTable* lt = Local(reg.info);
    if (!lt)
        return nullptr;
    // Index files are counted from 0 in the list but from 1 as kinds: kind 2 is indexFiles[1].
    return reg.kind == 0 ? lt->data : lt->indexFiles[size_t(reg.kind - 1)];
}

int32_t LocalTransManager::getrecnumber(int fileset, int32_t file)
{
    const FileReg* reg = FileOf(fileset, file);
    StoreFile* f = reg ? StoreFileOf(*reg) : nullptr;
    if (!f)
        return -1;
    Scope s(this, false);
    uint32_t count = 0;
    int rc = StoreAccess::RecordCount(s.tx, f, count);
    rc = s.Done(rc);
    return rc ? -1 : int32_t(count);
}

int32_t LocalTransManager::getnewrecord(int fileset, int32_t file)
{
    const FileReg* reg = FileOf(fileset, file);
    StoreFile* f = reg ? StoreFileOf(*reg) : nullptr;
    if (!f)
        return -1;
    // Index files hold pages that the index upkeep manages, so no record may be added to them from
    // here.
    if (reg->kind != 0) {
        Fail(FileManagerError::InvalidArgument, "new records only in a table file");
        return -1;
    }
    Scope s(this, true);
    uint32_t r = 0;
    int rc = StoreAccess::NewRecord(s.tx, f, r);
    rc = s.Done(rc);
    return rc ? -1 : int32_t(r);
}

// Locks by taking the folder's writer lock; there is no lock for a single record. It lasts as long
// as the transaction, so a caller who wants to keep it needs a current transaction or an open
// sub-transaction.
short LocalTransManager::lockrecord(int fileset, int32_t file, int32_t record)
{
    const FileReg* reg = FileOf(fileset, file);
    StoreFile* f = reg ? StoreFileOf(*reg) : nullptr;
    if (!f)
        return FileManagerError::InvalidArgument;
    Scope s(this, true);
    FolderTx* ftx;
    int rc = 0;
    // Only a borrowed transaction enters for writing. One made here ends in Done below, so the
    // lock would be gone before the caller could use it, and just the record number is checked.
    if (!s.Own())
        rc = StoreAccess::Enter(s.tx, f->folder, true, ftx);
    uint32_t count = 0;
    if (rc == 0)
        rc = StoreAccess::RecordCount(s.tx, f, count);
    if (rc == 0 && (record < 0 || uint32_t(record) >= count))
        rc = Fail(FileManagerError::OutOfRange, "no record " + std::to_string(record));
    return short(s.Done(rc));
}

// Reads a record into a buffer of its own and hands out a pointer to it. The status is 0 for a
// live record or an index page, 1 for a deleted one, 2 for a memo continuation and 3 when nothing
// could be read. The caller gives the pointer back with releaserecord.
char* LocalTransManager::getrecordex(int fileset, int32_t file, int32_t record, short* status)
{
    short dummy;
    if (!status)
        status = &dummy;
    *status = 3;
    const FileReg* reg = FileOf(fileset, file);
    StoreFile* f = reg ? StoreFileOf(*reg) : nullptr;
    if (!f)
        return nullptr;
    Scope s(this, false);
    auto handle = std::make_unique<RecordHandle>();
    handle->file = file;
    handle->record = record;
    handle->buffer.assign(f->recordSize + 8, 0);
    int rc = 0;
    uint32_t count = 0;
    if ((rc = StoreAccess::RecordCount(s.tx, f, count)) == 0) {
        // Valid numbers run from 0 to count - 1. Reading past the end is not treated as an error:
        // the caller sees null with status 3, and the transaction ends normally.
        if (record < 0 || uint32_t(record) >= count) {
            s.Done(0);
            return nullptr;
        }
        rc = StoreAccess::ReadRecord(s.tx, f, uint32_t(record), reinterpret_cast<uint8_t*>(handle->buffer.data()));
    }
    rc = s.Done(rc);
    if (rc)
        return nullptr;
    // The deleted bit is tested first, so a deleted record is 1 whatever follows. A continuation
    // record has status 0 and the mark 1 in the next two bytes, so one of those is non-zero in
    // either byte order; the test applies only to tables with memo fields.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(handle->buffer.data());
    if (reg->kind != 0)
        *status = 0;
    else if (b[0] & 1)
        *status = 1;
    else if (reg->info->HasMemo() && (b[1] | b[2]))
        *status = 2;
    else
        *status = 0;
    // The caller's pointer skips the status byte and also serves as the map key. Moving the handle
    // into the map does not move the buffer, as only the owning pointer changes hands.
    char* data = handle->buffer.data() + 1;
    RecordShard& shard = ShardOf(data);
    std::lock_guard<std::mutex> lock(shard.lock);
    shard.records[data] = std::move(handle);
    return data;
}

char* LocalTransManager::getrecord(int fileset, int32_t file, int32_t record)
{
    short status;
    return getrecordex(fileset, file, record, &status);
}

// Writes back the buffer the caller edited in place. It goes directly to the file and not through
// LocalTable::Save, which does the index upkeep.
int LocalTransManager::writechanged(char* record)
{
    RecordHandle* h;
    {
        RecordShard& shard = ShardOf(record);
        std::lock_guard<std::mutex> lock(shard.lock);
        auto it = shard.records.find(record);
        if (it == shard.records.end())
            return Fail(FileManagerError::InvalidArgument, "writechanged of a record that was not handed out");
        // The handle is used after the shard's lock is dropped, so the record must not be released
        // by another thread until this call returns.
        h = it->second.get();
    }
    FileReg copy = *FileAt(h->file);
    StoreFile* f = StoreFileOf(copy);
    if (!f)
        return FileManagerError::InvalidArgument;
    FileManager::ClearError();
    Scope s(this, true);
    // Clearing the lowest bit of the status byte makes the record live, so writing a record that
    // was read as deleted brings it back.
    h->buffer[0] = char(h->buffer[0] & ~1);
    int rc = StoreAccess::WriteRecord(s.tx, f, uint32_t(h->record), reinterpret_cast<const uint8_t*>(h->buffer.data()));
    return s.Done(rc);
}

// Frees the record's place in the table file. Changes made in the buffer are not written, and the
// buffer itself stays until releaserecord.
int LocalTransManager::writemarked(char* record)
{
    RecordHandle* h;
    FileReg copy;
    {
        RecordShard& shard = ShardOf(record);
        std::lock_guard<std::mutex> lock(shard.lock);
        auto it = shard.records.find(record);
        if (it == shard.records.end())
            return Fail(FileManagerError::InvalidArgument, "writemarked of a record that was not handed out");
        h = it->second.get();
    }
    copy = *FileAt(h->file);
    StoreFile* f = StoreFileOf(copy);
    if (!f || copy.kind != 0)
        return Fail(FileManagerError::InvalidArgument, "only records of a table file are deleted");
    Scope s(this, true);
    int rc = StoreAccess::FreeRecord(s.tx, f, uint32_t(h->record));
    return s.Done(rc);
}

// Frees the buffer, so the pointer is dead afterwards. One that was not handed out is ignored.
void LocalTransManager::releaserecord(char* record)
{
    RecordShard& shard = ShardOf(record);
    std::lock_guard<std::mutex> lock(shard.lock);
    shard.records.erase(record);
}

int32_t LocalTransManager::getreclen(int fileset, int32_t file)
{
    const FileReg* reg = FileOf(fileset, file);
    if (!reg)
        return -1;
    return reg->kind == 0 ? int32_t(reg->info->GetRecordLength()) : int32_t(PageSize);
}

int32_t LocalTransManager::backuprecord(int fileset, int32_t file, int32_t record, char* buffer, int32_t size)
{
    short status;
    char* data = getrecordex(fileset, file, record, &status);
    if (!data)
        return 0;
    int32_t n = 0;
    {
        RecordShard& shard = ShardOf(data);
        std::lock_guard<std::mutex> lock(shard.lock);
        auto it = shard.records.find(data);
        // The buffer has 8 bytes more than the file record. With a record size of 100 it holds
        // 108, so at most 100 are copied; a size of 64 copies 64. The copy starts at the status
        // byte, one before the pointer getrecordex returns.
        int32_t have = int32_t(it->second->buffer.size() - 8);
        n = size < have ? size : have;
        if (n > 0)
            std::memcpy(buffer, it->second->buffer.data(), size_t(n));
    }
    releaserecord(data);
    return n;
}

// ---------------------------------------------------------------------------------------------
// Table operations

int32_t LocalTransManager::readprim(TableInfo* info, const char* key, char* record, int32_t* recno)
{
    // Returns 1 when the key was found, 0 when not and -1 on failure. When it is not found, record
    // is left as it was and recno becomes -1.
    LocalTable* lt = Local(info);
    if (!lt)
        return -1;
    Scope s(this, false);
    // Prepare has to come before the search, since FindPrimary relies on indices that fit the
    // table file.
    int rc = lt->Prepare(s.tx);
    int found = 0;
    int32_t r = -1;
    if (rc == 0) {
        found = lt->FindPrimary(s.tx, reinterpret_cast<const uint8_t*>(key), r);
        // FindPrimary packs its error as a negative value; it is turned back into a plain code so
        // that Done aborts instead of committing.
        if (found < 0)
            rc = -found;
    }
    if (rc == 0 && found) {
        int status;
        rc = lt->ReadRecord(s.tx, r, reinterpret_cast<uint8_t*>(record), status);
    }
    rc = Report(s.Done(rc), info, 0, 3);
    if (rc)
        return -1;
    if (recno)
        *recno = found ? r : -1;
    return found;
}

int32_t LocalTransManager::savetable(TableInfo* info, char* record, int32_t a, int32_t b, int32_t c, int32_t)
{
    LocalTable* lt = Local(info);
    if (!lt)
        return -1;
    Scope s(this, true);
    int rc = lt->Prepare(s.tx);
    int32_t stored = -1;
    if (rc == 0) {
        // With b equal to 1 the row numbered a is deleted, and record and c are not used. The
        // result is then a, also when there was no live row; otherwise it is the number under
        // which Save stored the row.
        if (b == 1) {
            int d = lt->Delete(s.tx, a);
            if (d < 0)
                rc = -d;
            stored = a;
        } else {
            rc = lt->Save(s.tx, reinterpret_cast<uint8_t*>(record), a, uint32_t(c), stored);
        }
    }
    rc = Report(s.Done(rc), info, 0, 1);
    return rc ? -1 : stored;
}

int32_t LocalTransManager::deltable(TableInfo* info, const char* key)
{
    LocalTable* lt = Local(info);
    if (!lt)
        return -1;
    Scope s(this, true);
    int rc = lt->Prepare(s.tx);
    int result = 0;
    if (rc == 0) {
        // The search and the deletion share one transaction. The result is 1 for a deleted row, 0
        // when the key or a live row is missing, and -1 on failure.
        int32_t r;
        int found = lt->FindPrimary(s.tx, reinterpret_cast<const uint8_t*>(key), r);
        if (found < 0)
            rc = -found;
        else if (found) {
            int d = lt->Delete(s.tx, r);
            if (d < 0)
                rc = -d;
            else
                result = d;
        }
    }
    rc = s.Done(rc);
    return rc ? -1 : result;
}

// Takes the folder's writer lock and looks up the key. q becomes 0 when found, 1 when not and
// otherwise the error code. The lock stays with t or with the thread's open transaction; if there
// is neither, it ends with this call.
int32_t LocalTransManager::lockprim(TableInfo* info, const char* key, short* q, Transaction* t)
{
    *q = 1;
    LocalTable* lt = Local(info);
    if (!lt)
        return 0;
    Scope s(this, true);
    Transaction* tx = t ? t : s.tx;
    FolderTx* ftx;
    int rc = StoreAccess::Enter(tx, lt->folder, true, ftx);
    int found = 0;
    if (rc == 0)
        rc = lt->Prepare(tx);
    if (rc == 0) {
        int32_t r;
        found = lt->FindPrimary(tx, reinterpret_cast<const uint8_t*>(key), r);
        if (found < 0)
            rc = -found;
    }
    // A given transaction is the caller's to end, so neither its lock nor its failure is settled
    // here. The Scope's destructor then drops the unused transaction, if one was made.
    if (!t)
        rc = s.Done(rc);
    if (rc) {
        *q = short(rc);
        return 0;
    }
    *q = found ? 0 : 1;
    return found;
}

Select* LocalTransManager::SelectFiltered(FileSet* fs, int32_t table, const TBed* condition,
                                          const std::function<bool(const char*)>& filter, short a, short b,
                                          const int32_t* values, short n)
{
    TableInfo* info = fs ? fs->GetTableInfo(table) : nullptr;
    if (!info) {
        Fail(FileManagerError::NoSuchTable, "no table " + std::to_string(table));
        return nullptr;
    }
    LocalTable* lt = Local(info);
    if (!lt)
        return nullptr;
    // Without values the order is empty, whatever n says.
    std::vector<short> order;
    for (short i = 0; values && i < n; ++i)
        order.push_back(short(values[i]));
    Scope s(this, false);
    std::vector<int32_t> records;
    int rc = lt->Prepare(s.tx);
    if (rc == 0) {
        // The filter sees the record's data as chars and not its number. The captured reference is
        // good because f is used only within this call.
        LocalTable::RowFilter f;
        if (filter)
            f = [&](const uint8_t* rec, int32_t) { return filter(reinterpret_cast<const char*>(rec)); };
        // b equal to 1 asks for descending order, and a is the most rows wanted, 0 meaning no
        // limit.
        rc = lt->Select(s.tx, condition, f, order, b == 1, a, records);
    }
    rc = Report(s.Done(rc), info, 0, 3);
    if (rc)
        return nullptr;
    // The result holds the record numbers found and belongs to the caller.
    return new Select(fs, info, std::move(records));
}

Select* LocalTransManager::select(FileSet* fs, int32_t table, const TBed* condition, short a, short b,
                                  const int32_t* values, short n)
{
    return SelectFiltered(fs, table, condition, nullptr, a, b, values, n);
}

// On success the caller receives an array to free with delete[]. A closing zero is added but not
// counted: a value of 3 bytes gives an array of 4 and length 3, so values containing zero bytes
// keep their true length. On failure data is null and length 0.
int LocalTransManager::readmemo(TableInfo* info, int position, const char* descriptor, char** data, int32_t* length)
{
    *data = nullptr;
    *length = 0;
    LocalTable* lt = Local(info);
    if (!lt)
        return FileManagerError::NoSuchTable;
    Scope s(this, false);
    std::string value;
    int rc = lt->ReadMemo(s.tx, position, reinterpret_cast<const uint8_t*>(descriptor), value);
    rc = s.Done(rc);
    if (rc)
        return rc;
    *data = new char[value.size() + 1];
    std::memcpy(*data, value.data(), value.size());
    (*data)[value.size()] = 0;
    *length = int32_t(value.size());
    return 0;
}

int LocalTransManager::writememo(TableInfo* info, int position, const char* data, int32_t length, char* descriptor)
{
    LocalTable* lt = Local(info);
    if (!lt)
        return FileManagerError::NoSuchTable;
    Scope s(this, true);
    // The new descriptor still has to be stored in the row by the caller. Without an open
    // transaction the memo is committed here on its own, before the row that refers to it; to bind
    // both together, wrap them in one transaction.
    int rc = lt->WriteMemo(s.tx, position, data, length, reinterpret_cast<uint8_t*>(descriptor));
    return s.Done(rc);
}

int LocalTransManager::CheckTable(TableInfo* info, std::string& why)
{
    LocalTable* lt = Local(info);
    if (!lt)
        return FileManagerError::NoSuchTable;
    Scope s(this, false);
    // Prepare may already rebuild indices that do not fit, so the comparison describes the state
    // after that.
    int rc = lt->Prepare(s.tx);
    if (rc == 0)
        rc = lt->CheckIndices(s.tx, why);
    return s.Done(rc);
}

// ---------------------------------------------------------------------------------------------
// Maintenance

int LocalTransManager::deleteallbuffersandfiles()
{
    int rc = 0;
    // A folder that fails does not stop the others; the last error is returned.
    for (StoreFolder* f : StoreFolder::AllOpen())
        if (int r = f->DropFilesAndBuffers())
            rc = r;
    size_t count = m_fileCount.load(std::memory_order_acquire);
    for (size_t i = 1; i <= count; ++i)
        if (const FileReg* reg = FileAt(int32_t(i)); reg->info->local)
            reg->info->local->verified = false;
    return rc;
}

// All or nothing: if one folder cannot be had alone, those already taken are given back and the
// result is 0. On success they are kept in m_sole until releasenetids.
int LocalTransManager::lockallnetids()
{
    std::vector<StoreFolder*> taken;
    for (StoreFolder* f : StoreFolder::AllOpen()) {
        if (!f->TrySole()) {
            for (StoreFolder* t : taken)
                t->ReleaseSole();
            return 0;
        }
        taken.push_back(f);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_sole.insert(m_sole.end(), taken.begin(), taken.end());
    return 1;
}

void LocalTransManager::releasenetids()
{
    std::vector<StoreFolder*> sole;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Emptied by the swap under the lock and released outside it. A second call finds an empty
        // list, so each folder is released once.
        sole.swap(m_sole);
    }
    for (StoreFolder* f : sole)
        f->ReleaseSole();
}

void LocalTransManager::tmcrit_enter()
{
    m_crit.lock();
}
void LocalTransManager::tmcrit_leave()
{
    m_crit.unlock();
}

void LocalTransManager::getmode(short* a, short* b)
{
    if (a)
        *a = m_modeA;
    if (b)
        *b = m_modeB;
}

void LocalTransManager::setmode(short a, short b)
{
    // This pair of values opens a bulk run, a sub-transaction around the operations that follow.
    // Repeated calls nest, and each needs its own endbulk on the same thread, because
    // sub-transactions belong to threads. Setting other values does not end the run.
    if (a == 0 && b == -1) {
        beginsubtransaction(0);
        ++m_bulkDepth;
    }
    m_modeA = a;
    m_modeB = b;
}

// Returns 1 on success and also when no bulk run is open, 0 when the end fails. In nested runs
// only the outermost end commits.
int LocalTransManager::endbulk()
{
    if (m_bulkDepth == 0)
        return 1;
    --m_bulkDepth;
    return endsubtransaction() == 0 ? 1 : 0;
}

int LocalTransManager::preparefileset(int fileset)
{
    FileSet* fs = DataBase::GetFileset(fileset);
    if (!fs || !fs->GetFolder())
        return FileManagerError::NoSuchTable;
    return fs->GetFolder()->CheckpointNow();
}

int32_t LocalTransManager::opentable(int fileset, int32_t table, int version, int kind, int32_t recordLength)
{
    return registerfile(fileset, table, version, kind, recordLength);
}

int LocalTransManager::deletefiles(int fileset, int32_t table, int version, int kind)
{
    FileSet* fs = DataBase::GetFileset(fileset);
    if (!fs || !fs->GetFolder())
        return FileManagerError::NoSuchTable;
    StoreFolder* folder = fs->GetFolder();
    // Open files and buffered pages have to go before the files are removed, or they would still
    // refer to them. If this fails, nothing is deleted.
    int rc = folder->DropFilesAndBuffers();
    if (rc)
        return rc;
    FileIdentity id;
    id.fileset = uint16_t(fs->GetStorageNumber());
    id.table = table;
    id.version = uint8_t(version);
    // A negative kind removes the table file and its index files. The loop goes up to the format's
    // maximum, so it does not need the table's description; files that do not exist are simply
    // passed over.
    for (int k = 0; k <= StoreFormat::MaxIndices; ++k) {
        if (kind >= 0 && k != kind)
            continue;
        id.kind = uint8_t(k);
        PlatformFile::Remove(folder->PathOf(id));
    }
    if (TableInfo* info = fs->GetTableInfoV(table, version))
        if (info->local)
            info->local->verified = false;
    return 0;
}

int LocalTransManager::rebuildindices(int fileset, int32_t table, int version)
{
    return rebuildindex(fileset, table, version, -1);
}

// Common frame of the index builds: takes the writer lock, runs build and ends the transaction.
// Returns 1 on success and 0 on failure or an unknown table, not an error code.
int LocalTransManager::BuildIndices(int fileset, int32_t table, int version, bool whole,
                                    const std::function<int(LocalTable&, Transaction*)>& build)
{
    FileSet* fs = DataBase::GetFileset(fileset);
    TableInfo* info = fs ? fs->GetTableInfoV(table, version) : nullptr;
    LocalTable* lt = info ? Local(info) : nullptr;
    if (!lt)
        return 0;
    Scope s(this, true);
    FolderTx* ftx;
    // The writer lock comes before the build, so that no other writer changes the table file while
    // its indices are made from it.
    int rc = StoreAccess::Enter(s.tx, lt->folder, true, ftx);
    if (rc == 0)
        rc = build(*lt, s.tx);
    rc = s.Done(rc);
    // Only a build of the whole set proves the table's indices; after a single one the others are
    // still unchecked. The epoch is stored first, so a thread that sees verified set also sees the
    // matching epoch.
    if (rc == 0 && whole) {
        lt->verifiedEpoch = lt->folder->FileEpoch();
        lt->verified = true;
    }
    return rc == 0 ? 1 : 0;
}

int LocalTransManager::rebuildindex(int fileset, int32_t table, int version, int index)
{
    // A negative index stands for the whole set, which is also what lets BuildIndices mark the
    // table as verified.
    return BuildIndices(fileset, table, version, index < 0, [index](LocalTable& lt, Transaction* tx) {
        return index < 0 ? lt.RebuildIndices(tx) : lt.RebuildIndex(tx, index);
    });
}

int LocalTransManager::loadindices(int fileset, int32_t table, int version,
                                   const std::vector<std::vector<uint8_t>>& sorted)
{
    return BuildIndices(fileset, table, version, true,
                        [&sorted](LocalTable& lt, Transaction* tx) { return lt.LoadIndices(tx, sorted); });
}

// ---------------------------------------------------------------------------------------------
// Files for direct work

struct LocalTransManager::DirectFile {
    // Each later member is built from a pointer to the one before it. Members are destroyed in
    // reverse order, so the file goes first while the other two still exist; keep this order.
    FileTMDescription description;
    std::unique_ptr<FileTM> info;
    std::unique_ptr<File> file;
};

int32_t LocalTransManager::registertablefile(int fileset, int32_t table, int version, int kind)
{
    return registerfile(fileset, table, version, kind, 0);
}

// Gives the File for direct work on a registered number, made on first use and returned again on
// later calls. It belongs to m_direct, so the caller must not delete it and gives it up with
// releasehandle.
File* LocalTransManager::fileofhandle(int32_t handle)
{
    const FileReg* reg = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_direct.find(handle);
        if (it != m_direct.end())
            return it->second->file.get();
        reg = FileAt(handle);
        if (!reg) {
            Fail(FileManagerError::InvalidArgument, "file number " + std::to_string(handle) + " was not registered");
            return nullptr;
        }
    }
    auto d = std::make_unique<DirectFile>();
    d->description.fileset = int16_t(reg->fs->GetStorageNumber());
    d->description.table = int32_t(reg->info->GetTableNumber());
    d->description.version = int16_t(reg->info->GetVersion());
    // Only a table file has a record size here, the one with the file's own bytes; an index file
    // is described with 0.
    d->description.recordLength = int16_t(reg->kind == 0 ? reg->info->GetFileRecordSize() : 0);
    d->description.index = int16_t(reg->kind);
    d->info = std::make_unique<FileTM>(&d->description);
    d->file = std::make_unique<File>(d->info.get());
    File* f = d->file.get();
    std::lock_guard<std::mutex> lock(m_lock);
    m_direct[handle] = std::move(d);
    return f;
}

// Closes and frees the File of this handle, after which pointers from fileofhandle are dead. The
// registration stays, so a later fileofhandle with the same number makes a new File. An unknown
// handle is ignored.
void LocalTransManager::releasehandle(int32_t handle)
{
    std::unique_ptr<DirectFile> d;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_direct.find(handle);
        if (it == m_direct.end())
            return;
        // Taken out of the map under the lock but closed after it is released, so file work does
        // not hold up other users of m_lock.
        d = std::move(it->second);
        m_direct.erase(it);
    }
    d->file->close();
}
