/*
 * Carries out the transaction manager's calls by sending binary requests to a database server and
 * reading its answers. Each thread has its own connection, current transaction and prefetched
 * answers in a ThreadState, while the record buffers handed out and the known file lengths are
 * shared under m_lock. Most record and row operations run inside a Scope, which joins the thread's
 * transaction or opens one for the single call. Answers carry no request number, so they must be
 * read completely and in the order of the requests. A transaction lives from begintransaction to
 * endtransaction, which frees it even after an abort.
 */
#include "NetTransManager.h"

#include "DataBase.h"
#include "Crc32.h"
#include "DbProtocol.h"
#include "FileManager.h"
#include "FileManagerError.h"
#include "FileSet.h"
#include "Select.h"
#include "SysSocket.h"
#include "TBed.h"
#include "TableInfo.h"
#include "Transaction.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

using namespace DbProtocol;

namespace {
constexpr int32_t NoRecord = -1;

// Builds the value from little-endian bytes whatever the host's byte order: 2C 01 00 00 gives 300.
// Signed fields are cast by the caller, so FF FF FF FF becomes -1.
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
// The reverse of Get32: 300 is stored as 2C 01 00 00.
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// A primary key as the callers pass it (a text field may end early at its 0 byte) in the
// full length of the primary key, as it travels.
std::vector<uint8_t> WireKey(TableInfo* info, const char* key)
{
    // The key goes through a zeroed row: SetKeyFields places its fields there and buildindexhead
    // forms the primary key (index 0) from them. Both buffers have one spare byte, which the
    // resize below cuts off again. A null key travels as zeros.
    std::vector<uint8_t> record(size_t(info->GetRecordLength()) + 1, 0);
    std::vector<uint8_t> out(size_t(info->GetPrimaryKeyLength()) + 1, 0);
    if (key) {
        info->SetKeyFields(reinterpret_cast<const uint8_t*>(key), record.data());
        info->buildindexhead(0, reinterpret_cast<const char*>(record.data()), reinterpret_cast<char*>(out.data()));
    }
    out.resize(size_t(info->GetPrimaryKeyLength()));
    return out;
}

// A table operation's result: the server answers a failure as the negative error code
// (below -1); the caller gets -1 and the code in its error slot.
int32_t RefusedCode(int32_t result, const char* text)
{
    // A result of -7 puts code 7 in the error slot and returns -1. A plain -1, 0 and positive
    // results pass unchanged and set no error here.
    if (result < -1) {
        FileManager::SetError(-result, text);
        return -1;
    }
    return result;
}
}   // namespace

// One connection to the server with its receive buffer. A connection that failed once stays
// broken: every later call fails at once with a network error.
class NetConnection {
public:
    // Returns 0 or the network error code. A failed attempt marks the connection broken, so the
    // object cannot be used for a later try.
    int Open(const std::string& address, int port)
    {
        m_socket = std::make_unique<SysSocket>();
        if (m_socket->ConnectTo(address.c_str(), port, 10) != 0) {
            m_broken = true;
            return Fail("cannot reach the database server " + address + ":" + std::to_string(port));
        }
        m_socket->ZeroSendPuffer();
        return 0;
    }
    // Says goodbye with a Quit byte only while the connection still works. Afterwards it counts as
    // broken, so Send and Receive fail instead of touching the released socket.
    void Close()
    {
        if (m_socket && !m_broken) {
            uint8_t quit = Quit;
            m_socket->Write(&quit, 1);
            m_socket->Hangup(1);
        }
        m_socket.reset();
        m_broken = true;
    }
    bool Send(const std::vector<uint8_t>& bytes)
    {
        // Fail returns the nonzero network code, so comparing it with 0 sets the error and yields
        // false in one expression.
        if (m_broken || !m_socket)
            return Fail("the connection to the database server is lost") == 0;
        if (m_socket->Write(bytes.data(), int(bytes.size())) != 0) {
            m_broken = true;
            return Fail("the connection to the database server is lost") == 0;
        }
        return true;
    }
    // Delivers exactly n bytes or fails. With 3 bytes buffered and 8 wanted, it copies the 3,
    // reads the socket again and takes the other 5 from the new block; what is left in the buffer
    // serves the next call.
    bool Receive(void* out, size_t n)
    {
        uint8_t* p = static_cast<uint8_t*>(out);
        while (n > 0) {
            if (m_broken || !m_socket)
                return Fail("the connection to the database server is lost") == 0;
            if (m_position < m_count) {
                size_t take = std::min(n, m_count - m_position);
                std::memcpy(p, m_buffer + m_position, take);
                m_position += take;
                p += take;
                n -= take;
                continue;
            }
            int got = 0;
            int rc = m_socket->Read(m_buffer, int(sizeof m_buffer), &got, 5);
            if (rc == SysSocket::ErrTimeout || rc == SysSocket::ErrNothingYet)
                continue;   // a lock wait on the server may take long
            if (rc != 0 || got <= 0) {
                m_broken = true;
                return Fail("the connection to the database server is lost") == 0;
            }
            // Reached only when the buffer is used up, so the read above has overwritten no unread
            // byte.
            m_position = 0;
            m_count = size_t(got);
        }
        return true;
    }
    // A lost connection gives -1, which the server may also send as a value. Callers therefore
    // treat -1 as failure, and after a loss the error slot holds the reason.
    int32_t I32()
    {
        uint8_t b[4];
        return Receive(b, 4) ? int32_t(Get32(b)) : int32_t(-1);
    }
    bool Ok() const { return !m_broken && m_socket; }

    // Returns the code it sets, so that a caller can report and return in one statement.
    static int Fail(const std::string& text)
    {
        FileManager::SetError(FileManagerError::Network, text);
        return FileManagerError::Network;
    }

private:
    std::unique_ptr<SysSocket> m_socket;
    bool m_broken = false;
    uint8_t m_buffer[4096];
    size_t m_position = 0, m_count = 0;
};

