// The command line and the run: tokens, options, the help text, store and select items, the end
// of the run with its message and exit code, the copy command, and whole runs of a backup and
// a restore of a file tree and of a file set.
#include "SichTestSupport.h"

#include "SichArchive.h"
#include "SichDriver.h"
#include "SichFileSystem.h"
#include "SichPath.h"
#include "SichTexts.h"

#include "FieldTypes.h"
#include "FileSet.h"
#include "LocalTransManager.h"
#include "Table.h"
#include "TableZugriff.h"

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// One run of the tool with its own callback and archive, as the program makes them.
struct ToolRun {
    // The archive and the driver are both given this callback, and members are destroyed in
    // reverse order, so it has to stay declared first to outlive them.
    TestCallback cb;
    std::unique_ptr<SichArchive> archive;
    std::unique_ptr<SichDriver> driver;
    int exitCode = -1;

    // The whole run happens in the constructor, so a test only looks at the results. The line is
    // what follows the program name. Unless a test passes another answer, questions get Cancel, so
    // an unexpected request for a disc makes the run fail instead of going on.
    explicit ToolRun(const std::string& line, const std::string& dialogAnswer = "",
                     TestCallback::Answer answer = TestCallback::AnswerCancel)
    {
        cb.archiveName = dialogAnswer;
        cb.defaultAnswer = answer;
        archive = std::make_unique<SichArchive>(&cb);
        driver = std::make_unique<SichDriver>(cb, *archive, cb);
        exitCode = driver->Run(line);
    }
};

class SichDriverTest : public ::testing::Test {
protected:
    ScratchFolder scratch{"driver"};
    std::string Path(const std::string& name) { return scratch / name; }
};

// A blank ends a token even when the token is empty, and so does a closing quote. In the copy line
// the quote ends "c:\my dir", and the blank after it ends an empty token, which is why "" stands
// before "a:\*.*". An opening quote adds no token of its own, and a missing closing quote lets the
// token run to the end of the line.
TEST_F(SichDriverTest, TokensFollowBlanksAndQuotes)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SichDriver::Tokenize(""), V{""});
    EXPECT_EQ(SichDriver::Tokenize("/dataini compress ask fileset 30"),
              (V{"/dataini", "compress", "ask", "fileset", "30"}));
    EXPECT_EQ(SichDriver::Tokenize("copy \"c:\\my dir\" a:\\*.*"), (V{"copy", "c:\\my dir", "", "a:\\*.*"}));
    EXPECT_EQ(SichDriver::Tokenize("view  x "), (V{"view", "", "x", ""}));
    EXPECT_EQ(SichDriver::Tokenize("view \"x y"), (V{"view", "x y"}));
    EXPECT_EQ(SichDriver::Tokenize("\"a\"b c"), (V{"a", "b", "c"}));
}

// Asking for help is a success without a message box. The same lines after an unknown word give
// the usage exit code, so scripts can tell the two apart.
TEST_F(SichDriverTest, HelpTextForAnEmptyLineOrAQuestionMark)
{
    for (const char* line : {"", "?"}) {
        ToolRun r(line);
        EXPECT_EQ(r.exitCode, SichDriver::ExitDone) << line;
        ASSERT_EQ(r.cb.lines, SichDriver::HelpLines()) << line;
        EXPECT_TRUE(r.cb.finalMessages.empty());
    }
    std::vector<std::string> help = SichDriver::HelpLines();
    ASSERT_EQ(help.size(), 49u);
    EXPECT_EQ(help[0], "Calling syntax:");
    EXPECT_EQ(help[1], "");
    EXPECT_EQ(help[2], " qusich <options> copy <destination-dir> <pattern> <pattern> ...");
    EXPECT_EQ(help[4], "");
    EXPECT_EQ(help.back(), "In this case a filename-dialog appears.");
    // An unknown word also lists the help, but is a usage error.
    ToolRun bad("frobnicate");
    EXPECT_EQ(bad.exitCode, SichDriver::ExitUsage);
    EXPECT_EQ(bad.cb.lines, help);
}

