// The day lists with single and recurring objects of every kind, the visibility and display
// rules for logins with different rights, private objects, IsDue and DeleteOlderThan.
#include "KalTestSupport.h"

#include <algorithm>

namespace {

// Checks what an engine returns for a day against objects placed at known offsets from a fixed
// Wednesday, D. SetUp logs an administrator in and sets D as the engine's date, which the calls
// without a valid date fall back on. The helpers build an object, save it through Keep and leave
// ownership with the fixture; the tests then compare the texts of the returned lists, so both
// selection and order count. The visibility test differs: it never saves its objects, but hands
// them directly to engines with different logins.
class KalListTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        k = Engine();
        ASSERT_EQ(k->Login("admin", AdminPassword), 1);
        k->SetDatum(D);
    }
    template <class T>
    T* Keep(std::unique_ptr<T> o)
    {
        // A failed save is reported without ending the test, so later list comparisons may fail as
        // a consequence.
        EXPECT_EQ(k->SaveObject(o.get()), 0) << TakeErrorText();
        // The pointer is taken before the move, which empties o. It stays valid when kept grows,
        // because only the unique_ptr moves, not the object.
        T* p = o.get();
        kept.push_back(std::move(o));
        return p;
    }
    OmbraTermin* Termin(XDatum day, int hour, const char* text)
    {
        auto t = k->CreateTermin();
        t->SetDatum(day);
        t->SetVon(XTime(hour, 0));
        t->SetBis(XTime(hour + 1, 0));
        t->SetText(text);
        return Keep(std::move(t));
    }
    // For typ 2, p1 is a mask of weekdays: 1 is Monday, 2 Tuesday, 4 Wednesday, 16 Friday. An
    // empty end date leaves the series open.
    OmbraTerminW* TerminW(int typ, int p0, int p1, XDatum begin, XDatum end, int hour, const char* text)
    {
        auto t = k->CreateTerminW();
        t->SetTypW(typ);
        t->SetParamW(0, p0);
        t->SetParamW(1, p1);
        t->SetBeginW(begin);
        t->SetEndW(end);
        t->SetVon(XTime(hour, 0));
        t->SetBis(XTime(hour + 1, 0));
        t->SetText(text);
        return Keep(std::move(t));
    }
    OmbraEreignis* Ereignis(XDatum von, XDatum bis, const char* text)
    {
        auto e = k->CreateEreignis();
        e->SetVon(von);
        e->SetBis(bis);
        e->SetText(text);
        return Keep(std::move(e));
    }
    OmbraAufgabe* Aufgabe(XDatum von, XDatum bis, int done, const char* text)
    {
        auto a = k->CreateAufgabe();
        a->SetVon(von);
        a->SetBis(bis);
        a->SetErledigt(done);
        a->SetText(text);
        return Keep(std::move(a));
    }
    template <class List>
    static std::vector<std::string> Texts(const List& list)
    {
        // The list's order is kept, so comparing the result also checks sorting.
        std::vector<std::string> out;
        for (const auto& o : list)
            out.push_back(o->GetText().GetS());
        return out;
    }

    const XDatum D = Day(17, 6, 2026);   // a Wednesday
    std::unique_ptr<OmbraKalender> k;
    // Declared after k, so the objects are destroyed before the engine that created them.
    std::vector<std::unique_ptr<OmbraObject>> kept;
};

// Packs a plain number of days into an XDatum, because a recurring event's SetBis takes a duration
// instead of an end date. Length(3) on a Monday covers Monday to Wednesday.
XDatum Length(int days)
{
    XDatum d;
    d.SetValue(uint32_t(days));
    return d;
}

