// The day page's generators and the view options form against a seeded calendar store: the
// fixed HTML of each (golden files), the numbers of the grid, the done modes, and what a login
// may not see.
#include "DayPage.h"
#include "DayPageSupport.h"
#include "FormValues.h"
#include "HtmlFieldEscape.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalTestSupport.h"
#include "OutputBuffer.h"
#include "WebSessionState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Runs the day page's generators against a calendar store that the fixture seeds for each test,
// and checks the HTML they append to a string. A test saves objects through the engine k, sets the
// view in the session state, calls a Write function, and then compares with a golden file,
// extracts numbers and texts by regular expression, or searches for pieces that must or must not
// be there. The engine and the session share the login, which LogIn sets in both. The tests at the
// end need no store: they check the time field, the HTML escaping and the two formatters against
// fixed texts or printf.
std::string GoldenPath(const char* name)
{
    return std::string(TIDORA_TESTDATA) + "/web/browser/" + name;
}

// Compares with the golden file; TIDORA_UPDATE_GOLDEN=1 writes it instead.
void ExpectGolden(const char* name, const std::string& text)
{
    const std::string path = GoldenPath(name);
    // Only a value starting with 1 rewrites the file; unset, empty or 0 compares. In update mode
    // nothing is compared, so the golden check itself cannot fail.
    if (const char* update = std::getenv("TIDORA_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    // Binary on both sides, so that line ends are not converted and the reported byte position
    // fits the file.
    std::ifstream in(path, std::ios::binary);
    // A fatal assertion leaves only this helper; the calling test goes on with its other checks.
    ASSERT_TRUE(in.good()) << path;
    std::stringstream golden;
    golden << in.rdbuf();
    const std::string want = golden.str();
    if (text == want)
        return;
    // Finds the first differing byte. If one text is the beginning of the other, the loop stops at
    // the shorter one's end, and the lengths in the message show why.
    size_t at = 0;
    while (at < text.size() && at < want.size() && text[at] == want[at])
        ++at;
    // Starts the excerpt up to 80 bytes before the difference: 420 for a difference at 500, 0 for
    // one at 30. The start never exceeds the difference's position, so substr stays within both
    // texts.
    const size_t from = at > 80 ? at - 80 : 0;
    ADD_FAILURE() << name << " differs at byte " << at << " (lengths " << text.size() << " and " << want.size()
                  << ")\n  made:   " << text.substr(from, 200) << "\n  golden: " << want.substr(from, 200);
}

// Collects the first capture group of each match, in the order of the text. The pattern therefore
// needs a group, and the group must catch a number that fits an int, or stoi throws.
std::vector<int> Numbers(const std::string& text, const std::string& pattern)
{
    std::vector<int> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1].str()));
    return out;
}

// Like Numbers, but keeps the group as text. Some callers put the whole pattern in the group
// because they only want to count the matches.
std::vector<std::string> Texts(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

// The running sums of the numbers after the first (the one-pixel line in front): the ends of
// the grid's columns or rows.
std::vector<int> Ends(const std::string& text, const std::string& pattern)
{
    // Sizes 1, 50, 10, 142 give the ends 50, 60, 202. With no match or a single one the result is
    // empty, so callers check its size before they index it.
    std::vector<int> sizes = Numbers(text, pattern), ends;
    int at = 0;
    for (size_t i = 1; i < sizes.size(); ++i)
        ends.push_back(at += sizes[i]);
    return ends;
}

// Seeds three calendars and an administrator's session that shows them in the order office, sales,
// lab. The selectors 1, 2 and 3 in the generators' parameters count in this order.
class DayPageTest : public KalFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because everything below builds on it.
        KalFixture::SetUp();
        k = Engine();
        office = firstKal;
        sales = AddCalendar(*k, "Sales & Service", 0x00FF00);
        lab = AddCalendar(*k, "Lab", 0xFF0000);
        OmbraBenutzer* o = k->GetBenutzer(office);
        o->SetFarbe(0xFFE0C0);
        // Day 0 is Monday. Days 5 and 6 get no working time, which is what makes Saturday and
        // Sunday free days in the month navigator.
        for (int d = 0; d < 5; ++d)
            ASSERT_EQ(o->SetArbeitszeit(XDatum(), XDatum(), d, XTime(8, 0), XTime(12, 0), XTime(13, 0), XTime(17, 0)),
                      0);
        ASSERT_EQ(k->SaveBenutzer(o), 0);
        OmbraBenutzer* s = k->GetBenutzer(sales);
        // One block from 9:00 to 15:00; the second pair of times stays at its default. The lab
        // calendar gets no working time at all.
        for (int d = 0; d < 5; ++d)
            ASSERT_EQ(s->SetArbeitszeit(XDatum(), XDatum(), d, XTime(9, 0), XTime(15, 0), XTime(), XTime()), 0);
        ASSERT_EQ(k->SaveBenutzer(s), 0);
        // Both holidays fall on working days of the office calendar, a Thursday and a Monday, so
        // their marking cannot come from a free weekend.
        Holiday(Day(1, 1, 2026), "New Year");
        Holiday(Day(6, 4, 2026), "Easter Monday");
        LogIn(state, "admin", AdminPassword);
        // The order matters: the tests address the calendars by their position in this list.
        state.ShowCals = {office, sales, lab};
        state.ActCal = office;
    }

    void Holiday(XDatum d, const char* name)
    {
        KalKey key;
        key.Date(d.GetValue());
        // The row is written straight into the holiday table under the date's value as key, not
        // through the engine.
        KalRow r = KalRow::ByKey(fs, KalTable::Holiday, key.Data());
        r.SetText(KalHolidayField::Name, name);
        r.Set(KalHolidayField::State, 1);
        ASSERT_EQ(r.Save(), 0);
    }

    void LogIn(WebSessionState& st, const char* name, const char* password)
    {
        // The session owns the login and the engine gets a plain pointer to it, so the session
        // must live as long as the engine works with that login. Logging in a second session moves
        // the engine to the new login, while the first session keeps its own.
        st.Login = std::make_unique<SessionLogin>(fs, name, password);
        ASSERT_TRUE(st.Login->IsValid());
        k->SetAktLogin(st.Login.get());
    }

    // Saves an appointment in exactly the given calendars and returns its id. A failed save is
    // reported with EXPECT, since ASSERT cannot be used in a function that returns a value; the
    // test then goes on with whatever id the object has.
    int32_t Termin(XDatum day, XTime von, XTime bis, const char* text, std::initializer_list<int32_t> kals,
                   int done = 0, int typ = 0, int priv = 0)
    {
        auto t = k->CreateTermin();
        t->SetDatum(day);
        t->SetVon(von);
        t->SetBis(bis);
        t->SetText(text);
        t->SetErledigt(done);
        t->SetTyp(int16_t(typ));
        t->SetPrivate(priv);
        // Cleared first, so that a calendar the new object may already carry does not join the
        // given ones.
        t->GetIdList().ClearList();
        for (int32_t kal : kals)
            t->GetIdList().AddId(kal);
        EXPECT_EQ(k->SaveTermin(t.get()), 0) << TakeErrorText();
        return t->GetId();
    }

    // Saves a task that belongs to one calendar, under the engine's present login. The days von
    // and bis both count: a task from 10 to 14 January is still listed on the 14th.
    int32_t Aufgabe(XDatum von, XDatum bis, const char* text, int32_t kal, int done, int typ, int priority)
    {
        auto t = k->CreateAufgabe();
        t->SetVon(von);
        t->SetBis(bis);
        t->SetText(text);
        t->SetErledigt(done);
        t->SetTyp(typ);
        t->SetPrioritaet(priority);
        t->GetIdList().ClearList();
        t->GetIdList().AddId(kal);
        EXPECT_EQ(k->SaveAufgabe(t.get()), 0) << TakeErrorText();
        return t->GetId();
    }

    // The counterpart for an event, also for one calendar; von and bis are calendar days here,
    // while for a series bis carries a length instead.
    int32_t Ereignis(XDatum von, XDatum bis, const char* text, int32_t kal, int done, int typ)
    {
        auto e = k->CreateEreignis();
        e->SetVon(von);
        e->SetBis(bis);
        e->SetText(text);
        e->SetErledigt(done);
        e->SetTyp(int16_t(typ));
        e->GetIdList().ClearList();
        e->GetIdList().AddId(kal);
        EXPECT_EQ(k->SaveEreignis(e.get()), 0) << TakeErrorText();
        return e->GetId();
    }

    // Uses the fixture's own session. A test with a second session has to call the generator
    // itself.
    std::string Grid(const char* parameter)
    {
        std::string out;
        WriteAppointmentGrid(*k, state, parameter, out);
        return out;
    }

    std::unique_ptr<OmbraKalender> k;
    WebSessionState state;
    int32_t office = 0, sales = 0, lab = 0;
};

