#pragma once
// A scratch data folder with a started database for each test, and a few table layouts.
#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "MemVerwalt.h"
#include "TableInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The suite runs a second time through the database server: the program that does so sets
// these hooks. The start hook starts the database of the folder in place of a local InitTM;
// the stop hook runs after the database was ended.
using StoreStartHook = void (*)(const std::string& dir);
using StoreStopHook = void (*)();
extern StoreStartHook g_storeStartHook;
extern StoreStopHook g_storeStopHook;

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Ends the database and starts it again on the same folder (a program restart).
    void Restart();
    void Stop();
    void Start();

    std::string dir;
    std::unique_ptr<FileManager> fm;
    std::unique_ptr<MemVerwalt> mv;
    std::unique_ptr<DataBase> db;
    FileSet* fs = nullptr;
};

// The started database of a child process of a test on a data folder (local mode, file set 30
// in fs); the child ends at once with exit code 2 when it cannot start.
class ChildDatabase {
public:
    explicit ChildDatabase(const std::string& folder);
    FileSet* fs = nullptr;

private:
    FileManager m_fm;
    std::unique_ptr<MemVerwalt> m_mv;
    std::unique_ptr<DataBase> m_db;
};

// A fresh folder name under the temporary directory.
std::string ScratchFolder(const std::string& tag);
void RemoveFolder(const std::string& path);
// The text of the error slot (and clears it); "" when empty.
std::string TakeErrorText();

// The bytes of a file ("" when it cannot be read).
std::vector<char> ReadAll(const std::string& path);
// Compares bytes with the golden file testdata/store/<name> (TIDORA_UPDATE_GOLDEN=1 writes it
// anew after an intended change of the format).
void CompareGolden(const std::vector<char>& bytes, const std::string& name);

// Table layouts used by several tests.
TableInfo::Definition CounterTable(long table = 14);    // 1 name STRING 20 (key), 2 value LONG
TableInfo::Definition AllTypesTable(long table = 40);   // every field type, key 1 LONG
TableInfo::Definition AccountTable(long table = 50);    // 1 id LONG (key), 2 balance LONG, 3 group INT (index)
