/*
 * Starts a database on a scratch folder for a test and takes it down again. The constructor enters
 * the paths, creates the memory manager and then the database, and defines tables 40 and 41 in
 * fileset 30. The destructor releases these parts in the reverse order and removes the folder
 * last. AddAllTypes writes its records through the fileset pointer that the constructor left in
 * fs.
 */
#include "BrowseTestDatabase.h"

#include "FieldTypes.h"
#include "Table.h"
#include "TableZugriff.h"

#include <gtest/gtest.h>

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
    folder = ScratchFolder("tabscope_db");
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
    // EXPECT does not leave the constructor, and ASSERT cannot be used in one, so a null fileset
    // needs its own return.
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
    RemoveFolder(folder);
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
