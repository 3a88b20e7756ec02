// Runs of the Outlook synchronisation between the calendar engine on a real data folder and
// our Outlook stand-in: both directions, the field maps, changes, conflicts, deletions,
// faults and runs that end in the middle.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "KalDataFolder.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "OutlookAutomation.h"
#include "OutlookStore.h"
#include "OutlookSync.h"

namespace outlook {
void PrintTo(const Item& item, std::ostream* os)
{
    *os << OutlookStore::ItemRecord(item);
}
}   // namespace outlook

namespace {

namespace fs = std::filesystem;
using outlook::Item;
using outlook::ItemKind;
using outlook::OutlookFaults;
using outlook::OutlookStore;
using outlook::PropValue;

// The time becomes a fraction of a day: 9:00 is 540 / 1440 = 0.375. The tests compare dates read
// from items with the results of this function.
double Ole(const XDatum& d, int hour = 0, int minute = 0)
{
    return double(d.GetValue()) + 2.0 + (hour * 60 + minute) / 1440.0;   // day 1 is 2 January 1900, OLE day 3
}

// A time value is one more than the milliseconds since midnight, so 1 comes off before dividing by
// the 86400000 milliseconds of a day. Milliseconds are cut first, leaving whole seconds.
double OleNow()
{
    XDateTime now;
    now.SetCurrent();
    now.CutMS();
    return Ole(now.GetDatum()) + (now.GetTime().GetValue() - 1) / 86400000.0;
}

// A conflict answer given in advance, and what was asked.
class AnsweringSync : public OutlookSync {
public:
    using OutlookSync::OutlookSync;
    // Called for a conflict under option 3. The tests use 0 for the calendar side, 1 for the
    // Outlook side, 2 to leave both and 3 to end the run.
    int ResolveConflict(OmbraObject*, KalObjectType kind) override
    {
        asked.push_back(kind);
        return answer;
    }
    int answer = 0;
    std::vector<int> asked;
};

// Holds both sides for one test. The members lastLog and asked describe the latest run, so the
// next RunSync replaces them. Some tests call TearDown and SetUp again in the middle to start a
// new case from nothing.
class OutlookSyncRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        // The clock value separates processes that run at the same time, and the counter separates
        // repeated SetUp calls within one process.
        dir = fs::temp_directory_path() /
              ("tidora_outlook_" + std::to_string(now % 1000000007) + "_" + std::to_string(counter++));
        fs::remove_all(dir);
        // The data folder is opened before the store, whose file lies in the same directory.
        ASSERT_EQ(data.Open(dir.string()), "");
        kal = data.ImportKal();
        OutlookFaults::Clear();
        std::string error;
        ASSERT_EQ(OutlookStore::Instance().Open((dir / "outlook.txt").string(), error), 0) << error;
        OutlookStore::Instance().SetClock(OleNow(), 1);   // from now on, a second per save
    }
    // The store outlives the fixture, so it must let go of its file before the directory is
    // removed; armed faults are cleared so that none reaches the next test.
    void TearDown() override
    {
        OutlookFaults::Clear();
        std::string error;
        OutlookStore::Instance().Open("", error);
        data.Close();
        fs::remove_all(dir);
    }

    // One run as the calendar window makes it; the error text. The log is kept in lastLog.
    std::string RunSync(OutlookSyncOptions options = OutlookSyncOptions(), int answer = 0)
    {
        // Each run gets a new sync object, so what one run knows of an earlier one must come from
        // the data folder or the store.
        AnsweringSync sync(&data.Engine(), kal, outlook::CreateOutlookAutomationProvider());
        // Overwrites whatever the caller put there, so tests need not fill in the calendar.
        options.kalId = kal;
        sync.Options() = options;
        sync.SetRefPrefix(OutlookSync::RefPrefix(0));
        sync.answer = answer;
        std::string error = sync.Run().GetS();
        lastLog = sync.GetLog();
        // Copied out because sync ends with this function.
        asked = sync.asked;
        return error;
    }

    // Saves an appointment and gives its id. This engine's SaveObject answers 0 for success,
    // unlike the import engine in memory, which answers 1.
    int32_t Appointment(const char* text, XDatum date, XTime from, XTime to)
    {
        auto t = data.Engine().CreateTermin();
        t->SetText(String(text));
        t->SetDatum(date);
        t->SetVon(from);
        t->SetBis(to);
        EXPECT_EQ(data.Engine().SaveObject(t.get()), 0);
        return t->GetId();
    }
    // Loads a new copy on each call and gives null when the id no longer exists. Edits to the copy
    // count once it has been saved.
    std::unique_ptr<OmbraObject> Object(int32_t id, int32_t* kind = nullptr)
    {
        return data.Engine().GetObjectById(id, kind);
    }
    // The ids of every object of the calendar data.
    std::vector<int32_t> ObjectIds()
    {
        std::vector<int32_t> ids;
        // The ids come grouped by table, not in order of creation, so index 0 is a known object
        // just when there is a single one.
        for (long table : {KalTable::Appointment, KalTable::Event, KalTable::Task}) {
            KalTransaction tx(1);
            KalSelect sel(data.GetFileSet(), table, nullptr);
            for (long i = 0; i < sel.Count(); ++i) {
                KalRow r = sel.Row(i);
                // Empty rows and rows still marked as new are no stored objects and are passed
                // over.
                if (r && !r.IsNew())
                    ids.push_back(r.Long(KalObjectField::Id));
            }
            tx.Commit();
        }
        return ids;
    }
    // The item is taken by reference because saving gives a new item its EntryID, by which the
    // tests find it again after a run.
    std::string Saved(Item& item)
    {
        std::string error;
        EXPECT_EQ(OutlookStore::Instance().Save(item, error), 0) << error;
        return item.EntryID;
    }
    // Calendar items come first, then tasks. Items moved to Deleted Items are not in the list,
    // though Find still reaches them by EntryID.
    std::vector<Item> All()
    {
        auto a = OutlookStore::Instance().Items(outlook::CalendarFolder);
        auto t = OutlookStore::Instance().Items(outlook::TasksFolder);
        a.insert(a.end(), t.begin(), t.end());
        return a;
    }
    // The object an item names through this installation's property (0 for none).
    int32_t Named(const Item& item)
    {
        // The property value starts with the calendar's unique id, a T and the object id: with
        // unique id "ABC", "ABCT1001" names object 1001. A property written for another unique id
        // does not match and is passed over.
        std::string start = std::string(data.Engine().GetKalUniqueId().GetS()) + "T";
        for (const auto& u : item.UserProperties)
            if (u.Name.rfind("Tidora", 0) == 0 && u.Value.rfind(start, 0) == 0)
                return std::atoi(u.Value.c_str() + start.size());
        return 0;
    }
    // Every object has exactly one item and every item exactly one object, and a further run
    // writes nothing on either side.
    void ExpectConverged(OutlookSyncOptions options = OutlookSyncOptions())
    {
        // Items that name no object are all counted under key 0.
        std::map<int32_t, int> perObject;
        for (const Item& item : All())
            ++perObject[Named(item)];
        std::vector<int32_t> ids = ObjectIds();
        EXPECT_EQ(perObject.count(0), 0u) << "an item without object";
        // Reading with [] adds a missing id with count 0, so an object without an item fails here.
        for (int32_t id : ids)
            EXPECT_EQ(perObject[id], 1) << "object " << id;
        // The loop above has put every object id into the map, so a larger map means that some
        // item names an object that is gone.
        EXPECT_EQ(perObject.size(), ids.size());
        std::vector<Item> before = All();
        // The sequence number goes up when an object is changed, so it betrays a write that leaves
        // the visible fields as they were.
        std::map<int32_t, int32_t> seq;
        for (int32_t id : ids)
            seq[id] = Object(id)->GetSeqNoChange();
        // This run replaces lastLog and asked, so a test must look at those before it calls
        // ExpectConverged.
        EXPECT_EQ(RunSync(options), "");
        EXPECT_EQ(All(), before) << "a further run changed Outlook";
        EXPECT_EQ(ObjectIds(), ids);
        for (int32_t id : ids)
            EXPECT_EQ(Object(id)->GetSeqNoChange(), seq[id]) << "a further run changed object " << id;
    }

    fs::path dir;
    KalDataFolder data;
    int32_t kal = 0;
    std::string lastLog;
    std::vector<int> asked;
};

