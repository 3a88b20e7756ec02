// The writer's output: golden files for every object kind in both formats, folding and
// escaping, the recurrence kinds as RRULE, the file that replaces its target only when all
// went well, and an independent reader (Debian's python3-icalendar) over the files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "KalExportLine.h"
#include "KalExportUid.h"
#include "KalExportVCalFixtures.h"
#include "TestData.h"

using namespace kalexport_test;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF as it is on every platform. A file that cannot be opened gives an empty
// string, which then fails the caller's comparison.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Compares with testdata/kalexport/<name>; TIDORA_UPDATE_GOLDEN=1 rewrites the file instead.
void ExpectGolden(const std::string& name, const std::string& actual)
{
    const std::string path = TestDataFile("kalexport/" + name);
    // Only a value that starts with 1 switches to rewriting. In that mode nothing is compared, so
    // the new files have to be looked at by hand.
    if (const char* u = std::getenv("TIDORA_UPDATE_GOLDEN"); u && *u == '1') {
        WriteFile(path, actual);
        return;
    }
    std::string expected;
    // Stops here if the file cannot be read, so that a missing golden file is not reported as a
    // difference in the whole text.
    ASSERT_TRUE(ReadTestDataFile("kalexport/" + name, expected)) << path;
    EXPECT_EQ(expected, actual) << name;
}

// Every physical line ends in CR LF and holds at most 75 octets.
void ExpectWellFolded(const std::string& text)
{
    // Walks from one CR LF to the next. The text has to end with CR LF as well, or the last search
    // finds nothing and the check fails.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "unterminated line at " << start;
        // The limit of 75 counts octets, not characters, and leaves out the CR LF itself.
        EXPECT_LE(end - start, 75u) << text.substr(start, end - start);
        // A lone LF inside the line means that a break from the text reached the file unescaped.
        EXPECT_EQ(text.substr(start, end - start).find('\n'), std::string::npos);
        start = end + 2;
    }
}

// The golden calendar of one format: the three single kinds and a recurring appointment.
std::string GoldenCalendar(int format)
{
    KalExportVCal w;
    EXPECT_EQ(w.OpenMemory(format), 1);
    // The stamp would otherwise change from run to run, and no golden file could match.
    w.SetStamp(XDateTime(17, 12, 2026, 6, 0, 0));
    auto t = MakeAppointment();
    auto e = MakeEvent();
    auto a = MakeTask();
    auto r = MakeRecurringAppointment({2, 2, 1 | 4 | 16, 0, XDatum(2, 12, 2026), XDatum(31, 3, 2027), 0});
    // Marks a date within the series as done, so the golden files also cover a series that is
    // partly finished.
    r->SetLastErledigtWied(XDatum(14, 12, 2026));
    EXPECT_EQ(w.WriteTermin(*t, Kal, UniqueId(), 0), 1);
    EXPECT_EQ(w.WriteEreignis(*e, Kal, UniqueId(), 0), 1);
    EXPECT_EQ(w.WriteAufgabe(*a, Kal, UniqueId(), 0), 1);
    EXPECT_EQ(w.WriteTermin(*r, Kal, UniqueId(), 0), 1);
    EXPECT_EQ(w.CloseFile(), 1) << w.GetErrorText();
    return w.GetMemoryText();
}

}   // namespace

// ---- Golden output ----------------------------------------------------------------------------

TEST(KalExportVCalGolden, EveryKindInBothFormats)
{
    // Set before anything is written, because the fixed reminder is exported in UTC and its golden
    // value holds for this zone alone.
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    std::string ics = GoldenCalendar(KalExportVCal::ICalendar20);
    ExpectGolden("objects.ics", ics);
    ExpectWellFolded(ics);
    std::string vcs = GoldenCalendar(KalExportVCal::VCalendar10);
    ExpectGolden("objects.vcs", vcs);
    ExpectWellFolded(vcs);
}

