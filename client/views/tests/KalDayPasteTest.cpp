/*
 * Checks how a copied or cut appointment or event becomes the object stored at a paste target.
 * KalPasteTermin and KalPasteEreignis take the pasted object, a cut flag, the target and a new id,
 * and return a separate object. The target holds date, start minute, calendar and whether it is a
 * band row.
 */
#include "KalDayPaste.h"
#include "KalDaySelection.h"

#include <gtest/gtest.h>

namespace {

// Builds the source for the appointment tests: id 500 in calendars 7 and 8, with an ask on 8 that
// a copy must not carry along.
std::unique_ptr<OmbraTermin> Appointment(int fromMinute, int toMinute)
{
    auto t = std::make_unique<OmbraTermin>();
    t->SetId(500, 0);
    t->SetDatum(XDatum(3, 2, 2027));
    t->SetVon(KalMinuteTime(fromMinute));
    t->SetBis(KalMinuteTime(toMinute));
    t->GetIdList().AddId(7);
    t->GetIdList().AddId(8);
    t->GetIdList().SetAsk(8, 1, 3);
    return t;
}

TEST(KalDayPasteTest, ACopiedAppointmentBecomesANewOneAtTheTargetKeepingItsLength)
{
    auto pasted = Appointment(540, 630);
    KalPasteTarget target{XDatum(10, 2, 2027), 840, 9, false};
    auto work = KalPasteTermin(*pasted, 0, target, 777);
    EXPECT_EQ(work->GetId(), 777);
    EXPECT_EQ(work->GetDatum().GetValue(), XDatum(10, 2, 2027).GetValue());
    EXPECT_EQ(KalTimeMinute(work->GetVon()), 840);
    // The 90 minutes from 09:00 to 10:30 are kept: 840 + 90 = 930.
    EXPECT_EQ(KalTimeMinute(work->GetBis()), 930);
    ASSERT_EQ(work->GetIdList().GetCount(), 1);
    EXPECT_EQ(work->GetIdList()[0], 9);
    EXPECT_EQ(work->GetIdList().HasAnyAsk(-1), 0);
    // The pasted object is left as it was.
    EXPECT_EQ(pasted->GetIdList().GetCount(), 2);
}

TEST(KalDayPasteTest, ACutAppointmentKeepsItsIdAndAPasteNearMidnightEndsAt24)
{
    auto pasted = Appointment(540, 660);
    KalPasteTarget target{XDatum(10, 2, 2027), 1380, 7, false};
    auto work = KalPasteTermin(*pasted, 1, target, 0);
    // The cut flag keeps id 500; the new id passed, 0, is not used.
    EXPECT_EQ(work->GetId(), 500);
    EXPECT_EQ(KalTimeMinute(work->GetVon()), 1380);
    EXPECT_EQ(work->GetBis().GetValue(), XTime::EndOfDay);   // 23:00 + 2 hours is clamped
}

TEST(KalDayPasteTest, OnABandRowTheAppointmentKeepsItsTimesAndAnEventItsCalendars)
{
    auto pasted = Appointment(600, 660);
    // A band row has no time, hence minute -1: the appointment keeps its own 10:00 to 11:00 and
    // takes only date and calendar.
    KalPasteTarget band{XDatum(10, 2, 2027), -1, 4, true};
    auto work = KalPasteTermin(*pasted, 0, band, 900);
    EXPECT_EQ(KalTimeMinute(work->GetVon()), 600);
    EXPECT_EQ(KalTimeMinute(work->GetBis()), 660);
    EXPECT_EQ(work->GetIdList()[0], 4);

    OmbraEreignis event;
    event.SetId(600, 0);
    event.SetVon(XDatum(1, 2, 2027));
    event.SetBis(XDatum(3, 2, 2027));
    event.GetIdList().AddId(7);
    event.GetIdList().AddId(8);
    // Calendar 0 names no target calendar, so the event stays in both of its own.
    KalPasteTarget bandNoKal{XDatum(27, 2, 2027), -1, 0, true};
    auto moved = KalPasteEreignis(event, 1, bandNoKal, 0);
    EXPECT_EQ(moved->GetVon().GetValue(), XDatum(27, 2, 2027).GetValue());
    EXPECT_EQ(moved->GetBis().GetValue(), XDatum(1, 3, 2027).GetValue());   // three days long
    EXPECT_EQ(moved->GetIdList().GetCount(), 2);
    KalPasteTarget column{XDatum(27, 2, 2027), 540, 9, false};
    auto copied = KalPasteEreignis(event, 0, column, 901);
    EXPECT_EQ(copied->GetId(), 901);
    ASSERT_EQ(copied->GetIdList().GetCount(), 1);
    EXPECT_EQ(copied->GetIdList()[0], 9);
}

}   // namespace