TEST_F(DayPageTest, MonthNavigatorOnTheLastDayOfJanuaryAndOfMarch)
{
    struct Case {
        XDatum current;
        const char* parameter;
        const char* golden;
        const char* leftArrow;   // "" when there are no arrows
        const char* rightArrow;
        const char* month;
    };
    // An arrow must lead to a day its month has, so 31 January goes to 28 February. The parameters
    // 1 and -1 show the neighbouring month without arrows. 13 and -13 are out of range and count
    // as no shift, which is why these cases share the golden file of the empty parameter.
    const Case cases[] = {
        {Day(31, 1, 2026), "", "month-2026-01-31.html", "Date31.12.2025", "Date28.02.2026", "January"},
        {Day(31, 1, 2026), "1", "month-2026-01-31+1.html", "", "", "February"},
        {Day(31, 1, 2026), "-1", "month-2026-01-31-1.html", "", "", "December"},
        {Day(31, 3, 2026), "", "month-2026-03-31.html", "Date28.02.2026", "Date28.04.2026", "March"},
        {Day(31, 1, 2026), "13", "month-2026-01-31.html", "Date31.12.2025", "Date28.02.2026", "January"},
        {Day(31, 1, 2026), "-13", "month-2026-01-31.html", "Date31.12.2025", "Date28.02.2026", "January"},
    };
    for (const Case& c : cases) {
        state.CurrentDate = c.current;
        std::string out;
        // Today is passed in, so the output does not depend on the clock.
        WriteMonthNavigator(*k, state, c.parameter, Day(15, 1, 2026), out);
        ExpectGolden(c.golden, out);
        // The arrows are told from the day links by the image that follows the link.
        const auto arrows = Texts(out, "AdaptDate\\('(Date[0-9.]+)'\\)\"><img border=\"0\" src=\"arrow");
        if (*c.leftArrow)
            EXPECT_EQ(arrows, (std::vector<std::string>{c.leftArrow, c.rightArrow})) << c.golden;
        else
            EXPECT_TRUE(arrows.empty()) << c.parameter;
        EXPECT_NE(out.find(std::string(">") + c.month + "</span>"), std::string::npos) << c.golden;
        // Six weeks of seven days. Arrow links do not count, because an image and not a span
        // follows them.
        EXPECT_EQ(Texts(out, "(AdaptDate\\('Date[0-9.]+'\\)\"><span)").size(), 42u);
    }
}

TEST_F(DayPageTest, MonthNavigatorAlwaysShowsSixWeeksFromAMonday)
{
    struct Case {
        XDatum current;
        const char* first;
        const char* last;
    };
    // February 2027 fills exactly four weeks from Monday the 1st, so two weeks of March follow, up
    // to the 14th. March 2026 starts on a Sunday, so six days of February precede it, from the
    // 23rd.
    const Case cases[] = {
        {Day(10, 2, 2027), "Date01.02.2027", "Date14.03.2027"},   // 28 days from a Monday
        {Day(31, 1, 2026), "Date29.12.2025", "Date08.02.2026"},
        {Day(1, 3, 2026), "Date23.02.2026", "Date05.04.2026"},   // the first on a Sunday
    };
    for (const Case& c : cases) {
        state.CurrentDate = c.current;
        std::string out;
        // Today lies far outside the shown weeks, so no day is marked as today.
        WriteMonthNavigator(*k, state, "", Day(1, 1, 2000), out);
        const auto days = Texts(out, "AdaptDate\\('(Date[0-9.]+)'\\)\"><span");
        ASSERT_EQ(days.size(), 42u);
        EXPECT_EQ(days.front(), c.first);
        EXPECT_EQ(days.back(), c.last);
    }
}