TEST(KalExportVCalGolden, FoldingAtMultiByteBoundaries)
{
    // 200 characters: ASCII runs that put two- and three-byte UTF-8 sequences across every
    // position of the 75-octet boundary, and a note of 2000 bytes with escapes.
    std::string text;
    // The length so far chooses the next byte: remainder 3 by 7 gives the euro sign (three bytes
    // in UTF-8), otherwise remainder 1 by 5 gives \xE9 (two bytes), and the rest is "a". The text
    // starts a, \xE9, a, euro, a, a, \xE9. As 5, 7 and the 75 octets of a line do not run in step,
    // folds fall at changing places within the sequences.
    while (text.size() < 200)
        text += (text.size() % 7 == 3) ? "\x80" : (text.size() % 5 == 1 ? "\xE9" : "a");
    std::string note;
    // Every ninth piece holds the characters that need a backslash and a line break, so that folds
    // also meet two-character escapes. The other pieces have two bytes above ASCII side by side.
    for (int i = 0; note.size() < 2000; ++i)
        note += (i % 9 == 0) ? "\\;,\r\n" : "x\xFC\x9Cy";
    OmbraTermin t;
    t.SetId(9, 0);
    t.SetDatum(XDatum(1, 1, 2027));
    t.SetVon(XTime(8, 0));
    t.SetBis(XTime(9, 0));
    t.SetText(String(text.c_str()));
    t.SetNotiz(note.c_str());
    ZoneScope zone("UTC0");
    std::string ics = WriteOne(t);
    ExpectWellFolded(ics);
    // No fold splits a UTF-8 sequence: every physical line is valid UTF-8 on its own.
    size_t start = 0;
    while (start < ics.size()) {
        size_t end = ics.find("\r\n", start);
        std::string line = ics.substr(start, end - start);
        // The text itself has no question mark, so one in the converted line comes from a sequence
        // that could not be read, as when a fold cut it in two.
        EXPECT_EQ(KalExportLine::Utf8ToWindows1252(line).find('?'), std::string::npos) << line;
        start = end + 2;
    }
    ExpectGolden("folding.ics", ics);
    std::string vcs = WriteOne(t, KalExportVCal::VCalendar10);
    ExpectWellFolded(vcs);
    ExpectGolden("folding.vcs", vcs);
}

// ---- Escaping and character sets --------------------------------------------------------------

TEST(KalExportVCalText, ICalendarEscapesAndConvertsToUtf8)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a,b;c\\d", "a\\,b\\;c\\\\d"},
        {"one\r\ntwo\nthree\rfour", "one\\ntwo\\nthree\\nfour"},
        {"colon: kept", "colon: kept"},
        {"\xE4\xF6\xFC\xDF", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},
        {"\x80\x9F\xA0\xFF", "\xE2\x82\xAC\xC5\xB8\xC2\xA0\xC3\xBF"},
        {"\x81\x8D", "\xC2\x81\xC2\x8D"},       // undefined in the code page: C1 controls
        {"tab\there\x01\x7F", "tab\there  "},   // controls a TEXT value cannot hold
    };
    // A failing case reports its input and the loop goes on, so one run shows all the rows that
    // break.
    for (const Case& c : cases) {
        std::string out;
        KalExportLine::AppendICalText(out, c.in, std::strlen(c.in));
        EXPECT_EQ(out, c.out) << c.in;
    }
    // Every byte converts to UTF-8 and back to itself.
    for (int b = 1; b < 256; ++b) {
        // This includes the five bytes that the code page leaves undefined: 0x81 becomes C2 81 and
        // returns as 0x81. The import reader treats them differently, which is why the round-trip
        // test leaves them out for iCalendar.
        std::string_view u = KalExportLine::Utf8Of(static_cast<unsigned char>(b));
        EXPECT_EQ(KalExportLine::Utf8ToWindows1252(u), std::string(1, char(b))) << b;
    }
}

TEST(KalExportVCalText, VCalendarPlainOrQuotedPrintable)
{
    // The value stays plain where nothing in it needs encoding; a comma does not. A semicolon, a
    // line break or a blank at the end switches the whole value to quoted-printable. CHARSET is
    // added for the row with a byte above ASCII, while a backslash stays as it is even in encoded
    // text.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Plain text, with comma", "SUMMARY:Plain text, with comma\r\n"},
        {"semi;colon", "SUMMARY;ENCODING=QUOTED-PRINTABLE:semi=3Bcolon\r\n"},
        {"back\\slash = x", "SUMMARY;ENCODING=QUOTED-PRINTABLE:back\\slash =3D x\r\n"},
        {"M\xFCller\r\n", "SUMMARY;ENCODING=QUOTED-PRINTABLE;CHARSET=WINDOWS-1252:M=FCller=0D=0A\r\n"},
        {"trailing blank ", "SUMMARY;ENCODING=QUOTED-PRINTABLE:trailing blank=20\r\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        KalExportLine::AppendVCalText(out, "SUMMARY", c.in, std::strlen(c.in));
        EXPECT_EQ(out, c.out) << c.in;
    }
    // A long value breaks softly, never inside an escape, each physical line at most 75.
    std::string longText(100, '\xE9');
    std::string out;
    KalExportLine::AppendVCalText(out, "DESCRIPTION", longText.c_str(), longText.size());
    ExpectWellFolded(out);
    // The first colon ends the name and its parameters, so the rest is the value alone.
    std::string decoded = out.substr(out.find(':') + 1);
    size_t soft;
    // Taking out each soft break, "=" before CR LF, joins the value again. The CR LF at the end
    // stays, because it follows the E9 of the last escape and not an "=".
    while ((soft = decoded.find("=\r\n")) != std::string::npos)
        decoded.erase(soft, 3);
    // Each of the 100 bytes becomes the three characters =E9, and the closing CR LF adds 2, so 302
    // in all. An escape torn by a break or a lost byte would change the count.
    EXPECT_EQ(decoded.size(), 100u * 3 + 2);
    // A blank that a soft break puts at the start of a physical line is encoded.
    std::string spaced = std::string(40, 'a') + " " + std::string(40, 'b');
    // AppendVCalText adds to the string it is given, so the earlier result has to go first.
    out.clear();
    KalExportLine::AppendVCalText(out, "SUMMARY", spaced.c_str(), spaced.size());
    // "SUMMARY:" with the 81 characters would be 89 octets, so the value is encoded and broken.
    // The encoded name takes 34 octets and the 40 letters bring the line to 74, which leaves room
    // for the "=" of the soft break and nothing else. The blank therefore moves to the next line
    // and is written there as =20.
    EXPECT_EQ(out,
              "SUMMARY;ENCODING=QUOTED-PRINTABLE:" + std::string(40, 'a') + "=\r\n=20" + std::string(40, 'b') + "\r\n");
}

