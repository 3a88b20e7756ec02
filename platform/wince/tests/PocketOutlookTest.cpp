// The stand-in's Pocket Outlook model over its in-memory store.
#include <gtest/gtest.h>

#include "BStr.h"
#include "ComRuntime.h"
#include "PocketOutlook.h"
#include "PoomStore.h"
#include "StandInFaults.h"

using namespace wince;

namespace {

// Gives each test an empty store, no armed faults and a logged-on application. Ids go on counting
// from test to test because the store lives as long as the process, so tests compare with ids they
// were given, not with fixed numbers.
class PocketOutlookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before CoCreateInstance, which an armed fault would otherwise make fail.
        StandInFaults::Clear();
        PoomStore::Instance().Clear();
        ASSERT_EQ(CoCreateInstance(CLSID_PoomApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IPoomApplication,
                                   reinterpret_cast<void**>(app.Out())),
                  S_OK);
        ASSERT_EQ(app->Logon(0), S_OK);
    }
    void TearDown() override { StandInFaults::Clear(); }

    ComRef<IPoomItems> Items(int32_t folder)
    {
        ComRef<IPoomFolder> f;
        // EXPECT is used because a fatal ASSERT returns without a value, which a function with a
        // result does not allow. After a failure the caller gets an empty reference.
        EXPECT_EQ(app->GetDefaultFolder(folder, f.Out()), S_OK);
        ComRef<IPoomItems> items;
        if (f) {
            EXPECT_EQ(f->get_Items(items.Out()), S_OK);
        }
        return items;
    }

    ComRef<IPoomApplication> app;
};

// Allocates a new string; the tests hand each one to a BStrHolder.
BSTR Text(const char16_t* s)
{
    return SysAllocString(s);
}

}   // namespace

TEST(PocketOutlookRuntime, CoCreateInstanceMakesOnlyTheApplication)
{
    // This test runs without the fixture, so it clears the faults and counts itself; the total of
    // 4 below depends on it.
    StandInFaults::Clear();
    // A non-null start value makes it visible that the failed call sets the pointer to null.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(IID_IPoomTask, nullptr, CLSCTX_INPROC_SERVER, IID_IPoomApplication, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_PoomApplication, nullptr, 4, IID_IPoomApplication, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(CoCreateInstance(CLSID_PoomApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IPoomTask, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    StandInFaults::Arm("CoCreateInstance", E_OUTOFMEMORY);
    EXPECT_EQ(CoCreateInstance(CLSID_PoomApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IPoomApplication, &object),
              E_OUTOFMEMORY);
    // The three refused calls count as well as the one that the armed fault stopped.
    EXPECT_EQ(StandInFaults::Calls("CoCreateInstance"), 4);
    StandInFaults::Clear();
}

TEST_F(PocketOutlookTest, FoldersAndItemsNeedALogon)
{
    ComRef<IPoomFolder> folder;
    // Asked while still logged on, so the unknown folder number is the only reason for the
    // refusal.
    EXPECT_EQ(app->GetDefaultFolder(7, folder.Out()), E_INVALIDARG);
    ASSERT_EQ(app->Logoff(), S_OK);
    EXPECT_EQ(app->GetDefaultFolder(PoomFolderCalendar, folder.Out()), E_FAIL);
    ComRef<IUnknown> item;
    // The store itself needs no logon, so the id is valid and only the missing logon can make the
    // call fail.
    EXPECT_EQ(app->GetItemFromOid(PoomStore::Instance().AddTask(PoomTaskData()), item.Out()), E_FAIL);
    ASSERT_EQ(app->Logon(0), S_OK);
    EXPECT_EQ(app->GetDefaultFolder(PoomFolderTasks, folder.Out()), S_OK);
}

