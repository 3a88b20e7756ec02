// The synchronisation's script texts and procedures, run against a fake Outlook that records
// every automation call.
#include "FakeOutlook.h"
#include "ScriptTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A missing file gives an empty text and a failed test, so a later parse or run failure in the
// same test is only a consequence.
std::string Script(const std::string& name)
{
    return ReadTestData("script/outlook/" + name);
}

// Each test gets a new fake and a new host, so script variables, recorded calls and entry ids
// start over. Within one test all texts run in the same host and pass their data on through its
// variables: one script leaves object or items behind and the next works on it.
class OutlookScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The provider has to be set before the first text runs, because open.scr creates its
        // Outlook object through it.
        outlook = std::make_shared<FakeOutlook>();
        host.context.SetAutomation(outlook);
        // Many tests provoke script errors on purpose and read the outcome from the variable
        // error, so the printed messages are switched off.
        host.context.ErrorOutputoff(1);
        host.context.SetInteractive(0);
    }
    // Brings the host to the state most tests start from: Outlook, namespace and both folders held
    // in variables. It returns nothing because gtest's ASSERT macros need a void function.
    void Open()
    {
        ASSERT_EQ(host.Run(Script("open.scr")), 1);
        ASSERT_EQ(host.Long("error"), 0);
        // Drops the calls made by opening, so that a test sees only the calls of its own steps.
        outlook->calls.clear();
    }
    // The file is named after the procedure it defines, so one name gives both. Success is 0 here,
    // whereas host.Run answers 1 for a text that ran.
    int Proc(const std::string& name) { return host.Call(name, Script(name + ".scr")); }

    // Script objects point back to the fake without owning it. Members are destroyed in reverse
    // order, so the host and its variables go before this reference to the fake does.
    std::shared_ptr<FakeOutlook> outlook;
    ScriptHost host;
};

// Every text parses: the procedures and plain texts as they stand, the templates filled.
TEST_F(OutlookScripts, EveryTextParses)
{
    const char* files[] = {"SyncSerieFromTidora1.scr",
                           "SyncDeleteRecPattern.scr",
                           "SyncSerieFromOutlook.scr",
                           "open.scr",
                           "close.scr",
                           "write-appointment.scr",
                           "write-task.scr",
                           "conflict-task.scr",
                           "conflict-appointment.scr",
                           "SyncSynchronize1.scr",
                           "SyncSynchronize2.scr",
                           "SyncObjectOutlook1.scr",
                           "SyncTidoraFromOutlook1.scr",
                           "SyncTidoraFromOutlook2.scr",
                           "SyncGetAllDayEvent.scr",
                           "SyncGetEntryIdModified.scr",
                           "SyncTransTidoraIdToOut.scr",
                           "SyncObjects1.scr",
                           "SyncSaveObject.scr",
                           "SyncDeleteOutlook.scr",
                           "SyncDeleteObject.scr",
                           "SyncDeleteUpUps.scr",
                           "SyncDeleteObjectUpUps.scr",
                           "SyncDeleteObjectItems.scr",
                           "DeleteItemsObject.scr"};
    for (const char* f : files) {
        // A new error object for each file keeps the message tied to the file that failed. EXPECT
        // instead of ASSERT lets one run report every broken text.
        ScriptError e;
        EXPECT_NE(DBParser::Parse(Script(f), e), nullptr) << f << ": " << e.Text();
    }
    struct {
        const char* file;
        // The values stand in the order of the placeholders, so finditem.tpl takes the entry id
        // first and then the folder variable twice.
        std::vector<std::string> values;
    } templates[] = {
        {"finditem.tpl", {"00000000ABCD", "calfolder", "calfolder"}},
        {"newitem.tpl", {"taskfolder"}},
        {"userproperty.tpl", {"3"}},
        {"appointmentitem.tpl", {"1"}},
        {"taskitem.tpl", {"2"}},
        {"itemstate.tpl", {"calfolder"}},
        {"writeserie-kind0.tpl", {"3"}},
        {"writeserie-kind1.tpl", {"62"}},
        {"writeserie-kind2.tpl", {"2", "3"}},
        {"writeserie-kind3.tpl", {"1", "15"}},
        {"writeserie-kind4.tpl", {"1", "32", "5"}},
        {"writeserie-kind5.tpl", {"24", "12"}},
        {"writeserie-kind6.tpl", {"2", "2", "3"}},
        {"writeserie-start.tpl", {"03.05.2024"}},
        {"writeserie-end.tpl", {"31.12.2024"}},
        {"writeserie-occurrences.tpl", {"10"}},
        {"writeserie-times.tpl", {"03.05.2024 09:00:00", "03.05.2024 10:00:00"}},
        {"writeserie-duration.tpl", {"2880", "01.01.1601", "03.01.1601"}},
    };
    for (const auto& t : templates) {
        ScriptError e;
        // The recurrence templates are pieces that get joined into one text with a single quit at
        // the end, so that line is added here before parsing.
        std::string text = FillTemplate(Script(t.file), t.values) + "quit\n";
        EXPECT_NE(DBParser::Parse(text, e), nullptr) << t.file << ": " << e.Text();
    }
}

