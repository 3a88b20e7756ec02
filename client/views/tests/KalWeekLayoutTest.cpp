// The week view's geometry, overlap layout, scroll ranges, key and quick-entry arithmetic, and
// the model's reload of single days through a counting source.
#include "KalWeekLayout.h"
#include "KalWeekModel.h"

#include "KalDaySelection.h"
#include "KalTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(KalWeekLayoutTest, ClusterOfThreeTakesColumnsZeroOneZero)
{
    // 09-10, 09:30-11, 10-12: the third no longer overlaps the first (10:00 is not before 10:00).
    auto boxes = KalWeekLayoutDay({{540, 600}, {570, 660}, {600, 720}}, 100, 60);
    ASSERT_EQ(boxes.size(), 3u);
    const int columns[] = {0, 1, 0}, spanEnds[] = {1, 2, 1};
    int cw = (60 - 2 - 6) / 2;   // 26
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i].column, columns[i]) << i;
        EXPECT_EQ(boxes[i].spanEnd, spanEnds[i]) << i;
        EXPECT_EQ(boxes[i].columns, 2) << i;
        EXPECT_EQ(boxes[i].left, columns[i] * (cw + 1) + 5 + 100) << i;
        EXPECT_EQ(boxes[i].right, boxes[i].left + cw) << i;   // half wide
    }
    struct Single {
        int x, w;
    };
    for (Single s : {Single{0, 60}, Single{130, 100}, Single{30, 7}}) {
        auto one = KalWeekLayoutDay({{600, 660}}, s.x, s.w);
        EXPECT_EQ(one[0].left, s.x + 5) << s.w;
        EXPECT_EQ(one[0].right, s.x + s.w - 2) << s.w;
    }
    // Too narrow for its columns: empty boxes, never reversed ones.
    for (const auto& box : KalWeekLayoutDay({{540, 600}, {540, 600}, {540, 600}}, 0, 8))
        EXPECT_LE(box.left, box.right + 1);
}