namespace {
// The answer to a readprim call: result 1 found, 0 not found, otherwise refused; the row (of the
// table's record length) comes with every result but 0.
struct RowAnswer {
    int32_t result = 0, recno = -1, wait = 0;
    std::vector<char> data;
};

// The answer to a getrecord or getrecordex call: the record with its status byte in front
// (empty: no record).
struct RecordAnswer {
    int16_t status = 0;
    int32_t wait = 0;
    std::vector<char> data;
};

// Reads one answer whole. The row has to be read for a refusal too, although nobody uses it;
// otherwise the next answer would be taken from the middle of these bytes.
bool ReceiveRow(NetConnection& c, size_t length, RowAnswer& a)
{
    uint8_t head[12];
    if (!c.Receive(head, 12))
        return false;
    a.result = int32_t(Get32(head));
    a.recno = int32_t(Get32(head + 4));
    a.wait = int32_t(Get32(head + 8));
    if (a.result == 0)
        return true;
    a.data.resize(length);
    return c.Receive(a.data.data(), length);
}

// The head has 10 bytes with a status and 8 without, so withStatus must match the request that was
// sent: true for GetRecordEx, false for GetRecord.
bool ReceiveRecord(NetConnection& c, bool withStatus, RecordAnswer& a)
{
    uint8_t head[10];
    if (!c.Receive(head, withStatus ? 10 : 8))
        return false;
    const uint8_t* h = head;
    if (withStatus) {
        a.status = int16_t(Get16(h));
        h += 2;
    }
    int32_t length = int32_t(Get32(h));
    a.wait = int32_t(Get32(h + 4));
    // The length counts the status byte, hence the + 1. It is checked before the buffer is sized
    // by it. The connection is closed on a wrong length because the start of the next answer can
    // no longer be found.
    if (length < 0 || length > MaxRecordBytes + 1) {
        c.Close();
        NetConnection::Fail("the database server answered a wrong record length");
        return false;
    }
    a.data.resize(size_t(length));
    return length == 0 || c.Receive(a.data.data(), size_t(length));
}

// The answer kept under the key, taken out (each is used once); false when none is kept.
template <class Answer>
bool TakeKept(std::unordered_map<std::string, Answer>& kept, const std::string& key, Answer& out)
{
    auto it = kept.find(key);
    if (it == kept.end())
        return false;
    // Moved out before the erase, which destroys the entry the iterator points to.
    out = std::move(it->second);
    kept.erase(it);
    return true;
}
}   // namespace

// What one thread needs for its session. Other threads do not use it during normal calls, so its
// fields are read and written without m_lock; the map that holds it does need the lock.
struct NetTransManager::ThreadState {
    NetConnection connection;
    bool opened = false;
    Transaction* current = nullptr;   // makecurrent
    Transaction* sub = nullptr;       // the outermost sub-transaction
    // Counts nested beginsubtransaction calls; the transaction in sub belongs to the outermost one
    // and is ended when the count returns to 0.
    int depth = 0;
    // What prefetchprim and prefetchrecords received for the reading transaction prefetched.
    Transaction* prefetched = nullptr;
    std::unordered_map<std::string, RowAnswer> rows;
    std::unordered_map<std::string, RecordAnswer> records;
};

namespace {
// How many calls go out before their answers are read: the answers of one window stay well
// inside the sockets' buffers, so neither side waits for the other while it writes.
constexpr size_t PrefetchWindow = 64;

// One letter and three four-byte numbers make a prefix of 13 bytes, and the key bytes follow. The
// fixed width keeps file set, table and version from running into each other. The version belongs
// in the key because the row's length and layout depend on it.
std::string RowKey(TableInfo* info, const std::vector<uint8_t>& wireKey)
{
    std::string k(13, '\0');
    k[0] = 'P';
    uint8_t* p = reinterpret_cast<uint8_t*>(&k[1]);
    Put32(p, uint32_t(info->GetFileset()));
    Put32(p + 4, uint32_t(info->GetTableNumber()));
    Put32(p + 8, uint32_t(info->GetVersion()));
    k.append(reinterpret_cast<const char*>(wireKey.data()), wireKey.size());
    return k;
}

// Binary fields of fixed width keep file 1, record 23 apart from file 12, record 3, which would
// look alike as digits written one after the other.
std::string RecordKey(int fileset, int32_t file, int32_t record)
{
    std::string k(13, '\0');
    k[0] = 'R';
    uint8_t* p = reinterpret_cast<uint8_t*>(&k[1]);
    Put32(p, uint32_t(fileset));
    Put32(p + 4, uint32_t(file));
    Put32(p + 8, uint32_t(record));
    return k;
}
}   // namespace

// The transaction of one record operation: the thread's, or one of its own for this call.
class NetTransManager::Scope {
public:
    // An own transaction is the thread's current one while it lasts, so that the calls made
    // inside (a memo value's records) belong to it.
    Scope(NetTransManager* tm, bool change) : m_tm(tm)
    {
        // A row kept from before the change could be out of date after it, so the thread's
        // prefetched answers go before any changing call.
        if (change)
            tm->DropPrefetched();
        tx = tm->Current();
        if (!tx) {
            // Kind 1 is a reading transaction, 0 a changing one. If none can be started, tx stays
            // null, and the methods using a Scope test for that before they send.
            tx = tm->begintransaction(change ? 0 : 1);
            m_own = tx != nullptr;
            // Makes nested Scopes find this transaction through Current. They do not own it, so
            // the outer Scope alone ends it; endtransaction takes it out of the thread's state
            // again.
            if (m_own)
                tm->State().current = tx;
        }
    }
    // Ends an own transaction; its result replaces rc when rc was 0.
    int Done(int rc)
    {
        if (m_own) {
            // Cleared first, so the destructor does not end the transaction a second time.
            m_own = false;
            short end = m_tm->endtransaction(tx);
            if (rc == 0 && end != 0) {
                // An error already in the slot is nearer to the cause and is not overwritten.
                if (!FileManager::ep)
                    FileManager::SetError(end, "the database server did not commit the change");
                return end;
            }
        }
        return rc;
    }
    ~Scope()
    {
        // Reached with m_own still set when a method returned early without Done. The transaction
        // is ended all the same, but its result is lost, so a path that reports success has to go
        // through Done.
        if (m_own)
            m_tm->endtransaction(tx);
    }
    Transaction* tx = nullptr;

private:
    NetTransManager* m_tm;
    bool m_own = false;
};

// Does not connect: each thread's connection is opened by its first call to Connection. A null
// address becomes an empty string.
NetTransManager::NetTransManager(const char* address, int port) : m_address(address ? address : ""), m_port(port) {}