// Builds an unsaved appointment item from OLE dates, as Ole gives them; it has no usable EntryID
// until Saved has stored it.
Item Appt(const std::string& subject, double start, double end)
{
    Item item = outlook::NewItem(ItemKind::Appointment);
    item.Props["Subject"].text = subject;
    item.Props["Start"].d = start;
    item.Props["End"].d = end;
    return item;
}

// Four objects and three items start out unlinked. One run must give each a partner, so both sides
// end with seven.
TEST_F(OutlookSyncRun, FirstRunCarriesEverythingBothWaysAndASecondWritesNothing)
{
    const XDatum may3(3, 5, 2024);
    int32_t a = Appointment("Dentist", may3, XTime(9, 0), XTime(10, 30));
    {
        auto o = Object(a);
        o->GetErinnerung().SetValid(1);
        o->GetErinnerung().SetTyp(0);
        // Mode 0 counts in minutes, so this reminder comes 90 minutes before the start.
        o->GetErinnerung().SetMode(0);
        o->GetErinnerung().SetParam(90);
        o->SetNotiz("Bring the card");
        ASSERT_EQ(data.Engine().SaveObject(o.get()), 0);
    }
    auto e = data.Engine().CreateEreignis();
    e->SetText(String("Fair"));
    e->SetVon(may3);
    e->SetBis(may3 + 1);
    ASSERT_EQ(data.Engine().SaveObject(e.get()), 0);
    auto t = data.Engine().CreateAufgabe();
    t->SetText(String("Taxes"));
    t->SetPrioritaet(3);
    t->SetVon(XDatum());
    t->SetBis(XDatum());
    ASSERT_EQ(data.Engine().SaveObject(t.get()), 0);
    auto t2 = data.Engine().CreateAufgabe();
    t2->SetText(String("Due only"));
    // The task has a due date but no start, which brings the log entry about tasks with one date.
    t2->SetVon(XDatum());
    t2->SetBis(may3 + 3);
    ASSERT_EQ(data.Engine().SaveObject(t2.get()), 0);

    // Runs from 22:00 to 2:00 the next day. A calendar appointment has one date, so this one
    // cannot be carried over whole and is logged.
    Item x = Appt("From Outlook", Ole(may3, 22), Ole(may3 + 1, 2));   // Monday? 3 May 2024 is a Friday
    x.Props["ReminderSet"].l = 1;
    // 2880 minutes are 2 * 1440, so the calendar side should show 2 in mode 2, days.
    x.Props["ReminderMinutesBeforeStart"].l = 2880;
    x.Props["Location"].text = "Room 4";
    x.Props["Body"].text = "Agenda";
    Saved(x);
    // The end of an all-day item is the midnight after its last day: this one covers 3 and 4 May.
    Item y = Appt("Holiday", Ole(may3), Ole(may3 + 2));
    y.Props["AllDayEvent"].l = 1;
    Saved(y);
    Item z = outlook::NewItem(ItemKind::Task);
    z.Props["Subject"].text = "Report";
    z.Props["DueDate"].d = Ole(may3 + 7);
    z.Props["Importance"].l = 2;
    Saved(z);

    ASSERT_EQ(RunSync(), "") << lastLog;
    EXPECT_NE(lastLog.find("Appointment 'From Outlook' at the 03.05.2024 22:00:00 lasts longer than one day."),
              std::string::npos)
        << lastLog;
    EXPECT_NE(lastLog.find("Outlook doesn't support tasks with only a start or end-date."), std::string::npos)
        << lastLog;
    ASSERT_EQ(All().size(), 7u);
    ASSERT_EQ(ObjectIds().size(), 7u);

    std::map<int32_t, Item> byObject;
    for (const Item& item : All())
        byObject[Named(item)] = item;
    Item& ia = byObject[a];
    EXPECT_EQ(ia.Props["Subject"].text, "Dentist");
    EXPECT_EQ(ia.Props["Body"].text, "Bring the card");
    EXPECT_DOUBLE_EQ(ia.Props["Start"].d, Ole(may3, 9));
    EXPECT_DOUBLE_EQ(ia.Props["End"].d, Ole(may3, 10, 30));
    EXPECT_EQ(ia.Props["ReminderSet"].l, 1);
    EXPECT_EQ(ia.Props["ReminderMinutesBeforeStart"].l, 90);
    Item& ie = byObject[e->GetId()];
    EXPECT_EQ(ie.Props["AllDayEvent"].l, 1);
    EXPECT_DOUBLE_EQ(ie.Props["Start"].d, Ole(may3));
    // The object's last day is 4 May and counts in full, so the item ends at midnight on 5 May,
    // one day further.
    EXPECT_DOUBLE_EQ(ie.Props["End"].d, Ole(may3 + 2));
    Item& it = byObject[t->GetId()];
    // Priority 3 lies on the low side and becomes Importance 0; the test TaskFields goes through
    // the whole map.
    EXPECT_EQ(it.Props["Importance"].l, 0);
    EXPECT_EQ(it.Props["StartDate"].d, outlook::NoDate);
    EXPECT_EQ(it.Props["DueDate"].d, outlook::NoDate);

    int32_t kind = 0;
    // Finds the object that was made from x. If some item names no object, id 0 is asked for
    // instead, which the check below then reports.
    auto ox = Object(byObject.count(0) ? 0 : [&] {
        for (auto& [id, item] : byObject)
            if (item.EntryID == x.EntryID)
                return id;
        return 0;
    }(), &kind);
    ASSERT_TRUE(ox);
    ASSERT_EQ(kind, KalObjectTermin);
    auto* tx = static_cast<OmbraTermin*>(ox.get());
    EXPECT_STREQ(tx->GetText().GetS(), "From Outlook");
    EXPECT_EQ(tx->GetDatum(), may3);
    EXPECT_EQ(tx->GetVon(), XTime(22, 0));
    EXPECT_EQ(tx->GetBis().GetValue(), XTime(22, 0).GetValue() + 1) << "one millisecond after the start";
    // The location goes into the note below a heading, behind the item's own text.
    EXPECT_STREQ(ox->GetNotiz(), "Agenda\r\n--Further Outlook Information--\r\nPlace: Room 4");
    EXPECT_EQ(ox->GetErinnerung().GetValid(), 1);
    EXPECT_EQ(ox->GetErinnerung().GetMode(), 2);
    EXPECT_EQ(ox->GetErinnerung().GetParam(), 2);
    EXPECT_TRUE(ox->GetIdList().IsIdIn(kal));

    for (auto& [id, item] : byObject) {
        if (item.EntryID == y.EntryID) {
            auto oy = Object(id, &kind);
            ASSERT_EQ(kind, KalObjectEreignis);
            EXPECT_EQ(static_cast<OmbraEreignis*>(oy.get())->GetVon(), may3);
            EXPECT_EQ(static_cast<OmbraEreignis*>(oy.get())->GetBis(), may3 + 1);
        }
        if (item.EntryID == z.EntryID) {
            auto oz = Object(id, &kind);
            ASSERT_EQ(kind, KalObjectAufgabe);
            EXPECT_EQ(static_cast<OmbraAufgabe*>(oz.get())->GetBis(), may3 + 7);
            EXPECT_FALSE(static_cast<OmbraAufgabe*>(oz.get())->GetVon().IsValid());
            // High importance, 2, arrives as priority 10.
            EXPECT_EQ(static_cast<OmbraAufgabe*>(oz.get())->GetPrioritaet(), 10);
        }
    }
    ExpectConverged();
    // The note's section does not grow when the object goes back to Outlook.
    auto again = Object(ox->GetId());
    // Changing the title makes the next run write the object, with its extended note, back to the
    // item.
    static_cast<OmbraTermin*>(again.get())->SetText(String("From Outlook, changed"));
    ASSERT_EQ(data.Engine().SaveObject(again.get()), 0);
    ASSERT_EQ(RunSync(), "");
    Item back;
    ASSERT_TRUE(OutlookStore::Instance().Find(x.EntryID, back));
    EXPECT_EQ(back.Props["Subject"].text, "From Outlook, changed");
    // The heading and the place are cut off on the way back; the line break before them stays with
    // the text.
    EXPECT_EQ(back.Props["Body"].text, "Agenda\r\n");
    ExpectConverged();
}

