// The transaction log on its own: the bytes of its header and control block, where a scan of
// its records stops (one case per kind of damage), and which transactions a scan from a log end
// hands over.
#include "StoreTestSupport.h"

#include "Crc32.h"
#include "FileManagerError.h"
#include "LogFormat.h"
#include "StoreFormat.h"
#include "TestProcess.h"
#include "TransactionLog.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

using namespace LogFormat;

// Works on a log file alone, without a database. Each test gets a new file, whose generation is 1
// after Load; the tests build records in memory with Transaction, place them with Put and read
// them back with Scanned.
class TransactionLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = ScratchFolder("log");
        path = dir + "/dblog.log";
        ASSERT_EQ(log.Open(path), 0);
        ASSERT_EQ(log.Load(), 0);
    }
    void TearDown() override
    {
        // Closed first, because Windows doesn't delete a file that is open in the usual way, and
        // RemoveFolder would pass over that silently.
        log.Close();
        RemoveFolder(dir);
    }

    // Transaction n: one write of three bytes (n, n, n) at offset 128 + n of table 42, and its
    // commit.
    static std::vector<uint8_t> Transaction(uint32_t generation, uint8_t n)
    {
        FileIdentity id;
        id.fileset = 30;
        id.table = 42;
        std::vector<uint8_t> out;
        const uint8_t data[3] = {n, n, n};
        TransactionLog::AddWrite(out, generation, id, 13, StoreFormat::DataHeaderSize, 128 + n, data, sizeof data);
        // The last argument is the number of writes that the commit names. Each transaction has
        // three data bytes, so all have the same size and the tests can compute offsets as
        // multiples of it.
        TransactionLog::AddCommit(out, generation, n, 1);
        return out;
    }

    // Writes records at the start of the record area.
    void Put(const std::vector<uint8_t>& records)
    {
        // Reserve takes an offset in the file, not a length, so the start of the record area is
        // added.
        ASSERT_EQ(log.Reserve(RecordStart + records.size()), 0);
        ASSERT_EQ(log.WritePiece(RecordStart, records.data(), records.size()), 0);
    }

    // The numbers of the transactions a scan from that offset hands over, and the valid end.
    std::vector<int> Scanned(uint64_t from, uint64_t& validEnd)
    {
        std::vector<int> seen;
        // The callback runs once for each committed transaction, and its 0 lets the scan go on.
        // EXPECT is used throughout because ASSERT needs a function that returns void.
        int rc = log.Scan(
            from,
            [&](const std::vector<TransactionLog::Write>& writes) {
                uint8_t b[3] = {};
                EXPECT_EQ(writes.size(), 1u);
                EXPECT_EQ(log.ReadData(writes[0], b), 0);
                // Transaction n writes the byte n, so the first byte read back tells which
                // transaction this is.
                seen.push_back(b[0]);
                return 0;
            },
            validEnd);
        EXPECT_EQ(rc, 0);
        return seen;
    }

    std::string dir, path;
    TransactionLog log;
};

TEST_F(TransactionLogTest, HeaderAndControlBlockKeepTheirBytes)
{
    TransactionLog::Control c;
    // Eight different bytes, so a change of the byte order or width shows in the golden file.
    c.counter = 0x0102030405060708ull;
    c.state = 0;
    c.fileEpoch = 9;
    // No records stand behind this end; ReadState is expected to return it as written.
    c.end = RecordStart + 0x1234;
    c.schemaCounter = 77;
    ASSERT_EQ(log.WriteControl(c), 0);
    std::vector<char> all = ReadAll(path);
    ASSERT_GE(all.size(), HeaderSize + ControlSize);
    // Only the header and control block are compared, as the file may be longer than both.
    CompareGolden(std::vector<char>(all.begin(), all.begin() + HeaderSize + ControlSize), "log-head.bin");

    uint32_t generation = 0;
    TransactionLog::Control back;
    ASSERT_EQ(log.ReadState(generation, back), 0);
    EXPECT_EQ(generation, 1u);
    EXPECT_EQ(back.counter, c.counter);
    EXPECT_EQ(back.fileEpoch, 9u);
    EXPECT_EQ(back.end, c.end);
    EXPECT_EQ(back.schemaCounter, 77u);
    // The test never sets c.generation, so this shows that the generation comes from the log
    // itself.
    EXPECT_EQ(back.generation, 1u);
}

