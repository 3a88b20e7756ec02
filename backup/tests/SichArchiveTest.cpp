// The archive as a stream of files: backup and restore of file trees, volumes, the questions
// on the way, damaged and truncated archives, and the places a restore refuses to write to.
#include "SichTestSupport.h"

#include "SichArchive.h"
#include "SichEntryHeader.h"
#include "SichPath.h"
#include "SichTexts.h"

#include <zlib.h>

#include <cstring>
#include <random>

namespace {

// A fixed seed makes mt19937 deliver the same numbers on every platform, so archive sizes and
// failures can be reproduced. One byte is taken from each number. The result is noise that deflate
// cannot shrink, and the volume tests need that to foresee roughly how many volumes an archive
// takes.
std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, 0);
    for (char& c : s)
        c = char(rng());
    return s;
}

// The compressible counterpart of RandomBytes: words drawn from a short list repeat so often that
// deflate shrinks them well. The seed fixes the content here too.
std::string Text(size_t n, unsigned seed)
{
    static const char* words[] = {"Termin", "calendar", "meeting",  "Aufgabe", "room", "12:30",
                                  "Montag", "note",     "reminder", "office",  "\r\n"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        // The 11 is the number of words in the list above; the two must change together, or the
        // index leaves the array or never reaches the new words.
        s += words[rng() % 11];
        s += ' ';
    }
    // The loop overshoots by up to one word and a blank, so the text is cut to exactly n bytes, in
    // mid-word if need be. Tests rely on the exact length, as in "file 5000".
    s.resize(n);
    return s;
}

// Entries put together by hand, compressed into a one-volume archive.
class RawArchive {
public:
    // The header takes its length from the data, so an entry made here is consistent in itself.
    // Tests that want a contradiction go through Header or Raw, which append what they are given
    // without comparing it with anything.
    void File(const std::string& path, const std::string& data)
    {
        Header(SichEntryHeader::File(path, uint32_t(data.size())));
        m_stream += data;
    }
    void Header(const SichEntryHeader& h)
    {
        uint8_t b[SichEntryHeader::Size];
        h.Encode(b);
        m_stream.append(reinterpret_cast<char*>(b), sizeof b);
    }
    void Raw(const std::string& bytes) { m_stream += bytes; }
    void End() { Header(SichEntryHeader::End()); }
    // Compresses the whole stream collected so far, with or without an end entry. compressBound
    // gives the worst-case size, so the buffer is large enough; n goes in as that capacity and
    // comes back as the length really used, to which the buffer is then cut. The member stream is
    // not changed, so a test can save the same archive again or cut the returned bytes.
    std::string Compressed() const
    {
        uLongf n = compressBound(uLong(m_stream.size()));
        std::string out(n, 0);
        compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(m_stream.data()),
                  uLong(m_stream.size()), Z_DEFAULT_COMPRESSION);
        out.resize(n);
        return out;
    }
    void Save(const std::string& path) const { WriteFile(path, Compressed()); }

private:
    std::string m_stream;
};

class SichArchiveTest : public ::testing::Test {
protected:
    ScratchFolder dir{"archive"};
    TestCallback cb;

    // Both kinds of slash become the platform's separator, in the scratch folder's own part as
    // well. Entries, questions and listed lines are compared as exact text, so expected paths have
    // to be built through here.
    std::string Path(const std::string& relative) const
    {
        std::string p = dir / relative;
        for (char& c : p)
            if (c == '/' || c == '\\')
                c = Sep()[0];
        return p;
    }
    // Five of these files belong in a backup of "*.*": a.txt, README, the empty file and the two
    // below sub. The last two must stay out of it. The 70000 and 300000 byte files are there so
    // that not every file is tiny. The root must end with a separator, since names are simply
    // appended to it.
    void MakeTree(const std::string& root)
    {
        WriteFile(root + "a.txt", Text(5000, 1));
        WriteFile(root + "README", "no extension");
        WriteFile(root + "empty.dat", "");
        WriteFile(root + "sub" + Sep() + "b.bin", RandomBytes(70000, 2));
        WriteFile(root + "sub" + Sep() + "deep" + Sep() + "c.txt", Text(300000, 3));
        WriteFile(root + ".hidden" + Sep() + "d.txt", "skipped");
        WriteFile(root + "dblog.log", "the store's log");
    }
    int Restore(SichArchive& a) { return a.Extract(); }
};

