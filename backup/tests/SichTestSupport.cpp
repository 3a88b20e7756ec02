/*
 * Supports the backup tests with throwaway folders, scripted answers to the tool's questions, and
 * a decoder that reads archives through zlib instead of the tool's own unpacking code. An archive
 * check runs in two steps: InflateArchive joins the volumes into one decompressed stream, and
 * ListEntries walks that stream header by header. DatabaseFixture builds its objects on a scratch
 * data folder and tears them down in reverse, so the folder outlives the database that uses it.
 */
#include "SichTestSupport.h"

#include "SichFileSystem.h"
#include "SichPath.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::string Sep()
{
    return std::string(1, SichFileSystem::Separator());
}

ScratchFolder::ScratchFolder(const std::string& tag)
{
    static std::atomic<int> counter{0};
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // The counter keeps folders of one process apart even when tag and clock value are equal; the
    // clock part makes a clash between processes unlikely.
    fs::path p = fs::temp_directory_path() /
                 ("qusich_" + tag + "_" + std::to_string(now % 1000000007) + "_" + std::to_string(counter++));
    fs::remove_all(p);
    fs::create_directories(p);
    m_path = p.string();
    // The trailing separator lets operator/ simply append a name.
    if (m_path.back() != '/' && m_path.back() != '\\')
        m_path += Sep();
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload reports a failed removal through ec, where the other one would throw
    // out of a destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::string ScratchFolder::operator/(const std::string& name) const
{
    return m_path + name;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<std::pair<std::string, std::string>> TreeOf(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    // A folder that cannot be opened gives an end iterator, so the result is empty rather than an
    // exception.
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        if (!e.is_regular_file())
            continue;
        out.emplace_back(fs::relative(e.path(), folder).generic_string(), ReadFile(e.path().string()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

int TestCallback::MayContinue(SichArchive* archive)
{
    // The count is raised before the comparison: with abortAfterChecks = 2, calls 1 and 2 pass and
    // call 3 sets the abort. 0 aborts on the first call, a negative value never does.
    ++checks;
    if (abortAfterChecks >= 0 && checks > abortAfterChecks)
        SetAborted();
    return SichCallback::MayContinue(archive);
}

int TestCallback::AskArchiveName(bool, std::string& name)
{
    if (archiveName.empty())
        return 0;
    name = archiveName;
    return 1;
}

void TestCallback::ShowFinalMessage(const std::string& text, const std::string&)
{
    finalMessages.push_back(text);
}

bool TestCallback::Listed(const std::string& line) const
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

SichCallback::Answer TestCallback::Ask(QuestionKind, const std::string& text, const std::string&)
{
    // The text is recorded even when the script has run out and defaultAnswer is used.
    questions.push_back(text);
    if (answers.empty())
        return defaultAnswer;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::string InflateArchive(const std::string& path, bool* ok)
{
    std::string compressed;
    // Volumes count from 1 and the first missing one ends the search, so a gap hides all later
    // volumes.
    for (long k = 1;; ++k) {
        std::string name = SichPath::VolumeName(path, k);
        if (!FileExists(name))
            break;
        compressed += ReadFile(name);
    }
    z_stream s = {};
    inflateInit(&s);
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    s.next_in = reinterpret_cast<Bytef*>(compressed.data());
    s.avail_in = uInt(compressed.size());
    int rc = Z_OK;
    // Input that stops early ends the loop too: with nothing left to read or flush, inflate
    // returns Z_BUF_ERROR instead of Z_OK.
    while (rc == Z_OK) {
        s.next_out = buffer.data();
        s.avail_out = uInt(buffer.size());
        rc = inflate(&s, Z_NO_FLUSH);
        out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - s.avail_out);
        if (rc == Z_BUF_ERROR && s.avail_in == 0)
            break;
    }
    inflateEnd(&s);
    // Bytes left over after the end of the zlib stream also count as a failure. The text inflated
    // up to that point is still returned, so callers need ok to tell the difference.
    bool whole = rc == Z_STREAM_END && s.avail_in == 0;
    if (ok)
        *ok = whole;
    return out;
}

namespace {
// Reads a little-endian number on any host: bytes 78 56 34 12 give 0x12345678. The caller must
// make sure that four bytes exist at the offset.
uint32_t Get32(const std::string& s, size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}   // namespace

std::vector<std::string> ListEntries(const std::string& stream)
{
    std::vector<std::string> out;
    size_t at = 0;
    // Each entry has a 408-byte header, followed by as many data bytes as its second number says.
    // With length 10, the entry after offset 0 starts at 418.
    while (at + 408 <= stream.size()) {
        uint32_t kind = Get32(stream, at), length = Get32(stream, at + 4);
        if (kind == 0) {
            out.push_back("file " + std::to_string(length) + " " + std::string(stream.c_str() + at + 8));
        } else if (kind == 1) {
            out.push_back("end");
            return out;
        } else if (kind == 2) {
            out.push_back("table " + std::to_string(Get32(stream, at + 8)) + " " +
                          std::to_string(Get32(stream, at + 12)) + " " + std::to_string(Get32(stream, at + 16)) + " " +
                          std::to_string(Get32(stream, at + 20)) + " " + std::to_string(Get32(stream, at + 24)));
        } else {
            out.push_back("kind " + std::to_string(kind));
            return out;
        }
        at += 408 + length;
    }
    // Reached when the stream runs out before an end entry, including when the last entry's data
    // is shorter than announced.
    out.push_back("cut");
    return out;
}

std::string TakeErrorText()
{
    auto e = FileManager::TakeError();
    return e ? e->GetShortText() : "";
}

void DatabaseFixture::SetUp()
{
    scratch = std::make_unique<ScratchFolder>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    dataDir = (*scratch) / ("data" + Sep());
    fs::create_directories(dataDir);
    FileManager::ClearError();
    StartDatabase();
}

void DatabaseFixture::StartDatabase(int mode)
{
    fm = std::make_unique<FileManager>();
    for (int k = 0; k <= 2; ++k)
        FileManager::enterpfad(k, dataDir.c_str());
    mv = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    db = std::make_unique<DataBase>();
    // Set before InitTM, so that the mode is already in place when the transaction manager starts.
    DataBase::UseTransManager = mode;
    ASSERT_EQ(DataBase::InitTM(1, 1), 0) << TakeErrorText();
}

void DatabaseFixture::StopDatabase()
{
    // Reverse order of StartDatabase. dataDir is kept, so a test can stop and start again on the
    // same files.
    db.reset();
    mv.reset();
    fm.reset();
}

void DatabaseFixture::TearDown()
{
    StopDatabase();
    FileManager::ClearError();
    scratch.reset();
}