// Closes the connections of all threads and frees the record buffers nobody released, so record
// pointers must not be used after the manager is gone. The map holds pointers one byte behind the
// start of each allocation, hence the - 1.
NetTransManager::~NetTransManager()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& t : m_threads)
        t.second->connection.Close();
    for (auto& r : m_records)
        delete[](r.first - 1);
}

// Registers a factory for linked file sets. It stores the local and the server's file set number
// in the new manager before the first contact, and answers null when the server cannot be reached
// or fails the protocol check.
void NetTransManager::InstallLinked()
{
    DataBase::SetLinkedIpFactory(
        [](long number, long remote, const char* address, int port) -> std::unique_ptr<LinkedTransManager> {
            auto tm = std::make_unique<NetTransManager>(address, port);
            tm->m_localSet = int(number);
            tm->m_serverSet = int(remote);
            if (tm->ConnectCheck() != 0)
                return nullptr;
            return tm;
        });
}

// Compares the address without reading through it, so a pointer from another manager may be asked
// about and gives 0.
int NetTransManager::OwnsRecord(const char* record)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records.count(const_cast<char*>(record)) ? 1 : 0;
}

void NetTransManager::Install()
{
    DataBase::SetNetworkFactory([](const char* address, int port) -> std::unique_ptr<TransManager> {
        auto tm = std::make_unique<NetTransManager>(address, port);
        if (tm->ConnectCheck() != 0)
            return nullptr;
        return tm;
    });
}

// Opens the calling thread's connection and checks the protocol: it sends the Version call and
// expects the single byte 1. Both factories throw the manager away on any other outcome.
// Connection itself does not make this check.
int NetTransManager::ConnectCheck()
{
    NetConnection* c = Connection();
    if (!c)
        return FileManagerError::Network;
    if (!c->Send({Version}))
        return FileManagerError::Network;
    uint8_t v = 0;
    if (!c->Receive(&v, 1) || v != 1)
        return NetConnection::Fail("the database server answers another protocol");
    return 0;
}

// The lock covers the lookup only. The reference stays valid when other threads add entries,
// because the map holds pointers to the states; it ends with ThreadEnd. It must not be called with
// m_lock held, since the mutex is not recursive.
NetTransManager::ThreadState& NetTransManager::State()
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto& s = m_threads[std::this_thread::get_id()];
    if (!s)
        s = std::make_unique<ThreadState>();
    return *s;
}

NetConnection* NetTransManager::Connection()
{
    ThreadState& s = State();
    if (!s.opened) {
        // Set before the attempt, so a thread tries to connect once. After a failure or a loss it
        // keeps getting null until ThreadEnd removes its state and a new one is made.
        s.opened = true;
        if (s.connection.Open(m_address, m_port) != 0)
            return nullptr;
    }
    return s.connection.Ok() ? &s.connection : nullptr;
}

// A transaction set with makecurrent goes before the open sub-transaction; null means that neither
// exists.
Transaction* NetTransManager::Current()
{
    ThreadState& s = State();
    return s.current ? s.current : s.sub;
}

// The server sends this flag along with its answers. It is stored as 0 or 1 for checkreadonly,
// which thus needs no request of its own.
void NetTransManager::NoteWait(Transaction* t, int32_t flag)
{
    if (t)
        t->othersWaiting = flag ? 1 : 0;
}

// --- threads and sub-transactions -----------------------------------------------------------

void NetTransManager::ThreadStart()
{
    // Connects ahead of the first real call. A failure cannot be returned from here; it stays in
    // the error slot, and later calls on this thread get no connection.
    Connection();
}

void NetTransManager::ThreadEnd()
{
    // The state is taken out of the map under the lock but closed after it, so that writing to the
    // network does not hold up other threads.
    std::unique_ptr<ThreadState> s;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_threads.find(std::this_thread::get_id());
        if (it == m_threads.end())
            return;
        s = std::move(it->second);
        m_threads.erase(it);
    }
    // The server aborts and ends what the session still holds.
    s->connection.Close();
}

// Only the outermost call opens a transaction; nested ones raise the count. Beginning with kind 1
// and then with kind 0 gives depth 2 in the one transaction of kind 1. When the start fails, the
// depth stays 0 and no end call is due.
int NetTransManager::beginsubtransaction(int kind)
{
    ThreadState& s = State();
    if (s.depth == 0) {
        Transaction* t = begintransaction(kind);
        if (!t)
            return FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::Network;
        s.sub = t;
    }
    ++s.depth;
    return 0;
}

// An inner level returns 0 without asking the server. The result of the commit comes from the call
// that brings the depth to 0.
int NetTransManager::endsubtransaction()
{
    ThreadState& s = State();
    if (s.depth <= 0) {
        FileManager::SetError(FileManagerError::NotAllowed, "no sub-transaction is open");
        return FileManagerError::NotAllowed;
    }
    if (--s.depth > 0)
        return 0;
    Transaction* t = s.sub;
    s.sub = nullptr;
    return t ? endtransaction(t) : 0;
}

// An inner call lowers the count and leaves the transaction open; the abort is sent when the
// outermost level arrives here. Without an open level it does nothing, unlike endsubtransaction,
// which reports an error.
void NetTransManager::abortsubtransaction()
{
    ThreadState& s = State();
    if (s.depth <= 0)
        return;
    if (--s.depth > 0)
        return;
    Transaction* t = s.sub;
    s.sub = nullptr;
    if (t) {
        aborttransaction(t);
        // The abort leaves the object alive, so the end is still needed to finish it on the server
        // and free it.
        endtransaction(t);
    }
}

int NetTransManager::GetSubtransactionDepth()
{
    return State().depth;
}

// An aborted transaction that has not been ended yet counts as none and gives 0.
int32_t NetTransManager::GetWorkingTransactionId()
{
    const Transaction* tx = Current();
    return tx && tx->state == Transaction::Open ? tx->id : 0;
}

// --- transactions -----------------------------------------------------------------------------

Transaction* NetTransManager::begintransaction(int kind)
{
    NetConnection* c = Connection();
    if (!c)
        return nullptr;
    auto t = std::make_unique<Transaction>();
    t->kind = kind;
    std::vector<uint8_t> b;
    Writer(b).u8(BeginTransaction).u8(uint32_t(kind)).i32(t->id);
    if (!c->Send(b))
        return nullptr;
    return t.release();
}

