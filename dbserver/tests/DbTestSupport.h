#pragma once
// The database server's tests: a scratch data folder with a started database and a server on
// a free loopback port in this process, a raw protocol client, and the conversation format of
// the golden files.
#include "DataBase.h"
#include "DbProtocol.h"
#include "DbServer.h"
#include "FileManager.h"
#include "FileSet.h"
#include "MemVerwalt.h"
#include "SysSocket.h"
#include "TableInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

std::string ScratchDir(const std::string& tag);
void RemoveDir(const std::string& path);
std::string TestDataFile(const std::string& relative);

// Table 50: 1 Id LONG (key), 2 Balance LONG, 3 Group INT (index); record length 10.
TableInfo::Definition AccountsTable(long table = 50);

// A server that keeps its log lines.
class RecordingServer : public DbServer {
public:
    RecordingServer() { logMask = 15; }
    ~RecordingServer() override { Stop(); }
    void LogMessage(int level, const char* text) override;
    bool Logged(const std::string& line);
    // Waits (at most ms) until the line was logged.
    bool WaitLogged(const std::string& line, int ms = 5000);
    std::vector<std::string> Lines();

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// A raw client of the protocol.
class ProtocolClient {
public:
    int Connect(int port, const char* address = "127.0.0.1");
    bool Send(const std::vector<uint8_t>& bytes);
    // Exactly n bytes within the time; empty (and a failure) otherwise.
    std::vector<uint8_t> Receive(size_t n, int seconds = 10);
    // True when the server closed the connection (within the time) without sending more.
    bool Closed(int seconds = 10);
    // True when nothing arrives within the milliseconds.
    bool Silent(int ms = 200);
    void Close() { socket.Hangup(0); }
    int LocalPort() const { return socket.GetLocalPort(); }

    SysSocket socket;
};

class DbServerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void StartServer(const std::function<void(RecordingServer&)>& configure = nullptr);
    void StopServer();

    std::string dir;
    std::unique_ptr<FileManager> fm;
    std::unique_ptr<MemVerwalt> mv;
    std::unique_ptr<DataBase> db;
    FileSet* fs = nullptr;
    TableInfo* accounts = nullptr;
    std::unique_ptr<RecordingServer> server;
    int port = 0;
};

// Requests, built as the protocol lays them out.
namespace Req {
using Bytes = std::vector<uint8_t>;
Bytes Version();
Bytes Quit();
Bytes RegisterFile(int fs, int32_t table, int version, int kind, int32_t length);
Bytes Begin(int kind, int32_t t);
Bytes ReadOnly(int32_t t);
Bytes Abort(int32_t t);
Bytes End(int32_t t, int32_t wanted);
Bytes RecNumber(int fs, int32_t file);
Bytes NewRecord(int fs, int32_t file, int32_t t);
Bytes LockRecord(int fs, int32_t file, int32_t t, int32_t record);
Bytes GetRecord(int fs, int32_t file, int32_t t, int32_t record, bool ex = false);
Bytes SetChanged(int fs, int32_t file, int32_t t, int32_t record, const Bytes& data, int32_t size = -1);
Bytes ReadInfo(int command, int fs, int32_t count);
Bytes SelectTBed(int fs, int32_t table, int32_t t, int16_t a, int16_t b, const std::vector<int32_t>& order,
                 const Bytes& condition);
Bytes SelectAus(int fs, int32_t table, int32_t t, int16_t a, int16_t b, const std::vector<int32_t>& order,
                const Bytes& expression, const Bytes& symbols);
Bytes TableList(bool names, int fs, int32_t table, int32_t version, int32_t count);
Bytes GetTable(int fs, int32_t table, int32_t version, int32_t t, const Bytes& key);
Bytes RegisterAll(int fs);
Bytes SaveTable(int fs, int32_t table, int32_t version, int32_t a, int32_t b, int32_t c, int32_t d, int32_t t,
                const Bytes& record, int32_t length = -1);
Bytes DelTable(int fs, int32_t table, int32_t version, int32_t t, const Bytes& key, int32_t length = -1);
Bytes LockPrim(int fs, int32_t table, int32_t version, int32_t ta, int32_t tb, const Bytes& key);
Bytes Statistics();
Bytes AbortClient(int32_t id);
Bytes BackupRecord(int fs, int32_t file, int32_t record, int32_t size);
// An account record (10 bytes).
Bytes Account(int32_t id, int32_t balance, int16_t group);
Bytes Key(int32_t id);
}   // namespace Req

// Little-endian pieces of expected answers.
std::vector<uint8_t> I16(int32_t v);
std::vector<uint8_t> I32(int32_t v);
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts);

// A conversation: what the client sends and what it must receive (-1: any byte). Its text form
// is the golden file: "> hex" lines and "< hex" lines with "??" for any byte; "#" comments.
struct Conversation {
    struct Step {
        std::string note;
        std::vector<uint8_t> send;
        std::vector<int> expect;
        bool closes = false;   // the server ends the session after this step
    };
    std::vector<Step> steps;

    void Add(const std::string& note, std::vector<uint8_t> send, const std::vector<uint8_t>& expect = {});
    // Expected bytes with some left open: wildcard ranges (offset, length).
    void AddOpen(const std::string& note, std::vector<uint8_t> send, const std::vector<uint8_t>& expect,
                 const std::vector<std::pair<size_t, size_t>>& open);
    std::string Text() const;
    // Compares the text with the golden file (TIDORA_UPDATE_GOLDEN=1 writes it).
    void MatchGolden(const std::string& relative) const;
    // Plays it on a connection; the failures name the step.
    void Play(ProtocolClient& client) const;
};
