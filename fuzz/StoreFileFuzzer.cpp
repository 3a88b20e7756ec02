// Fuzz target: the data store opening and reading a data folder whose table file, index files
// and transaction log were mutated. Whatever the bytes, the store answers with errors, never
// with a crash or a read out of bounds.
//
// Input: a flag byte (bit 0 table file, bit 1 primary index, bit 2 secondary index, bit 3 log,
// bit 4 seal), then for each file flag set a u32 length and that many bytes, which replace the
// file. Sealed: the replaced files' header checksums and the index files' page checksums are
// made right again, so that the bytes reach the readers of headers and index pages instead of
// ending at a checksum.
// With TIDORA_FUZZ_WRITE_SEEDS=<folder> and an empty input, the seeds are written there.
#include "DataBase.h"
#include "FieldTypes.h"
#include "File.h"
#include "FileManager.h"
#include "FileSet.h"
#include "FileTM.h"
#include "LocalTransManager.h"
#include "MemVerwalt.h"
#include "PlatformFile.h"
#include "Select.h"
#include "StoreFormat.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fsys = std::filesystem;

std::string g_folder;
std::map<std::string, std::vector<char>> g_template;   // relative path -> bytes
const char* const Parts[] = {"fs030/t00042v0.dat", "fs030/t00042v0.ix1", "fs030/t00042v0.ix2", "dblog.log"};

std::vector<char> ReadAll(const fsys::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fsys::path& p, const char* data, size_t n)
{
    fsys::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(n));
}

struct Session {
    FileManager fm;
    MemVerwalt mv{2000000, 4000000, 8000000};
    DataBase db;
    FileSet* fs = nullptr;
    Session()
    {
        FileManager::enterpfad(0, g_folder.c_str());
        FileManager::enterpfad(1, g_folder.c_str());
        DataBase::SetLockTimeout(200);
        if (DataBase::InitTM(1, 1) == 0)
            fs = DataBase::GetFileset(30);
    }
};

void Fill(FileSet* fs, long from, long to, bool withNotes)
{
    DataBase::beginsubtransaction(0);
    const char* names[] = {"Anna", "Bert", "Cleo", "Dora", "Emil", "Finn"};
    for (long id = from; id <= to; ++id) {
        Table* t = fs->GetTable(42, &id);
        if (!t)
            break;
        (*t)(2) << names[id % 6];
        (*t)(3) << long(36000 + id);
        if (withNotes) {
            std::string note(size_t(id * 17 % 90), char('a' + id % 26));
            (*t)(4).setmemo(note.data(), long(note.size()));
        }
        t->save();
        fs->FreeTable(t);
    }
    DataBase::endsubtransaction();
}

void MakeTemplate()
{
    // A memory file system when there is one: every input writes a whole data folder.
    std::error_code ec;
    fsys::path base = fsys::is_directory("/dev/shm", ec) ? fsys::path("/dev/shm") : fsys::temp_directory_path();
    // A name of this process alone: parallel fuzzing jobs start in the same second.
    g_folder =
        (base / ("tidora_store_fuzz_" + std::to_string(std::random_device{}()) + std::to_string(std::time(nullptr))))
            .string();
    fsys::remove_all(g_folder, ec);
    fsys::create_directories(g_folder);
    PlatformFile::SetSyncDisabled(true);
    {
        Session s;
        if (!s.fs)
            std::abort();
        TableInfo::Definition d;
        d.table = 42;
        d.fields = {{1, FieldType::Long, 4, "Id"},
                    {2, FieldType::String, 6, "Name"},
                    {3, FieldType::Date16, 2, "Day"},
                    {4, FieldType::Memo, 12, "Note"}};
        d.primary = {1};
        d.secondary = {{2}};
        if (!s.fs->DefineTable(d))
            std::abort();
        Fill(s.fs, 1, 12, true);
        DataBase::TM->preparefileset(30);   // files whole, log empty
        Fill(s.fs, 13, 16, true);           // and some transactions in the log
        long gone = 3;
        Table* t = s.fs->GetTable(42, &gone);
        t->makeempty();
        t->save();
        s.fs->FreeTable(t);
    }
    for (auto& e : fsys::recursive_directory_iterator(g_folder))
        if (e.is_regular_file())
            g_template[fsys::relative(e.path(), g_folder).generic_string()] = ReadAll(e.path());
}

