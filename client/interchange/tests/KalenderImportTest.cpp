// The import into the calendar engine on a real file set (KalImportEngineKalender over
// OmbraKalender): the corpus stores what the in-memory engine stores, own objects come back
// under their ids, objects found by their UID are updated in place, delete mode deletes, the
// rights check of the reader's save hook, and the engine's day lists see what was imported.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KalDataFolder.h"
#include "KalImportVCal.h"
#include "KalPassword.h"
#include "KalenderStoreImport.h"
#include "LocaleText.h"
#include "MemoryImportEngine.h"
#include "OmbraTermin.h"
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

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The engine's output in the terms of the in-memory engine's: the engine numbers objects from
// its own counter (the ids of the "stored" lines become the expected ones, in order), its
// import calendar is importKal where the in-memory store has 1, and it stamps a new object
// without a last-modified stamp with the time of the save (where the expected line has none,
// the stamp is taken out). A recurring object made by the engine starts as "every day, n 1";
// the import's weekday series (kind 1) sets no parameter, since kind 1 uses none, so its first
// parameter keeps that 1 where the in-memory store has 0. Lines that differ otherwise stay as
// they are.
std::string InExpectedTerms(const std::string& actual, const std::string& expected, int32_t importKal)
{
    const std::string calendarLine = "  calendars: " + std::to_string(importKal) + " (";
    std::vector<std::string> a = SplitLines(actual);
    const std::vector<std::string> e = SplitLines(expected);
    if (a.size() != e.size())
        return actual;
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
        std::string& line = a[i];
        const std::string& want = e[i];
        if (line.rfind("stored ", 0) == 0 && want.rfind("stored ", 0) == 0) {
            const size_t colon = line.find(':'), wantColon = want.find(':');
            if (colon != std::string::npos && wantColon != std::string::npos &&
                line.substr(colon) == want.substr(wantColon))
                line = want;
        }
        const std::string weekdays = "  recurrence: kind 1 (";
        if (line.rfind(weekdays + "1, ", 0) == 0 && want.rfind(weekdays + "0, ", 0) == 0)
            line = weekdays + "0, " + line.substr(weekdays.size() + 3);
        if (line.rfind(calendarLine, 0) == 0)
            line = "  calendars: 1 (" + line.substr(calendarLine.size());
        const std::string none = "modified - -,";
        const size_t at = want.find(none), mod = line.find("modified ");
        if (at != std::string::npos && mod == at) {
            const size_t comma = line.find(',', mod);
            if (comma != std::string::npos && line.substr(0, mod) + none + line.substr(comma + 1) == want)
                line = want;
        }
        out += line + "\n";
    }
    return out;
}

class KalenderImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);
        OpenFresh();
    }

    void TearDown() override
    {
        engine.reset();
        data.Close();
        KalPassword::SetIterations(KalPassword::DefaultIterations);
        for (const std::string& dir : dirs) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }

    // A fresh data folder with the calendar data of the import tests.
    void OpenFresh()
    {
        static std::atomic<int> counter{0};
        engine.reset();
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        const fs::path dir = fs::temp_directory_path() /
                             ("tidora_kalimport_" + std::to_string(now % 1000000007) + "_" + std::to_string(counter++));
        fs::remove_all(dir);
        dirs.push_back(dir.string());
        ASSERT_EQ(data.Open(dir.string()), "");
        engine = std::make_unique<RecordingKalenderEngine>(data.Engine());
    }

    std::string ImportFiles(const std::vector<fs::path>& files, int readAheadAlways = 0)
    {
        StoreImportOptions options;
        options.importKal = data.ImportKal();
        options.readAheadAlways = readAheadAlways;
        std::string s;
        for (const fs::path& file : files)
            s += "== " + file.filename().string() + "\n" + ImportIntoStore(*engine, file.string().c_str(), options);
        return s + "== store\n" + DescribeKalenderStore(*engine);
    }

    // Imports the text; the result and the reader's warnings.
    std::string ImportText(const std::string& text, int deleteMode = 0)
    {
        KalImportVCal reader(engine.get(), data.ImportKal());
        reader.deleteMode = deleteMode;
        String result = reader.ImportData(text.data(), text.size());
        lastWarnings = reader.warnings.GetS();
        return result.GetS();
    }

    KalDataFolder data;
    std::unique_ptr<RecordingKalenderEngine> engine;
    std::vector<std::string> dirs;
    std::string lastWarnings;
};

