// The corpus of calendar files in testdata/ical (written in the shapes that calendar programs
// and old phones export): each file is read and described (RecordingReader.h), and the
// description must equal testdata/ical/expected/<file>.txt; each file is imported into a
// calendar store (MemoryImportEngine) and the store must equal <file>.store.txt, the output of
// the ical_import tool. The files are read in UTC, so that the times written with "Z" stay as
// they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LocaleText.h"
#include "MemoryImportEngine.h"
#include "RecordingReader.h"
#include "TimeZoneScope.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The summaries hold dates and times as the locale writes them; they were made with the
// United States English forms.
bool LocaleAsRecorded()
{
    return std::string(LocaleDatumText(XDatum(1, 3, 2024)).GetS()) == "3/1/2024" &&
           std::string(LocaleZeitText(XTime(14, 5, 9)).GetS()) == "2:05:09 PM";
}

const fs::path& Folder()
{
    static const fs::path folder = fs::path(TIDORA_TESTDATA) / "ical";
    return folder;
}

std::vector<fs::path> CorpusFiles()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Folder())) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".ics" || ext == ".vcs"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// What ical_import prints for these files imported one after the other into one store.
std::string ImportFiles(const std::vector<fs::path>& files, int readAheadAlways = 0)
{
    MemoryImportEngine engine;
    engine.AddCalendar(1);
    engine.AddCalendar(2);
    StoreImportOptions options;
    options.readAheadAlways = readAheadAlways;
    std::string s;
    for (const fs::path& file : files)
        s += "== " + file.filename().string() + "\n" + ImportIntoStore(engine, file.string().c_str(), options);
    return s + "== store\n" + DescribeStore(engine);
}

TEST(CorpusTest, EveryFileGivesItsExpectedSummary)
{
    if (!LocaleAsRecorded())
        GTEST_SKIP() << "the user's locale writes dates otherwise";
    TimeZoneScope utc("UTC0");
    const fs::path folder = Folder();
    const std::vector<fs::path> files = CorpusFiles();
    ASSERT_GE(files.size(), 10u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const fs::path expected = folder / "expected" / (file.filename().string() + ".txt");
        ASSERT_TRUE(fs::exists(expected));
        EXPECT_EQ(DescribeFile(file.string().c_str()), ReadText(expected));
    }
}

TEST(CorpusTest, EveryFileStoresItsExpectedObjects)
{
    if (!LocaleAsRecorded())
        GTEST_SKIP() << "the user's locale writes dates otherwise";
    TimeZoneScope utc("UTC0");
    for (const fs::path& file : CorpusFiles()) {
        SCOPED_TRACE(file.filename().string());
        const fs::path expected = Folder() / "expected" / (file.filename().string() + ".store.txt");
        ASSERT_TRUE(fs::exists(expected));
        EXPECT_EQ(ImportFiles({file}), ReadText(expected));
        EXPECT_EQ(ImportFiles({file}, 1), ReadText(expected)) << "read ahead on a second thread";
    }
}

// An invitation, its update, and the first invitation once more (older: ignored).
TEST(CorpusTest, AnInvitationAndItsUpdate)
{
    if (!LocaleAsRecorded())
        GTEST_SKIP() << "the user's locale writes dates otherwise";
    TimeZoneScope utc("UTC0");
    const fs::path first = Folder() / "invitation.ics";
    EXPECT_EQ(ImportFiles({first, Folder() / "invitation-update.ics", first}),
              ReadText(Folder() / "expected" / "invitation-scenario.txt"));
}

}   // namespace