TEST_F(KalListTest, GetTermineListsTheDaysAppointmentsAndOneCopyOfEachSeriesOnIt)
{
    Termin(D, 10, "ten");
    Termin(D, 8, "eight");
    Termin(D + 1, 7, "tomorrow");
    Termin(D - 1, 7, "yesterday");
    TerminW(0, 1, 0, D - 10, XDatum(), 9, "daily");
    // The mask 1 | 4 includes Wednesday, so D is hit; the Tuesday series below must appear only in
    // the list for D - 1.
    TerminW(2, 1, 1 | 4, D - 30, XDatum(), 11, "Mondays and Wednesdays");
    TerminW(2, 1, 2, D - 30, XDatum(), 12, "Tuesdays");
    // The end date is inclusive: this series is missing on D but still listed on D - 1.
    TerminW(0, 1, 0, D - 30, D - 1, 13, "ended yesterday");
    TerminW(5, 17, 5, Day(17, 6, 2000), XDatum(), 14, "yearly since 2000");
    // A series of two occurrences: the day before yesterday and yesterday.
    auto counted = k->CreateTerminW();
    counted->SetBeginW(D - 2);
    counted->SetMaxZahlW(2);
    counted->SetText("two days only");
    Keep(std::move(counted));

    // Expected order is by start hour, not by saving: 8, 9, 10, 11, 14.
    KalTerminList list = k->GetTermine(D);
    EXPECT_EQ(Texts(list),
              (std::vector<std::string>{"eight", "daily", "ten", "Mondays and Wednesdays", "yearly since 2000"}));
    for (const auto& t : list) {
        EXPECT_EQ(t->GetDatum(), D) << t->GetText().GetS();
        EXPECT_EQ(t->GetIdList().GetCount(), 1);
        // Null for a single appointment; a series entry must carry the day asked for as its
        // occurrence date.
        if (auto* w = t->GetWiederkehrend()) {
            EXPECT_EQ(w->GetSetDatumW(), D);
        }
    }
    EXPECT_EQ(Texts(k->GetTermine(D - 1)),
              (std::vector<std::string>{"yesterday", "daily", "two days only", "Tuesdays", "ended yesterday"}));
    EXPECT_TRUE(k->GetTermine(Day(1, 1, 1999)).empty());
    // Starting from an empty list and an empty date, the update uses the engine's date D and finds
    // the same five entries.
    EXPECT_EQ(Texts(k->UpdateTermine(KalTerminList(), 1, 0, 0, XDatum())).size(), 5u);
}

TEST_F(KalListTest, GetEreignisseListsEventsAndOccurrencesThatCoverTheDay)
{
    Ereignis(D - 2, D + 2, "week");
    Ereignis(D + 1, D + 3, "later");
    Ereignis(D, D, "today");
    Ereignis(Day(1, 1, 2000), Day(31, 12, 2040), "decades");
    auto w = k->CreateEreignisW();
    w->SetTypW(2);
    w->SetParamW(0, 1);
    w->SetParamW(1, 1);   // Mondays, three days each
    w->SetBeginW(D - 60);
    // D - 2 is a Monday, so the occurrence covers D - 2 to D and still reaches D on its last day.
    w->SetBis(Length(3));
    w->SetText("Monday to Wednesday");
    Keep(std::move(w));
    auto w2 = k->CreateEreignisW();
    w2->SetTypW(2);
    w2->SetParamW(0, 1);
    w2->SetParamW(1, 16);   // Fridays, two days each
    w2->SetBeginW(D - 60);
    // The Friday before D is D - 5 and covers only D - 5 and D - 4, so D is free. The next one, D
    // + 2, covers D + 3, where the last check expects it.
    w2->SetBis(Length(2));
    w2->SetText("weekend start");
    Keep(std::move(w2));

    KalEreignisList list = k->GetEreignisse(D);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"decades", "week", "Monday to Wednesday", "today"}));
    auto& series = dynamic_cast<OmbraEreignisW&>(*list[2]);
    // The occurrence date is the day the occurrence starts, not the day asked for.
    EXPECT_EQ(series.GetSetDatumW(), D - 2);
    EXPECT_EQ(Texts(k->GetEreignisse(XDatum())), Texts(list));
    EXPECT_EQ(Texts(k->GetEreignisse()), Texts(list));
    EXPECT_EQ(Texts(k->GetEreignisse(D + 3)), (std::vector<std::string>{"decades", "later", "weekend start"}));
}

