// The search over the calendars (KalSearch, StartSearch, WeiterSuchen) and the free-time
// search, against one scenario: three calendars, three logins with different rights, private
// objects, recurring series, confirmation marks, working times and a holiday.
#include "KalTestSupport.h"

#include "KalRows.h"
#include "KalSchema.h"
#include "KalSearch.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

XDatum Length(int days)
{
    XDatum d;
    d.SetValue(uint32_t(days));
    return d;
}

std::string DayText(XDatum d)
{
    if (!d.IsValid())
        return "-";
    return std::to_string(d.GetDay()) + "." + std::to_string(d.GetMonth());
}

std::string TimeText(XTime t)
{
    if (t.GetValue() >= XTime::EndOfDay)
        return "24:00";
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", t.GetHour(), t.GetMinute());
    return buf;
}

// "text@day" of a hit: the occurrence's day for a recurring object.
std::string HitText(const OmbraObject& o)
{
    XDatum day;
    std::string text;
    if (auto* t = dynamic_cast<const OmbraTermin*>(&o)) {
        day = t->GetDatum();
        text = t->GetText().GetS();
    } else if (auto* e = dynamic_cast<const OmbraEreignis*>(&o)) {
        day = o.GetWiederkehrend() ? o.GetWiederkehrend()->GetSetDatumW() : e->GetVon();
        text = e->GetText().GetS();
    } else if (auto* a = dynamic_cast<const OmbraAufgabe*>(&o)) {
        day = o.GetWiederkehrend() ? o.GetWiederkehrend()->GetSetDatumW()
                                   : (a->GetVon().IsValid() ? a->GetVon() : a->GetBis());
        text = a->GetText().GetS();
    }
    return text + "@" + DayText(day);
}

class KalSearchTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        auto k = Engine();
        ASSERT_EQ(k->Login("admin", AdminPassword), 1);
        A = firstKal;
        B = AddCalendar(*k, "Anna");
        C = AddCalendar(*k, "Bert");
        anna = AddLogin("anna", "pw-anna", {{A, KalRechtAll}, {B, KalRechtAll}, {C, KalRechtViewEmptyTermin}});
        bert = AddLogin("bert", "pw-bert", {{A, KalRechtViewTermin}, {C, KalRechtAll}});

        // Office hours of calendar A: Monday to Friday 8-12 and 13-17. B and C have none.
        OmbraBenutzer* a = k->GetBenutzer(A);
        for (int wd = 0; wd < 5; ++wd)
            a->SetArbeitszeit(XDatum(), XDatum(), wd, XTime(8, 0), XTime(12, 0), XTime(13, 0), XTime(17, 0));
        ASSERT_EQ(k->SaveBenutzer(a), 0) << TakeErrorText();

        auto termin = [&](XDatum d, int h1, int m1, int h2, int m2, const char* text, std::vector<int32_t> kals) {
            auto t = k->CreateTermin();
            t->SetDatum(d);
            t->SetVon(XTime(h1, m1));
            t->SetBis(XTime(h2, m2));
            t->SetText(text);
            t->GetIdList().ClearList();
            for (int32_t id : kals)
                t->GetIdList().AddId(id);
            return t;
        };
        auto save = [&](OmbraObject* o) { ASSERT_EQ(k->SaveObject(o), 0) << TakeErrorText(); };

        auto t1 = termin(Day(3, 3, 2025), 9, 0, 10, 0, "Budget meeting", {A});
        t1->SetNotiz("bring the FIGURES");
        t1->SetTyp(3);
        save(t1.get());
        auto t2 = termin(Day(4, 3, 2025), 14, 0, 15, 0, "Budget review", {B});
        t2->SetPrivate(1);
        save(t2.get());
        auto t3 = termin(Day(1, 2, 2025), 9, 0, 10, 0, "Old budget", {A});
        save(t3.get());
        auto t4 = termin(Day(6, 3, 2025), 11, 0, 12, 0, "Visit", {A, B});
        t4->GetIdList().SetAsk(A, 1, anna);
        t4->GetIdList().SetAsk(B, 3, bert);
        save(t4.get());

        auto tw = k->CreateTerminW();   // every Monday in March, the first one done
        tw->SetTypW(2);
        tw->SetParamW(0, 1);
        tw->SetParamW(1, 1);
        tw->SetBeginW(Day(3, 3, 2025));
        tw->SetEndW(Day(31, 3, 2025));
        tw->SetVon(XTime(9, 30));
        tw->SetBis(XTime(10, 0));
        tw->SetText("Standup");
        tw->SetLastErledigtWied(Day(3, 3, 2025));
        tw->GetIdList().ClearList();
        tw->GetIdList().AddId(A);
        tw->GetIdList().AddId(B);
        save(tw.get());

        auto e1 = k->CreateEreignis();
        e1->SetVon(Day(5, 3, 2025));
        e1->SetBis(Day(7, 3, 2025));
        e1->SetText("Trade fair");
        save(e1.get());
        auto ew = k->CreateEreignisW();   // day 2 of every month, three days long
        ew->SetTypW(3);
        ew->SetParamW(0, 2);
        ew->SetParamW(1, 1);
        ew->SetBeginW(Day(1, 1, 2025));
        ew->SetBis(Length(3));
        ew->SetText("Inventory");
        ew->GetIdList().ClearList();
        ew->GetIdList().AddId(B);
        save(ew.get());

        auto a1 = k->CreateAufgabe();
        a1->SetVon(Day(1, 3, 2025));
        a1->SetBis(Day(10, 3, 2025));
        a1->SetText("Report");
        save(a1.get());
        auto a2 = k->CreateAufgabe();
        a2->SetVon(XDatum());
        a2->SetBis(XDatum());
        a2->SetText("Someday");
        a2->GetIdList().ClearList();
        a2->GetIdList().AddId(B);
        save(a2.get());
        auto a3 = k->CreateAufgabe();
        a3->SetVon(XDatum());
        a3->SetBis(Day(20, 3, 2025));
        a3->SetText("Tax return");
        a3->SetPrivate(1);
        a3->GetIdList().ClearList();
        a3->GetIdList().AddId(C);
        save(a3.get());

        // A holiday everywhere on Wednesday 5 March.
        KalKey key;
        key.Date(Day(5, 3, 2025).GetValue());
        KalRow r = KalRow::ByKey(fs, KalTable::Holiday, key.Data());
        r.SetText(KalHolidayField::Name, "Carnival");
        r.Set(KalHolidayField::State, 1);
        ASSERT_EQ(r.Save(), 0);
    }

    std::unique_ptr<OmbraKalender> As(const char* login)
    {
        auto k = Engine();
        if (std::string(login) == "admin")
            EXPECT_EQ(k->Login("admin", AdminPassword), 1);
        else
            EXPECT_EQ(k->Login(login, (std::string("pw-") + login).c_str()), 1);
        return k;
    }

    static std::string Run(OmbraKalender& k, KalSearch& s)
    {
        EXPECT_EQ(k.StartSearch(s), 0) << TakeErrorText();
        std::string out;
        while (auto hit = k.WeiterSuchen(s)) {
            if (!out.empty())
                out += ",";
            out += HitText(*hit);
        }
        return out;
    }

    static std::string Slot(const OmbraTermin& t)
    {
        return DayText(t.GetDatum()) + " " + TimeText(t.GetVon()) + "-" + TimeText(t.GetBis());
    }

    int32_t A = 0, B = 0, C = 0, anna = 0, bert = 0;
};