TEST_F(OutlookScripts, OpenAndCloseOutlook)
{
    ASSERT_EQ(host.Run(Script("open.scr")), 1);
    EXPECT_EQ(host.Long("error"), 0);
    // Comparing the whole list fixes the order and also proves that opening makes no further call.
    // 9 is the calendar and 13 the task folder.
    EXPECT_EQ(outlook->calls,
              (std::vector<std::string>{"createinstance(Outlook.Application)", "Application.GetNameSpace(\"MAPI\")",
                                        "NameSpace.GetDefaultFolder(9)", "NameSpace.GetDefaultFolder(13)"}));
    for (const char* v : {"outlook", "namespace", "calfolder", "taskfolder"})
        EXPECT_EQ(host.context.GetVariable(v)->GetKind(), AusdruckKind::Object) << v;
    // The count is 1 while automation is initialised and must be back at 0 after close.scr; a
    // higher value would mean an initialisation without its counterpart.
    EXPECT_EQ(outlook->initCount, 1);

    ASSERT_EQ(host.Run(Script("close.scr")), 1);
    // Closing puts the number 0 in place of each object, which drops the script's reference. The
    // variables items and object must read 0 too, although open.scr does not fill them.
    for (const char* v : {"items", "object", "calfolder", "taskfolder", "namespace", "outlook"})
        EXPECT_EQ(host.Long(v), 0) << v;
    EXPECT_EQ(outlook->initCount, 0);
    EXPECT_TRUE(host.io.errors.empty());
}

TEST_F(OutlookScripts, OpenFailureReleasesEverything)
{
    // The calendar is requested after the application and the namespace were obtained, so the
    // script has to give back objects it already holds.
    outlook->failCalendarFolder = true;
    // A failed opening does not make the run itself fail: Run still answers 1 and only the
    // variable error tells the caller.
    ASSERT_EQ(host.Run(Script("open.scr")), 1);
    EXPECT_EQ(host.Long("error"), 1);
    for (const char* v : {"outlook", "namespace", "calfolder", "taskfolder"})
        EXPECT_EQ(host.Long(v), 0) << v;
    EXPECT_EQ(outlook->initCount, 0) << "closecom ran";

    // Outlook missing altogether: createinstance fails, error stays 1.
    ScriptHost other;
    auto none = std::make_shared<FakeOutlook>();
    none->failCreate = true;
    // This host did not go through SetUp, so it needs its own provider and its own switch for
    // error output.
    other.context.SetAutomation(none);
    other.context.ErrorOutputoff(1);
    EXPECT_EQ(other.Run(Script("open.scr")), 1);
    EXPECT_EQ(other.Long("error"), 1);
    EXPECT_TRUE(other.io.errors.empty()) << "error output is off";
}

