/*
 * Runs a database in a folder of its own for each test, and compares bytes with golden files.
 * StoreFixture creates FileManager, MemVerwalt and DataBase in that order and ends them in reverse
 * before it deletes the folder; Restart does the same on a folder that stays, so a test sees what
 * reached the disk. A child process gets the same sequence through ChildDatabase, but without the
 * hooks and with an exit code in place of assertions.
 */
#include "StoreTestSupport.h"

#include "FieldTypes.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <chrono>
#include <filesystem>

StoreStartHook g_storeStartHook = nullptr;
StoreStopHook g_storeStopHook = nullptr;

ChildDatabase::ChildDatabase(const std::string& folder)
{
    // m_fm is a member and so already exists here; the members end in reverse order, m_db first.
    FileManager::enterpfad(0, folder.c_str());
    m_mv = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    m_db = std::make_unique<DataBase>();
    DataBase::UseTransManager = 0;
    if (DataBase::InitTM(1, 1) != 0)
        std::_Exit(2);
    fs = DataBase::GetFileset(30);
    if (!fs)
        std::_Exit(2);
}

std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void CompareGolden(const std::vector<char>& bytes, const std::string& name)
{
    std::string folder = TIDORA_TESTDATA;
    folder += "/store";
    std::string path = folder + "/" + name;
    // Update mode writes the file and then falls through to the comparison, so the written bytes
    // are read back and checked too.
    if (std::getenv("TIDORA_UPDATE_GOLDEN") && std::string(std::getenv("TIDORA_UPDATE_GOLDEN")) == "1") {
        std::filesystem::create_directories(folder);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::vector<char> golden = ReadAll(path);
    // An empty golden file counts as missing, so empty bytes can't pass. The ASSERT leaves only
    // this function; the calling test goes on.
    ASSERT_FALSE(golden.empty()) << "missing golden file " << path;
    EXPECT_EQ(bytes.size(), golden.size()) << name;
    EXPECT_TRUE(bytes == golden) << name << " differs from its golden file";
}

std::string ScratchFolder(const std::string& tag)
{
    static std::atomic<int> counter{0};
    // The clock keeps apart the folders of different runs, the counter those of one process: tag
    // "log" at tick count 5000000042 as the first call gives tidora_store_log_7_0.
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path p =
        std::filesystem::temp_directory_path() /
        ("tidora_store_" + tag + "_" + std::to_string(now % 1000000007) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

void RemoveFolder(const std::string& path)
{
    // With an error code, a folder that can't be deleted doesn't throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string TakeErrorText()
{
    auto e = FileManager::TakeError();
    return e ? e->GetShortText() : "";
}

void StoreFixture::Start()
{
    fm = std::make_unique<FileManager>();
    FileManager::enterpfad(0, dir.c_str());
    FileManager::enterpfad(1, dir.c_str());
    FileManager::enterpfad(2, dir.c_str());
    mv = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    db = std::make_unique<DataBase>();
    // The hook takes the place of InitTM only; the objects above exist before it runs. An ASSERT
    // or skip inside the hook returns just from the hook, so its outcome is asked for here, and fs
    // stays null then.
    if (g_storeStartHook) {
        g_storeStartHook(dir);
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
    } else {
        DataBase::UseTransManager = 0;
        ASSERT_EQ(DataBase::InitTM(1, 1), 0) << TakeErrorText();
    }
    fs = DataBase::GetFileset(30);
    ASSERT_NE(fs, nullptr) << TakeErrorText();
}

// Also works after a Start that broke off, since resetting an empty pointer does nothing. The stop
// hook runs on each call, whether or not a database was started.
void StoreFixture::Stop()
{
    fs = nullptr;
    db.reset();
    mv.reset();
    fm.reset();
    if (g_storeStopHook)
        g_storeStopHook();
}

void StoreFixture::SetUp()
{
    dir = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    FileManager::ClearError();
    Start();
}

void StoreFixture::TearDown()
{
    Stop();
    FileManager::ClearError();
    RemoveFolder(dir);
}

void StoreFixture::Restart()
{
    Stop();
    Start();
}

TableInfo::Definition CounterTable(long table)
{
    TableInfo::Definition d;
    d.table = table;
    d.name = "CounterTable";
    d.fields = {{1, FieldType::String, 20, "Name"}, {2, FieldType::Long, 4, "Value"}};
    d.primary = {1};
    return d;
}

TableInfo::Definition AllTypesTable(long table)
{
    TableInfo::Definition d;
    d.table = table;
    d.name = "AllTypes";
    d.fields = {
        {1, FieldType::Long, 4, "Id"},       {2, FieldType::String, 12, "Text"}, {3, FieldType::Char, 1, "Char"},
        {4, FieldType::Int, 2, "Int"},       {5, FieldType::Float, 4, "Float"},  {6, FieldType::Date16, 2, "Date16"},
        {7, FieldType::Date32, 4, "Date32"}, {8, FieldType::Time16, 2, "Time"},  {9, FieldType::Double, 8, "Double"},
        {10, FieldType::Memo, 12, "Memo"},   {11, FieldType::Text, 12, "Note"},  {12, FieldType::Calc, 12, "Calc"}};
    d.primary = {1};
    // The numbers are field numbers: one index over Date32 and Time together, a second over Text.
    d.secondary = {{7, 8}, {2}};
    return d;
}

TableInfo::Definition AccountTable(long table)
{
    TableInfo::Definition d;
    d.table = table;
    d.name = "Accounts";
    d.fields = {{1, FieldType::Long, 4, "Id"}, {2, FieldType::Long, 4, "Balance"}, {3, FieldType::Int, 2, "Group"}};
    d.primary = {1};
    d.secondary = {{3}};
    return d;
}