// Walks one linked pair through edits on one side, edits on both, equal stamps and deletions. The
// steps build on each other, so their order matters.
TEST_F(OutlookSyncRun, ChangesConflictsAndDeletions)
{
    const XDatum day(10, 6, 2024);
    int32_t a = Appointment("Planning", day, XTime(14, 0), XTime(15, 0));
    ASSERT_EQ(RunSync(), "");
    // The lambdas below hold this variable by reference; when the object later moves to a new
    // item, assigning the new id turns them all to that item.
    std::string entry = All().at(0).EntryID;
    auto editItem = [&](const std::string& subject) {
        Item item;
        ASSERT_TRUE(OutlookStore::Instance().Find(entry, item));
        item.Props["Subject"].text = subject;
        Saved(item);
    };
    // Saved through the engine, as a user's edit would be, so that the object's stamps move along
    // with the text.
    auto editObject = [&](const char* text) {
        auto o = Object(a);
        static_cast<OmbraTermin*>(o.get())->SetText(String(text));
        ASSERT_EQ(data.Engine().SaveObject(o.get()), 0);
    };
    auto text = [&] { return std::string(static_cast<OmbraTermin*>(Object(a).get())->GetText().GetS()); };
    auto subject = [&] {
        Item item;
        OutlookStore::Instance().Find(entry, item);
        return item.Props["Subject"].text;
    };

    // One side changed: it wins whatever the option.
    editItem("Planning (Outlook)");
    ASSERT_EQ(RunSync(), "");
    EXPECT_EQ(text(), "Planning (Outlook)");
    editObject("Planning (calendar)");
    ASSERT_EQ(RunSync(), "");
    EXPECT_EQ(subject(), "Planning (calendar)");
    ExpectConverged();

    // Both changed: the option decides. The item's save is the later one: option 0 gives
    // the Outlook side.
    struct {
        // Option 0 takes the later change, 1 the Outlook side, 2 the calendar side, 3 asks and 4
        // leaves both. The answer matters for option 3 alone.
        int option, answer;
        const char* text;
        const char* subject;
    } cases[] = {
        {0, 0, "o0", "o0"}, {1, 0, "o1", "o1"}, {2, 0, "c2", "c2"},
        {3, 0, "c3", "c3"}, {3, 1, "o3", "o3"}, {4, 0, "c4", "o4"},
    };
    for (const auto& c : cases) {
        // The trace shows option and answer as two digits: 31 is option 3 answered with 1.
        SCOPED_TRACE(c.option * 10 + c.answer);
        // Each case writes its own texts, c3 in the calendar and o3 in Outlook for option 3, so a
        // value left from an earlier case cannot pass.
        std::string t = std::string("c") + char('0' + c.option), s = std::string("o") + char('0' + c.option);
        editObject(t.c_str());
        editItem(s);
        OutlookSyncOptions options;
        options.conflictOption = c.option;
        ASSERT_EQ(RunSync(options, c.answer), "");
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(subject(), c.subject);
        if (c.option == 4) {
            // Leaving both sides: the same question next time; settle it for the next case.
            options.conflictOption = 2;
            ASSERT_EQ(RunSync(options), "");
        }
        ExpectConverged();
    }
    // Option 3 answered 2: nothing changes and the question comes again; answered 3: the run ends.
    editObject("c5");
    editItem("o5");
    OutlookSyncOptions ask;
    ask.conflictOption = 3;
    ASSERT_EQ(RunSync(ask, 2), "");
    EXPECT_EQ(text(), "c5");
    EXPECT_EQ(subject(), "o5");
    // An answer of 3 comes back as the error text of the run; both sides still hold their own
    // change afterwards.
    EXPECT_EQ(RunSync(ask, 3), "Abort from user");
    // The list covers the latest run alone, so the question answered with 2 before it is not
    // counted.
    EXPECT_EQ(asked.size(), 1u);
    // Equal stamps without milliseconds under option 0: the calendar side.
    {
        auto o = Object(a);
        Item item;
        OutlookStore::Instance().Find(entry, item);
        OmbraObject::ExternalRef ref;
        // The reference of kind 2 is the Outlook one and carries the stamp of the last transfer,
        // from which both new stamps are measured.
        o->GetExternalRef(0, ref);
        ASSERT_EQ(ref.Kind, 2);
        XDateTime stamp(ref.Datum, ref.Zeit);
        stamp.Add(5000);
        // Takes 1 off the time value as OleNow does, so that the next saved item gets exactly this
        // second.
        OutlookStore::Instance().SetClock(Ole(stamp.GetDatum()) + (stamp.GetTime().GetValue() - 1) / 86400000.0, 1);
        Saved(item);   // the item's time: reference + 5 s
        XTime later;
        // 400 milliseconds after the item: at full precision the calendar is later, and cut to
        // seconds both are equal.
        later.SetValue(stamp.GetTime().GetValue() + 400);
        o->SetLastModified(stamp.GetDatum(), later);   // + 5.4 s
        o->SetSeqNoChange(o->GetSeqNoChange() + 2);
        static_cast<OmbraTermin*>(o.get())->SetText(String("same second"));
        // Saved directly and not through the engine, so that the stamp and the sequence number set
        // above are the ones stored.
        ASSERT_EQ(o->Save(data.GetFileSet()), 0);
    }
    ASSERT_EQ(RunSync(), "");
    EXPECT_EQ(subject(), "same second");
    ExpectConverged();

    // A change in the same second as the last transfer: the stamp says nothing, the sequence
    // number does.
    {
        auto o = Object(a);
        OmbraObject::ExternalRef ref;
        o->GetExternalRef(0, ref);
        static_cast<OmbraTermin*>(o.get())->SetText(String("within the second"));
        // The modification time is made equal to the transfer's own stamp, so a comparison of
        // times finds no change.
        o->SetLastModified(ref.Datum, ref.Zeit);
        o->SetSeqNoChange(o->GetSeqNoChange() + 2);
        ASSERT_EQ(o->Save(data.GetFileSet()), 0);
    }
    ASSERT_EQ(RunSync(), "");
    EXPECT_EQ(subject(), "within the second");
    ExpectConverged();

    // Deletions. The item moved to Deleted Items, delete in the calendar off: while nothing
    // changed nothing happens; once the object changed it goes into a new item and the moved
    // one loses its property; with delete on, the object goes.
    {
        Item item;
        OutlookStore::Instance().Find(entry, item);
        std::string error;
        // Deleting moves the item out of the calendar folder; its EntryID stays valid, and the run
        // can still find it.
        ASSERT_EQ(OutlookStore::Instance().Delete(item, error), 0);
    }
    OutlookSyncOptions keep;
    ASSERT_EQ(RunSync(keep), "");
    EXPECT_EQ(OutlookStore::Instance().Count(outlook::CalendarFolder), 0u);
    // The edit is what tells this step from the one before: a changed object must not be lost with
    // its item.
    editObject("moved away");
    ASSERT_EQ(RunSync(keep), "");
    ASSERT_EQ(OutlookStore::Instance().Count(outlook::CalendarFolder), 1u);
    {
        Item moved;
        ASSERT_TRUE(OutlookStore::Instance().Find(entry, moved));
        EXPECT_EQ(Named(moved), 0) << "the moved item lost this installation's property";
    }
    // The object now lives in a new item with its own EntryID.
    entry = All().at(0).EntryID;
    EXPECT_EQ(subject(), "moved away");
    ExpectConverged();
    {
        Item item;
        OutlookStore::Instance().Find(entry, item);
        std::string error;
        ASSERT_EQ(OutlookStore::Instance().Delete(item, error), 0);
    }
    OutlookSyncOptions del;
    del.deleteTidora = 1;
    ASSERT_EQ(RunSync(del), "");
    EXPECT_FALSE(Object(a));
    EXPECT_TRUE(ObjectIds().empty());
    ExpectConverged();

    // An object deleted in the calendar: its item goes with delete in Outlook on (the walk
    // visits the item after it), else it comes back as a new object.
    int32_t b = Appointment("One", day, XTime(8, 0), XTime(9, 0));
    int32_t c = Appointment("Two", day, XTime(9, 0), XTime(10, 0));
    // The two deleted below are the first of three neighbours, so a walk that lost its place after
    // a deletion would leave one of them behind.
    int32_t d = Appointment("Three", day, XTime(10, 0), XTime(11, 0));
    ASSERT_EQ(RunSync(), "");
    for (int32_t id : {b, c}) {
        std::vector<KalSaveProblem> problems;
        auto o = Object(id);
        // A null new object asks for deletion of the old one; this call answers 1 for success,
        // where SaveObject answers 0.
        ASSERT_EQ(data.Engine().SaveObjectWithAll(KalObjectTermin, o.get(), nullptr, 0, 0, 1, 0, problems), 1);
    }
    OutlookSyncOptions delOut;
    delOut.deleteOutlook = 1;
    ASSERT_EQ(RunSync(delOut), "");
    ASSERT_EQ(OutlookStore::Instance().Count(outlook::CalendarFolder), 1u) << "both deleted, none skipped";
    EXPECT_EQ(Named(OutlookStore::Instance().Items(outlook::CalendarFolder).at(0)), d);
    ExpectConverged();
    {
        std::vector<KalSaveProblem> problems;
        auto o = Object(d);
        ASSERT_EQ(data.Engine().SaveObjectWithAll(KalObjectTermin, o.get(), nullptr, 0, 0, 1, 0, problems), 1);
    }
    // With deletion in Outlook off, the item left over counts as a source, and its object is made
    // again.
    ASSERT_EQ(RunSync(), "");
    ASSERT_EQ(ObjectIds().size(), 1u) << "recreated from the item";
    // The object gets a new id; the old one is not used again.
    EXPECT_NE(ObjectIds().at(0), d);
    ExpectConverged();
}