// Tokens are fed one at a time, without a run around them. An option that takes a value leaves the
// driver waiting for it, and the next token is that value, whatever it looks like; State() is back
// at 0 once all values have arrived.
TEST_F(SichDriverTest, OptionsAndValues)
{
    TestCallback cb;
    SichArchive a(&cb);
    SichDriver d(cb, a, cb);
    for (const char* t : {"/MAX", "1440", "/ask", "/NoWait", "/new", "/data", "x:\\daten\\", "/dbserver", "10.0.0.1",
                          "/dbport", "2000", "/tmmode", "1"})
        ASSERT_TRUE(d.Feed(t)) << t;
    // The value counts units of 1024 bytes: 1440 * 1024 = 1474560. It was given as "/MAX", so the
    // case of an option does not matter.
    EXPECT_EQ(a.GetVolumeLimit(), 1474560u);
    EXPECT_TRUE(cb.GetAsk());
    EXPECT_TRUE(cb.GetNoWait());
    EXPECT_TRUE(d.Settings().copyNewer);
    EXPECT_EQ(d.Settings().dataDir, "x:\\daten\\");
    EXPECT_EQ(d.Settings().serverIp, "10.0.0.1");
    EXPECT_EQ(d.Settings().serverPort, 2000);
    EXPECT_EQ(d.Settings().tmMode, 1);
    EXPECT_EQ(d.State(), 0);
    // Options only fill the settings; reading a folder or a server address must not open the
    // database yet.
    EXPECT_FALSE(d.DatabaseSetUp());
    // Values out of range and overlong tokens end the reading with a usage error.
    TestCallback cb2;
    // Each failing case gets a fresh driver, because a usage error ends the reading for the driver
    // that met it.
    SichArchive a2(&cb2);
    SichDriver d2(cb2, a2, cb2);
    EXPECT_TRUE(d2.Feed("/tmmode"));
    EXPECT_FALSE(d2.Feed("7"));
    EXPECT_EQ(d2.ExitCode(), SichDriver::ExitUsage);
    TestCallback cb3;
    SichArchive a3(&cb3);
    SichDriver d3(cb3, a3, cb3);
    EXPECT_TRUE(d3.Feed("/data"));
    EXPECT_FALSE(d3.Feed(std::string(500, 'x')));
}

// The name of the file must be set before the option is fed, since /dataini takes no value and the
// settings are expected right after it. The UnserPlatz line shows that other sections do not
// disturb the reading.
TEST_F(SichDriverTest, DataIniGivesFolderAndServer)
{
    std::string ini = Path("qu.ini");
    WriteFile(ini, "[Allgemein]\r\nUnserPlatz=3\r\n[Pfade]\r\nDaten=y:\\tidora\\data\\\r\n[Datenbank_intern]\r\n"
                   "ServerIp=192.168.1.9\r\nServerPort=1971\r\nTMMode=2\r\n");
    TestCallback cb;
    SichArchive a(&cb);
    SichDriver d(cb, a, cb);
    d.SetIniName(ini);
    EXPECT_TRUE(d.Feed("/dataini"));
    EXPECT_EQ(d.Settings().dataDir, "y:\\tidora\\data\\");
    EXPECT_EQ(d.Settings().serverIp, "192.168.1.9");
    EXPECT_EQ(d.Settings().serverPort, 1971);
    EXPECT_EQ(d.Settings().tmMode, 2);
}

// The archive is already open when the bad word arrives, so it still gets its end entry and can be
// read as an empty but complete one. Without /nowait the run also waits at its end, even after a
// usage error.
TEST_F(SichDriverTest, OptionsAfterTheCommandAreInvalidButTheArchiveIsFinished)
{
    std::string x = Path("x.qus");
    ToolRun r("compress " + x + " /ask");
    EXPECT_EQ(r.exitCode, SichDriver::ExitUsage);
    EXPECT_TRUE(r.cb.Listed("Invalid parameter. qusich ? shows further help."));
    EXPECT_EQ(ListEntries(InflateArchive(x)), std::vector<std::string>{"end"});
    EXPECT_FALSE(r.cb.GetAsk());
    EXPECT_TRUE(r.cb.waited);
}

TEST_F(SichDriverTest, ACancelledDialogWritesNothingAndShowsNoBox)
{
    std::string before = std::filesystem::current_path().string();
    // The run works inside the empty scratch folder, so a file created under a relative name would
    // show up in TreeOf. The old directory is put back before the checks; Windows would not remove
    // a folder that is still the current one.
    std::filesystem::current_path(scratch.Path());
    ToolRun r("/nowait compress ask fileset 30");
    std::filesystem::current_path(before);
    EXPECT_EQ(r.exitCode, SichDriver::ExitAborted);
    EXPECT_TRUE(r.cb.finalMessages.empty());
    EXPECT_TRUE(TreeOf(scratch.Path()).empty());
    EXPECT_FALSE(r.driver->DatabaseSetUp());
}

