// The files as the maintenance and backup tools use them directly (File with FileTM, FileTEXT
// and FileDBASE), and the byte layout of table files, index files and log records against
// golden files (TIDORA_UPDATE_GOLDEN=1 writes them anew after an intended change).
#include "StoreTestSupport.h"

#include "BlockReserve.h"
#include "Crc32.h"
#include "FieldTypes.h"
#include "File.h"
#include "FileDBASE.h"
#include "FileTEXT.h"
#include "FileTM.h"
#include "LocalTransManager.h"
#include "PlatformMemory.h"
#include "Select.h"
#include "StoreFormat.h"
#include "Table.h"
#include "TableZugriff.h"
#include "TestProcess.h"
#include "TransManager.h"
#include "TransactionLog.h"
#include "TBed.h"
#include "XDatum.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class StoreFileTest : public StoreFixture {
protected:
    // Builds the table most tests here work on: five rows with ids 1 to 5, of which row 2 is then
    // deleted. Its file therefore holds five records but only four live rows. Tests that count
    // records or compare bytes depend on exactly this content and on the order of the saves.
    TableInfo* MakeTable()
    {
        TableInfo::Definition d;
        d.table = 42;
        d.name = "Golden";
        d.fields = {{1, FieldType::Long, 4, "Id"}, {2, FieldType::String, 6, "Name"}, {3, FieldType::Date16, 2, "Day"}};
        d.primary = {1};
        d.secondary = {{2}};
        TableInfo* info = fs->DefineTable(d);
        EXPECT_NE(info, nullptr) << TakeErrorText();
        const char* names[] = {"Anna", "Bert", "Cleo", "Dora", "Emil"};
        DataBase::beginsubtransaction(0);
        for (long id = 1; id <= 5; ++id) {
            // Asking by key for a row that isn't there yields a new, empty row, which save() then
            // adds.
            Table* t = fs->GetTable(42, &id);
            (*t)(2) << names[id - 1];
            (*t)(3) << XDatum(int(id), 1, 2024);
            EXPECT_EQ(t->save(), 0);
            fs->FreeTable(t);
        }
        long gone = 2;
        Table* t = fs->GetTable(42, &gone);
        // Emptying a row and saving it deletes it. The record keeps its place in the file and is
        // only marked, so the later rows keep their record numbers.
        t->makeempty();
        t->save();
        fs->FreeTable(t);
        EXPECT_EQ(DataBase::endsubtransaction(), 0);
        return info;
    }
};

TEST_F(StoreFileTest, TableAndIndexFilesKeepTheirByteLayout)
{
    MakeTable();
    ASSERT_EQ(DataBase::TM->preparefileset(30), 0);   // the files hold everything now
    Stop();
    CompareGolden(ReadAll(dir + "/fs030/t00042v0.dat"), "t00042v0.dat");
    CompareGolden(ReadAll(dir + "/fs030/t00042v0.ix1"), "t00042v0.ix1");
    CompareGolden(ReadAll(dir + "/fs030/t00042v0.ix2"), "t00042v0.ix2");
    Start();
}

// The checksum of every stored page and record: the check value of the polynomial, and for
// any length, alignment, starting value and split the CRC of a bit-by-bit reference (long
// inputs take a different path than short ones).
TEST(StoreChecksumTest, Crc32AgreesWithABitwiseReferenceForAnyLengthAndSplit)
{
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    auto reference = [](const uint8_t* p, size_t n, uint32_t crc) {
        // Inverting on entry and again on return makes results chainable: the CRC of one part can
        // be passed as the start value for the next. With no bytes the two inversions cancel out
        // and the start value comes back.
        uint32_t c = ~crc;
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        }
        return ~c;
    };
    // Large enough for the longest input at the highest offset: 8191 + 15 = 8206 bytes.
    std::vector<uint8_t> bytes(9000);
    uint32_t state = 12345;
    for (uint8_t& b : bytes) {
        // A fixed seed gives the same bytes on each run, so a failure can be repeated. The byte is
        // taken from bit 16 upwards because the low bits of such a generator repeat after a short
        // period.
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 16);
    }
    // Lengths on and around multiples of 16 and 64, where a block-wise implementation changes
    // between its main loop and the remainder.
    const size_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 255, 4096, 4111, 8191};
    for (size_t n : lengths)
        for (size_t offset : {0, 1, 7, 8, 15})
            for (uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
                SCOPED_TRACE(std::to_string(n) + " bytes at " + std::to_string(offset));
                const uint8_t* p = bytes.data() + offset;
                EXPECT_EQ(Crc32(p, n, start), reference(p, n, start));
                // A third is rarely a round number: 4096 bytes split into 1365 and 2731, so the
                // second part also starts at an odd distance. For lengths 0 and 1 the first part
                // is empty and must hand the start value through unchanged.
                const size_t cut = n / 3;
                EXPECT_EQ(Crc32(p + cut, n - cut, Crc32(p, cut, start)), reference(p, n, start));
            }
}