TEST(KalWeekLayoutTest, TwoBandCellsAndRows)
{
    KalWeekGeometry g;
    g.width = 930;    // cells of (930 - 30) / 3 = 300
    g.height = 601;   // bands of 300
    g.rowHeight = 14;
    g.eventRows = 2;
    struct Case {
        int day;
        KalWeekRect rect;
    };
    const Case cases[] = {
        {0, {30, 17, 330, 300}},   {1, {330, 17, 630, 300}},  {2, {630, 17, 930, 300}},  {3, {30, 317, 330, 601}},
        {4, {330, 317, 630, 601}}, {5, {630, 317, 930, 601}}, {6, {630, 317, 930, 601}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.DayRect(c.day), c.rect) << c.day;
    EXPECT_TRUE(g.IsDayShown(5));
    EXPECT_FALSE(g.IsDayShown(6));
    g.sundayShown = true;
    EXPECT_FALSE(g.IsDayShown(5));
    EXPECT_TRUE(g.IsDayShown(6));
    EXPECT_EQ(g.DayAt(1, 700), 6);
    EXPECT_EQ(g.DayAt(0, 20), -1);
    // Rows of band 1 (t = 300): header to t + 16, event rows, name row, time area.
    EXPECT_EQ(g.HeaderBottom(1), 316);
    EXPECT_EQ(g.EventRowTop(1, 1), 317);
    EXPECT_EQ(g.EventRowBottom(1, 2), 344);
    EXPECT_EQ(g.NameRowTop(1), 345);
    EXPECT_EQ(g.NameRowBottom(1), 361);
    EXPECT_EQ(g.TimeTop(1), 362);
    g.scrollMinute = 480;
    EXPECT_EQ(g.RowTop(1, 16), 362);
    EXPECT_EQ(g.MinuteY(1, 9 * 60 + 10), 362 + 2 * 14 + 14 * 10 / 30);
    EXPECT_EQ(g.RowAt(1, 361), 15);   // just above the time area: the row before
    EXPECT_EQ(g.RowAt(1, 362 + 14 * 3), 19);
    EXPECT_EQ(g.MinuteAt(1, 362 + 7), 495);
}

TEST(KalWeekLayoutTest, OneBandDaysFromTheFirstDay)
{
    KalWeekGeometry g;
    g.twoBands = false;
    g.width = 500;
    g.height = 400;
    g.dayWidth = 120;
    g.firstDay = 2;
    EXPECT_EQ(g.DayRect(1), KalWeekRect{});
    EXPECT_EQ(g.DayRect(2), (KalWeekRect{30, 17, 150, 400}));
    EXPECT_EQ(g.DayRect(6), (KalWeekRect{510, 17, 630, 400}));   // past the edge: cut off
    EXPECT_TRUE(g.DaysCutRight());
    EXPECT_EQ(g.DayAt(0, 160), 3);
    EXPECT_EQ(g.DayAt(0, 10), -1);
    g.firstDay = 6;
    EXPECT_FALSE(g.DaysCutRight());
    g.firstDay = 0;
    g.width = 7 * 120 + 30;
    EXPECT_FALSE(g.DaysCutRight());
    g.kalWidth = 50;
    EXPECT_EQ(g.KalAt(0, 30 + 55, 4), 1);
    EXPECT_EQ(g.KalAt(0, 30 + 115, 4), 2);    // cut off at the day's edge, still there
    EXPECT_EQ(g.KalAt(0, 30 + 125, 4), -1);   // past the day
    g.firstKalColumn = 3;
    EXPECT_EQ(g.KalAt(0, 30 + 55, 4), -1);   // only one column left
}

TEST(KalWeekLayoutTest, ScrollRanges)
{
    struct Case {
        const char* name;
        bool twoBands;
        int height, rowHeight, eventRows, mpr, scrollMinute;
        int maximum, maxScrollMinute;
    };
    const Case cases[] = {
        // 48 rows of 14 = 672; available 300 - 6 - 56 = 238: (672 - 238) / 14 + 1 = 32.
        {"two bands", true, 600, 14, 2, 30, 300, 32, 960},
        // one band of 600: available 538 -> (672 - 538) / 14 + 1 = 10; raised to the scroll row 20.
        {"one band, raised to the position", false, 600, 14, 2, 30, 600, 20, 300},
        {"available below 0", true, 60, 14, 2, 30, 0, 0, 0},
        {"the day fits", false, 2000, 14, 2, 30, 0, 0, 0},
    };
    for (const Case& c : cases) {
        KalWeekGeometry g;
        g.twoBands = c.twoBands;
        g.height = c.height;
        g.rowHeight = c.rowHeight;
        g.eventRows = c.eventRows;
        g.minutesPerRow = c.mpr;
        g.scrollMinute = c.scrollMinute;
        KalScrollRange r = KalWeekVerticalRange(g);
        EXPECT_EQ(r.maximum, c.maximum) << c.name;
        EXPECT_EQ(r.maxScrollMinute, c.maxScrollMinute) << c.name;
    }
    KalWeekGeometry g;
    g.width = 330;   // cells of 100
    g.kalWidth = 60;
    EXPECT_EQ(KalWeekHorizontalMaximum(g, 1), 0);
    EXPECT_EQ(KalWeekHorizontalMaximum(g, 4), 3);   // one fits (60 < 100), three do not
    g.kalWidth = 150;                               // wider than the day: none fits
    EXPECT_EQ(KalWeekHorizontalMaximum(g, 4), 3);
    EXPECT_EQ(KalWeekHorizontalMaximum(g, 0), 0);
    g.firstKalColumn = 5;
    EXPECT_EQ(KalWeekHorizontalMaximum(g, 4), 5);
}

TEST(KalWeekLayoutTest, WeekDatesAndLabels)
{
    XDatum wednesday(17, 12, 2025);
    EXPECT_EQ(KalWeekDate(wednesday, 0), XDatum(15, 12, 2025));
    EXPECT_EQ(KalWeekDate(wednesday, 6), XDatum(21, 12, 2025));
    EXPECT_TRUE(KalSameWeek(XDatum(29, 12, 2025), XDatum(2, 1, 2026)));   // week 1 of 2026
    EXPECT_FALSE(KalSameWeek(XDatum(28, 12, 2025), XDatum(29, 12, 2025)));
    EXPECT_FALSE(KalSameWeek(XDatum(1, 1, 2021), XDatum(1, 1, 2022)));   // both week 53/52, other years
    struct Label {
        int minute;
        bool twelve;
        const char* text;
    };
    for (Label l :
         {Label{0, true, "12AM"}, Label{30, true, "12:30"}, Label{720, true, "12PM"}, Label{750, true, "12:30"},
          Label{810, true, "01:30"}, Label{810, false, "13:30"}, Label{0, false, "00:00"}})
        EXPECT_EQ(KalWeekTimeLabel(l.minute, l.twelve), l.text) << l.minute;
}

TEST(KalWeekLayoutTest, KeyAndQuickEntryArithmeticOfTheWeek)
{
    // A free range on row r with quarters 1 and 3 at 30 minutes per row: r*30+7 .. r*30+22.
    for (int row : {0, 18, 47}) {
        KalDaySelection s;
        s.SelectRow(1, row);
        s.startQuarter = 1;
        s.endQuarter = 3;
        EXPECT_EQ(s.StartMinute(30), row * 30 + 7) << row;
        EXPECT_EQ(s.EndMinute(30), row * 30 + 22) << row;
    }
    KalDaySelection s;
    KalSelectRange(s, 1, 9 * 60 + 20, 10 * 60 + 10, 30);
    EXPECT_EQ(s.first, 18);
    EXPECT_EQ(s.last, 20);
    EXPECT_EQ(s.startQuarter, 2);
    EXPECT_EQ(s.endQuarter, 1);
    EXPECT_EQ(KalDateMoveTarget(XDatum(31, 1, 2026), KalDayKey::PageDown), XDatum(28, 2, 2026));
    EXPECT_EQ(KalDateMoveTarget(XDatum(31, 1, 2028), KalDayKey::PageDown), XDatum(29, 2, 2028));
    EXPECT_EQ(KalShiftDownDelta(23 * 60, 23 * 60 + 45, 30), 15);   // ending 23:45: 15 minutes later
}

// ---- the model over a real engine ---------------------------------------------------------

class CountingSource : public KalWeekSource {
public:
    explicit CountingSource(OmbraKalender* k) : m_engine(k) {}
    int LockTables(int kind) override
    {
        ++locks;
        return m_engine.LockTables(kind);
    }
    int UnLockTables() override { return m_engine.UnLockTables(); }
    KalTerminList UpdateTermine(KalTerminList old, int mode, int32_t kalId, XDatum date) override
    {
        ++termineReads[date.GetValue()];
        return m_engine.UpdateTermine(std::move(old), mode, kalId, date);
    }
    KalEreignisList UpdateEreignisse(KalEreignisList old, int mode, int32_t kalId, XDatum date) override
    {
        ++ereignisseReads[date.GetValue()];
        return m_engine.UpdateEreignisse(std::move(old), mode, kalId, date);
    }
    void Clear()
    {
        termineReads.clear();
        ereignisseReads.clear();
        locks = 0;
    }
    std::map<uint32_t, int> termineReads, ereignisseReads;
    int locks = 0;

private:
    KalWeekEngineSource m_engine;
};

class KalWeekModelTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        k = Engine();
        ASSERT_EQ(k->Login("admin", AdminPassword), 1);
        k->SetDatum(kTuesday);
        model = std::make_unique<KalWeekModel>(k.get());
        source = std::make_unique<CountingSource>(k.get());
        model->SetSource(source.get());
    }
    int32_t AddTermin(XDatum day, int from, int to)
    {
        auto t = k->CreateTermin();
        t->SetDatum(day);
        t->SetVon(KalMinuteTime(from));
        t->SetBis(KalMinuteTime(to));
        t->SetText("x");
        EXPECT_EQ(k->SaveObject(t.get()), 0) << TakeErrorText();
        return t->GetId();
    }
    static inline const XDatum kTuesday{16, 12, 2025};
    static inline const XDatum kThursday{18, 12, 2025};
    std::unique_ptr<OmbraKalender> k;
    std::unique_ptr<KalWeekModel> model;
    std::unique_ptr<CountingSource> source;
};

