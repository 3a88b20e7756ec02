// The log writer: file choice and rotation, masks, the line format, the event log's part.
#include "LogWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Tests LogWriter against real files in a temporary folder that is made for each test and removed
// afterwards. Make builds a writer that logs into this folder and collects its event log entries
// in events instead of sending them to Windows. WriteFile prepares older log files with a chosen
// size and age, and Read and Names show what the writer left. Tests close the writer before they
// read a file, so that its content is complete on disk.
class LogWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A random number in the name keeps test programs that run at the same time out of each
        // other's folder.
        std::random_device rd;
        dir = fs::temp_directory_path() / ("tdslog-" + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw, so a file still held open cannot fail the
        // test here.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::unique_ptr<LogWriter> Make(const char* prefix = "TDSLog")
    {
        auto w = std::make_unique<LogWriter>(prefix);
        w->folder = dir.string();
        // The sink refers to the fixture, so a writer must not outlive its test. The lock is there
        // because a writer may be called from several threads.
        w->SetEventSink([this](int level, const std::string& text) {
            std::lock_guard<std::mutex> lock(eventsLock);
            events.emplace_back(level, text);
        });
        return w;
    }
    std::string Read(const std::string& name)
    {
        // Binary mode keeps the CR LF pairs that the tests look for. A file that does not exist
        // reads as an empty string.
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const std::string& name, size_t size, int ageSeconds)
    {
        {
            // The inner block closes the stream first; closing it after the time was set could
            // write the file again and make it new. A negative age puts the time into the future.
            std::ofstream out(dir / name, std::ios::binary);
            out << std::string(size, 'x');
        }
        fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    std::mutex eventsLock;
    std::vector<std::pair<int, std::string>> events;
};

TEST(LogWriterFormat, LineLayoutAndLetters)
{
    // Day, month and year come first, then the time; 42 is the number shown in parentheses and 1
    // the level that becomes E. Single digits are padded to two.
    EXPECT_EQ(LogWriter::FormatLine(7, 3, 2026, 9, 5, 1, 42, 1, "boom"), "07.03.2026 09:05:01 (42) E: boom");
    struct {
        int level;
        const char* letter;
    } cases[] = {{1, "E"}, {2, "W"}, {4, "I"}, {8, "I"}, {3, "E"}, {6, "W"}};
    // For combined levels the more severe one decides: 3 = 1 + 2 gives E, and 6 = 2 + 4 gives W.
    for (auto& c : cases)
        EXPECT_STREQ(LogWriter::LevelLetter(c.level), c.letter) << c.level;
}

TEST_F(LogWriterTest, FirstLineCreatesFileZeroWithCrLfLine)
{
    auto w = Make();
    w->WriteLog(2, "hello", 0);
    w->Close();
    EXPECT_EQ(Names(), std::vector<std::string>{"TDSLog0.Log"});
    std::string content = Read("TDSLog0.Log");
    std::regex line(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \(\d+\) W: hello\r\n)");
    EXPECT_TRUE(std::regex_match(content, line)) << content;
}

TEST_F(LogWriterTest, FileMaskFiltersLevels)
{
    struct {
        int mask, level;
        bool written;
    } cases[] = {{7, 4, true}, {3, 4, false}, {3, 2, true}, {7, 8, false}, {15, 8, true}, {0, 1, false}};
    for (auto& c : cases) {
        auto w = Make();
        w->fileMask = c.mask;
        w->WriteLog(c.level, "x", 0);
        // A line is written when its level shares a bit with the mask: 3 & 2 is 2, so the file
        // opens; 3 & 4 is 0, so it stays closed. IsOpen can stand for "written" because the first
        // line is what opens the file.
        EXPECT_EQ(w->IsOpen(), c.written) << c.mask << "/" << c.level;
        w->Close();
        for (auto& e : fs::directory_iterator(dir))
            fs::remove(e.path());
    }
}

TEST_F(LogWriterTest, EventLogNeedsFlagAndMask)
{
    auto w = Make();
    w->fileMask = 0;
    w->eventMask = 3;
    w->WriteLog(1, "err", 1);
    w->WriteLog(2, "warn without flag", 0);
    w->WriteLog(4, "info outside mask", 1);
    w->eventMask = 0;
    w->WriteLog(1, "mask zero", 1);
    // Of the four calls just the first has both the flag and a level inside the mask (3 & 1). The
    // second lacks the flag, the third fails with 3 & 4 = 0, and the fourth meets a mask of 0.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(1, std::string("err")));
}

TEST_F(LogWriterTest, RotationChoosesFileByNewestAndSize)
{
    // The newest file continues while it is below the maximum, else the next number begins;
    // numbers wrap at the maximum number of files, and a file begun anew is truncated.
    struct Case {
        const char* name;
        long size;   // of the newest file, TDSLog3.Log
        int maxFiles;
        const char* expected;
        bool appended;
    } cases[] = {
        {"below maximum appends", 100, 10, "TDSLog3.Log", true},
        {"full begins next", 1000, 10, "TDSLog4.Log", false},
        {"full wraps", 1000, 4, "TDSLog0.Log", false},
    };
    // File 3 is the newest in each case. With 100 of 1000 bytes it continues; with 1000 it is full
    // and 4 follows, or 0 when maxFiles is 4. File 0 already holds 50 x, so the wrap also shows
    // that old content is dropped.
    for (const Case& c : cases) {
        for (auto& e : fs::directory_iterator(dir))
            fs::remove(e.path());
        WriteFile("TDSLog0.Log", 50, 400);
        WriteFile("TDSLog2.Log", 50, 300);
        WriteFile("TDSLog3.Log", size_t(c.size), -10);   // written last
        auto w = Make();
        w->maxFileSize = 1000;
        w->maxFiles = c.maxFiles;
        w->WriteLog(1, "line", 0);
        w->Close();
        std::string content = Read(c.expected);
        EXPECT_NE(content.find("E: line\r\n"), std::string::npos) << c.name;
        bool startsWithOld = content.rfind("xxxx", 0) == 0;
        EXPECT_EQ(startsWithOld, c.appended) << c.name;
    }
}

TEST_F(LogWriterTest, LineReachingMaximumIsWrittenThenFileCloses)
{
    auto w = Make();
    w->maxFileSize = 60;
    std::string text(50, 'a');
    w->WriteLog(1, text.c_str(), 0);   // about 78 bytes: over the maximum, still whole
    // The size is checked after writing, so one line may exceed the maximum but is not split. The
    // next line then opens file 1.
    EXPECT_FALSE(w->IsOpen());
    w->WriteLog(1, "next", 0);
    EXPECT_TRUE(w->IsOpen());
    w->Close();
    EXPECT_NE(Read("TDSLog0.Log").find(text + "\r\n"), std::string::npos);
    EXPECT_NE(Read("TDSLog1.Log").find("E: next\r\n"), std::string::npos);
}

TEST_F(LogWriterTest, ReusedNumberAfterWrapIsContinuedNotTruncated)
{
    // Files 0 and 1 of 2 were written; the writer wrapped to 0 (truncating it) and wrote a
    // line. A new writer (a reload) must continue in 0, the file last written.
    auto w = Make();
    w->maxFileSize = 60;
    w->maxFiles = 2;
    std::string fill(50, 'f');
    w->WriteLog(1, fill.c_str(), 0);   // file 0 full
    w->WriteLog(1, fill.c_str(), 0);   // file 1 full
    // The pause makes the write time of file 0 clearly later than that of file 1; with equal times
    // the newest file would be undecided.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    w->WriteLog(1, "after wrap", 0);   // file 0 anew
    w->Close();
    auto again = Make();
    again->maxFileSize = 60;
    again->maxFiles = 2;
    // File 0 holds one short line, still below 60 bytes, so it has to be continued. Truncating it
    // would lose "after wrap", and choosing file 1 would leave "after reload" out of file 0.
    again->WriteLog(1, "after reload", 0);
    again->Close();
    std::string zero = Read("TDSLog0.Log");
    EXPECT_NE(zero.find("after wrap"), std::string::npos) << zero;
    EXPECT_NE(zero.find("after reload"), std::string::npos) << zero;
}

TEST_F(LogWriterTest, InstanceUsesOwnExtensionAndIgnoresOthers)
{
    WriteFile("TDSLog5.Log", 10, 1);
    auto w = Make();
    w->instance = 1;
    w->WriteLog(1, "one", 0);
    w->Close();
    // Instance 1 writes to the extension Lo1 and begins at number 0; file 5 of the instance
    // without a number neither counts nor changes.
    EXPECT_EQ(Names(), (std::vector<std::string>{"TDSLog0.Lo1", "TDSLog5.Log"}));
}

TEST_F(LogWriterTest, UnwritableFolderTurnsFileLogOffWithOneEvent)
{
    auto w = Make();
    w->folder = (dir / "missing" / "deeper").string();
    w->eventMask = 3;
    w->WriteLog(2, "first", 0);
    w->WriteLog(2, "second", 0);
    // The failed opening sets the mask to 0, so the second line makes no further attempt and no
    // second event. Both lines have the flag 0, so the one event comes from the writer itself,
    // with level 1.
    EXPECT_EQ(w->fileMask.load(), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(1, std::string("Can't create logfile!")));
}

TEST_F(LogWriterTest, ConcurrentWritersLoseNoLine)
{
    auto w = Make();
    // Files this small force several rotations while the threads write. Lines of roughly 40 bytes
    // make about 32,000 bytes, so some eight files, far below 100: no wrap can delete lines that
    // are counted later.
    w->maxFileSize = 4000;
    w->maxFiles = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&w, t] {
            for (int i = 0; i < 100; ++i)
                w->WriteLog(1, ("t" + std::to_string(t) + " n" + std::to_string(i)).c_str(), 0);
        });
    for (auto& t : threads)
        t.join();
    w->Close();
    size_t lines = 0;
    for (auto& name : Names()) {
        std::string content = Read(name);
        // Each line ends with one CR LF, so counting the pairs counts the lines; 8 threads with
        // 100 lines give 800.
        for (size_t at = 0; (at = content.find("\r\n", at)) != std::string::npos; at += 2)
            ++lines;
    }
    EXPECT_EQ(lines, 800u);
}

TEST_F(LogWriterTest, SysVerwaltCallBackWritesErrorWithEvent)
{
    auto w = Make();
    // The callback is a static function, so it gets the writer as its second argument. The text
    // goes to the file with level E and also to the event sink.
    LogWriter::SysVerwaltCallBack("db broke", w.get());
    w->Close();
    EXPECT_NE(Read("TDSLog0.Log").find("E: db broke\r\n"), std::string::npos);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second, "db broke");
}

}   // namespace
