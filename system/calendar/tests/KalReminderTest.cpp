// The reminder lists: a day's list with single and recurring objects of every kind, reminders
// that reach across midnight and month ends, and the windows between two moments with the
// login's rights and the calendar filter.
#include "KalTestSupport.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

void Remind(OmbraObject& o, int param, int mode, XTime entered = XTime())
{
    OmbraErinnerung& e = o.GetErinnerung();
    e.SetValid(1);
    e.SetTyp(0);
    e.SetParam(param);
    e.SetMode(mode);
    e.SetZeitEntered(entered.IsValid() ? entered : XTime(0, 0));
}

std::string DayText(XDatum d)
{
    if (!d.IsValid())
        return "-";
    return std::to_string(d.GetDay()) + "." + std::to_string(d.GetMonth()) + "." + std::to_string(d.GetYear());
}

std::string TimeText(XTime t)
{
    int64_t ms = t.GetValue() > 0 ? t.GetValue() - 1 : 0;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", int(ms / 3600000), int(ms / 60000 % 60));
    return buf;
}

class KalReminderTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        k = Engine();
        other = AddCalendar(*k, "Other");
        ASSERT_EQ(k->Login("admin", AdminPassword), 1);
    }
    template <class T>
    void Keep(T& o, const char* text)
    {
        o.SetText(text);
        ASSERT_EQ(k->SaveObject(&o), 0) << TakeErrorText();
        texts[o.GetId()] = text;
    }
    // "text occurrence time" for every entry of the day's list.
    std::vector<std::string> ByDay(XDatum day)
    {
        KalReminderList list;
        EXPECT_EQ(k->GetErinnerungByDay(day, list), 0) << TakeErrorText();
        std::vector<std::string> out;
        for (const KalReminderEntry& e : list) {
            EXPECT_EQ(e.reminder.GetDatum(), day);
            out.push_back(texts[e.reminder.GetObjectId()] + " " + DayText(e.occurrence) + " " +
                          TimeText(e.reminder.GetZeit()));
        }
        return out;
    }
    std::vector<std::string> Window(XDatum fd, XTime ft, XDatum nd, XTime nt, int32_t kal = 0)
    {
        KalReminderList list;
        EXPECT_EQ(k->GetErinnerungen(fd, ft, nd, nt, list, kal), 0) << TakeErrorText();
        std::vector<std::string> out;
        for (const KalReminderEntry& e : list)
            out.push_back(DayText(e.reminder.GetDatum()) + " " + TimeText(e.reminder.GetZeit()) + " " +
                          std::to_string(e.reminder.GetObjectId() == late ? 1 : 0));
        return out;
    }

    std::unique_ptr<OmbraKalender> k;
    int32_t other = 0;
    int32_t late = 0;
    std::map<int32_t, std::string> texts;
};