// The archive's methods report success with 1, the callback's SelectPatternTo with 0, so the
// checks below differ on purpose. The first archive object ends with its block, before the file is
// read back.
TEST_F(SichArchiveTest, AFileTreeComesBackByteForByte)
{
    std::string src = Path("src/"), dst = Path("dst/"), archive = Path("tree.qus");
    MakeTree(src);
    {
        SichArchive a(&cb);
        a.SetPath(archive.c_str());
        ASSERT_EQ(a.StartCompress(), 1);
        ASSERT_EQ(a.AddPattern((src + "*.*").c_str(), 1), 1) << a.GetMessage();
        ASSERT_EQ(a.Finish(), 1) << a.GetMessage();
    }
    EXPECT_TRUE(cb.Listed("Datei " + src + "a.txt"));
    bool whole = false;
    std::vector<std::string> entries = ListEntries(InflateArchive(archive, &whole));
    EXPECT_TRUE(whole);
    EXPECT_EQ(entries.back(), "end");
    EXPECT_EQ(entries.size(), 6u);   // five files and the end; no log, no dot directory

    TestCallback restore;
    ASSERT_EQ(restore.SelectPatternTo(src + "*.*", dst + "*.*", true), 0);
    ASSERT_EQ(restore.SelectPatternTo(src + "*", dst + "*", true), 0);   // names without extension
    SichArchive r(&restore);
    r.SetPath(archive.c_str());
    ASSERT_EQ(r.Extract(), 1) << r.GetMessage();
    // The expected tree is the source less what the backup leaves out. TreeOf gives pairs whose
    // first part is the path below the root; rfind with position 0 is a test for "starts with", so
    // everything under .hidden goes, whatever the separator.
    auto expected = TreeOf(src);
    expected.erase(
        std::remove_if(expected.begin(), expected.end(),
                       [](const auto& f) { return f.first == "dblog.log" || f.first.rfind(".hidden", 0) == 0; }),
        expected.end());
    EXPECT_EQ(TreeOf(dst), expected);
    EXPECT_EQ(restore.GetProblemCount(), 0);
}

// Neither "sub" nor "deep" matches "*.txt", yet c.txt below them must be found. The three entries
// are the two files and the end; .hidden/d.txt matches the pattern too, but its directory is not
// entered.
TEST_F(SichArchiveTest, RecursionEntersDirectoriesWhoseNamesDoNotMatch)
{
    std::string src = Path("src/"), archive = Path("x.qus");
    MakeTree(src);
    SichArchive a(&cb);
    a.SetPath(archive.c_str());
    a.StartCompress();
    ASSERT_EQ(a.AddPattern((src + "*.txt").c_str(), 1), 1);
    ASSERT_EQ(a.Finish(), 1);
    std::vector<std::string> entries = ListEntries(InflateArchive(archive));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "file 5000 " + src + "a.txt");
    EXPECT_EQ(entries[1], "file 300000 " + src + "sub" + Sep() + "deep" + Sep() + "c.txt");
}

// Noise of known length makes the number of volumes predictable. The limit is set before
// StartCompress, and the default answer OK stands for a user who inserts each next disc.
TEST_F(SichArchiveTest, VolumesAreCutAtTheLimitAndReadBack)
{
    std::string src = Path("v/"), archive = Path("vol.qus");
    WriteFile(src + "noise.bin", RandomBytes(50000, 7));
    cb.defaultAnswer = TestCallback::AnswerOk;
    {
        SichArchive a(&cb);
        a.SetPath(archive.c_str());
        a.SetVolumeLimit(8192);
        a.StartCompress();
        ASSERT_EQ(a.AddFile((src + "noise.bin").c_str()), 1);
        ASSERT_EQ(a.Finish(), 1) << a.GetMessage();
    }
    // 50408 bytes that do not compress: seven volumes, six of them full.
    uint64_t total = 0;
    long volumes = 0;
    for (long k = 1; FileExists(SichPath::VolumeName(archive, k)); ++k) {
        std::string bytes = ReadFile(SichPath::VolumeName(archive, k));
        // Only a volume that has a successor must be full; the last one holds the rest. With 50408
        // bytes, six volumes take 49152 and the seventh the remaining 1256.
        if (FileExists(SichPath::VolumeName(archive, k + 1))) {
            EXPECT_EQ(bytes.size(), 8192u) << k;
        }
        total += bytes.size();
        ++volumes;
    }
    // Division rounded up: 50408 + 8191 = 58599, and 58599 / 8192 gives 7. The first volume needs
    // no question, so there is one question fewer than volumes. The restore asks nothing, because
    // it finds each volume beside the first.
    EXPECT_EQ(volumes, long((total + 8191) / 8192));
    EXPECT_GE(volumes, 7);
    EXPECT_EQ(cb.questions.size(), size_t(volumes - 1));
    EXPECT_EQ(cb.questions.front(), "Please insert the next disc!");

    TestCallback restore;
    restore.SelectPatternTo(src + "*.*", Path("out/") + "*.*", false);
    SichArchive r(&restore);
    r.SetPath(archive.c_str());
    ASSERT_EQ(r.Extract(), 1) << r.GetMessage();
    EXPECT_EQ(ReadFile(Path("out/noise.bin")), ReadFile(src + "noise.bin"));
    EXPECT_TRUE(restore.questions.empty());
}