TEST_F(DayPageTest, MonthNavigatorMarksHolidaysFreeDaysTodayAndTheCurrentDate)
{
    state.CurrentDate = Day(15, 1, 2026);
    std::string out;
    WriteMonthNavigator(*k, state, "", Day(15, 1, 2026), out);
    // Today and current date at once: dark blue with the red frame, white text.
    EXPECT_NE(out.find("<td align=\"center\" bgcolor=\"#000080\"style=\"border-width:3; border-style:solid; "
                       "border-color:#FF0000; padding: 0\"><a href=\"javascript:AdaptDate('Date15.01.2026')\"><span "
                       "style=\"Font-Size:12px; Font-Family:Arial,Helvetica; color:#FFFFFF\">15</span></a></td>"),
              std::string::npos);
    // Bold: the holiday (a Thursday) and the weekend without working time; not a working day;
    // never a day of the next month.
    const auto bold = Numbers(out, "<b>([0-9]+)</b>");
    EXPECT_EQ(bold, (std::vector<int>{1, 3, 4, 10, 11, 17, 18, 24, 25, 31}));
    // A current calendar the login may not see, or none, makes only holidays bold.
    state.ActCal = 999;
    // The generators append, so the old page has to go first or its bold days would be found
    // again.
    out.clear();
    WriteMonthNavigator(*k, state, "", Day(15, 1, 2026), out);
    EXPECT_EQ(Numbers(out, "<b>([0-9]+)</b>"), std::vector<int>{1});
}

TEST_F(DayPageTest, TaskListInEachDoneMode)
{
    // Against this date the first task is running, the second is done and ends today, the third
    // ended five days ago undone, and the fourth belongs to another calendar.
    state.CurrentDate = Day(14, 1, 2026);
    Aufgabe(Day(12, 1, 2026), Day(20, 1, 2026), "Write <report>", office, 0, 1, 3);
    Aufgabe(Day(10, 1, 2026), Day(14, 1, 2026), "Call back", sales, 1, 0, 0);
    Aufgabe(Day(2, 1, 2026), Day(9, 1, 2026), "Overdue filing", office, 0, 0, 0);
    Aufgabe(Day(14, 1, 2026), Day(14, 1, 2026), "Lab secret", lab, 0, 0, 0);
    std::string all;
    // How a done task appears: mode 0 strikes it out, 1 gives it a grey background, 2 leaves it
    // out, and 3 lists it with neither strikeout nor grey.
    for (int mode = 0; mode <= 3; ++mode) {
        state.DoneTasks = mode;
        std::string out;
        WriteTaskList(*k, state, "#day.xtm#", out);
        // A heading line before each mode keeps the outputs apart in the one golden file.
        all += "== DoneTasks " + std::to_string(mode) + "\n" + out + "\n";
        const bool listed = out.find("Call back") != std::string::npos;
        EXPECT_EQ(listed, mode != 2) << mode;
        EXPECT_EQ(out.find("<strike>Call back</strike>") != std::string::npos, mode == 0) << mode;
        EXPECT_EQ(out.find("bgcolor=\"#808080\"") != std::string::npos, mode == 1) << mode;
    }
    state.DoneTasks = 0;
    std::string second;
    // The part between the # signs is the page to return to, and the number behind it picks the
    // calendar: 2 is the sales calendar. The office task must therefore be missing, and the link
    // for a new task carries the sales id.
    WriteTaskList(*k, state, "#week.xtm#2", second);
    all += "== second calendar\n" + second + "\n";
    EXPECT_NE(second.find("Tasks Sales &amp; Service"), std::string::npos);
    EXPECT_EQ(second.find("Write"), std::string::npos);
    EXPECT_NE(second.find("CreateNewAufgabe.add?KalId=" + std::to_string(sales) + "&JumpTo=week.xtm"),
              std::string::npos);
    // Longer than the 200 characters of a return page that are kept. The closing quote in the
    // first check and the search for 201 characters together pin the cut at exactly 200.
    const std::string longUrl(230, 'u');
    std::string cut;
    WriteTaskList(*k, state, ("#" + longUrl + "#-1").c_str(), cut);
    EXPECT_NE(cut.find("&JumpTo=" + std::string(200, 'u') + "'"), std::string::npos);
    EXPECT_EQ(cut.find(std::string(201, 'u')), std::string::npos);
    EXPECT_NE(cut.find("Call back"), std::string::npos);   // -1: every shown calendar
    EXPECT_NE(cut.find("Write"), std::string::npos);
    // Starts with a character of its own, so the check shows that nothing was added and nothing
    // was removed.
    std::string beyond = "x";
    WriteTaskList(*k, state, "4", beyond);
    EXPECT_EQ(beyond, "x");   // a selector beyond the shown calendars writes nothing
    ExpectGolden("tasks.html", all);

    // The overdue task: the Due background while overdue tasks are shown, else not listed.
    EXPECT_NE(all.find("background=\"Due.gif\""), std::string::npos);
    // Hides undone tasks whose last day has passed, here the one that ended on 9 January, and with
    // it the only use of the Due background.
    state.ShowEndedCompleted = 0;
    std::string without;
    WriteTaskList(*k, state, "", without);
    EXPECT_EQ(without.find("Overdue filing"), std::string::npos);
    EXPECT_EQ(without.find("Due.gif"), std::string::npos);
    EXPECT_NE(without.find("&JumpTo=','_top');"), std::string::npos);   // an empty return url
}