TEST_F(KalListTest, GetAufgabenListsTheDaysTasksAndWithOverdueTheOpenOnesBefore)
{
    Aufgabe(D - 3, D + 3, 0, "running");
    Aufgabe(XDatum(), D + 5, 0, "due later");
    Aufgabe(XDatum(), XDatum(), 0, "whenever");
    Aufgabe(D + 1, XDatum(), 0, "starts tomorrow");
    Aufgabe(D - 5, D - 2, 0, "overdue");
    Aufgabe(D - 5, D - 2, 1, "done before");
    auto daily = k->CreateAufgabeW();
    daily->SetBeginW(D - 10);
    // D - 4 to D - 1 are open as well, yet the series gives one entry, and today's occurrence
    // takes precedence over the missed ones.
    daily->SetLastErledigtWied(D - 5);
    daily->SetText("daily");
    Keep(std::move(daily));
    auto weekly = k->CreateAufgabeW();
    weekly->SetTypW(2);
    weekly->SetParamW(0, 1);
    weekly->SetParamW(1, 1);   // Mondays
    weekly->SetBeginW(D - 30);
    // D - 16 is a Monday, so the next open occurrence is D - 9. D itself is a Wednesday, which is
    // why the series appears only when overdue tasks are requested.
    weekly->SetLastErledigtWied(D - 16);
    weekly->SetText("weekly");
    Keep(std::move(weekly));

    KalAufgabeList day = k->GetAufgaben(D, 0);
    EXPECT_EQ(Texts(day), (std::vector<std::string>{"daily", "running", "due later", "whenever"}));
    KalAufgabeList all = k->GetAufgaben(D, 1);
    EXPECT_EQ(Texts(all), (std::vector<std::string>{"weekly", "overdue", "daily", "running", "due later", "whenever"}));
    auto& w = dynamic_cast<OmbraAufgabeW&>(*all[0]);
    EXPECT_EQ(w.GetSetDatumW(), D - 9);   // the first Monday not done
    EXPECT_TRUE(k->IsDue(all[0].get()));
    EXPECT_TRUE(k->IsDue(all[1].get()));
    EXPECT_FALSE(k->IsDue(all[2].get()));   // today's occurrence is not due before today
    EXPECT_FALSE(k->IsDue(all[3].get()));
    // The single argument is the overdue flag; the day comes from the engine.
    EXPECT_EQ(Texts(k->GetAufgaben(1)), Texts(all));
}

