#include "BrowseTestDatabase.h"

#include "FieldTypes.h"
#include "Table.h"
#include "TableZugriff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

std::string BrowseScratchFolder(const std::string& tag)
{
    static std::atomic<int> counter{0};
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("tidora_tabscope_" + tag + "_" + std::to_string(now % 1000000007) + "_" +
                               std::to_string(counter++));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

TableInfo::Definition BrowseTestDatabase::AllTypesTable()
{
    TableInfo::Definition d;
    d.table = 40;
    d.name = "AllTypes";
    d.fields = {{1, FieldType::Long, 4, "Id"},       {2, FieldType::String, 12, "Text"}, {3, FieldType::Char, 1, "Char"},
                {4, FieldType::Int, 2, "Int"},       {5, FieldType::Float, 4, "Float"},  {6, FieldType::Date16, 2, "Date16"},
                {7, FieldType::Date32, 4, "Date32"}, {8, FieldType::Time16, 2, "Time"},  {9, FieldType::Double, 8, "Double"},
                {10, FieldType::Memo, 12, "Memo"},   {11, FieldType::Text, 12, "Note"},  {12, FieldType::Calc, 12, "Calc"}};
    d.primary = {1};
    d.secondary = {{7, 8}, {2}};
    return d;
}

TableInfo::Definition BrowseTestDatabase::KeyedTable()
{
    TableInfo::Definition d;
    d.table = 41;
    d.name = "Keyed";
    d.fields = {{1, FieldType::String, 60, "Code"}, {2, FieldType::Long, 4, "Amount"}};
    d.primary = {1};
    return d;
}

BrowseTestDatabase::BrowseTestDatabase()
{
    folder = BrowseScratchFolder("db");
    m_fm = std::make_unique<FileManager>();
    FileManager::enterpfad(0, folder.c_str());
    FileManager::enterpfad(1, folder.c_str());
    FileManager::enterpfad(2, folder.c_str());
    m_mv = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    m_db = std::make_unique<DataBase>();
    DataBase::UseTransManager = 0;
    EXPECT_EQ(DataBase::InitTM(1, 1), 0);
    fs = DataBase::GetFileset(30);
    EXPECT_NE(fs, nullptr);
    if (!fs)
        return;
    EXPECT_NE(fs->DefineTable(AllTypesTable()), nullptr);
    EXPECT_NE(fs->DefineTable(KeyedTable()), nullptr);
}

BrowseTestDatabase::~BrowseTestDatabase()
{
    fs = nullptr;
    m_db.reset();
    m_mv.reset();
    m_fm.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void BrowseTestDatabase::AddAllTypes(long id, const std::string& text)
{
    int32_t key = int32_t(id);
    Table* row = fs->GetTable(40, &key);
    ASSERT_NE(row, nullptr);
    (*row)(2) << text;
    (*row)(3) << long(65);
    (*row)(4) << long(-7);
    (*row)(5) << 2.5;
    (*row)(6) << "24.12.2026";
    (*row)(7) << "01.01.2027";
    (*row)(8) << "09:30";
    (*row)(9) << 1234.5;
    ASSERT_EQ(row->save(), 0);
    fs->FreeTable(row);
}