TEST_F(DayPageTest, LongTextsAreWrittenWhole)
{
    state.CurrentDate = Day(14, 1, 2026);
    const std::string text(200, '&');   // the longest text an object keeps, five times as long escaped
    Aufgabe(Day(14, 1, 2026), Day(14, 1, 2026), text.c_str(), office, 0, 0, 0);
    Termin(Day(14, 1, 2026), XTime(9, 0), XTime(10, 0), text.c_str(), {office});
    // The expected escaped form, 1000 characters. The searches include the characters before and
    // after it, so a text cut short would not be found.
    std::string amps;
    for (int i = 0; i < 200; ++i)
        amps += "&amp;";
    std::string tasks, grid;
    WriteTaskList(*k, state, "", tasks);
    WriteAppointmentGrid(*k, state, "", grid);
    EXPECT_NE(tasks.find(">" + amps + "</span>"), std::string::npos);
    EXPECT_NE(grid.find("color:#000000\">" + amps + "</span>"), std::string::npos);
}

TEST_F(DayPageTest, EventListInEachDoneMode)
{
    state.CurrentDate = Day(14, 1, 2026);
    Ereignis(Day(13, 1, 2026), Day(15, 1, 2026), "Trade fair", office, 0, 1);
    Ereignis(Day(14, 1, 2026), Day(14, 1, 2026), "Inventory", sales, 1, 3);
    auto weekly = k->CreateEreignisW();   // Mondays, three days each: the one of 12 January
    weekly->SetTypW(2);
    weekly->SetParamW(0, 1);
    weekly->SetParamW(1, 1);
    weekly->SetBeginW(Day(1, 12, 2025));
    // For a series the end holds a length in days and not a date. Three days from Monday 12
    // January reach to the 14th, the day shown, so a shorter length would drop the event from the
    // list.
    XDatum length;
    length.SetValue(3);
    weekly->SetBis(length);
    weekly->SetText("Workshop");
    weekly->GetIdList().ClearList();
    weekly->GetIdList().AddId(office);
    ASSERT_EQ(k->SaveEreignis(weekly.get()), 0);
    std::string all;
    // Events have three modes, without the fourth one of the tasks.
    for (int mode = 0; mode <= 2; ++mode) {
        state.DoneEvents = mode;
        std::string out;
        WriteEventList(*k, state, "#day.xtm#", out);
        all += "== DoneEvents " + std::to_string(mode) + "\n" + out + "\n";
        EXPECT_EQ(out.find("Inventory") != std::string::npos, mode != 2) << mode;
        EXPECT_EQ(out.find("<strike>Inventory</strike>") != std::string::npos, mode == 0) << mode;
    }
    // The event's first day in its link, the occurrence's first day for a series; bold for
    // type 1.
    EXPECT_NE(all.find("EreignisDate=13.01.2026&JumpTo=day.xtm"), std::string::npos);
    EXPECT_NE(
        all.find("&EreignisDate=12.01.2026&JumpTo=day.xtm','_top');\" height=\"21\" style=\"border-bottom-width:1; "
                 "border-bottom-style:solid; border-bottom-color:#000080\" bgcolor=\"#C0E0FF\"><table border=\"0\" "
                 "cellpadding=\"0\" cellspacing=\"0\"><tr><td width=\"10\"><img src=\"pixtrans.gif\" height=\"1\" "
                 "width=\"10\"></td><td><a href=\"EditEreignis.add?EreignisId="),
        std::string::npos);
    EXPECT_NE(all.find("<img border=\"0\" src=\"serie.gif\" align=\"absmiddle\" width=\"16\" height=\"16\">"
                       "<img border=\"0\" src=\"pixtrans.gif\" height=\"1\" width=\"3\">Workshop"),
              std::string::npos);
    EXPECT_NE(all.find("<b>Trade fair</b>"), std::string::npos);
    std::string current;
    state.DoneEvents = 0;
    // The number after the slash moves the day: 14 January plus 1 is the 15th, still a day of the
    // trade fair. The link for a new event must carry the moved date.
    WriteEventList(*k, state, "-1/1", current);
    all += "== current calendar, next day\n" + current + "\n";
    EXPECT_NE(current.find("Trade fair"), std::string::npos);
    EXPECT_EQ(current.find("Inventory"), std::string::npos);
    EXPECT_NE(current.find("CreateNewEreignis.add?Date=15.01.2026&JumpTo="), std::string::npos);
    ExpectGolden("events.html", all);
}