// Makes single calls fail and checks that an error is never taken for a deletion, and that the
// next run completes what was broken off.
TEST_F(OutlookSyncRun, FaultsLoseNothingAndDeleteNothing)
{
    const XDatum day(1, 7, 2024);
    int32_t a = Appointment("Kept", day, XTime(9, 0), XTime(10, 0));
    Appointment("Second", day, XTime(11, 0), XTime(12, 0));
    ASSERT_EQ(RunSync(), "");

    // A failing call while finding the item, deletion on both sides on: nothing is deleted.
    OutlookSyncOptions del;
    // Both deletions are on, so a misread failure would show at once as a missing object or item.
    del.deleteTidora = 1;
    del.deleteOutlook = 1;
    OutlookFaults::FailCall("GetItemFromId", 1);
    // A failed read is logged and the run goes on; it does not end with an error.
    ASSERT_EQ(RunSync(del), "");
    EXPECT_NE(lastLog.find("could not be read"), std::string::npos) << lastLog;
    EXPECT_EQ(ObjectIds().size(), 2u);
    EXPECT_EQ(OutlookStore::Instance().Count(outlook::CalendarFolder), 2u);
    OutlookFaults::Clear();
    ExpectConverged(del);

    // A failing save of a changed object: the run ends with an error; the change reaches
    // Outlook in the next run.
    auto o = Object(a);
    static_cast<OmbraTermin*>(o.get())->SetText(String("Kept, changed"));
    ASSERT_EQ(data.Engine().SaveObject(o.get()), 0);
    OutlookFaults::FailSave(1);
    // A failed save ends the run, unlike the failed read above.
    EXPECT_EQ(RunSync(), "Couldn't save the outlook object!");
    OutlookFaults::Clear();
    // The change is still seen as pending, which shows that the failed save was not noted as a
    // transfer.
    ASSERT_EQ(RunSync(), "");
    bool seen = false;
    for (const Item& item : All())
        seen = seen || item.Props.at("Subject").text == "Kept, changed";
    EXPECT_TRUE(seen);
    ExpectConverged();

    // A new item whose save fails: the run ends, no object is made; the next run makes one.
    Saved(*std::make_unique<Item>(Appt("New in Outlook", Ole(day, 13), Ole(day, 14))));
    OutlookFaults::FailSave(1);
    EXPECT_EQ(RunSync(), "Couldn't save the outlook object!");
    // Still the two from the start: the item that could not be saved has no object yet.
    EXPECT_EQ(ObjectIds().size(), 2u);
    OutlookFaults::Clear();
    ASSERT_EQ(RunSync(), "");
    EXPECT_EQ(ObjectIds().size(), 3u);
    ExpectConverged();

    // A vanished item (not found) with delete in the calendar on: that object goes.
    std::string entry;
    for (const Item& item : All())
        if (Named(item) == a)
            entry = item.EntryID;
    // A vanished item is reported as not found, not as a failing call, and that is what allows the
    // object to be deleted.
    OutlookFaults::Vanish(entry);
    ASSERT_EQ(RunSync(del), "");
    EXPECT_FALSE(Object(a));
    // With the fault gone the item is there again, although its object has been deleted.
    OutlookFaults::Clear();
    // Its item names an object that was deleted: delete in Outlook takes it too.
    ASSERT_EQ(RunSync(del), "");
    ExpectConverged(del);
}

