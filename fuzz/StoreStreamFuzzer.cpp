// Fuzz target: the data store's readers of byte streams from outside: a condition (TBed) as
// the database server receives it, a selection's stream, a dBASE file, an ini file, and
// values converted between field types. Errors only; no crash, no read out of bounds.
//
// Input: a selector byte (low 3 bits), then the bytes.
#include "DataBase.h"
#include "FieldTypes.h"
#include "File.h"
#include "FileDBASE.h"
#include "FileManager.h"
#include "FileSet.h"
#include "MemVerwalt.h"
#include "PlatformFile.h"
#include "Select.h"
#include "TBed.h"
#include "TableInfo.h"
#include "inifile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fsys = std::filesystem;

// Lives for the whole process, so whatever one input leaves in the store is still there for the
// next. The database is held by pointer because it may only be built in the constructor's body,
// after the folder has been entered as path 0; as the later member it is destroyed before mv and
// fm.
struct World {
    std::string folder;
    FileManager fm;
    MemVerwalt mv{2000000, 4000000, 8000000};
    std::unique_ptr<DataBase> db;
    FileSet* fs = nullptr;
    TableInfo* info = nullptr;
    World()
    {
        folder = (fsys::temp_directory_path() / ("tidora_stream_fuzz_" + std::to_string(std::rand()))).string();
        fsys::remove_all(folder);
        fsys::create_directories(folder);
        PlatformFile::SetSyncDisabled(true);
        FileManager::enterpfad(0, folder.c_str());
        db = std::make_unique<DataBase>();
        DataBase::InitTM(1, 1);
        fs = DataBase::GetFileset(30);
        TableInfo::Definition d;
        d.table = 42;
        d.fields = {{1, FieldType::Long, 4, "Id"},    {2, FieldType::String, 8, "Name"},
                    {3, FieldType::Date16, 2, "Day"}, {4, FieldType::Time16, 2, "At"},
                    {5, FieldType::Double, 8, "Sum"}, {6, FieldType::Memo, 12, "Note"}};
        d.primary = {1};
        // A missing fileset also gives a null info, so the one check below covers both failures.
        info = fs ? fs->DefineTable(d) : nullptr;
        if (!info)
            std::abort();
    }
};

World& TheWorld()
{
    static World w;
    return w;
}

// Handed to Matches as its source of memo text: the record there is only filler bytes with no memo
// behind them, so whatever is asked gets the same fixed text.
std::string MemoText(void*, int)
{
    return "memo text";
}

}   // namespace

// The low three bits choose the reader: 0x0B & 7 is 3, the ini file. Values 4 to 7 all reach the
// conversions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    World& w = TheWorld();
    // For an input of one byte this points just past the end, which is allowed as long as n, then
    // 0, is respected.
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    long n = long(size - 1);
    switch (data[0] & 7) {
    case 0: {   // a condition from the wire, evaluated on a record
        TBed cond(bytes, n);
        if (cond.IsValid()) {
            std::vector<uint8_t> record(size_t(w.info->GetRecordLength()), 0x41);
            cond.Matches(*w.info, record.data(), MemoText, nullptr);
            // Sized to exactly what getstreamsize announces, so a writestream that writes more
            // leaves the allocation, where a memory checker can see it.
            std::vector<char> again(size_t(cond.getstreamsize()));
            cond.writestream(again.data());
            Select* s = w.fs->SelectTables(42, &cond);
            delete s;
        }
        break;
    }
    case 1: {   // a selection's stream
        Select s(w.fs, bytes, n);
        for (long i = 0; i < s.GetCount() && i < 8; ++i)
            w.fs->FreeTable(s.GetTable(i));
        break;
    }
    case 2: {   // a dBASE file
        std::string path = w.folder + "/in.dbf";
        {
            // The inner block closes the stream, so the bytes are on the file before FileDBASE
            // gets its path.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes, n);
        }
        FileDBASE info(path.c_str());
        File file(&info);
        if (file.open(0, 4, 1) == 0) {
            std::vector<char> rec(size_t(file.GetRecordSize()) + 1);
            for (long r = 0; r < file.GetRecordCount() && r < 64; ++r) {
                file[0] = 2;
                file[1] = r;
                file >> rec.data();
            }
            file.close();
        }
        break;
    }
    case 3: {   // an ini file
        inifile ini("none.ini");
        ini.SetText(std::string(bytes, size_t(n)));
        for (const std::string& s : ini.sectionnames()) {
            ini.gosection(s.c_str());
            for (const std::string& k : ini.entrynames()) {
                char buffer[64];
                long v;
                ini.getentry(k.c_str(), buffer, sizeof buffer);
                ini.getentrylong(k.c_str(), v);
            }
        }
        break;
    }
    default: {   // conversions between field types
        // Two bytes choose the types and at least one must remain as the value.
        if (n < 3)
            break;
        // Gives type numbers 90 to 101: a byte of 13 leaves remainder 1, hence 91.
        short from = short(90 + data[1] % 12);
        short to = short(90 + data[2] % 12);
        const char* src = bytes + 2;
        long len = n - 2;
        std::vector<char> out(64, 0);
        // A memo travels as a MemoValue, a pointer with a length, never as raw bytes. A plain
        // source with a memo target is passed over.
        if (FieldType::IsMemo(from)) {
            MemoValue m;
            m.data = src;
            m.length = int32_t(len);
            if (FieldType::IsMemo(to)) {
                MemoValue d;
                d.data = out.data();
                d.length = int32_t(out.size());
                DataBase::ms_transform(from, &m, sizeof m, to, &d, sizeof d);
            } else {
                // One byte less than the buffer is offered, so the last of its 64 bytes is not the
                // conversion's to fill.
                DataBase::ms_transform(from, &m, sizeof m, to, out.data(), long(out.size()) - 1);
            }
        } else if (!FieldType::IsMemo(to)) {
            DataBase::ms_transform(from, src, len, to, out.data(), long(out.size()) - 1);
        }
        break;
    }
    }
    // The error state is cleared for each input that gets this far, so that it doesn't carry over
    // into the next.
    FileManager::ClearError();
    return 0;
}
