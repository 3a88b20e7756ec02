// The corpus of calendar files in testdata/ical (written in the shapes that calendar programs
// and old phones export): each file is read and described (RecordingReader.h), and the
// description must equal testdata/ical/expected/<file>.txt. The files are read in UTC, so that
// the times written with "Z" stay as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LocaleText.h"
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

TEST(CorpusTest, EveryFileGivesItsExpectedSummary)
{
    // The summaries hold dates and times as the locale writes them; they were made with the
    // United States English forms.
    if (std::string(LocaleDatumText(XDatum(1, 3, 2024)).GetS()) != "3/1/2024"
        || std::string(LocaleZeitText(XTime(14, 5, 9)).GetS()) != "2:05:09 PM")
        GTEST_SKIP() << "the user's locale writes dates otherwise";

    TimeZoneScope utc("UTC0");
    const fs::path folder = fs::path(TIDORA_TESTDATA) / "ical";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".ics" || ext == ".vcs"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const fs::path expected = folder / "expected" / (file.filename().string() + ".txt");
        ASSERT_TRUE(fs::exists(expected));
        EXPECT_EQ(DescribeFile(file.string().c_str()), ReadText(expected));
    }
}

} // namespace