// A damaged reference is never formatted into a script.
TEST_F(OutlookSyncRun, ADamagedReferenceIsLoggedNotRun)
{
    int32_t a = Appointment("Guarded", XDatum(2, 7, 2024), XTime(9, 0), XTime(10, 0));
    auto o = Object(a);
    OmbraObject::ExternalRef ref;
    ref.Kind = 2;
    // The text holds quotes and line breaks; put into a script as it stands, it would close the
    // string and add statements of its own.
    ref.SetText("P1P00\",propget(calfolder,\"StoreID\"))\ncall invoke,object,\"Delete\"\nx:=(\"");
    o->AddExternalRef(ref);
    ASSERT_EQ(o->Save(data.GetFileSet()), 0);
    OutlookSyncOptions del;
    // Deletion is on, to check that a damaged reference is not taken for a missing item.
    del.deleteTidora = 1;
    ASSERT_EQ(RunSync(del), "");
    EXPECT_NE(lastLog.find("The Outlook reference of the following object is damaged"), std::string::npos) << lastLog;
    EXPECT_TRUE(Object(a));
    // The object is passed over as a whole: it is kept, and no new item is made for it.
    EXPECT_EQ(All().size(), 0u);
}

// Reminders both ways: minutes to units and back, fixed reminders and what Outlook cannot show.
TEST_F(OutlookSyncRun, RemindersBothWays)
{
    const XDatum day(14, 5, 2024);
    // From Outlook: minutes before the start to the calendar's units.
    struct {
        // Modes 0 to 4 are minutes, hours, days, weeks and months. The largest unit that divides
        // evenly is taken: 120 is 2 hours, 90 stays in minutes, and 40320 is 28 * 1440, a month of
        // 28 days.
        int minutes, mode, amount;
    } in[] = {{2880, 2, 2}, {90, 0, 90}, {10080, 3, 1}, {40320, 4, 1}, {120, 1, 2}};
    std::map<std::string, int> itemOf;
    for (const auto& c : in) {
        // The minutes go into the subject, so that each object can be matched to its row after the
        // run.
        Item item = Appt("R" + std::to_string(c.minutes), Ole(day, 9), Ole(day, 10));
        item.Props["ReminderSet"].l = 1;
        item.Props["ReminderMinutesBeforeStart"].l = c.minutes;
        Saved(item);
    }
    // An all-day item with 90 minutes: a fixed reminder at 22:30 the day before.
    Item allDay = Appt("Day event", Ole(day), Ole(day + 1));
    allDay.Props["AllDayEvent"].l = 1;
    allDay.Props["ReminderSet"].l = 1;
    allDay.Props["ReminderMinutesBeforeStart"].l = 90;
    Saved(allDay);
    ASSERT_EQ(RunSync(), "") << lastLog;
    for (int32_t id : ObjectIds()) {
        int32_t kind = 0;
        auto o = Object(id, &kind);
        const OmbraErinnerung& r = o->GetErinnerung();
        // The all-day item is the one event among them; the rest are appointments with relative
        // reminders.
        if (kind == KalObjectEreignis) {
            EXPECT_EQ(r.GetTyp(), 1);
            EXPECT_EQ(r.GetDatum(), day - 1);
            EXPECT_EQ(r.GetZeitEntered(), XTime(22, 30));
            continue;
        }
        std::string text = static_cast<OmbraTermin*>(o.get())->GetText().GetS();
        for (const auto& c : in)
            if (text == "R" + std::to_string(c.minutes)) {
                SCOPED_TRACE(text);
                EXPECT_EQ(r.GetValid(), 1);
                EXPECT_EQ(r.GetTyp(), 0);
                EXPECT_EQ(r.GetMode(), c.mode);
                EXPECT_EQ(r.GetParam(), c.amount);
            }
    }
    ExpectConverged();

    // To Outlook: units to minutes; fixed reminders of single objects; what cannot be shown.
    struct Out {
        // The fields set and minutes are what the item should hold. A null warning means the log
        // must stay empty.
        const char* text;
        bool event;
        int typ, mode, amount;
        XDatum date;
        XTime entered;
        int set, minutes;
        const char* warning;
    } out[] = {
        {"one month", false, 0, 4, 1, XDatum(), XTime(), 1, 40320, nullptr},
        {"fixed day before 20:00", false, 1, 0, 0, day - 1, XTime(20, 0), 1, 780, nullptr},
        {"fixed after the start", false, 1, 0, 0, day, XTime(11, 0), 0, 0,
         "Outlook doesn't support reminders, that are triggered after the appointment!"},
        {"fixed the day after", false, 1, 0, 0, day + 1, XTime(8, 0), 0, 0,
         "Outlook doesn't support reminders, that are triggered after the appointment!"},
        {"event fixed day before 18:00", true, 1, 0, 0, day - 1, XTime(18, 0), 1, 360, nullptr},
        {"event fixed own day", true, 1, 0, 0, day, XTime(8, 0), 0, 0,
         "Outlook doesn't support reminders, that are triggered after the event!"},
    };
    for (const Out& c : out) {
        SCOPED_TRACE(c.text);
        // Each row starts with a new folder and store, so the single item found belongs to this
        // row.
        TearDown();
        SetUp();
        std::unique_ptr<OmbraObject> o;
        if (c.event) {
            auto e = data.Engine().CreateEreignis();
            e->SetText(String(c.text));
            e->SetVon(day);
            e->SetBis(day);
            o = std::move(e);
        } else {
            auto t = data.Engine().CreateTermin();
            t->SetText(String(c.text));
            t->SetDatum(day);
            t->SetVon(XTime(9, 0));
            t->SetBis(XTime(10, 0));
            o = std::move(t);
        }
        OmbraErinnerung& r = o->GetErinnerung();
        r.SetValid(1);
        r.SetTyp(c.typ);
        r.SetMode(c.mode);
        r.SetParam(c.amount);
        r.SetDatum(c.date);
        r.SetZeit(c.entered);
        r.SetZeitEntered(c.entered);
        ASSERT_EQ(data.Engine().SaveObject(o.get()), 0);
        ASSERT_EQ(RunSync(), "") << lastLog;
        ASSERT_EQ(All().size(), 1u);
        Item item = All().at(0);
        EXPECT_EQ(item.Props["ReminderSet"].l, c.set);
        if (c.set) {
            // For a fixed reminder the minutes run from its time to the start: 20:00 to 9:00 the
            // next day is 13 hours, 780 minutes, and 18:00 to the midnight that begins an event is
            // 360.
            EXPECT_EQ(item.Props["ReminderMinutesBeforeStart"].l, c.minutes);
        }
        if (c.warning) {
            EXPECT_NE(lastLog.find(c.warning), std::string::npos) << lastLog;
        } else {
            EXPECT_EQ(lastLog, "");
        }
        // The calendar keeps its reminder.
        EXPECT_EQ(Object(o->GetId())->GetErinnerung().GetValid(), 1);
    }
}

