// The Outlook stand-in: the synchronisation's own script texts run against it through the
// native automation shell; its Outlook behaviours, its journal file and its faults.
#include "OutlookAutomation.h"
#include "OutlookStore.h"

#include "DBParser.h"
#include "EvalContextFunc.h"
#include "IOContext.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace outlook;

namespace {

std::string Script(const std::string& name)
{
    std::string text;
    EXPECT_TRUE(ReadTestDataFile("script/outlook/" + name, text)) << name;
    return text;
}

// Fills %s and %d in order.
std::string Fill(std::string text, const std::vector<std::string>& values)
{
    size_t next = 0, at = 0;
    while ((at = text.find('%', at)) != std::string::npos && at + 1 < text.size()) {
        if ((text[at + 1] == 's' || text[at + 1] == 'd') && next < values.size()) {
            text.replace(at, 2, values[next]);
            at += values[next++].size();
        } else {
            ++at;
        }
    }
    return text;
}

std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    std::string base = dir && *dir ? dir : "/tmp";
#ifdef _WIN32
    if (const char* t = std::getenv("TEMP"))
        base = t;
#endif
    return base + "/" + name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

struct Host {
    Host() : context("test.exe", 10000, ScriptRights::Full), parser(&context)
    {
        context.ErrorOutputoff(1);
        context.SetInteractive(0);
        context.SetIOContext(&io);
        context.SetAutomation(CreateOutlookAutomationProvider());
    }
    int Run(const std::string& text)
    {
        parser.lexstringdo(text.c_str(), static_cast<long>(text.size()));
        int r = parser.yyparse();
        parser.lexendstringdo();
        return r;
    }
    void Call(const std::string& name)
    {
        if (!context.HasProcedure(name.c_str()))
            Run(Script(name + ".scr"));
        ScriptError error;
        context.CallProcedure(name.c_str(), nullptr, &error);
    }
    long Long(const char* name)
    {
        int32_t v = -99999;
        return context.GetLongVariable(name, v) == 0 ? v : -99999;
    }
    std::string Text(const char* name)
    {
        std::string t;
        return context.GetTextVariable(name, t) == 0 ? t : std::string("<missing>");
    }
    IOContext io;
    EvalContextFunc context;
    DBParser parser;
};

class StandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        OutlookFaults::Clear();
        std::string error;
        ASSERT_EQ(OutlookStore::Instance().Open("", error), 0);
        OutlookStore::Instance().SetClock(45000.5, 1);   // 15 March 2023 12:00, a second per save
    }
    void TearDown() override
    {
        OutlookFaults::Clear();
        std::string error;
        OutlookStore::Instance().Open("", error);
    }
    void Open()
    {
        ASSERT_EQ(host.Run(Script("open.scr")), 1);
        ASSERT_EQ(host.Long("error"), 0);
    }
    // A saved appointment made through the item script with a subject.
    std::string NewAppointment(const std::string& subject)
    {
        host.Run(Fill(Script("newitem.tpl"), {"calfolder"}));
        EXPECT_EQ(host.Long("error"), 0);
        host.context.SetString("newsubject", subject.c_str());
        host.Run("call propset,object,\"Subject\",newsubject\n"
                 "call propset,object,\"Start\",\"03.05.2024 09:00:00\"\n"
                 "call propset,object,\"End\",\"03.05.2024 10:30:00\"\n"
                 "call invoke,object,\"Save\"\nentryid:=propget(object,\"EntryID\")\nquit\n");
        return host.Text("entryid");
    }
    Host host;
};