TEST_F(TransactionLogTest, ALogEndOfAnOlderGenerationMeansAnEmptyLog)
{
    TransactionLog::Control c;
    c.end = RecordStart + 500;
    c.counter = 5;
    ASSERT_EQ(log.WriteControl(c), 0);
    // A new generation whose maker died before it wrote the control block.
    ASSERT_EQ(log.Reset(), 0);
    uint32_t generation = 0;
    TransactionLog::Control back;
    ASSERT_EQ(log.ReadState(generation, back), 0);
    EXPECT_EQ(generation, 2u);
    // The end written under generation 1 was RecordStart + 500. The header now says 2, so that end
    // is dropped and the log counts as empty, while the counter 5 is carried over.
    EXPECT_EQ(back.end, RecordStart);
    EXPECT_EQ(back.counter, 5u);
    EXPECT_EQ(back.generation, 2u);
}

TEST_F(TransactionLogTest, ADamagedHeaderOrControlBlockIsReportedNotRead)
{
    // A second handle changes the file behind the open log, so ReadState has to notice the damage
    // in the file itself.
    PlatformFile f;
    ASSERT_EQ(f.Open(path, PlatformFile::ReadWrite), 0);
    uint8_t bad[8];
    std::memset(bad, 0xFF, sizeof bad);
    ASSERT_EQ(f.WriteAt(ControlAt + ControlStateAt, bad, 4), 0);   // a state that does not exist
    uint32_t generation = 0;
    TransactionLog::Control back;
    EXPECT_EQ(log.ReadState(generation, back), FileManagerError::Damaged);
    EXPECT_EQ(generation, 1u) << "the header's generation is read even when the control block is damaged";
    ASSERT_EQ(f.WriteAt(HeaderGenerationAt, bad, 1), 0);   // the header's CRC no longer holds
    // Set back to 0 because the read above left 1 here; the last check then proves that a damaged
    // header leaves the variable alone.
    generation = 0;
    EXPECT_EQ(log.ReadState(generation, back), FileManagerError::Damaged);
    EXPECT_EQ(generation, 0u);
}