// Tasks: priorities through Importance, completed, reminder time, both dates.
TEST_F(OutlookSyncRun, TaskFields)
{
    const XDatum day(20, 5, 2024);
    struct {
        // Expected importance, then the priority after an edit in Outlook. The map has three steps
        // on the Outlook side, so the way back is coarse: 3 becomes importance 0 and returns as 1,
        // and 7 becomes 2 and returns as 10.
        int priority, importance, back;
    } cases[] = {{0, 1, 0}, {3, 0, 1}, {-1, 0, 1}, {7, 2, 10}};
    for (const auto& c : cases) {
        auto t = data.Engine().CreateAufgabe();
        t->SetText(String(("P" + std::to_string(c.priority)).c_str()));
        t->SetPrioritaet(c.priority);
        t->SetVon(day);
        t->SetBis(day + 2);
        // One of the four is completed, so both values of Complete are covered.
        t->SetErledigt(c.priority == 7);
        ASSERT_EQ(data.Engine().SaveObject(t.get()), 0);
    }
    ASSERT_EQ(RunSync(), "") << lastLog;
    std::vector<Item> items = OutlookStore::Instance().Items(outlook::TasksFolder);
    ASSERT_EQ(items.size(), 4u);
    for (Item& item : items) {
        for (const auto& c : cases)
            if (item.Props["Subject"].text == "P" + std::to_string(c.priority)) {
                SCOPED_TRACE(item.Props["Subject"].text);
                EXPECT_EQ(item.Props["Importance"].l, c.importance);
                EXPECT_DOUBLE_EQ(item.Props["StartDate"].d, Ole(day));
                EXPECT_DOUBLE_EQ(item.Props["DueDate"].d, Ole(day + 2));
                EXPECT_EQ(item.Props["Complete"].l, c.priority == 7 ? 1 : 0);
                // Changed in Outlook: the importance comes back by the reverse map.
                item.Props["Body"].text = "touched";
                item.Props["ReminderSet"].l = 1;
                // A task's reminder is a point in time and not a distance from the start, so it
                // must arrive as a fixed reminder, type 1.
                item.Props["ReminderTime"].d = Ole(day, 8, 15);
                Saved(item);
            }
    }
    ASSERT_EQ(RunSync(), "") << lastLog;
    for (int32_t id : ObjectIds()) {
        auto o = Object(id);
        auto* a = static_cast<OmbraAufgabe*>(o.get());
        for (const auto& c : cases)
            if (std::string(a->GetText().GetS()) == "P" + std::to_string(c.priority)) {
                // The priority is overwritten though it was the body that was edited: a changed
                // item brings over all its mapped fields.
                EXPECT_EQ(a->GetPrioritaet(), c.back);
                EXPECT_STREQ(o->GetNotiz(), "touched");
                EXPECT_EQ(o->GetErinnerung().GetValid(), 1);
                EXPECT_EQ(o->GetErinnerung().GetTyp(), 1);
                EXPECT_EQ(o->GetErinnerung().GetDatum(), day);
                EXPECT_EQ(o->GetErinnerung().GetZeit(), XTime(8, 15));
            }
    }
    ExpectConverged();
}