// The synchronisation's texts run against the stand-in as they stand: open, a new item and
// its save, the walk, the find and state scripts, and the reference property procedures.
TEST_F(StandIn, TheSynchronisationScriptsRunAgainstIt)
{
    Open();
    std::string a = NewAppointment("Dentist");
    ASSERT_EQ(a.size(), 48u);
    std::string b = NewAppointment("Review");
    EXPECT_NE(a, b);

    host.Call("SyncSynchronize1");
    EXPECT_EQ(host.Long("error"), 0);
    EXPECT_EQ(host.Long("itemcount"), 2);
    host.Run(Fill(Script("appointmentitem.tpl"), {"2"}));
    EXPECT_EQ(host.Long("error"), 0);
    EXPECT_EQ(host.Text("start"), "03.05.2024 09:00:00");
    EXPECT_EQ(host.Long("duration"), 90);
    EXPECT_EQ(host.Long("isrecurring"), 0);
    host.Run(Fill(Script("appointmentitem.tpl"), {"3"}));
    EXPECT_EQ(host.Long("error"), 1) << "Item past the end fails";

    host.Run(Fill(Script("finditem.tpl"), {a, "calfolder", "calfolder"}));
    EXPECT_EQ(host.Long("error"), 0);
    EXPECT_EQ(host.Long("deleted"), 0);
    host.Call("SyncTidoraFromOutlook1");
    EXPECT_EQ(host.Text("subject"), "Dentist");
    EXPECT_EQ(host.Text("ende"), "03.05.2024 10:30:00");
    EXPECT_EQ(host.Text("lastmodified"), "15.03.2023 12:00:00");
    EXPECT_EQ(host.Text("entryid"), a);

    // Two installations' properties, then this one's value is found again and replaced.
    host.context.SetString("valuestartswith", "INST-AT");
    host.context.SetString("newvalue", "INST-AT17");
    host.Call("SyncTransTidoraIdToOut");
    EXPECT_EQ(host.Long("error"), 0);
    host.context.SetString("valuestartswith", "INST-BT");
    host.context.SetString("newvalue", "INST-BT4");
    host.Call("SyncTransTidoraIdToOut");
    host.Call("SyncSaveObject");
    Item item;
    ASSERT_TRUE(OutlookStore::Instance().Find(a, item));
    ASSERT_EQ(item.UserProperties.size(), 2u);
    EXPECT_EQ(item.UserProperties[0].Name, "Tidora1");
    EXPECT_EQ(item.UserProperties[0].Value, "INST-AT17");
    EXPECT_EQ(item.UserProperties[1].Name, "Tidora2");
    EXPECT_EQ(item.UserProperties[1].Value, "INST-BT4");

    host.Run(Fill(Script("finditem.tpl"), {a, "calfolder", "calfolder"}));
    host.Run("ups:=propget(object,\"UserProperties\")\nquit\n");
    host.Run(Fill(Script("userproperty.tpl"), {"2"}));
    EXPECT_EQ(host.Text("name"), "Tidora2");
    EXPECT_EQ(host.Text("value"), "INST-BT4");

    host.context.SetString("valuestartswith", "INST-AT");
    host.Call("SyncObjects1");
    EXPECT_EQ(host.Long("error"), 0);
    ASSERT_TRUE(OutlookStore::Instance().Find(a, item));
    ASSERT_EQ(item.UserProperties.size(), 1u);
    EXPECT_EQ(item.UserProperties[0].Value, "INST-BT4");

    // Delete moves the item to Deleted Items; the later item moves up; the find script
    // then reports it as lying in another folder.
    host.Run(Fill(Script("finditem.tpl"), {a, "calfolder", "calfolder"}));
    host.Call("SyncDeleteOutlook");
    EXPECT_EQ(OutlookStore::Instance().Count(CalendarFolder), 1u);
    EXPECT_EQ(OutlookStore::Instance().Count(DeletedItems), 1u);
    host.Call("SyncSynchronize1");
    host.Run(Fill(Script("appointmentitem.tpl"), {"1"}));
    host.Run(Fill(Script("itemstate.tpl"), {"calfolder"}));
    EXPECT_EQ(host.Text("entryid"), b);
    host.Run(Fill(Script("finditem.tpl"), {a, "calfolder", "calfolder"}));
    EXPECT_EQ(host.Long("error"), 0);
    EXPECT_EQ(host.Long("deleted"), 1);

    host.Run(Script("close.scr"));
    EXPECT_EQ(host.Long("outlook"), 0);
}