// One case per rule that ends a scan: everything before the damage counts, nothing after it.
TEST_F(TransactionLogTest, AScanStopsAtTheFirstRecordThatIsNotWholeAndOfThisGeneration)
{
    // Taken once for all cases: each case below makes a new file, which starts with the same
    // generation.
    const uint32_t gen = log.Generation();
    std::vector<uint8_t> one = Transaction(gen, 1), two = Transaction(gen, 2), three = Transaction(gen, 3);
    const size_t txSize = one.size();
    // Also the offset of the commit within a transaction, since the commit follows the single
    // write.
    const size_t writeSize = size_t(WriteRecordSize(3));
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;   // applied to transaction two's bytes
        bool cutAfterTwo;                                    // the file ends inside transaction two
    };
    // Flipping one bit changes the byte whatever its value, so the stored checksum can't match any
    // more.
    auto flip = [](size_t at) { return [at](std::vector<uint8_t>& b) { b[at] ^= 0x40; }; };
    // The case of the old generation avoids 0: with gen 1 it takes 99, so a generation that
    // differs upwards must end the scan as well. The case with zeros keeps the length, so
    // transaction three still begins at its usual offset.
    const Case cases[] = {
        {"bad checksum of a write", flip(RecordHeadSize + WriteFixedSize + 1), false},
        {"bad checksum of a commit", flip(writeSize + RecordHeadSize + 2), false},
        {"record of an old generation",
         [&](std::vector<uint8_t>& b) { b = Transaction(gen - 1 == 0 ? 99 : gen - 1, 2); }, false},
        {"short commit (one write fewer than it names)",
         [&](std::vector<uint8_t>& b) {
             // The commit itself is whole and names one write, but no write record stands before
             // it.
             std::vector<uint8_t> commitOnly;
             TransactionLog::AddCommit(commitOnly, gen, 2, 1);
             b = commitOnly;
         },
         false},
        {"unknown record type", flip(HeadTypeAt), false},
        {"length beyond the file's end", [](std::vector<uint8_t>& b) { b[HeadLengthAt + 3] = 0x7F; }, false},
        {"torn record (the file ends inside it)", [](std::vector<uint8_t>&) {}, true},
        {"zeros where a record should begin", [](std::vector<uint8_t>& b) { std::fill(b.begin(), b.end(), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case, so no records of the case before lie behind the new ones.
        log.Close();
        std::filesystem::remove(path);
        ASSERT_EQ(log.Open(path), 0);
        ASSERT_EQ(log.Load(), 0);
        // The damage goes to a copy; transaction two is needed whole for the next case.
        std::vector<uint8_t> damaged = two;
        c.damage(damaged);
        std::vector<uint8_t> all = one;
        all.insert(all.end(), damaged.begin(), damaged.end());
        // A whole transaction behind the damage shows that the scan doesn't pick up again after
        // it.
        all.insert(all.end(), three.begin(), three.end());
        if (c.cutAfterTwo) {
            // Keeps transaction one and half of two; with a size of 100 that would be 150 bytes,
            // and three is gone.
            all.resize(txSize + txSize / 2);
            ASSERT_EQ(log.WritePiece(RecordStart, all.data(), all.size()), 0);
            PlatformFile f;
            ASSERT_EQ(f.Open(path, PlatformFile::ReadWrite), 0);
            // The file must end at the cut itself; with further bytes behind it, this would test a
            // bad record and not a torn one.
            ASSERT_EQ(f.Truncate(RecordStart + all.size()), 0);
        } else {
            Put(all);
        }
        uint64_t validEnd = 0;
        EXPECT_EQ(Scanned(RecordStart, validEnd), std::vector<int>({1}));
        // The valid end is the end of the last whole transaction, not of the last whole record:
        // with a damaged commit, the intact write of transaction two still lies beyond it.
        EXPECT_EQ(validEnd, RecordStart + txSize);
    }
}

TEST_F(TransactionLogTest, AScanFromALogEndHandsOverOnlyTheTransactionsFromThere)
{
    const uint32_t gen = log.Generation();
    std::vector<uint8_t> all;
    for (uint8_t n = 1; n <= 4; ++n) {
        std::vector<uint8_t> t = Transaction(gen, n);
        all.insert(all.end(), t.begin(), t.end());
    }
    Put(all);
    const uint64_t txSize = Transaction(gen, 1).size();
    uint64_t validEnd = 0;
    EXPECT_EQ(Scanned(RecordStart, validEnd), std::vector<int>({1, 2, 3, 4}));
    // Skipping two transactions lands exactly on the first record of the third.
    EXPECT_EQ(Scanned(RecordStart + 2 * txSize, validEnd), std::vector<int>({3, 4}));
    // The valid end is an offset in the file and doesn't depend on where the scan began.
    EXPECT_EQ(validEnd, RecordStart + 4 * txSize);
    EXPECT_TRUE(Scanned(RecordStart + 4 * txSize, validEnd).empty());
    EXPECT_TRUE(log.RecordAt(RecordStart + 3 * txSize));
    // This offset is the end of the last commit, where no record begins.
    EXPECT_FALSE(log.RecordAt(RecordStart + 4 * txSize));
    // After a new generation the same records no longer count.
    ASSERT_EQ(log.Reset(), 0);
    EXPECT_TRUE(Scanned(RecordStart, validEnd).empty());
    EXPECT_FALSE(log.RecordAt(RecordStart));
}

}   // namespace