// Options are read in any case, but the word ask after a command counts only in small letters. In
// capitals it is a file name, and the missing file leads to the question for a disc, which ToolRun
// answers with Cancel.
TEST_F(SichDriverTest, ViewTakesAskInCapitalsAsAName)
{
    ToolRun r("view ASK");
    // No file dialog: the only question is the one for a disc that holds ASK.
    EXPECT_EQ(r.cb.questions, std::vector<std::string>{"Please insert the next disc!"});
    EXPECT_EQ(r.archive->GetPath(), "ASK");
    // No such archive: the disc question is refused, and the run says so.
    EXPECT_EQ(r.cb.finalMessages, std::vector<std::string>{"Couldn't open File ASK"});
    EXPECT_EQ(r.exitCode, SichDriver::ExitFailed);
}

TEST_F(SichDriverTest, ABackupOfATreeComesBackIdenticallyElsewhere)
{
    std::string src = Path("src" + Sep());
    WriteFile(src + "a.txt", "alpha\r\n");
    std::string noise(300000, 0);
    // A linear congruential generator, wrapping at 32 bits. The top byte is used because the low
    // bits of such a generator repeat after short periods and would let the data compress, which
    // would upset the count of volumes.
    uint32_t seed = 13;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    WriteFile(src + "b.dat", noise);
    WriteFile(src + "sub" + Sep() + "c.txt", "gamma");
    WriteFile(src + "sub" + Sep() + "deeper" + Sep() + "d.bin", std::string("\0\1\2\3", 4));
    WriteFile(src + "sub" + Sep() + "README", "no extension, so *.* passes it over");
    std::string x = Path("tree.qus");
    // /max 64 means 65536 bytes for each volume. 300000 / 65536 is about 4.6, so the noise alone
    // fills four volumes and part of a fifth, with four questions between them. OK has to be the
    // answer here, or the backup would stop at the first one.
    ToolRun backup("/nowait /max 64 compress " + x + " recursive " + src + "*.*", "", TestCallback::AnswerOk);
    ASSERT_EQ(backup.exitCode, SichDriver::ExitDone) << backup.archive->GetMessage();
    // The limit cut it into volumes, with a question for each next disc.
    EXPECT_TRUE(FileExists(SichPath::VolumeName(x, 5)));
    EXPECT_FALSE(FileExists(SichPath::VolumeName(x, 6)));
    EXPECT_EQ(backup.cb.questions.size(), 4u);

    std::string out = Path("out" + Sep());
    ToolRun restore("/nowait decompress " + x + " recursiveto " + src + "*.* " + out + "*.*");
    ASSERT_EQ(restore.exitCode, SichDriver::ExitDone) << restore.archive->GetMessage();
    // The restore's "*.*" does not select README, so it is taken out of the source before the
    // trees are compared. Both comparisons need this.
    std::filesystem::remove(src + "sub" + Sep() + "README");
    EXPECT_EQ(TreeOf(out), TreeOf(src));
#ifndef _WIN32
    EXPECT_EQ(std::system(("diff -r " + src + " " + out).c_str()), 0);
#endif
}

TEST_F(SichDriverTest, AnInvalidRestoreItemStillRestoresWhatWasSelected)
{
    std::string src = Path("src" + Sep());
    WriteFile(src + "a.txt", "alpha");
    std::string x = Path("x.qus");
    ASSERT_EQ(ToolRun("compress " + x + " pattern " + src + "*.txt").exitCode, SichDriver::ExitDone);
    std::string out = Path("out" + Sep());
    // The star in the destination takes over the part the source's star matched, so a.txt becomes
    // a.bak. The word bogus is read after a valid selection; it sets the exit code, but what was
    // selected before it is still restored.
    ToolRun r("decompress " + x + " patternto " + src + "*.txt " + out + "*.bak bogus");
    EXPECT_EQ(r.exitCode, SichDriver::ExitUsage);
    EXPECT_TRUE(r.cb.Listed("Invalid parameter. qusich ? shows further help."));
    EXPECT_EQ(ReadFile(out + "a.bak"), "alpha");
}

