// The command loop of one client (DbServer::ServeClient): reading commands and their
// parameters from the session's receive buffer, carrying each out on the framework's
// database, answering, and the bookkeeping of the client's open transactions.
#include "DbClientSession.h"

#include "Ausdruck.h"
#include "CompileSymbolList.h"
#include "DataBase.h"
#include "DbRecordScriptTable.h"
#include "DbServer.h"
#include "DbServerSocket.h"
#include "EvalContextFunc.h"
#include "FileManager.h"
#include "FileSet.h"
#include "LogPlatform.h"
#include "Select.h"
#include "TBed.h"
#include "TableInfo.h"
#include "TransManager.h"
#include "Transaction.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace DbProtocol;

namespace {

// Ends a session: the loop leaves with this after it logged why.
struct SessionEnd {};

// The file set lists are read by many sessions at once; their use counts are kept under this.
std::mutex g_listLock;

// A failed table operation answers the negative error code of the framework (below -1) where
// the framework has one, so that the client can report why; -1 otherwise. Clients that only
// test for a negative result see a failure as before.
int32_t WireResult(long result)
{
    // Only a failure with a recorded error is translated: a result of -1 with error code 5 goes
    // out as -5, while with code 0 or 1 the result itself goes out. Results of 0 and above pass
    // unchanged. The callers clear the framework's error just before the operation, otherwise an
    // older error would be reported for it.
    if (result < 0 && FileManager::ep) {
        int code = FileManager::ep->GetCode();
        if (code > 1)
            return -code;
    }
    return int32_t(result);
}

// Carries out the commands of one session on the thread that runs ServeClient. It owns neither
// server, socket nor session, so all three must outlive it. A typical handler decodes its block,
// records the command text, looks up the transaction, makes it current, calls the database and
// answers. A request that breaks the protocol gets no error answer: Fail throws, Run returns, and
// the transactions still listed in the session are left for ServeClient to abort.
class SessionRunner {
public:
    SessionRunner(DbServer& server, DbServerSocket* socket, DbClientSession& session)
        : m_server(server), m_socket(socket), m_s(session)
    {
    }