TEST_F(KalSearchTest, ObjectSearchTable)
{
    struct Case {
        const char* login;
        int what;
        XDatum from;
        const char* text;
        int typ, erledigt, privat, notiz;
        const char* notizText;
        int kals;   // bits: 1 A, 2 B, 4 C
        int askOpen, askAccepted, askDenied;
        int askLogin;   // 0 any, 1 anna, 2 bert
        const char* expected;
    };
    const XDatum m1 = Day(1, 3, 2025);
    const Case cases[] = {
        // Text without regard to case; the private appointment in B needs the private bit, which
        // the administrator lacks there; objects before the start are never found.
        {"admin", 0, m1, "budget", -1, -1, -1, -1, "", 7, 0, 0, 0, 0, "Budget meeting@3.3"},
        {"anna", 0, m1, "BUDGET", -1, -1, -1, -1, "", 7, 0, 0, 0, 0, "Budget meeting@3.3,Budget review@4.3"},
        // Ordered by day, then start time; a series is found once, on its first occurrence.
        {"bert", 0, m1, "", -1, -1, -1, -1, "", 7, 0, 0, 0, 0, "Budget meeting@3.3,Standup@3.3,Visit@6.3"},
        {"anna", 0, m1, "", -1, -1, -1, -1, "", 2, 0, 0, 0, 0, "Standup@3.3,Budget review@4.3,Visit@6.3"},
        // Completion: the first occurrence is done, so "not done" finds the second one.
        {"anna", 0, m1, "", -1, 0, -1, -1, "", 3, 0, 0, 0, 0,
         "Budget meeting@3.3,Budget review@4.3,Visit@6.3,Standup@10.3"},
        {"anna", 0, m1, "", -1, 1, -1, -1, "", 3, 0, 0, 0, 0, "Standup@3.3"},
        {"anna", 0, Day(4, 3, 2025), "", -1, 1, -1, -1, "", 3, 0, 0, 0, 0, ""},
        // Note, type, private.
        {"anna", 0, m1, "", -1, -1, -1, 1, "figures", 7, 0, 0, 0, 0, "Budget meeting@3.3"},
        {"anna", 0, m1, "", -1, -1, -1, 1, "agenda", 7, 0, 0, 0, 0, ""},
        {"anna", 0, m1, "", -1, -1, -1, 0, "figures", 7, 0, 0, 0, 0, "Standup@3.3,Budget review@4.3,Visit@6.3"},
        {"anna", 0, m1, "", 3, -1, -1, -1, "", 7, 0, 0, 0, 0, "Budget meeting@3.3"},
        {"anna", 0, m1, "", -1, -1, 1, -1, "", 7, 0, 0, 0, 0, "Budget review@4.3"},
        // Confirmation marks: state, the login that set them, the calendars searched.
        {"anna", 0, m1, "", -1, -1, -1, -1, "", 7, 1, 0, 0, 0, "Visit@6.3"},
        {"anna", 0, m1, "", -1, -1, -1, -1, "", 2, 1, 0, 0, 0, ""},
        {"anna", 0, m1, "", -1, -1, -1, -1, "", 7, 0, 0, 1, 2, "Visit@6.3"},
        {"anna", 0, m1, "", -1, -1, -1, -1, "", 7, 0, 0, 1, 1, ""},
        {"anna", 0, m1, "", -1, -1, -1, -1, "", 7, 0, 1, 0, 0, ""},
        // Events: a series running on the start day is found on that occurrence.
        {"anna", 1, m1, "", -1, -1, -1, -1, "", 7, 0, 0, 0, 0, "Inventory@2.3,Trade fair@5.3"},
        {"anna", 1, Day(4, 3, 2025), "", -1, -1, -1, -1, "", 7, 0, 0, 0, 0, "Inventory@2.3,Trade fair@5.3"},
        {"anna", 1, Day(7, 3, 2025), "", -1, -1, -1, -1, "", 7, 0, 0, 0, 0, "Trade fair@5.3,Inventory@2.4"},
        {"bert", 1, m1, "", -1, -1, -1, -1, "", 7, 0, 0, 0, 0, ""},
        // Tasks: a task without any date comes last; the private task needs the private bit.
        {"anna", 2, m1, "", -1, -1, -1, -1, "", 7, 0, 0, 0, 0, "Report@1.3,Someday@-"},
        {"bert", 2, m1, "", -1, -1, -1, -1, "", 7, 0, 0, 0, 0, "Tax return@20.3"},
        {"admin", 2, m1, "", -1, -1, -1, -1, "", 4, 0, 0, 0, 0, ""},
        {"bert", 2, Day(21, 3, 2025), "", -1, -1, -1, -1, "", 7, 0, 0, 0, 0, ""},
        // Overlapping appointments in the calendars searched.
        {"anna", 3, m1, "", -1, -1, -1, -1, "", 3, 0, 0, 0, 0, "Budget meeting@3.3,Standup@3.3"},
        {"anna", 3, m1, "", -1, -1, -1, -1, "", 2, 0, 0, 0, 0, ""},
        // No calendar, or another kind: nothing.
        {"anna", 0, m1, "", -1, -1, -1, -1, "", 0, 0, 0, 0, 0, ""},
        {"anna", 5, m1, "", -1, -1, -1, -1, "", 7, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " what " + std::to_string(c.what) + " '" + c.text + "' expecting " +
                     c.expected);
        auto k = As(c.login);
        KalSearch s(10, 0, 1);
        s.What = c.what;
        s.From = c.from;
        s.Text = c.text;
        s.Typ = c.typ;
        s.Erledigt = c.erledigt;
        s.Privat = c.privat;
        s.Notiz = c.notiz;
        s.NotizText = c.notizText;
        if (c.kals & 1)
            s.Kals.AddId(A);
        if (c.kals & 2)
            s.Kals.AddId(B);
        if (c.kals & 4)
            s.Kals.AddId(C);
        s.AskOpen = c.askOpen;
        s.AskAccepted = c.askAccepted;
        s.AskDenied = c.askDenied;
        s.AskLogin = c.askLogin == 1 ? anna : c.askLogin == 2 ? bert : 0;
        EXPECT_EQ(Run(*k, s), c.expected);
    }
}

