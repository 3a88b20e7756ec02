// The ini classes against what the Windows profile functions do with the same file.
#include "inifile.h"
#include "inisectinfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps CR LF visible to the comparisons. A file that cannot be opened gives empty
// text.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the text is on disk before the code under test reads it.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the directory, so tests of this fixture do not share files.
        dir = std::filesystem::temp_directory_path() /
              ("tidora_ini_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left, so a test that expects no file really starts
        // without one.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "qu.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string path;
};

// Each line stands for one parsing case. The stray line, the second "unserplatz" and the second
// "allgemein" section are there to show what a lookup must not return.
const char* const Sample = "; settings of this workstation\r\n"
                           "stray=before any section\r\n"
                           "[Allgemein]\r\n"
                           "UnserPlatz = 7 \r\n"
                           "  Name\t=\t\"Quoted Value\"  \r\n"
                           "Single='x'\r\n"
                           "Half=\"open\r\n"
                           "Empty=\r\n"
                           "NoEquals\r\n"
                           "unserplatz=99\r\n"
                           "Neg=-12abc\r\n"
                           "Text=abc\r\n"
                           ";Commented=1\r\n"
                           "\r\n"
                           "[ Pfade ]\r\n"
                           "Daten=C:\\Tidora\\Data\r\n"
                           "[allgemein]\r\n"
                           "Later=second section of the same name\r\n";

TEST_F(IniFileTest, ReadsValuesAsTheProfileFunctionsDo)
{
    WriteFile(path, Sample);
    quinifile ini(path.c_str());
    ASSERT_EQ(ini.accessfile(1), 0);
    ini.setstrategy(0, 0, 0, 0, 0);

    // found is the result expected from getentry: 0 for a key that exists, even with an empty
    // value, and -1 otherwise.
    struct Case {
        const char* section;
        const char* key;
        int found;
        const char* value;
    } cases[] = {
        {"Allgemein", "UnserPlatz", 0, "7"},        // blanks around key and value dropped
        {"ALLGEMEIN", "unserplatz", 0, "7"},        // no regard to case; first key wins
        {"Allgemein", "Name", 0, "Quoted Value"},   // matching quotes removed
        {"Allgemein", "Single", 0, "x"},
        {"Allgemein", "Half", 0, "\"open"},   // an unmatched quote stays
        {"Allgemein", "Empty", 0, ""},
        {"Allgemein", "NoEquals", 0, ""},
        {"Allgemein", ";Commented", -1, ""},         // comment lines are no entries
        {"Allgemein", "Later", -1, ""},              // the first section of a name counts
        {"Allgemein", "stray", -1, ""},              // lines before any section are in none
        {"Pfade", "Daten", 0, "C:\\Tidora\\Data"},   // blanks inside the brackets dropped
        {"Pfade", "Missing", -1, ""},
        {"Nowhere", "Daten", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // The result is not checked, as "Nowhere" is meant to be missing; the getentry below then
        // has to fail.
        ini.gosection(c.section);
        // The old content proves that a failed lookup also writes the empty text.
        char buffer[64] = "junk";
        EXPECT_EQ(ini.getentry(c.key, buffer, sizeof buffer), c.found);
        EXPECT_STREQ(buffer, c.value);
    }

    ini.gosection("Allgemein");
    struct Number {
        const char* key;
        int found;
        long value;
    } numbers[] = {{"UnserPlatz", 0, 7}, {"Neg", 0, -12}, {"Text", 0, 0}, {"Empty", 0, 0}, {"Absent", -1, 4711}};
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.key);
        // The starting number tells the cases apart: "Text" exists and turns it into 0, while
        // "Absent" must leave it as it was.
        long value = 4711;
        EXPECT_EQ(ini.getentrylong(n.key, value), n.found);
        EXPECT_EQ(value, n.value);
    }

    // A buffer too small gets the value cut and terminated.
    char small[5];
    ini.gosection("Allgemein");
    EXPECT_EQ(ini.getentry("Name", small, sizeof small), 0);
    // Four characters fit beside the terminator. The quotes are gone before the cut, otherwise the
    // first character would be a quote mark.
    EXPECT_STREQ(small, "Quot");

    EXPECT_TRUE(ini.sectionexists("pfade"));
    EXPECT_FALSE(ini.sectionexists("Datenbank_intern"));
    EXPECT_EQ(ini.freefile(), 0);
    EXPECT_EQ(ReadFile(path), Sample);   // reading never rewrites the file
}