TEST_F(OutlookScripts, FolderWalkEndsAfterTheLastItem)
{
    outlook->AddItem(9, "Meeting");
    auto second = outlook->AddItem(9, "Weekly");
    // An all-day item lasting one day: 24 * 60 = 1440 minutes. The first item keeps the fake's
    // default, so the walk below must read 0 and then 1.
    second->props["AllDayEvent"] = AutomationValue::MakeBool(true);
    second->props["Duration"] = AutomationValue::MakeLong(1440);
    Open();
    // Prepares the walk: it leaves the number of items in itemcount, and the template below then
    // fetches them one at a time.
    ASSERT_EQ(Proc("SyncSynchronize1"), 0);
    EXPECT_EQ(host.Long("error"), 0);
    EXPECT_EQ(host.Long("itemcount"), 2);

    std::vector<std::string> starts;
    std::vector<long> allday;
    // Outlook's collections count from 1. With two items, index 1 and 2 succeed, index 3 sets
    // error to 1 and ends the loop, which is why error is still 1 afterwards.
    for (int index = 1;; ++index) {
        host.Run(FillTemplate(Script("appointmentitem.tpl"), {std::to_string(index)}));
        if (host.Long("error") != 0)
            break;
        // Each run of the template overwrites the same variables, so the values are copied out
        // before the next index.
        starts.push_back(host.Text("start"));
        allday.push_back(host.Long("alldayevent"));
        // Ends the test if error is never set; without this bound such a mistake would loop for
        // ever.
        ASSERT_LT(index, 10);
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"03.05.2024 09:00:00", "03.05.2024 09:00:00"}));
    EXPECT_EQ(allday, (std::vector<long>{0, 1}));
    EXPECT_EQ(host.Long("error"), 1);
    // The clean-up must leave 0 in recurrencepattern as well, whether or not an item of the walk
    // had a pattern.
    ASSERT_EQ(Proc("SyncDeleteObjectItems"), 0);
    EXPECT_EQ(host.Long("items"), 0);
    EXPECT_EQ(host.Long("object"), 0);
    EXPECT_EQ(host.Long("recurrencepattern"), 0);
}

TEST_F(OutlookScripts, TaskFolderWalk)
{
    outlook->AddItem(13, "Report");
    Open();
    ASSERT_EQ(Proc("SyncSynchronize2"), 0);
    EXPECT_EQ(host.Long("itemcount"), 1);
    host.Run(FillTemplate(Script("taskitem.tpl"), {"1"}));
    EXPECT_EQ(host.Long("error"), 0);
    // Outlook stores 01.01.4501 for a date that is not set, so this is a task without an end and
    // not a real date.
    EXPECT_EQ(host.Text("ende"), "01.01.4501 00:00:00");
    // The folder holds one task, so index 2 is the first beyond the end and must report an error.
    host.Run(FillTemplate(Script("taskitem.tpl"), {"2"}));
    EXPECT_EQ(host.Long("error"), 1);
    ASSERT_EQ(Proc("DeleteItemsObject"), 0);
    EXPECT_EQ(host.Long("items"), 0);
}