TEST_F(KalSearchTest, RecordNamesProgressAndRestart)
{
    // The desktop names are the same fields; a copy has fields of its own.
    KalSearch s;
    s.StartDate = Day(1, 3, 2025);
    s.SearchFor = 0;
    s.SearchText = "budget";
    s.LocalKalIds.AddId(A);
    EXPECT_EQ(s.From, Day(1, 3, 2025));
    EXPECT_STREQ(s.Text.GetS(), "budget");
    KalSearch copy(s);
    copy.StartDate = Day(9, 9, 2025);
    copy.SearchText = "other";
    EXPECT_EQ(s.From, Day(1, 3, 2025));
    EXPECT_EQ(copy.From, Day(9, 9, 2025));
    EXPECT_STREQ(copy.Text.GetS(), "other");
    KalSearch assigned;
    assigned = copy;
    assigned.HolidayZone = 49;
    EXPECT_EQ(assigned.Zone, 49);
    EXPECT_EQ(copy.Zone, 10);

    // Progress, the position of each hit, and a restart as the result pages do it.
    auto k = As("admin");
    s.SearchText = "";
    s.Kals.AddId(B);
    ASSERT_EQ(k->StartSearch(s), 0);
    EXPECT_GT(k->GetMaxSearchCount(s), 0);
    EXPECT_EQ(s.Progress, s.ProgressMax);
    auto first = k->WeiterSuchen(s);
    ASSERT_TRUE(first);
    EXPECT_EQ(HitText(*first), "Budget meeting@3.3");
    EXPECT_EQ(s.From, Day(3, 3, 2025));
    EXPECT_EQ(s.FromTime, XTime(9, 0));
    EXPECT_EQ(s.FromPos, first->GetId());
    ASSERT_TRUE(k->WeiterSuchen(s));
    EXPECT_FALSE(s.Pending.empty());

    s.From = Day(1, 3, 2025);
    s.Progress = s.ProgressMax = 0;
    s.ClearPending();
    auto again = k->WeiterSuchen(s);   // starts itself
    ASSERT_TRUE(again);
    EXPECT_EQ(HitText(*again), "Budget meeting@3.3");

    // The end flag releases the search.
    s.Ende = 1;
    EXPECT_EQ(k->StartSearch(s), 0);
    EXPECT_TRUE(s.Pending.empty());
    EXPECT_EQ(s.Ende, 0);

    // A record marked invalid and an engine without a login find nothing.
    s.From = Day(1, 3, 2025);
    s.Invalid = 1;
    EXPECT_EQ(Run(*k, s), "");
    s.Invalid = 0;
    auto nobody = Engine();
    EXPECT_EQ(Run(*nobody, s), "");
}