// Ends the transaction and frees it whatever the outcome, so t must not be used afterwards, even
// when an error comes back. The result is the server's signed 16-bit code, or the network error
// when no answer arrived.
short NetTransManager::endtransaction(Transaction* t)
{
    if (!t)
        return short(FileManagerError::InvalidArgument);
    {
        // Every mention of t in this thread's state is removed before the delete. A later
        // transaction could get the same address, and a leftover pointer would then match it and
        // serve it the old prefetched rows. States of other threads are not searched.
        ThreadState& s = State();
        if (s.prefetched == t)
            DropPrefetched();
        if (s.current == t)
            s.current = nullptr;
        if (s.sub == t) {
            s.sub = nullptr;
            s.depth = 0;
        }
    }
    short result = short(FileManagerError::Network);
    if (NetConnection* c = Connection()) {
        std::vector<uint8_t> b;
        Writer(b).u8(EndTransaction).i32(t->id).i32(1);
        uint8_t answer[2];
        if (c->Send(b) && c->Receive(answer, 2))
            result = int16_t(Get16(answer));
    }
    delete t;
    return result;
}

// Sends the abort without waiting for an answer. The object is marked but not freed:
// endtransaction must still follow.
void NetTransManager::aborttransaction(Transaction* t)
{
    if (!t)
        return;
    if (State().prefetched == t)
        DropPrefetched();
    if (NetConnection* c = Connection()) {
        std::vector<uint8_t> b;
        Writer(b).u8(AbortTransaction).i32(t->id);
        c->Send(b);
    }
    t->state = Transaction::Aborted;
}

// Does not take ownership. Null removes the choice, and Current then falls back to the open
// sub-transaction.
void NetTransManager::makecurrent(Transaction* t)
{
    State().current = t;
}

// The server is told without an answer being read; the local mark is set even if the request could
// not be sent.
void NetTransManager::settransreadonly(Transaction* t)
{
    if (!t)
        return;
    if (NetConnection* c = Connection()) {
        std::vector<uint8_t> b;
        Writer(b).u8(SetTransReadOnly).i32(t->id);
        c->Send(b);
    }
    t->readonly = 1;
}

// Tells a read-only transaction that others wait for it. It asks only the flag from the latest
// answer, so the value is as old as that answer.
int NetTransManager::checkreadonly(Transaction* t)
{
    return t && t->readonly && t->othersWaiting.load() ? 1 : 0;
}

void NetTransManager::releasewaiting(int32_t) {}

void NetTransManager::cleanupabort(Transaction* t)
{
    aborttransaction(t);
}

void NetTransManager::cleanupend(Transaction* t)
{
    endtransaction(t);
}

int32_t NetTransManager::GetWaitingTrans(int32_t)
{
    return 0;
}

// --- files and records --------------------------------------------------------------------------

int32_t NetTransManager::registerfile(int fileset, int32_t table, int version, int kind, int32_t recordLength)
{
    NetConnection* c = Connection();
    if (!c)
        return -1;
    std::vector<uint8_t> b;
    Writer(b).u8(RegisterFile).u8(Wire(fileset)).i32(table).u8(uint32_t(version)).u8(uint32_t(kind)).i32(recordLength);
    if (!c->Send(b))
        return -1;
    int32_t file = c->I32();
    // Remembers the length just for files of kind 0 registered with a real length;
    // registertablefile passes 0 and so does not overwrite a known one. The key uses the local
    // file set number, while the request carries the one Wire returns.
    if (file > 0 && recordLength > 0 && kind == 0) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lengths[{fileset, file}] = recordLength;
    }
    return file;
}

// On success the caller gets the raw entry list and frees it with delete[], even for a count of 0,
// which still yields a one-byte buffer. On failure the result is -1 and the list null.
int32_t NetTransManager::registerallfilesfromfileset(int fileset, char** entries)
{
    *entries = nullptr;
    NetConnection* c = Connection();
    if (!c)
        return -1;
    if (!c->Send({RegisterAllFiles, uint8_t(Wire(fileset))}))
        return -1;
    int32_t count = c->I32();
    if (count < 0)
        return -1;
    // Checked before the count decides the size of the allocation. The entries are left unread in
    // this case, so the connection cannot go on and is closed.
    if (count > 1000000) {
        c->Close();
        NetConnection::Fail("the database server answered a wrong file count");
        return -1;
    }
    std::unique_ptr<char[]> list(new char[size_t(count) * FileEntrySize + 1]);
    if (count > 0 && !c->Receive(list.get(), size_t(count) * FileEntrySize))
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* e = reinterpret_cast<const uint8_t*>(list.get()) + size_t(i) * FileEntrySize;
            // In each entry the record length starts at byte 6 and the file number at byte 10.
            m_lengths[{fileset, int32_t(Get32(e + 10))}] = int32_t(Get32(e + 6));
        }
    }
    *entries = list.release();
    return count;
}

// Looks in the cache first and otherwise fetches the whole file list once, which fills the cache.
// The lock is given up in between, because registerallfilesfromfileset takes it itself. A file
// that is still unknown gives -1.
int32_t NetTransManager::FileRecordLength(int fileset, int32_t file)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_lengths.find({fileset, file});
        if (it != m_lengths.end())
            return it->second;
    }
    char* entries = nullptr;
    registerallfilesfromfileset(fileset, &entries);
    delete[] entries;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_lengths.find({fileset, file});
    return it != m_lengths.end() ? it->second : -1;
}

int32_t NetTransManager::getrecnumber(int fileset, int32_t file)
{
    NetConnection* c = Connection();
    if (!c)
        return -1;
    std::vector<uint8_t> b;
    Writer(b).u8(GetRecNumber).u8(Wire(fileset)).i32(file);
    return c->Send(b) ? c->I32() : -1;
}

int32_t NetTransManager::getnewrecord(int fileset, int32_t file)
{
    Scope s(this, true);
    NetConnection* c = Connection();
    if (!c || !s.tx)
        return -1;
    std::vector<uint8_t> b;
    Writer(b).u8(GetNewRecord).u8(Wire(fileset)).i32(file).i32(s.tx->id);
    int32_t r = c->Send(b) ? c->I32() : -1;
    // If the call opened its own transaction, the number is worth something only after that was
    // committed; a failed end therefore turns it into -1.
    return s.Done(r < 0 ? FileManagerError::Network : 0) == 0 ? r : -1;
}