void Exercise(FileSet* fs)
{
    for (long id = 0; id <= 17; ++id) {
        Table* t = fs->GetTable(42, &id);
        if (!t)
            continue;
        long day = 0;
        std::string name, note;
        (*t)(2) >> name;
        (*t)(3) >> day;
        (*t)(4) >> note;
        fs->FreeTable(t);
    }
    for (long r = 0; r < 40; ++r) {
        Table* t = fs->GetTable(42, r);
        if (!t)
            break;
        std::string note;
        (*t)(4) >> note;
        fs->FreeTable(t);
    }
    TBed byName(2, TBed::Equal, "Cleo");
    TBed byDay(3, TBed::GreaterEqual, 36005L);
    TBed byNote(4, TBed::BeginsWith, "g");
    for (TBed* c : {&byName, &byDay, &byNote}) {
        long order[] = {3};
        Select* s = fs->SelectTables(42, c, 0, 0, order, 1);
        if (s) {
            for (long i = 0; i < s->GetCount() && i < 20; ++i)
                fs->FreeTable(s->GetTable(i));
            delete s;
        }
    }
    if (TableInfo* info = fs->GetTableInfo(42)) {
        std::string why;
        static_cast<LocalTransManager*>(DataBase::TM)->CheckTable(info, why);
        // A change on top of whatever the files hold.
        long id = 30;
        Table* t = fs->GetTable(42, &id);
        if (t) {
            std::string note(300, 'z');
            (*t)(4).setmemo(note.data(), long(note.size()));
            t->save();
            fs->FreeTable(t);
        }
        id = 5;
        t = fs->GetTable(42, &id);
        if (t) {
            t->makeempty();
            t->save();
            fs->FreeTable(t);
        }
        // The backup's direct read.
        FileTMDescription desc;
        desc.fileset = 30;
        desc.table = 42;
        desc.recordLength = int16_t(info->GetFileRecordSize());
        FileTM tm(&desc);
        File file(&tm);
        if (file.open(0, 4, 1) == 0) {
            file.pos(1, 0, 2);
            long n = file[1];
            std::vector<char> rec(size_t(info->GetFileRecordSize()));
            for (long j = 0; j < n && j < 64; ++j) {
                file[0] = 1;
                file[1] = j;
                file >> rec.data();
            }
            file.close();
        }
    }
    FileManager::ClearError();
}

void WriteSeeds(const std::string& where)
{
    fsys::create_directories(where);
    auto seed = [&](const std::string& name, uint8_t flags) {
        std::vector<char> bytes(1, char(flags));
        for (int i = 0; i < 4; ++i) {
            if (!(flags & (1 << i)))
                continue;
            const std::vector<char>& part = g_template[Parts[i]];
            uint32_t n = uint32_t(part.size());
            bytes.insert(bytes.end(), reinterpret_cast<const char*>(&n), reinterpret_cast<const char*>(&n) + 4);
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        WriteAll(fsys::path(where) / name, bytes.data(), bytes.size());
    };
    seed("unchanged", 0);
    seed("table-file", 1);
    seed("primary-index", 2);
    seed("secondary-index", 4);
    seed("sealed-indices", 0x16);
    // The log is large (zero-filled room): the seed keeps its used part.
    std::vector<char>& log = g_template["dblog.log"];
    size_t used = log.size();
    while (used > 4096 && log[used - 1] == 0)
        --used;
    std::vector<char> keep(log.begin(), log.begin() + long(used));
    std::swap(log, keep);
    seed("log", 8);
    seed("table-file-and-log", 9);
    std::swap(log, keep);
}

// Sets the checksums of a table or index file's header and of an index file's pages.
void Seal(const fsys::path& p, bool index)
{
    std::vector<char> bytes = ReadAll(p);
    auto* b = reinterpret_cast<uint8_t*>(bytes.data());
    if (bytes.size() >= StoreFormat::HeaderBytes)
        StoreFormat::Put32(b + 124, StoreFormat::HeaderChecksum(b));
    if (index)
        for (size_t at = StoreFormat::PageSize; at + StoreFormat::PageSize <= bytes.size(); at += StoreFormat::PageSize)
            StoreFormat::Put32(b + at + 8, StoreFormat::PageChecksum(b + at));
    WriteAll(p, bytes.data(), bytes.size());
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        MakeTemplate();
        ready = true;
    }
    if (size == 0) {
        if (const char* where = std::getenv("TIDORA_FUZZ_WRITE_SEEDS"))
            WriteSeeds(where);
        return 0;
    }
    std::error_code ec;
    fsys::remove_all(g_folder, ec);
    for (const auto& t : g_template)
        WriteAll(fsys::path(g_folder) / t.first, t.second.data(), t.second.size());
    uint8_t flags = data[0];
    size_t at = 1;
    for (int i = 0; i < 4; ++i) {
        if (!(flags & (1 << i)))
            continue;
        uint32_t n = 0;
        if (at + 4 <= size)
            std::memcpy(&n, data + at, 4);
        at += 4;
        size_t take = at < size ? std::min<size_t>(n, size - at) : 0;
        WriteAll(fsys::path(g_folder) / Parts[i], reinterpret_cast<const char*>(data + (at < size ? at : size)), take);
        if ((flags & 0x10) && i < 3)
            Seal(fsys::path(g_folder) / Parts[i], i > 0);
        at += take;
    }
    {
        Session s;
        if (s.fs)
            Exercise(s.fs);
    }
    FileManager::ClearError();
    return 0;
}