// Series both ways through whole runs; a fixed reminder of a series is not sent.
TEST_F(OutlookSyncRun, SeriesBothWays)
{
    auto t = data.Engine().CreateTerminW();
    t->SetText(String("Jour fixe"));
    // Type 2 is the weekly series: parameter 0 is the interval in weeks, parameter 1 a mask of
    // days that starts with Monday as bit 1.
    t->SetTypW(2);
    t->SetParamW(0, 2);
    t->SetParamW(1, 1 | 64);   // Monday and Sunday every 2 weeks
    t->SetBeginW(XDatum(6, 5, 2024));
    t->SetMaxZahlW(10);
    t->SetVon(XTime(9, 0));
    t->SetBis(XTime(9, 30));
    t->GetErinnerung().SetValid(1);
    t->GetErinnerung().SetTyp(1);
    t->GetErinnerung().SetDatum(XDatum(5, 5, 2024));
    t->GetErinnerung().SetZeitEntered(XTime(20, 0));
    ASSERT_EQ(data.Engine().SaveObject(t.get()), 0);
    auto e = data.Engine().CreateEreignisW();
    e->SetText(String("Fair days"));
    // Type 6 is a yearly series on a weekday. Its three parameters count from 0: 1 is the second,
    // 0 is Monday and 2 is March.
    e->SetTypW(6);
    e->SetParamW(0, 1);
    e->SetParamW(1, 0);
    e->SetParamW(2, 2);   // the second Monday of March
    e->SetBeginW(XDatum(1, 1, 2024));
    XDatum two;
    // In an event series the end date holds a length in days, here 2, and not a day of the
    // calendar.
    two.SetValue(2);
    e->SetBis(two);
    ASSERT_EQ(data.Engine().SaveObject(e.get()), 0);

    Item x = Appt("Last Friday", Ole(XDatum(31, 5, 2024), 15), Ole(XDatum(31, 5, 2024), 16));
    x.IsRecurring = true;
    x.Pattern.RecurrenceType = 3;
    x.Pattern.Interval = 1;
    // Outlook's mask starts with Sunday as 1, so Friday is 32.
    x.Pattern.DayOfWeekMask = 32;
    x.Pattern.Instance = 5;
    x.Pattern.PatternStartDate = Ole(XDatum(31, 5, 2024));
    // Pattern times are fractions of a day: 15 / 24 is 0.625.
    x.Pattern.StartTime = 15 / 24.0;
    x.Pattern.EndTime = 16 / 24.0;
    Saved(x);
    ASSERT_EQ(RunSync(), "") << lastLog;

    std::map<int32_t, Item> byObject;
    for (const Item& item : All())
        byObject[Named(item)] = item;
    Item& it = byObject[t->GetId()];
    EXPECT_TRUE(it.IsRecurring);
    EXPECT_EQ(it.Pattern.Interval, 2);
    // The first day of the mask differs: Monday and Sunday are 1 + 64 in the calendar, and 2 + 1 =
    // 3 in Outlook.
    EXPECT_EQ(it.Pattern.DayOfWeekMask, 3);
    EXPECT_EQ(it.Pattern.Occurrences, 10);
    EXPECT_EQ(it.Props["ReminderSet"].l, 0) << "a fixed reminder of a series is not sent";
    Item& ie = byObject[e->GetId()];
    EXPECT_EQ(ie.Props["AllDayEvent"].l, 1);
    EXPECT_EQ(ie.Pattern.RecurrenceType, 6);
    EXPECT_EQ(ie.Pattern.DayOfWeekMask, 2);
    EXPECT_EQ(ie.Pattern.Instance, 2);
    EXPECT_EQ(ie.Pattern.MonthOfYear, 3);
    // Two days of 1440 minutes.
    EXPECT_EQ(ie.Pattern.Duration, 2880);
    // Without this flag the test would pass if the series had found no object at all, since the
    // checks stand inside the search.
    bool seen = false;
    for (auto& [id, item] : byObject)
        if (item.EntryID == x.EntryID) {
            int32_t kind = 0;
            auto o = Object(id, &kind);
            ASSERT_EQ(kind, KalObjectTerminW);
            const OmbraWiederkehrend* w = o->GetWiederkehrend();
            EXPECT_EQ(w->GetTypW(), 4);
            // The calendar counts from 0, so 4 is the fifth place and stands for the last.
            EXPECT_EQ(w->GetParamW(0), 4) << "Instance 5 is the last";
            EXPECT_EQ(w->GetParamW(1), 4) << "Friday";
            EXPECT_EQ(static_cast<OmbraTermin*>(o.get())->GetVon(), XTime(15, 0));
            seen = true;
        }
    EXPECT_TRUE(seen);
    ExpectConverged();
}

// Items at the edges of the calendar's dates are taken once, not again in every run.
TEST_F(OutlookSyncRun, EarlyDatesAreTakenOnce)
{
    Item early = Appt("Early", 10.0, 10.5);   // 9 January 1900
    Saved(early);
    ASSERT_EQ(RunSync(), "") << lastLog;
    ASSERT_EQ(ObjectIds().size(), 1u) << lastLog;
    int32_t id = ObjectIds().at(0);
    // An object that was stored but could not be read back would not be recognised as the item's
    // partner.
    EXPECT_TRUE(Object(id)) << "the stored object loads again";
    ExpectConverged();
}

// Many entries both ways (TIDORA_OUTLOOK_LONG: 10,000 on each side).
TEST_F(OutlookSyncRun, ManyEntriesBothWays)
{
    const char* many = std::getenv("TIDORA_OUTLOOK_MANY");
    // TIDORA_OUTLOOK_MANY gives the number directly and goes before TIDORA_OUTLOOK_LONG; without
    // either it is 150.
    const int count = many ? std::atoi(many) : std::getenv("TIDORA_OUTLOOK_LONG") ? 10000 : 150;
    const XDatum first(1, 1, 2025);
    for (int i = 0; i < count; ++i) {
        std::string text = "Entry " + std::to_string(i);
        // Dates go round through 2025 and the start hours from 8 to 15. Entry 10 falls on 11
        // January, from 10:00 to 11:30.
        Appointment(text.c_str(), first + i % 365, XTime(8 + i % 8, 0), XTime(9 + i % 8, 30));
        Item item = Appt("Item " + std::to_string(i), Ole(first + i % 365, 12), Ole(first + i % 365, 13));
        std::string error;
        ASSERT_EQ(OutlookStore::Instance().Save(item, error), 0);
    }
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(RunSync(), "") << lastLog;
    auto t1 = std::chrono::steady_clock::now();
    // Each side holds its own entries and those of the other.
    EXPECT_EQ(All().size(), size_t(2 * count));
    EXPECT_EQ(ObjectIds().size(), size_t(2 * count));
    ExpectConverged();
    // The second figure includes the loading and comparing in ExpectConverged as well as its run.
    auto t2 = std::chrono::steady_clock::now();
    std::printf("%d entries each side: first run %.0f ms, check and second run %.0f ms\n", count,
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count());
}

// Runs that end at a call of Outlook (the process killed there) and are run again: no
// duplicate on either side, nothing lost. The run that is killed is a child process.
#ifndef _WIN32
class OutlookSyncKilled : public OutlookSyncRun {
protected:
    // Objects and items on both sides, new and linked, one changed on each side.
    void Scenario()
    {
        const XDatum day(5, 8, 2024);
        Appointment("Linked", day, XTime(8, 0), XTime(9, 0));
        // This run comes before the other entries are made, so that one pair is already linked
        // when the run under test begins.
        ASSERT_EQ(RunSync(), "");
        // Just one object exists at this point, so index 0 is the linked one.
        linked = ObjectIds().at(0);
        auto o = Object(linked);
        static_cast<OmbraTermin*>(o.get())->SetText(String("Linked, changed"));
        ASSERT_EQ(data.Engine().SaveObject(o.get()), 0);
        Appointment("New A", day, XTime(10, 0), XTime(11, 0));
        Appointment("New B", day + 1, XTime(10, 0), XTime(11, 0));
        auto e = data.Engine().CreateEreignis();
        e->SetText(String("New event"));
        e->SetVon(day);
        e->SetBis(day);
        ASSERT_EQ(data.Engine().SaveObject(e.get()), 0);
        Item x = Appt("From Outlook", Ole(day, 13), Ole(day, 14));
        Saved(x);
        Item y = Appt("All day in Outlook", Ole(day + 2), Ole(day + 3));
        y.Props["AllDayEvent"].l = 1;
        Saved(y);
        Item z = outlook::NewItem(ItemKind::Task);
        z.Props["Subject"].text = "Task in Outlook";
        Saved(z);
    }
    // The texts identify the objects across scenarios, since ids may differ. The last branch takes
    // any other kind for a task, so a scenario must not contain series.
    std::set<std::string> Texts()
    {
        std::set<std::string> texts;
        for (int32_t id : ObjectIds()) {
            int32_t kind = 0;
            auto o = Object(id, &kind);
            if (kind == KalObjectTermin)
                texts.insert(static_cast<OmbraTermin*>(o.get())->GetText().GetS());
            else if (kind == KalObjectEreignis)
                texts.insert(static_cast<OmbraEreignis*>(o.get())->GetText().GetS());
            else
                texts.insert(static_cast<OmbraAufgabe*>(o.get())->GetText().GetS());
        }
        return texts;
    }
    int32_t linked = 0;
};

