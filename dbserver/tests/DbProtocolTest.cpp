// Every command of the database protocol over a real loopback connection, byte for byte
// against the golden conversations in testdata/dbserver/ (TIDORA_UPDATE_GOLDEN=1 writes them
// anew): what the client sends, what the server answers, and where it answers nothing.
#include "DbTestSupport.h"

#include "Ausdruck.h"
#include "CompileSymbolList.h"
#include "Select.h"
#include "TBed.h"
#include "Table.h"
#include "TransManager.h"

namespace {

using namespace Req;
using DbProtocol::Writer;

class DbProtocolTest : public DbServerFixture {};

// Encodes a text field of fixed width. The statistics answer below counts on exactly `size` bytes
// for it: 100 for the address, 500 for the other texts.
std::vector<uint8_t> Text(const char* s, size_t size)
{
    std::vector<uint8_t> b;
    Writer(b).text(s, size);
    return b;
}

// The bytes of a selection as a select answer carries them, written by Select itself from given
// record numbers. No condition is evaluated here, so the expected result does not depend on the
// code that searches. One record more adds four bytes: the answers below announce 16 for {1} and
// 20 for {0, 1}.
std::vector<uint8_t> Stream(FileSet* fs, TableInfo* info, std::vector<int32_t> records)
{
    Select s(fs, info, std::move(records));
    std::vector<uint8_t> b(size_t(s.getstreamsize()));
    s.writestream(reinterpret_cast<char*>(b.data()));
    return b;
}

// Copies `count` entries of `entry` bytes each out of the list. The copy has to be complete before
// list.free(), since p is not to be used after it.
std::vector<uint8_t> ListBytes(MemObject& list, long count, int entry)
{
    const uint8_t* p = static_cast<const uint8_t*>(list.access());
    std::vector<uint8_t> b(p, p + count * entry);
    list.free();
    return b;
}

// One session plays the whole script, and its steps build on each other: transaction 7 stores
// records 0 and 1, 9 changes the balance in record 0 from 100 to 150, 12 deletes the row with key
// 2. A step moved or inserted can therefore change the answers expected after it. The script is
// built completely before Play sends the first request.
TEST_F(DbProtocolTest, EveryCommandAnswersItsGoldenBytes)
{
    StartServer();
    ASSERT_NE(port, 0);
    // Registered directly first, so that the number is known while the script is built. The
    // script's own registerfile, with the same arguments, must answer this same number.
    const int32_t file = DataBase::TM->registerfile(30, 50, 0, 0, 10);
    ASSERT_GT(file, 0);
    char* entries = nullptr;
    // The array comes back through `entries` and is the caller's to delete[]; its 14 bytes an
    // entry are copied into the expected answer before that.
    int32_t count = DataBase::TM->registerallfilesfromfileset(30, &entries);
    ASSERT_GT(count, 0);
    std::vector<uint8_t> allFiles = Join({I32(count), std::vector<uint8_t>(entries, entries + count * 14)});
    delete[] entries;

    TBed group3(3, TBed::Equal, 3);
    std::vector<uint8_t> condition(size_t(group3.getstreamsize()));
    group3.writestream(reinterpret_cast<char*>(condition.data()));
    // 175 separates the balances at the time of the select: record 0 holds 150 by then and record
    // 1 holds 200, so only record 1 matches.
    AusdruckOperator expression(OP_GT, new AusdruckNumId(2), new AusdruckLong(175));
    std::vector<uint8_t> compiled;
    CompileSymbolList symbols;
    // Compile fills the code and the symbol list together, so the symbols can be written out only
    // after it.
    ASSERT_EQ(expression.Compile(compiled, symbols), 0);
    std::vector<uint8_t> symbolBytes = symbols.WriteToMem();

    // Room for the table's three fields: 3 * 16 = 48 bytes of descriptors and 3 * 20 = 60 bytes of
    // names.
    std::vector<uint8_t> fields(48), names(60);
    accounts->GetFieldDescriptors(reinterpret_cast<char*>(fields.data()));
    accounts->GetFieldNames(reinterpret_cast<char*>(names.data()));
    // Puts the zero header byte before a row. Requests by record number carry it (1 + 10 = 11
    // bytes), while gettable and savetable carry the bare row.
    auto header0 = [](const std::vector<uint8_t>& r) { return Join({{0}, r}); };

    Conversation c;
    c.Add("version", Version(), {1});
    c.Add("registerfile: the table file of table 50", RegisterFile(30, 50, 0, 0, 10), I32(file));
    c.Add("begintransaction 7, changing (no answer)", Begin(0, 7));
    c.Add("savetable: a new row, stored as record 0", SaveTable(30, 50, 0, -1, 0, 0, 0, 7, Account(1, 100, 3)), I32(0));
    c.Add("savetable: another", SaveTable(30, 50, 0, -1, 0, 0, 0, 7, Account(2, 200, 3)), I32(1));
    c.Add("endtransaction 7, answer wanted: committed", End(7, 1), I16(0));
    c.Add("getrecnumber", RecNumber(30, file), I32(2));
    c.Add("begintransaction 8, reading", Begin(1, 8));
    c.Add("getrecord 0: length (header byte + 10), wait flag, the record", GetRecord(30, file, 8, 0),
          Join({I32(11), I32(0), header0(Account(1, 100, 3))}));
    c.Add("getrecordex 1: status 0 first", GetRecord(30, file, 8, 1, true),
          Join({I16(0), I32(11), I32(0), header0(Account(2, 200, 3))}));
    c.Add("getrecordex beyond the end: status 3, no record", GetRecord(30, file, 8, 5, true),
          Join({I16(3), I32(0), I32(0)}));
    c.Add("getrecord of no record: 8 bytes", GetRecord(30, file, 8, 99), Join({I32(0), I32(0)}));
    c.Add("gettable found: R 1, record number, wait flag, the record", GetTable(30, 50, 0, 8, Key(1)),
          Join({I32(1), I32(0), I32(0), Account(1, 100, 3)}));
    c.Add("gettable not found: no record follows", GetTable(30, 50, 0, 8, Key(5)), Join({I32(0), I32(-1), I32(0)}));
    c.Add("endtransaction 8 without answer", End(8, 0));
    c.Add("begintransaction 9", Begin(0, 9));
    c.Add("lockrecord 0: locked, no wait", LockRecord(30, file, 9, 0), Join({I16(0), I32(0)}));
    c.Add("setchanged 0: the whole record with its header byte (no answer)",
          SetChanged(30, file, 9, 0, header0(Account(1, 150, 3))));
    c.Add("endtransaction 9 commits the change", End(9, 1), I16(0));
    c.Add("begintransaction 10", Begin(0, 10));
    c.Add("getnewrecord in 10", NewRecord(30, file, 10), I32(2));
    c.Add("aborttransaction 10 (no answer; the entry stays)", Abort(10));
    c.Add("endtransaction 10 after its abort", End(10, 1), I16(0));
    c.Add("begintransaction 11", Begin(0, 11));
    c.Add("settransreadonly 11 (no answer)", ReadOnly(11));
    c.Add("gettable sees the changed record", GetTable(30, 50, 0, 11, Key(1)),
          Join({I32(1), I32(0), I32(0), Account(1, 150, 3)}));
    c.Add("endtransaction 11", End(11, 1), I16(0));
    // The expected lists are read here, before Play, so they hold only as long as no earlier step
    // of the script changes them.
    c.Add("readvinfo", ReadInfo(13, 30, fs->verzahl), ListBytes(fs->verlist, fs->verzahl, 6));
    c.Add("readiinfo", ReadInfo(14, 30, fs->idxzahl), ListBytes(fs->idxlist, fs->idxzahl, 20));
    c.Add("readrinfo", ReadInfo(15, 30, fs->reczahl), ListBytes(fs->reclist, fs->reczahl, 10));
    c.Add("gettablefields: 16 bytes a field", TableList(false, 30, 50, 0, 3), fields);
    c.Add("gettablenames: 20 bytes a field", TableList(true, 30, 50, 0, 3), names);
    c.Add("registerallfilesfromfileset", RegisterAll(30), allFiles);
    // Both selects must stay ahead of transaction 12, which deletes record 1.
    c.Add("select (tbed) in its own transaction: group = 3", SelectTBed(30, 50, 0, 0, 0, {}, condition),
          Join({I32(20), I32(0), Stream(fs, accounts, {0, 1})}));
    c.Add("select (aus): #2 > 175", SelectAus(30, 50, 0, 0, 0, {}, compiled, symbolBytes),
          Join({I32(16), I32(0), Stream(fs, accounts, {1})}));
    c.Add("begintransaction 12", Begin(0, 12));
    c.Add("deltable: deleted", DelTable(30, 50, 0, 12, Key(2)), I32(1));
    c.Add("lockprim in 12 for 12: locked, Q 0", LockPrim(30, 50, 0, 12, 12, Key(1)), Join({I16(1), I16(0)}));
    // The open ranges are offset and length in the answer. The port follows the first number at 4;
    // the time starts at 4 + 4 + 100 + 4 = 112; the transaction number 12 lies at 112 + 16 + 4 +
    // 500 = 632, and the open id after it at 636. The last text names the lockprim just before, so
    // a request put between the two would change it.
    c.AddOpen("statistics: one client (its port and time open) holding transaction 12 (its id open)", Statistics(),
              Join({I32(1), I32(0), Text("127.0.0.1", 100), I32(1), std::vector<uint8_t>(16, 0), I32(1),
                    Text("Statistics", 500), I32(12), I32(0), I32(0), I32(0), Text("lockprim (30,50,0,4,12)", 500)}),
              {{4, 4}, {112, 16}, {636, 4}});
    c.Add("endtransaction 12", End(12, 1), I16(0));
    c.Add("backuprecord 0: the bytes copied, then the whole buffer", BackupRecord(30, file, 0, 16),
          Join({I32(11), header0(Account(1, 150, 3)), std::vector<uint8_t>(5, 0)}));
    c.Add("backuprecord beyond the end: 0 only", BackupRecord(30, file, 50, 16), I32(0));
    c.Add("abortclient with the own id: the session ends", AbortClient(1));
    // Marks the step added last, so it has to follow that Add directly.
    c.steps.back().closes = true;
    // Compared before a client connects: the golden file checks the script, and Play then checks
    // the server against the script.
    c.MatchGolden("dbserver/all_commands.txt");

    ProtocolClient client;
    ASSERT_EQ(client.Connect(port), 0);
    c.Play(client);
    EXPECT_TRUE(server->WaitLogged("127.0.0.1:" + std::to_string(client.LocalPort()) + ": abortclient 1"));
    // The changes are in the store as the answers said.
    long id = 2;
    // A deleted row still gives a Table object, not null; isnew() tells that nothing is stored
    // under the key.
    Table* gone = fs->GetTable(50, &id);
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->isnew());
    fs->FreeTable(gone);
}

TEST_F(DbProtocolTest, QuitEndsTheSessionWithoutAnswer)
{
    StartServer();
    Conversation c;
    c.Add("version answers the single byte 1", Version(), {1});
    c.Add("quit: no answer, the session ends", Quit());
    c.steps.back().closes = true;
    c.MatchGolden("dbserver/quit.txt");
    ProtocolClient client;
    ASSERT_EQ(client.Connect(port), 0);
    c.Play(client);
    std::string peer = "127.0.0.1:" + std::to_string(client.LocalPort()) + ": ";
    // Quit is the last of the three log lines, so once it has been waited for, the two earlier
    // ones can be looked up without waiting.
    EXPECT_TRUE(server->WaitLogged(peer + "quit command"));
    EXPECT_TRUE(server->Logged(peer + "version command"));
    EXPECT_TRUE(server->Logged(peer + "incoming call"));
}

}   // namespace
