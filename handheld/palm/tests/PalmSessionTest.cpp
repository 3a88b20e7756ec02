// Whole HotSync sessions against the Sync Manager stand-in: first (slow) and fast
// synchronisations, deletions, conflicts, private entries, refused saves, failed runs followed
// by good ones, the settings, and the ToDo side of the decision tables.
#include "ConduitEntry.h"
#include "ConduitPassword.h"
#include "ConduitSave.h"
#include "ConduitSession.h"
#include "ConduitSettings.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "PalmDesktopPass.h"
#include "PalmLinks.h"
#include "PalmSyncTestSupport.h"

#include <algorithm>

namespace {

// Every session runs on an engine of its own over the same store, while the checks read through
// the fixture's engine. What a test sees is therefore what the session really saved, not what it
// held in memory.
class PalmSession : public PalmSyncFixture {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp only returns from that function, so its outcome has to
        // be asked for before the engine is used below.
        PalmSyncFixture::SetUp();
        if (HasFatalFailure())
            return;
        Configure("admin", AdminPassword);
    }

    // Each call writes all four settings, so leaving out the last argument switches the private
    // filter off again. A kal of 0 stands for firstKal. An ASSERT that fails in here ends this
    // helper but not the calling test.
    void Configure(const char* user, const char* password, int32_t kal = 0, bool skipPrivate = false)
    {
        ASSERT_EQ(ConduitSettings::StoreCalendar(*engine, Platz, kal ? kal : firstKal), 0);
        ASSERT_EQ(ConduitSettings::StoreUser(*engine, Platz, user), 0);
        ASSERT_EQ(ConduitSettings::StorePassword(*engine, Platz, password), 0);
        ASSERT_EQ(ConduitSettings::StorePrivate(*engine, Platz, skipPrivate), 0);
    }

    // One HotSync as the HotSync manager starts it (fast unless asked), on an engine of its own.
    long HotSync(int syncType = PalmSyncFast)
    {
        PalmSyncProperties properties;
        properties.syncType = syncType;
        // This engine is not logged in here: the session does that itself with the stored name and
        // password, which is why a wrong password shows up as a result of the run.
        OmbraKalender own(fs);
        return RunConduitSession(own, Platz, &properties);
    }

    // Gives the calendar noted for this handheld, or 0 when no stored row exists. After a first
    // run, 0 means that the run did not get far enough to record the partner.
    int32_t PartnerCalendar()
    {
        KalKey key;
        key.Long(int32_t(Partner));
        KalRow row = KalRow::ByKey(fs, KalTable::HandheldPartner, key.Data());
        return row && !row.IsNew() ? row.Long(2) : 0;
    }