TEST_F(DayPageTest, AppointmentGridNumbers)
{
    state.CurrentDate = Day(14, 1, 2026);   // a Wednesday
    const int32_t planning = Termin(Day(14, 1, 2026), XTime(9, 0), XTime(11, 0), "Planning", {office});
    Termin(Day(14, 1, 2026), XTime(10, 0), XTime(12, 0), "Review", {office}, 0, 1);
    Termin(Day(14, 1, 2026), XTime(11, 0), XTime(11, 30), "Call", {office}, 1);
    Termin(Day(14, 1, 2026), XTime(9, 10), XTime(10, 0), "Visit", {sales});
    Termin(Day(14, 1, 2026), XTime(6, 0), XTime(8, 30), "Early", {lab});
    Termin(Day(14, 1, 2026), XTime(5, 0), XTime(7, 0), "Too early", {lab});
    {
        // The Termin helper has no parameter for a reminder, so the saved object is loaded again,
        // changed and saved a second time.
        auto reminded = k->GetObjectById(planning);
        ASSERT_TRUE(reminded);
        reminded->GetErinnerung().SetValid(1);
        ASSERT_EQ(k->SaveObject(reminded.get()), 0);
    }
    // Through the generator's own entry, as the tag frame calls it.
    OutputBuffer buffer;
    WebPageContext page{k.get(), state, nullptr, nullptr};
    EXPECT_EQ(HtmlAppointments(page, "#day.xtm#", &buffer), 1);
    // Built from pointer and length, so the test does not rely on an end mark in the buffer.
    const std::string out(buffer.Data(), buffer.Length());
    ExpectGolden("grid-2026-01-14.html", out);

    // 32 step rows labelled 08:00 .. 11:30, 12:PM, 12:30 PM, 01:00 .. 11:30.
    const auto labels = Texts(out, "color:#000080\">([0-9:APM ]+)</span></td></tr></table>");
    // From 8:00 to 24:00 are 16 hours, which makes 32 steps of 30 minutes. Label 8 is noon, label
    // 10 is 13:00 written as 01:00, and label 31 is 23:30.
    ASSERT_EQ(labels.size(), 32u);
    EXPECT_EQ(labels[0], "08:00");
    EXPECT_EQ(labels[7], "11:30");
    EXPECT_EQ(labels[8], "12:PM");
    EXPECT_EQ(labels[9], "12:30 PM");
    EXPECT_EQ(labels[10], "01:00");
    EXPECT_EQ(labels[31], "11:30");
    // Column ends: 50, then the first calendar's boxes at 60-202 and 205-347, its end 350.
    const std::vector<int> x =
        Ends(out.substr(0, out.find("</tr>")), "<td width=\"([0-9]+)\" height=\"1\" bgcolor=#000080>");
    ASSERT_GE(x.size(), 6u);
    // The time column takes 50 pixels and the calendar 300. Two boxes side by side get (300-10)/2
    // = 145 each, less a gap of 3: 50+10 = 60 to 202, then 205 to 347. Only the first table row is
    // read, as it carries all column widths.
    EXPECT_EQ(std::vector<int>(x.begin(), x.begin() + 6), (std::vector<int>{50, 60, 202, 205, 347, 350}));
    // Row ends: 9:00 at 63, 9:10 at 70, 10:00 at 105.
    const std::vector<int> y = Ends(out, "<tr><td width=\"1\" height=\"([0-9]+)\" bgcolor=#000080>");
    // The heading and each 30-minute step are 21 pixels high. 9:00 is two steps after 8:00, so
    // 21+2*21 = 63; ten minutes more are a third of a step, 7 pixels, so 70; 10:00 is four steps
    // down, 21+4*21 = 105.
    for (int bound : {21, 63, 70, 105, 21 + 32 * 21})
        EXPECT_NE(std::find(y.begin(), y.end(), bound), y.end()) << bound;
    EXPECT_EQ(y.back(), 21 + 32 * 21);
    // Time text only off the steps; the done one struck, the type 1 one bold.
    EXPECT_NE(out.find("09:10 AM-10:00 AM Visit"), std::string::npos);
    // Planning starts and ends on a step, so its position already tells the time and none is
    // written.
    EXPECT_EQ(out.find("09:00 AM-11:00 AM"), std::string::npos);
    EXPECT_NE(out.find("<strike>Call</strike>"), std::string::npos);
    EXPECT_NE(out.find("src=\"alarm.gif\" align=\"absmiddle\" width=\"16\" height=\"16\"><img border=\"0\" "
                       "src=\"pixtrans.gif\" height=\"1\" width=\"3\">Planning"),
              std::string::npos);
    EXPECT_NE(out.find("<b>Review</b>"), std::string::npos);
    // Cut at the grid's start; one entirely before it is not drawn.
    EXPECT_NE(out.find("Early"), std::string::npos);
    // Early runs from 6:00 to 8:30 and keeps the half hour after 8:00; the other one ends at 7:00.
    // The search is case-sensitive, so the check before this one cannot be met by the text looked
    // for here.
    EXPECT_EQ(out.find("Too early"), std::string::npos);
    // Every step of every column links to a new appointment at its start minute.
    const auto starts = Numbers(out, "TimeValue=([0-9]+)&KalId=" + std::to_string(lab) + "&JumpTo=day.xtm\"");
    // A set, because only the different start times count, however often a link occurs.
    EXPECT_EQ(std::set<int>(starts.begin(), starts.end()).size(), 32u);
    EXPECT_NE(out.find("EditTermin.add?TerminId="), std::string::npos);
    EXPECT_NE(out.find("&TerminDate=14.01.2026&JumpTo=day.xtm\">"), std::string::npos);
}

TEST_F(DayPageTest, AppointmentGridSelectorsDaysAndModes)
{
    state.CurrentDate = Day(14, 1, 2026);
    Termin(Day(16, 1, 2026), XTime(9, 0), XTime(10, 0), "Friday", {sales});
    Termin(Day(15, 1, 2026), XTime(9, 0), XTime(10, 0), "Thursday", {office}, 1);
    struct Case {
        const char* parameter;
        int doneMode;
        std::vector<std::string> present, absent;
    };
    // The selector may be followed by a slash and a day, either as an offset or as a weekday of
    // the current week: from Wednesday the 14th, FRI is the 16th and 1 is the 15th. Here -1 means
    // the current calendar, so the sales heading must be missing. A position beyond the shown
    // calendars writes no table at all.
    const Case cases[] = {
        {"#week.xtm#2/FRI",
         0,
         {"Friday", ">Sales &amp; Service<", "TerminDate=16.01.2026&JumpTo=week.xtm"},
         {">Planning<", ">Lab<"}},
        {"#day.xtm#-1/1", 0, {"<strike>Thursday</strike>", "TerminDate=15.01.2026"}, {"Sales"}},
        {"#day.xtm#-1/1", 1, {"bgcolor=\"#C0C0C0\"", ">Thursday<"}, {"<strike>"}},
        {"#day.xtm#-1/1", 2, {}, {"Thursday"}},
        {"#day.xtm#-1/1", 3, {">Thursday<"}, {"<strike>"}},
        {"#day.xtm#7", 0, {}, {"appointtable"}},
    };
    for (const Case& c : cases) {
        // The modes match those of the task list: struck out, silver, hidden, plain.
        state.DoneTermin = c.doneMode;
        const std::string out = Grid(c.parameter);
        for (const std::string& p : c.present)
            EXPECT_NE(out.find(p), std::string::npos) << c.parameter << " " << c.doneMode << " " << p;
        for (const std::string& a : c.absent)
            EXPECT_EQ(out.find(a), std::string::npos) << c.parameter << " " << c.doneMode << " " << a;
    }
    // A holiday: the whole column silver, no colour of working time.
    state.CurrentDate = Day(6, 4, 2026);
    // 6 April 2026 is a Monday on which the office would work. The next day, an ordinary Tuesday,
    // shows the colour again and so proves that the holiday removed it.
    EXPECT_EQ(Grid("1").find("#C0E0FF"), std::string::npos);
    state.CurrentDate = Day(7, 4, 2026);
    EXPECT_NE(Grid("1").find("#C0E0FF"), std::string::npos);
    // No calendar shown: the corner and the time labels only.
    state.ShowCals.clear();
    // Without columns there is nothing to create an appointment in, hence no link with a calendar
    // id.
    const std::string bare = Grid("");
    EXPECT_EQ(bare.find("KalId="), std::string::npos);
    EXPECT_NE(bare.find("08:00"), std::string::npos);
    // A grid that starts at midnight labels 12:AM, then 00:30.
    state.ShowCals = {office};
    state.StartTime = 0;
    const auto labels = Texts(Grid(""), "color:#000080\">([0-9:APM ]+)</span></td></tr></table>");
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0], "12:AM");
    EXPECT_EQ(labels[1], "00:30");
}

