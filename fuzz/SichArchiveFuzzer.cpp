// The backup archive reader: an archive from outside, listed (view) and restored into a
// scratch folder. The first byte chooses the form of the rest: 0 the archive's bytes as they
// lie on the disc (a zlib stream), otherwise the decompressed entries, which the harness packs
// itself so that the fuzzer reaches the entry parser rather than only zlib's checks. Table
// entries meet no database and are passed over with a listed problem; file entries land under
// the scratch folder only (recursiveto), whatever paths they carry.
#include "SichArchive.h"
#include "SichCallback.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string& Scratch();

class QuietCallback : public SichCallback {
public:
    // The selection below sends every file under the scratch folder; anything else (a name
    // that no pattern takes falls to "all") is not written.
    int FilterFile(SichArchive* archive, std::string& path) override
    {
        int take = SichCallback::FilterFile(archive, path);
        return take && path.compare(0, Scratch().size() + 4, Scratch() + "out/") == 0 ? take : 0;
    }

protected:
    void ListLine(const std::string&) override {}
    Answer Ask(QuestionKind, const std::string&, const std::string&) override { return AnswerCancel; }
};

const std::string& Scratch()
{
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        fs::path p = fs::temp_directory_path() / ("sich_fuzz_" + std::to_string(uintptr_t(&Scratch) % 100000));
        fs::create_directories(p);
        return p.string() + "/";
    }();
    return folder;
}

void Clear()
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Scratch(), ec))
        std::filesystem::remove_all(e.path(), ec);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string bytes;
    if (data[0] == 0) {
        bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        uLongf n = compressBound(uLong(size - 1));
        bytes.assign(n, '\0');
        if (compress2(reinterpret_cast<Bytef*>(bytes.data()), &n, data + 1, uLong(size - 1), 1) != Z_OK)
            return 0;
        bytes.resize(n);
    }
    Clear();
    const std::string archive = Scratch() + "in.qus";
    if (FILE* f = std::fopen(archive.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    } else {
        return 0;
    }
    {
        QuietCallback view;
        view.SetViewMode(true);
        SichArchive a(&view);
        a.SetPath(archive.c_str());
        a.Extract();
    }
    {
        QuietCallback restore;
        restore.SelectPatternTo("*.*", Scratch() + "out/*.*", true);
        restore.SelectPatternTo("*", Scratch() + "out/*", true);
        restore.SelectAll();   // the table entries
        SichArchive a(&restore);
        a.SetPath(archive.c_str());
        a.Extract();
    }
    Clear();
    return 0;
}