std::string Calendar(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + body + "END:VCALENDAR\r\n";
}

const std::string kMeeting = Calendar("BEGIN:VEVENT\r\nUID:meeting-1@example.org\r\nSEQUENCE:0\r\n"
                                      "DTSTART:20240304T100000\r\nDTEND:20240304T110000\r\n"
                                      "SUMMARY:Meeting\r\nEND:VEVENT\r\n");

TEST_F(KalenderImportTest, EveryCorpusFileStoresWhatTheMemoryEngineStores)
{
    if (!LocaleAsRecorded())
        GTEST_SKIP() << "the user's locale writes dates otherwise";
    TimeZoneScope utc("UTC0");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Folder())) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".ics" || ext == ".vcs"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    for (const fs::path& file : files) {
        for (int readAhead = 0; readAhead < 2; ++readAhead) {
            SCOPED_TRACE(file.filename().string() + (readAhead ? ", read ahead" : ""));
            OpenFresh();
            ASSERT_TRUE(engine);
            const std::string expected = ReadText(Folder() / "expected" / (file.filename().string() + ".store.txt"));
            EXPECT_EQ(InExpectedTerms(ImportFiles({file}, readAhead), expected, data.ImportKal()), expected);
        }
    }
}

// An invitation, its update, and the first invitation once more (older: ignored), in the
// engine's store: one object, updated in place through its external reference.
TEST_F(KalenderImportTest, AnInvitationAndItsUpdate)
{
    if (!LocaleAsRecorded())
        GTEST_SKIP() << "the user's locale writes dates otherwise";
    TimeZoneScope utc("UTC0");
    const fs::path first = Folder() / "invitation.ics";
    const std::string expected = ReadText(Folder() / "expected" / "invitation-scenario.txt");
    EXPECT_EQ(
        InExpectedTerms(ImportFiles({first, Folder() / "invitation-update.ics", first}), expected, data.ImportKal()),
        expected);
    EXPECT_EQ(engine->ids.size(), 1u);
}

// This installation's own export comes back under its ids; a second import of the same file
// finds the objects and changes nothing.
TEST_F(KalenderImportTest, OwnObjectsComeBackUnderTheirIds)
{
    TimeZoneScope utc("UTC0");
    const std::string path = (Folder() / "own-export.ics").string();
    StoreImportOptions options;
    options.importKal = data.ImportKal();
    ASSERT_EQ(ImportIntoStore(*engine, path.c_str(), options), "result: ok\n");
    KalObjectType kind = KalObjectTermin;
    std::unique_ptr<OmbraObject> appointment = engine->GetObjectById(1234, kind);
    ASSERT_TRUE(appointment);
    ASSERT_EQ(kind, KalObjectTermin);
    EXPECT_STREQ(static_cast<OmbraTermin&>(*appointment).GetText().GetS(), "Ausschuss");
    ASSERT_TRUE(engine->GetObjectById(1235, kind));
    EXPECT_EQ(kind, KalObjectEreignis);
    ASSERT_TRUE(engine->GetObjectById(1236, kind));
    EXPECT_EQ(kind, KalObjectAufgabe);

    const std::string before = DescribeKalenderStore(*engine);
    ImportIntoStore(*engine, path.c_str(), options);
    EXPECT_EQ(DescribeKalenderStore(*engine), before);
}

// The reader's delete mode deletes the object found by its UID from the store; what is left
// of it (its reference) is no live object any more.
TEST_F(KalenderImportTest, DeleteModeDeletesTheStoredObject)
{
    ASSERT_EQ(ImportText(kMeeting), "");
    KalObjectType kind = KalObjectTermin;
    std::unique_ptr<OmbraObject> stored = engine->GetObjectByExtRef("meeting-1@example.org", 1, kind);
    ASSERT_TRUE(stored);
    const int32_t id = stored->GetId();

    ASSERT_EQ(ImportText(kMeeting, 1), "");
    EXPECT_EQ(lastWarnings, "");
    EXPECT_FALSE(engine->GetObjectById(id, kind));
    EXPECT_FALSE(engine->GetObjectByExtRef("meeting-1@example.org", 1, kind));
}

