// The import reader: the file walk, the reading of components with their warnings and errors,
// the object summary, the kind and fields of the built objects, the hooks and the limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "KalImportTexts.h"
#include "LocaleText.h"
#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "RecordingReader.h"

namespace {

// Ends each line with CRLF, the last one too, so the results can be joined or put into the
// builders below without a separator.
std::string Lines(std::initializer_list<std::string> lines)
{
    std::string s;
    for (const std::string& line : lines)
        s += line + "\r\n";
    return s;
}

// The body must be empty or end with CRLF. Otherwise END:VCALENDAR would become the tail of the
// last body line and the calendar would have no end.
std::string Calendar(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + body + "END:VCALENDAR\r\n";
}

// The UID line is written before the body. A test for a missing UID therefore has to spell out the
// component itself, and a body with its own UID line produces a duplicate.
std::string Event(const std::string& body, const char* uid = "u1")
{
    return "BEGIN:VEVENT\r\nUID:" + std::string(uid) + "\r\n" + body + "END:VEVENT\r\n";
}

std::string Todo(const std::string& body, const char* uid = "t1")
{
    return "BEGIN:VTODO\r\nUID:" + std::string(uid) + "\r\n" + body + "END:VTODO\r\n";
}

// Keeps the reader alive together with its result, because the recorded objects and warnings
// belong to the reader. An empty result means the import went through; otherwise it is the
// complete error text. The unique_ptr makes the struct movable but not copyable.
struct Imported {
    std::unique_ptr<RecordingReader> reader = std::make_unique<RecordingReader>();
    std::string result;
    std::string warnings() const { return reader->warnings.GetS(); }
    // vector::at throws when fewer objects were built than a test expects, so a wrong index fails
    // that test instead of reading past the end.
    const RecordingReader::Built& at(size_t i) const { return reader->objects.at(i); }
    size_t count() const { return reader->objects.size(); }
};

// Builds a new reader for each call, so warnings, counts and built objects never carry over from
// one import to the next. The size is passed along, so the end of the data does not depend on a
// terminating zero.
Imported Import(const std::string& data)
{
    Imported r;
    r.result = r.reader->ImportData(data.data(), data.size()).GetS();
    return r;
}

// The returned reference points into the reader held by r, so the Imported must be a named
// variable that outlives it. A wrong type is recorded as a failure and a shared default object is
// returned, which lets the test go on without dereferencing null. T therefore needs a default
// constructor.
template <class T>
const T& As(const Imported& r, size_t i = 0)
{
    // The cast also accepts classes derived from T. Where the exact kind matters, the tests
    // compare the recorded kind as well.
    const T* object = dynamic_cast<const T*>(r.at(i).object.get());
    EXPECT_NE(object, nullptr);
    static T empty;
    return object ? *object : empty;
}

// Expected texts are put together with the same locale functions for date and time instead of a
// literal, so the comparisons do not depend on one fixed date format.
std::string StartText(int day, int month, int year, int hour, int minute)
{
    return std::string(LocaleDatumText(XDatum(day, month, year)).GetS()) + " " +
           LocaleZeitText(XTime(hour, minute)).GetS();
}

// --- The file walk ---------------------------------------------------------------------------

TEST(ImportReaderTest, FileFrame)
{
    struct Case {
        const char* label;
        std::string data;
        std::string result;
    };
    // Sections other than events and tasks are skipped, but their BEGIN and END names still have
    // to match. The error names the innermost open section: in the last row STANDARD is still open
    // when END:VTIMEZONE arrives, so STANDARD is reported, not VTIMEZONE. An empty file gives the
    // same message as a missing end, since in both cases the lines run out before END:VCALENDAR.
    const std::vector<Case> cases = {
        {"empty calendar", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", ""},
        {"no end", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", "Unexpected end of file!"},
        {"wrong start", "BEGIN:VCARD\r\nEND:VCARD\r\n", "File does not start with BEGIN:VCALENDAR!"},
        {"start with a trailing blank", "BEGIN:VCALENDAR \r\nEND:VCALENDAR\r\n",
         "File does not start with BEGIN:VCALENDAR!"},
        {"start in lower case", "begin:vcalendar\r\nend:vcalendar\r\n", "File does not start with BEGIN:VCALENDAR!"},
        {"wrong end", "BEGIN:VCALENDAR\r\nEND:VEVENT\r\n", "File does not end with END:VCALENDAR!"},
        {"empty file", "", "Unexpected end of file!"},
        {"bad first line", "BEGIN;X=\"a\"b:VCALENDAR\r\n", "After a parameter-value a ; or : is missing!"},
        {"lines end in LF alone", "BEGIN:VCALENDAR\nEND:VCALENDAR\n", ""},
        {"nothing behind the end is read", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n\"garbage;;", ""},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n",
         ""},
        {"timezone with nested parts is skipped",
         Calendar(
             Lines({"BEGIN:VTIMEZONE", "TZID:Europe/Berlin", "BEGIN:STANDARD", "DTSTART:19701025T030000",
                    "END:STANDARD", "BEGIN:DAYLIGHT", "DTSTART:19700329T020000", "END:DAYLIGHT", "END:VTIMEZONE"})),
         ""},
        {"journal closed by another end", Calendar(Lines({"BEGIN:VJOURNAL", "SUMMARY:x", "END:VTODO"})),
         "Section: VJOURNAL has not been terminated correctly!"},
        {"nested section closed wrongly", Calendar(Lines({"BEGIN:VTIMEZONE", "BEGIN:STANDARD", "END:VTIMEZONE"})),
         "Section: STANDARD has not been terminated correctly!"},
    };
    for (const Case& c : cases) {
        // Adds the label to each failure message of this pass; without it a failed row of the
        // table could not be told from the others.
        SCOPED_TRACE(c.label);
        Imported r = Import(c.data);
        EXPECT_EQ(r.result, c.result);
        // None of the rows contains an event or a task, so nothing may be built even where the
        // import succeeds.
        EXPECT_EQ(r.count(), 0u);
    }
}

// Version 1 is also the outcome when the line is missing or its value does not start with a
// number, as with "x2". Of these inputs only "2.0" gives 2.
TEST(ImportReaderTest, Version)
{
    EXPECT_EQ(Import("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nEND:VCALENDAR\r\n").reader->version, 1);
    EXPECT_EQ(Import("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n").reader->version, 2);
    EXPECT_EQ(Import("BEGIN:VCALENDAR\r\nVERSION:x2\r\nEND:VCALENDAR\r\n").reader->version, 1);
    EXPECT_EQ(Import("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n").reader->version, 1);
}

TEST(ImportReaderTest, ImportFileReadsFromDisk)
{
    RecordingReader missing;
    // A file that cannot be opened is reported through the returned text, like a parse error, and
    // not by an exception.
    EXPECT_STREQ(missing.ImportFile("/nonexistent/folder/x.ics").GetS(), "Couldn't open file");

    const std::string path = ::testing::TempDir() + "ical_reader_test.ics";
    const std::string data = Calendar(Event(Lines({"DTSTART:20240301T100000", "SUMMARY:On disk"})));
    {
        // Binary mode keeps the CRLF pairs as written; text mode would turn them into CR CR LF on
        // Windows. The surrounding block closes the stream, and so flushes it, before a reader
        // opens the same path.
        std::ofstream out(path, std::ios::binary);
        // Long enough to need several blocks of the file reader.
        for (int i = 0; i < 3000; ++i)
            out << (i == 0 ? "BEGIN:VCALENDAR\r\n" : "") << "X-FILLER:" << std::string(40, 'f') << "\r\n";
        // The loop has already written BEGIN:VCALENDAR in its first pass, so that line is cut from
        // the front of the data. Left in, it would open a second section inside the first.
        out << data.substr(std::string("BEGIN:VCALENDAR\r\n").size());
    }
    RecordingReader reader;
    EXPECT_STREQ(reader.ImportFile(path.c_str()).GetS(), "");
    ASSERT_EQ(reader.objects.size(), 1u);
    // The cast to a reference throws std::bad_cast if another type was built, so a wrong kind
    // fails here without a null check.
    EXPECT_STREQ(dynamic_cast<OmbraTermin&>(*reader.objects[0].object).GetText().GetS(), "On disk");

    RecordingReader small;
    // Each filler line has 9 + 40 + 2 = 51 bytes, so 3000 of them make about 153,000 bytes, far
    // above this limit. The limit value itself is part of the expected message.
    small.limits.maxFileBytes = 1000;
    EXPECT_STREQ(small.ImportFile(path.c_str()).GetS(), KalImportLimitText(KalTextFileTooLarge, 1000).GetS());
    std::remove(path.c_str());
}

TEST(ImportReaderTest, Limits)
{
    std::string deep = "BEGIN:VCALENDAR\r\n";
    // Forty sections are opened and none is closed. The missing ends would be an error as well, so
    // getting the nesting message shows that the depth of 32 is checked while reading, before the
    // data runs out.
    for (int i = 0; i < 40; ++i)
        deep += "BEGIN:X\r\n";
    Imported nested = Import(deep);
    EXPECT_EQ(nested.result, KalImportLimitText(KalTextNestedTooDeeply, 32).GetS());

    std::string many = "BEGIN:VCALENDAR\r\n";
    // Twenty sections side by side, each closed before the next one opens. The depth stays small
    // and only the total number of components can reach a limit.
    for (int i = 0; i < 20; ++i)
        many += "BEGIN:X\r\nEND:X\r\n";
    many += "END:VCALENDAR\r\n";
    RecordingReader reader;
    reader.limits.maxComponents = 19;
    EXPECT_STREQ(reader.ImportData(many.data(), many.size()).GetS(),
                 KalImportLimitText(KalTextTooManyComponents, 19).GetS());
    RecordingReader enough;
    // The same text fails with a maximum of 19 and passes with 20. The limit is therefore
    // inclusive, and VCALENDAR itself is not counted, as it would make 21.
    enough.limits.maxComponents = 20;
    EXPECT_STREQ(enough.ImportData(many.data(), many.size()).GetS(), "");

    // Alarms count as components.
    const std::string alarms = Calendar(Event(Lines({"DTSTART:20240301T100000", "BEGIN:VALARM", "END:VALARM"})));
    RecordingReader counted;
    // The event and its alarm make two components, one more than allowed here.
    counted.limits.maxComponents = 1;
    EXPECT_STREQ(counted.ImportData(alarms.data(), alarms.size()).GetS(),
                 KalImportLimitText(KalTextTooManyComponents, 1).GetS());

    // The size limit also holds for data that is already in memory, not only for ImportFile.
    RecordingReader large;
    large.limits.maxFileBytes = 10;
    EXPECT_STREQ(large.ImportData(many.data(), many.size()).GetS(), KalImportLimitText(KalTextFileTooLarge, 10).GetS());
}

// Too many warnings must not fail the import: surplus ones are counted in droppedWarnings, a
// closing notice takes their place, and the object is still built.
TEST(ImportReaderTest, WarningsAreCutWhenTheTextIsFull)
{
    std::string body = "SUMMARY:Many\r\nDTSTART:20240301T100000\r\n";
    // Each EXDATE adds a warning of about 110 characters with its line break. 400 of them would
    // need about 44,000 characters, well over the 32767 checked below.
    for (int i = 0; i < 400; ++i)
        body += "EXDATE:20240308T100000\r\n";
    Imported r = Import(Calendar(Event(body)));
    EXPECT_EQ(r.result, "");
    EXPECT_LE(r.reader->warnings.Length(), 32767);
    EXPECT_GT(r.reader->droppedWarnings, 0);
    const std::string w = r.warnings();
    // The notice has to be the very end of the text, and the length check above includes it, so
    // room for it must be left when the text is cut.
    EXPECT_EQ(w.substr(w.size() - std::string(KalTextWarningsCut).size()), KalTextWarningsCut);
    EXPECT_EQ(r.count(), 1u);
}

// --- Reading a component ---------------------------------------------------------------------

TEST(ImportReaderTest, PropertiesOfAComponent)
{
    // One event with nearly every property the reader knows. The order matters: the SUMMARY inside
    // the alarm must not reach the title, and the TRIGGER after END:VALARM must neither replace
    // the alarm's trigger nor count as a second one.
    Imported r = Import(Calendar(Event(Lines({"SUMMARY:Team",
                                              "SUMMARY:meeting",
                                              "DTSTART:20240301T100000",
                                              "DTEND:20240301T110000",
                                              "LOCATION:Room 4",
                                              "COMMENT:bring slides",
                                              "DESCRIPTION:Agenda",
                                              "CLASS:private",
                                              "X-TIDORATYPE:3",
                                              "X-TIDORAASK:2",
                                              "STATUS:TENTATIVE",
                                              "SEQUENCE:-1",
                                              "SEQUENCE:4",
                                              "BEGIN:VALARM",
                                              "ACTION:DISPLAY",
                                              "TRIGGER;RELATED=START:-PT15M",
                                              "SUMMARY:ignored in the alarm",
                                              "END:VALARM",
                                              "TRIGGER:-PT99M",
                                              "X-UNKNOWN;A=1:whatever"}))));
    EXPECT_EQ(r.result, "");
    ASSERT_EQ(r.count(), 1u);
    const OmbraTermin& t = As<OmbraTermin>(r);
    // Repeated SUMMARY lines are joined without a separator: "Team" and "meeting" give
    // "Teammeeting". A repeated DTSTART, in contrast, is an error.
    EXPECT_STREQ(t.GetText().GetS(), "Teammeeting");
    // The description comes first in the note although its line follows LOCATION and COMMENT in
    // the input. The extra values are appended, each on its own line with a label.
    EXPECT_STREQ(t.GetNotiz(), "Agenda\r\nOrt: Room 4\r\nKommentar: bring slides");
    EXPECT_EQ(t.GetPrivate(), 0);   // only "PRIVATE" counts
    EXPECT_EQ(t.GetTyp(), 3);
    EXPECT_EQ(r.at(0).askValue, 2);
    EXPECT_EQ(r.at(0).statusCode, 1);
    EXPECT_EQ(r.at(0).sequence, 4);   // -1 counts as none: no warning 417
    EXPECT_EQ(r.at(0).action, "DISPLAY");
    // The trigger is kept raw, as everything behind the property name, including the parameters
    // and the colon.
    EXPECT_EQ(r.at(0).trigger, ";RELATED=START:-PT15M");
    // Unknown properties, a TRIGGER outside an alarm and an unmatched CLASS value are passed over
    // silently.
    EXPECT_EQ(r.warnings(), "");
}

TEST(ImportReaderTest, ExtraNotesAloneAndPriorities)
{
    struct Case {
        const char* priority;
        int expected;
    };
    // Priorities from 1 to 9 are turned round as 10 minus the value, so 1 becomes 9 and 9 becomes
    // 1. Values above 9 count as 9, which is why 12 gives 1. Zero, negative values and text that
    // is no number give 0.
    const std::vector<Case> cases = {{"1", 9}, {"5", 5}, {"9", 1}, {"0", 0}, {"-3", 0}, {"12", 1}, {"x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        Imported r = Import(Calendar(Todo(Lines({std::string("PRIORITY:") + c.priority, "ORGANIZER;CN=Boss:mailto:b@x",
                                                 "CONTACT:Jim", "RESOURCES:Beamer"}))));
        ASSERT_EQ(r.count(), 1u);
        const OmbraAufgabe& a = As<OmbraAufgabe>(r);
        EXPECT_EQ(a.GetPrioritaet(), c.expected);
        // Without a DESCRIPTION the note starts directly with the first label, with no empty line
        // before it. Only the value of ORGANIZER is taken; its CN parameter is dropped.
        EXPECT_STREQ(a.GetNotiz(), "Organisiert von: mailto:b@x\r\nKontaktpartner: Jim\r\nResourcen: Beamer");
    }
}