// Measures one undisturbed run, then rebuilds the same scenario for each chosen call, kills a
// child there and lets the parent run again.
TEST_F(OutlookSyncKilled, EveryKilledRunConvergesWhenRunAgain)
{
    ::testing::FLAGS_gtest_death_test_style = "fast";
    // How many automation calls a whole run makes.
    Scenario();
    // The counter already includes the run inside Scenario, so the calls of the next run are taken
    // as a difference.
    int64_t before = OutlookFaults::Calls();
    ASSERT_EQ(RunSync(), "");
    const int64_t calls = OutlookFaults::Calls() - before;
    const std::set<std::string> expected = Texts();
    // Four objects from the calendar and three items from Outlook.
    ASSERT_EQ(expected.size(), 7u);
    ASSERT_GT(calls, 50);

    // Every call is tried in the long form, every 23rd otherwise.
    const int step = std::getenv("TIDORA_OUTLOOK_LONG") ? 1 : 23;
    int killed = 0;
    for (int64_t n = 1; n <= calls; n += step) {
        SCOPED_TRACE("killed at call " + std::to_string(n));
        TearDown();
        SetUp();
        Scenario();
        const std::string folder = dir.string(), store = (dir / "outlook.txt").string();
        // The child opens the data folder and the store itself and ends at the n-th call.
        data.Close();
        std::string error;
        // The parent gives up the folder and the store before the fork, so that the child alone
        // works on the files.
        OutlookStore::Instance().Open("", error);
        // The child leaves through _Exit, which runs no destructors or exit handlers, so nothing
        // is closed in order, as in a killed process. Codes 2 and 3 mean that opening failed and 0
        // that the run ended before the call; each of them fails the expected 86.
        EXPECT_EXIT(
            {
                KalDataFolder child;
                if (!child.Open(folder).empty())
                    std::_Exit(2);
                std::string e;
                if (OutlookStore::Instance().Open(store, e) != 0)
                    std::_Exit(3);
                AnsweringSync sync(&child.Engine(), child.ImportKal(), outlook::CreateOutlookAutomationProvider());
                OutlookSyncOptions options;
                options.kalId = child.ImportKal();
                sync.Options() = options;
                sync.SetRefPrefix(OutlookSync::RefPrefix(0));
                OutlookFaults::ExitAt(n);
                sync.Run();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(86), "");
        // Opens the very files the child left behind.
        ASSERT_EQ(data.Open(folder), "");
        ASSERT_EQ(OutlookStore::Instance().Open(store, error), 0) << error;
        ++killed;
        // A single complete run must be enough to repair the state.
        ASSERT_EQ(RunSync(), "") << lastLog;
        EXPECT_EQ(Texts(), expected);
        ExpectConverged();
        // A failure would likely repeat at the following calls, so the first one ends the loop.
        if (HasFailure())
            break;
    }
    // More than 50 calls in steps of 23 give at least the calls 1, 24 and 47, three kills.
    EXPECT_GT(killed, 2);
}

// A larger scenario killed at calls chosen at random (a fixed seed; TIDORA_OUTLOOK_LONG: more).
TEST_F(OutlookSyncKilled, RandomKillsOfALargerRunConverge)
{
    ::testing::FLAGS_gtest_death_test_style = "fast";
    const int entries = 40;
    // The bulk entries are added after the run inside Scenario, so all of them are still unlinked
    // when the killed run starts.
    auto scenario = [&] {
        Scenario();
        const XDatum day(1, 9, 2024);
        for (int i = 0; i < entries; ++i) {
            // Entry and item of the same number share a day but have different texts, so Texts
            // tells them apart.
            Appointment(("Bulk " + std::to_string(i)).c_str(), day + i, XTime(9, 0), XTime(10, 0));
            Item item = Appt("Outlook bulk " + std::to_string(i), Ole(day + i, 14), Ole(day + i, 15));
            Saved(item);
        }
    };
    scenario();
    int64_t before = OutlookFaults::Calls();
    ASSERT_EQ(RunSync(), "");
    const int64_t calls = OutlookFaults::Calls() - before;
    const std::set<std::string> expected = Texts();
    // The fixed start gives the same calls on each execution, so a failure can be repeated; the
    // products below wrap around, which is defined for unsigned numbers.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    const int kills = std::getenv("TIDORA_OUTLOOK_LONG") ? 40 : 3;
    for (int k = 0; k < kills; ++k) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Uses the upper bits, as the low bits of such a generator repeat quickly. The result lies
        // between 1 and calls: with 500 calls, a shifted value of 1234 leaves 234 and gives call
        // 235.
        const int64_t n = 1 + static_cast<int64_t>((seed >> 33) % static_cast<uint64_t>(calls));
        SCOPED_TRACE("killed at call " + std::to_string(n) + " of " + std::to_string(calls));
        TearDown();
        SetUp();
        scenario();
        const std::string folder = dir.string(), store = (dir / "outlook.txt").string();
        // Closed before the fork, for the same reason as in the test above.
        data.Close();
        std::string error;
        OutlookStore::Instance().Open("", error);
        // The exit codes mean the same as in the test above, and 86 again shows that the child
        // ended at the chosen call.
        EXPECT_EXIT(
            {
                KalDataFolder child;
                if (!child.Open(folder).empty())
                    std::_Exit(2);
                std::string e;
                if (OutlookStore::Instance().Open(store, e) != 0)
                    std::_Exit(3);
                OutlookSync sync(&child.Engine(), child.ImportKal(), outlook::CreateOutlookAutomationProvider());
                sync.Options().kalId = child.ImportKal();
                sync.SetRefPrefix(OutlookSync::RefPrefix(0));
                OutlookFaults::ExitAt(n);
                sync.Run();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(86), "");
        ASSERT_EQ(data.Open(folder), "");
        ASSERT_EQ(OutlookStore::Instance().Open(store, error), 0) << error;
        ASSERT_EQ(RunSync(), "") << lastLog;
        // Compares with the texts of the undisturbed run, so an entry lost or half transferred in
        // the child shows up here.
        EXPECT_EQ(Texts(), expected);
        ExpectConverged();
        if (HasFailure())
            break;
    }
}
#endif

}   // namespace