TEST_F(DayPageTest, AppointmentBoxesTooSmallForTheirColumnStayInIt)
{
    state.CurrentDate = Day(14, 1, 2026);
    // Width 12 gives boxes of width 0 that start 10, 13 and 16 pixels into the column, so the
    // second and third would begin behind its end at 12.
    state.CalWidth = 12;   // three overlapping boxes leave the column; each keeps one pixel in it
    // At 21 pixels for a step of 240 minutes, five minutes come to less than half a pixel.
    state.StepInMinutes = 240;
    state.ShowCals = {office};
    Termin(Day(14, 1, 2026), XTime(9, 0), XTime(9, 5), "A", {office});   // shorter than one pixel
    Termin(Day(14, 1, 2026), XTime(9, 0), XTime(12, 0), "B", {office});
    Termin(Day(14, 1, 2026), XTime(9, 0), XTime(12, 0), "C", {office});
    const std::string out = Grid("");
    const std::vector<int> x =
        Ends(out.substr(0, out.find("</tr>")), "<td width=\"([0-9]+)\" height=\"1\" bgcolor=#000080>");
    ASSERT_FALSE(x.empty());
    EXPECT_EQ(x.back(), 50 + 12);   // nothing beyond the column
    // Two equal ends would mean a table column of width 0, which shifts what stands in the cells
    // behind it.
    for (size_t i = 1; i < x.size(); ++i)
        EXPECT_GT(x[i], x[i - 1]);
    // No span of the grid is empty and no cut box turns into a calendar heading.
    EXPECT_EQ(out.find("width=\"0\""), std::string::npos);
    EXPECT_EQ(out.find("height=\"0\""), std::string::npos);
    // The heading must occur once; a second one would be a box drawn with the calendar's name.
    EXPECT_EQ(Texts(out, "(>Office<)").size(), 1u);
}

TEST_F(DayPageTest, WhatALoginMayNotSeeStaysHidden)
{
    // The clerk sees everything in the office calendar except private appointments, only busy
    // times in the sales calendar, and nothing of the lab.
    const int32_t clerk = AddLogin(
        "clerk", "Clerk-Pass1",
        {{office, KalRechtViewTermin | KalRechtViewAufgabe | KalRechtViewEreignis}, {sales, KalRechtViewEmptyTermin}});
    ASSERT_GT(clerk, 0);
    k->LoadBenutzerKal();
    WebSessionState mine;
    LogIn(mine, "clerk", "Clerk-Pass1");
    mine.CurrentDate = Day(14, 1, 2026);
    // The session still names all three calendars, so it is the rights and not the list that must
    // keep the lab out.
    mine.ShowCals = {office, sales, lab};
    mine.ActCal = office;
    const int32_t linked = AddCalendar(*k, "Branch office");
    OmbraBenutzer* branch = k->GetBenutzer(linked);
    // The server name is what makes this a linked calendar. It is added to the administrator's
    // shown calendars below and must still appear neither in the options form nor in the grid.
    branch->SetServerName("branch.example.org");
    ASSERT_EQ(k->SaveBenutzer(branch), 0);
    std::string adminOptions;
    state.ShowCals.push_back(linked);
    WriteOptionsForm(*k, state, "", adminOptions);
    EXPECT_EQ(adminOptions.find("Branch office"), std::string::npos);   // linked: offered to nobody
    EXPECT_EQ(Grid("").find("Branch office"), std::string::npos);
    // The last argument makes it private. It runs from step to step, so not even a time text is
    // written for it.
    Termin(Day(14, 1, 2026), XTime(9, 0), XTime(10, 0), "Secret talk", {office}, 0, 0, 1);
    // Ends at 11:15, off the 30-minute steps, so its box carries the time text. The search below
    // includes the closing tag right behind the time, which shows that no title follows.
    Termin(Day(14, 1, 2026), XTime(11, 0), XTime(11, 15), "Sales visit", {sales});
    Termin(Day(14, 1, 2026), XTime(13, 0), XTime(14, 0), "Lab test", {lab});
    Aufgabe(Day(14, 1, 2026), Day(14, 1, 2026), "Lab chore", lab, 0, 0, 0);
    std::string grid, tasks, options;
    WriteAppointmentGrid(*k, mine, "", grid);
    WriteTaskList(*k, mine, "", tasks);
    WriteOptionsForm(*k, mine, "", options);
    // The private appointment and the one seen only as busy: boxes without text or link; the
    // busy one keeps its time text.
    EXPECT_EQ(grid.find("Secret"), std::string::npos);
    EXPECT_EQ(grid.find("Sales visit"), std::string::npos);
    EXPECT_NE(grid.find("11:00 AM-11:15 AM </span>"), std::string::npos);
    // Neither of the two boxes the clerk gets may be a link, so the edit page must not be named
    // anywhere in the grid.
    EXPECT_EQ(grid.find("EditTermin.add"), std::string::npos);
    // A calendar without rights: no column, no task, no option.
    for (const std::string* page : {&grid, &tasks, &options}) {
        EXPECT_EQ(page->find(">Lab"), std::string::npos);
        // The & behind the id, like the quotes in the next check, keeps a longer id that begins
        // with the same digits from matching.
        EXPECT_EQ(page->find("KalId=" + std::to_string(lab) + "&"), std::string::npos);
        EXPECT_EQ(page->find("value=\"" + std::to_string(lab) + "\""), std::string::npos);
    }
    // The right to see busy times is enough for a calendar to be offered and selected.
    EXPECT_NE(options.find("<option value=\"" + std::to_string(sales) + "\" selected>Sales &amp; Service</option>"),
              std::string::npos);
}