TEST_F(SichDriverTest, FailuresGiveOneBoxWithTheLastMessageAndANonZeroExit)
{
    std::string x = Path("x.qus");
    ToolRun r("compress " + x + " pattern " + Path("src" + Sep()) + "*.* pattern " + Path("nowhere" + Sep() + "x.txt"));
    // No match is success.
    EXPECT_EQ(r.exitCode, SichDriver::ExitDone);
    // A damaged archive: the restore fails with a message box and exit code 1.
    std::string bad = Path("bad.qus");
    WriteFile(bad, "not an archive");
    ToolRun d("decompress " + bad + " all");
    EXPECT_EQ(d.exitCode, SichDriver::ExitFailed);
    ASSERT_EQ(d.cb.finalMessages.size(), 1u);
    EXPECT_EQ(d.cb.finalMessages[0], "Internal Error!");
}

TEST_F(SichDriverTest, CopyAddsASeparatorAndSkipsFilesThatAreNotNewer)
{
    TestCallback cb;
    SichArchive a(&cb);
    SichDriver d(cb, a, cb);
    EXPECT_TRUE(d.Feed("copy"));
    EXPECT_TRUE(d.Feed("c:"));
    // A bare drive stays as it is: on Windows "c:" means the current directory of that drive, and
    // a separator would turn it into the root. Any longer folder without one gets it, as the next
    // case shows.
    EXPECT_EQ(d.Settings().copyDestination, "c:");
    TestCallback cb2;
    SichArchive a2(&cb2);
    SichDriver d2(cb2, a2, cb2);
    d2.Feed("copy");
    d2.Feed("c:\\x");
    EXPECT_EQ(d2.Settings().copyDestination, std::string("c:\\x") + SichFileSystem::Separator());

    std::string src = Path("src" + Sep()), dst = Path("dst");
    WriteFile(src + "one.txt", "1");
    WriteFile(src + "two.txt", "2");
    WriteFile(dst + Sep() + "one.txt", "old but same time");
    // The destination's copy of one.txt has the source's last-write time: not copied again.
    // (A whole second, which every platform's file times hold exactly.)
    auto same = std::chrono::time_point_cast<std::chrono::seconds>(std::filesystem::last_write_time(src + "one.txt"));
    // Setting the time on both files, instead of copying the source's finer one, makes them equal
    // even after rounding by the file system. Equal is not newer, so /new must leave one.txt
    // alone, while two.txt has no counterpart and is copied.
    std::filesystem::last_write_time(src + "one.txt", same);
    std::filesystem::last_write_time(dst + Sep() + "one.txt", same);
    ToolRun r("/new copy " + dst + " " + src + "*.txt");
    EXPECT_EQ(r.exitCode, SichDriver::ExitDone);
    EXPECT_EQ(ReadFile(dst + Sep() + "one.txt"), "old but same time");
    EXPECT_EQ(ReadFile(dst + Sep() + "two.txt"), "2");
    EXPECT_FALSE(r.cb.Listed(src + "one.txt"));
    EXPECT_TRUE(r.cb.Listed(src + "two.txt"));
    // Without /new everything is copied.
    ToolRun all("copy " + dst + " " + src + "*.txt");
    EXPECT_EQ(ReadFile(dst + Sep() + "one.txt"), "1");
}

