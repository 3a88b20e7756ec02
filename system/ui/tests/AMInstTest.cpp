/*
 * Checks AMInst against real ini files in the temporary folder. A test writes the file's text,
 * builds an instance on its path, usually calls Init, and compares what the getters answer; the
 * write test also compares the file byte for byte. Two small subclasses replace virtual methods to
 * record the order of the hooks and to answer the question for the workstation number. The file
 * object must be built before the instance that reads it.
 */
#include "AMInst.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class TempIni {
public:
    // An empty text creates no file, so a test gets a usable path at which nothing exists. The
    // counter keeps several files of one run apart. Binary mode writes the line ends as given.
    explicit TempIni(const std::string& text)
    {
        static int counter = 0;
        m_path = (std::filesystem::temp_directory_path() /
                  ("amins_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   std::to_string(counter++) + ".ini"))
                     .string();
        if (!text.empty()) {
            std::ofstream out(m_path, std::ios::binary);
            out << text;
        }
    }
    ~TempIni() { std::filesystem::remove(m_path); }
    const char* Path() const { return m_path.c_str(); }
    std::string Read() const
    {
        // Binary mode again: "\r\n" must come back unchanged, because the write test compares line
        // ends too.
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string m_path;
};

// An instance that records the order of the hooks and declares a section of its own, as the
// client's instance does.
class RecordingInst : public AMInst {
public:
    using AMInst::AMInst;
    std::vector<std::string> calls;
    void initvorallgemein() override { calls.push_back("vor"); }
    void initnachallgemein() override
    {
        calls.push_back("nach");
        // The base version still runs, so recording the call does not take away what it does.
        AMInst::initnachallgemein();
    }
    void initsections() override
    {
        calls.push_back("sections");
        auto* s = new inisectinfo("TidoraOdbc");
        // The second argument is the default, used when the file lacks the key.
        s->Add(new quiniString("DataSource", "Tidora"));
        s->Add(new quiniString("User", "sysdba"));
        s->Add(new quiniString("PassWord", ""));
        inputinhalt(0, 1, 1, s, nullptr);
    }
};

}   // namespace

// Reads one file with values in three sections. Numbers must come back as numbers and paths
// unchanged, and the missing fourth folder is an empty text instead of null.
TEST(AMInst, InitReadsWorkstationLocationsAndServer)
{
    TempIni ini("[Allgemein]\r\nUnserPlatz=4\r\n[Pfade]\r\nDaten=C:\\Daten\r\nIndex=D:\\Idx\r\n"
                "[Datenbank_intern]\r\nServerIp=10.0.0.5\r\nServerPort=1970\r\nTMMode=2\r\n");
    AMInst inst(ini.Path());
    ASSERT_EQ(inst.Init(0, 0), 0);
    EXPECT_EQ(inst.GetPlatz(), 4);
    EXPECT_STREQ(inst.GetPfad(0), "C:\\Daten");
    EXPECT_STREQ(inst.GetPfad(1), "D:\\Idx");
    EXPECT_STREQ(inst.GetPfad(2), "C:\\Daten");   // work folder defaults to the data folder
    EXPECT_STREQ(inst.GetPfad(3), "");
    EXPECT_STREQ(inst.GetServerIp(), "10.0.0.5");
    EXPECT_EQ(inst.GetServerPort(), 1970);
    EXPECT_EQ(inst.GetTMMode(), 2);
    EXPECT_FALSE(inst.isaccessed());
}

TEST(AMInst, MissingOrNegativeWorkstationNumberMeansNone)
{
    struct Case {
        const char* text;
        long platz;
    } cases[] = {
        {"", -1},                               // no file at all
        {"[Allgemein]\r\nAnderes=1\r\n", -1},   // no key
        {"[Allgemein]\r\nUnserPlatz=-1\r\n", -1},
        {"[Allgemein]\r\nUnserPlatz=-7\r\n", -1},      // any negative value is none
        {"[allgemein]\r\nunserplatz=12abc\r\n", 12},   // names ignore case; leading digits
        {"[Allgemein]\r\nUnserPlatz=0\r\n", 0},
    };
    for (const auto& c : cases) {
        // A fresh file and instance for each case, so no value is carried over. The text is added
        // to a failure to show which case it was.
        TempIni ini(c.text);
        AMInst inst(ini.Path());
        ASSERT_EQ(inst.Init(0, 0), 0) << c.text;
        EXPECT_EQ(inst.GetPlatz(), c.platz) << c.text;
    }
}

TEST(AMInst, HooksRunInOrderAndDeclaredSectionsAreReadAndKept)
{
    TempIni ini("[TidoraOdbc]\r\nUser=admin\r\nPassWord=geheim\r\n");
    RecordingInst inst(ini.Path());
    ASSERT_EQ(inst.Init(0, 0), 0);
    EXPECT_EQ(inst.calls, (std::vector<std::string>{"vor", "nach", "sections"}));
    // The section was declared as "TidoraOdbc", so this lookup also shows that case is ignored.
    // DataSource is absent from the file and keeps its default, while User and PassWord are
    // replaced.
    inisectinfo* odbc = inst.GetSection("tidoraodbc");
    ASSERT_NE(odbc, nullptr);
    EXPECT_STREQ(odbc->Find("DataSource")->GetS(), "Tidora");   // default
    EXPECT_STREQ(odbc->Find("User")->GetS(), "admin");
    EXPECT_STREQ(odbc->Find("PassWord")->GetS(), "geheim");
    EXPECT_EQ(inst.GetSection("Nothing"), nullptr);
    // Handing the same section over again does not keep it twice (no double delete).
    EXPECT_EQ(inst.inputinhalt(0, 0, 1, odbc, nullptr), 0);
    EXPECT_EQ(inst.inputinhalt(0, 1, 1, nullptr, nullptr), -1);
}

// The new number must reach both the instance and the file, with the comment, the other key and
// the other section left as they were. A negative number is refused, and a second instance reads 7
// from the disk.
TEST(AMInst, WritePlatzChangesOnlyItsLine)
{
    TempIni ini("; Kommentar\r\n[Allgemein]\r\nUnserPlatz=-1\r\nName=x\r\n[Pfade]\r\nDaten=.\r\n");
    AMInst inst(ini.Path());
    ASSERT_EQ(inst.Init(0, 0), 0);
    ASSERT_EQ(inst.WritePlatz(7), 0);
    EXPECT_EQ(inst.GetPlatz(), 7);
    EXPECT_EQ(ini.Read(), "; Kommentar\r\n[Allgemein]\r\nUnserPlatz=7\r\nName=x\r\n[Pfade]\r\nDaten=.\r\n");
    EXPECT_EQ(inst.WritePlatz(-2), -1);
    AMInst again(ini.Path());
    again.Init(0, 0);
    EXPECT_EQ(again.GetPlatz(), 7);

    TempIni fresh("");
    AMInst first(fresh.Path());
    // Writing works without Init and without a file: the section and its key are created. 0 is a
    // valid number here.
    ASSERT_EQ(first.WritePlatz(0), 0);
    EXPECT_EQ(fresh.Read(), "[Allgemein]\r\nUnserPlatz=0\r\n");
}

TEST(AMInst, AskPlatzAndCurrentInstance)
{
    struct Asking : AMInst {
        using AMInst::AMInst;
        long PlatzFenster() override { return 3; }
    };
    TempIni ini("");
    Asking inst(ini.Path());
    // The 1 makes Init ask, and with no number in the file the answer 3 of PlatzFenster is taken.
    ASSERT_EQ(inst.Init(1, 0), 0);
    EXPECT_EQ(inst.GetPlatz(), 3);
    // Preset to something other than null, so the check below proves that the call cleared it.
    char* name = reinterpret_cast<char*>(&inst);
    EXPECT_EQ(inst.BearbeiterFenster(1, &name), 0);
    EXPECT_EQ(name, nullptr);

    AMInst::SetCurrent(&inst);
    EXPECT_EQ(AMInst::GetCurrent(), &inst);
    {
        AMInst other(ini.Path());
        AMInst::SetCurrent(&other);
    }
    EXPECT_EQ(AMInst::GetCurrent(), nullptr);   // a destroyed instance is not left registered
}