TEST_F(KalSearchTest, FreeTimeStepsThroughGapsHolidaysAndSeries)
{
    auto k = As("anna");
    KalSearch s(10, 0, 1);
    s.What = 10;
    s.From = Day(3, 3, 2025);
    s.FromTime = XTime(15, 0);   // a start resets the position to the start of the day
    s.FreeDuration = 60;
    s.Kals.AddId(A);
    s.Kals.AddId(B);
    ASSERT_EQ(k->StartSearch(s), 0);
    std::vector<std::string> got;
    for (int i = 0; i < 8; ++i) {
        auto hit = k->WeiterSuchen(s);
        ASSERT_TRUE(hit);
        auto* t = dynamic_cast<OmbraTermin*>(hit.get());
        ASSERT_TRUE(t);
        EXPECT_EQ(t->GetIdList()[0], A);
        EXPECT_EQ(t->GetIdList()[1], B);
        got.push_back(Slot(*t));
    }
    // Monday: 9-10 busy in A, 9:30-10 in both; Tuesday: 14-15 busy in B; Wednesday a holiday;
    // Thursday: 11-12 busy in both.
    const std::vector<std::string> expected = {"3.3 08:00-09:00", "3.3 10:00-11:00", "3.3 13:00-14:00",
                                               "4.3 08:00-09:00", "4.3 13:00-14:00", "4.3 15:00-16:00",
                                               "6.3 08:00-09:00", "6.3 13:00-14:00"};
    EXPECT_EQ(got, expected);

    // The result pages restart from a saved position with the counters cleared.
    s.From = Day(3, 3, 2025);
    s.FromTime = XTime(12, 0);
    s.Progress = s.ProgressMax = 0;
    auto hit = k->WeiterSuchen(s);
    ASSERT_TRUE(hit);
    EXPECT_EQ(Slot(static_cast<OmbraTermin&>(*hit)), "3.3 13:00-14:00");
}

TEST_F(KalSearchTest, FreeTimeGuidelinesTable)
{
    struct Case {
        const char* login;
        XDatum from;
        int duration;
        int flags;
        XTime between1, between2;
        int kals;               // bits: 1 A, 2 B, 4 C
        const char* expected;   // the first free time; "" none in 30 days
    };
    const XDatum mon = Day(3, 3, 2025);
    const Case cases[] = {
        {"anna", mon, 0, 0, XTime(), XTime(), 3, "3.3 08:00-08:01"},    // duration 0 counts as 1 minute
        {"anna", mon, 60, 2, XTime(), XTime(), 3, "3.3 13:00-14:00"},   // afternoon only
        {"anna", mon, 60, 3, XTime(), XTime(), 3, "3.3 08:00-09:00"},   // both halves: no restriction
        {"anna", mon, 90, 0, XTime(10, 30), XTime(16, 0), 3, "3.3 10:30-12:00"},
        {"anna", mon, 60, 0, XTime(16, 0), XTime(10, 0), 3, ""},                    // a window ending before it starts
        {"anna", mon, 60, 0x200 | 0x10, XTime(), XTime(), 3, "12.3 08:00-09:00"},   // Wednesdays; 5.3 a holiday
        {"anna", mon, 60, 0x200, XTime(), XTime(), 3, ""},                          // no weekday marked
        {"anna", Day(10, 3, 2025), 120, 0, XTime(), XTime(), 3, "10.3 10:00-12:00"},   // the series blocks 9:30
        {"anna", mon, 300, 0, XTime(), XTime(), 3, ""},                                // longer than any working span
        {"anna", mon, 300, 0, XTime(), XTime(), 2, "3.3 00:00-05:00"},               // no working times: the whole day
        {"anna", Day(8, 3, 2025), 60, 0, XTime(), XTime(), 1, "10.3 08:00-09:00"},   // weekend not worked
        {"bert", mon, 300, 0, XTime(), XTime(), 2, ""},                              // no rights on B: not searched
        {"anna", mon, 1440, 0, XTime(), XTime(), 4, "3.3 00:00-24:00"},              // C: view-empty right suffices
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " from " + DayText(c.from) + " duration " + std::to_string(c.duration) +
                     " flags " + std::to_string(c.flags));
        auto k = As(c.login);
        KalSearch s;
        s.What = 10;
        s.From = c.from;
        s.Duration = c.duration;
        s.FreeTimeFlags = c.flags;
        s.FreeFrom = c.between1;
        s.FreeTo = c.between2;
        if (c.kals & 1)
            s.Kals.AddId(A);
        if (c.kals & 2)
            s.Kals.AddId(B);
        if (c.kals & 4)
            s.Kals.AddId(C);
        ASSERT_EQ(k->StartSearch(s), 0);
        auto hit = k->WeiterSuchen(s);
        if (!*c.expected) {
            EXPECT_FALSE(hit);
            EXPECT_EQ(s.DaysSearched, 30);
            EXPECT_EQ(s.From, c.from + 30);   // the next step goes on behind the stretch
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(Slot(static_cast<OmbraTermin&>(*hit)), c.expected);
    }
}

}   // namespace
