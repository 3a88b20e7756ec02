/*
 * Builds calendar objects with fixed contents, so that a test can compare their streams byte for
 * byte with stored ones. Day, DayValue and TimeValue turn plain numbers into dates and times; the
 * Make functions fill one object each with them and hand it over to the caller. GoldenCases ties
 * those functions to file names and stream versions, and SampleObjects gathers one result of each.
 * Changing a value in a Make function changes what its golden cases expect, so the stored files
 * have to change with it.
 */
#include "ObjectFixtures.h"

#include <chrono>

// Counts days from 1 January 1900, which is itself 0: Day(2002, 1, 1) is 102 * 365 days plus 25
// leap days, 37255. A date before 1900 would give a negative count and wrap in the cast to
// uint32_t.
XDatum Day(int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    // The conversion to sys_days lets a day past the month's end run on, so 30 February 2002 would
    // silently become 2 March; the month itself must be valid.
    const sys_days date = year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    const sys_days origin = year_month_day{std::chrono::year{1900}, January, std::chrono::day{1}};
    return DayValue(static_cast<uint32_t>((date - origin).count()));
}

// Sets the raw number without any calendar conversion, which also suits a date field that holds a
// length, as in MakeBirthday.
XDatum DayValue(uint32_t value)
{
    XDatum d;
    d.SetValue(value);
    return d;
}

XTime TimeValue(int32_t value)
{
    XTime t;
    t.SetValue(value);
    return t;
}

std::unique_ptr<OmbraTermin> MakeMeeting()
{
    auto t = std::make_unique<OmbraTermin>();
    t->SetPrivate(1);
    t->SetLastModified(Day(2002, 1, 1), XTime(12, 0));
    t->SetCarriedValue1(5);   // stored as 4
    t->SetCarriedValue2(7);
    t->SetNotiz("Room 4");
    // A reference, so that the setters below work on the appointment's own reminder and not on a
    // copy.
    OmbraErinnerung& r = t->GetErinnerung();
    r.SetDatum(Day(2002, 1, 1));
    r.SetZeit(XTime(9, 15));
    r.SetTyp(0);
    r.SetParam(15);
    r.SetMode(0);
    r.SetValid(1);
    r.SetZeitEntered(XTime(0, 0));
    t->SetDatum(Day(2002, 1, 1));
    t->SetVon(XTime(9, 30));
    // EndOfDay is a raw time value and not an hour and minute, hence TimeValue.
    t->SetBis(TimeValue(XTime::EndOfDay));
    t->SetGelesen(1);
    t->SetTyp(2);
    t->SetText(String("Meeting"));
    return t;
}

std::unique_ptr<OmbraAufgabe> MakeDigitsTask()
{
    auto a = std::make_unique<OmbraAufgabe>();
    a->SetLastModified(Day(2002, 3, 1), XTime(8, 0));
    a->SetVon(Day(2002, 3, 4));
    a->SetBis(Day(2002, 3, 8));
    a->SetTyp(3);
    a->SetAlarmBis(2);
    a->SetErledigt(1);
    std::string text;
    // Ten rounds of ten digits and the four letters make 104 characters. The character at index i
    // below 100 is the digit i % 10, so a shifted or cut text is easy to spot.
    for (int i = 0; i < 10; ++i)
        text += "0123456789";
    text += "ABCD";
    a->SetText(String(text.c_str()));
    a->SetPrioritaet(5);
    return a;
}

std::unique_ptr<OmbraEreignis> MakeHolidays()
{
    auto e = std::make_unique<OmbraEreignis>();
    e->SetPrivate(1);
    e->SetNotiz("Office closed");
    OmbraErinnerung& r = e->GetErinnerung();
    r.SetTyp(0);
    r.SetParam(1);
    r.SetMode(2);
    r.SetValid(1);
    r.SetZeitEntered(XTime(18, 0));
    e->SetVon(Day(2002, 12, 24));
    e->SetBis(Day(2002, 12, 26));
    e->SetTyp(1);
    e->SetText(String("Holidays"));
    return e;
}

std::unique_ptr<OmbraTerminW> MakeStandup()
{
    auto t = std::make_unique<OmbraTerminW>();
    t->SetId(4712, 0);
    t->SetIdW(55);
    OmbraErinnerung& r = t->GetErinnerung();
    r.SetId(31);
    r.SetTyp(0);
    r.SetParam(10);
    r.SetMode(0);
    r.SetValid(1);
    r.SetZeitEntered(XTime(0, 0));
    t->SetVon(XTime(8, 0));
    t->SetBis(XTime(8, 15));
    t->SetText(String("Standup"));
    // Kind 2 is weekly: every 1 week, with weekday mask 31 = 1 + 2 + 4 + 8 + 16, Monday to Friday.
    // The begin, 7 January 2002, is a Monday and so the first occurrence.
    t->SetTypW(2);
    t->SetParamW(0, 1);
    t->SetParamW(1, 31);
    t->SetBeginW(Day(2002, 1, 7));
    return t;
}

std::unique_ptr<OmbraAufgabeW> MakeRent()
{
    auto a = std::make_unique<OmbraAufgabeW>();
    a->SetBis(Day(2002, 2, 1));
    a->SetText(String("Pay rent"));
    // Kind 3 is monthly: day 1 of every 1 month. Twelve occurrences from 1 February 2002 end on 1
    // January 2003.
    a->SetTypW(3);
    a->SetParamW(0, 1);
    a->SetParamW(1, 1);
    a->SetBeginW(Day(2002, 2, 1));
    a->SetMaxZahlW(12);
    return a;
}