TEST_F(PocketOutlookTest, AnItemIsAWorkingCopyUntilItIsSaved)
{
    ComRef<IPoomItems> items = Items(PoomFolderCalendar);
    ComRef<IUnknown> unknown;
    ASSERT_EQ(items->Add(unknown.Out()), S_OK);
    ComRef<IPoomAppointment> a;
    ASSERT_EQ(unknown.As(IID_IPoomAppointment, a), S_OK);
    ComRef<IPoomTask> notATask;
    EXPECT_EQ(unknown.As(IID_IPoomTask, notATask), E_NOINTERFACE);

    BStrHolder subject(Text(u"Dentist"));
    ASSERT_EQ(a->put_Subject(subject.Get()), S_OK);
    ASSERT_EQ(a->put_Start(45356.5), S_OK);
    // 90 minutes are 90/1440 = 0.0625 of a day, so the appointment runs from 12:00 to 13:30. The
    // second copy reads this back as a duration of 90.
    ASSERT_EQ(a->put_End(45356.5 + 90.0 / 1440.0), S_OK);
    // Starting from 1 proves that the 0 is written by the call: an item has no id before its first
    // save.
    CEOID oid = 1;
    ASSERT_EQ(a->get_Oid(&oid), S_OK);
    EXPECT_EQ(oid, 0u);
    int32_t count = -1;
    ASSERT_EQ(items->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);

    ASSERT_EQ(a->Save(), S_OK);
    ASSERT_EQ(a->get_Oid(&oid), S_OK);
    EXPECT_NE(oid, 0u);
    ASSERT_EQ(items->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
    PoomAppointmentData stored;
    ASSERT_TRUE(PoomStore::Instance().FindAppointment(oid, stored));
    EXPECT_EQ(stored.Subject, u"Dentist");

    // A second copy of the same item; its changes stay its own until Save.
    ComRef<IUnknown> again;
    ASSERT_EQ(app->GetItemFromOid(oid, again.Out()), S_OK);
    ComRef<IPoomAppointment> b;
    ASSERT_EQ(again.As(IID_IPoomAppointment, b), S_OK);
    int32_t minutes = 0;
    ASSERT_EQ(b->get_Duration(&minutes), S_OK);
    EXPECT_EQ(minutes, 90);
    ASSERT_EQ(b->put_Sensitivity(PoomSensitivityPrivate), S_OK);
    // The store still has the old sensitivity, since only b's working copy has changed so far.
    ASSERT_TRUE(PoomStore::Instance().FindAppointment(oid, stored));
    EXPECT_EQ(stored.Sensitivity, 0);
    ASSERT_EQ(b->Save(), S_OK);
    ASSERT_TRUE(PoomStore::Instance().FindAppointment(oid, stored));
    EXPECT_EQ(stored.Sensitivity, PoomSensitivityPrivate);

    ASSERT_EQ(b->Delete(), S_OK);
    EXPECT_FALSE(PoomStore::Instance().Contains(oid));
    // Saving does not add the item again under a new id. Both copies still refer to the removed
    // id, so the second Delete fails too.
    EXPECT_EQ(a->Save(), E_FAIL);   // its stored original is gone
    EXPECT_EQ(b->Delete(), E_FAIL);
    EXPECT_EQ(app->GetItemFromOid(oid, again.Out()), E_INVALIDARG);
    // The reference held an item before the call, so a failed lookup must leave it empty, not with
    // the old object.
    EXPECT_FALSE(again);
}

TEST_F(PocketOutlookTest, EmptyTextsReadAsNullStrings)
{
    // A default task has empty texts, which the getter returns as a null string with S_OK. The
    // setter accepts null in turn.
    const CEOID oid = PoomStore::Instance().AddTask(PoomTaskData());
    ComRef<IUnknown> unknown;
    ASSERT_EQ(app->GetItemFromOid(oid, unknown.Out()), S_OK);
    ComRef<IPoomTask> task;
    ASSERT_EQ(unknown.As(IID_IPoomTask, task), S_OK);
    BStrHolder body;
    ASSERT_EQ(task->get_Body(body.Out()), S_OK);
    EXPECT_EQ(body.Get(), nullptr);
    ASSERT_EQ(task->put_Body(nullptr), S_OK);
    BStrHolder text(Text(u"a\u00e4b"));
    ASSERT_EQ(task->put_Subject(text.Get()), S_OK);
    BStrHolder back;
    ASSERT_EQ(task->get_Subject(back.Out()), S_OK);
    EXPECT_EQ(back.Text(), u"a\u00e4b");
    // The length counts UTF-16 units, not bytes: the umlaut is one unit, so the text has 3.
    EXPECT_EQ(SysStringLen(back.Get()), 3u);
}

TEST_F(PocketOutlookTest, PatternsBelongToTheItemsWorkingCopy)
{
    ComRef<IPoomItems> items = Items(PoomFolderCalendar);
    ComRef<IUnknown> unknown;
    ASSERT_EQ(items->Add(unknown.Out()), S_OK);
    ComRef<IPoomAppointment> a;
    ASSERT_EQ(unknown.As(IID_IPoomAppointment, a), S_OK);
    VARIANT_BOOL recurring = VARIANT_TRUE;
    ASSERT_EQ(a->get_IsRecurring(&recurring), S_OK);
    EXPECT_EQ(recurring, VARIANT_FALSE);
    {
        // The pattern reference is released at the end of this block, before Save, so the settings
        // must already be in the item's working copy by then.
        ComRef<IPoomRecurrencePattern> p;
        ASSERT_EQ(a->GetRecurrencePattern(p.Out()), S_OK);
        VARIANT_BOOL open = VARIANT_FALSE;
        ASSERT_EQ(p->get_NoEndDate(&open), S_OK);
        EXPECT_EQ(open, VARIANT_TRUE);
        ASSERT_EQ(p->put_RecurrenceType(PoomRecursWeekly), S_OK);
        // Setting a number of occurrences also ends the open-ended state: NoEndDate goes from true
        // to false without being set itself.
        ASSERT_EQ(p->put_Occurrences(4), S_OK);
        ASSERT_EQ(p->get_NoEndDate(&open), S_OK);
        EXPECT_EQ(open, VARIANT_FALSE);
        ASSERT_EQ(p->put_DayOfWeekMask(PoomMonday), S_OK);
    }
    ASSERT_EQ(a->Save(), S_OK);
    CEOID oid = 0;
    ASSERT_EQ(a->get_Oid(&oid), S_OK);
    PoomAppointmentData stored;
    ASSERT_TRUE(PoomStore::Instance().FindAppointment(oid, stored));
    // No call sets this flag directly; working with the pattern turned it on, after it read false
    // at the start.
    EXPECT_TRUE(stored.IsRecurring);
    EXPECT_EQ(stored.Pattern.RecurrenceType, PoomRecursWeekly);
    EXPECT_EQ(stored.Pattern.Occurrences, 4);
    EXPECT_EQ(stored.Pattern.DayOfWeekMask, PoomMonday);

    // Clearing changes the working copy only, so a second Save is needed to bring it to the store.
    ASSERT_EQ(a->ClearRecurrencePattern(), S_OK);
    ASSERT_EQ(a->Save(), S_OK);
    ASSERT_TRUE(PoomStore::Instance().FindAppointment(oid, stored));
    EXPECT_FALSE(stored.IsRecurring);
    // Compares every field with the defaults, so no weekly setting may survive the clearing.
    EXPECT_EQ(stored.Pattern, PoomRecurrence());
}

TEST_F(PocketOutlookTest, CollectionsCountFromOneInSaveOrder)
{
    const CEOID first = PoomStore::Instance().AddTask(PoomTaskData());
    // The appointment takes the id between the two tasks; the task folder must skip it and still
    // number its items 1 and 2.
    PoomStore::Instance().AddAppointment(PoomAppointmentData());
    const CEOID second = PoomStore::Instance().AddTask(PoomTaskData());
    ComRef<IPoomItems> tasks = Items(PoomFolderTasks);
    int32_t count = 0;
    ASSERT_EQ(tasks->get_Count(&count), S_OK);
    ASSERT_EQ(count, 2);
    ComRef<IUnknown> item;
    // 0 and 3 are the positions just outside the valid range of 1 to 2.
    EXPECT_EQ(tasks->Item(0, item.Out()), E_INVALIDARG);
    EXPECT_EQ(tasks->Item(3, item.Out()), E_INVALIDARG);
    for (int32_t i = 1; i <= 2; ++i) {
        ASSERT_EQ(tasks->Item(i, item.Out()), S_OK);
        ComRef<IPoomTask> task;
        ASSERT_EQ(item.As(IID_IPoomTask, task), S_OK);
        CEOID oid = 0;
        ASSERT_EQ(task->get_Oid(&oid), S_OK);
        EXPECT_EQ(oid, i == 1 ? first : second);
    }
}

TEST_F(PocketOutlookTest, AnArmedFaultFailsOneCall)
{
    const CEOID oid = PoomStore::Instance().AddAppointment(PoomAppointmentData());
    // A skip of 1 lets the first call through and fails the second. The fault is then used up, so
    // the third succeeds, and all three are counted.
    StandInFaults::Arm("Application.GetItemFromOid", E_OUTOFMEMORY, 1);
    ComRef<IUnknown> item;
    EXPECT_EQ(app->GetItemFromOid(oid, item.Out()), S_OK);
    EXPECT_EQ(app->GetItemFromOid(oid, item.Out()), E_OUTOFMEMORY);
    EXPECT_EQ(app->GetItemFromOid(oid, item.Out()), S_OK);
    EXPECT_EQ(StandInFaults::Calls("Application.GetItemFromOid"), 3);
}