// A transaction's page copies beyond its first few hundred come from these blocks and are not
// cleared again: a block must come all zeros, also when it was made present ahead and when
// blocks written full before were given back.
TEST(StoreMemoryTest, BlocksComeAllZeros)
{
    auto allZero = [](const void* block) {
        const auto* bytes = static_cast<const unsigned char*>(block);
        for (size_t i = 0; i < PlatformMemory::BlockSize; ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    };
    // Blocks filled and freed in one round may be handed out again in the next, so a single round
    // would not show a reused block that kept its old bytes.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        void* fresh = PlatformMemory::AllocateBlock();
        void* reserved = BlockReserve::Take();
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(reserved, nullptr);
        // Touching must make the memory present without leaving a mark in it, so it comes before
        // the check for zeros.
        PlatformMemory::TouchBlock(fresh);
        EXPECT_TRUE(allZero(fresh));
        EXPECT_TRUE(allZero(reserved));
        std::memset(fresh, 0xA5, PlatformMemory::BlockSize);
        std::memset(reserved, 0x5A, PlatformMemory::BlockSize);
        PlatformMemory::FreeBlock(fresh);
        PlatformMemory::FreeBlock(reserved);
    }
}

TEST(StoreLogFormatTest, RecordsKeepTheirByteLayout)
{
    std::vector<uint8_t> records;
    FileIdentity id;
    id.fileset = 30;
    id.table = 42;
    id.version = 0;
    id.kind = 0;
    // Shaped like the start of a table record: a flag byte of 0, the id 1 as four bytes with the
    // lowest first, then the name.
    const uint8_t data[] = {0, 1, 0, 0, 0, 'A', 'n', 'n', 'a'};
    TransactionLog::AddWrite(records, 7, id, 13, 128, 128, data, sizeof data);
    id.kind = 1;
    TransactionLog::AddWrite(records, 7, id, 4096, 4096, 8192 + 16, data + 1, 4);
    TransactionLog::AddCommit(records, 7, 99, 2);
    CompareGolden(std::vector<char>(records.begin(), records.end()), "log-records.bin");
    // Every record carries its checksum over head and payload.
    uint32_t length = StoreFormat::Get32(records.data() + 8);
    // The payload length stands at byte 8 and doesn't include the 16-byte head, so the first
    // record ends at 16 + length. A copy is taken because the next steps change it.
    std::vector<uint8_t> first(records.begin(), records.begin() + 16 + length);
    uint32_t crc = StoreFormat::Get32(first.data() + 12);
    // The checksum is computed with its own field set to zero. The stored value has to be read out
    // first, then the field cleared, or the sums can't match.
    StoreFormat::Put32(first.data() + 12, 0);
    EXPECT_EQ(Crc32(first.data(), first.size()), crc);
}

TEST_F(StoreFileTest, BackupReadsTheTableFileDirectly)
{
    TableInfo* info = MakeTable();
    // The rows must be in the table file before it is read past the store.
    ASSERT_EQ(DataBase::TM->preparefileset(30), 0);
    FileTMDescription desc;
    desc.fileset = 30;
    desc.table = 42;
    desc.version = 0;
    desc.recordLength = int16_t(info->GetFileRecordSize());
    desc.index = 0;
    FileTM tm(&desc);
    File file(&tm);
    ASSERT_EQ(file.open(0, 4, 1), 0) << TakeErrorText();
    // Moving to the end makes file[1] the number of records, deleted ones included. The position
    // then goes back to the start.
    file.pos(1, 0, 2);
    long n = file[1];
    file.pos(1, 0, 0);
    EXPECT_EQ(n, 5);
    // Rounds the buffer down to whole records, so that none is split. A record of 13 bytes, for
    // example, would give 1538 records, or 19994 bytes.
    file.setbuffer(info->GetFileRecordSize() * (20000 / info->GetFileRecordSize()));
    std::vector<char> record(size_t(info->GetFileRecordSize()));
    int deleted = 0;
    for (long j = 0; j < n; ++j) {
        file[0] = 1;
        file[1] = j;
        file >> record.data();
        ASSERT_FALSE(FileManager::HasError()) << TakeErrorText();
        // Bit 0 of the first byte marks a deleted record. The position is set anew in each pass,
        // so skipping one doesn't disturb the next.
        if (record[0] & 1) {
            ++deleted;
            continue;
        }
        int32_t id;
        // The id follows the flag byte and so lies at an odd offset; copying avoids an unaligned
        // read.
        std::memcpy(&id, record.data() + 1, 4);
        // Here the row is fetched by record number, not through a pointer to its key. This shows
        // that the store and the direct reader number the records alike, from 0.
        Table* row = fs->GetTable(42, j);
        long stored = 0;
        (*row)(1) >> stored;
        EXPECT_EQ(stored, id);
        fs->FreeTable(row);
    }
    EXPECT_EQ(deleted, 1);
    // Record numbers run from 0 to n - 1, so n is the first one that doesn't exist.
    file[1] = n;
    file >> record.data();   // beyond the end: an error, no bytes
    EXPECT_EQ(FileManager::TakeError()->GetCode(), FileManagerError::OutOfRange);
    file.close();
    // A file that does not exist: error 1.
    FileTMDescription none = desc;
    none.table = 43;
    FileTM missing(&none);
    File absent(&missing);
    EXPECT_EQ(absent.open(0, 4, 1), FileManagerError::FileMissing);
    TakeErrorText();
}

