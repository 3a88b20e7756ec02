/*
 * Sets up and drives the database server inside the test process. The fixture builds a database in
 * a scratch folder and starts a server that records its log. A raw client then exchanges bytes
 * with it over a socket, without the store's own network layer. The Req functions build the
 * requests, and a Conversation pairs them with expected answers, which it can play on a connection
 * or compare as text with a golden file. The fixture's order matters: the server starts after the
 * database is ready and stops before it is taken down.
 */
#include "DbTestSupport.h"

#include "FieldTypes.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace DbProtocol;

std::string ScratchDir(const std::string& tag)
{
    // The counter keeps two folders apart when a tag is used twice within one clock tick; atomic,
    // so threads may call this too.
    static std::atomic<int> counter{0};
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path p =
        std::filesystem::temp_directory_path() /
        ("tidora_dbs_" + tag + "_" + std::to_string(now % 1000000007) + "_" + std::to_string(counter++));
    // Anything left under the same name is cleared first, so a test starts with an empty folder.
    // Both calls throw on failure, unlike the one in RemoveDir.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

void RemoveDir(const std::string& path)
{
    // With the error code a failed removal is ignored instead of throwing out of a test's
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string TestDataFile(const std::string& relative)
{
    const char* env = std::getenv("TIDORA_TESTDATA");
    // A variable that is set but empty counts as unset, and the path compiled into the program is
    // used.
    std::string root = env && *env ? env : TIDORA_TESTDATA;
#ifdef _WIN32
    // A Windows build may be given a Unix path: "/data/t" becomes "Z:/data/t", the drive where
    // Wine by default shows the Unix root.
    if (!root.empty() && root[0] == '/')
        root = "Z:" + root;
#endif
    return root + "/" + relative;
}

TableInfo::Definition AccountsTable(long table)
{
    TableInfo::Definition d;
    d.table = table;
    d.name = "Accounts";
    // Req::Account writes these three values in the same order and widths, so the two have to
    // change together.
    d.fields = {{1, FieldType::Long, 4, "Id"}, {2, FieldType::Long, 4, "Balance"}, {3, FieldType::Int, 2, "Group"}};
    d.primary = {1};
    d.secondary = {{3}};
    return d;
}

// ---------------------------------------------------------------------------------------------

void RecordingServer::LogMessage(int level, const char* text)
{
    // Levels are bits: the constructor's mask 15 lets 1, 2, 4 and 8 through, and a level of 0 is
    // dropped.
    if (!(level & logMask))
        return;
    // A test polls Logged while the server is running, so writing and reading the lines share this
    // lock.
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.push_back(text);
}

bool RecordingServer::Logged(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The whole line must match exactly; a part of it is not found.
    for (const auto& l : m_lines)
        if (l == line)
            return true;
    return false;
}

bool RecordingServer::WaitLogged(const std::string& line, int ms)
{
    // The line is looked for at least once, even with ms = 0. Only the sleeps are counted, so 5000
    // means up to 501 looks and somewhat more than five seconds.
    for (int waited = 0; waited <= ms; waited += 10) {
        if (Logged(line))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::string> RecordingServer::Lines()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines;
}

// ---------------------------------------------------------------------------------------------

int ProtocolClient::Connect(int port, const char* address)
{
    return socket.ConnectTo(address, port, 5);
}

bool ProtocolClient::Send(const std::vector<uint8_t>& bytes)
{
    return socket.Write(bytes.data(), int(bytes.size())) == 0;
}

std::vector<uint8_t> ProtocolClient::Receive(size_t n, int seconds)
{
    // A request for 0 bytes returns an empty vector at once, which looks like a failure; Play
    // therefore skips the call when a step expects nothing.
    std::vector<uint8_t> out(n);
    size_t have = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (have < n) {
        if (std::chrono::steady_clock::now() > deadline)
            return {};
        int got = 0;
        int rc = socket.Read(out.data() + have, int(n - have), &got, 1);
        // A timeout of a single read only leads back to the deadline check. When the deadline
        // passes, bytes already received are dropped, so the connection is no longer at the start
        // of an answer.
        if (rc == SysSocket::ErrTimeout)
            continue;
        if (rc != 0)
            return {};
        have += size_t(got);
    }
    return out;
}

bool ProtocolClient::Closed(int seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        char b;
        int got = 0;
        int rc = socket.Read(&b, 1, &got, 1);
        if (rc == SysSocket::ErrTimeout)
            continue;
        // A byte that arrives gives rc 0 and so false, and that byte is consumed. Answers still
        // due must be read before asking. A receive error counts as closed as well.
        return rc == SysSocket::ErrClosed || rc == SysSocket::ErrReceive;
    }
    return false;
}

bool ProtocolClient::Silent(int ms)
{
    char b;
    int got = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        int rc = socket.Read(&b, 1, &got, 0);
        // A closed or broken connection is not silence either, so true also means that the
        // connection was still up.
        if (rc == 0 || rc == SysSocket::ErrClosed || rc == SysSocket::ErrReceive)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

void DbServerFixture::SetUp()
{
    dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    FileManager::ClearError();
    fm = std::make_unique<FileManager>();
    // All three path entries lead to the same scratch folder.
    FileManager::enterpfad(0, dir.c_str());
    FileManager::enterpfad(1, dir.c_str());
    FileManager::enterpfad(2, dir.c_str());
    mv = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    db = std::make_unique<DataBase>();
    // These settings are static and outlive a test, so they are set afresh here, the mode before
    // InitTM.
    DataBase::UseTransManager = 1;
    DataBase::SetLockTimeout(5000);
    // A failed assertion leaves SetUp early, but gtest still runs TearDown, which therefore has to
    // cope with members that are still empty.
    ASSERT_EQ(DataBase::InitTM(1, 1), 0);
    fs = DataBase::GetFileset(30);
    ASSERT_NE(fs, nullptr);
    accounts = fs->DefineTable(AccountsTable());
    ASSERT_NE(accounts, nullptr);
}

void DbServerFixture::StartServer(const std::function<void(RecordingServer&)>& configure)
{
    // A server from an earlier call is destroyed by this assignment, before the new one starts.
    server = std::make_unique<RecordingServer>();
    // Port 0 lets the system pick a free one. It is set before configure runs, so a test can still
    // ask for a fixed port.
    server->port = 0;
    if (configure)
        configure(*server);
    server->Start();
    // Waits at most 500 times 10 ms, about five seconds, for the port to become known.
    for (int i = 0; i < 500 && !server->GetListeningPort() && server->IsListening() == 0; ++i) {
        // This log line ends the wait early when listening failed.
        if (server->Logged("Can't listen on our portnumber, server stopped"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    port = server->GetListeningPort();
}

void DbServerFixture::StopServer()
{
    // The destructor of RecordingServer calls Stop while its lock and lines still exist, so late
    // log messages find them. Without a server this does nothing.
    server.reset();
}

void DbServerFixture::TearDown()
{
    // The server works on the database and goes first; the rest follows in the reverse order of
    // SetUp, and the folder goes last.
    StopServer();
    fs = nullptr;
    db.reset();
    mv.reset();
    fm.reset();
    // Puts the static lock timeout up again from the 5000 of SetUp, for tests that run later in
    // this process.
    DataBase::SetLockTimeout(60000);
    FileManager::ClearError();
    RemoveDir(dir);
}

// ---------------------------------------------------------------------------------------------

std::vector<uint8_t> I16(int32_t v)
{
    // The writer appends to the vector it was given, low byte first: 258 becomes 02 01, and in I32
    // 02 01 00 00.
    std::vector<uint8_t> b;
    Writer(b).i16(v);
    return b;
}

std::vector<uint8_t> I32(int32_t v)
{
    std::vector<uint8_t> b;
    Writer(b).i32(v);
    return b;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

namespace Req {

Bytes Version()
{
    return {uint8_t(DbProtocol::Version)};
}
Bytes Quit()
{
    return {uint8_t(DbProtocol::Quit)};
}

Bytes RegisterFile(int fs, int32_t table, int version, int kind, int32_t length)
{
    Bytes b;
    // The command needs its namespace here because the function of the same name hides it;
    // BeginTransaction below has no such clash.
    Writer(b).u8(DbProtocol::RegisterFile).u8(fs).i32(table).u8(version).u8(kind).i32(length);
    return b;
}
Bytes Begin(int kind, int32_t t)
{
    Bytes b;
    Writer(b).u8(BeginTransaction).u8(kind).i32(t);
    return b;
}
Bytes ReadOnly(int32_t t)
{
    Bytes b;
    Writer(b).u8(SetTransReadOnly).i32(t);
    return b;
}
Bytes Abort(int32_t t)
{
    Bytes b;
    Writer(b).u8(AbortTransaction).i32(t);
    return b;
}
Bytes End(int32_t t, int32_t wanted)
{
    Bytes b;
    Writer(b).u8(EndTransaction).i32(t).i32(wanted);
    return b;
}
Bytes RecNumber(int fs, int32_t file)
{
    Bytes b;
    Writer(b).u8(GetRecNumber).u8(fs).i32(file);
    return b;
}
Bytes NewRecord(int fs, int32_t file, int32_t t)
{
    Bytes b;
    Writer(b).u8(GetNewRecord).u8(fs).i32(file).i32(t);
    return b;
}
Bytes LockRecord(int fs, int32_t file, int32_t t, int32_t record)
{
    Bytes b;
    Writer(b).u8(DbProtocol::LockRecord).u8(fs).i32(file).i32(t).i32(record);
    return b;
}
Bytes GetRecord(int fs, int32_t file, int32_t t, int32_t record, bool ex)
{
    Bytes b;
    // Both commands have the same layout and differ only in the first byte.
    Writer(b).u8(ex ? GetRecordEx : DbProtocol::GetRecord).u8(fs).i32(file).i32(t).i32(record);
    return b;
}
Bytes SetChanged(int fs, int32_t file, int32_t t, int32_t record, const Bytes& data, int32_t size)
{
    Bytes b;
    Writer(b)
        .u8(DbProtocol::SetChanged)
        .u8(fs)
        .i32(file)
        .i32(t)
        .i32(record)
        .i32(size < 0 ? int32_t(data.size()) : size);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
Bytes ReadInfo(int command, int fs, int32_t count)
{
    Bytes b;
    Writer(b).u8(command).u8(fs).i32(count);
    return b;
}
Bytes SelectTBed(int fs, int32_t table, int32_t t, int16_t a, int16_t bb, const std::vector<int32_t>& order,
                 const Bytes& condition)
{
    Bytes b;
    Writer w(b);
    w.u8(DbProtocol::SelectTBed)
        .u8(fs)
        .i32(table)
        .i32(t)
        .i16(a)
        .i16(bb)
        .i32(int32_t(order.size()))
        .i32(int32_t(condition.size()));
    for (int32_t v : order)
        w.i32(v);
    w.bytes(condition.data(), condition.size());
    return b;
}
Bytes SelectAus(int fs, int32_t table, int32_t t, int16_t a, int16_t bb, const std::vector<int32_t>& order,
                const Bytes& expression, const Bytes& symbols)
{
    Bytes b;
    Writer w(b);
    w.u8(DbProtocol::SelectAus)
        .u8(fs)
        .i32(table)
        .i32(t)
        .i16(a)
        .i16(bb)
        .i32(int32_t(order.size()))
        .i32(int32_t(expression.size()))
        .i32(int32_t(symbols.size()));
    for (int32_t v : order)
        w.i32(v);
    // Nothing separates the two blocks; only the lengths sent before them tell where the symbols
    // begin.
    w.bytes(expression.data(), expression.size()).bytes(symbols.data(), symbols.size());
    return b;
}
Bytes TableList(bool names, int fs, int32_t table, int32_t version, int32_t count)
{
    Bytes b;
    Writer(b).u8(names ? GetTableNames : GetTableFields).u8(fs).i32(table).i32(version).i32(count);
    return b;
}
Bytes GetTable(int fs, int32_t table, int32_t version, int32_t t, const Bytes& key)
{
    Bytes b;
    // The key goes without a length, unlike in DelTable and LockPrim, so the receiver must know
    // its size from elsewhere.
    Writer(b).u8(DbProtocol::GetTable).u8(fs).i32(table).i32(version).i32(t).bytes(key.data(), key.size());
    return b;
}
Bytes RegisterAll(int fs)
{
    return {uint8_t(RegisterAllFiles), uint8_t(fs)};
}
Bytes SaveTable(int fs, int32_t table, int32_t version, int32_t a, int32_t bb, int32_t c, int32_t d, int32_t t,
                const Bytes& record, int32_t length)
{
    Bytes b;
    Writer(b)
        .u8(DbProtocol::SaveTable)
        .u8(fs)
        .i32(table)
        .i32(version)
        .i32(a)
        .i32(bb)
        .i32(c)
        .i32(d)
        .i32(t)
        .i32(length < 0 ? int32_t(record.size()) : length)
        .bytes(record.data(), record.size());
    return b;
}
Bytes DelTable(int fs, int32_t table, int32_t version, int32_t t, const Bytes& key, int32_t length)
{
    Bytes b;
    // The length stands before the transaction argument t here, but after it in SaveTable. As
    // there, a negative length means the real size.
    Writer(b)
        .u8(DbProtocol::DelTable)
        .u8(fs)
        .i32(table)
        .i32(version)
        .i32(length < 0 ? int32_t(key.size()) : length)
        .i32(t)
        .bytes(key.data(), key.size());
    return b;
}
Bytes LockPrim(int fs, int32_t table, int32_t version, int32_t ta, int32_t tb, const Bytes& key)
{
    Bytes b;
    Writer(b)
        .u8(DbProtocol::LockPrim)
        .u8(fs)
        .i32(table)
        .i32(version)
        .i32(int32_t(key.size()))
        .i32(ta)
        .i32(tb)
        .bytes(key.data(), key.size());
    return b;
}
Bytes Statistics()
{
    return {uint8_t(DbProtocol::Statistics)};
}
Bytes AbortClient(int32_t id)
{
    Bytes b;
    Writer(b).u8(DbProtocol::AbortClient).i32(id);
    return b;
}
Bytes BackupRecord(int fs, int32_t file, int32_t record, int32_t size)
{
    Bytes b;
    Writer(b).u8(DbProtocol::BackupRecord).u8(fs).i32(file).i32(record).i32(size);
    return b;
}
Bytes Account(int32_t id, int32_t balance, int16_t group)
{
    Bytes b;
    // Account(1, 100, 3) gives 01 00 00 00 64 00 00 00 03 00.
    Writer(b).i32(id).i32(balance).i16(group);
    return b;
}
Bytes Key(int32_t id)
{
    return I32(id);
}

}   // namespace Req

// ---------------------------------------------------------------------------------------------

void Conversation::Add(const std::string& note, std::vector<uint8_t> send, const std::vector<uint8_t>& expect)
{
    Step s;
    s.note = note;
    s.send = std::move(send);
    // Expected bytes are widened to int so that -1, outside 0 to 255, can stand for any byte.
    for (uint8_t b : expect)
        s.expect.push_back(b);
    steps.push_back(std::move(s));
}

void Conversation::AddOpen(const std::string& note, std::vector<uint8_t> send, const std::vector<uint8_t>& expect,
                           const std::vector<std::pair<size_t, size_t>>& open)
{
    Add(note, std::move(send), expect);
    for (const auto& r : open)
        for (size_t i = r.first; i < r.first + r.second && i < steps.back().expect.size(); ++i)
            steps.back().expect[i] = -1;
}

namespace {
void HexLines(std::ostringstream& out, char mark, const std::vector<int>& bytes)
{
    static const char* digits = "0123456789abcdef";
    // At most 32 bytes go on a line, so 40 bytes give lines of 32 and 8, and an empty list gives
    // none.
    for (size_t i = 0; i < bytes.size(); i += 32) {
        out << mark;
        for (size_t j = i; j < bytes.size() && j < i + 32; ++j) {
            out << ' ';
            // Open bytes have to be caught before the digits are looked up, since -1 would index
            // outside the table.
            if (bytes[j] < 0)
                out << "??";
            else
                out << digits[bytes[j] >> 4] << digits[bytes[j] & 15];
        }
        out << '\n';
    }
}
}   // namespace

std::string Conversation::Text() const
{
    std::ostringstream out;
    for (const Step& s : steps) {
        out << "# " << s.note << '\n';
        HexLines(out, '>', std::vector<int>(s.send.begin(), s.send.end()));
        HexLines(out, '<', s.expect);
        if (s.closes)
            out << "< (closed)\n";
    }
    return out.str();
}

void Conversation::MatchGolden(const std::string& relative) const
{
    std::string path = TestDataFile(relative);
    std::string text = Text();
    const char* update = std::getenv("TIDORA_UPDATE_GOLDEN");
    // In update mode the file is written and nothing is compared, so such a run says nothing about
    // the conversation.
    if (update && *update == '1') {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out << text;
        return;
    }
    // Binary mode on both sides keeps line ends as they are, so the text compares byte for byte on
    // Windows too.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "golden file missing: " << path << " (TIDORA_UPDATE_GOLDEN=1 writes it)";
    std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, golden) << "the conversation differs from " << path;
}

void Conversation::Play(ProtocolClient& client) const
{
    for (const Step& s : steps) {
        SCOPED_TRACE(s.note);
        // The first failure ends the playing, as later answers would be out of step. It returns
        // only from Play; the calling test goes on unless it checks for the failure.
        ASSERT_TRUE(client.Send(s.send));
        if (!s.expect.empty()) {
            std::vector<uint8_t> got = client.Receive(s.expect.size());
            ASSERT_EQ(got.size(), s.expect.size()) << "answer missing or short";
            for (size_t i = 0; i < got.size(); ++i) {
                if (s.expect[i] >= 0) {
                    ASSERT_EQ(int(got[i]), s.expect[i]) << "byte " << i;
                }
            }
        }
        // Asked only after the answer has been read, because Closed fails on a byte that is still
        // waiting.
        if (s.closes) {
            ASSERT_TRUE(client.Closed());
        }
    }
}