// An error inside a component is prefixed with a summary made from the SUMMARY and DTSTART read up
// to that point. With neither of them known, the bare message is returned.
TEST(ImportReaderTest, ComponentErrorsCarryTheObjectSummary)
{
    const std::string start = StartText(1, 3, 2024, 10, 0);
    struct Case {
        const char* label;
        std::string body;
        std::string result;
    };
    // Triggers are counted over all alarms of an event, so two alarms with one each are already
    // too many. A second DTSTART is refused on sight, so the summary shows the first one, 10:00 in
    // "two starts", and a start that is no date is quoted as it stands. The "two uids" row needs
    // only one UID line because Event() has written the other. A line that cannot be split gives
    // its message without a summary, even though SUMMARY:S was read before it.
    const std::vector<Case> cases = {
        {"two alarms with a trigger each",
         Lines({"SUMMARY:Call", "DTSTART:20240301T100000", "BEGIN:VALARM", "TRIGGER:-PT5M", "END:VALARM",
                "BEGIN:VALARM", "TRIGGER:-PT10M", "END:VALARM"}),
         "Concerning the appointment/event 'Call' from the " + start + ": TRIGGER has been specified more than once!"},
        {"two actions", Lines({"BEGIN:VALARM", "ACTION:A", "ACTION:B", "END:VALARM"}),
         "ACTION has been specified more than once!"},
        {"end of another component", Lines({"SUMMARY:Call", "END:VTODO"}),
         "Concerning the appointment/event 'Call' : Invalid end-tag!"},
        {"end of the event inside the alarm", Lines({"BEGIN:VALARM", "END:VEVENT"}), "Invalid end-tag!"},
        {"two starts", Lines({"DTSTART:20240301T100000", "DTSTART:20240301T110000"}),
         "Concerning the appointment/event 'from the " + start + ": DTSTART has been specified more than once!"},
        {"two ends", Lines({"DTEND:20240301", "DTEND:20240301"}), "DTEND has been specified more than once!"},
        {"two dues", Lines({"DUE:20240301", "DUE:20240301"}), "DUE has been specified more than once!"},
        {"two durations", Lines({"DURATION:PT1H", "DURATION:PT1H"}), "DURATION has been specified more than once!"},
        {"two uids", Lines({"UID:again"}), "UID has been specified more than once!"},
        {"start that is no date", Lines({"DTSTART:tomorrow", "DTSTART:x"}),
         "Concerning the appointment/event 'from the tomorrow: DTSTART has been specified more than once!"},
        {"bad nested section", Lines({"SUMMARY:S", "BEGIN:X-PART", "END:X-OTHER"}),
         "Concerning the appointment/event 'S' : Section: X-PART has not been terminated correctly!"},
        {"bad line", Lines({"SUMMARY:S", "X;A=\"q\"z:v"}), "After a parameter-value a ; or : is missing!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Imported r = Import(Calendar(Event(c.body)));
        EXPECT_EQ(r.result, c.result);
        // The error comes before the component is complete, so the half-read event must not be
        // handed over.
        EXPECT_EQ(r.count(), 0u);
    }
}

// The inner alarm is skipped as a whole up to its own END:VALARM, after which the outer alarm goes
// on. Had the inner one been read, -PT2M and -PT3M would count as two triggers and the import
// would fail.
TEST(ImportReaderTest, NestedAlarmIsSkippedAndTriggerOutsideIgnored)
{
    Imported r =
        Import(Calendar(Event(Lines({"DTSTART:20240301T100000", "TRIGGER:-PT1M", "BEGIN:VALARM", "BEGIN:VALARM",
                                     "TRIGGER:-PT2M", "END:VALARM", "TRIGGER:-PT3M", "END:VALARM"}))));
    EXPECT_EQ(r.result, "");
    ASSERT_EQ(r.count(), 1u);
    EXPECT_EQ(r.at(0).trigger, ":-PT3M");
}

// Warnings appear in the order of the lines that cause them, under one summary line for the
// component. They are separated by CRLF with none at the end.
TEST(ImportReaderTest, WarningsOfAComponent)
{
    Imported r = Import(Calendar(
        Event(Lines({"SUMMARY:Weekly", "DTSTART:20240304T090000", "DTSTAMP:garbage", "DTSTAMP:20240101T000000Z",
                     "DTSTAMP:20240102T000000Z", "LAST-MODIFIED:x", "LAST-MODIFIED:20240101T000000",
                     "LAST-MODIFIED:20240101T000000", "SEQUENCE:2", "SEQUENCE:3", "RRULE:FREQ=WEEKLY;BYDAY=MO",
                     "RRULE:FREQ=DAILY", "RDATE:20240305", "EXDATE:20240311T090000", "EXRULE:FREQ=DAILY"})) +
        Todo(Lines({"DTSTAMP:bad"}), "u2")));
    EXPECT_EQ(r.result, "");
    ASSERT_EQ(r.count(), 2u);
    const std::string expected =
        "Concerning the appointment/event 'Weekly' from the " + StartText(4, 3, 2024, 9, 0) +
        ": \r\n"
        "DTSTAMP has been specified incorrectly. The value has been ignored!\r\n"
        "DTSTAMP has been specified multiple times. The second one has been ignored!\r\n"
        "LAST-MODIFIED has been specified incorrectly. The value has been ignored!\r\n"
        "LAST-MODIFIED has been specified multiple times. The second one has been ignored!\r\n"
        "SEQUENCE has been specified multiple times. The second one has been ignored!\r\n"
        "Tidora does only support one rule for recurring rules! The recurring rule has not been imported correctly!\r\n"
        "Tidora does only support rules (not lists of direct dates) for recurring objects! The recurring rule "
        "has not been imported correctly!wahrscheinlich nicht korrekt importiert!\r\n"
        "Tidora doesn't support exceptions for recurring objects! The recurring rule has not been imported "
        "correctly!\r\n"
        "Tidora doesn't support exceptions for recurring objects! The recurring rule has not been imported "
        "correctly!\r\n"
        // The second component has neither SUMMARY nor DTSTART: no summary line.
        "DTSTAMP has been specified incorrectly. The value has been ignored!";
    EXPECT_EQ(r.warnings(), expected);
    // A repeated SEQUENCE keeps the first value and drops the later one.
    EXPECT_EQ(r.at(0).sequence, 2);
    EXPECT_EQ(As<OmbraTerminW>(r).GetTypW(), 2);   // the first rule is the one taken
}

// A task counts as done through any one of three marks: a COMPLETED line, 100 percent, or
// STATUS:COMPLETED. 99 percent together with NEEDS-ACTION is not enough.
TEST(ImportReaderTest, CompletionMarks)
{
    Imported r = Import(Calendar(Todo(Lines({"COMPLETED:20240301T120000", "COMPLETED:20240302T120000"}), "a") +
                                 Todo(Lines({"COMPLETED:soon"}), "b") + Todo(Lines({"PERCENT-COMPLETE:100"}), "c") +
                                 Todo(Lines({"PERCENT-COMPLETE:99", "STATUS:NEEDS-ACTION"}), "d") +
                                 Todo(Lines({"STATUS:COMPLETED"}), "e")));
    EXPECT_EQ(r.result, "");
    ASSERT_EQ(r.count(), 5u);
    EXPECT_EQ(As<OmbraAufgabe>(r, 0).GetErledigt(), 1);
    EXPECT_EQ(As<OmbraAufgabe>(r, 1).GetErledigt(), 1);   // set even when the date is unusable
    EXPECT_EQ(As<OmbraAufgabe>(r, 2).GetErledigt(), 1);
    EXPECT_EQ(As<OmbraAufgabe>(r, 3).GetErledigt(), 0);
    EXPECT_EQ(As<OmbraAufgabe>(r, 4).GetErledigt(), 1);
    // The first warning comes from task a with its two dates, the second from task b with the word
    // "soon". No task here has a SUMMARY, so no summary line appears between them.
    EXPECT_EQ(r.warnings(), "COMPLETEDTILL has been specified multiple times. The second one has been ignored!\r\n"
                            "COMPLETED has been specified incorrectly. The value has been ignored!");
}

TEST(ImportReaderTest, SingleOccurrenceAndMissingUid)
{
    // This event also lacks a UID, yet the result is empty: RECURRENCE-ID makes the reader drop
    // the object with a warning, and that takes precedence over the missing UID. Written with
    // Lines() because Event() would add a UID.
    Imported occurrence = Import(Calendar(Lines(
        {"BEGIN:VEVENT", "SUMMARY:Moved", "RECURRENCE-ID:20240308T090000", "DTSTART:20240308T100000", "END:VEVENT"})));
    EXPECT_EQ(occurrence.result, "");
    EXPECT_EQ(occurrence.count(), 0u);
    EXPECT_EQ(occurrence.warnings(),
              "Concerning the appointment/event 'Moved' from the " + StartText(8, 3, 2024, 10, 0) +
                  ": \r\n"
                  "The object to import is a single object from a recurring object. Tidora does only support recurring "
                  "rules. The object has been ignored!");

    // Without RECURRENCE-ID the missing UID is an error that ends the import.
    Imported noUid = Import(Calendar(Lines({"BEGIN:VTODO", "SUMMARY:Buy milk", "END:VTODO"})));
    EXPECT_EQ(noUid.result, "Concerning the task 'Buy milk': UID Tag must be specified!");
}

// Objects are handed over one by one as soon as each component ends, not collected until the whole
// file has been checked. An error in the third therefore leaves the first two in place, and the
// fourth is never reached.
TEST(ImportReaderTest, ErrorInTheThirdComponentKeepsTheFirstTwo)
{
    Imported r = Import(Calendar(Event(Lines({"DTSTART:20240301T100000"}), "1") +
                                 Event(Lines({"DTSTART:20240302T100000"}), "2") +
                                 Event(Lines({"DTSTART:20240303T100000", "DTSTART:20240303T110000"}), "3") +
                                 Event(Lines({"DTSTART:20240304T100000"}), "4")));
    EXPECT_EQ(r.result, "Concerning the appointment/event 'from the " + StartText(3, 3, 2024, 10, 0) +
                            ": DTSTART has been specified more than once!");
    ASSERT_EQ(r.count(), 2u);
    EXPECT_EQ(r.at(1).uid, "2");
}

// Calls the summary function directly. Each argument may be null, and with nothing to show the
// result is empty, which is how the callers come to print a message without a prefix.
TEST(ImportReaderTest, ObjectSummary)
{
    KalImportVCal reader(nullptr, 0);
    ContentLine summary;
    // The second argument is the number of bytes and has to match the literal: 5 here, 15 for the
    // date-time and 9 for "next week".
    summary.AppendBytes("Lunch", 5);
    ContentLine start;
    start.AppendBytes("20240301T123000", 15);
    ContentLine badStart;
    badStart.AppendBytes("next week", 9);
    EXPECT_STREQ(reader.ObjectSummary("VEVENT", nullptr, nullptr).GetS(), "");
    EXPECT_EQ(std::string(reader.ObjectSummary("VEVENT", &start, &summary).GetS()),
              "Concerning the appointment/event 'Lunch' from the " + StartText(1, 3, 2024, 12, 30) + ": ");
    EXPECT_STREQ(reader.ObjectSummary("VEVENT", &badStart, nullptr).GetS(),
                 "Concerning the appointment/event 'from the next week: ");
    EXPECT_STREQ(reader.ObjectSummary("VTODO", &start, &summary).GetS(), "Concerning the task 'Lunch': ");
    // For a task only SUMMARY matters. The start is left out even when it is given, so a start
    // alone yields no summary.
    EXPECT_STREQ(reader.ObjectSummary("VTODO", &start, nullptr).GetS(), "");

    ContentLine huge;
    huge.AppendBytes(std::string(5000, 'h').c_str(), 5000);
    String cut = reader.ObjectSummary("VTODO", nullptr, &huge);
    // A long title is cut to 1000 characters so that it cannot flood the message. The length is 21
    // for the opening words, 1000 for the title, three that the shortening adds, and three for the
    // closing quote, colon and blank: 1027.
    EXPECT_EQ(cut.Length(), int(std::string("Concerning the task '").size() + 1000 + 3 + 3));
}

// --- Kinds and fields ------------------------------------------------------------------------

TEST(ImportReaderTest, AllDayEventsEndOnTheirLastDay)
{
    struct Case {
        const char* label;
        std::string body;
        XDatum von, bis;
        const char* warning;
    };
    const XDatum d1(1, 3, 2024), d2(2, 3, 2024), d3(3, 3, 2024), d4(4, 3, 2024);
    // For plain dates DTEND is the day after the last one, while the object stores the last day
    // itself. 1 to 4 March thus ends on the 3rd, but never before the start: an end equal to the
    // start stays one day. Switched dates are put in order first and shortened afterwards, so 4
    // and 1 March become 1 to 4 and then 1 to 3.
    const std::vector<Case> cases = {
        {"start only", Lines({"DTSTART;VALUE=DATE:20240301"}), d1, d1, ""},
        {"one day, exclusive end", Lines({"DTSTART;VALUE=DATE:20240301", "DTEND;VALUE=DATE:20240302"}), d1, d1, ""},
        {"three days", Lines({"DTSTART;VALUE=DATE:20240301", "DTEND;VALUE=DATE:20240304"}), d1, d3, ""},
        {"end on the start", Lines({"DTSTART;VALUE=DATE:20240301", "DTEND;VALUE=DATE:20240301"}), d1, d1, ""},
        {"value names in lower case", Lines({"DTSTART;value=date:20240301", "DTEND;VALUE=Date:20240303"}), d1, d2, ""},
        {"duration of two days", Lines({"DTSTART;VALUE=DATE:20240301", "DURATION:P2D"}), d1, d2, ""},
        {"duration of one hour", Lines({"DTSTART;VALUE=DATE:20240301", "DURATION:PT1H"}), d1, d1, ""},
        {"negative duration", Lines({"DTSTART;VALUE=DATE:20240301", "DURATION:-P1D"}), d1, d1, ""},
        {"end before the start", Lines({"DTSTART;VALUE=DATE:20240304", "DTEND;VALUE=DATE:20240301"}), d1, d3,
         "Start/End of an event has been switched!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Imported r = Import(Calendar(Event(c.body)));
        EXPECT_EQ(r.result, "");
        ASSERT_EQ(r.count(), 1u);
        EXPECT_EQ(r.at(0).kind, KalObjectEreignis);
        const OmbraEreignis& e = As<OmbraEreignis>(r);
        // The day is printed on failure because comparing with == inside EXPECT_TRUE would show
        // only "false".
        EXPECT_TRUE(e.GetVon() == c.von) << e.GetVon().GetDay();
        EXPECT_TRUE(e.GetBis() == c.bis) << e.GetBis().GetDay();
        std::string w = r.warnings();
        // The warnings begin with a summary line when a start is known. Everything up to the first
        // line break is cut off so the table can hold the bare warning; a text without a line
        // break is compared whole.
        EXPECT_EQ(w.substr(w.find('\n') == std::string::npos ? 0 : w.find('\n') + 1), c.warning);
    }
}

TEST(ImportReaderTest, KindDecision)
{
    struct Case {
        const char* label;
        std::string body;
        int kind;
    };
    // VALUE=DATE is what makes an all-day event; eight digits alone give an appointment. A
    // date-time end or a duration of 30 minutes turns a date start into an appointment too,
    // whereas one hour, in the test above, still leaves it an all-day event. An RRULE selects the
    // recurring variant of the same kind.
    const std::vector<Case> cases = {
        {"date with a short duration", Lines({"DTSTART;VALUE=DATE:20240301", "DURATION:PT30M"}), KalObjectTermin},
        {"date with a date-time end", Lines({"DTSTART;VALUE=DATE:20240301", "DTEND:20240301T100000"}), KalObjectTermin},
        {"date without VALUE", Lines({"DTSTART:20240301"}), KalObjectTermin},
        {"recurring event", Lines({"DTSTART;VALUE=DATE:20240301", "RRULE:FREQ=DAILY"}), KalObjectEreignisW},
        {"recurring appointment", Lines({"DTSTART:20240301T100000", "RRULE:FREQ=DAILY"}), KalObjectTerminW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Imported r = Import(Calendar(Event(c.body)));
        EXPECT_EQ(r.result, "");
        ASSERT_EQ(r.count(), 1u);
        EXPECT_EQ(r.at(0).kind, c.kind);
    }
    EXPECT_EQ(Import(Calendar(Event(Lines({"SUMMARY:No start"})))).result,
              "Concerning the appointment/event 'No start' : The DTSTART tag must be specified!");
    // Giving both an end and a duration is an error for an event, while a task with both is only
    // ignored with a warning. A start without a time shows as 0:00 in the summary.
    EXPECT_EQ(Import(Calendar(Event(Lines({"DTSTART:20240301", "DTEND:20240302", "DURATION:P1D"})))).result,
              "Concerning the appointment/event 'from the " + StartText(1, 3, 2024, 0, 0) +
                  ": It is not possible to specify a DTEND and a DURATION value!");
}

TEST(ImportReaderTest, Appointments)
{
    struct Case {
        const char* label;
        std::string body;
        XTime von, bis;
        const char* warning;
    };
    // The end-of-day value stands for an appointment that lasts until the end of its date, which
    // is also what a missing end gives.
    XTime midnight;
    midnight.SetValue(XTime::EndOfDay);
    // An appointment stays on one date. 22:00 to 0:00 of the next day fits exactly and gives no
    // warning, but an end at 1:00 is cut back to the end of the day and reported. A negative
    // duration is taken as an end at the start, 10:00 to 10:00, without a warning.
    const std::vector<Case> cases = {
        {"plain", Lines({"DTSTART:20240301T100000", "DTEND:20240301T113000"}), XTime(10, 0), XTime(11, 30), ""},
        {"no end", Lines({"DTSTART:20240301T100000"}), XTime(10, 0), midnight, ""},
        {"duration", Lines({"DTSTART:20240301T100000", "DURATION:PT45M"}), XTime(10, 0), XTime(10, 45), ""},
        {"negative duration", Lines({"DTSTART:20240301T100000", "DURATION:-PT1H"}), XTime(10, 0), XTime(10, 0), ""},
        {"over midnight", Lines({"DTSTART:20240301T220000", "DTEND:20240302T010000"}), XTime(22, 0), midnight,
         "Tidora doesn't support appointments over multiple days. The appointment has been entered for only one day."},
        {"ends at midnight", Lines({"DTSTART:20240301T220000", "DTEND:20240302T000000"}), XTime(22, 0), midnight, ""},
        {"switched", Lines({"DTSTART:20240301T140000", "DTEND:20240301T090000"}), XTime(9, 0), XTime(14, 0),
         "Start/End of an appointment has been switched!"},
        {"all-day start, timed end", Lines({"DTSTART;VALUE=DATE:20240301", "DTEND:20240301T093000"}), XTime(0, 0),
         XTime(9, 30), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Imported r = Import(Calendar(Event(c.body)));
        EXPECT_EQ(r.result, "");
        ASSERT_EQ(r.count(), 1u);
        const OmbraTermin& t = As<OmbraTermin>(r);
        EXPECT_TRUE(t.GetDatum() == XDatum(1, 3, 2024));
        EXPECT_TRUE(t.GetVon() == c.von);
        EXPECT_TRUE(t.GetBis() == c.bis);
        std::string w = r.warnings();
        EXPECT_EQ(w.substr(w.find('\n') == std::string::npos ? 0 : w.find('\n') + 1), c.warning);
    }
    // The seconds are missing, so the value is no valid time. The summary shows the raw text
    // because it cannot be formatted either.
    EXPECT_EQ(Import(Calendar(Event(Lines({"DTSTART:20240301T1000"})))).result,
              "Concerning the appointment/event 'from the 20240301T1000: Invalid date/time value!");
    // A duration of zero is refused, unlike the negative one in the table above.
    EXPECT_EQ(Import(Calendar(Event(Lines({"DTSTART:20240301T100000", "DURATION:PT0S"})))).result,
              "Concerning the appointment/event 'from the " + StartText(1, 3, 2024, 10, 0) + ": Invalid time range");
}

TEST(ImportReaderTest, RecurringObjectsKeepTheirLength)
{
    Imported event = Import(Calendar(Event(Lines(
        {"DTSTART;VALUE=DATE:20240301", "DTEND;VALUE=DATE:20240303", "RRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=1"}))));
    ASSERT_EQ(event.count(), 1u);
    const OmbraEreignisW& e = As<OmbraEreignisW>(event);
    // A recurring object has no fixed end date, so this field carries the length in days. 1 March
    // with an exclusive end on the 3rd makes 2. The start date moves to GetBeginW and GetVon stays
    // empty.
    EXPECT_EQ(e.GetBis().GetValue(), 2u);
    EXPECT_FALSE(e.GetVon().IsValid());
    EXPECT_TRUE(e.GetBeginW() == XDatum(1, 3, 2024));
    EXPECT_EQ(e.GetTypW(), 5);

    Imported oneDay = Import(Calendar(Event(Lines({"DTSTART;VALUE=DATE:20240301", "RRULE:FREQ=DAILY"}))));
    EXPECT_EQ(As<OmbraEreignisW>(oneDay).GetBis().GetValue(), 1u);

    Imported task = Import(Calendar(Todo(Lines(
        {"DTSTART;VALUE=DATE:20240301", "DUE;VALUE=DATE:20240303", "RRULE:FREQ=WEEKLY;BYDAY=FR", "COMPLETED:x"}))));
    ASSERT_EQ(task.count(), 1u);
    const OmbraAufgabeW& a = As<OmbraAufgabeW>(task);
    // DUE names the last day itself, so 1 to 3 March are 3 days, where the event above with the
    // same dates has 2.
    EXPECT_EQ(a.GetBis().GetValue(), 3u);
    EXPECT_EQ(a.GetTypW(), 2);
    XDatum today;
    today.SetLocal();
    EXPECT_TRUE(a.GetLastErledigtWied() == today);
    // Searched for as a part of the text, because the unusable COMPLETED value brings a warning of
    // its own.
    EXPECT_NE(task.warnings().find("For a recurring object the state has been specified as \"done\", but no date "
                                   "was given. The recurring object will be marked as \"done\" until today."),
              std::string::npos);

    Imported appointment =
        Import(Calendar(Event(Lines({"DTSTART:20240304T090000", "DTEND:20240304T100000",
                                     "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240630", "COMPLETED:20240401T000000"}))));
    const OmbraTerminW& t = As<OmbraTerminW>(appointment);
    EXPECT_TRUE(t.GetVon() == XTime(9, 0));
    EXPECT_TRUE(t.GetBis() == XTime(10, 0));
    // The rule determines the days, so only the times of day are kept and the date stays empty.
    // COMPLETED becomes the date up to which the series counts as done, and UNTIL becomes its last
    // date.
    EXPECT_FALSE(t.GetDatum().IsValid());
    EXPECT_TRUE(t.GetEndW() == XDatum(30, 6, 2024));
    EXPECT_TRUE(t.GetLastErledigtWied() == XDatum(1, 4, 2024));
}

// The rule is evaluated as part of its component, so its errors and warnings get the same summary
// as any other property.
TEST(ImportReaderTest, RuleErrorsAndWarningsBelongToTheirObject)
{
    Imported failed = Import(
        Calendar(Event(Lines({"SUMMARY:Birthday", "DTSTART;VALUE=DATE:20240301", "RRULE:FREQ=YEARLY;BYMONTH=13"}))));
    EXPECT_EQ(failed.result, "Concerning the appointment/event 'Birthday' from the " + StartText(1, 3, 2024, 0, 0) +
                                 ": Invalid month value in BYMONTH!");
    EXPECT_EQ(failed.count(), 0u);

    // Two warnings from one rule share a single summary line. The unsupported HOURLY is replaced
    // by a daily rule, so the import goes on.
    Imported warned =
        Import(Calendar(Event(Lines({"SUMMARY:Standup", "DTSTART:20240301T090000", "RRULE:FREQ=HOURLY;BYSECOND=1"}))));
    EXPECT_EQ(warned.result, "");
    EXPECT_EQ(warned.warnings(),
              "Concerning the appointment/event 'Standup' from the " + StartText(1, 3, 2024, 9, 0) +
                  ": \r\n"
                  "Tidora does not allow seconds, minutes or hours in recurring-rules. The recurring rule has been set "
                  "to a day-rule!\r\nBYSECOND value in recurring-rule has been ignored!");
}

TEST(ImportReaderTest, Tasks)
{
    // A task needs no start. With DUE alone only the end is set, and with neither of them both
    // dates stay empty and invalid.
    Imported plain = Import(Calendar(Todo(Lines({"SUMMARY:Report", "DUE;VALUE=DATE:20240305", "X-TIDORATYPE:7"}))));
    ASSERT_EQ(plain.count(), 1u);
    const OmbraAufgabe& a = As<OmbraAufgabe>(plain);
    EXPECT_FALSE(a.GetVon().IsValid());
    EXPECT_TRUE(a.GetBis() == XDatum(5, 3, 2024));
    EXPECT_EQ(a.GetTyp(), 0);   // outside 0 to 4

    Imported empty = Import(Calendar(Todo(Lines({"SUMMARY:Someday"}))));
    EXPECT_FALSE(As<OmbraAufgabe>(empty).GetVon().IsValid());
    EXPECT_FALSE(As<OmbraAufgabe>(empty).GetBis().IsValid());

    Imported switched = Import(Calendar(Todo(Lines({"DTSTART:20240310", "DUE:20240305"}))));
    EXPECT_TRUE(As<OmbraAufgabe>(switched).GetVon() == XDatum(5, 3, 2024));
    EXPECT_EQ(switched.warnings(), "Start and end of a task has been switched!");

    // 1 March plus three days gives the 4th, with no day taken off as for all-day events.
    Imported duration = Import(Calendar(Todo(Lines({"DTSTART:20240301T100000", "DURATION:P3D"}))));
    EXPECT_TRUE(As<OmbraAufgabe>(duration).GetBis() == XDatum(4, 3, 2024));
    // A duration without a start cannot be turned into a date, so the end stays empty and no error
    // is raised.
    Imported durationOnly = Import(Calendar(Todo(Lines({"DURATION:P3D"}))));
    EXPECT_FALSE(As<OmbraAufgabe>(durationOnly).GetBis().IsValid());

    // The message stands alone because the summary of a task ignores its start.
    EXPECT_EQ(Import(Calendar(Todo(Lines({"DTSTART:20240301", "DURATION:PT0S"})))).result, "Invalid time-range");
    EXPECT_EQ(Import(Calendar(Todo(Lines({"SUMMARY:T", "DUE:soon"})))).result,
              "Concerning the task 'T': Invalid date/time value!");

    // Combinations of dates a task cannot have lead to a warning and leave the rest of the import
    // running.
    struct Ignored {
        std::string body;
        const char* warning;
    };
    const std::vector<Ignored> ignored = {
        {Lines({"RRULE:FREQ=DAILY", "DUE:20240301"}),
         "For a recurring task a DTSTART value has to be specified! Task has been ignored!"},
        {Lines({"RRULE:FREQ=DAILY", "DTSTART:20240301"}),
         "For a recurring task an end-date or a duration has to be specified! Task has been ignored!"},
        {Lines({"DTSTART:20240301", "DUE:20240302", "DURATION:P1D"}),
         "In a task either a duration or an end date has to be specified (not both). Task has been ignored"},
    };
    for (const Ignored& c : ignored) {
        Imported r = Import(Calendar(Todo(c.body)));
        EXPECT_EQ(r.result, "");
        ASSERT_EQ(r.count(), 1u);
        // Such a task is still recorded, marked with the ignored step, whereas a single occurrence
        // of a series is never recorded at all.
        EXPECT_EQ(r.at(0).step, KalStepIgnored);
        EXPECT_EQ(r.warnings(), c.warning);
    }
}

// --- Hooks with a stand-in engine ------------------------------------------------------------

class FakeEngine : public KalImportEngine {
public:
    // Returned by each SaveObjectWithAll call; a test sets it to 0 to act out a failed save.
    int saveResult = 1;
    int saveCalls = 0;
    int distCalls = 0;
    // These only point at the caller's object so that a test can compare addresses. They are not
    // owned and must not be used after that object is gone.
    const OmbraObject* lastDeleted = nullptr;
    const OmbraObject* lastChanged = nullptr;
    // "(none)" is also recorded when the sender is null, so distCalls or the object pointers have
    // to show that a call took place.
    std::string lastFrom = "(none)";
    std::vector<KalDistFailure> failuresToReport;

    int SaveObjectWithAll(KalObjectType, OmbraObject&, int&) override
    {
        ++saveCalls;
        return saveResult;
    }
    int DistObject(KalObjectType, const OmbraObject* deleted, const OmbraObject* changed, const char* from,
                   std::vector<KalDistFailure>& failures) override
    {
        ++distCalls;
        lastDeleted = deleted;
        lastChanged = changed;
        lastFrom = from ? from : "(none)";
        // Replaces the list instead of adding to it, so the reader sees exactly the failures set
        // by the test.
        failures = failuresToReport;
        return 1;
    }
    // Only calendar 7 has addresses. Any index other than 0 gives one with percent signs, which
    // would come out garbled if the reader used an address as a format string.
    int GetCalendarEMail(int32_t calendarId, int index, String& address) override
    {
        if (calendarId != 7)
            return 0;
        address = index == 0 ? "anna@example.org" : "%s%n@example.org";
        return 1;
    }
    String GetUniqueId() override { return String("INST"); }
    // This and the overrides that follow give neutral answers: nothing is found, and saving or
    // deleting succeeds.
    int GetCalendar(int32_t, KalImportCalendar&) override { return 0; }
    void GetCalendars(std::vector<KalImportCalendar>&) override {}
    String ConnectionGetExternalUniqueId(int32_t) override { return String(); }
    int32_t ConnectionGetExternalKalId(int32_t) override { return 0; }
    std::unique_ptr<OmbraObject> ConnectionGetExternalObject(int32_t, int32_t, KalObjectType&) override
    {
        return nullptr;
    }
    std::unique_ptr<OmbraObject> GetObjectById(int32_t, KalObjectType&) override { return nullptr; }
    std::unique_ptr<OmbraObject> GetObjectByExtRef(const char*, int32_t, KalObjectType&) override { return nullptr; }
    std::unique_ptr<OmbraObject> CreateObject(KalObjectType) override { return nullptr; }
    std::unique_ptr<OmbraObject> RecreateObject(KalObjectType, int32_t) override { return nullptr; }
    void GetTermine(XDatum, std::vector<std::unique_ptr<OmbraObject>>&) override {}
    int SaveObject(KalObjectType, OmbraObject&) override { return 1; }
    int DeleteObject(KalObjectType, OmbraObject&) override { return 1; }
    int ConnectionSaveObject(KalObjectType, const OmbraObject*, OmbraObject*) override { return 1; }
    String GetConnectionErrorString(int32_t) override { return String(); }
};

TEST(ImportReaderTest, SaveObjectHook)
{
    FakeEngine engine;
    KalImportVCal reader(&engine, 12);
    OmbraTermin linked;
    // The second number makes this an object of a linked calendar, while an object without SetId
    // counts as the user's own.
    linked.SetId(5, 3);
    EXPECT_EQ(reader.SaveObject(linked, KalObjectTermin), 1);
    EXPECT_EQ(engine.saveCalls, 0);   // a linked calendar's object never reaches the engine

    OmbraTermin own;
    // The engine's answer has to come back unchanged, so both outcomes are tried.
    engine.saveResult = 0;
    EXPECT_EQ(reader.SaveObject(own, KalObjectTermin), 0);
    engine.saveResult = 1;
    EXPECT_EQ(reader.SaveObject(own, KalObjectTermin), 1);
    EXPECT_EQ(engine.saveCalls, 2);

    // Without an engine an own object cannot be saved, and the hook reports 0 instead of using the
    // null pointer.
    KalImportVCal alone(nullptr, 12);
    EXPECT_EQ(alone.SaveObject(own, KalObjectTermin), 0);

    int32_t ask = 2, login = 9;
    // The default hook returns the calendar number given to the constructor and leaves the other
    // two arguments as they were.
    EXPECT_EQ(reader.GetImportKal(own, KalObjectTermin, ask, login), 12);
    EXPECT_EQ(ask, 2);
    EXPECT_EQ(login, 9);
    EXPECT_EQ(reader.RefuseDeletedObjects(), 0);
}

TEST(ImportReaderTest, DistObjectHookReportsEveryFailedMail)
{
    FakeEngine engine;
    // The middle number is the calendar and the last one the index of the address. The third entry
    // names a calendar the engine does not know, so its address stays empty, but the failure still
    // gets its line.
    engine.failuresToReport = {{0, 7, 0}, {0, 7, 1}, {0, 99, 0}};
    KalImportVCal reader(&engine, 1);
    reader.distFrom = "import@example.org";
    OmbraEreignis event;
    // The last argument decides the role of the object: with 0 it is passed as changed, with 1,
    // further down, as deleted. The other pointer is null in each case.
    reader.DistObject(event, KalObjectEreignis, 0);
    EXPECT_EQ(engine.distCalls, 1);
    EXPECT_EQ(engine.lastChanged, &event);
    EXPECT_EQ(engine.lastDeleted, nullptr);
    EXPECT_EQ(engine.lastFrom, "import@example.org");
    EXPECT_STREQ(reader.warnings.GetS(), "Couldn't send mail to an anna@example.org!\r\n"
                                         "Couldn't send mail to an %s%n@example.org!\r\n"
                                         "Couldn't send mail to an !");

    // Emptied so the second reader meets no failures and its warnings must stay blank.
    engine.failuresToReport.clear();
    KalImportVCal deleting(&engine, 1);
    deleting.DistObject(event, KalObjectEreignis, 1);
    EXPECT_EQ(engine.lastDeleted, &event);
    EXPECT_EQ(engine.lastChanged, nullptr);
    // distFrom was not set on this reader, so the engine receives a null sender.
    EXPECT_EQ(engine.lastFrom, "(none)");
    EXPECT_STREQ(deleting.warnings.GetS(), "");
}

}   // namespace