// Outlook behaviours the synchronisation relies on, one per row of the header.
TEST_F(StandIn, ModelsOutlookBehaviours)
{
    Open();
    // An item has no EntryID before its first Save; Save gives the clock's time.
    host.Run(Fill(Script("newitem.tpl"), {"taskfolder"}));
    host.Run(
        "error:=0\ntry\nx:=propget(object,\"EntryID\")\ncatch\nerror:=1\nendtry\n"
        "s:=propget(object,\"StartDate\")\nd:=propget(object,\"DueDate\")\nr:=propget(object,\"ReminderTime\")\n"
        "call invoke,object,\"Save\"\ny:=propget(object,\"EntryID\")\nm1:=propget(object,\"LastModificationTime\")\n"
        "call "
        "invoke,object,\"Save\"\nz:=propget(object,\"EntryID\")\nm2:=propget(object,\"LastModificationTime\")\nquit\n");
    EXPECT_EQ(host.Long("error"), 1);
    EXPECT_EQ(host.Text("s"), "01.01.4501 00:00:00");
    EXPECT_EQ(host.Text("d"), "01.01.4501 00:00:00");
    EXPECT_EQ(host.Text("r"), "01.01.4501 00:00:00");
    EXPECT_EQ(host.Text("y"), host.Text("z"));
    EXPECT_EQ(host.Text("m1"), "15.03.2023 12:00:00");
    EXPECT_EQ(host.Text("m2"), "15.03.2023 12:00:01");

    // Dates go in as texts or OLE dates; Start keeps the length; names in any case.
    host.Run(Fill(Script("newitem.tpl"), {"calfolder"}));
    host.Run("call propset,object,\"start\",\"01.02.2024 08:00:00\"\ncall propset,object,\"END\",45323.375\n"
             "call propset,object,\"Start\",\"01.02.2024 10:00:00\"\ne:=propget(object,\"End\")\n"
             "call propset,object,\"Duration\",45\ne2:=propget(object,\"End\")\nquit\n");
    EXPECT_EQ(host.Text("e"), "01.02.2024 11:00:00");
    EXPECT_EQ(host.Text("e2"), "01.02.2024 10:45:00");

    // The recurrence pattern: made by GetRecurrencePattern, ends by date or count, cleared.
    host.Run("p:=invoke(object,\"GetRecurrencePattern\")\nt:=propget(p,\"Recurrencetype\")\nm:=propget(p,"
             "\"DayOfWeekMask\")\n"
             "n1:=propget(p,\"NoEndDate\")\ncall propset,p,\"Occurrences\",7\nn2:=propget(p,\"NoEndDate\")\n"
             "pe:=propget(p,\"PatternEndDate\")\ncall propset,p,\"PatternEndDate\",\"31.12.2024 00:00:00\"\n"
             "o:=propget(p,\"Occurrences\")\nr:=propget(object,\"IsRecurring\")\ncall invoke,object,\"Save\"\n"
             "rs:=propget(object,\"RecurrenceState\")\ncall invoke,object,\"ClearRecurrencePattern\"\n"
             "r2:=propget(object,\"IsRecurring\")\nquit\n");
    EXPECT_EQ(host.Long("t"), 1);
    EXPECT_EQ(host.Long("m"), 16) << "1 February 2024 is a Thursday";
    EXPECT_EQ(host.Long("n1"), 1);
    EXPECT_EQ(host.Long("n2"), 0);
    EXPECT_EQ(host.Text("pe"), "01.01.4501 00:00:00");
    EXPECT_EQ(host.Long("o"), 0);
    EXPECT_EQ(host.Long("r"), 1);
    EXPECT_EQ(host.Long("rs"), 1);
    EXPECT_EQ(host.Long("r2"), 0);

    // GetItemFromId: not found has its own code; a wrong store id is another error.
    host.Run("t:=\"\"\ntry\no:=invoke(namespace,\"GetItemFromId\",\"00FF\",propget(calfolder,\"StoreID\"))\n"
             "catch\nt:=errortext()\nendtry\nu:=\"\"\ntry\no:=invoke(namespace,\"GetItemFromId\",y,\"0102\")\n"
             "catch\nu:=errortext()\nendtry\nquit\n");
    EXPECT_NE(host.Text("t").find("8004010F"), std::string::npos) << host.Text("t");
    EXPECT_EQ(host.Text("u").find("8004010F"), std::string::npos) << host.Text("u");
    EXPECT_FALSE(host.Text("u").empty());

    // A copy made inside Outlook carries the user properties; deleting twice removes.
    std::string a = NewAppointment("Copy me");
    host.context.SetString("valuestartswith", "IT");
    host.context.SetString("newvalue", "IT5");
    host.Run(Fill(Script("finditem.tpl"), {a, "calfolder", "calfolder"}));
    host.Call("SyncTransTidoraIdToOut");
    host.Call("SyncSaveObject");
    std::string copy = OutlookStore::Instance().Copy(a);
    Item item;
    ASSERT_TRUE(OutlookStore::Instance().Find(copy, item));
    EXPECT_EQ(item.UserProperties.at(0).Value, "IT5");
    host.Run(Fill(Script("finditem.tpl"), {copy, "calfolder", "calfolder"}));
    host.Call("SyncDeleteOutlook");
    host.Run(Fill(Script("finditem.tpl"), {copy, "calfolder", "calfolder"}));
    host.Call("SyncDeleteOutlook");
    EXPECT_FALSE(OutlookStore::Instance().Find(copy, item));
}