// Whole runs with the database: the driver sets the framework up on the data folder.
class SichDriverDatabaseTest : public DatabaseFixture {
protected:
    // Looks the file set up again at each call, so no pointer is kept across Restart. After a
    // Restart it may be used only once a driver has set the database up.
    FileSet* Fs() { return DataBase::GetFileset(30); }
    // Leaves 47 rows: 50 are written, then 3, 20 and 21 are emptied and saved, which deletes them
    // and leaves both a single gap and a double one. The ASSERTs leave only this function, not the
    // test that calls it.
    void Fill()
    {
        TableInfo::Definition d;
        d.table = 8;
        d.name = "Rooms";
        d.fields = {
            {1, FieldType::Long, 4, "Id"}, {2, FieldType::String, 24, "Name"}, {3, FieldType::Memo, 12, "Notes"}};
        d.primary = {1};
        ASSERT_NE(Fs()->DefineTable(d), nullptr) << TakeErrorText();
        for (long id = 1; id <= 50; ++id) {
            Table* t = Fs()->GetTable(8, &id);
            ASSERT_NE(t, nullptr);
            (*t)(2) << ("Raum " + std::to_string(id)).c_str();
            // Length and letter both depend on the row, so memos that are swapped or cut show up
            // in Rows. Row 1 gets 13 times 'b', row 50 gets 650 times 'y' (50 % 26 = 24).
            std::string notes(size_t(id * 13), char('a' + id % 26));
            ASSERT_EQ((*t)(3).setmemo(notes.data(), long(notes.size())), 0);
            ASSERT_EQ(t->save(), 0) << TakeErrorText();
            Fs()->FreeTable(t);
        }
        for (long id : {3L, 20L, 21L}) {
            Table* t = Fs()->GetTable(8, &id);
            t->makeempty();
            ASSERT_EQ(t->save(), 0);
            Fs()->FreeTable(t);
        }
    }
    // All existing rows from 1 to 50 as one text, so that two states can be compared at once.
    // GetTable gives an object for a missing key as well, and isnew() tells it apart. Failures
    // come back as text, since an ASSERT cannot be used in a function that returns a value; such a
    // text then fails the comparison.
    std::string Rows()
    {
        std::string out;
        for (long id = 1; id <= 50; ++id) {
            Table* t = Fs()->GetTable(8, &id);
            if (!t)
                return "no table";
            if (!t->isnew()) {
                std::string name;
                (*t)(2) >> name;
                const char* data = nullptr;
                long length = 0;
                if ((*t)(3).getmemo(data, length) != 0)
                    return "damaged memo in row " + std::to_string(id) + ": " + TakeErrorText();
                out += std::to_string(id) + " " + name + " " + std::string(data ? data : "", size_t(length)) + "\n";
            }
            Fs()->FreeTable(t);
        }
        return out;
    }
    // The database as the program makes it: the driver enters the paths and starts it.
    void Restart()
    {
        // The old database must be down before the new objects are made. They are left without
        // paths and not started, because that is the part of the driver under test.
        StopDatabase();
        fm = std::make_unique<FileManager>();
        mv = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
        db = std::make_unique<DataBase>();
    }
};

TEST_F(SichDriverDatabaseTest, AFileSetIsBackedUpAndRestoredThroughTheCommandLine)
{
    Fill();
    const std::string before = Rows();
    // Makes sure the dump really holds rows; otherwise two equal error texts would pass the
    // comparison at the end.
    ASSERT_NE(before.find("50 Raum 50"), std::string::npos);
    Restart();
    std::string x = (*scratch) / "fs30.qus";
    ToolRun backup("/nowait /data " + dataDir + " compress " + x + " fileset 30");
    ASSERT_EQ(backup.exitCode, SichDriver::ExitDone) << backup.archive->GetMessage();
    EXPECT_TRUE(backup.driver->DatabaseSetUp());
    EXPECT_TRUE(backup.cb.Listed("Fileset 30 Table 8"));

    // Changes after the backup: a row changed, one added, one deleted.
    {
        long id = 5;
        Table* t = Fs()->GetTable(8, &id);
        (*t)(2) << "changed";
        ASSERT_EQ(t->save(), 0);
        Fs()->FreeTable(t);
        id = 77;
        t = Fs()->GetTable(8, &id);
        (*t)(2) << "new";
        ASSERT_EQ(t->save(), 0);
        Fs()->FreeTable(t);
    }
    // The change to row 5 is what makes the dumps differ; row 77 lies beyond the range Rows reads.
    ASSERT_NE(Rows(), before);
    Restart();
    ToolRun restore("/nowait /data " + dataDir + " decompress " + x + " fileset 30");
    ASSERT_EQ(restore.exitCode, SichDriver::ExitDone) << restore.archive->GetMessage();
    EXPECT_EQ(Rows(), before);
    // Row 77 was added after the backup, so it has to be checked on its own. That it is gone shows
    // that the restore replaces the table's contents and does not merge into them.
    long id = 77;
    Table* t = Fs()->GetTable(8, &id);
    EXPECT_TRUE(t->isnew());
    Fs()->FreeTable(t);
    std::string why;
    // static_cast checks nothing at run time; it holds as long as this run works with the local
    // manager. CheckTable then looks at the table itself, beyond the rows that can be read, and
    // leaves its reason in why.
    auto* tm = static_cast<LocalTransManager*>(DataBase::TM);
    EXPECT_EQ(tm->CheckTable(Fs()->GetTableInfo(8), why), 0) << why;
    // Nothing of the restore's own files stays behind.
    for (const auto& e : std::filesystem::directory_iterator(dataDir + "fs030"))
        EXPECT_EQ(e.path().string().find(".rst"), std::string::npos) << e.path();
}

}   // namespace