short NetTransManager::lockrecord(int fileset, int32_t file, int32_t record)
{
    Scope s(this, true);
    NetConnection* c = Connection();
    if (!c || !s.tx)
        return short(FileManagerError::Network);
    std::vector<uint8_t> b;
    Writer(b).u8(LockRecord).u8(Wire(fileset)).i32(file).i32(s.tx->id).i32(record);
    // Two bytes of result code, then four bytes telling whether others wait.
    uint8_t answer[6];
    if (!c->Send(b) || !c->Receive(answer, 6))
        return short(FileManagerError::Network);
    NoteWait(s.tx, int32_t(Get32(answer + 2)));
    return short(s.Done(int16_t(Get16(answer))));
}

// Fetches one record into a new buffer and enters it in m_records, so that SendChanged can tell
// from the pointer alone where it belongs. Fetching the same record twice gives two separate
// copies. Each must be given to releaserecord.
char* NetTransManager::FetchRecord(bool withStatus, int fileset, int32_t file, int32_t record, short* status)
{
    Scope s(this, false);
    RecordAnswer got;
    // Prefetched answers come from GetRecordEx and so serve only calls with a status. They must
    // also belong to the transaction that reads now.
    if (!(withStatus && s.tx && s.tx == PrefetchTransaction() &&
          TakeKept(State().records, RecordKey(fileset, file, record), got))) {
        NetConnection* c = Connection();
        if (!c || !s.tx)
            return nullptr;
        std::vector<uint8_t> b;
        Writer(b).u8(withStatus ? GetRecordEx : GetRecord).u8(Wire(fileset)).i32(file).i32(s.tx->id).i32(record);
        if (!c->Send(b) || !ReceiveRecord(*c, withStatus, got))
            return nullptr;
    }
    if (withStatus)
        *status = got.status;
    NoteWait(s.tx, got.wait);
    s.Done(0);
    // No record: the caller gets null, but the status has been filled in already.
    if (got.data.empty())
        return nullptr;
    std::unique_ptr<char[]> buffer(new char[got.data.size()]);
    std::memcpy(buffer.get(), got.data.data(), got.data.size());
    // The status byte stays at the front of the buffer and the caller's pointer starts behind it.
    // A record of 100 bytes takes 101, and 101 is the length noted, so the status byte travels
    // back on a write.
    char* data = buffer.release() + 1;
    std::lock_guard<std::mutex> lock(m_lock);
    m_records[data] = RecordRef{fileset, file, record, int32_t(got.data.size())};
    return data;
}

char* NetTransManager::getrecord(int fileset, int32_t file, int32_t record)
{
    short status = 0;
    return FetchRecord(false, fileset, file, record, &status);
}

char* NetTransManager::getrecordex(int fileset, int32_t file, int32_t record, short* status)
{
    short dummy = 0;
    return FetchRecord(true, fileset, file, record, status ? status : &dummy);
}

// Writes a handed-out record back, with its status byte. The buffer stays in the caller's hands
// and still needs releaserecord.
int NetTransManager::SendChanged(char* record, bool marked)
{
    RecordRef ref;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_records.find(record);
        if (it == m_records.end()) {
            FileManager::SetError(FileManagerError::InvalidArgument,
                                  "writechanged of a record that was not handed out");
            return FileManagerError::InvalidArgument;
        }
        // Copied out so that the lock ends here: the Scope below reaches State, which takes the
        // same lock.
        ref = it->second;
    }
    Scope s(this, true);
    NetConnection* c = Connection();
    if (!c || !s.tx)
        return FileManagerError::Network;
    // Bit 0 of the status byte is the mark: writemarked sets it, writechanged clears it, and the
    // other bits stay. A status of 6 becomes 7 when marked and goes back to 6 when not.
    record[-1] = char(marked ? (record[-1] | 1) : (record[-1] & ~1));
    std::vector<uint8_t> b;
    Writer(b).u8(SetChanged).u8(Wire(ref.fileset)).i32(ref.file).i32(s.tx->id).i32(ref.record).i32(ref.length);
    b.insert(b.end(), record - 1, record - 1 + ref.length);
    if (!c->Send(b))
        return FileManagerError::Network;
    // No answer: a write the server refused makes the transaction's end fail.
    return s.Done(0);
}

int NetTransManager::writechanged(char* record)
{
    return SendChanged(record, false);
}

int NetTransManager::writemarked(char* record)
{
    return SendChanged(record, true);
}

// A pointer that is not in the map is left alone, null included. The allocation starts one byte
// before the record, hence the - 1.
void NetTransManager::releaserecord(char* record)
{
    if (!record)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_records.find(record);
    if (it == m_records.end())
        return;
    m_records.erase(it);
    delete[](record - 1);
}

int32_t NetTransManager::getreclen(int fileset, int32_t file)
{
    return FileRecordLength(fileset, file);
}

// Reads a record without a transaction. The buffer must hold size bytes and is filled only when
// the server's result is not 0; 0 also stands for a lost connection or a size out of range.
int32_t NetTransManager::backuprecord(int fileset, int32_t file, int32_t record, char* buffer, int32_t size)
{
    NetConnection* c = Connection();
    if (!c || size < 0 || size > MaxRecordBytes)
        return 0;
    std::vector<uint8_t> b;
    Writer(b).u8(BackupRecord).u8(Wire(fileset)).i32(file).i32(record).i32(size);
    if (!c->Send(b))
        return 0;
    int32_t r = c->I32();
    if (r != 0 && size > 0 && !c->Receive(buffer, size_t(size)))
        return 0;
    return r;
}

// --- table operations ----------------------------------------------------------------------------