// The engine's day list shows an imported appointment and every occurrence of an imported
// series on its day, in the calendar the import chose.
TEST_F(KalenderImportTest, TheDayListsSeeImportedObjects)
{
    const std::string series = Calendar("BEGIN:VEVENT\r\nUID:series-1@example.org\r\n"
                                        "DTSTART:20240305T080000\r\nDTEND:20240305T083000\r\n"
                                        "RRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:Stand-up\r\nEND:VEVENT\r\n");
    ASSERT_EQ(ImportText(kMeeting), "");
    ASSERT_EQ(ImportText(series), "");
    auto texts = [&](XDatum day) {
        std::vector<std::string> out;
        for (const auto& a : data.Engine().GetTermine(day)) {
            EXPECT_TRUE(a->GetIdList().IsIdIn(data.ImportKal()));
            out.push_back(a->GetText().GetS());
        }
        return out;
    };
    EXPECT_EQ(texts(XDatum(4, 3, 2024)), std::vector<std::string>{"Meeting"});
    EXPECT_EQ(texts(XDatum(12, 3, 2024)), std::vector<std::string>{"Stand-up"});
    EXPECT_EQ(texts(XDatum(19, 3, 2024)), std::vector<std::string>{"Stand-up"});
    EXPECT_TRUE(texts(XDatum(26, 3, 2024)).empty());
}

// With checkRights the reader's save hook asks the engine for the login's rights: a login
// without the change right on the calendar, or no login, gets the rights warning and nothing
// is stored; the administrator's import is stored.
TEST_F(KalenderImportTest, TheRightsCheckOfTheSaveHook)
{
    engine->checkRights = 1;
    const std::string refused = "Rights for the imported objects are missing. The object has been ignored!";
    struct Case {
        const char* name;
        int login;   // 0 none, 1 a login that may only view calendar 1, 2 the administrator
        bool stored;
    };
    for (const Case& c : {Case{"no login", 0, false}, Case{"view only", 1, false}, Case{"administrator", 2, true}}) {
        SCOPED_TRACE(c.name);
        OpenFresh();
        engine->checkRights = 1;
        if (c.login == 0) {
            data.Engine().Logout();
        } else if (c.login == 1) {
            OmbraLogin viewer;
            viewer.SetName("viewer");
            viewer.SetKalRecht(data.ImportKal(), KalRechtViewTermin);
            data.Engine().SetAktLogin(&viewer);
        }
        ASSERT_EQ(ImportText(kMeeting), "");
        EXPECT_EQ(lastWarnings.find(refused) != std::string::npos, !c.stored) << lastWarnings;
        KalObjectType kind = KalObjectTermin;
        EXPECT_EQ(engine->GetObjectByExtRef("meeting-1@example.org", 1, kind) != nullptr, c.stored);
    }
}

// The calendars as the identity sees them, and the mail addresses of the distribution's
// failure warnings.
TEST_F(KalenderImportTest, CalendarsAndTheirAddresses)
{
    const OmbraBenutzer* first = data.Engine().GetBenutzer();
    ASSERT_NE(first, nullptr);
    OmbraBenutzer* second = first->GetNext();
    ASSERT_NE(second, nullptr);
    const int32_t secondId = second->GetId();
    ASSERT_EQ(second->AddEMail("team@example.org", ""), 0);
    std::vector<KalImportCalendar> calendars;
    engine->GetCalendars(calendars);
    std::vector<int32_t> ids;
    for (const KalImportCalendar& c : calendars) {
        ids.push_back(c.id);
        EXPECT_EQ(c.serverName.Length(), 0);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{data.ImportKal(), secondId}));
    KalImportCalendar c;
    EXPECT_EQ(engine->GetCalendar(secondId, c), 1);
    EXPECT_EQ(c.id, secondId);
    EXPECT_EQ(engine->GetCalendar(99999, c), 0);
    String address;
    EXPECT_EQ(engine->GetCalendarEMail(secondId, 0, address), 1);
    EXPECT_STREQ(address.GetS(), "team@example.org");
    EXPECT_EQ(engine->GetCalendarEMail(secondId, 1, address), 0);
    EXPECT_EQ(engine->GetCalendarEMail(99999, 0, address), 0);
    EXPECT_STREQ(engine->GetUniqueId().GetS(), "A1B2C3D4");
}

}   // namespace