TEST_F(KalWeekModelTest, ReloadsOnlyTheDaysThatChanged)
{
    model->ReloadDays(XDatum(), true, 0, 0);
    EXPECT_EQ(source->termineReads.size(), 7u);
    EXPECT_EQ(source->locks, 1);   // one reading lock around the week
    EXPECT_EQ(model->ReferenceDate(), kTuesday);

    // A cut on Tuesday pasted on Thursday (the current date): Tuesday, then Thursday.
    int32_t id = AddTermin(kThursday, 540, 600);
    source->Clear();
    for (const KalWeekPasteReload& day : KalWeekPasteReloads(kTuesday, kThursday))
        model->ReloadDays(day.date, day.repair, 0, 0);
    EXPECT_EQ(source->termineReads, (std::map<uint32_t, int>{{kThursday.GetValue(), 1}, {kTuesday.GetValue(), 1}}));
    // From another week, or a recurring one (no own date): the target day only.
    auto fromAfar = KalWeekPasteReloads(XDatum(2, 12, 2025), kThursday);
    ASSERT_EQ(fromAfar.size(), 1u);
    EXPECT_EQ(fromAfar[0].date, kThursday);
    EXPECT_TRUE(fromAfar[0].repair);
    EXPECT_EQ(KalWeekPasteReloads(XDatum(), kThursday).size(), 1u);
    EXPECT_EQ(KalWeekPasteReloads(kThursday, kThursday).size(), 1u);
    EXPECT_EQ(source->ereignisseReads.size(), 2u);
    ASSERT_EQ(model->Termine(3).size(), 1u);
    EXPECT_EQ(model->Termine(3)[0]->GetId(), id);

    // A date in another week counts as none: the whole week.
    source->Clear();
    model->ReloadDays(XDatum(25, 12, 2025), false, 0, 0);
    EXPECT_EQ(source->termineReads.size(), 7u);

    // A linked calendar's refresh reads without the lock.
    source->Clear();
    model->ReloadDays(kTuesday, true, 1, 0);
    EXPECT_EQ(source->locks, 0);

    // A date change inside the week reads nothing; into another week it asks for a reload.
    source->Clear();
    k->SetDatum(kThursday);
    EXPECT_TRUE(model->DateChanged());
    EXPECT_EQ(model->ReferenceDate(), kThursday);
    k->SetDatum(XDatum(22, 12, 2025));
    EXPECT_FALSE(model->DateChanged());
    EXPECT_TRUE(source->termineReads.empty());
}