// Recurrence written into the item exactly as the procedure and the kind's lines say.
TEST_F(OutlookScripts, WriteSerieTwoWeeksOnMondayAndSunday)
{
    auto item = outlook->AddItem(9, "Jour fixe");
    Open();
    host.Run("object:=invoke(items,\"Item\",1)\nquit\n");   // items is not set yet: error expected
    host.Run("items:=propget(calfolder,\"Items\")\nobject:=invoke(items,\"Item\",1)\nquit\n");
    outlook->calls.clear();

    ASSERT_EQ(Proc("SyncSerieFromTidora1"), 0);
    // The order matters: the old recurrence is removed first, so that GetRecurrencePattern starts
    // a new one and no setting of an earlier series remains.
    EXPECT_EQ(outlook->calls, (std::vector<std::string>{"AppointmentItem.ClearRecurrencePattern()",
                                                        "AppointmentItem.GetRecurrencePattern()"}));
    // Interval 2 means every second week. The mask adds Outlook's day bits, Sunday 1 and Monday 2,
    // which gives 3.
    std::string text = FillTemplate(Script("writeserie-kind2.tpl"), {"2", "3"}) +
                       FillTemplate(Script("writeserie-start.tpl"), {"06.05.2024"}) +
                       FillTemplate(Script("writeserie-occurrences.tpl"), {"10"}) +
                       FillTemplate(Script("writeserie-times.tpl"), {"06.05.2024 09:00:00", "06.05.2024 10:00:00"}) +
                       "quit\n";
    outlook->calls.clear();
    ASSERT_EQ(host.Run(text), 1);
    // Outlook wants the recurrence type set before the other members of a pattern, so this has to
    // be the first call.
    EXPECT_EQ(outlook->calls.front(), "RecurrencePattern.put RecurrenceType(1)");
    // One call for the type and one for each of the six filled values: interval, mask, start date,
    // occurrences, start time and end time.
    EXPECT_EQ(outlook->calls.size(), 7u);
    auto pattern = outlook->Pattern(item);
    EXPECT_EQ(pattern->props["Interval"].l, 2);
    EXPECT_EQ(pattern->props["DayOfWeekMask"].l, 3);
    EXPECT_EQ(pattern->props["Occurrences"].l, 10);
    EXPECT_EQ(pattern->props["PatternStartDate"].text, "06.05.2024");
    EXPECT_EQ(pattern->props["EndTime"].text, "06.05.2024 10:00:00");
    // The pattern stays in a variable between the procedure and the filled text, and is released
    // here in its own step.
    ASSERT_EQ(Proc("SyncDeleteRecPattern"), 0);
    EXPECT_EQ(host.Long("recurrencepattern"), 0);
}

TEST_F(OutlookScripts, ReadSerieLeavesTheTenVariables)
{
    auto item = outlook->AddItem(9, "Last Friday");
    item->props["IsRecurring"] = AutomationValue::MakeBool(true);
    // The fake keeps one pattern for each item, so what is set on it here is what the script later
    // reads from the item.
    auto pattern = outlook->Pattern(item);
    // Type 3 is monthly by weekday. Mask 32 is Friday in the series 1, 2, 4, 8, 16, 32 from
    // Sunday, and instance 5 means the last one in the month.
    pattern->props["RecurrenceType"] = AutomationValue::MakeLong(3);
    pattern->props["DayOfWeekMask"] = AutomationValue::MakeLong(32);
    pattern->props["Instance"] = AutomationValue::MakeLong(5);
    // OLE dates count days: 45292 is 01.01.2024, and 123 days later is 45415, 03.05.2024, which
    // the script must return as text.
    pattern->props["PatternStartDate"] = AutomationValue::MakeDate(45415);
    Open();
    host.Run("items:=propget(calfolder,\"Items\")\nquit\n");
    // The template also leaves the item in object, which the procedure that reads the series works
    // on.
    host.Run(FillTemplate(Script("appointmentitem.tpl"), {"1"}));
    ASSERT_EQ(host.Long("error"), 0);
    EXPECT_EQ(host.Long("isrecurring"), 1);
    ASSERT_EQ(Proc("SyncSerieFromOutlook"), 0);
    // A variable that was never set comes back as null, so this catches a member the procedure
    // forgot, whatever its value.
    for (const char* v : {"recurrencetype", "dayofweekmask", "interval", "dayofmonth", "instance", "monthofyear",
                          "noenddate", "patternstart", "patternend", "occurrences"})
        EXPECT_NE(host.context.GetVariable(v), nullptr) << v;
    EXPECT_EQ(host.Long("recurrencetype"), 3);   // read through "Recurrencetype": names ignore case
    EXPECT_EQ(host.Long("dayofweekmask"), 32);
    EXPECT_EQ(host.Long("instance"), 5);
    // The test sets no end on the pattern, so the flag is 1 and the end date below is Outlook's
    // value for no date.
    EXPECT_EQ(host.Long("noenddate"), 1);
    EXPECT_EQ(host.Text("patternstart"), "03.05.2024 00:00:00");
    EXPECT_EQ(host.Text("patternend"), "01.01.4501 00:00:00");
}