TEST_F(StoreFileTest, RestoreWritesAFreshTableFileThatTheStoreTakesUp)
{
    TableInfo* info = MakeTable();
    long r = info->GetFileRecordSize();
    FileTMDescription desc;
    desc.fileset = 30;
    desc.table = 42;
    desc.version = 0;
    desc.recordLength = int16_t(r);
    // Every file of the table goes, then the table file is made anew (the restore's way).
    for (int16_t index = 0; index <= 9; ++index) {
        // Index 0 is the table file and the higher numbers are its index files. The table has
        // fewer than nine indices, so errors from deleting files that don't exist are dropped.
        FileTMDescription d = desc;
        d.index = index;
        d.recordLength = 0;
        FileTM t(&d);
        File f(&t);
        f.del();
        FileManager::ClearError();
    }
    FileTM tm(&desc);
    File file(&tm);
    ASSERT_EQ(file.create(), 0) << TakeErrorText();
    ASSERT_EQ(file.open(2, 1, 1), 0) << TakeErrorText();
    file.pos(1, 0, 0);
    for (int32_t id = 10; id < 13; ++id) {
        // Zero filling leaves the flag byte at 0, which makes the record a live one, and pads the
        // name. The id goes to byte 1 and the name to byte 5, behind the four id bytes.
        std::vector<char> rec(size_t(r), 0);
        std::memcpy(rec.data() + 1, &id, 4);
        std::memcpy(rec.data() + 5, "Zoe", 3);
        file << rec.data();
    }
    ASSERT_EQ(file.close(), 0);
    // The store reads the new file and builds the indices it lacks.
    long id = 11;
    Table* row = fs->GetTable(42, &id);
    ASSERT_NE(row, nullptr) << TakeErrorText();
    EXPECT_FALSE(row->isnew());
    fs->FreeTable(row);
    // Id 3 was in the old table. A new row here proves that nothing of the former content is still
    // being served.
    id = 3;
    row = fs->GetTable(42, &id);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isnew());
    fs->FreeTable(row);
    // Searches by name, which needs the rebuilt secondary index; all three restored records carry
    // the same name.
    TBed zoe(2, TBed::Equal, "Zoe");
    Select* s = fs->SelectTables(42, &zoe);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetCount(), 3);
    delete s;
    std::string why;
    EXPECT_EQ(static_cast<LocalTransManager*>(DataBase::TM)->CheckTable(info, why), 0) << why;
    // And the store goes on writing into it.
    id = 20;
    row = fs->GetTable(42, &id);
    EXPECT_EQ(row->save(), 0);
    fs->FreeTable(row);
    Restart();
    // Three restored rows and the one saved afterwards, counted after a restart so that the number
    // comes from what was stored.
    EXPECT_EQ(fs->GetTableInfo(42)->GetRecordCount(), 4);
}

TEST_F(StoreFileTest, RepairOpensADamagedFileUncheckedAndSetsHeaderBytes)
{
    TableInfo* info = MakeTable();
    ASSERT_EQ(DataBase::TM->preparefileset(30), 0);
    std::string path = dir + "/fs030/t00042v0.dat";
    {
        // Opened for reading and writing so the file is changed in place and not truncated. The
        // inner block closes the stream, so the byte is written out before the file is opened
        // below.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(30);
        f.put('\x77');   // breaks the header's checksum
    }
    FileTMDescription desc;
    desc.fileset = 30;
    desc.table = 42;
    desc.recordLength = int16_t(info->GetFileRecordSize());
    FileTM tm(&desc);
    File file(&tm);
    EXPECT_EQ(file.open(2, 1, 1), FileManagerError::Damaged);
    TakeErrorText();
    // A third argument of 0 skips the header check that just refused the file, so a repair tool
    // can still reach the records.
    ASSERT_EQ(file.open(2, 1, 0), 0);
    EXPECT_EQ(file[1], 0);
    file.pos(1, 0, 2);
    EXPECT_EQ(file[1], 5);
    file.close();
    // Header bytes 3 and 94 are the tools' to set; the checksum stays good.
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(30);
        f.put('\0');   // the byte as it was
    }
    ASSERT_EQ(file.open(2, 1, 1), 0) << TakeErrorText();
    EXPECT_EQ(file.setheaderbyte(94, 2), 0);
    EXPECT_EQ(file.setheaderbyte(3, 0), 0);
    EXPECT_EQ(file.getheaderbyte(94), 2);
    file.close();
    // Opening with the check on shows that setting the two bytes also renewed the header's
    // checksum.
    EXPECT_EQ(file.open(0, 4, 1), 0) << TakeErrorText();
    file.close();
}