// The edge case is a stream that ends exactly where the second volume is full: no question for a
// third disc may come, and no empty third file. The test counts on the limit cutting the stream
// without changing its length.
TEST_F(SichArchiveTest, TwoExactlyFullVolumesAskOnceAndMakeNoThird)
{
    std::string src = Path("v/"), archive = Path("two.qus");
    // Find content whose archive has an even size, then write it again with half that limit.
    uint64_t size = 0;
    for (unsigned seed = 1; seed < 50; ++seed) {
        WriteFile(src + "f.bin", RandomBytes(30000 + seed, seed));
        TestCallback quiet;
        SichArchive a(&quiet);
        a.SetPath(archive.c_str());
        a.StartCompress();
        a.AddFile((src + "f.bin").c_str());
        ASSERT_EQ(a.Finish(), 1);
        size = ReadFile(archive).size();
        if (size % 2 == 0)
            break;
    }
    // Without an even size the halves would not add up: 30001 / 2 is 15000, and the one byte left
    // over would need a third volume. The loop leaves f.bin with the content that gave this size,
    // and the second run stores that same file.
    ASSERT_EQ(size % 2, 0u);
    cb.defaultAnswer = TestCallback::AnswerOk;
    {
        SichArchive a(&cb);
        a.SetPath(archive.c_str());
        a.SetVolumeLimit(size / 2);
        a.StartCompress();
        a.AddFile((src + "f.bin").c_str());
        ASSERT_EQ(a.Finish(), 1) << a.GetMessage();
    }
    EXPECT_EQ(ReadFile(archive).size(), size / 2);
    EXPECT_EQ(ReadFile(SichPath::VolumeName(archive, 2)).size(), size / 2);
    EXPECT_FALSE(FileExists(SichPath::VolumeName(archive, 3)));
    EXPECT_EQ(cb.questions.size(), 1u);
}

TEST_F(SichArchiveTest, ARefusedDiscEndsTheBackupWithItsMessage)
{
    std::string src = Path("v/"), archive = Path("refused.qus");
    WriteFile(src + "noise.bin", RandomBytes(30000, 9));
    cb.defaultAnswer = TestCallback::AnswerCancel;
    SichArchive a(&cb);
    a.SetPath(archive.c_str());
    a.SetVolumeLimit(4096);
    a.StartCompress();
    // Either call may be the one that fails, depending on when compressed bytes reach the volume,
    // so the test demands only that they do not both succeed. 30000 bytes of noise against a limit
    // of 4096 make the question for a second disc certain.
    EXPECT_EQ(a.AddFile((src + "noise.bin").c_str()) && a.Finish(), 0);
    EXPECT_EQ(a.GetMessage(), "Error during writing into the file!");
}

TEST_F(SichArchiveTest, OwnVolumesAndTheLogAreNotStoredButLookalikesElsewhereAre)
{
    std::string folder = Path("disc/"), other = Path("other/");
    std::string archive = folder + "sich.out";
    WriteFile(archive, "an old archive");
    WriteFile(folder + "sich2.out", "volume two of an older run");
    WriteFile(folder + "sichx.out", "not a volume");
    WriteFile(folder + "DBLOG.LOG", "log");
    WriteFile(other + "sich.out", "same name, other folder");
    SichArchive a(&cb);
    a.SetPath(archive.c_str());
    a.StartCompress();
    ASSERT_EQ(a.AddPattern((folder + "*.*").c_str(), 0), 1);
    ASSERT_EQ(a.AddPattern((other + "*.*").c_str(), 0), 1);
    ASSERT_EQ(a.Finish(), 1);
    std::vector<std::string> entries = ListEntries(InflateArchive(archive));
    // The numbers are the lengths of the contents written above, for example 12 for "not a
    // volume". The archive's own file and the log, here in capitals, are missing from the list;
    // the file named sich.out in the other folder is present, so the folder counts and not the
    // name alone.
    std::vector<std::string> expected = {"file 26 " + folder + "sich2.out", "file 12 " + folder + "sichx.out",
                                         "file 23 " + other + "sich.out", "end"};
    EXPECT_EQ(entries, expected);
}