int32_t NetTransManager::readprim(TableInfo* info, const char* key, char* record, int32_t* recno)
{
    if (!info)
        return -1;
    Scope s(this, false);
    RowAnswer got;
    // The key under which a row was kept is built from the full-length key, so a short text key
    // finds the same entry as in prefetchprim. A kept answer saves the request; otherwise the row
    // is asked for now.
    if (!(s.tx && s.tx == PrefetchTransaction() && TakeKept(State().rows, RowKey(info, WireKey(info, key)), got))) {
        NetConnection* c = Connection();
        if (!c || !s.tx)
            return -1;
        std::vector<uint8_t> b;
        Writer(b)
            .u8(GetTable)
            .u8(Wire(info->GetFileset()))
            .i32(int32_t(info->GetTableNumber()))
            .i32(info->GetVersion())
            .i32(s.tx->id)
            .bytes(WireKey(info, key).data(), size_t(info->GetPrimaryKeyLength()));
        if (!c->Send(b) || !ReceiveRow(*c, size_t(info->GetRecordLength()), got))
            return -1;
    }
    NoteWait(s.tx, got.wait);
    // The caller's row is written only when one was found and must have room for the table's whole
    // record length. The record number is handed out for the other results too.
    if (got.result == 1 && record)
        std::memcpy(record, got.data.data(), got.data.size());
    if (recno)
        *recno = got.recno;
    if (s.Done(0) != 0)
        return -1;
    return got.result;
}

// Forgets the answers of the calling thread only; losing them costs another request, never a
// result.
void NetTransManager::DropPrefetched()
{
    ThreadState& s = State();
    s.prefetched = nullptr;
    s.rows.clear();
    s.records.clear();
}

Transaction* NetTransManager::PrefetchTransaction()
{
    ThreadState& s = State();
    return s.prefetched;
}

Transaction* NetTransManager::StartPrefetch()
{
    // Only an open reading transaction is prefetched for; what an earlier one kept goes.
    ThreadState& state = State();
    Transaction* t = Current();
    if (!t || t->kind != 1 || t->state != Transaction::Open)
        return nullptr;
    // Several prefetches for the same transaction add up; one for another transaction first throws
    // away what was kept.
    if (state.prefetched != t) {
        DropPrefetched();
        state.prefetched = t;
    }
    return t;
}

// Sends many row requests at once and keeps the answers for readprim, which saves waiting for the
// server at every row. It reports no result: a key it did not get is simply asked for by readprim.
void NetTransManager::prefetchprim(TableInfo* info, const std::vector<const char*>& keys)
{
    ThreadState& state = State();
    Transaction* t = info && !keys.empty() ? StartPrefetch() : nullptr;
    if (!t)
        return;
    NetConnection* c = Connection();
    if (!c)
        return;
    const int keyLength = info->GetPrimaryKeyLength();
    const size_t length = size_t(info->GetRecordLength());
    // 150 keys go out as windows of 64, 64 and 22.
    for (size_t from = 0; from < keys.size(); from += PrefetchWindow) {
        const size_t to = std::min(keys.size(), from + PrefetchWindow);
        std::vector<uint8_t> b;
        std::vector<std::string> names;
        for (size_t i = from; i < to; ++i) {
            std::vector<uint8_t> wire = WireKey(info, keys[i]);
            names.push_back(RowKey(info, wire));
            Writer(b)
                .u8(GetTable)
                .u8(Wire(info->GetFileset()))
                .i32(int32_t(info->GetTableNumber()))
                .i32(info->GetVersion())
                .i32(t->id)
                .bytes(wire.data(), size_t(keyLength));
        }
        if (!c->Send(b))
            return;
        // The answers come in the order of the requests, so the names list tells which key each
        // belongs to. Rows that were not found are kept as well, which spares asking again.
        for (const std::string& name : names) {
            RowAnswer row;
            if (!ReceiveRow(*c, length, row))
                return;
            // A refusal is asked again by the call itself, which reports it.
            if (row.result == 0 || row.result == 1)
                state.rows[name] = std::move(row);
        }
    }
}

// The same in windows for single records, kept for getrecordex. Empty answers are kept too, so a
// missing record needs no second request.
void NetTransManager::prefetchrecords(int fileset, int32_t file, const std::vector<int32_t>& records)
{
    ThreadState& state = State();
    Transaction* t = records.empty() ? nullptr : StartPrefetch();
    if (!t)
        return;
    NetConnection* c = Connection();
    if (!c)
        return;
    for (size_t from = 0; from < records.size(); from += PrefetchWindow) {
        const size_t to = std::min(records.size(), from + PrefetchWindow);
        std::vector<uint8_t> b;
        for (size_t i = from; i < to; ++i)
            Writer(b).u8(GetRecordEx).u8(Wire(fileset)).i32(file).i32(t->id).i32(records[i]);
        if (!c->Send(b))
            return;
        // Every answer of the window has to be read here, or the next request on this connection
        // would receive a leftover one.
        for (size_t i = from; i < to; ++i) {
            RecordAnswer got;
            if (!ReceiveRecord(*c, true, got))
                return;
            state.records[RecordKey(fileset, file, records[i])] = std::move(got);
        }
    }
}

// Sends the whole row, so record must hold the table's full record length. The numbers a to d go
// to the server unchanged.
int32_t NetTransManager::savetable(TableInfo* info, char* record, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (!info || !record)
        return -1;
    Scope s(this, true);
    NetConnection* conn = Connection();
    if (!conn || !s.tx)
        return -1;
    int32_t length = int32_t(info->GetRecordLength());
    std::vector<uint8_t> block;
    Writer(block)
        .u8(SaveTable)
        .u8(Wire(info->GetFileset()))
        .i32(int32_t(info->GetTableNumber()))
        .i32(info->GetVersion())
        .i32(a)
        .i32(b)
        .i32(c)
        .i32(d)
        .i32(s.tx->id)
        .i32(length)
        .bytes(record, size_t(length));
    if (!conn->Send(block))
        return -1;
    int32_t result = RefusedCode(conn->I32(), "the database server refused to store the row");
    // A failed end of the call's own transaction outweighs the server's result: the row was then
    // not committed.
    if (s.Done(0) != 0)
        return -1;
    return result;
}

// The key is sent in its full length, with that length ahead of the transaction id; readprim sends
// no length. The order of the fields is part of the protocol.
int32_t NetTransManager::deltable(TableInfo* info, const char* key)
{
    if (!info)
        return -1;
    Scope s(this, true);
    NetConnection* c = Connection();
    if (!c || !s.tx)
        return -1;
    int keyLength = info->GetPrimaryKeyLength();
    std::vector<uint8_t> b;
    Writer(b)
        .u8(DelTable)
        .u8(Wire(info->GetFileset()))
        .i32(int32_t(info->GetTableNumber()))
        .i32(info->GetVersion())
        .i32(keyLength)
        .i32(s.tx->id)
        .bytes(WireKey(info, key).data(), size_t(keyLength));
    if (!c->Send(b))
        return -1;
    int32_t result = RefusedCode(c->I32(), "the database server refused to delete the row");
    if (s.Done(0) != 0)
        return -1;
    return result;
}