    // Returns when the client quits, the connection fails, the session is aborted or the server
    // stops. Open transactions are not touched here.
    void Run();

private:
    // Logging with the peer's "%s:%d: " in front; nothing is formatted for a level the
    // server does not log.
    void Log(int level, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    // Callers rely on this not returning: Require, for one, hands out its pointer right after the
    // check without testing it again.
    [[noreturn]] void Fail(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // Reading. ReadCommand: 0 a byte, 4 nothing yet (time-out or break-off), else an error.
    int ReadCommand(uint8_t& command);
    // Gives 0 once all n bytes are in place, else an error. Bytes taken before an error are lost
    // to the stream, so the callers end the session on any nonzero result.
    int ReadExact(void* out, int32_t n);
    void ReadParams(uint8_t* out, int n);
    // Further bytes of the command being carried out.
    void ReadMore(void* out, int32_t n);
    void Answer(const std::vector<uint8_t>& answer);

    void SetSessionText(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void SetTransactionText(DbOpenTransaction* t, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

    DbOpenTransaction* Find(int32_t number);
    // The entry for a transaction command: unknown numbers end the session.
    DbOpenTransaction* Require(int32_t number);
    void MakeCurrent(DbOpenTransaction* t);
    int32_t WaitFlag(DbOpenTransaction* t);
    TableInfo* Table(int fileset, int32_t table, int32_t version);

    // One row per command of the protocol, in command order: its name in the log line at entry,
    // its name when its parameter block cannot be read, and its handler, which gets the block
    // (DbProtocol::ParamSize bytes, read before it is called).
    using Handler = void (SessionRunner::*)(const uint8_t* params);
    // The handler is a member pointer, so commands that differ only in detail can share one and
    // tell themselves apart by m_row->command.
    struct CommandRow {
        DbProtocol::Command command;
        const char* entryText;
        const char* paramsName;
        Handler handler;
    };
    // Indexed directly by the command byte; Run rejects bytes above LastCommand before the table
    // is used.
    static const CommandRow Commands[LastCommand + 1];

    void Do(uint8_t command);
    void OnVersion(const uint8_t* params);
    void OnQuit(const uint8_t* params);
    void OnRegisterFile(const uint8_t* params);
    void OnBeginTransaction(const uint8_t* params);
    void OnSetTransReadOnly(const uint8_t* params);
    void OnAbortTransaction(const uint8_t* params);
    void OnEndTransaction(const uint8_t* params);
    void OnGetRecNumber(const uint8_t* params);
    void OnGetNewRecord(const uint8_t* params);
    void OnLockRecord(const uint8_t* params);
    void OnGetRecord(const uint8_t* params);
    void OnSetChanged(const uint8_t* params);
    void OnReadInfo(const uint8_t* params);
    void OnSelect(const uint8_t* params);
    void OnGetTableLists(const uint8_t* params);
    void OnGetTable(const uint8_t* params);
    void OnRegisterAllFiles(const uint8_t* params);
    void OnSaveTable(const uint8_t* params);
    void OnDelTable(const uint8_t* params);
    void OnLockPrim(const uint8_t* params);
    void OnStatistics(const uint8_t* params);
    void OnAbortClient(const uint8_t* params);
    void OnBackupRecord(const uint8_t* params);

    DbServer& m_server;
    DbServerSocket* m_socket;
    DbClientSession& m_s;
    // Taken once at construction. ServeClient creates a runner only when the transaction manager
    // exists, so the handlers use it without a test.
    TransManager* m_tm = DataBase::TM;
    // Set by Do before anything else is read, because the read errors name the command through it
    // and the shared handlers choose their variant by it.
    const CommandRow* m_row = nullptr;   // the command being carried out
};

// The row's position must equal the command's value, since Do uses the command byte as index.
// GetRecord and GetRecordEx, the three info commands, the two selects and the two table list
// commands share a handler each; their entry text also becomes the name in the session text and
// the log.
const SessionRunner::CommandRow SessionRunner::Commands[LastCommand + 1] = {
    {DbProtocol::Version, "version command", "version", &SessionRunner::OnVersion},
    {DbProtocol::Quit, "quit command", "quit", &SessionRunner::OnQuit},
    {DbProtocol::RegisterFile, "registerfile", "registerfile", &SessionRunner::OnRegisterFile},
    {DbProtocol::BeginTransaction, "begintransaction", "begintransaction", &SessionRunner::OnBeginTransaction},
    {DbProtocol::SetTransReadOnly, "settransreadonly", "settransreadonly", &SessionRunner::OnSetTransReadOnly},
    {DbProtocol::AbortTransaction, "aborttransaction", "aborttransaction", &SessionRunner::OnAbortTransaction},
    {DbProtocol::EndTransaction, "endtransaction", "endtransaction", &SessionRunner::OnEndTransaction},
    {DbProtocol::GetRecNumber, "getrecnumber", "getrecnumber", &SessionRunner::OnGetRecNumber},
    {DbProtocol::GetNewRecord, "getnewrecord", "getnewrecord", &SessionRunner::OnGetNewRecord},
    {DbProtocol::LockRecord, "lockrecord", "lockrecord", &SessionRunner::OnLockRecord},
    {DbProtocol::GetRecord, "getrecord", "getrecord", &SessionRunner::OnGetRecord},
    {DbProtocol::GetRecordEx, "getrecordex", "getrecordex", &SessionRunner::OnGetRecord},
    {DbProtocol::SetChanged, "setchanged", "setchanged", &SessionRunner::OnSetChanged},
    {DbProtocol::ReadVInfo, "readvinfo", "readvinfo", &SessionRunner::OnReadInfo},
    {DbProtocol::ReadIInfo, "readiinfo", "readiinfo", &SessionRunner::OnReadInfo},
    {DbProtocol::ReadRInfo, "readrinfo", "readrinfo", &SessionRunner::OnReadInfo},
    {DbProtocol::SelectTBed, "select (tbed)", "select", &SessionRunner::OnSelect},
    {DbProtocol::GetTableFields, "gettablefields", "gettablefields", &SessionRunner::OnGetTableLists},
    {DbProtocol::GetTableNames, "gettablenames", "gettablenames", &SessionRunner::OnGetTableLists},
    {DbProtocol::GetTable, "gettable", "gettable", &SessionRunner::OnGetTable},
    {DbProtocol::RegisterAllFiles, "registerallfilesfromfileset", "registerallfilesfromfileset",
     &SessionRunner::OnRegisterAllFiles},
    {DbProtocol::SaveTable, "savetable", "savetable", &SessionRunner::OnSaveTable},
    {DbProtocol::DelTable, "deltable", "deltable", &SessionRunner::OnDelTable},
    {DbProtocol::LockPrim, "lockprim", "lockprim", &SessionRunner::OnLockPrim},
    {DbProtocol::SelectAus, "select (aus)", "select", &SessionRunner::OnSelect},
    {DbProtocol::Statistics, "statistics", "statistics", &SessionRunner::OnStatistics},
    {DbProtocol::AbortClient, "abortclient", "abortclient", &SessionRunner::OnAbortClient},
    {DbProtocol::BackupRecord, "backuprecord", "backuprecord", &SessionRunner::OnBackupRecord},
};

// The level is tested as a bit against the mask before any formatting. Prefix and message share
// one buffer, so a long message is cut at its end.
void SessionRunner::Log(int level, const char* format, ...)
{
    if (!(level & m_server.logMask))
        return;
    char text[1200];
    // n is the length of the prefix; the message is written directly behind it into the remaining
    // 1200 - n bytes.
    int n = std::snprintf(text, sizeof text, "%s:%d: ", m_s.peerAddress, int(m_s.peerPort));
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + n, sizeof text - size_t(n), format, args);
    va_end(args);
    m_server.LogMessage(level, text);
}

// The formatting is repeated from Log because a variadic function cannot hand its own "..." on to
// another one. The session ends even when information messages are not logged; only the text is
// skipped then.
void SessionRunner::Fail(const char* format, ...)
{
    if (LogInformation & m_server.logMask) {
        char text[1200];
        int n = std::snprintf(text, sizeof text, "%s:%d: ", m_s.peerAddress, int(m_s.peerPort));
        va_list args;
        va_start(args, format);
        std::vsnprintf(text + n, sizeof text - size_t(n), format, args);
        va_end(args);
        m_server.LogMessage(LogInformation, text);
    }
    // Unwinding releases lock guards, vectors and smart pointers of the handler. Whatever is held
    // by a raw pointer, such as a record from getrecord, must be released before Fail is called.
    throw SessionEnd();
}

// Bytes left over from the last receive are used first, since one receive can bring several
// commands, or a command together with its parameters.
int SessionRunner::ReadCommand(uint8_t& command)
{
    if (m_s.position < m_s.count) {
        command = m_s.buffer[size_t(m_s.position++)];
        return 0;
    }
    if (!m_s.buffer)
        m_s.buffer.reset(new uint8_t[DbClientSession::BufferSize]);
    int got = 0;
    int rc = m_socket->Read(m_s.buffer.get(), DbClientSession::BufferSize, &got, 1);
    // Not an error: Run gets 4 and comes round again, which lets it look at the abort and stop
    // flags.
    if (rc == SysSocket::ErrTimeout || rc == SysSocket::ErrNothingYet)
        return 4;
    // A read that reports success but brings no bytes counts as a receive error, so that the loop
    // does not spin on a closed connection.
    if (rc != 0 || got <= 0)
        return rc ? rc : SysSocket::ErrReceive;
    // Byte 0 is handed out as the command, so reading goes on at 1: after a receive of 14 bytes,
    // 13 remain for ReadExact.
    m_s.count = got;
    m_s.position = 1;
    command = m_s.buffer[0];
    return 0;
}

// Alternates between emptying the buffer and receiving more until n is used up. For n = 10 with 4
// bytes buffered, it copies 4, receives again, and copies the other 6 once they are there; bytes
// beyond those stay in the buffer for the next read.
int SessionRunner::ReadExact(void* out, int32_t n)
{
    uint8_t* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        if (m_s.position < m_s.count) {
            int32_t take = m_s.count - m_s.position;
            if (take > n)
                take = n;
            std::memcpy(p, m_s.buffer.get() + m_s.position, size_t(take));
            m_s.position += take;
            p += take;
            n -= take;
            continue;
        }
        if (!m_s.buffer)
            m_s.buffer.reset(new uint8_t[DbClientSession::BufferSize]);
        // Large blocks go straight to their place; small ones through the buffer.
        bool direct = n >= DbClientSession::BufferSize;
        // The buffer is empty at this point, so a direct read cannot overtake bytes received
        // earlier. It also asks for no more than n, so it does not swallow the start of the next
        // command.
        int got = 0;
        int rc = direct ? m_socket->Read(p, n, &got, 1)
                        : m_socket->Read(m_s.buffer.get(), DbClientSession::BufferSize, &got, 1);
        // Inside a command the wait simply goes on; giving up here would lose the place in the
        // byte stream.
        if (rc == SysSocket::ErrTimeout)
            continue;
        if (rc != 0 || got <= 0)
            return rc ? rc : SysSocket::ErrReceive;
        // A direct read has already advanced the output. In the other case the bytes are only in
        // the buffer, and the next turn of the loop copies them.
        if (direct) {
            p += got;
            n -= got;
        } else {
            m_s.count = got;
            m_s.position = 0;
        }
    }
    return 0;
}

// Reads the fixed block of the command; a command with a size of 0 reads nothing and cannot fail
// here.
void SessionRunner::ReadParams(uint8_t* out, int n)
{
    if (n > 0 && ReadExact(out, n) != 0)
        Fail("socket error reading params for %s => aborting client", m_row->paramsName);
}

// For the variable part behind the fixed block. Handlers check n, or take it from the table's
// description, before they size the target buffer with it. Zero reads nothing.
void SessionRunner::ReadMore(void* out, int32_t n)
{
    if (n > 0 && ReadExact(out, n) != 0)
        Fail("socket error reading params for %s => aborting client", m_row->paramsName);
}

// The answer goes out in one write. As a failure throws, handlers must have released records and
// raw memory before they call this.
void SessionRunner::Answer(const std::vector<uint8_t>& answer)
{
    if (m_socket->Write(answer.data(), int(answer.size())) != 0)
        Fail("socket error writing result => aborting client");
}

// The text is formatted before the lock is taken, so the server's lock is held only for the copy.
// Text longer than CommandTextSize - 1 characters is cut.
void SessionRunner::SetSessionText(const char* format, ...)
{
    char text[CommandTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<CheckedMutex> lock(m_server.ServerLock());
    std::memcpy(m_s.lastCommand, text, sizeof text);
}

// Works like SetSessionText but under the session's own lock, which also guards the list the entry
// is in. The caller must not hold that lock already, as std::mutex is not recursive.
void SessionRunner::SetTransactionText(DbOpenTransaction* t, const char* format, ...)
{
    char text[CommandTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(m_s.lock);
    std::memcpy(t->lastCommand, text, sizeof text);
}

// The pointer outlives the lock because the list holds unique_ptrs: growing it moves the pointers,
// not the entries, and entries are removed only on this session's thread. If a client used a
// number twice, the earlier entry is found.
DbOpenTransaction* SessionRunner::Find(int32_t number)
{
    std::lock_guard<std::mutex> lock(m_s.lock);
    for (const auto& t : m_s.transactions)
        if (t->number == number)
            return t.get();
    return nullptr;
}

// An entry without a transaction, left by a begin that failed, is treated like an unknown number.
// The result is therefore usable without a null test, as is its transaction.
DbOpenTransaction* SessionRunner::Require(int32_t number)
{
    DbOpenTransaction* t = Find(number);
    if (!t || !t->transaction)
        Fail("invalid transaction => aborting client");
    return t;
}

// The record and table calls are given no transaction, except for the second one of lockprim; they
// depend on this having been called first. Each request sets it anew, because a client may
// alternate between several open transactions.
void SessionRunner::MakeCurrent(DbOpenTransaction* t)
{
    m_tm->makecurrent(t->transaction);
}

// Gives 1 only for a transaction that was set read-only and for which checkreadonly reports
// nonzero. For null or any other transaction it is 0, without asking the manager.
int32_t SessionRunner::WaitFlag(DbOpenTransaction* t)
{
    return t && t->readOnly && m_tm->checkreadonly(t->transaction) ? 1 : 0;
}

// Null when the file set or the table is not found. The error a failed lookup may leave is
// cleared, so that it is not taken for the outcome of a later operation.
TableInfo* SessionRunner::Table(int fileset, int32_t table, int32_t version)
{
    FileSet* fs = DataBase::GetFileset(fileset);
    TableInfo* info = fs ? fs->GetTableInfoV(table, int(version)) : nullptr;
    FileManager::ClearError();
    return info;
}

// ---------------------------------------------------------------------------------------------

void SessionRunner::Run()
{
    // Both flags are looked at before each command, so a session that has been told to end does
    // not start another one, even with commands still in the buffer.
    while (!m_s.abortFlag.load()) {
        if (m_server.IsStopping()) {
            Log(LogInformation, "server shutdown");
            return;
        }
        uint8_t command = 0;
        int rc = ReadCommand(command);
        if (rc == 4)
            continue;
        // The reason is worked out from the flags, since ending the connection to wake this thread
        // shows up here as a failed read.
        if (rc != 0) {
            // A connection ended by abortclient or a stop is not a socket error.
            if (m_s.abortFlag.load())
                return;
            if (m_server.IsStopping()) {
                Log(LogInformation, "server shutdown");
                return;
            }
            Log(LogInformation, "socket error reading command => aborting client");
            return;
        }
        // The parameter length of an unknown command is not known, so the start of the next
        // command could not be found; the session has to end.
        if (command > LastCommand) {
            Log(LogInformation, "invalid command  => aborting client");
            return;
        }
        // The one place where SessionEnd is caught. Fail has already logged the reason.
        try {
            Do(command);
        } catch (const SessionEnd&) {
            return;
        }
        if (command == Quit)
            return;
        // The next command starts without an error left over from this one.
        FileManager::ClearError();
    }
}

// Expects a command no greater than LastCommand; Run has checked that.
void SessionRunner::Do(uint8_t command)
{
    static_assert(sizeof Commands / sizeof Commands[0] == LastCommand + 1, "a row for every command");
    // Must come before ReadParams, which takes the command's name from the row when it fails.
    m_row = &Commands[command];
    assert(m_row->command == command && "the command table is in command order");
    Log(LogDetail, "%s", m_row->entryText);
    // The block lives on this stack frame, so a handler must not keep the pointer it is given.
    uint8_t params[MaxParamSize];
    ReadParams(params, ParamSize[command]);
    (this->*m_row->handler)(params);
}

// The answer is a single byte with the value 1.
void SessionRunner::OnVersion(const uint8_t*)
{
    SetSessionText("version");
    Answer({1});
}

// Sends no answer; Run leaves its loop after this command, and ServeClient cleans up.
void SessionRunner::OnQuit(const uint8_t*) {}

// The fields are taken in wire order, so the sequence of reads is part of the protocol: 1 + 4 + 1
// + 1 + 4 = 11 bytes. The file number that registerfile gives is answered as it is.
void SessionRunner::OnRegisterFile(const uint8_t* b)
{
    Reader r(b);
    int fs = r.u8();
    int32_t table = r.i32();
    int version = r.u8();
    int kind = r.u8();
    int32_t length = r.i32();
    SetSessionText("registerfile (%d,%ld,%d,%d,%ld)", fs, long(table), version, kind, long(length));
    int32_t file = m_tm->registerfile(fs, table, version, kind, length);
    Log(LogDetail, "registerfile (%d,%ld,%d,%d,%ld) -> %ld", fs, long(table), version, kind, long(length), long(file));
    std::vector<uint8_t> a;
    Writer(a).i32(file);
    Answer(a);
}

// The client chooses the number by which it will name the transaction later. There is no answer:
// if the begin fails, the entry is kept without a transaction, and the first command using the
// number ends the session in Require.
void SessionRunner::OnBeginTransaction(const uint8_t* b)
{
    Reader r(b);
    int kind = r.u8();
    int32_t number = r.i32();
    SetSessionText("begintransaction");
    {
        // Checked before the transaction is begun, so a refusal has nothing to undo. The lock is
        // dropped in between to keep it free during the database call; only this thread adds
        // entries, so the count cannot grow meanwhile.
        std::lock_guard<std::mutex> lock(m_s.lock);
        if (m_s.transactions.size() >= size_t(MaxOpenTransactions))
            Fail("too many open transactions => aborting client");
    }
    auto entry = std::make_unique<DbOpenTransaction>();
    entry->transaction = DataBase::begintransaction(kind, 100, 0);
    entry->number = number;
    {
        std::lock_guard<std::mutex> lock(m_s.lock);
        m_s.transactions.push_back(std::move(entry));
    }
    Log(LogDetail, "begintransaction (%d,%ld)", kind, long(number));
}

// Sends no answer. The flag in the entry is what makes WaitFlag ask the manager in later answers.
void SessionRunner::OnSetTransReadOnly(const uint8_t* b)
{
    int32_t number = Reader(b).i32();
    SetSessionText("settransreadonly (%d)", int(number));
    DbOpenTransaction* t = Require(number);
    SetTransactionText(t, "settransreadonly");
    m_tm->settransreadonly(t->transaction);
    t->readOnly = 1;
    Log(LogDetail, "settransreadonly (%d)", int(number));
}

// Only aborts: the entry stays in the list and its number stays valid until the client sends
// endtransaction. Sends no answer.
void SessionRunner::OnAbortTransaction(const uint8_t* b)
{
    int32_t number = Reader(b).i32();
    SetSessionText("aborttransaction (%d)", int(number));
    DbOpenTransaction* t = Require(number);
    SetTransactionText(t, "aborttransaction");
    DataBase::aborttransaction(t->transaction);
    Log(LogDetail, "aborttransaction (%d)", int(number));
}

// Ends the transaction, and is also where the client learns about writes that failed earlier,
// because setchanged sends no answer of its own.
void SessionRunner::OnEndTransaction(const uint8_t* b)
{
    Reader r(b);
    int32_t number = r.i32();
    // Nonzero when the client waits for the result. An answer sent to a client that does not
    // expect one would be read as the start of its next answer.
    int32_t wanted = r.i32();
    SetSessionText("endtransaction (%d)", int(number));
    std::unique_ptr<DbOpenTransaction> entry;
    {
        // The entry leaves the list before the transaction is ended, so neither a reader of the
        // list nor the cleanup in ServeClient can meet a transaction that is already over.
        std::lock_guard<std::mutex> lock(m_s.lock);
        for (auto it = m_s.transactions.begin(); it != m_s.transactions.end(); ++it)
            if ((*it)->number == number) {
                entry = std::move(*it);
                m_s.transactions.erase(it);
                break;
            }
    }
    if (!entry || !entry->transaction)
        Fail("invalid transaction => aborting client");
    short result;
    // After a failed write the transaction is aborted before it is ended, and the remembered code
    // replaces the result: with failed = 5 the client gets 5, whatever endtransaction gave.
    if (entry->failed) {
        DataBase::aborttransaction(entry->transaction);
        DataBase::endtransaction(entry->transaction);
        result = short(entry->failed);
    } else {
        result = DataBase::endtransaction(entry->transaction);
    }
    entry.reset();
    Log(LogDetail, "endtransaction (%d,%d) -> %d", int(number), int(wanted), int(result));
    if (wanted) {
        std::vector<uint8_t> a;
        Writer(a).i16(result);
        Answer(a);
    }
}

// Needs no transaction; the count is answered as the manager gives it.
void SessionRunner::OnGetRecNumber(const uint8_t* b)
{
    Reader r(b);
    int fs = r.u8();
    int32_t file = r.i32();
    SetSessionText("getrecnumber (%d,%ld)", fs, long(file));
    int32_t count = m_tm->getrecnumber(fs, file);
    Log(LogDetail, "getrecnumber (%d,%ld) -> %ld", fs, long(file), long(count));
    std::vector<uint8_t> a;
    Writer(a).i32(count);
    Answer(a);
}

// The record number belongs to the named transaction, which therefore has to be current before the
// call.
void SessionRunner::OnGetNewRecord(const uint8_t* b)
{
    Reader r(b);
    int fs = r.u8();
    int32_t file = r.i32();
    int32_t number = r.i32();
    SetSessionText("getnewrecord (%d,%ld,%ld)", fs, long(file), long(number));
    DbOpenTransaction* t = Require(number);
    SetTransactionText(t, "getnewrecord (%d,%ld)", fs, long(file));
    MakeCurrent(t);
    int32_t record = m_tm->getnewrecord(fs, file);
    Log(LogDetail, "getnewrecord (%d,%ld,%ld) -> %ld", fs, long(file), long(number), long(record));
    std::vector<uint8_t> a;
    Writer(a).i32(record);
    Answer(a);
}

// The answer is 6 bytes: the 16-bit result, then the 32-bit wait flag, asked for after the lock
// attempt.
void SessionRunner::OnLockRecord(const uint8_t* b)
{
    Reader r(b);
    int fs = r.u8();
    int32_t file = r.i32();
    int32_t number = r.i32();
    int32_t record = r.i32();
    SetSessionText("lockrecord (%d,%ld,%ld,%ld)", fs, long(file), long(number), long(record));
    DbOpenTransaction* t = Require(number);
    SetTransactionText(t, "lockrecord (%d,%ld,%ld)", fs, long(file), long(record));
    MakeCurrent(t);
    short result = m_tm->lockrecord(fs, file, record);
    Log(LogDetail, "lockrecord (%d,%ld,%ld,%ld) -> %d", fs, long(file), long(number), long(record), int(result));
    std::vector<uint8_t> a;
    Writer(a).i16(result).i32(WaitFlag(t));
    Answer(a);
}

// Serves getrecord and getrecordex. The answer is the length, the wait flag and the record's
// bytes, with a 16-bit status in front for getrecordex only. A record that cannot be had is
// answered with length 0, not with the end of the session.
void SessionRunner::OnGetRecord(const uint8_t* b)
{
    const bool withStatus = m_row->command == GetRecordEx;
    const char* name = m_row->entryText;
    Reader r(b);
    int fs = r.u8();
    int32_t file = r.i32();
    int32_t number = r.i32();
    int32_t record = r.i32();
    SetSessionText("%s (%d,%ld,%ld,%ld)", name, fs, long(file), long(number), long(record));
    DbOpenTransaction* t = Require(number);
    SetTransactionText(t, "%s (%d,%ld,%ld)", name, fs, long(file), long(record));
    MakeCurrent(t);
    // This value goes out if getrecordex does not set the status.
    short status = 3;
    char* data = withStatus ? m_tm->getrecordex(fs, file, record, &status) : m_tm->getrecord(fs, file, record);
    int32_t length = 0;
    // The record has one more byte in front of its data, at data[-1], which travels along: a
    // record length of 100 gives 101 bytes, sent from data - 1 on. OnSetChanged expects the same
    // layout back.
    if (data) {
        int32_t recordLength = m_tm->getreclen(fs, file);
        length = recordLength >= 0 ? recordLength + 1 : 0;
    }
    if (withStatus)
        Log(LogDetail, "getrecordex (%d,%ld,%ld,%ld) -> %d", fs, long(file), long(number), long(record), int(status));
    else
        Log(LogDetail, "getrecord (%d,%ld,%ld,%ld)", fs, long(file), long(number), long(record));
    std::vector<uint8_t> a;
    // 10 is the largest header: 2 bytes of status, 4 of length and 4 of wait flag.
    a.reserve(size_t(10 + length));
    Writer w(a);
    if (withStatus)
        w.i16(status);
    w.i32(length).i32(WaitFlag(t));
    if (length > 0)
        w.bytes(data - 1, size_t(length));
    // Released once its bytes are in the answer and before that is sent, so the record is not held
    // while the client receives, nor left behind if sending throws.
    if (data)
        m_tm->releaserecord(data);
    Answer(a);
}

// Overwrites a record with the bytes that follow the block. Nothing is answered; a failure is kept
// in the transaction's entry and turns its end into an abort.
void SessionRunner::OnSetChanged(const uint8_t* b)
{
    Reader r(b);
    int fs = r.u8();
    int32_t file = r.i32();
    int32_t number = r.i32();
    int32_t record = r.i32();
    int32_t size = r.i32();
    SetSessionText("setchanged (%d,%ld,%ld,%ld)", fs, long(file), long(number), long(record));
    DbOpenTransaction* t = Require(number);
    SetTransactionText(t, "setchanged (%d,%ld,%ld)", fs, long(file), long(record));
    MakeCurrent(t);
    char* data = m_tm->getrecord(fs, file, record);
    int32_t recordLength = m_tm->getreclen(fs, file);
    // The same count that getrecord sends, front byte included: 101 for a record length of 100. An
    // unknown length gives -1, which the test below refuses together with size 0.
    int32_t expected = recordLength >= 0 ? recordLength + 1 : -1;
    // The size must match exactly, because the bytes are received straight into the record's
    // memory. The record is released by hand, as the throw in Fail would skip it.
    if (size != expected || size <= 0) {
        if (data)
            m_tm->releaserecord(data);
        Fail("invalid size in setchanged => aborting client");
    }
    if (data) {
        // Starts at the front byte, which arrives with the data and decides about the kind of
        // write below.
        if (ReadExact(data - 1, size) != 0) {
            m_tm->releaserecord(data);
            Fail("socket error reading data for setchanged => aborting client");
        }
        // Bit 0 of the front byte selects writemarked; every other bit is ignored for this choice.
        int rc = (data[-1] & 1) ? m_tm->writemarked(data) : m_tm->writechanged(data);
        // The first error is kept: if a write fails with 5 and a later one with 7, endtransaction
        // reports 5.
        if (rc != 0 && !t->failed)
            t->failed = rc;
    } else {
        // Nothing to write to: the bytes are taken off the wire, and the transaction will
        // not commit as if the write had happened.
        std::vector<uint8_t> drop(static_cast<size_t>(size));
        if (ReadExact(drop.data(), size) != 0)
            Fail("socket error reading data for setchanged => aborting client");
        if (!t->failed)
            t->failed = FileManagerError::OutOfRange;
    }
    Log(LogDetail, "setchanged (%d,%ld,%ld,%ld)", fs, long(file), long(number), long(record));
    if (data)
        m_tm->releaserecord(data);
}

// Sends one of the file set's three lists. The client states how many entries it expects, and the
// answer has no header of its own, so a different count ends the session.
void SessionRunner::OnReadInfo(const uint8_t* b)
{
    const DbProtocol::Command command = m_row->command;
    const char* name = m_row->entryText;
    Reader r(b);
    int fs = r.u8();
    int32_t count = r.i32();
    SetSessionText("%s (%d,%ld)", name, fs, long(count));
    FileSet* set = DataBase::GetFileset(fs);
    FileManager::ClearError();
    std::vector<uint8_t> a;
    {
        // Held from the comparison of the count until free(), since access() and free() change the
        // list's use count and other sessions may be reading the same list.
        std::lock_guard<std::mutex> lock(g_listLock);
        MemObject* list = nullptr;
        long have = -1;
        int entry = 0;
        if (set) {
            if (command == ReadVInfo) {
                list = &set->verlist;
                have = set->verzahl;
                entry = VersionEntrySize;
            } else if (command == ReadIInfo) {
                list = &set->idxlist;
                have = set->idxzahl;
                entry = IndexEntrySize;
            } else {
                list = &set->reclist;
                have = set->reczahl;
                entry = RecordEntrySize;
            }
        }
        // The stated count has to equal the file set's own, and count * entry bytes have to lie
        // within the list's memory, so that the copy does not run past its end. An unknown file
        // set leaves list null and ends here as well.
        if (!list || long(count) != have || size_t(count) * size_t(entry) > list->size()) {
            const char* what = command == ReadVInfo ? "verzahl" : command == ReadIInfo ? "idxzahl" : "reczahl";
            Fail("%s not ok => aborting client", what);
        }
        // Copied between access() and free(), while the memory is in use. The answer is sent after
        // the block, so a slow client does not hold up other sessions waiting for the lock.
        const void* data = list->access();
        Writer(a).bytes(data, size_t(count) * size_t(entry));
        list->free();
    }
    Log(LogDetail, "%s (%d,%ld)", name, fs, long(count));
    Answer(a);
}

// Serves both selects: the condition is a TBed for one and a compiled expression with its symbol
// list for the other. Behind the block come n order values, the condition and, for an expression,
// the symbols. The answer is the stream size, the wait flag and the stream itself.
void SessionRunner::OnSelect(const uint8_t* b)
{
    const bool expression = m_row->command == SelectAus;
    const char* name = m_row->entryText;
    Reader r(b);
    int fs = r.u8();
    int32_t table = r.i32();
    int32_t number = r.i32();
    int16_t first = r.i16();
    int16_t reverse = r.i16();
    int32_t n = r.i32();
    int32_t conditionLength = r.i32();
    // Only the expression form has this field in its block, so it may be read only then.
    int32_t symbolLength = expression ? r.i32() : 0;
    SetSessionText("%s (%d,%ld,%ld,%d)", name, fs, long(table), long(number), int(n));
    // All lengths come from the client and size the buffers below, so they are bounded before
    // anything is allocated or begun.
    if (n < 0 || n > MaxOrderFields || conditionLength < 0 || conditionLength > MaxConditionBytes || symbolLength < 0 ||
        symbolLength > MaxConditionBytes)
        Fail("invalid length in select => aborting client");

    DbOpenTransaction* t = nullptr;
    DbOpenTransaction* own = nullptr;
    // Number 0 means that the client has no transaction for this select. A read-only one is then
    // begun just for it and ended further down.
    if (number != 0) {
        t = Require(number);
        SetTransactionText(t, "%s (%d,%ld,%d)", name, fs, long(table), int(n));
        MakeCurrent(t);
    } else {
        auto entry = std::make_unique<DbOpenTransaction>();
        entry->transaction = DataBase::begintransaction(0, 100, 0);
        if (entry->transaction)
            m_tm->settransreadonly(entry->transaction);
        entry->readOnly = 1;
        // The plain pointer stays valid after the move into the list, because the entry itself
        // does not move.
        own = entry.get();
        SetTransactionText(own, "%s (%d,%ld,%d)", name, fs, long(table), int(n));
        {
            // The temporary transaction goes into the list so that ServeClient finds and aborts it
            // if reading the rest of the command ends the session.
            std::lock_guard<std::mutex> lock(m_s.lock);
            m_s.transactions.push_back(std::move(entry));
        }
        m_tm->makecurrent(own->transaction);
    }

    std::vector<long> values(static_cast<size_t>(n));
    // The values are 4 bytes each on the wire, while long may be wider, so they are converted one
    // by one: n = 3 reads 12 bytes.
    if (n > 0) {
        std::vector<uint8_t> raw(size_t(n) * 4);
        ReadMore(raw.data(), int32_t(raw.size()));
        Reader vr(raw.data());
        for (int32_t i = 0; i < n; ++i)
            values[size_t(i)] = vr.i32();
    }
    // Everything that belongs to the command is read before the file set is looked up. An unknown
    // file set then gives an empty answer, and the next command is still found at its place.
    std::vector<uint8_t> condition(static_cast<size_t>(conditionLength));
    ReadMore(condition.data(), conditionLength);
    std::vector<uint8_t> symbols;
    // The symbol list follows only when there is a condition to compile.
    if (expression && conditionLength > 0) {
        symbols.resize(size_t(symbolLength));
        ReadMore(symbols.data(), symbolLength);
    }

    ::Select* selection = nullptr;
    FileSet* set = DataBase::GetFileset(fs);
    if (set && !expression) {
        // Stays null without a condition, and SelectTables is then called without one.
        std::unique_ptr<TBed> tbed;
        if (conditionLength > 0)
            tbed = std::make_unique<TBed>(reinterpret_cast<const char*>(condition.data()), long(conditionLength));
        selection = set->SelectTables(table, tbed.get(), first, reverse, n ? values.data() : nullptr, short(n));
    } else if (set) {
        // An expression from a client is compiled and run in a restricted context: no files,
        // programs or automation, and limits on steps and time.
        EvalContextFunc context("", 10000, ScriptRights::Restricted);
        // Declared after the context it is compiled with, so it is destroyed before it.
        std::unique_ptr<Ausdruck> compiled;
        // Kept apart from a null expression, which also stands for a select without a condition.
        // Without this flag, a condition that could not be compiled would be dropped and the
        // select would run unrestricted.
        bool refused = false;
        if (conditionLength > 0) {
            CompileSymbolList list;
            if (symbolLength > 0 && list.ReadFromMem(symbols.data(), long(symbolLength)) != 0)
                refused = true;
            if (!refused) {
                compiled.reset(Ausdruck::ReCompile(condition.data(), long(conditionLength), &list, &context));
                refused = !compiled;
            }
            if (refused)
                Log(LogInformation, "select (aus): expression refused: %s",
                    FileManager::ep ? FileManager::ep->GetShortText() : "damaged");
        }
        // A refused expression leaves the selection null; the client gets an empty stream and the
        // session goes on.
        if (!refused) {
            DbRecordScriptTable::Install();
            selection = set->SelectTables(table, compiled.get(), &context, first, reverse, n ? values.data() : nullptr,
                                          short(n));
        }
    }
    // A failed select is visible to the client only by the empty stream, so its error is dropped
    // here.
    FileManager::ClearError();

    int32_t wait = 0;
    // The temporary transaction is over before the answer is built, and its wait flag stays 0.
    if (own) {
        std::unique_ptr<DbOpenTransaction> entry;
        {
            std::lock_guard<std::mutex> lock(m_s.lock);
            // Looked for by address, since this entry was given no number by a client.
            for (auto it = m_s.transactions.begin(); it != m_s.transactions.end(); ++it)
                if (it->get() == own) {
                    entry = std::move(*it);
                    m_s.transactions.erase(it);
                    break;
                }
        }
        // The entry is out of the list by now, so the cleanup in ServeClient cannot end it a
        // second time.
        if (entry && entry->transaction)
            DataBase::endtransaction(entry->transaction);
    } else {
        wait = WaitFlag(t);
    }
    // The -1 for a missing selection appears only in the log; the client sees a stream size of 0.
    long rows = selection ? selection->GetCount() : -1;
    Log(LogDetail, "%s (%d,%ld,%ld,%d) -> %ld", name, fs, long(table), long(number), int(n), rows);
    std::vector<uint8_t> a;
    // Without a selection the answer is just the 8 bytes of header.
    int32_t streamSize = selection ? int32_t(selection->getstreamsize()) : 0;
    a.reserve(8 + size_t(streamSize));
    Writer(a).i32(streamSize).i32(wait);
    // The vector must have its full size before writestream writes behind the header: a stream of
    // 100 bytes makes an answer of 108, written from offset 8 on.
    a.resize(8 + size_t(streamSize));
    if (selection) {
        selection->writestream(reinterpret_cast<char*>(a.data() + 8));
        // SelectTables hands the selection over to the caller, and it is given up before Answer,
        // which may throw.
        delete selection;
    }
    Answer(a);
}

// Sends the field names or the field descriptors of a table. The answer has no length in it, so
// the client's count must equal the table's field count for both sides to agree on its size.
void SessionRunner::OnGetTableLists(const uint8_t* b)
{
    const bool names = m_row->command == GetTableNames;
    const char* name = m_row->entryText;
    Reader r(b);
    int fs = r.u8();
    int32_t table = r.i32();
    int32_t version = r.i32();
    int32_t count = r.i32();
    SetSessionText("%s (%d,%ld,%d,%ld)", name, fs, long(table), int(version), long(count));
    TableInfo* info = Table(fs, table, version);
    if (!info || count != info->GetFieldCount())
        Fail("fieldcount not ok => aborting client");
    // Sized for count entries of the chosen kind; the table's description fills the vector in
    // place.
    std::vector<uint8_t> a(size_t(count) * (names ? NameEntrySize : FieldEntrySize));
    if (names)
        info->GetFieldNames(reinterpret_cast<char*>(a.data()));
    else
        info->GetFieldDescriptors(reinterpret_cast<char*>(a.data()));
    Log(LogDetail, "%s (%d,%ld,%d,%ld)", name, fs, long(table), int(version), long(count));
    Answer(a);
}

// Reads one record by its primary key. The answer is the result, the record number and the wait
// flag, 12 bytes, followed by the record only when the result is nonzero.
void SessionRunner::OnGetTable(const uint8_t* b)
{
    Reader r(b);
    int fs = r.u8();
    int32_t table = r.i32();
    int32_t version = r.i32();
    int32_t number = r.i32();
    SetSessionText("gettable (%d,%ld,%d,%ld)", fs, long(table), int(version), long(number));
    DbOpenTransaction* t = Require(number);
    SetTransactionText(t, "gettable (%d,%ld,%d)", fs, long(table), int(version));
    // Looked up before the key is read, because the key's length is not sent: it comes from the
    // table's description. Without a table the rest of the command could not be measured, so the
    // session ends.
    TableInfo* info = Table(fs, table, version);
    if (!info)
        Fail("invalid table => aborting client");
    // One byte longer than the key and filled with zeros, so the key is always terminated: a key
    // length of 20 gives 21 bytes.
    std::vector<char> key(size_t(info->GetPrimaryKeyLength()) + 1, 0);
    ReadMore(key.data(), int32_t(info->GetPrimaryKeyLength()));
    MakeCurrent(t);
    std::vector<char> record(size_t(info->GetRecordLength()) + 8, 0);
    // Goes out as -1 if readprim does not set it.
    long recno = -1;
    long result = info->readprim(key.data(), record.data(), &recno);
    Log(LogDetail, "gettable (%d,%ld,%d,%ld)", fs, long(table), int(version), long(number));
    std::vector<uint8_t> a;
    Writer w(a);
    w.i32(int32_t(result)).i32(int32_t(recno)).i32(WaitFlag(t));
    if (result != 0)
        w.bytes(record.data(), size_t(info->GetRecordLength()));
    Answer(a);
}

// Answers the count, followed by count entries of FileEntrySize bytes when there are any.
void SessionRunner::OnRegisterAllFiles(const uint8_t* b)
{
    int fs = b[0];
    SetSessionText("registerallfilesfromfileset (%d)", fs);
    // registerallfilesfromfileset allocates the array and this method frees it; with no array,
    // delete[] on null does nothing.
    char* entries = nullptr;
    int32_t count = m_tm->registerallfilesfromfileset(fs, &entries);
    std::vector<uint8_t> a;
    Writer w(a);
    w.i32(count);
    if (count > 0 && entries)
        w.bytes(entries, size_t(count) * FileEntrySize);
    // Freed before Answer, whose exception would otherwise skip it.
    delete[] entries;
    Log(LogDetail, "registerallfilesfromfileset (%d)", fs);
    Answer(a);
}

// Stores one record. The fixed block is followed by length bytes of record, and the answer is a
// 32-bit result, negative on failure.
void SessionRunner::OnSaveTable(const uint8_t* b)
{
    Reader r(b);
    int fs = r.u8();
    int32_t table = r.i32();
    int32_t version = r.i32();
    // Each declarator is evaluated completely before the next, so these four reads keep the wire
    // order; as arguments of one call they would not have to.
    int32_t pa = r.i32(), pb = r.i32(), pc = r.i32(), pd = r.i32();
    int32_t number = r.i32();
    int32_t length = r.i32();
    SetSessionText("savetable (%d,%ld,%d,%ld,%ld,%d,%d,%d,%ld)", fs, long(table), int(version), long(number), long(pc),
                   int(pa), int(pb), int(pd), long(length));
    DbOpenTransaction* t = Require(number);
    SetTransactionText(t, "savetable (%d,%ld,%d,%ld,%d,%d,%d,%ld)", fs, long(table), int(version), long(pc), int(pa),
                       int(pb), int(pd), long(length));
    TableInfo* info = Table(fs, table, version);
    // The length has to equal the table's record length and lie within the protocol's limit before
    // it sizes a buffer. A mismatch means that client and server disagree about the table's
    // layout.
    if (!info || length != info->GetRecordLength() || length <= 0 || length > MaxRecordBytes)
        Fail("invalid rec_len => aborting client");
    std::vector<char> record(size_t(length) + 8, 0);
    ReadMore(record.data(), length);
    MakeCurrent(t);
    // WireResult reads the framework's error after the call, so nothing older may be left in it.
    FileManager::ClearError();
    long result = WireResult(info->save(record.data(), pa, pb, pc, pd, 0));
    Log(LogDetail, "savetable (%d,%ld,%d,%ld,%ld,%d,%d,%d,%ld)", fs, long(table), int(version), long(number), long(pc),
        int(pa), int(pb), int(pd), long(length));
    std::vector<uint8_t> a;
    Writer(a).i32(int32_t(result));
    Answer(a);
}

// Deletes the record with the given primary key; the key follows the block, and the answer is the
// result as WireResult translates it.
void SessionRunner::OnDelTable(const uint8_t* b)
{
    Reader r(b);
    int fs = r.u8();
    int32_t table = r.i32();
    int32_t version = r.i32();
    int32_t keyLength = r.i32();
    int32_t number = r.i32();
    SetSessionText("deltable (%d,%ld,%d,%d,%ld)", fs, long(table), int(version), int(keyLength), long(number));
    DbOpenTransaction* t = Require(number);
    SetTransactionText(t, "deltable (%d,%ld,%d,%d)", fs, long(table), int(version), int(keyLength));
    TableInfo* info = Table(fs, table, version);
    // Here the client does send the key's length, and it must equal the table's, or the bytes that
    // follow would be split wrongly.
    if (!info || keyLength != info->GetPrimaryKeyLength() || keyLength <= 0)
        Fail("invalid primsize => aborting client");
    std::vector<char> key(size_t(keyLength) + 1, 0);
    ReadMore(key.data(), keyLength);
    MakeCurrent(t);
    // As in savetable, the error has to be empty so that WireResult reports only what delprim
    // left.
    FileManager::ClearError();
    long result = WireResult(info->delprim(key.data()));
    Log(LogDetail, "deltable (%d,%ld,%d,%d,%ld)", fs, long(table), int(version), int(keyLength), long(number));
    std::vector<uint8_t> a;
    Writer(a).i32(int32_t(result));
    Answer(a);
}

// Involves two of the client's transactions, and both must be open: A is made current, B is handed
// to the table call.
void SessionRunner::OnLockPrim(const uint8_t* b)
{
    Reader r(b);
    int fs = r.u8();
    int32_t table = r.i32();
    int32_t version = r.i32();
    int32_t keyLength = r.i32();
    int32_t numberA = r.i32();
    int32_t numberB = r.i32();
    SetSessionText("lockprim (%d,%ld,%d,%d,%ld,%ld)", fs, long(table), int(version), int(keyLength), long(numberA),
                   long(numberB));
    DbOpenTransaction* ta = Require(numberA);
    DbOpenTransaction* tb = Require(numberB);
    // Only the first transaction's entry records the command; its text names the second.
    SetTransactionText(ta, "lockprim (%d,%ld,%d,%d,%ld)", fs, long(table), int(version), int(keyLength), long(numberB));
    TableInfo* info = Table(fs, table, version);
    if (!info || keyLength != info->GetPrimaryKeyLength() || keyLength <= 0)
        Fail("invalid primsize => aborting client");
    std::vector<char> key(size_t(keyLength) + 1, 0);
    ReadMore(key.data(), keyLength);
    MakeCurrent(ta);
    short q = 0;
    long result = info->lockprim(0, key.data(), &q, tb->transaction);
    Log(LogDetail, "lockprim (%d,%ld,%d,%d,%ld,%ld)", fs, long(table), int(version), int(keyLength), long(numberA),
        long(numberB));
    std::vector<uint8_t> a;
    // The result is reduced to 0 or 1 before it goes into 16 bits: a plain cut would turn a value
    // such as 65536 into 0.
    Writer(a).i16(result ? 1 : 0).i16(q);
    Answer(a);
}

// Answered only to peers whose address is in the server's administration list; any other session
// ends without an answer.
void SessionRunner::OnStatistics(const uint8_t*)
{
    SetSessionText("Statistics");
    if (!m_server.adminClients.Contains(m_s.peerAddress))
        Fail("statistics refused (not an administration address) => aborting client");
    Answer(m_server.BuildStatistics());
}

// Has the same address check as statistics, made before the server is asked to end the session
// with this id. No answer is sent.
void SessionRunner::OnAbortClient(const uint8_t* b)
{
    int32_t id = Reader(b).i32();
    SetSessionText("abortclient %ld", long(id));
    if (!m_server.adminClients.Contains(m_s.peerAddress))
        Fail("abortclient refused (not an administration address) => aborting client");
    Log(LogDetail, "abortclient %ld", long(id));
    m_server.AbortClient(id);
}

// Copies a record's raw bytes without naming a transaction. The answer is a 32-bit result,
// followed by size bytes unless the result is 0.
void SessionRunner::OnBackupRecord(const uint8_t* b)
{
    Reader r(b);
    int fs = r.u8();
    int32_t file = r.i32();
    int32_t record = r.i32();
    int32_t size = r.i32();
    SetSessionText("backuprecord (%d,%ld,%ld,%ld)", fs, long(file), long(record), long(size));
    if (size < 0 || size > MaxRecordBytes)
        Fail("invalid size in backuprecord => aborting client");
    // The first 4 bytes are kept free for the result, so backuprecord writes straight into the
    // answer behind them. A size of 0 skips the call and gives result 0.
    std::vector<uint8_t> a(4 + size_t(size), 0);
    int32_t result = size > 0 ? m_tm->backuprecord(fs, file, record, reinterpret_cast<char*>(a.data() + 4), size) : 0;
    Log(LogDetail, "backuprecord (%d,%ld,%ld,%ld) -> %d", fs, long(file), long(record), long(size), int(result));
    // Without a result only the 4 bytes of zero go out, not the unused space behind them.
    if (result == 0)
        a.resize(4);
    // Stored lowest byte first: 258 becomes 2, 1, 0, 0. The cast to unsigned makes the shifts give
    // the plain bit pattern for negative results too.
    a[0] = uint8_t(result);
    a[1] = uint8_t(uint32_t(result) >> 8);
    a[2] = uint8_t(uint32_t(result) >> 16);
    a[3] = uint8_t(uint32_t(result) >> 24);
    Answer(a);
}

// Narrows the platform's time fields to the 16-bit fields of the protocol's structure.
DbProtocol::SystemTime LocalSystemTime()
{
    LogPlatform::LocalTime t = LogPlatform::Now();
    DbProtocol::SystemTime s;
    s.year = uint16_t(t.year);
    s.month = uint16_t(t.month);
    s.dayOfWeek = uint16_t(t.dayOfWeek);
    s.day = uint16_t(t.day);
    s.hour = uint16_t(t.hour);
    s.minute = uint16_t(t.minute);
    s.second = uint16_t(t.second);
    s.milliseconds = uint16_t(t.milliseconds);
    return s;
}

}   // namespace

// The whole life of one client's thread: set up the session, make it known to the server, run its
// commands, then take it out again and abort what the client left open. Returns only when the
// session is over.
void DbServer::ServeClient(DbServerSocket* socket)
{
    // Paired with ThreadEnd at the bottom; all work on the database in this thread lies between
    // the two.
    DataBase::ThreadStart();
    auto session = std::make_unique<DbClientSession>();
    session->peerPort = socket->GetPeerPort();
    std::snprintf(session->peerAddress, sizeof session->peerAddress, "%s", socket->GetPeerAddress());
    session->socket = socket;
    session->connectTime = LocalSystemTime();
    if (LogInformation & logMask) {
        char text[200];
        std::snprintf(text, sizeof text, "%s:%d: incoming call", session->peerAddress, int(session->peerPort));
        LogMessage(LogInformation, text);
    }
    socket->SetSession(session.get());
    socket->ZeroSendPuffer();
    // The thread waits in the system for its client's next command: one call per request
    // instead of a failed read, a wait and a read; a stop or abortclient ends the connection to
    // wake it (DbServer::InterruptLocked).
    socket->UseBlockingTransfers();
    // Comes after address, port, socket and connect time are filled in, since the server's other
    // threads can reach the session from here on.
    AddSession(session.get());

    // Without a transaction manager no command could be carried out, so the connection is not
    // served at all; the cleanup below still runs.
    if (DataBase::TM) {
        SessionRunner runner(*this, socket, *session);
        runner.Run();
    } else if (LogError & logMask) {
        char text[200];
        std::snprintf(text, sizeof text, "%s:%d: the database is not started => aborting client", session->peerAddress,
                      int(session->peerPort));
        LogMessage(LogError, text);
    }

    // Taken out of the server's list before its parts are torn down, so that no other thread looks
    // it up while that happens.
    RemoveSession(session.get());
    socket->SetSession(nullptr);
    session->buffer.reset();
    {
        std::lock_guard<std::mutex> lock(session->lock);
        for (auto& t : session->transactions) {
            // These are transactions the client did not end, because it quit, lost its connection
            // or broke the protocol. Each is aborted first and ended second, so their changes are
            // not committed.
            if (t->transaction && DataBase::TM) {
                DataBase::TM->cleanupabort(t->transaction);
                DataBase::TM->cleanupend(t->transaction);
            }
        }
        session->transactions.clear();
    }
    // The transaction last made current may be one of those just ended, so the thread must not
    // keep it as its current one.
    if (DataBase::TM)
        DataBase::TM->makecurrent(nullptr);
    DataBase::ThreadEnd();
}