TEST_F(SichArchiveTest, DamagedAndTruncatedArchivesGiveClearErrors)
{
    std::string src = Path("d/"), archive = Path("good.qus");
    WriteFile(src + "t.txt", Text(400000, 5));
    {
        SichArchive a(&cb);
        a.SetPath(archive.c_str());
        a.StartCompress();
        a.AddFile((src + "t.txt").c_str());
        ASSERT_EQ(a.Finish(), 1);
    }
    std::string good = ReadFile(archive);
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::string> messages;
    };
    std::string flipped = good;
    // XOR with a non-zero value changes each of the eight bytes for certain. Whether the damage
    // shows while inflating or only in the entries that come out depends on the bytes, hence two
    // accepted messages.
    for (size_t i = good.size() / 3; i < good.size() / 3 + 8; ++i)
        flipped[i] = char(flipped[i] ^ 0x5A);
    std::string trailing = good + "garbage";
    const Case cases[] = {
        {"flipped.qus", flipped, {"Internal Error!", "Invalid file!"}},
        {"cut.qus",
         good.substr(0, good.size() / 2),
         {"Couldn't open File " + SichPath::VolumeName(Path("cut.qus"), 2)}},
        {"empty.qus", "", {"Couldn't open File " + SichPath::VolumeName(Path("empty.qus"), 2)}},
        {"notzlib.qus", "this is no archive at all", {"Internal Error!"}},
    };
    // Each case restores into a folder of its own, so leftovers of one cannot be taken for those
    // of another. A cut or empty file looks like a volume whose successor is still to come, which
    // is why the error names volume 2. In "notzlib.qus" the first byte, 't' (0x74), has 4 in its
    // low four bits, where a zlib stream has 8.
    for (const Case& c : cases) {
        WriteFile(Path(c.name), c.bytes);
        TestCallback restore;
        restore.SelectPatternTo(src + "*.*", Path("out-" + c.name + "/") + "*.*", false);
        SichArchive r(&restore);
        r.SetPath(Path(c.name).c_str());
        EXPECT_EQ(r.Extract(), 0) << c.name;
        EXPECT_NE(std::find(c.messages.begin(), c.messages.end(), r.GetMessage()), c.messages.end())
            << c.name << ": " << r.GetMessage();
        // Nothing half-written stays behind.
        EXPECT_TRUE(TreeOf(Path("out-" + c.name + "/")).empty()) << c.name;
    }
}

// Three streams that inflate without error but contradict the format: an unknown kind, a table
// whose length should be 2 * 6 + 9 * 10 = 102 but says 7, and a path field filled to its last
// byte. Each must end the run with the same message.
TEST_F(SichArchiveTest, UnknownKindsAndInconsistentTablesAreInvalid)
{
    RawArchive kind3;
    kind3.File(Path("x/ok.txt"), "fine");
    SichEntryHeader h;
    h.kind = 3;
    kind3.Header(h);
    kind3.End();
    kind3.Save(Path("kind3.qus"));

    RawArchive table;
    SichEntryHeader t = SichEntryHeader::Table(30, 5, 2, 9, 10);
    t.length = 7;   // not 2 * 6 + 9 * 10
    table.Header(t);
    table.End();
    table.Save(Path("table.qus"));

    RawArchive path;
    uint8_t raw[SichEntryHeader::Size];
    SichEntryHeader::File("x", 0).Encode(raw);
    std::memset(raw + 8, 'a', 400);   // no terminating 0
    path.Raw(std::string(reinterpret_cast<char*>(raw), sizeof raw));
    path.End();
    path.Save(Path("path.qus"));

    for (const char* name : {"kind3.qus", "table.qus", "path.qus"}) {
        TestCallback restore;
        restore.SelectAll();
        SichArchive r(&restore);
        r.SetPath(Path(name).c_str());
        EXPECT_EQ(r.Extract(), 0) << name;
        EXPECT_EQ(r.GetMessage(), "Invalid file!") << name;
    }
}