// Returns 1 when the server granted the lock and 0 otherwise, failures included; q receives the
// second half of the answer and is 0 on the early returns. Both the working transaction and the
// owner of the lock are sent, and without t they are the same.
int32_t NetTransManager::lockprim(TableInfo* info, const char* key, short* q, Transaction* t)
{
    short dummy = 0;
    if (!q)
        q = &dummy;
    *q = 0;
    if (!info)
        return 0;
    Scope s(this, true);
    NetConnection* c = Connection();
    if (!c || !s.tx)
        return 0;
    Transaction* owner = t ? t : s.tx;
    int keyLength = info->GetPrimaryKeyLength();
    std::vector<uint8_t> b;
    Writer(b)
        .u8(LockPrim)
        .u8(Wire(info->GetFileset()))
        .i32(int32_t(info->GetTableNumber()))
        .i32(info->GetVersion())
        .i32(keyLength)
        .i32(s.tx->id)
        .i32(owner->id)
        .bytes(WireKey(info, key).data(), size_t(keyLength));
    uint8_t answer[4];
    if (!c->Send(b) || !c->Receive(answer, 4))
        return 0;
    *q = int16_t(Get16(answer + 2));
    int locked = Get16(answer) != 0;
    if (s.Done(0) != 0)
        return 0;
    return locked;
}

Select* NetTransManager::select(FileSet* fs, int32_t table, const TBed* condition, short a, short b,
                                const int32_t* values, short n)
{
    if (!fs)
        return nullptr;
    NetConnection* c = Connection();
    if (!c)
        return nullptr;
    // Opens no transaction of its own: without a current one the id 0 is sent.
    Transaction* t = Current();
    std::vector<uint8_t> stream;
    if (condition) {
        stream.resize(size_t(condition->getstreamsize()));
        condition->writestream(reinterpret_cast<char*>(stream.data()));
    }
    // A null values pointer or a count below 1 sends no values. The count and the stream's size
    // stand in the head, so the server knows how much follows.
    int count = n > 0 && values ? n : 0;
    std::vector<uint8_t> block;
    Writer w(block);
    w.u8(SelectTBed)
        .u8(Wire(int(fs->GetNumber())))
        .i32(table)
        .i32(t ? t->id : 0)
        .i16(a)
        .i16(b)
        .i32(count)
        .i32(int32_t(stream.size()));
    for (int i = 0; i < count; ++i)
        w.i32(values[i]);
    w.bytes(stream.data(), stream.size());
    uint8_t head[8];
    if (!c->Send(block) || !c->Receive(head, 8))
        return nullptr;
    int32_t size = int32_t(Get32(head));
    NoteWait(t, int32_t(Get32(head + 4)));
    // At most 64 MiB are accepted, checked before the memory is taken. The connection is closed
    // because the answer's bytes are left unread.
    if (size < 0 || size > (64 << 20)) {
        c->Close();
        NetConnection::Fail("the database server answered a wrong selection size");
        return nullptr;
    }
    std::vector<char> answer(static_cast<size_t>(size));
    if (size > 0 && !c->Receive(answer.data(), answer.size()))
        return nullptr;
    if (size == 0) {
        FileManager::SetError(FileManagerError::NoSuchTable,
                              "the database server found no table " + std::to_string(table));
        return nullptr;
    }
    auto s = std::make_unique<Select>(fs, answer.data(), long(size));
    if (!s->IsValid()) {
        NetConnection::Fail("the database server answered a damaged selection");
        return nullptr;
    }
    return s.release();
}

// Follows the chain of records that holds a memo value and returns it in a new buffer, which the
// caller frees with delete[]. The descriptor has 12 bytes: first record, checksum, length. On an
// error data stays null and length 0.
int NetTransManager::readmemo(TableInfo* info, int position, const char* descriptor, char** data, int32_t* length)
{
    *data = nullptr;
    *length = 0;
    if (!info || !descriptor)
        return FileManagerError::InvalidArgument;
    const uint8_t* d = reinterpret_cast<const uint8_t*>(descriptor);
    int32_t first = int32_t(Get32(d));
    uint32_t crc = Get32(d + 4);
    int32_t size = int32_t(Get32(d + 8));
    // An empty value has no records, but the caller still gets a buffer holding a 0 byte.
    if (size == 0 && (first == NoRecord || first == 0)) {
        *data = new char[1]{0};
        return 0;
    }
    int fileset = info->GetFileset();
    int32_t file = int32_t(info->GetDataFileNumber());
    int32_t recordSize = int32_t(info->GetFileRecordSize());
    // Each record starts with 9 bytes of its own: status (1), the constant 1 (2), position (2) and
    // next record (4). The rest carries data.
    const int32_t capacity = recordSize - 9;
    if (size < 0 || size > (64 << 20) || first < 0 || capacity <= 0) {
        FileManager::SetError(FileManagerError::Damaged, "damaged memo value");
        return FileManagerError::Damaged;
    }
    // One transaction around the whole chain: the getrecordex calls below find it through Current,
    // so the pieces are not read in separate transactions.
    Scope s(this, false);
    std::string value;
    int32_t r = first;
    // Rounds up: records of 100 bytes carry 91, so 200 bytes need (200 + 90) / 91 = 3 records.
    // Counting the steps against this also ends a chain that runs in a circle.
    int32_t steps = 0, need = (size + capacity - 1) / capacity;
    while (int32_t(value.size()) < size) {
        short status = 0;
        char* rec = (++steps > need || r < 0) ? nullptr : getrecordex(fileset, file, r, &status);
        if (!rec) {
            if (!FileManager::ep)
                FileManager::SetError(FileManagerError::Damaged, "broken chain of a memo value");
            return s.Done(FileManager::ep->GetCode());
        }
        const uint8_t* p = reinterpret_cast<const uint8_t*>(rec) - 1;
        // The record must be unmarked, carry the constant 1 and belong to this memo position;
        // otherwise the chain has led to something else.
        bool ok = !(p[0] & 1) && Get16(p + 1) == 1 && Get16(p + 3) == uint16_t(position);
        int32_t take = std::min(capacity, size - int32_t(value.size()));
        if (ok)
            value.append(reinterpret_cast<const char*>(p + 9), size_t(take));
        // Read before the release, which frees the memory p points into.
        r = int32_t(Get32(p + 5));
        releaserecord(rec);
        if (!ok) {
            FileManager::SetError(FileManagerError::Damaged, "broken chain of a memo value");
            return s.Done(FileManagerError::Damaged);
        }
    }
    if (Crc32(value.data(), value.size()) != crc) {
        FileManager::SetError(FileManagerError::Damaged, "a memo value fails its checksum");
        return s.Done(FileManagerError::Damaged);
    }
    // The buffer is created only after the transaction ended well, so a failed end has nothing to
    // free.
    int rc = s.Done(0);
    if (rc)
        return rc;
    *data = new char[value.size() + 1];
    std::memcpy(*data, value.data(), value.size());
    (*data)[value.size()] = 0;
    *length = int32_t(value.size());
    return 0;
}

