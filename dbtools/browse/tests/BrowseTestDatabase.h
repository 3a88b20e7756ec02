#pragma once
// A started database on a scratch data folder for the tabscope tests, with the fixture
// tables: "AllTypes" (table 40, the store tests' table of every field type, key 1 LONG) and
// "Keyed" (table 41: a STRING 60 key, so that a key can be longer than a cell shows).
#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "MemVerwalt.h"
#include "StoreTestSupport.h"
#include "TableInfo.h"

#include <memory>
#include <string>

class BrowseTestDatabase {
public:
    BrowseTestDatabase();
    ~BrowseTestDatabase();
    BrowseTestDatabase(const BrowseTestDatabase&) = delete;
    BrowseTestDatabase& operator=(const BrowseTestDatabase&) = delete;

    FileSet* fs = nullptr;
    std::string folder;

    static TableInfo::Definition KeyedTable();
    // Adds an AllTypes record with id, a text and a few values (no memo value: a memo value
    // takes record slots of its own, which a browse by record number shows as deleted rows).
    void AddAllTypes(long id, const std::string& text);

private:
    std::unique_ptr<FileManager> m_fm;
    std::unique_ptr<MemVerwalt> m_mv;
    std::unique_ptr<DataBase> m_db;
};