TEST_F(StoreFileTest, TextFileAppendsLines)
{
    FileTEXT text((dir + "/errors.dab").c_str());
    File file(&text);
    // Opening doesn't create a missing file, so the first use has to create it and open it again.
    if (file.open(2, 4, 1) != 0) {
        EXPECT_EQ(FileManager::TakeError()->GetCode(), FileManagerError::FileMissing);
        ASSERT_EQ(file.create(), 0);
        ASSERT_EQ(file.open(2, 4, 1), 0);
    }
    for (const char* line : {"Error date/Time", "Error has to do with fileset 30"}) {
        // Moves to the end before each line, so that new text is added behind what is there. The
        // line break is written separately and is not part of what reading returns.
        file.pos(0, 0, 2);
        file << line;
        file << "\n";
    }
    file.close();
    ASSERT_EQ(file.open(0, 4, 1), 0);
    char buffer[1024];
    file >> buffer;
    EXPECT_STREQ(buffer, "Error date/Time");
    file >> buffer;
    EXPECT_STREQ(buffer, "Error has to do with fileset 30");
    file >> buffer;
    EXPECT_EQ(FileManager::TakeError()->GetCode(), FileManagerError::OutOfRange);
}

TEST_F(StoreFileTest, DbaseFilesAreWrittenAndReadBackAndBadHeadersRefused)
{
    std::string path = dir + "/export.dbf";
    {
        FileDBASE out(path.c_str());
        out.fields = {FileDBASE::MakeDescriptor("NAME      ", 'C', 30, 0),
                      FileDBASE::MakeDescriptor("VALUE", 'N', 15, 0)};
        File file(&out);
        ASSERT_EQ(file.create(), 0) << TakeErrorText();
        ASSERT_EQ(file.open(2, 1, 1), 0) << TakeErrorText();
        // One flag byte plus the columns of 30 and 15 make 46.
        EXPECT_EQ(file.GetRecordSize(), 46);
        for (int i = 0; i < 3; ++i) {
            // The leading blank marks a dBASE record as not deleted. Text is padded on the right
            // to 30 characters and the number below on the left to 15, so 200 gets twelve blanks
            // in front.
            std::string rec = " " + std::string("Row " + std::to_string(i)) + std::string(30 - 5, ' ');
            std::string number = std::to_string(i * 100);
            rec += std::string(15 - number.size(), ' ') + number;
            file << rec.c_str();
        }
        ASSERT_EQ(file.close(), 0);
    }
    FileDBASE in(path.c_str());
    File file(&in);
    ASSERT_EQ(file.open(2, 1, 1), 0) << TakeErrorText();
    EXPECT_EQ(in.recordcount, 3);
    ASSERT_EQ(in.fields.size(), 2u);
    EXPECT_EQ(FileDBASE::DescriptorName(in.fields[1]), "VALUE");
    std::vector<char> rec(47, 0);
    file[0] = 2;
    // Counted from 0, so this is the third and last record.
    file[1] = 2;
    file >> rec.data();
    EXPECT_EQ(std::string(rec.data(), 6), " Row 2");
    // The second column starts behind the flag byte and the 30 characters of the first.
    EXPECT_EQ(std::string(rec.data() + 31, 15), "            200");
    file.close();
    std::vector<char> bytes = ReadAll(path);
    // A dBASE file ends with the byte 0x1A.
    EXPECT_EQ(bytes.back(), '\x1a');
    // Damaged headers: errors, never records.
    struct Case {
        const char* what;
        size_t offset;
        char value;
    } cases[] = {{"version", 0, 0x05}, {"record length", 10, 0x40}, {"column type", 32 + 11, 'Q'}, {"count", 5, 0x10}};
    // Each case changes one byte of the intact file. The count is stored with its lowest byte at
    // offset 4, so 0x10 at offset 5 turns 3 records into 4099, far more than the file holds. The
    // record length becomes 64, which no longer matches the columns' 46.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> broken = bytes;
        broken[c.offset] = c.value;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(broken.data(), std::streamsize(broken.size()));
        }
        FileDBASE again(path.c_str());
        File f(&again);
        EXPECT_NE(f.open(0, 4, 1), 0);
        TakeErrorText();
    }
}

}   // namespace