// Series whose reminders fall on other days than their occurrences: minutes before a time
// just after midnight, days and months before the first of a month, a task's end.
TEST_F(KalReminderTest, RecurringRemindersReachAcrossMidnightAndMonthEnds)
{
    auto night = k->CreateTerminW();   // every day at 00:05, 10 minutes before
    night->SetBeginW(Day(27, 2, 2026));
    night->SetEndW(Day(2, 3, 2026));
    night->SetVon(XTime(0, 5));
    night->SetBis(XTime(0, 35));
    Remind(*night, 10, 0);
    Keep(*night, "night");

    auto monthly = k->CreateTerminW();   // the 1st of every month at 08:00, 2 days before at 09:00
    monthly->SetTypW(3);
    monthly->SetParamW(0, 1);
    monthly->SetParamW(1, 1);
    monthly->SetBeginW(Day(1, 1, 2026));
    monthly->SetVon(XTime(8, 0));
    monthly->SetBis(XTime(9, 0));
    Remind(*monthly, 2, 2, XTime(9, 0));
    Keep(*monthly, "monthly");

    auto ultimo = k->CreateEreignisW();   // the 31st (the month's last day), one month before:
                                          // 31 March reminds on 28 February, 28 February on 28 January
    ultimo->SetTypW(3);
    ultimo->SetParamW(0, 31);
    ultimo->SetParamW(1, 1);
    ultimo->SetBeginW(Day(1, 1, 2026));
    Remind(*ultimo, 1, 4, XTime(7, 0));
    Keep(*ultimo, "ultimo");

    auto task = k->CreateAufgabeW();   // every 7 days from 23 Feb, 3 days long, 1 day before the end
    task->SetTypW(0);
    task->SetParamW(0, 7);
    task->SetBeginW(Day(23, 2, 2026));
    XDatum length;
    length.SetValue(3);   // a recurring task keeps its length in days in Bis
    task->SetBis(length);
    task->SetAlarmBis(1);
    Remind(*task, 1, 2, XTime(16, 0));
    Keep(*task, "task");

    struct Case {
        XDatum day;
        std::vector<std::string> expected;
    } cases[] = {
        {Day(24, 2, 2026), {"task 23.2.2026 16:00"}},
        {Day(26, 2, 2026), {"night 27.2.2026 23:55"}},
        {Day(27, 2, 2026), {"monthly 1.3.2026 09:00", "night 28.2.2026 23:55"}},
        {Day(28, 2, 2026), {"ultimo 31.3.2026 07:00", "night 1.3.2026 23:55"}},
        {Day(1, 3, 2026), {"night 2.3.2026 23:55"}},
        {Day(2, 3, 2026), {}},
        {Day(3, 3, 2026), {"task 2.3.2026 16:00"}},
        {Day(29, 3, 2026), {}},
        {Day(30, 3, 2026), {"ultimo 30.4.2026 07:00", "monthly 1.4.2026 09:00"}},
        {Day(28, 1, 2026), {"ultimo 28.2.2026 07:00"}},
        {Day(30, 1, 2026), {"monthly 1.2.2026 09:00"}},
        {Day(31, 1, 2026), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByDay(c.day), c.expected) << DayText(c.day);
}

// Single objects remind at their stored moment; the windows take each reminder once, only
// for a login that may see the object, and only in the calendar asked for.
TEST_F(KalReminderTest, WindowsBetweenTwoMomentsHonourRightsAndCalendars)
{
    auto early = k->CreateTermin();   // 1 March 00:05, 10 minutes before: 28 Feb 23:55
    early->SetDatum(Day(1, 3, 2026));
    early->SetVon(XTime(0, 5));
    early->SetBis(XTime(1, 0));
    Remind(*early, 10, 0);
    ASSERT_EQ(early->GetErinnerung().CalculateDatum(early->GetDatum(), early->GetVon()), 0);
    Keep(*early, "early");

    auto lateOne = k->CreateTermin();   // 1 March 00:20 in "Other" only, 5 minutes before
    lateOne->SetDatum(Day(1, 3, 2026));
    lateOne->SetVon(XTime(0, 20));
    lateOne->SetBis(XTime(1, 0));
    lateOne->GetIdList().ClearList();
    lateOne->GetIdList().AddId(other);
    Remind(*lateOne, 5, 0);
    ASSERT_EQ(lateOne->GetErinnerung().CalculateDatum(lateOne->GetDatum(), lateOne->GetVon()), 0);
    Keep(*lateOne, "late");
    late = lateOne->GetId();

    auto task = k->CreateAufgabe();   // due 2 March, 1 day before at 08:00, never computed
    task->SetVon(Day(25, 2, 2026));
    task->SetBis(Day(2, 3, 2026));
    task->SetAlarmBis(1);
    Remind(*task, 1, 2, XTime(8, 0));
    Keep(*task, "task");

    const XDatum feb28 = Day(28, 2, 2026), mar1 = Day(1, 3, 2026);
    EXPECT_EQ(ByDay(mar1), (std::vector<std::string>{"late - 00:15", "task - 08:00"}));
    EXPECT_EQ(Window(feb28, XTime(23, 0), mar1, XTime(1, 0)),
              (std::vector<std::string>{"28.2.2026 23:55 0", "1.3.2026 00:15 1"}));
    // Touching windows take each reminder once: [23:00, 23:55) none, [23:55, 00:15) early.
    EXPECT_TRUE(Window(feb28, XTime(23, 0), feb28, XTime(23, 55)).empty());
    EXPECT_EQ(Window(feb28, XTime(23, 55), mar1, XTime(0, 15)), (std::vector<std::string>{"28.2.2026 23:55 0"}));
    EXPECT_EQ(Window(feb28, XTime(23, 0), mar1, XTime(1, 0), other), (std::vector<std::string>{"1.3.2026 00:15 1"}));

    // A login that may view appointments only in "Other" sees only that one; none sees none.
    AddLogin("olga", "Olga-Pass1", {{other, 0x1}});
    ASSERT_EQ(k->Login("olga", "Olga-Pass1"), 1);
    EXPECT_EQ(Window(feb28, XTime(23, 0), mar1, XTime(1, 0)), (std::vector<std::string>{"1.3.2026 00:15 1"}));
    k->Logout();
    EXPECT_TRUE(Window(feb28, XTime(23, 0), mar1, XTime(1, 0)).empty());

    // Bad windows are refused with an error, not cut.
    KalReminderList list;
    EXPECT_NE(k->GetErinnerungen(XDatum(), XTime(), mar1, XTime(), list), 0);
    EXPECT_NE(k->GetErinnerungen(Day(1, 1, 2000), XTime(), mar1, XTime(), list), 0);
    EXPECT_NE(k->GetErinnerungByDay(XDatum(), list), 0);
    TakeErrorText();
}

}   // namespace