// Splits the value over new records, links them and fills the 12-byte descriptor that readmemo
// expects. Null data or length 0 creates no record and gives a descriptor with first record -1.
int NetTransManager::writememo(TableInfo* info, int position, const char* data, int32_t length, char* descriptor)
{
    if (!info || !descriptor)
        return FileManagerError::InvalidArgument;
    uint8_t* d = reinterpret_cast<uint8_t*>(descriptor);
    if (length < 0 || length > (64 << 20)) {
        FileManager::SetError(FileManagerError::InvalidArgument, "memo value too long");
        return FileManagerError::InvalidArgument;
    }
    if (length == 0 || !data) {
        Put32(d, uint32_t(NoRecord));
        Put32(d + 4, 0);
        Put32(d + 8, 0);
        return 0;
    }
    int fileset = info->GetFileset();
    int32_t file = int32_t(info->GetDataFileNumber());
    int32_t recordSize = int32_t(info->GetFileRecordSize());
    const int32_t capacity = recordSize - 9;
    if (capacity <= 0) {
        FileManager::SetError(FileManagerError::InvalidArgument, "the table's records are too short for memo values");
        return FileManagerError::InvalidArgument;
    }
    // Creating, reading and writing the records all join this one transaction, because it is the
    // thread's current one for the nested calls.
    Scope s(this, true);
    int32_t n = (length + capacity - 1) / capacity;
    // All records are created before the first is written, since each must name its successor. For
    // 200 bytes at 91 each, records 5, 8 and 9 point to 8, 9 and -1 and hold 91, 91 and 18 bytes.
    std::vector<int32_t> records(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        if ((records[size_t(i)] = getnewrecord(fileset, file)) < 0)
            return s.Done(FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::Network);
    for (int32_t i = 0; i < n; ++i) {
        char* rec = getrecord(fileset, file, records[size_t(i)]);
        if (!rec)
            return s.Done(FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::Network);
        int32_t wire;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The length as the server sent it, status byte included; the check below compares it
            // with the bytes about to be copied.
            wire = m_records[rec].length;
        }
        uint8_t* p = reinterpret_cast<uint8_t*>(rec) - 1;
        // Clears the whole record, so the part behind a short last piece holds zeros and not old
        // content.
        std::memset(p, 0, size_t(wire));
        Put16(p + 1, 1);
        Put16(p + 3, uint16_t(position));
        Put32(p + 5, i + 1 < n ? uint32_t(records[size_t(i) + 1]) : uint32_t(NoRecord));
        int32_t at = i * capacity;
        int32_t take = std::min(capacity, length - at);
        if (9 + take > wire) {
            releaserecord(rec);
            return s.Done(NetConnection::Fail("the database server's records are shorter than the table's"));
        }
        std::memcpy(p + 9, data + at, size_t(take));
        int rc = writechanged(rec);
        releaserecord(rec);
        if (rc)
            return s.Done(rc);
    }
    // Filled after all records were sent, so an error before this point leaves the caller's
    // descriptor as it was.
    Put32(d, uint32_t(records[0]));
    Put32(d + 4, Crc32(data, size_t(length)));
    Put32(d + 8, uint32_t(length));
    return s.Done(0);
}

// --- maintenance and backup ------------------------------------------------------------------------

int NetTransManager::deleteallbuffersandfiles()
{
    return 0;
}

int NetTransManager::lockallnetids()
{
    return 0;   // the server's data are always shared
}

void NetTransManager::releasenetids() {}

// A separate mutex from m_lock, so calls that use m_lock inside the section do not block on it.
// Each enter needs its leave on the same thread.
void NetTransManager::tmcrit_enter()
{
    m_crit.lock();
}

void NetTransManager::tmcrit_leave()
{
    m_crit.unlock();
}

void NetTransManager::getmode(short* a, short* b)
{
    if (a)
        *a = m_modeA;
    if (b)
        *b = m_modeB;
}

// The two values are just kept here for getmode; the server does not hear of them.
void NetTransManager::setmode(short a, short b)
{
    m_modeA = a;
    m_modeB = b;
}

int NetTransManager::endbulk()
{
    return 1;
}

int NetTransManager::preparefileset(int)
{
    return 0;
}

int32_t NetTransManager::opentable(int fileset, int32_t table, int version, int kind, int32_t recordLength)
{
    return registerfile(fileset, table, version, kind, recordLength);
}

int NetTransManager::deletefiles(int, int32_t, int, int)
{
    return NetConnection::Fail("files cannot be deleted through the database server");
}

// Sets the error but returns 0, unlike deletefiles, which returns the code; the reason is found in
// the error slot.
int NetTransManager::rebuildindices(int, int32_t, int)
{
    NetConnection::Fail("indices cannot be rebuilt through the database server");
    return 0;
}

int NetTransManager::rebuildindex(int fileset, int32_t table, int version, int)
{
    return rebuildindices(fileset, table, version);
}

// Passes the record length 0, so registerfile does not note one; FileRecordLength then gets it
// from the server's file list.
int32_t NetTransManager::registertablefile(int fileset, int32_t table, int version, int kind)
{
    return registerfile(fileset, table, version, kind, 0);
}

File* NetTransManager::fileofhandle(int32_t)
{
    return nullptr;
}

void NetTransManager::releasehandle(int32_t) {}