TEST_F(IniFileTest, WritesOnlyTheLinesItMust)
{
    // The input has bare LF line ends, so the comparison below also shows that a changed file gets
    // CR LF throughout.
    WriteFile(path, "; keep me\n[Allgemein]\nunserplatz = 3\nOther=1\n\n[Pfade]\nDaten=x\n");
    {
        quinifile ini(path.c_str());
        ASSERT_EQ(ini.accessfile(0), 0);
        ini.setstrategy(0, 0, 0, 0, 0);
        ini.gosection("ALLGEMEIN");
        EXPECT_EQ(ini.writeentry("UnserPlatz", 12L), 0);     // replaced in place, spelling of the file
        // The blanks around the value go into the file as given; reading the key back further down
        // yields "spaced".
        EXPECT_EQ(ini.writeentry("New", "  spaced  "), 0);   // after the section's last entry
        ini.gosection("Pfade");
        EXPECT_EQ(ini.deleteentry("Daten"), 0);
        ini.gosection("TidoraOdbc");
        // With "Daten" deleted the "[Pfade]" header is the last line. It is not blank, so an empty
        // line is put before the new section.
        EXPECT_EQ(ini.writeentry("DataSource", "Tidora"), 0);   // a new section at the end
        EXPECT_EQ(ini.freefile(), 0);
    }
    // "New" stands above the blank line that separates its section from "[Pfade]", and
    // "unserplatz" keeps its spelling but loses the blanks around the equals sign.
    EXPECT_EQ(ReadFile(path),
              "; keep me\r\n[Allgemein]\r\nunserplatz=12\r\nOther=1\r\nNew=  spaced  \r\n\r\n[Pfade]\r\n"
              "\r\n[TidoraOdbc]\r\nDataSource=Tidora\r\n");

    // Mode 1 reads the file in the constructor, so no accessfile is needed.
    quinifile again(path.c_str(), 1);
    again.gosection("allgemein");
    std::string value;
    // The key was written as "New"; the lookup ignores case.
    EXPECT_EQ(again.getentry("new", value), 0);
    EXPECT_EQ(value, "spaced");
    again.gosection("Allgemein");
    long number = 0;
    EXPECT_EQ(again.getentrylong("UnserPlatz", number), 0);
    EXPECT_EQ(number, 12);
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndIsMadeOnWrite)
{
    {
        quinifile ini(path.c_str());
        // A missing file is no error, even for reading only.
        ASSERT_EQ(ini.accessfile(1), 0);
        ini.gosection("Allgemein");
        long value = -5;
        EXPECT_LT(ini.getentrylong("UnserPlatz", value), 0);
        EXPECT_EQ(value, -5);
        EXPECT_EQ(ini.writeentry("x", "y"), -1);   // opened for reading only
        // Nothing was changed, so no file may appear, as the check after the block confirms.
        ini.freefile();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        quinifile ini(path.c_str());
        ASSERT_EQ(ini.accessfile(0), 0);
        ini.gosection("Allgemein");
        // The suffix is needed: a plain 0 converts equally well to a null pointer and to long, and
        // the call would be ambiguous.
        EXPECT_EQ(ini.writeentry("UnserPlatz", 0L), 0);
        EXPECT_EQ(ini.freefile(), 0);
    }
    // The file was empty, so no blank line precedes the first section.
    EXPECT_EQ(ReadFile(path), "[Allgemein]\r\nUnserPlatz=0\r\n");
}

TEST_F(IniFileTest, DeletingASectionRemovesItsLines)
{
    WriteFile(path, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[C]\r\nz=3\r\n");
    quinifile ini(path.c_str(), 0);
    EXPECT_EQ(ini.deletesection("b"), 0);
    // Looks at the text in memory. The disk file changes when ini is destroyed at the end of the
    // test, before TearDown removes the directory.
    EXPECT_EQ(ini.GetText(), "[A]\r\nx=1\r\n[C]\r\nz=3\r\n");
    EXPECT_EQ(ini.sectionnames(), (std::vector<std::string>{"A", "C"}));
}

TEST_F(IniFileTest, SectionInfoReadsEntriesWithDefaults)
{
    WriteFile(path, "[TidoraOdbc]\r\nUser=admin\r\n");
    inisectinfo section("TidoraOdbc");
    // The section deletes these objects. The order of adding gives the indexes used below:
    // "PassWord" is 2.
    section << new quiniString("DataSource", "Tidora") << new quiniString("User", "sysdba")
            << new quiniString("PassWord", "");
    quinifile ini(path.c_str(), 1);
    EXPECT_EQ(section.Read(ini), 0);
    EXPECT_STREQ(section.Find("datasource")->GetS(), "Tidora");
    // The file has no such key, so the value above came from the default and the entry counts as
    // not found.
    EXPECT_FALSE(section.Find("DataSource")->WasFound());
    EXPECT_STREQ(section.Find("User")->GetS(), "admin");
    // The file's value replaces the default "sysdba".
    EXPECT_TRUE(section.Find("User")->WasFound());
    EXPECT_STREQ(section.GetEntry(2)->GetS(), "");
    // Three entries make 2 the last valid index; beyond it the result is null.
    EXPECT_EQ(section.GetEntry(3), nullptr);
}

}   // namespace