std::unique_ptr<OmbraEreignisW> MakeBirthday()
{
    auto e = std::make_unique<OmbraEreignisW>();
    e->SetBis(DayValue(1));   // one day long
    e->SetText(String("Birthday"));
    // Kind 5 is yearly: day 15 of month 5, which counts from 0 and so is June. The begin falls on
    // that day and is the first occurrence.
    e->SetTypW(5);
    e->SetParamW(0, 15);
    e->SetParamW(1, 5);
    e->SetBeginW(Day(2002, 6, 15));
    return e;
}

std::unique_ptr<OmbraTermin> MakeDesktopTermin()
{
    auto t = std::make_unique<OmbraTermin>();
    t->SetId(4711, 12);
    t->SetMnr(1234, 1);
    t->SetSeqNoChange(9);
    OmbraBenIdList& list = t->GetIdList();
    // Two entries with different values, so that swapped or dropped entries show. They must be in
    // place before SetSummaryMarksFromList, which takes no argument and works from the list.
    list.AddId(3);
    list.AddId(5);
    list.SetAsk(3, 1, 7);
    list.SetAsk(5, 2, 8);
    t->SetLastModified(Day(2002, 1, 1), XTime(7, 0));
    t->SetStatusImport(1);
    t->SetSummaryMarksFromList();   // open and accepted: 0x3
    OmbraObject::ExternalRef uid;
    uid.SetText("UID-1@x");
    uid.Kind = 1;
    uid.Datum = Day(2002, 1, 1);
    uid.Zeit = XTime(7, 0);
    uid.SeqNo = 2;
    t->AddExternalRef(uid);
    OmbraObject::ExternalRef link;
    link.SetText("1a-2b");
    // Only text and kind are set here; the other fields stay as constructed, in contrast to the
    // fully filled reference above.
    link.Kind = 3;
    t->AddExternalRef(link);
    t->SetNotiz("n");
    OmbraErinnerung& r = t->GetErinnerung();
    r.SetDatum(Day(2002, 1, 1));
    r.SetZeit(XTime(8, 0));
    r.SetTyp(1);
    r.SetValid(1);
    r.SetId(77);
    r.SetDontShowDialog(1);
    r.SetZeitEntered(XTime(8, 0));
    r.AddEMail("a@b.de");
    r.AddEMail("c@d.com");
    t->SetDatum(Day(2002, 1, 1));
    t->SetVon(XTime(10, 0));
    t->SetBis(XTime(11, 0));
    t->SetText(String("Desktop"));
    return t;
}

// The table is built on the first call and lives until the program ends, so the reference may be
// kept. Each make call builds a new object, which a test may change without touching other cases.
// lostOnRead follows from the data: the meeting is private, which version 1 drops, while the
// standup sets no private mark and loses nothing in version 1.
const std::vector<GoldenCase>& GoldenCases()
{
    static const std::vector<GoldenCase> cases = {
        {"termin_new_v3", 3, 0, [] { return std::unique_ptr<OmbraObject>(new OmbraTermin); }, 0},
        {"termin_v1", 1, 0, [] { return std::unique_ptr<OmbraObject>(MakeMeeting()); }, KalChangePrivate},
        {"termin_v2", 2, 0, [] { return std::unique_ptr<OmbraObject>(MakeMeeting()); }, 0},
        {"termin_v3", 3, 0, [] { return std::unique_ptr<OmbraObject>(MakeMeeting()); }, 0},
        {"termin_short_v3", 3, 1, [] { return std::unique_ptr<OmbraObject>(MakeMeeting()); }, 0},
        {"aufgabe_v2", 2, 0, [] { return std::unique_ptr<OmbraObject>(MakeDigitsTask()); }, KalChangeType},
        {"aufgabe_v3", 3, 0, [] { return std::unique_ptr<OmbraObject>(MakeDigitsTask()); }, 0},
        {"ereignis_v1", 1, 0, [] { return std::unique_ptr<OmbraObject>(MakeHolidays()); }, KalChangePrivate},
        {"ereignis_v3", 3, 0, [] { return std::unique_ptr<OmbraObject>(MakeHolidays()); }, 0},
        {"terminw_v1", 1, 0, [] { return std::unique_ptr<OmbraObject>(MakeStandup()); }, 0},
        {"terminw_v3", 3, 0, [] { return std::unique_ptr<OmbraObject>(MakeStandup()); }, 0},
        {"aufgabew_v2", 2, 0, [] { return std::unique_ptr<OmbraObject>(MakeRent()); }, 0},
        {"aufgabew_v3", 3, 0, [] { return std::unique_ptr<OmbraObject>(MakeRent()); }, 0},
        {"ereignisw_v2", 2, 0, [] { return std::unique_ptr<OmbraObject>(MakeBirthday()); }, 0},
        {"ereignisw_v3", 3, 0, [] { return std::unique_ptr<OmbraObject>(MakeBirthday()); }, 0},
        {"termin_desktop_v3", 3, 0, [] { return std::unique_ptr<OmbraObject>(MakeDesktopTermin()); }, 0},
    };
    return cases;
}

void PrintTo(const GoldenCase& golden, std::ostream* out)
{
    *out << golden.file;
}

// The caller owns the objects. OmbraTermin appears twice, as meeting and as desktop appointment;
// the other five classes appear once.
std::vector<std::unique_ptr<OmbraObject>> SampleObjects()
{
    std::vector<std::unique_ptr<OmbraObject>> objects;
    objects.push_back(MakeMeeting());
    objects.push_back(MakeStandup());
    objects.push_back(MakeDigitsTask());
    objects.push_back(MakeRent());
    objects.push_back(MakeHolidays());
    objects.push_back(MakeBirthday());
    objects.push_back(MakeDesktopTermin());
    return objects;
}