// The file: what was saved is there after reopening (also in a second process's view); a
// record cut short is dropped; a damaged record is refused with its line; compaction keeps
// the file small.
TEST_F(StandIn, JournalFileKeepsEverySaveAndRefusesDamage)
{
    std::string path = TempPath("outlook-store");
    std::remove(path.c_str());
    std::string error;
    OutlookStore& store = OutlookStore::Instance();
    ASSERT_EQ(store.Open(path, error), 0) << error;
    store.SetClock(45000.5, 2);
    Open();
    std::string a = NewAppointment("Line 1\r\nLine 2 with % and = , ~ \xE4");
    std::string b = NewAppointment("Second");
    host.Run(Fill(Script("finditem.tpl"), {b, "calfolder", "calfolder"}));
    host.Call("SyncDeleteOutlook");
    std::vector<Item> cal = store.Items(CalendarFolder), del = store.Items(DeletedItems);

    ASSERT_EQ(store.Open(path, error), 0) << error;
    EXPECT_EQ(store.Items(CalendarFolder), cal);
    EXPECT_EQ(store.Items(DeletedItems), del);
    EXPECT_DOUBLE_EQ(store.Now(), 45000.5 + 4 / 86400.0) << "the clock goes on after the last save";

    // A record cut short by a killed writer: dropped, the file is usable again.
    std::string text = ReadFile(path);
    WriteFile(path, text + "item id=00 folder=9 ki");
    ASSERT_EQ(store.Open(path, error), 0) << error;
    EXPECT_EQ(store.Items(CalendarFolder), cal);
    EXPECT_EQ(ReadFile(path), text);

    // One changed byte in a record: refused, naming the line; nothing is served from it.
    std::string damaged = text;
    size_t at = damaged.find("Second");
    damaged[at] = 'Z';
    WriteFile(path, damaged);
    EXPECT_NE(store.Open(path, error), 0);
    EXPECT_NE(error.find("line 4"), std::string::npos) << error;
    Host other;
    other.Run(Script("open.scr"));
    EXPECT_EQ(other.Long("error"), 1);
    for (const char* foreign : {"something else\n", "TIDORA OUTLOOK STAND-IN 2\n"}) {
        WriteFile(path, foreign);
        EXPECT_NE(store.Open(path, error), 0) << foreign;
        EXPECT_EQ(ReadFile(path), foreign) << "a foreign file is left as it is";
    }
    EXPECT_NE(error.find("not an Outlook stand-in store"), std::string::npos) << error;

    // Many saves of few items: the journal is compacted, the items stay.
    std::remove(path.c_str());
    ASSERT_EQ(store.Open(path, error), 0);
    Item item = NewItem(ItemKind::Task);
    ASSERT_EQ(store.Save(item, error), 0);
    for (int i = 0; i < 2000; ++i) {
        item.Props["Subject"].text = "round " + std::to_string(i);
        ASSERT_EQ(store.Save(item, error), 0) << error;
    }
    std::string journal = ReadFile(path);
    EXPECT_LT(std::count(journal.begin(), journal.end(), '\n'), 300);
    ASSERT_EQ(store.Open(path, error), 0);
    Item back;
    ASSERT_TRUE(store.Find(item.EntryID, back));
    EXPECT_EQ(back, item);
    Item fresh = NewItem(ItemKind::Task);
    ASSERT_EQ(store.Save(fresh, error), 0);
    EXPECT_NE(fresh.EntryID, item.EntryID) << "entry ids are not reused after compaction";
    store.Open("", error);
    std::remove(path.c_str());
}