TEST_F(KalListTest, VisibilityFollowsTheRightsAndThePrivateBits)
{
    int32_t other = AddCalendar(*k, "Other");
    int32_t viewer = AddLogin("viewer", "v",
                              {{firstKal, KalRechtViewTermin | KalRechtViewEreignis | KalRechtViewAufgabe},
                               {other, KalRechtViewEmptyTermin}});
    (void)viewer;
    AddLogin("private", "p", {{firstKal, KalRechtAll}});
    auto shared = k->CreateTermin();
    shared->GetIdList().AddId(other);
    shared->SetErledigt(1);
    auto secret = k->CreateTermin();
    secret->SetPrivate(1);
    auto elsewhere = k->CreateTermin();
    // A new appointment already belongs to the first calendar, so the list is cleared to leave it
    // in the other one only.
    elsewhere->GetIdList().ClearList();
    elsewhere->GetIdList().AddId(other);
    auto event = k->CreateEreignis();
    event->SetPrivate(1);
    auto task = k->CreateAufgabe();

    auto v = Engine();
    ASSERT_EQ(v->Login("viewer", "v"), 1);
    OmbraBenutzer* mainCal = v->GetBenutzer(firstKal);
    OmbraBenutzer* otherCal = v->GetBenutzer(other);
    // show depends on the calendar and on showDone, while detail is asked for the appointment
    // alone. The two can therefore differ: a finished appointment may be hidden yet allow details,
    // and a private one is shown without them.
    struct Case {
        const char* login;
        const OmbraTermin* t;
        OmbraBenutzer* cal;
        int showDone, show, detail;
    };
    auto p = Engine();
    ASSERT_EQ(p->Login("private", "p"), 1);
    OmbraBenutzer* pMain = p->GetBenutzer(firstKal);
    for (const Case& c : std::vector<Case>{
             {"viewer", shared.get(), mainCal, 1, 1, 1},
             {"viewer", shared.get(), mainCal, 0, 0, 1},   // done, not shown without showDone
             {"viewer", shared.get(), otherCal, 1, 1, 1},
             {"viewer", elsewhere.get(), otherCal, 0, 1, 0},   // a box without details
             {"viewer", elsewhere.get(), mainCal, 0, 0, 0},    // not in its list
             {"viewer", secret.get(), mainCal, 0, 1, 0},       // private: no details
             {"private", secret.get(), pMain, 0, 1, 1},
         }) {
        // The calendar pointers in the cases came from these same engines, so each case must be
        // asked of the engine that supplied its pointer.
        OmbraKalender& e = std::string(c.login) == "viewer" ? *v : *p;
        EXPECT_EQ(e.IsToShowTermin(c.t, c.cal, c.showDone), c.show) << c.login << " " << c.t->GetId();
        EXPECT_EQ(e.IsToShowTerminDetail(c.t), c.detail) << c.login << " " << c.t->GetId();
    }
    // The private bit holds for administrators too.
    EXPECT_EQ(k->IsToShowTerminDetail(secret.get()), 1);   // the administrator's mask has it
    OmbraLogin admin(fs, adminId);
    // Only the private bit is removed, so the two checks below isolate it: secret loses its
    // details, while shared keeps them.
    admin.SetKalRecht(firstKal, KalRechtAll & ~KalRechtPrivateTermin);
    k->SetAktLogin(&admin);
    EXPECT_EQ(k->IsToShowTerminDetail(secret.get()), 0);
    EXPECT_EQ(k->IsToShowTerminDetail(shared.get()), 1);

    // Unlike a private appointment, which remains as a box, a private event is not seen at all
    // without the bit.
    EXPECT_EQ(v->CanSeeEreignis(event.get()), 0);
    EXPECT_EQ(p->CanSeeEreignis(event.get()), 1);
    EXPECT_EQ(v->CanSeeAufgabe(task.get()), 1);
    // Shown calendars: only those with the shown flag.
    EXPECT_EQ(v->IsToShowAufgabe(task.get(), 0), 0);
    // The flag is set on the calendar object held by v, so the same question changes its answer
    // from 0 to 1 without a new login.
    mainCal->SetShow(1);
    EXPECT_EQ(v->IsToShowAufgabe(task.get(), 0), 1);
    EXPECT_EQ(v->IsToShowAufgabe(task.get(), mainCal, 0), 1);
    EXPECT_EQ(v->IsToShowAufgabe(task.get(), otherCal, 0), 0);
    EXPECT_EQ(v->GetBenutzerAufgabe(task.get()), firstKal);
    EXPECT_EQ(v->GetColorAufgabe(task.get()), mainCal->GetFarbe());
    // It is in no calendar, so there is no calendar colour to take and 0xFFFFFF is returned.
    OmbraAufgabe orphan;
    EXPECT_EQ(v->GetColorAufgabe(&orphan), 0xFFFFFF);
    // Without a login nothing is shown.
    auto none = Engine();
    EXPECT_EQ(none->IsToShowTerminDetail(shared.get()), 0);
    EXPECT_EQ(none->CanSeeAufgabe(task.get()), 0);
}

TEST_F(KalListTest, DeleteOlderThanKeepsOpenSeriesAndObjectsThatReachTheDate)
{
    Termin(D - 400, 9, "old");
    Termin(D, 9, "today");
    TerminW(0, 1, 0, D - 400, D - 300, 9, "old series");
    // It begins as early as the deleted objects, but without an end date it still has occurrences
    // after the limit.
    TerminW(0, 1, 0, D - 400, XDatum(), 10, "open series");
    Ereignis(D - 10, D + 1, "reaches today");
    // Having no dates, it can't be older than the limit and must survive.
    Aufgabe(XDatum(), XDatum(), 0, "no dates");
    Aufgabe(D - 30, D - 20, 0, "old task");
    ASSERT_EQ(k->DeleteOlderThan(D - 1), 0);
    EXPECT_EQ(Texts(k->GetTermine(D)), (std::vector<std::string>{"today", "open series"}));
    // Only the first occurrence of the open series is left here; "old" and "old series" would also
    // fall on this day had they survived.
    EXPECT_TRUE(k->GetTermine(D - 400).size() == 1);
    EXPECT_EQ(Texts(k->GetEreignisse(D)).size(), 1u);
    // Overdue tasks are requested so that "old task", still open, would show up if it had not been
    // deleted.
    EXPECT_EQ(Texts(k->GetAufgaben(D, 1)), (std::vector<std::string>{"no dates"}));
}

}   // namespace