TEST_F(DayPageTest, OptionsFormWithFirstLoginDefaults)
{
    state.ActCal = lab;   // the last local calendar of the list
    // Two addresses between # signs: the first is where cancel leads, the second is the action the
    // form is submitted to.
    const std::string parameter = "#cancel.htm#setsettings.add?JumpTo=day.xtm#";
    std::string out;
    WriteOptionsForm(*k, state, parameter.c_str(), out);
    ExpectGolden("options-defaults.html", out);
    struct Check {
        const char* text;
    };
    // Pieces ending in "ON" without checked pin an option that is off, the others one that is on.
    // The end of the day must appear as 24:00, without AM or PM.
    for (const char* piece : {
             "<option value=\"5\" selected>30 minutes</option>",
             "name=\"StartTime\" size=\"6\" style=\"font-family: Arial,Helvetica; font-size: 14px\" value=\"08:00 "
             "AM\">",
             "name=\"EndTime\" size=\"6\" style=\"font-family: Arial,Helvetica; font-size: 14px\" value=\"24:00\">",
             "name=\"CalWidth\" size=\"10\" style=\"font-family: Arial,Helvetica; font-size: 14px\" value=\"300\">",
             "name=\"TaskPrioritaet\" value=\"ON\"><font",
             "name=\"TaskAsk\" value=\"ON\" checked>",
             "name=\"TerminPrivat\" value=\"ON\" checked><font face=\"Arial,Helvetica\" size=\"1\" "
             "color=\"#000080\">Private</font>",
             "document.OptionsEdit.action='setsettings.add?JumpTo=day.xtm';document.OptionsEdit.submit();",
             "<a href=\"cancel.htm\"><img border=\"0\" src=\"buttonabbrechen.gif\"",
         })
        EXPECT_NE(out.find(piece), std::string::npos) << piece;
    // Strikeout selected in the three done selects, Yes for the overdue tasks; the events and
    // appointments offer 0 to 2 only.
    EXPECT_EQ(Texts(out, "(<option value=\"0\" selected>Strikeout</option>)").size(), 3u);
    EXPECT_NE(out.find("<option value=\"1\" selected>Yes</option>"), std::string::npos);
    EXPECT_EQ(Texts(out, "(<option value=\"3\"[^>]*>Only show check mark)").size(), 1u);
    // Every shown calendar selected in the list, the current one in the last select.
    const std::string actCal = out.substr(out.find("name=\"ActCal\""));
    // Searched from the last select onwards, because the list of shown calendars before it holds
    // the same selected option and would satisfy the check by itself.
    EXPECT_NE(actCal.find("<option value=\"" + std::to_string(lab) + "\" selected>Lab</option>"), std::string::npos);
    // One step width, the three done modes plus the overdue choice, the three shown calendars and
    // the current one: 1+4+3+1 = 9 selected options.
    EXPECT_EQ(Texts(out, "(\" selected>)").size(), size_t(1 + 4 + 3 + 1));
}

TEST_F(DayPageTest, EveryImageThePagesNameIsInTheContentFolder)
{
    state.CurrentDate = Day(14, 1, 2026);
    Aufgabe(Day(14, 1, 2026), Day(14, 1, 2026), "Task", office, 1, 0, 0);
    // All five generators append to this one text, so it holds the images of the whole page.
    std::string all;
    WriteMonthNavigator(*k, state, "", Day(14, 1, 2026), all);
    WriteTaskList(*k, state, "", all);
    WriteEventList(*k, state, "", all);
    WriteAppointmentGrid(*k, state, "", all);
    WriteOptionsForm(*k, state, "", all);
    std::set<std::string> names;
    for (const std::string& n : Texts(all, "src=\"([A-Za-z0-9]+\\.gif)\""))
        names.insert(n);
    // Named as a background and not as an image source, so the pattern above does not catch it.
    names.insert("Due.gif");
    // Symbols that depend on the objects shown and need not occur in this output, so they are
    // added by name: 16 here and 10 priorities below.
    for (const char* n :
         {"askset", "asksetyes", "asksetno", "asksetotherno", "asksetyesotherno", "askother", "askotheryes",
          "askotherno", "alarm", "serie", "notice", "info", "question", "exclamation", "stop", "private"})
        names.insert(std::string(n) + ".gif");
    for (int p = 1; p <= 10; ++p)
        names.insert("priority" + std::to_string(p) + ".gif");
    // Fails when a generator starts or stops using an image, so that this list is looked at again.
    EXPECT_EQ(names.size(), 35u);   // 9 page images, 26 symbols
    for (const std::string& n : names) {
        std::ifstream in(std::string(TIDORA_TESTDATA) + "/../worker/content/" + n, std::ios::binary);
        // Zeroed, so that a missing or too short file gives a text that differs from the GIF
        // signature instead of leftover bytes.
        char head[6] = {};
        in.read(head, 6);
        EXPECT_EQ(std::string(head, 6), "GIF89a") << n;
    }
}

TEST(OptionsFormTime, TheEndOfTheDayIsWrittenSoThatItReadsBack)
{
    // 1440 and 0 are both midnight on a clock, so the end of the day needs a form of its own; as
    // 12:00 AM it would read back as 0. 750 minutes are 12:30.
    EXPECT_EQ(OptionsFormTime(1440), "24:00");
    EXPECT_EQ(OptionsFormTime(480), "08:00 AM");
    EXPECT_EQ(OptionsFormTime(0), "12:00 AM");
    EXPECT_EQ(OptionsFormTime(750), "12:30 PM");
    // Every time the form can show reads back as itself, so an unchanged form changes nothing.
    for (int m = 0; m <= 1440; ++m) {
        XTime t;
        // The result 1 means that the text was read as a time. Minute 1440 has to come back as
        // hour 24, minute 0.
        ASSERT_EQ(ParseTime(OptionsFormTime(m).c_str(), t), 1) << m;
        EXPECT_EQ(t.GetHour() * 60 + t.GetMinute(), m) << OptionsFormTime(m);
    }
}