// Faults: a failing Save stores nothing; a vanished item is "not found"; another failing
// call has its own text; the armed call ends the process, and the file holds every save
// that returned before it.
TEST_F(StandIn, FaultsAreInjected)
{
    Open();
    std::string a = NewAppointment("Kept");
    OutlookFaults::FailSave(1);
    host.Run(Fill(Script("newitem.tpl"), {"calfolder"}));
    host.Run("e:=0\ntry\ncall invoke,object,\"Save\"\ncatch\ne:=errortext()\nendtry\nquit\n");
    EXPECT_NE(host.Text("e"), "0");
    EXPECT_EQ(OutlookStore::Instance().Count(CalendarFolder), 1u);

    OutlookFaults::Vanish(a);
    host.Run(Fill(Script("finditem.tpl"), {a, "calfolder", "calfolder"}));
    EXPECT_EQ(host.Long("error"), 1);
    OutlookFaults::Clear();
    OutlookFaults::FailCall("GetItemFromId", 1);
    host.Run("t:=\"\"\ntry\no:=invoke(namespace,\"GetItemFromId\",\"" + a +
             "\")\ncatch\nt:=errortext()\nendtry\nquit\n");
    EXPECT_NE(host.Text("t").find("80004005"), std::string::npos) << host.Text("t");
    host.Run(Fill(Script("finditem.tpl"), {a, "calfolder", "calfolder"}));
    EXPECT_EQ(host.Long("error"), 0) << "armed once";

    std::string error;
    EXPECT_EQ(OutlookFaults::ArmFromText("save=2,vanish=AB,fail=Item:3,exit=1000", error), 0) << error;
    EXPECT_NE(OutlookFaults::ArmFromText("save=x", error), 0);
    OutlookFaults::Clear();

#ifndef _WIN32
    // (A child of its own: the death test forks it here.)
    std::string path = TempPath("outlook-killed");
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
            std::string e;
            OutlookStore::Instance().Open(path, e);
            Host child;
            child.Run(Script("open.scr"));
            OutlookFaults::ExitAt(60);
            for (int i = 0; i < 100; ++i)
                child.Run("o:=invoke(propget(calfolder,\"Items\"),\"Add\")\ncall propset,o,\"Subject\",\"n" +
                          std::to_string(i) + "\"\ncall invoke,o,\"Save\"\nquit\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(86), "");
    ASSERT_EQ(OutlookStore::Instance().Open(path, error), 0) << error;
    std::vector<Item> saved = OutlookStore::Instance().Items(CalendarFolder);
    ASSERT_FALSE(saved.empty());
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(saved[i].Props["Subject"].text, "n" + std::to_string(i));
    OutlookStore::Instance().Open("", error);
    std::remove(path.c_str());
#endif
}

}   // namespace
