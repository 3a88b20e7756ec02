// The month navigator's marks: the cache of 24 months and the marks per mode, read from a real
// calendar data folder.
#include "DayMarkCache.h"
#include "FrameTestFolder.h"
#include "KalDataFolder.h"
#include "KalMonthMarks.h"
#include "OmbraBenutzer.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Take returns the index of a month's entry, creating it when needed, and reports through its
// optional last argument whether the entry is new. Entries leave in the order they came, so a
// recent hit does not save the oldest one.
TEST(DayMarkCache, TheTwentyFifthMonthDropsTheFirstAndAHitDoesNotMove)
{
    DayMarkCache cache;
    // Index 0 is January 2006 and index 23 December 2007, which fills the cache exactly.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(cache.Take(1 + i % 12, 2006 + i / 12), i);
    // Marks 5 February 2006 at index 1, so that the shift to index 0 can be followed through its
    // mask. Day d is bit d - 1, hence 1u << 4 below.
    cache.SetTerminDay(1, 5);
    int taken = -1;
    EXPECT_EQ(cache.Take(1, 2006, &taken), 0);   // a hit, used a moment ago
    EXPECT_EQ(taken, 0);
    // January 2008 finds no room: entry 0 goes, the others move down by one and the new month
    // takes index 23 without marks.
    EXPECT_EQ(cache.Take(1, 2008, &taken), 23);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(cache.Find(1, 2006), -1);   // the first is gone all the same
    EXPECT_EQ(cache.Month(0), 2);
    EXPECT_EQ(cache.TerminMask(0), 1u << 4);   // the masks moved with their months
    EXPECT_EQ(cache.TerminMask(23), 0u);
    EXPECT_EQ(cache.Count(), 24);
}

TEST(DayMarkCache, RemovingAMonthShiftsTheRestDown)
{
    DayMarkCache cache;
    // Each month marks the day of its own number, so a mask tells which month it came from: March
    // carries bit 2 wherever its entry moves.
    for (int m = 1; m <= 4; ++m)
        cache.SetEreignisDay(cache.Take(m, 2006), m);
    EXPECT_EQ(cache.Remove(2, 2006), 1);
    EXPECT_EQ(cache.Remove(2, 2006), 0);
    ASSERT_EQ(cache.Count(), 3);
    EXPECT_EQ(cache.Month(1), 3);
    EXPECT_EQ(cache.EreignisMask(1), 1u << 2);
    EXPECT_EQ(cache.Month(2), 4);
    EXPECT_EQ(cache.Take(5, 2006), 3);   // the freed entry is at the end
}

class KalMonthMarksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Open reports trouble as text, so an empty string is success. A fatal failure in SetUp
        // keeps the test body from running.
        ASSERT_EQ(data.Open(folder.File("data")), "");
        office = data.ImportKal();
        // The team is a calendar other than the imported one; with several, the last in the list
        // wins.
        for (OmbraBenutzer* kal = Engine().GetBenutzer(); kal; kal = kal->GetNext())
            if (kal->GetId() != office)
                team = kal->GetId();
        ASSERT_NE(team, 0);
        // Mode 1 marks the current calendar, so the expected sets depend on this choice.
        Engine().SetAktBenutzer(office);

        Put(Appointment(XDatum(10, 3, 2006)), office);
        // The 11th here and the event on the 20th belong to the team alone; these two days tell
        // the modes apart.
        Put(Appointment(XDatum(11, 3, 2006)), team);
        Put(Appointment(XDatum(1, 4, 2006)), office);    // next month
        Put(Appointment(XDatum(28, 2, 2006)), office);   // last month
        // Weekly from Wednesday 1 February: 1, 8, 15, 22 and 29 March.
        Put(Weekly(XDatum(1, 2, 2006), XDatum()), office);
        // A series that ended in January marks nothing in March.
        Put(Weekly(XDatum(2, 1, 2006), XDatum(31, 1, 2006)), office);

        Put(Event(XDatum(27, 2, 2006), XDatum(2, 3, 2006)), office);   // begun last month: 1 and 2 March
        Put(Event(XDatum(20, 3, 2006), XDatum(20, 3, 2006)), team);
        Put(Event(XDatum(25, 3, 2006), XDatum(24, 3, 2006)), office);   // from after to: nothing
        // Two days every week from Tuesday 28 February: 1, 7-8, 14-15, 21-22, 28-29 March.
        auto series = std::make_unique<OmbraEreignisW>();
        series->SetText("two days weekly");
        series->SetBeginW(XDatum(28, 2, 2006));
        series->SetTypW(0);
        series->SetParamW(0, 7);
        // The end of a recurring event is a length, not a calendar day: a raw value of 2 stands
        // for two days. The occurrence of 28 February therefore reaches 1 March.
        XDatum two;
        two.SetValue(2);
        series->SetBis(two);
        Put(std::move(series), office);
    }

    OmbraKalender& Engine() { return data.Engine(); }
    // Takes the object over and destroys it on return. Its list is emptied first so that it
    // belongs to the given calendar and no other.
    void Put(std::unique_ptr<OmbraObject> object, int32_t kal)
    {
        object->GetIdList().ClearList();
        object->GetIdList().AddId(kal);
        ASSERT_EQ(Engine().SaveObject(object.get()), 0);
    }
    static std::unique_ptr<OmbraTermin> Appointment(XDatum day)
    {
        auto a = std::make_unique<OmbraTermin>();
        a->SetText("appointment");
        a->SetDatum(day);
        a->SetVon(XTime(10, 0));
        a->SetBis(XTime(11, 0));
        return a;
    }
    // An invalid end date leaves the series open. Type 0 with parameter 7 repeats every seven
    // days, so the weekday of the begin date is kept.
    static std::unique_ptr<OmbraTerminW> Weekly(XDatum begin, XDatum end)
    {
        auto a = std::make_unique<OmbraTerminW>();
        a->SetText("weekly");
        a->SetBeginW(begin);
        a->SetEndW(end);
        a->SetTypW(0);
        a->SetParamW(0, 7);
        a->SetVon(XTime(8, 0));
        a->SetBis(XTime(9, 0));
        return a;
    }
    static std::unique_ptr<OmbraEreignis> Event(XDatum from, XDatum to)
    {
        auto e = std::make_unique<OmbraEreignis>();
        e->SetText("event");
        e->SetVon(from);
        e->SetBis(to);
        return e;
    }
    void Show(int32_t kal, int show) { Engine().GetBenutzer(kal)->SetShow(show); }
    // Asks day by day, as painting would. The questions can read a month and take the engine's
    // lock, which stays held until the caller ends the paint.
    std::set<int> Days(KalMonthMarks& marks, bool termin, int month = 3, int year = 2006)
    {
        std::set<int> days;
        for (int d = 1; d <= XDatum::GetDaysOfMonth(month, year); ++d)
            if (termin ? marks.HasTermin(d, month, year) : marks.HasEreignis(d, month, year))
                days.insert(d);
        return days;
    }

    // Declared before data, so it is destroyed after it: the data folder object goes first, while
    // its directory still exists.
    FrameTestFolder folder{"marks"};
    KalDataFolder data;
    int32_t office = 0, team = 0;
};