// A refused entry is skipped and counted, but the run goes on and Extract still gives 1. The
// climbing path shows what is at stake: restore/sub/../../escaped.txt comes out one level above
// restore. On Windows "ads.txt:hidden" would name a second stream of ads.txt.
TEST_F(SichArchiveTest, PathsThatLeadOutsideAreRefusedWithAWarning)
{
    std::string inside = Path("restore/");
    RawArchive raw;
    raw.File(inside + "ok.txt", "fine");
    raw.File(inside + "sub" + Sep() + ".." + Sep() + ".." + Sep() + "escaped.txt", "climbs out");
    raw.File(inside + "ads.txt:hidden", "alternate stream");
    raw.File(inside + "sub" + Sep() + "..." + Sep() + "dots.txt", "dots");
    raw.End();
    raw.Save(Path("evil.qus"));

    TestCallback all;
    all.SelectAll();
    SichArchive r(&all);
    r.SetPath(Path("evil.qus").c_str());
    ASSERT_EQ(r.Extract(), 1) << r.GetMessage();
    EXPECT_EQ(ReadFile(inside + "ok.txt"), "fine");
    EXPECT_FALSE(FileExists(Path("escaped.txt")));
    EXPECT_EQ(TreeOf(inside).size(), 1u);
    EXPECT_EQ(all.GetProblemCount(), 3);
    EXPECT_TRUE(
        all.Listed(SichTexts::Format(100, {inside + "sub" + Sep() + ".." + Sep() + ".." + Sep() + "escaped.txt"})));
    // The last refusal is the run's message, shown in the box at the end.
    EXPECT_EQ(r.GetMessage(), SichTexts::Format(100, {inside + "sub" + Sep() + "..." + Sep() + "dots.txt"}));

    // Under a destination, the part of the stored path carried over stays below it.
    TestCallback to;
    to.SelectPatternTo(inside + "*.txt", Path("dest/") + "*.*", true);
    SichArchive r2(&to);
    r2.SetPath(Path("evil.qus").c_str());
    ASSERT_EQ(r2.Extract(), 1);
    EXPECT_EQ(ReadFile(Path("dest/ok.txt")), "fine");
    EXPECT_EQ(TreeOf(Path("dest/")).size(), 1u);
    EXPECT_FALSE(FileExists(Path("escaped.txt")));
    EXPECT_EQ(to.GetProblemCount(), 2);   // the two climbing ones match "*.txt", the stream not
}

// The data is noise, so cutting the archive to two thirds leaves about 400000 of the 600000 bytes
// to be unpacked before the stream runs dry. The old file must survive that, so it may be replaced
// only once the new contents are complete.
TEST_F(SichArchiveTest, ABrokenStreamLeavesAnExistingFileAsItWas)
{
    std::string target = Path("keep/file.bin");
    WriteFile(target, "the old contents");
    RawArchive raw;
    raw.File(target, RandomBytes(600000, 11));
    raw.End();
    std::string bytes = raw.Compressed();
    WriteFile(Path("broken.qus"), bytes.substr(0, bytes.size() * 2 / 3));
    TestCallback restore;
    restore.SelectAll();
    restore.defaultAnswer = TestCallback::AnswerCancel;
    SichArchive r(&restore);
    r.SetPath(Path("broken.qus").c_str());
    EXPECT_EQ(r.Extract(), 0);
    EXPECT_EQ(ReadFile(target), "the old contents");
    EXPECT_EQ(TreeOf(Path("keep/")).size(), 1u);   // no half-written file beside it
}

TEST_F(SichArchiveTest, ViewListsEverythingAndWritesNothing)
{
    std::string inside = Path("view/");
    RawArchive raw;
    raw.File(inside + "a.txt", "a");
    // This table's data is 0 * 6 + 5 * 1 = 5 bytes long, which the Raw call below supplies
    // exactly. With another number the header of b.txt would be read from the wrong place.
    raw.Header(SichEntryHeader::Table(30, 5, 0, 5, 1));
    raw.Raw(std::string(5, '\0'));
    raw.File(inside + "b.txt", "b");
    raw.End();
    raw.Save(Path("view.qus"));
    TestCallback view;
    view.SetViewMode(true);
    // Asking is switched on to show that viewing wins over it: no question may come. The folder
    // view/ exists only as text in the stored paths, so its absence at the end shows that nothing
    // was written.
    view.SetAsk(true);
    SichArchive r(&view);
    r.SetPath(Path("view.qus").c_str());
    ASSERT_EQ(r.Extract(), 1) << r.GetMessage();
    std::vector<std::string> expected = {inside + "a.txt", "Fileset 30 Table 5", inside + "b.txt"};
    EXPECT_EQ(view.lines, expected);
    EXPECT_TRUE(view.questions.empty());
    EXPECT_FALSE(FileExists(inside));
}