TEST_F(KalWeekModelTest, RepairAndLayoutFollowTheLists)
{
    int32_t a = AddTermin(kTuesday, 540, 600);
    AddTermin(kTuesday, 570, 660);
    model->geometry.width = 930;
    model->geometry.height = 600;
    model->geometry.kalWidth = 60;
    model->ReloadDays(XDatum(), true, 0, 0);
    OmbraBenutzer* kal = k->GetBenutzer(firstKal);
    ASSERT_NE(kal, nullptr);
    kal->SetShow(1);
    const auto& boxes = model->LayoutDay(1, kal, 330, 60);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].left, 330 + 5 + 27);
    model->LayoutDay(1, kal, 330, 60);
    EXPECT_EQ(model->LayoutBuilds(), 1);   // the same lists: kept
    model->ReloadDays(kTuesday, false, 0, 0);
    model->LayoutDay(1, kal, 330, 60);
    EXPECT_EQ(model->LayoutBuilds(), 2);   // read again: laid out again
    KalWeekRect rect;
    const OmbraTermin* first = model->FindTermin(1, a, 0);
    ASSERT_NE(first, nullptr);
    model->geometry.scrollMinute = 480;
    ASSERT_TRUE(model->TerminRect(1, kal, first, rect, false));
    EXPECT_EQ(rect.top, model->geometry.TimeTop(0) + 2 * 14);
    EXPECT_EQ(rect.bottom, model->geometry.TimeTop(0) + 4 * 14);

    // An appointment selection whose appointment is gone becomes a range at its start row.
    model->selection.SelectAppointment(a, 0, firstKal, XTime(9, 0));
    ASSERT_EQ(k->DeleteObject(first), 0) << TakeErrorText();
    model->ReloadDays(kTuesday, true, 0, 0);
    EXPECT_TRUE(model->selection.IsRange());
    EXPECT_EQ(model->selection.first, 18);
    // A band row past the shown events becomes the empty row; a range past the day is moved.
    model->selection.SelectBandRow(5);
    model->RepairSelection();
    EXPECT_EQ(model->selection.first, 0);
    model->selection.SelectRow(3, 48);   // column 3 of one shown calendar
    model->geometry.scrollMinute = 300;
    model->RepairSelection();
    EXPECT_EQ(model->selection.kind, 1);
    EXPECT_EQ(model->selection.kalId, firstKal);
    EXPECT_EQ(model->selection.first, 10);
    EXPECT_EQ(model->selection.last, 10);
}

}   // namespace