TEST_F(OutlookScripts, ReferencePropertyIsAddedOnceUnderTheNextNumber)
{
    auto item = outlook->AddItem(9, "Shared");
    // Three properties that are not ours: one with another name and two with the Tidora name but
    // values of other installations. Number 2 is left free on purpose.
    outlook->AddUserProperty(item, "Category", "blue");
    outlook->AddUserProperty(item, "Tidora1", "OTHERINSTT5");
    outlook->AddUserProperty(item, "Tidora3", "THIRDT8");
    Open();
    host.Run("items:=propget(calfolder,\"Items\")\nobject:=invoke(items,\"Item\",1)\nquit\n");
    // The procedure takes its input from variables. Its own property is recognised by how the
    // value starts, not by the number in the name.
    host.context.SetString("valuestartswith", "OURST");
    host.context.SetString("newvalue", "OURST42");

    ASSERT_EQ(Proc("SyncTransTidoraIdToOut"), 0);
    EXPECT_EQ(host.Long("error"), 0);
    // The highest number found is 3, so the new property becomes Tidora4; the gap at 2 is not
    // filled.
    EXPECT_EQ(host.Long("maxtidoraindex"), 3);
    // A reference to the fake's own list, so additions and removals by later scripts show up in it
    // without fetching it again.
    auto& props = outlook->UserProperties(item);
    ASSERT_EQ(props.size(), 4u);
    EXPECT_EQ(props[3]->props["Name"].text, "Tidora4");
    EXPECT_EQ(props[3]->props["Value"].text, "OURST42");
    EXPECT_EQ(host.Long("up"), 0);
    EXPECT_EQ(host.Long("ups"), 0);

    // Again: the own property is found and rewritten, nothing is added.
    host.context.SetString("newvalue", "OURST43");
    // The stored value OURST42 starts with OURST, so this run finds Tidora4 and only replaces its
    // value.
    ASSERT_EQ(Proc("SyncTransTidoraIdToOut"), 0);
    EXPECT_EQ(props.size(), 4u);
    EXPECT_EQ(props[3]->props["Value"].text, "OURST43");
    // The recorded calls were not cleared since Open, so the count of 1 covers both runs.
    EXPECT_EQ(std::count(outlook->calls.begin(), outlook->calls.end(), "UserProperties.Add(\"Tidora4\",1)"), 1);

    // The user property walk of the run reads every property by index.
    host.Run("ups:=propget(object,\"UserProperties\")\nquit\n");
    std::vector<std::string> names;
    for (int i = 1;; ++i) {
        host.Run(FillTemplate(Script("userproperty.tpl"), {std::to_string(i)}));
        if (host.Long("error") != 0)
            break;
        names.push_back(host.Text("name") + "=" + host.Text("value"));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Category=blue", "Tidora1=OTHERINSTT5", "Tidora3=THIRDT8", "Tidora4=OURST43"}));

    // Detaching removes only this installation's property and saves the item.
    int saves = outlook->saves;
    ASSERT_EQ(Proc("SyncObjects1"), 0);
    EXPECT_EQ(host.Long("error"), 0);
    // Only OURST43 starts with the searched text, so Tidora4 goes and the three foreign properties
    // keep their order.
    ASSERT_EQ(props.size(), 3u);
    EXPECT_EQ(props[2]->props["Name"].text, "Tidora3");
    EXPECT_EQ(outlook->saves, saves + 1);
    ASSERT_EQ(Proc("SyncDeleteObjectUpUps"), 0);
    EXPECT_EQ(host.Long("object"), 0);
}

TEST_F(OutlookScripts, ItemWithoutUserPropertiesGetsItsFirst)
{
    auto item = outlook->AddItem(13, "Task");
    Open();
    host.Run("items:=propget(taskfolder,\"Items\")\nobject:=invoke(items,\"Item\",1)\nquit\n");
    host.context.SetString("valuestartswith", "IDT");
    host.context.SetString("newvalue", "IDT7");
    // With no numbered property on the item the highest number is 0, so the first one is Tidora1.
    // The task folder uses the same procedure as the calendar.
    ASSERT_EQ(Proc("SyncTransTidoraIdToOut"), 0);
    ASSERT_EQ(outlook->UserProperties(item).size(), 1u);
    EXPECT_EQ(outlook->UserProperties(item)[0]->props["Name"].text, "Tidora1");
    ASSERT_EQ(Proc("SyncObjectOutlook1"), 0);
    EXPECT_EQ(host.Long("error"), 0);
    EXPECT_EQ(host.Long("recurrencestate"), 0);
}

TEST_F(OutlookScripts, FindItemAndItemStateTellTheFolder)
{
    auto item = outlook->AddItem(9, "Moved later");
    Open();
    // The fake numbers entry ids in the order of creation, so the first item is ENTRY1. The item
    // is still in the folder named, hence deleted is 0.
    host.Run(FillTemplate(Script("finditem.tpl"), {"ENTRY1", "calfolder", "calfolder"}));
    EXPECT_EQ(host.Long("error"), 0);
    EXPECT_EQ(host.Long("deleted"), 0);
    host.Run(FillTemplate(Script("itemstate.tpl"), {"calfolder"}));
    EXPECT_EQ(host.Text("entryid"), "ENTRY1");
    // A full date and time has 19 characters: ten for dd.mm.yyyy, one blank and eight for
    // hh:mm:ss.
    EXPECT_EQ(host.Text("lastmodified").size(), 19u);
    EXPECT_EQ(host.Long("deleted"), 0);

    // The item moves to the task folder (as into Outlook's deleted items).
    outlook->Items(13).push_back(item);
    outlook->Items(9).clear();
    host.Run(FillTemplate(Script("finditem.tpl"), {"ENTRY1", "calfolder", "calfolder"}));
    EXPECT_EQ(host.Long("error"), 0);
    EXPECT_EQ(host.Long("deleted"), 1);

    // An entry id that Outlook does not know: error stays 1.
    host.Run(FillTemplate(Script("finditem.tpl"), {"NOSUCH", "calfolder", "calfolder"}));
    EXPECT_EQ(host.Long("error"), 1);

    host.Run(FillTemplate(Script("newitem.tpl"), {"calfolder"}));
    EXPECT_EQ(host.Long("error"), 0);
    // The calendar was emptied above, so the new item is the only one in it.
    EXPECT_EQ(outlook->Items(9).size(), 1u);
    ASSERT_EQ(Proc("SyncGetEntryIdModified"), 0);
    // The second item created gets the second id; the search for NOSUCH used up no number.
    EXPECT_EQ(host.Text("entryid"), "ENTRY2");
    ASSERT_EQ(Proc("SyncDeleteOutlook"), 0);
    EXPECT_TRUE(outlook->Items(9).empty());
    // Deleting the item in Outlook does not clear the script's variable; the reference is given up
    // separately here.
    ASSERT_EQ(Proc("SyncDeleteObject"), 0);
    EXPECT_EQ(host.Long("object"), 0);
}

TEST_F(OutlookScripts, WriteAndReadItemFields)
{
    outlook->AddItem(9, "old");
    Open();
    host.Run("items:=propget(calfolder,\"Items\")\nobject:=invoke(items,\"Item\",1)\nquit\n");
    // User texts travel in variables, so quotes and line ends need no escaping.
    const std::string body = "Bring \"the\" files\r\nquit\r\ncall run,\"x\"";
    host.context.SetString("newbody", body.c_str());
    host.context.SetString("newsubject", "Budget \"2025\"");
    int saves = outlook->saves;
    ASSERT_EQ(host.Run(Script("write-appointment.scr")), 1);
    EXPECT_EQ(outlook->saves, saves + 1);
    auto item = outlook->Items(9)[0];
    EXPECT_EQ(item->props["Body"].text, body);
    EXPECT_EQ(item->props["Subject"].text, "Budget \"2025\"");
    // The test passes no reminder, so the 780 minutes (13 hours) come from the script itself.
    EXPECT_EQ(item->props["ReminderMinutesBeforeStart"].l, 780);
    // Save has to come last, since a field written after it would not be stored with the item.
    EXPECT_EQ(outlook->calls.back(), "AppointmentItem.Save()");

    ASSERT_EQ(Proc("SyncTidoraFromOutlook1"), 0);
    EXPECT_EQ(host.Text("body"), body);
    EXPECT_EQ(host.Text("start"), "03.05.2024 09:00:00");
    EXPECT_EQ(host.Long("isrecurring"), 0);
    EXPECT_EQ(host.Long("reminderminutes"), 780);
    EXPECT_EQ(host.Long("responsestatus"), 5);
    ASSERT_EQ(Proc("SyncGetAllDayEvent"), 0);
    EXPECT_EQ(host.Long("duration"), 60);
    ASSERT_EQ(Proc("SyncSaveObject"), 0);
    // Two saves in all, one by write-appointment.scr and one by SyncSaveObject, so the reading
    // procedures in between saved nothing.
    EXPECT_EQ(outlook->saves, saves + 2);
    host.Run(Script("conflict-appointment.scr"));
    EXPECT_EQ(host.Text("ende"), "03.05.2024 10:30:00");
    EXPECT_EQ(host.Text("subject"), "Budget \"2025\"");
}

TEST_F(OutlookScripts, TaskFieldsBothWays)
{
    outlook->AddItem(13, "Report");
    Open();
    host.Run("items:=propget(taskfolder,\"Items\")\nobject:=invoke(items,\"Item\",1)\nquit\n");
    host.context.SetString("newbody", "Notes");
    host.context.SetString("newsubject", "Quarterly report");
    ASSERT_EQ(host.Run(Script("write-task.scr")), 1);
    ASSERT_EQ(Proc("SyncTidoraFromOutlook2"), 0);
    EXPECT_EQ(host.Text("subject"), "Quarterly report");
    EXPECT_EQ(host.Long("responsestatus"), 2);
    EXPECT_EQ(host.Long("importance"), 0);
    EXPECT_EQ(host.Long("complete"), 0);
    // Writing the subject and body leaves the start unset, so it reads as Outlook's value for no
    // date.
    EXPECT_EQ(host.Text("start"), "01.01.4501 00:00:00");
    host.Run(Script("conflict-task.scr"));
    EXPECT_EQ(host.Text("subject"), "Quarterly report");
    // Must succeed even though this test never opened a user property list.
    ASSERT_EQ(Proc("SyncDeleteUpUps"), 0);
}

// A procedure text that fails to define leaves the procedure missing; the call reports it.
TEST_F(OutlookScripts, UndefinableProcedureIsReported)
{
    // The assignment has no right-hand side, so the procedure cannot be parsed. The last error is
    // then the missing function, because the call comes after the failed definition.
    EXPECT_NE(host.Call("SyncBroken", "procedure SyncBroken\nx:=\nendprocedure\nquit\n"), 0);
    EXPECT_FALSE(host.context.HasProcedure("SyncBroken"));
    EXPECT_EQ(host.context.GetLastError().code, SE_NO_FUNCTION);
}

}   // namespace