TEST_F(SichArchiveTest, AskingTouchesOnlySelectedEntriesAndCancelStopsTheRest)
{
    std::string inside = Path("ask/");
    RawArchive raw;
    raw.File(inside + "a.txt", "a");
    raw.File(inside + "skip.dat", "not selected");
    raw.File(inside + "b.txt", "b");
    raw.File(inside + "c.txt", "c");
    raw.End();
    raw.Save(Path("ask.qus"));
    TestCallback ask;
    ask.SetAsk(true);
    ask.SelectPattern(inside + "*.txt", false);
    // The answers are used in order, one for each question. skip.dat is not selected and so must
    // not use one up, otherwise the No would fall on the wrong file. After Cancel, a.txt stays as
    // restored, although the run as a whole fails.
    ask.answers = {TestCallback::AnswerYes, TestCallback::AnswerNo, TestCallback::AnswerCancel};
    SichArchive r(&ask);
    r.SetPath(Path("ask.qus").c_str());
    EXPECT_EQ(r.Extract(), 0);
    EXPECT_EQ(r.GetMessage(), "User aborted the process!");
    std::vector<std::string> questions = {"Decompress File " + inside + "a.txt?",
                                          "Decompress File " + inside + "b.txt?",
                                          "Decompress File " + inside + "c.txt?"};
    EXPECT_EQ(ask.questions, questions);
    EXPECT_EQ(ReadFile(inside + "a.txt"), "a");
    EXPECT_FALSE(FileExists(inside + "b.txt"));
    EXPECT_FALSE(FileExists(inside + "c.txt"));
    EXPECT_TRUE(ask.IsAborted());
}

TEST_F(SichArchiveTest, AnAbortedBackupHasNoEndEntry)
{
    std::string src = Path("ab/");
    MakeTree(src);
    // The abort comes from the callback while files are being added. Finish then has to refuse,
    // because the end entry is what tells a complete archive from a broken-off one.
    cb.abortAfterChecks = 3;
    SichArchive a(&cb);
    a.SetPath(Path("aborted.qus").c_str());
    a.StartCompress();
    EXPECT_EQ(a.AddPattern((src + "*.*").c_str(), 1), 0);
    EXPECT_EQ(a.GetMessage(), "User aborted the process");
    EXPECT_EQ(a.Finish(), 0);
    a.CleanUp();
    // Starts as true so that the false checked below must come from InflateArchive.
    bool whole = true;
    std::vector<std::string> entries = ListEntries(InflateArchive(Path("aborted.qus"), &whole));
    EXPECT_FALSE(whole);
    EXPECT_NE(entries.back(), "end");
}

TEST_F(SichArchiveTest, MissingFilesAndOverlongDestinationsAreReported)
{
    SichArchive a(&cb);
    a.SetPath(Path("m.qus").c_str());
    a.StartCompress();
    EXPECT_EQ(a.AddFile(Path("does-not-exist.txt").c_str()), 0);
    EXPECT_EQ(a.GetMessage(), "Couldn't open file " + Path("does-not-exist.txt"));
    EXPECT_EQ(a.AddPattern(Path("nothing-here/*.*").c_str(), 1), 1);   // no match is success

    std::string inside = Path("long/");
    // The destination has 120 characters and the directory 250, so the joined path passes 370 even
    // before the scratch folder is added, while each single name stays below 255. The entry is
    // reported and skipped, and the run still succeeds.
    std::string deep = inside + std::string(250, 'd') + Sep() + "a.txt";
    RawArchive raw;
    raw.File(deep, "a");
    raw.End();
    raw.Save(Path("long.qus"));
    TestCallback to;
    ASSERT_EQ(to.SelectPatternTo(inside + "*.txt", Path(std::string(120, 'n') + "/") + "*.*", true), 0);
    SichArchive r(&to);
    r.SetPath(Path("long.qus").c_str());
    EXPECT_EQ(r.Extract(), 1);
    EXPECT_EQ(to.GetProblemCount(), 1);
    EXPECT_TRUE(to.Listed(SichTexts::Format(101, {deep})));
}

}   // namespace