TEST_F(KalMonthMarksTest, EachModeMarksTheDaysOfItsCalendars)
{
    // The 10th is the single appointment, the other days are the weekly series. Among the events,
    // 1 March comes from both the single event and the two-day series.
    const std::set<int> officeTermine = {1, 8, 10, 15, 22, 29};
    const std::set<int> officeEreignisse = {1, 2, 7, 8, 14, 15, 21, 22, 28, 29};
    struct Case {
        int mode, teamShown;
        std::set<int> termine, ereignisse;
    };
    std::set<int> allTermine = officeTermine, allEreignisse = officeEreignisse;
    allTermine.insert(11);
    allEreignisse.insert(20);
    // Mode 0 marks nothing, mode 1 the current calendar even though the team is shown, mode 2 the
    // calendars shown, and mode 3 all of them whether shown or not.
    const Case cases[] = {
        {0, 1, {}, {}},
        {1, 1, officeTermine, officeEreignisse},
        {2, 0, officeTermine, officeEreignisse},
        {2, 1, allTermine, allEreignisse},
        {3, 0, allTermine, allEreignisse},
    };
    for (const Case& c : cases) {
        Show(office, 1);
        Show(team, c.teamShown);
        // A fresh object for each case, so no month cached under the previous mode or selection
        // can answer.
        KalMonthMarks marks(Engine());
        marks.SetOptions({c.mode, 1, 1});
        EXPECT_EQ(Days(marks, true), c.termine) << "mode " << c.mode;
        EXPECT_EQ(Days(marks, false), c.ereignisse) << "mode " << c.mode;
        // Mode 0 reads nothing and so takes no lock; in the other modes the lock lasts until
        // EndPaint, after which the engine's depth must be back at 0.
        EXPECT_EQ(marks.IsLocked(), c.mode != 0) << "mode " << c.mode;
        marks.EndPaint();
        EXPECT_EQ(Engine().GetLockDepth(), 0);
    }
}

TEST_F(KalMonthMarksTest, AKindSwitchedOffIsNeitherReadNorMarked)
{
    KalMonthMarks marks(Engine());
    marks.SetOptions({3, 0, 0});
    EXPECT_TRUE(Days(marks, true).empty());
    EXPECT_TRUE(Days(marks, false).empty());
    EXPECT_EQ(marks.Cache().Count(), 0);
    EXPECT_FALSE(marks.IsLocked());
    EXPECT_EQ(marks.MarksChanged(1, 1), 0);

    marks.SetOptions({3, 1, 0});
    EXPECT_EQ(Days(marks, true).count(11), 1u);
    EXPECT_TRUE(Days(marks, false).empty());
    // The second argument goes with appointments, the first with events, the reverse of the order
    // in SetOptions. With only appointments shown, a change of events needs no new marks.
    EXPECT_EQ(marks.MarksChanged(1, 0), 0);
    EXPECT_EQ(marks.MarksChanged(0, 1), 1);
}

TEST_F(KalMonthMarksTest, MonthChangedThrowsTheMonthAwaySoANewObjectShows)
{
    KalMonthMarks marks(Engine());
    marks.SetOptions({1, 1, 1});
    EXPECT_EQ(marks.HasTermin(3, 3, 2006), 0);
    // Brings April in as a second cached month, to show later that only March is thrown away.
    marks.HasTermin(1, 4, 2006);
    marks.EndPaint();
    Put(Appointment(XDatum(3, 3, 2006)), office);
    EXPECT_EQ(marks.HasTermin(3, 3, 2006), 0);                    // cached
    EXPECT_EQ(marks.MonthChanged(XDatum(3, 3, 2006), 0, 0), 0);   // nothing changed: nothing to do
    EXPECT_EQ(marks.Cache().Count(), 2);
    // March is removed and April moves down to index 0. The next question for March reads it again
    // and finds the new appointment.
    EXPECT_EQ(marks.MonthChanged(XDatum(3, 3, 2006), 0, 1), 1);
    EXPECT_EQ(marks.Cache().Count(), 1);
    EXPECT_EQ(marks.Cache().Month(0), 4);
    EXPECT_EQ(marks.HasTermin(3, 3, 2006), 1);
    EXPECT_EQ(marks.HasTermin(1, 4, 2006), 1);
    marks.EndPaint();
}

}   // namespace