    // Sorted, so that a comparison does not depend on the order in which records were added. Each
    // record is unpacked on the way, so a damaged one fails the test here.
    std::vector<std::string> DatebookTexts()
    {
        std::vector<std::string> texts;
        for (auto& r : Datebook().records)
            texts.push_back(DatebookRecord(r.id).description);
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // The desktop counterpart, taken from all stored objects and not just those of the
    // synchronised calendar.
    std::vector<std::string> DesktopTexts()
    {
        std::vector<std::string> texts;
        for (int32_t id : AllObjects())
            texts.push_back(TextOf(id));
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // Compares whole lines, not parts of them. An entry's text counts as found only where it
    // stands on a line of its own.
    bool Logged(const std::string& text)
    {
        auto lines = Log();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    // The settings are stored and the session is started with the same number; otherwise the
    // session would not find what Configure wrote.
    static constexpr long Platz = 3;
};

using Texts = std::vector<std::string>;

TEST_F(PalmSession, FirstSynchronisationMergesBothSidesWithoutDuplicates)
{
    AddAppointment("Desk meeting", Day(18, 12, 2026), XTime(10, 0), XTime(11, 0));
    AddTask("Desk task", Day(20, 12, 2026));
    AddDatebookRecord("Palm lunch", Day(19, 12, 2026), XTime(12, 0), XTime(13, 0));
    // Both times are left empty, which covers an entry without a time of day.
    AddDatebookRecord("Palm holiday", Day(24, 12, 2026), XTime(), XTime());
    AddToDoRecord("Palm task", Day(21, 12, 2026));

    // The manager asks for a fast synchronisation; without a partner row it is a slow one.
    EXPECT_EQ(HotSync(PalmSyncFast), ConduitOk);
    EXPECT_EQ(PartnerCalendar(), firstKal);
    EXPECT_EQ(DatebookTexts(), (Texts{"Desk meeting", "Palm holiday", "Palm lunch"}));
    EXPECT_EQ(ToDo().records.size(), 2u);
    EXPECT_EQ(DesktopTexts(), (Texts{"Desk meeting", "Desk task", "Palm holiday", "Palm lunch", "Palm task"}));
    // A mark left standing would make the next fast run read the record again as changed.
    for (auto& r : Datebook().records)
        EXPECT_EQ(r.attributes & PalmRecModified, 0);

    // A second run, slow this time, finds every pair and changes nothing.
    EXPECT_EQ(HotSync(PalmSyncSlow), ConduitOk);
    EXPECT_EQ(DatebookTexts().size(), 3u);
    EXPECT_EQ(ToDo().records.size(), 2u);
    EXPECT_EQ(AllObjects().size(), 5u);
}

TEST_F(PalmSession, FastSynchronisationCarriesChangesAndDeletionsEachWay)
{
    int32_t desk = AddAppointment("Desk", Day(18, 12, 2026), XTime(10, 0), XTime(11, 0));
    int32_t doomed = AddAppointment("Doomed on the desktop", Day(18, 12, 2026), XTime(14, 0), XTime(15, 0));
    uint32_t palm = AddDatebookRecord("Palm", Day(19, 12, 2026), XTime(12, 0), XTime(13, 0));
    uint32_t palmDoomed = AddDatebookRecord("Doomed on the palm", Day(19, 12, 2026), XTime(16, 0), XTime(17, 0));
    ASSERT_EQ(HotSync(), ConduitOk);
    // The links exist only after the first run. They have to be read now, because the deletion
    // below removes the object that palmDoomed leads to.
    const int32_t fromPalm = LinkedObject(palm, PalmLinkDatebook);
    const int32_t fromPalmDoomed = LinkedObject(palmDoomed, PalmLinkDatebook);
    // The record ids of desktop entries are given out during the run, so the records can only be
    // recognised by their text.
    uint32_t deskRecord = 0, doomedRecord = 0;
    for (auto& r : Datebook().records) {
        if (DatebookRecord(r.id).description == "Desk")
            deskRecord = r.id;
        if (DatebookRecord(r.id).description == "Doomed on the desktop")
            doomedRecord = r.id;
    }

    EditText(desk, "Desk, moved");
    DeleteObject(doomed);
    EditDatebookRecord(palm, "Palm, moved");
    // The record stays in the database with its deleted mark, as the session needs to see it to
    // delete the linked desktop object.
    EditDatebookRecord(palmDoomed, "Doomed on the palm", PalmRecDeleted);
    ASSERT_EQ(HotSync(), ConduitOk);

    EXPECT_EQ(DatebookRecord(deskRecord).description, "Desk, moved");
    EXPECT_EQ(Datebook().Find(doomedRecord), nullptr);   // the deleted-object pass
    EXPECT_EQ(TextOf(fromPalm), "Palm, moved");
    EXPECT_EQ(Object(fromPalmDoomed), nullptr);
    EXPECT_EQ(Datebook().Find(palmDoomed), nullptr);
    EXPECT_EQ(DesktopTexts(), (Texts{"Desk, moved", "Palm, moved"}));
    EXPECT_EQ(DatebookTexts(), (Texts{"Desk, moved", "Palm, moved"}));
    // Nothing is left behind for the next run.
    int32_t left = 0;
    // Both lookups use the old ids, the record's for the link and the object's for the
    // fingerprint, because the object itself is gone.
    EXPECT_EQ(FindExternalRef(*engine, PalmLinkText(Partner, doomedRecord).c_str(), &left), 0);
    EXPECT_EQ(ReadFingerprint(fs, doomed, Partner), "");
}

TEST_F(PalmSession, ConflictKeepsBothVersionsOnBothSides)
{
    // One linked pair is changed on both sides between two runs, so neither text may win: 1 object
    // and 1 record become 2 of each. The third run shows that the copies are linked too, since an
    // unlinked one would be copied again and raise the counts.
    int32_t id = AddAppointment("Review", Day(18, 12, 2026), XTime(10, 0), XTime(11, 0));
    ASSERT_EQ(HotSync(), ConduitOk);
    uint32_t record = Datebook().records.front().id;
    EditText(id, "Review (desk)");
    EditDatebookRecord(record, "Review (palm)");
    ASSERT_EQ(HotSync(), ConduitOk);
    EXPECT_EQ(DesktopTexts(), (Texts{"Review (desk)", "Review (palm)"}));
    EXPECT_EQ(DatebookTexts(), (Texts{"Review (desk)", "Review (palm)"}));
    ASSERT_EQ(HotSync(), ConduitOk);
    EXPECT_EQ(AllObjects().size(), 2u);
    EXPECT_EQ(Datebook().records.size(), 2u);
}

TEST_F(PalmSession, PrivateEntriesStayOutUnderThePrivateFilter)
{
    // Replaces the settings from SetUp, which leave the filter off.
    Configure("admin", AdminPassword, 0, true);
    int32_t secret = AddAppointment("Secret desk", Day(18, 12, 2026), XTime(10, 0), XTime(11, 0));
    {
        auto o = Object(secret);
        // The copy has to be taken before the change, since the save gets it as the state before
        // and the object as the state after.
        auto copy = o->GetCopy();
        o->SetPrivate(1);
        std::vector<KalSaveProblem> problems;
        ASSERT_EQ(engine->SaveObjectWithAll(1, copy.get(), o.get(), 0, 1, 1, 0, problems), 1);
    }
    AddAppointment("Open desk", Day(18, 12, 2026), XTime(12, 0), XTime(13, 0));
    AddDatebookRecord("Secret palm", Day(19, 12, 2026), XTime(8, 0), XTime(9, 0), PalmRecModified | PalmRecPrivate);
    AddDatebookRecord("Open palm", Day(19, 12, 2026), XTime(9, 0), XTime(10, 0));
    ASSERT_EQ(HotSync(), ConduitOk);
    // Each side keeps its own private entry and gets only the open one of the other, which makes
    // three texts on both sides.
    EXPECT_EQ(DesktopTexts(), (Texts{"Open desk", "Open palm", "Secret desk"}));
    EXPECT_EQ(DatebookTexts(), (Texts{"Open desk", "Open palm", "Secret palm"}));

    // Without the filter both private entries travel, and the handheld's keeps its mark.
    Configure("admin", AdminPassword, 0, false);
    // A slow run is asked for, so that the entries passed over before are looked at whether or not
    // they still carry a change mark.
    ASSERT_EQ(HotSync(PalmSyncSlow), ConduitOk);
    EXPECT_EQ(DesktopTexts(), (Texts{"Open desk", "Open palm", "Secret desk", "Secret palm"}));
    EXPECT_EQ(DatebookTexts(), (Texts{"Open desk", "Open palm", "Secret desk", "Secret palm"}));
    // The rfind from position 0 tests whether the text begins with "Secret". The equality works
    // both ways: secret records must carry the mark and open ones must not.
    for (auto& r : Datebook().records)
        EXPECT_EQ((r.attributes & PalmRecPrivate) != 0, DatebookRecord(r.id).description.rfind("Secret", 0) == 0);
}

TEST_F(PalmSession, RefusedSavesAreLoggedAndTheRunGoesOn)
{
    // These rights are enough for the session to log in and run to its end, but not for saving an
    // entry, as the checks below show.
    AddLogin("viewer", "View-0nly!", {{firstKal, 0x1 | 0x2 | 0x4}});
    Configure("viewer", "View-0nly!");
    AddDatebookRecord("Not allowed", Day(19, 12, 2026), XTime(8, 0), XTime(9, 0));
    AddToDoRecord("Not allowed either", Day(19, 12, 2026));
    EXPECT_EQ(HotSync(), ConduitOk);
    EXPECT_TRUE(AllObjects().empty());
    auto lines = Log();
    // Each refused save logs a message and then the entry's text on its own line, so two refusals
    // give at least 2 x 2 = 4 lines.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(Logged("Not enough rights to change the following appointment:"));
    EXPECT_TRUE(Logged("Not allowed"));
    EXPECT_TRUE(Logged("Not enough rights to change the following Task:"));
    EXPECT_TRUE(Logged("Not allowed either"));
    // Nothing was linked, so the next run tries again.
    EXPECT_EQ(LinkedObject(Datebook().records.front().id, PalmLinkDatebook), 0);
}

// An engine whose mail distribution fails for the calendar's first address.
class MailFailingKalender : public OmbraKalender {
public:
    using OmbraKalender::OmbraKalender;

protected:
    // The failure is passed on through the problem list alone: the result stays 1, and the save in
    // the test below still succeeds. Without an object after the change there is no address to
    // name, so nothing is added.
    int Distribute(int32_t, const OmbraObject*, const OmbraObject* after, int32_t,
                   std::vector<KalSaveProblem>& problems) override
    {
        if (after)
            problems.push_back({KalSaveProblem::MailFailed, after->GetIdList()[0], 0});
        return 1;
    }
};

TEST_F(PalmSession, UnsentMailIsLoggedWithTheAddress)
{
    OmbraBenutzer* cal = engine->GetBenutzer(firstKal);
    ASSERT_NE(cal, nullptr);
    cal->AddEMail("office@example.org", "Office");
    // Has to be saved before the second engine is made, which can learn of the address only from
    // the store.
    ASSERT_EQ(engine->SaveBenutzer(cal), 0);
    MailFailingKalender mailing(fs);
    ASSERT_EQ(mailing.Login("admin", AdminPassword), 1);
    auto t = mailing.CreateTermin();
    // The id list is emptied first so that firstKal stands at index 0, the entry for which
    // Distribute reports the failure.
    t->GetIdList().ClearList();
    t->GetIdList().AddId(firstKal);
    // Calls the save directly, without a session, because RunConduitSession would need the failing
    // engine and its settings login. The null says that there is no earlier state.
    EXPECT_EQ(ConduitSaveTermin(nullptr, t.get(), mailing, 1), 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Couldn't sent mail:", "Couldn't sent mail to office@example.org!"}));
}

TEST_F(PalmSession, RunCutOffHalfWayIsCompletedByTheNextWithoutDuplicates)
{
    for (int i = 0; i < 6; ++i) {
        AddAppointment(("Desk " + std::to_string(i)).c_str(), Day(10 + i, 12, 2026), XTime(9, 0), XTime(10, 0));
        AddDatebookRecord(("Palm " + std::to_string(i)).c_str(), Day(10 + i, 12, 2026), XTime(11, 0), XTime(12, 0));
    }
    AddToDoRecord("Palm task", Day(20, 12, 2026));
    // The connection ends in the middle of the desktop pass.
    PalmStandInDisconnectAfter(20);
    EXPECT_EQ(HotSync(), ConduitIncomplete);
    // Without a partner row the next run is slow again, although a fast one is asked for. It
    // therefore compares everything and can pair up what the broken run had already copied.
    EXPECT_EQ(PartnerCalendar(), 0);
    PalmStandInClearFaults();
    // What the handheld held before the cut is what the stand-in wrote (the connection's end
    // flushed it): read it again as the next HotSync would.
    ASSERT_EQ(PalmStandInCloseDevice(), 0);
    ASSERT_EQ(PalmStandInOpenDevice(handheld.c_str()), 0);

    EXPECT_EQ(HotSync(), ConduitOk);
    EXPECT_EQ(PartnerCalendar(), firstKal);
    // The Datebook should hold 6 + 6 = 12 texts. The desktop holds 13, because the task is added
    // for the second comparison only.
    Texts all;
    for (int i = 0; i < 6; ++i) {
        all.push_back("Desk " + std::to_string(i));
        all.push_back("Palm " + std::to_string(i));
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(DatebookTexts(), all);
    all.push_back("Palm task");
    std::sort(all.begin(), all.end());
    EXPECT_EQ(DesktopTexts(), all);
}

TEST_F(PalmSession, FailedWriteLeavesTheModifiedMarksForTheNextRun)
{
    AddDatebookRecord("Palm", Day(19, 12, 2026), XTime(12, 0), XTime(13, 0));
    ASSERT_EQ(HotSync(), ConduitOk);
    uint32_t record = Datebook().records.front().id;
    AddAppointment("Desk", Day(18, 12, 2026), XTime(10, 0), XTime(11, 0));
    EditDatebookRecord(record, "Palm, edited");
    // This also starts the call counts afresh: the zero expected for SyncResetSyncFlags below is
    // about the failing run and not the good one before it.
    PalmStandInClearFaults();
    // The fault strikes once. It is not cleared before the last run, which nevertheless succeeds.
    PalmStandInArmFault("SyncWriteRec", 0, PalmSyncErrGeneral);
    EXPECT_EQ(HotSync(), ConduitIncomplete);
    EXPECT_TRUE(Logged("Error writing a record to the palm!"));
    // The marks may be reset only after a complete run. If they were reset here, a fast run would
    // no longer find the edited record.
    EXPECT_NE(Datebook().Find(record)->attributes & PalmRecModified, 0);
    EXPECT_EQ(PalmStandInCallCount("SyncResetSyncFlags"), 0);
    // The edit came over already; the next fast run reads it again and adds only what is missing.
    EXPECT_EQ(HotSync(), ConduitOk);
    EXPECT_EQ(DesktopTexts(), (Texts{"Desk", "Palm, edited"}));
    EXPECT_EQ(DatebookTexts(), (Texts{"Desk", "Palm, edited"}));
}

TEST_F(PalmSession, FailedReadByIdStopsThePassWithoutWriting)
{
    int32_t id = AddAppointment("Desk", Day(18, 12, 2026), XTime(10, 0), XTime(11, 0));
    ASSERT_EQ(HotSync(), ConduitOk);
    EditText(id, "Desk, edited");
    // The first run wrote "Desk" to the handheld, so the counts have to start again for the check
    // that nothing is written.
    PalmStandInClearFaults();
    PalmStandInArmFault("SyncReadRecordById", 0, PalmSyncErrGeneral);
    EXPECT_EQ(HotSync(), ConduitIncomplete);
    EXPECT_TRUE(Logged("Error during reading a record from the palm!"));
    EXPECT_EQ(PalmStandInCallCount("SyncWriteRec"), 0);
    EXPECT_EQ(DatebookTexts(), (Texts{"Desk"}));
    // The failed run must not have noted the desktop change as done, or this fast run would pass
    // it over and the handheld would keep "Desk".
    EXPECT_EQ(HotSync(), ConduitOk);
    EXPECT_EQ(DatebookTexts(), (Texts{"Desk, edited"}));
}

TEST_F(PalmSession, DamagedRecordAndUnrepresentableEntryAreLeftOutWithALogLine)
{
    const std::vector<uint8_t> damaged = {0x09, 0x00, 0x0A, 0x00, 0xF5, 0x92, 0x04, 0x00, 'n', 'o', ' ', 'e', 'n', 'd'};
    // Added as raw bytes, since the usual helper packs its records and could not produce a damaged
    // one.
    uint32_t bad = Datebook().Add(damaged, PalmRecModified);
    AddAppointment("In 2035", Day(1, 6, 2035), XTime(10, 0), XTime(11, 0));
    AddAppointment("In 2026", Day(1, 6, 2026), XTime(10, 0), XTime(11, 0));
    EXPECT_EQ(HotSync(), ConduitOk);
    EXPECT_EQ(Datebook().Find(bad)->bytes, damaged);
    EXPECT_EQ(DesktopTexts(), (Texts{"In 2026", "In 2035"}));
    // These are the damaged record and "In 2026". Only the count is checked, because DatebookTexts
    // would fail on unpacking the damaged one.
    EXPECT_EQ(Datebook().records.size(), 2u);
    char expected[100];
    // The id is logged in hexadecimal, and the cast makes the argument fit the %lx format.
    std::snprintf(expected, sizeof expected, "A damaged record of the palm was left out (record id %lx).",
                  (unsigned long)bad);
    EXPECT_TRUE(Logged(expected));
    EXPECT_TRUE(Logged("This entry lies outside the years the palm keeps (1904 to 2031) and is not synchronised:"));
    EXPECT_TRUE(Logged("In 2035"));
}

TEST_F(PalmSession, SettingsDecideCalendarAndLogin)
{
    // A calendar id that does not exist: the first calendar.
    ASSERT_EQ(ConduitSettings::StoreCalendar(*engine, Platz, 999999), 0);
    EXPECT_EQ(HotSync(), ConduitOk);
    EXPECT_EQ(PartnerCalendar(), firstKal);

    // A calendar of another server: string 1, nothing touched.
    OmbraBenutzer* other = engine->GetBenutzer(otherKal);
    other->SetServerName("remote.example.org");
    ASSERT_EQ(engine->SaveBenutzer(other), 0);
    ASSERT_EQ(ConduitSettings::StoreCalendar(*engine, Platz, otherKal), 0);
    // The run above registered the conduit, so the count has to start at zero to show that this
    // one stops before it reaches the handheld.
    PalmStandInClearFaults();
    EXPECT_EQ(HotSync(), ConduitBadCalendar);
    EXPECT_TRUE(Logged("Calendar for synchronisation is configured incorrectly!"));
    EXPECT_EQ(PalmStandInCallCount("SyncRegisterConduit"), 0);

    // A wrong password, and no name where the engine has no login without one: string 2.
    Configure("admin", "wrong");
    // The check below compares the whole log, so the lines of earlier runs have to go first. A
    // wrong password gives the same message as a missing name.
    PalmStandInLogClear();
    EXPECT_EQ(HotSync(), ConduitLoginFailed);
    EXPECT_EQ(Log(), (std::vector<std::string>{"No username for synchronisation configured!"}));
    Configure("", "");
    EXPECT_EQ(HotSync(), ConduitLoginFailed);

    // A password an older version stored in the clear is still used.
    Configure("admin", AdminPassword);
    // Has to follow Configure, which writes the protected form under the same key and would
    // otherwise replace the plain one.
    ASSERT_EQ(engine->SetSetting(ConduitSettings::Key("SyncPalmPass", Platz).c_str(), AdminPassword), 0);
    EXPECT_EQ(HotSync(), ConduitOk);
}

TEST_F(PalmSession, PasswordIsNeverStoredInTheClear)
{
    Configure("admin", AdminPassword);
    std::string stored = engine->GetSetting(ConduitSettings::Key("SyncPalmPass", Platz).c_str()).GetS();
    EXPECT_EQ(stored.find(AdminPassword), std::string::npos);
    std::string back;
    EXPECT_TRUE(RevealConduitPassword(stored, back));
    EXPECT_EQ(back, AdminPassword);
    // The variable still holds the password from the call before, so the empty result proves that
    // a failed call clears its output.
    EXPECT_FALSE(RevealConduitPassword("DPAPI:zz", back));
    EXPECT_EQ(back, "");
}

TEST_F(PalmSession, MissingDatebookLeavesEverythingUntouched)
{
    Device().databases.erase("DatebookDB");
    AddToDoRecord("Palm task", Day(21, 12, 2026));
    EXPECT_EQ(HotSync(), ConduitNoDatebook);
    EXPECT_TRUE(AllObjects().empty());
    EXPECT_EQ(PartnerCalendar(), 0);
}

// The ToDo side shares the Datebook's tables; these rows show what differs: tasks, link types
// 5 and 6, no private filter, the archived record kept when its task could not be saved.
TEST_F(PalmSession, ToDoRowsOfTheDecisionTables)
{
    int32_t task = AddTask("Report", Day(20, 12, 2026));
    uint32_t fresh = AddToDoRecord("Palm task", Day(21, 12, 2026), PalmRecModified | PalmRecPrivate);
    ToDoDesktopPass(Open("ToDoDB", true, true));
    Close();
    // The desktop pass appends the task's record after the one added by hand, so it is the last.
    // The link check confirms this before the id is used.
    uint32_t record = ToDo().records.back().id;
    ASSERT_EQ(LinkedObject(record, PalmLinkToDo), task);

    PalmSyncContext& run = Open("ToDoDB", true, true);
    EXPECT_EQ(SyncRecord(fresh), 1);   // private, yet taken: ToDo records are never filtered
    EXPECT_EQ(run.lastRow, PalmRowM14);
    EXPECT_EQ(TextOf(LinkedObject(fresh, PalmLinkToDo)), "Palm task");

    EditToDoRecord(record, "Report, palm");
    // Open ends the previous run, so the reference from the Open before is no longer valid. The
    // edit has to come first, since a fast Open lists only records marked as modified at that
    // moment.
    PalmSyncContext& second = Open("ToDoDB");
    EXPECT_EQ(SyncRecord(record), 1);
    EXPECT_EQ(second.lastRow, PalmRowM3);
    Close();
    EXPECT_EQ(TextOf(task), "Report, palm");

    EditText(task, "Report, desk");
    // Now both sides have changed since the last run, and the handheld's version is archived as
    // well.
    EditToDoRecord(record, "Report, archived", PalmRecArchived);
    PalmSyncContext& again = Open("ToDoDB");
    EXPECT_EQ(SyncRecord(record), 1);
    EXPECT_EQ(again.lastRow, PalmRowA2);
    Close();
    ASSERT_NE(ToDo().Find(record), nullptr);
    // The record stays on the handheld with all marks off, so a later fast run does not take it
    // for changed or archived again.
    EXPECT_EQ(ToDo().Find(record)->attributes, 0);
    // The archived text has become an object of its own under the archive link type, while the
    // desktop's task keeps its newer text.
    EXPECT_EQ(TextOf(LinkedObject(record, PalmLinkToDoArchived)), "Report, archived");
    EXPECT_EQ(TextOf(task), "Report, desk");
}

}   // namespace
