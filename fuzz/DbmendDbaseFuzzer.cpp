// Fuzz target: fromdbase on any bytes as a dBASE file, imported into a table of a scratch
// database. A file the import refuses leaves the table as it was; a file it takes leaves rows
// that read back; nothing crashes or reads out of bounds.
#include "DataBase.h"
#include "DbaseTransfer.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "LocalTransManager.h"
#include "MemVerwalt.h"
#include "PlatformFile.h"
#include "Select.h"
#include "Table.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace {

constexpr long Fuzzed = 41;

// The scratch folder goes after the database has closed its files (Windows deletes no open
// file), and a folder that cannot go is left, never an exception out of a destructor.
struct ScratchFolder {
    std::string path;
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

struct Session {
    ScratchFolder scratch;
    FileManager fm;
    MemVerwalt mv{2000000, 4000000, 8000000};
    DataBase db;
    FileSet* fs = nullptr;
    std::string folder;
    std::string file;
    Session()
    {
        PlatformFile::SetSyncDisabled(true);
        folder =
            (std::filesystem::temp_directory_path() / ("tidora_dbase_fuzz_" + std::to_string(std::random_device{}())))
                .string();
        scratch.path = folder;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = folder + "/input.dbf";
        FileManager::enterpfad(0, folder.c_str());
        DataBase::UseTransManager = 0;
        if (DataBase::InitTM(1, 1) != 0 || !(fs = DataBase::GetFileset(30)))
            std::abort();
        TableInfo::Definition d;
        d.table = Fuzzed;
        d.name = "Fuzzed";
        d.fields = {{1, FieldType::Long, 4, "Id"},       {2, FieldType::String, 12, "Name"},
                    {3, FieldType::Date16, 2, "Day"},    {4, FieldType::Time16, 2, "Time"},
                    {5, FieldType::Double, 8, "Amount"}, {6, FieldType::Memo, 12, "Note"}};
        d.primary = {1, 2};
        if (!fs->DefineTable(d))
            std::abort();
    }
};

long Rows(FileSet* fs)
{
    Select* s = fs->SelectTables(Fuzzed, static_cast<TBed*>(nullptr));
    if (!s)
        std::abort();
    long n = s->GetCount();
    delete s;
    return n;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session session;
    {
        std::ofstream out(session.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    long before = Rows(session.fs);
    int rc = DbaseTransfer::FromDbase(30, Fuzzed, session.file.c_str());
    FileManager::ClearError();
    long after = Rows(session.fs);
    if (rc != 0 && after != before)
        std::abort();   // a refused file changed the table
    if (after > 1000) {
        // Keep the table small: the rows go again.
        Select* s = session.fs->SelectTables(Fuzzed, static_cast<TBed*>(nullptr));
        for (long i = 0; s && i < s->GetCount(); ++i) {
            Table* t = s->GetTable(i);
            t->makeempty();
            t->save();
            session.fs->FreeTable(t);
        }
        delete s;
    }
    return 0;
}