// ---- Recurrence kinds -------------------------------------------------------------------------

TEST(KalExportVCalRule, EachKindAsRRule)
{
    // Begin on Wednesday 2 December 2026.
    const XDatum begin(2, 12, 2026);
    // Rows with a twist: an interval of 0 counts as 1 and is left out, day 40 is cut to 31, and an
    // empty weekday mask takes the weekday of the begin. The first Thursday of November 2026 was
    // the 5th, before the begin, so that series starts on 4 November 2027. UNTIL covers the whole
    // last day, up to 23:59:59, because these series have clock times.
    struct Case {
        Rule rule;
        const char* dtstart;
        const char* rrule;
    } cases[] = {
        {{0, 3, 0, 0, begin, XDatum(), 0}, "20261202T090000", "FREQ=DAILY;INTERVAL=3"},
        {{0, 0, 0, 0, begin, XDatum(), 10}, "20261202T090000", "FREQ=DAILY;COUNT=10"},
        {{1, 0, 0, 0, begin, XDatum(31, 1, 2027), 0},
         "20261202T090000",
         "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;UNTIL=20270131T235959"},
        // Mondays and Fridays every 2 weeks: the Wednesday begin is no occurrence, the first
        // is that week's Friday.
        {{2, 2, 1 | 16, 0, begin, XDatum(), 0}, "20261204T090000", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR"},
        {{2, 1, 0, 0, begin, XDatum(), 0}, "20261202T090000", "FREQ=WEEKLY;BYDAY=WE"},   // empty mask
        {{3, 15, 2, 0, begin, XDatum(), 0}, "20261215T090000", "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=15"},
        {{3, 40, 0, 0, begin, XDatum(), 0}, "20261231T090000", "FREQ=MONTHLY;BYMONTHDAY=31"},
        {{4, 4, 4, 1, begin, XDatum(), 0}, "20261225T090000", "FREQ=MONTHLY;BYDAY=-1FR"},
        {{4, 1, 0, 3, begin, XDatum(), 5}, "20261214T090000", "FREQ=MONTHLY;INTERVAL=3;BYDAY=2MO;COUNT=5"},
        {{5, 24, 11, 0, begin, XDatum(), 0}, "20261224T090000", "FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=24"},
        {{6, 0, 3, 10, begin, XDatum(31, 12, 2030), 0},
         "20271104T090000",
         "FREQ=YEARLY;BYMONTH=11;BYDAY=1TH;UNTIL=20301231T235959"},
    };
    for (const Case& c : cases) {
        auto t = MakeRecurringAppointment(c.rule);
        std::string ics = WriteOne(*t);
        // The fixture starts at 09:00, hence T090000 in every row; the date part is what the rule
        // decides.
        EXPECT_EQ(LineAfter(ics, "DTSTART:"), c.dtstart) << c.rrule;
        EXPECT_EQ(LineAfter(ics, "RRULE:"), c.rrule);
    }
}

TEST(KalExportVCalRule, EventsAndTasksUseDatesAndTheirLength)
{
    OmbraEreignisW e;
    e.SetId(5, 0);
    // Yearly on day 29 of month 1, and as months count from 0 this is 29 February. The end is a
    // plain date, and since events have no clock time UNTIL is written as a date as well.
    ApplyRule(e, {5, 29, 1, 0, XDatum(1, 1, 2027), XDatum(1, 1, 2030), 0});
    e.SetBis(XDatum());
    e.GetWiederkehrend();
    XDatum three;
    // Three days as a raw length, used for the event's end and again for the task's.
    three.SetValue(3);
    e.SetBis(three);
    std::string ics = WriteOne(e);
    EXPECT_EQ(LineAfter(ics, "DTSTART;VALUE=DATE:"), "20270228");   // 29 Feb in a common year
    EXPECT_EQ(LineAfter(ics, "DTEND;VALUE=DATE:"), "20270303");     // three days, end exclusive
    EXPECT_EQ(LineAfter(ics, "RRULE:"), "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;UNTIL=20300101");

    OmbraAufgabeW a;
    a.SetId(6, 0);
    ApplyRule(a, {0, 7, 0, 0, XDatum(4, 1, 2027), XDatum(), 0});
    // Three days from 4 January are the 4th, 5th and 6th. The due date names the last of them,
    // whereas an event's end would name the 7th.
    a.SetBis(three);
    ics = WriteOne(a);
    EXPECT_EQ(LineAfter(ics, "DTSTART;VALUE=DATE:"), "20270104");
    EXPECT_EQ(LineAfter(ics, "DUE;VALUE=DATE:"), "20270106");   // the due date is inclusive
    EXPECT_EQ(LineAfter(ics, "RRULE:"), "FREQ=DAILY;INTERVAL=7");
}

TEST(KalExportVCalRule, SeriesWithoutARuleToWriteFails)
{
    // Kinds run from 0 to 6, so 9 has no RRULE. The second series has a valid kind but no begin
    // from which a first occurrence could be found.
    auto bad = MakeRecurringAppointment({9, 0, 0, 0, XDatum(2, 12, 2026), XDatum(), 0});
    auto noBegin = MakeRecurringAppointment({0, 1, 0, 0, XDatum(), XDatum(), 0});
    for (const OmbraTerminW* t : {bad.get(), noBegin.get()}) {
        KalExportVCal w;
        ASSERT_EQ(w.OpenMemory(2), 1);
        EXPECT_EQ(w.WriteTermin(*t, Kal, UniqueId(), 0), 0);
        EXPECT_FALSE(w.GetErrorText().empty());
        // The refused object also makes the close fail, so a caller who checks nothing but
        // CloseFile still learns that the export is incomplete.
        EXPECT_EQ(w.CloseFile(), 0);
    }
}

// ---- Objects and arguments --------------------------------------------------------------------

TEST(KalExportVCalObject, UidNamesTheCalendarTheOtherSideKnows)
{
    auto t = MakeAppointment();
    KalExportVCal w;
    ASSERT_EQ(w.OpenMemory(2), 1);
    ASSERT_EQ(w.WriteTermin(*t, Kal, UniqueId(), 0), 1);
    // The last argument is the calendar's number on the other side. With 0 the local number goes
    // into the UID (K7), with 55 that number takes its place (K55); the unique id is the one
    // passed in.
    ASSERT_EQ(w.WriteTermin(*t, Kal, String("REMOTE"), 55), 1);
    ASSERT_EQ(w.CloseFile(), 1);
    const std::string& text = w.GetMemoryText();
    EXPECT_NE(text.find("UID:T1234K7P4711AB" + std::string(OwnUidSuffix) + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("UID:T1234K55PREMOTE" + std::string(OwnUidSuffix) + "\r\n"), std::string::npos);
    // The confirmation state is the one of the calendar written for.
    EXPECT_EQ(LineAfter(text, "X-TIDORAASK:"), "1");
}

// The pointer overloads ask of a calendar just its GetId, so the test needs no real calendar
// object.
struct FakeCalendar {
    int32_t GetId() const { return Kal; }
};

TEST(KalExportVCalObject, RefusesWhatCannotBeWritten)
{
    auto t = MakeAppointment();
    const FakeCalendar cal;
    // A typed null is needed: a bare nullptr would not tell the compiler which calendar type is
    // meant.
    const FakeCalendar* none = nullptr;
    // Both objects are left as constructed, without a date, so there is no DTSTART to write.
    OmbraTermin noDate;
    OmbraEreignis noDay;
    struct Case {
        const char* what;
        // Every case gets its writer passed in, which lets the loop below run the same checks on
        // different calls.
        std::function<int(KalExportVCal&)> write;
    } cases[] = {
        {"empty unique id", [&](KalExportVCal& w) { return w.WriteTermin(*t, &cal, String(), 0); }},
        {"null calendar", [&](KalExportVCal& w) { return w.WriteTermin(*t, none, UniqueId(), 0); }},
        {"appointment without date", [&](KalExportVCal& w) { return w.WriteTermin(noDate, &cal, UniqueId(), 0); }},
        {"event without day", [&](KalExportVCal& w) { return w.WriteEreignis(noDay, &cal, UniqueId(), 0); }},
    };
    for (const Case& c : cases) {
        // A new writer for each case, because a failure sticks to the writer and would make the
        // following cases fail for the wrong reason.
        KalExportVCal w;
        ASSERT_EQ(w.OpenMemory(2), 1);
        EXPECT_EQ(c.write(w), 0) << c.what;
        EXPECT_FALSE(w.GetErrorText().empty()) << c.what;
        // A failed writer refuses the rest and its close fails.
        EXPECT_EQ(w.WriteTermin(*t, &cal, UniqueId(), 0), 0) << c.what;
        EXPECT_EQ(w.CloseFile(), 0) << c.what;
    }
    // This writer has never been opened: writing and closing are refused, and so are format
    // numbers on either side of the valid 1 and 2.
    KalExportVCal closed;
    EXPECT_EQ(closed.WriteTermin(*t, &cal, UniqueId(), 0), 0);
    EXPECT_EQ(closed.CloseFile(), 0);
    EXPECT_EQ(closed.OpenMemory(3), 0);
    EXPECT_EQ(closed.OpenMemory(0), 0);
}

TEST(KalExportVCalObject, AppointmentTimesAtTheEdgesOfTheDay)
{
    // An empty end time gives no DTEND at all. The end of the day becomes 00:00 on the 6th, one
    // day after the start. Times in the wrong order are exchanged, and milliseconds are cut rather
    // than rounded, so 08:00:30.999 stays at second 30.
    struct Case {
        XTime von, bis;
        const char* dtstart;
        const char* dtend;
    } cases[] = {
        {XTime(0, 0), XTime(), "20270105T000000", "<none>"},
        {XTime(22, 0),
         [] {
             XTime e;
             // The special value has no hour and minute to construct it from, so a small lambda
             // sets it in the middle of the table.
             e.SetValue(XTime::EndOfDay);
             return e;
         }(),
         "20270105T220000", "20270106T000000"},
        {XTime(14, 0), XTime(9, 0), "20270105T090000", "20270105T140000"},   // exchanged
        {XTime(8, 0, 30, 999), XTime(8, 45, 59, 500), "20270105T080030", "20270105T084559"},
    };
    for (const Case& c : cases) {
        OmbraTermin t;
        t.SetId(1, 0);
        t.SetDatum(XDatum(5, 1, 2027));
        t.SetVon(c.von);
        t.SetBis(c.bis);
        std::string ics = WriteOne(t);
        EXPECT_EQ(LineAfter(ics, "DTSTART:"), c.dtstart);
        EXPECT_EQ(LineAfter(ics, "DTEND:"), c.dtend);
    }
}

TEST(KalExportVCalObject, RemindersAsTriggers)
{
    // Mode 4 counts blocks of four weeks, so 2 becomes 8 weeks. A negative amount lies after the
    // start and loses the minus sign in the trigger. An unknown mode such as 9 is taken as
    // minutes.
    struct Case {
        int typ, param, mode;
        const char* trigger;
    } cases[] = {
        {0, 15, 0, "TRIGGER:-PT15M"}, {0, 2, 1, "TRIGGER:-PT2H"}, {0, 1, 2, "TRIGGER:-P1D"},
        {0, 3, 3, "TRIGGER:-P3W"},    {0, 2, 4, "TRIGGER:-P8W"},  {0, -10, 0, "TRIGGER:PT10M"},
        {0, 5, 9, "TRIGGER:-PT5M"},
    };
    ZoneScope zone("UTC0");
    for (const Case& c : cases) {
        OmbraTermin t;
        t.SetId(1, 0);
        t.SetDatum(XDatum(5, 1, 2027));
        t.SetVon(XTime(10, 0));
        OmbraErinnerung& e = t.GetErinnerung();
        e.SetValid(1);
        e.SetTyp(c.typ);
        e.SetParam(c.param);
        e.SetMode(c.mode);
        std::string ics = WriteOne(t);
        // Searches for the whole run of lines including the last CR LF, so the order inside VALARM
        // is checked too and a longer trigger with the same beginning does not pass.
        EXPECT_NE(ics.find("BEGIN:VALARM\r\nACTION:DISPLAY\r\n" + std::string(c.trigger) + "\r\n"), std::string::npos)
            << c.trigger << "\n"
            << ics;
    }
    // A new object has no valid reminder, so the alarm block must be missing altogether.
    OmbraTermin noAlarm;
    noAlarm.SetId(1, 0);
    noAlarm.SetDatum(XDatum(5, 1, 2027));
    EXPECT_EQ(WriteOne(noAlarm).find("VALARM"), std::string::npos);
    // A fixed reminder without a date is not written.
    noAlarm.GetErinnerung().SetValid(1);
    noAlarm.GetErinnerung().SetTyp(1);
    EXPECT_EQ(WriteOne(noAlarm).find("VALARM"), std::string::npos);
}

// ---- Files ------------------------------------------------------------------------------------

class KalExportVCalFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number may be the same in every run, so the test's name keeps the tests
        // apart, and anything left over from an earlier run is removed before the directory is
        // created.
        dir = fs::temp_directory_path() / ("kalexport-" + std::to_string(std::rand()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "out.ics";
    }
    void TearDown() override
    {
        std::error_code ec;
        // The overload with an error code does not throw, so a file that cannot be deleted does
        // not fail a test that has passed.
        fs::remove_all(dir, ec);
    }
    // Lists what is really in the directory, which shows temporary files that a writer has left
    // behind. The order is not defined, so comparing it directly works for a single entry.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }
    fs::path dir;
    // Just a path at first: the tests that need an old file create it themselves.
    fs::path target;
};

TEST_F(KalExportVCalFile, ReplacesTheTargetOnlyWhenAllWentWell)
{
    WriteFile(target, "old contents");
    auto t = MakeAppointment();
    {
        // The inner block ends the writer's life before the directory is checked, so files it
        // removes on destruction do not count as left over.
        KalExportVCal w;
        ASSERT_EQ(w.OpenFile(target.string().c_str(), 2), 1) << w.GetErrorText();
        w.SetStamp(XDateTime(17, 12, 2026, 6, 0, 0));
        ASSERT_EQ(w.WriteTermin(*t, Kal, UniqueId(), 0), 1);
        // Until the close the old file stays as it was.
        EXPECT_EQ(ReadFile(target), "old contents");
        ASSERT_EQ(w.CloseFile(), 1) << w.GetErrorText();
    }
    // With the same stamp and object the file must match the memory output byte for byte, so both
    // ways of writing produce the same text.
    EXPECT_EQ(ReadFile(target), WriteOne(*t));
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.ics"});
}

TEST_F(KalExportVCalFile, AFailedWriteOrAnAbandonedWriterLeavesTheOldFile)
{
    auto t = MakeAppointment();
    OmbraTermin noDate;
    WriteFile(target, "old contents");
    {
        KalExportVCal w;
        ASSERT_EQ(w.OpenFile(target.string().c_str(), 2), 1);
        ASSERT_EQ(w.WriteTermin(*t, Kal, UniqueId(), 0), 1);
        // The first object went through, so there is already output that must not reach the
        // target.
        EXPECT_EQ(w.WriteTermin(noDate, Kal, UniqueId(), 0), 0);
        EXPECT_EQ(w.CloseFile(), 0);
    }
    EXPECT_EQ(ReadFile(target), "old contents");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.ics"});
    {
        // Format 1 this time. Nothing has failed here; without a CloseFile even good output is
        // dropped and its temporary file goes with the writer.
        KalExportVCal w;
        ASSERT_EQ(w.OpenFile(target.string().c_str(), 1), 1);
        ASSERT_EQ(w.WriteTermin(*t, Kal, UniqueId(), 0), 1);
    }   // destroyed without CloseFile
    EXPECT_EQ(ReadFile(target), "old contents");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.ics"});
}

TEST_F(KalExportVCalFile, OpenFailures)
{
    KalExportVCal w;
    // The directory does not exist, and the writer reports this instead of creating it.
    EXPECT_EQ(w.OpenFile((dir / "missing" / "x.ics").string().c_str(), 2), 0);
    EXPECT_FALSE(w.GetErrorText().empty());
    EXPECT_EQ(w.OpenFile("", 2), 0);
    EXPECT_EQ(w.OpenFile(nullptr, 2), 0);
    EXPECT_EQ(w.OpenFile(target.string().c_str(), 5), 0);
    // The same writer opens normally after four refused attempts: a failed open, unlike a failed
    // write, does not block it.
    ASSERT_EQ(w.OpenFile(target.string().c_str(), 2), 1);
    // The refused second open must not disturb the file in progress, which is why the close below
    // still succeeds.
    EXPECT_EQ(w.OpenFile(target.string().c_str(), 2), 0);   // one file at a time
    EXPECT_EQ(w.CloseFile(), 1);
    // An empty calendar is a calendar.
    EXPECT_EQ(ReadFile(target).substr(0, 30), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.ics"});
}

TEST_F(KalExportVCalFile, LargeExportIsFlushedInPieces)
{
    auto t = MakeAppointment();
    KalExportVCal w;
    ASSERT_EQ(w.OpenFile(target.string().c_str(), 2), 1);
    // The stamp has to equal the one in WriteOne, as the size below is worked out from that text.
    w.SetStamp(XDateTime(17, 12, 2026, 6, 0, 0));
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(w.WriteTermin(*t, Kal, UniqueId(), 0), 1);
    ASSERT_EQ(w.CloseFile(), 1);
    std::string text = ReadFile(target);
    std::string one = WriteOne(*t);
    // Cuts out a single appointment, from its BEGIN:VEVENT up to the end of the calendar, with its
    // alarm included.
    std::string body = one.substr(one.find("BEGIN:VEVENT"), one.find("END:VCALENDAR") - one.find("BEGIN:VEVENT"));
    // The single export already holds the header, one appointment and the footer, so 5000 of them
    // add 4999 more bodies. A piece lost or written twice while flushing would change the size.
    EXPECT_EQ(text.size(), one.size() + 4999 * body.size());
    // The footer is 13 characters and CR LF, 15 in all; it shows that the last piece was written
    // too.
    EXPECT_EQ(text.substr(text.size() - 15), "END:VCALENDAR\r\n");
}

// ---- An independent reader --------------------------------------------------------------------

#ifdef TIDORA_SYSTEM_PYTHON
namespace {

// Reads each file with python3-icalendar and prints, per VEVENT/VTODO, the values as that
// library decodes them; fails on a line longer than 75 octets, bytes that are not UTF-8, or a
// component the library reports errors for.
const char* const ValidatorScript = R"PY(
import sys
from icalendar import Calendar
for path in sys.argv[1:]:
    data = open(path, 'rb').read()
    data.decode('utf-8')
    for line in data.split(b'\r\n')[:-1]:
        assert len(line) <= 75, line
    cal = Calendar.from_ical(data)
    assert cal.name == 'VCALENDAR'
    for comp in cal.walk():
        errors = getattr(comp, 'errors', [])
        assert not errors, errors
        if comp.name not in ('VEVENT', 'VTODO'):
            continue
        print('BEGIN ' + comp.name)
        for key in ('UID', 'SUMMARY', 'DESCRIPTION', 'DTSTART', 'DTEND', 'DUE', 'CLASS', 'STATUS',
                    'PRIORITY', 'X-TIDORATYPE', 'X-TIDORAASK'):
            if key in comp:
                v = comp.decoded(key)
                if hasattr(v, 'isoformat'):
                    v = v.isoformat()
                if isinstance(v, bytes):
                    v = v.decode('utf-8')
                print(key + '=' + str(v).replace('\n', '|'))
        if 'RRULE' in comp:
            print('RRULE=' + comp['RRULE'].to_ical().decode())
        for alarm in comp.walk('VALARM'):
            print('TRIGGER=' + str(alarm.decoded('TRIGGER')))
)PY";

std::string RunValidator(const std::vector<fs::path>& files)
{
    fs::path script = fs::temp_directory_path() / "kalexport-validate.py";
    WriteFile(script, ValidatorScript);
    std::string cmd = std::string(TIDORA_SYSTEM_PYTHON) + " " + script.string();
    for (const auto& f : files)
        cmd += " " + f.string();
    // Sends error messages the same way as the output, so the caller can search for them and a
    // failing test prints them.
    cmd += " 2>&1";
    std::string out;
    // If the command cannot be started the result stays empty, and the caller's check of the
    // length then fails.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        // pclose waits for the script and returns its wait status, in which just zero or not zero
        // matters here. The text added for a failure is what the test looks for at its end.
        int rc = pclose(p);
        if (rc != 0)
            out += "\nexit status " + std::to_string(rc);
    }
    return out;
}

}   // namespace
#endif

TEST_F(KalExportVCalFile, AnIndependentReaderReadsEveryKind)
{
#ifndef TIDORA_SYSTEM_PYTHON
    GTEST_SKIP() << "the independent reader (python3-icalendar) runs in the native build only";
#else
    // In this zone the fixed reminder at 08:30 is also 08:30 in UTC, as the expected text has it.
    ZoneScope zone("UTC0");
    {
        // Run without files, the script does little more than its imports, so a library that is
        // not installed is reported as such and not as wrong output.
        std::string probe = RunValidator({});
        if (probe.find("No module named") != std::string::npos)
            FAIL() << "python3-icalendar is missing (scripts/deps.sh installs it): " << probe;
    }
    WriteFile(dir / "objects.ics", GoldenCalendar(KalExportVCal::ICalendar20));
    std::string recurring = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
    {
        KalExportVCal w;
        ASSERT_EQ(w.OpenFile((dir / "rules.ics").string().c_str(), 2), 1);
        const XDatum begin(2, 12, 2026);
        // One rule of each kind, 0 to 6, so that every form of RRULE goes through the other
        // reader; a count and two end dates are among them.
        Rule rules[] = {
            {0, 3, 0, 0, begin, XDatum(), 0},
            {1, 0, 0, 0, begin, XDatum(31, 1, 2027), 0},
            {2, 2, 1 | 16, 0, begin, XDatum(), 0},
            {3, 15, 2, 0, begin, XDatum(), 0},
            {4, 4, 4, 1, begin, XDatum(), 0},
            {5, 24, 11, 0, begin, XDatum(), 4},
            {6, 0, 3, 10, begin, XDatum(31, 12, 2030), 0},
        };
        for (const Rule& r : rules)
            ASSERT_EQ(w.WriteTermin(*MakeRecurringAppointment(r), Kal, UniqueId(), 0), 1);
        OmbraEreignisW e;
        e.SetId(8, 0);
        // Day 1 of month 0 is 1 January. The end is left as constructed, since this object is here
        // for its rule.
        ApplyRule(e, {5, 1, 0, 0, begin, XDatum(), 0});
        ASSERT_EQ(w.WriteEreignis(e, Kal, UniqueId(), 0), 1);
        OmbraAufgabeW a;
        a.SetId(9, 0);
        // The mask 2 is the bit for Tuesday, so the first occurrence lies after the Wednesday on
        // which the rule begins.
        ApplyRule(a, {2, 1, 2, 0, begin, XDatum(), 3});
        ASSERT_EQ(w.WriteAufgabe(a, Kal, UniqueId(), 0), 1);
        ASSERT_EQ(w.CloseFile(), 1);
    }
    // The order of the files matters: the text expected below has to stand at the very start of
    // the output.
    std::string out = RunValidator({dir / "objects.ics", dir / "rules.ics"});
    const std::string uid = std::string("4711AB") + OwnUidSuffix;
    // These are the library's readings, not the bytes of the file. Python shows minus 15 minutes
    // as "-1 day, 23:45:00", and the script prints line breaks as "|". The event's end is the day
    // after its last day, while the task's due date is the last day itself. The task's stored
    // priority 7 appears as 3. The series has the state 0 and therefore no STATUS line.
    const std::string expected = "BEGIN VEVENT\n"
                                 "UID=T1234K7P" +
                                 uid +
                                 "\n"
                                 "SUMMARY=Team meeting; room 4, \xC3\xBC"
                                 "ber \xE2\x82\xAC 5\n"
                                 "DESCRIPTION=Agenda:|1. budget \\ plan|2. review\n"
                                 "DTSTART=2026-12-17T10:00:00\n"
                                 "DTEND=2026-12-17T11:30:00\n"
                                 "CLASS=PRIVATE\n"
                                 "STATUS=TENTATIVE\n"
                                 "X-TIDORATYPE=3\n"
                                 "X-TIDORAASK=1\n"
                                 "TRIGGER=-1 day, 23:45:00\n"
                                 "BEGIN VEVENT\n"
                                 "UID=T2001K7P" +
                                 uid +
                                 "\n"
                                 "SUMMARY=Trade fair\n"
                                 "DESCRIPTION=\n"
                                 "DTSTART=2027-02-28\n"
                                 "DTEND=2027-03-03\n"
                                 "CLASS=PUBLIC\n"
                                 "STATUS=CONFIRMED\n"
                                 "X-TIDORATYPE=2\n"
                                 "X-TIDORAASK=2\n"
                                 "TRIGGER=2027-02-27 08:30:00+00:00\n"
                                 "BEGIN VTODO\n"
                                 "UID=T3003K7P" +
                                 uid +
                                 "\n"
                                 "SUMMARY=Write report\n"
                                 "DESCRIPTION=\n"
                                 "DTSTART=2027-01-04\n"
                                 "DUE=2027-01-08\n"
                                 "CLASS=PUBLIC\n"
                                 "STATUS=CANCELLED\n"
                                 "PRIORITY=3\n"
                                 "X-TIDORATYPE=1\n"
                                 "X-TIDORAASK=3\n"
                                 "TRIGGER=-2 days, 0:00:00\n"
                                 "BEGIN VEVENT\n"
                                 "UID=T4004K7P" +
                                 uid +
                                 "\n"
                                 "SUMMARY=Stand-up\n"
                                 "DESCRIPTION=\n"
                                 "DTSTART=2026-12-02T09:00:00\n"
                                 "DTEND=2026-12-02T09:45:00\n"
                                 "CLASS=PUBLIC\n"
                                 "X-TIDORATYPE=0\n"
                                 "X-TIDORAASK=0\n"
                                 "RRULE=FREQ=WEEKLY;UNTIL=20270331T235959;INTERVAL=2;BYDAY=MO,WE,FR\n";
    // Checked first so that output that is too short, such as an error message, is printed in
    // full.
    ASSERT_GE(out.size(), expected.size()) << out;
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    // The rules as the library reads them back.
    std::vector<std::string> rrules;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("RRULE=", 0) == 0)
            rrules.push_back(l.substr(6));
    // The first rule comes from the golden calendar, the next seven from the table above, the last
    // two from the event and the task. The library puts the parts in its own order, with UNTIL and
    // COUNT right after FREQ, so these texts differ from the writer's although the rules are the
    // same.
    const std::vector<std::string> expectedRules = {
        "FREQ=WEEKLY;UNTIL=20270331T235959;INTERVAL=2;BYDAY=MO,WE,FR",
        "FREQ=DAILY;INTERVAL=3",
        "FREQ=DAILY;UNTIL=20270131T235959;BYDAY=MO,TU,WE,TH,FR",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR",
        "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=15",
        "FREQ=MONTHLY;BYDAY=-1FR",
        "FREQ=YEARLY;COUNT=4;BYMONTHDAY=24;BYMONTH=12",
        "FREQ=YEARLY;UNTIL=20301231T235959;BYDAY=1TH;BYMONTH=11",
        "FREQ=YEARLY;BYMONTHDAY=1;BYMONTH=1",
        "FREQ=WEEKLY;COUNT=3;BYDAY=TU",
    };
    EXPECT_EQ(rrules, expectedRules) << out;
    // The right lines may still be followed by a failure on a later component, so the whole output
    // is searched for a Python error and a bad exit.
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("exit status"), std::string::npos) << out;
#endif
}