TEST(HtmlFieldEscape, EveryByteComesBack)
{
    struct Case {
        const char* text;
        const char* html;
    };
    // Tabs and line breaks become numbers too, as a browser may otherwise change CR LF while
    // reading the page. The bytes 0x80 to 0x9F follow Windows-1252: 0x80 is the euro sign, 8364,
    // and 0x9F is 376, while 0x81 has no character there and keeps its own number 129.
    const Case cases[] = {
        {"a\tb\r\nc", "a&#9;b&#13;&#10;c"},
        {"5 \x80 net\xa0price", "5 &#8364; net&#160;price"},
        {"<\"R&D\"> 'x'", "&lt;&quot;R&amp;D&quot;&gt; &#39;x&#39;"},
        {"M\xfcller \x81\x9f\x7f", "M&#252;ller &#129;&#376;&#127;"},
        {"plain text 123", "plain text 123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlFieldEscape(c.text), c.html) << c.text;
    std::string out;
    // The length is given because a C string would end at the zero byte. That byte is dropped and
    // the text behind it is kept.
    HtmlFieldEscapeAppend(out, "a\0b", 3);
    EXPECT_EQ(out, "ab");
}

}   // namespace

// The generators' formatter writes what printf writes, on its own fast path and beside it.
TEST(DayPageAppendf, WritesWhatPrintfWrites)
{
    const char* text = "t\xE4xt";
    // The buffer holds 255 characters and snprintf cuts what is longer, so the long text further
    // down is compared without this helper.
    auto printfOf = [](const char* format, auto... values) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, format, values...);
        return std::string(buffer);
    };
    // Text already present must stay in front of what is appended.
    std::string out = "head ";
    daypage::Appendf(out, "<a href=\"x.add?Id=%d&Date=%02d.%02d.%04d&J=%s\">100%%</a>", 42, 5, 3, 2004, text);
    EXPECT_EQ(out,
              "head " + printfOf("<a href=\"x.add?Id=%d&Date=%02d.%02d.%04d&J=%s\">100%%</a>", 42, 5, 3, 2004, text));
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. It
    // matters since its sign cannot simply be turned around.
    const int numbers[] = {0, 7, -5, 12345, -2147483647 - 1, 2147483647};
    for (int n : numbers) {
        out.clear();
        // The sign counts towards the width: -5 becomes -5 under %02d and -005 under %04d. 12345
        // is wider than both and must not be cut.
        daypage::Appendf(out, "%d|%02d|%04d|%9d", n, n, n, n);
        EXPECT_EQ(out, printfOf("%d|%02d|%04d|%9d", n, n, n, n)) << n;
        out.clear();
        daypage::Appendf(out, "%d|%02d|%04d|", n, n, n);
        EXPECT_EQ(out, printfOf("%d|%02d|%04d|", n, n, n)) << n;
    }
    out.clear();
    daypage::Appendf(out, "#%06X %s", 0xC0C0C0, "");   // beside the fast path
    EXPECT_EQ(out, "#C0C0C0 ");
    std::string longText(5000, 'y');
    out.clear();
    // 5000 characters, so the result must not be limited by a buffer of fixed size.
    daypage::Appendf(out, "[%s]", longText.c_str());
    EXPECT_EQ(out, "[" + longText + "]");
}

// The grid's split formats write what printf writes for the same format and values, and a
// format beside their conversions is refused rather than written wrongly.
TEST(DayPageGridFormat, WritesWhatPrintfWrites)
{
    auto printfOf = [](const char* format, auto... values) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, values...);
        return std::string(buffer);
    };
    const std::string url = "/day.xtm", empty;
    const int numbers[] = {0, 7, -5, 12345, -2147483647 - 1, 2147483647};
    const char* format = "<a href=\"x.add?Id=%d&Date=%02d.%02d.%04d&J=%s\">100%% %s%s</a>";
    // Split once and then used for every number below, so Append must leave the object fit for the
    // next call.
    const daypage::GridFormat split(format);
    ASSERT_TRUE(split.Valid());
    for (int n : numbers) {
        std::string out = "head ";
        // The values stand in the order of the conversions, %% taking none. Numbers, std::string
        // and C strings may be mixed, and an empty string writes nothing.
        split.Append(out, {n, n, n, n, url, "t\xE4xt", empty});
        EXPECT_EQ(out, "head " + printfOf(format, n, n, n, n, url.c_str(), "t\xE4xt", "")) << n;
    }
    std::string out;
    // The cast gives the null its type, a C string, and such a null must come out as the text
    // (null).
    daypage::GridFormat("%s|%d").Append(out, {static_cast<const char*>(nullptr), 3});
    EXPECT_EQ(out, "(null)|3");
    out.clear();
    // Without conversions the value list is empty, but %% still has to become a single percent
    // sign.
    daypage::GridFormat("no conversion, 50%%").Append(out, {});
    EXPECT_EQ(out, "no conversion, 50%");
    std::string longText(5000, 'y');
    out.clear();
    daypage::GridFormat("[%s]").Append(out, {longText});
    EXPECT_EQ(out, "[" + longText + "]");
    // Other flags, widths and length modifiers, and a percent sign at the end of the format, are
    // not supported.
    for (const char* other : {"#%06X", "%9d", "%ld", "%"}) {
        daypage::GridFormat refused(other);
        EXPECT_FALSE(refused.Valid()) << other;
        out.clear();
        // Not even the plain text of a refused format is written, such as the # of the first one.
        refused.Append(out, {1});
        EXPECT_EQ(out, "") << other;
    }
}
