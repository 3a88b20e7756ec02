#pragma once
// KalExportVCal: the writer of iCalendar 2.0 (".ics") and vCalendar 1.0 (".vcs") files, the
// counterpart of the import reader KalImportVCal. Used for the export commands, for the
// attachment of object mails, and (through OpenMemory) for the attachment text that the
// engine's mail distribution puts into the outbox.
//
// Use: OpenFile (path, format) or OpenMemory (format); any number of WriteTermin,
// WriteEreignis, WriteAufgabe; CloseFile. Format 2 is iCalendar 2.0, 1 vCalendar 1.0. Every
// operation answers 1 on success and 0 on failure (GetErrorText says why).
//
// Files: the output goes to a new file beside the target (KalExportFile.h); CloseFile flushes
// it to the disk and puts it in place of the target in one step. A writer that failed (a write
// answered 0, or the disk refused), or that is destroyed without CloseFile, deletes its file
// and leaves the target as it was, an old file included; CloseFile then answers 0.
//
// The write operations take the object, the calendar it is written for (its id, or any
// calendar object with GetId(), such as OmbraBenutzer; a null calendar is a failure), the
// unique id of the installation that holds that calendar, and the id of the calendar there
// (0: the calendar's own id). They make the UID of KalExportUid.h from these. An empty unique
// id is a failure: such a UID would not lead back to the object.
//
// What one object becomes (the same properties in both formats, since one reader reads both:
// format 1 differs only in VERSION and in its text encoding, KalExportLine.h; so a ".vcs" file
// also carries VALUE=DATE, the iCalendar form of RRULE and VALARM, which the import reader
// needs, instead of vCalendar's own rule and alarm forms):
//   UID, DTSTAMP (the moment OpenFile was called, UTC), SEQUENCE (the change sequence number;
//   left out when negative), LAST-MODIFIED (when the object has one, UTC), dates and times
//   (below), RRULE for a recurring object, SUMMARY (the text), DESCRIPTION (the note, empty
//   without one, so that an update clears the note at the other side), CLASS (PRIVATE or
//   PUBLIC), PRIORITY (tasks), STATUS, COMPLETED, X-TIDORATYPE (Typ), X-TIDORAASK (the
//   confirmation state in the calendar written for), and a VALARM for a valid reminder.
// Dates and times are the user's wall-clock time, written floating (without a zone), so that
// a series keeps its hour across summer time; DTSTAMP, LAST-MODIFIED, COMPLETED and a fixed
// reminder's trigger are UTC as iCalendar requires. Milliseconds are dropped.
//   Appointment (VEVENT): DTSTART date and Von; DTEND date and Bis (24:00 as 00:00 of the next
//     day; left out when Bis is no time; start and end exchanged when Bis lies before Von).
//   Event (VEVENT): DTSTART;VALUE=DATE the first day, DTEND;VALUE=DATE the day after the last
//     day (the end of a date range is exclusive; the last day is the first day when Bis is no
//     date or lies before Von).
//   Task (VTODO): DTSTART;VALUE=DATE the start date and DUE;VALUE=DATE the due date, each when
//     set; PRIORITY 10 - Prioritaet for Prioritaet 1..9 (1 is the highest in iCalendar, 9 the
//     highest here), left out for 0; values above 9 are written as 9.
//   A recurring object is written as its whole series, whatever occurrence it stands on:
//     DTSTART is the first occurrence (iCalendar counts DTSTART as an occurrence, while the
//     series' BeginW need not be one), the length comes from Bis (event: Bis days; task: DUE is
//     DTSTART + Bis - 1; appointment: Von to Bis on each day), and the rule is:
//       kind 0  FREQ=DAILY[;INTERVAL=n]            kind 1  FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR
//       kind 2  FREQ=WEEKLY[;INTERVAL=n];BYDAY=..  kind 3  FREQ=MONTHLY[;INTERVAL=n];BYMONTHDAY=d
//       kind 4  FREQ=MONTHLY[;INTERVAL=n];BYDAY=kWD (k 1..4, -1 the last)
//       kind 5  FREQ=YEARLY;BYMONTH=m;BYMONTHDAY=d kind 6  FREQ=YEARLY;BYMONTH=m;BYDAY=kWD
//     with ;UNTIL= the end date (a date, or for appointments that date at 23:59:59) when it
//     applies, else ;COUNT= when a count is set. Parameters are written as the series reads
//     them (intervals below 1 as 1, values out of range as the nearest valid one, an empty
//     weekday mask as BeginW's weekday). A recurring object with a kind outside 0..6 or
//     without a BeginW has no series to write: a failure. Where iCalendar reads a rule
//     otherwise than the series does, the series' own form is written, so that it reads back
//     unchanged: day 29 to 31 of a month (kinds 3, 5) falls on a shorter month's last day here,
//     while iCalendar skips such months.
//   Done: a single object's done mark gives COMPLETED (the DTSTAMP moment) and, for a task,
//     STATUS:COMPLETED; a series done up to a date (LastErledigtWied) gives COMPLETED with that
//     date (at 12:00 local time).
//   Confirmation state s in the calendar: X-TIDORAASK:s; a VEVENT also gets STATUS TENTATIVE
//     (1), CONFIRMED (2) or CANCELLED (3); a VTODO that is not done gets CANCELLED for 3.
//   Reminder (when valid): BEGIN:VALARM, ACTION:DISPLAY, TRIGGER, DESCRIPTION (the text),
//     END:VALARM. Relative: -PTnM, -PTnH, -PnD, -PnW, months as -P(4n)W (n negative: after the
//     start, without the minus); a task's reminder relative to its due date (AlarmBis) carries
//     RELATED=END. Fixed: TRIGGER;VALUE=DATE-TIME with its date and time as entered, in UTC;
//     a fixed reminder without a date is not written.
//
// The writer is used by one thread at a time.
#include <cstdint>
#include <cstdio>
#include <string>

#include "KalObjectType.h"
#include "String.h"
#include "XDateTime.h"

class OmbraObject;
class OmbraTermin;
class OmbraEreignis;
class OmbraAufgabe;

class KalExportVCal {
public:
    enum Format { VCalendar10 = 1, ICalendar20 = 2 };

    KalExportVCal();
    ~KalExportVCal();
    KalExportVCal(const KalExportVCal&) = delete;
    KalExportVCal& operator=(const KalExportVCal&) = delete;

    // Starts a file (written beside the path until CloseFile) or a text in memory, and writes
    // the calendar's head. 0 when a file or memory text is open already, for a format other
    // than 1 or 2, for an empty path, or when the file cannot be made.
    int OpenFile(const char* path, int format);
    int OpenMemory(int format);

    int WriteTermin(const OmbraTermin& appointment, int32_t calendarId, const String& uniqueId, int32_t externalKalId);
    int WriteEreignis(const OmbraEreignis& event, int32_t calendarId, const String& uniqueId, int32_t externalKalId);
    int WriteAufgabe(const OmbraAufgabe& task, int32_t calendarId, const String& uniqueId, int32_t externalKalId);
    // Any of the six kinds, by its KalObjectType.
    int WriteObject(const OmbraObject& object, int32_t calendarId, const String& uniqueId, int32_t externalKalId);

    // The same with the calendar object the callers hold (OmbraBenutzer, or anything with
    // GetId()); a null calendar fails.
    template <class Calendar>
    int WriteTermin(const OmbraTermin& o, const Calendar* calendar, const String& uniqueId, int32_t externalKalId)
    {
        return calendar ? WriteTermin(o, int32_t(calendar->GetId()), uniqueId, externalKalId) : NoCalendar();
    }
    template <class Calendar>
    int WriteEreignis(const OmbraEreignis& o, const Calendar* calendar, const String& uniqueId, int32_t externalKalId)
    {
        return calendar ? WriteEreignis(o, int32_t(calendar->GetId()), uniqueId, externalKalId) : NoCalendar();
    }
    template <class Calendar>
    int WriteAufgabe(const OmbraAufgabe& o, const Calendar* calendar, const String& uniqueId, int32_t externalKalId)
    {
        return calendar ? WriteAufgabe(o, int32_t(calendar->GetId()), uniqueId, externalKalId) : NoCalendar();
    }

    // Writes the calendar's end and finishes: a file replaces its target, a memory text is
    // complete (GetMemoryText). 0 when nothing was open, after a failed write (the file is then
    // deleted and the target left as it was) or when the disk refuses.
    int CloseFile();

    // The text written through OpenMemory, complete after CloseFile.
    const std::string& GetMemoryText() const { return m_buffer; }
    // Why the last failure happened; empty after success.
    const std::string& GetErrorText() const { return m_error; }
    // Objects written since OpenFile.
    int64_t GetObjectCount() const { return m_objects; }

    // The DTSTAMP of the objects (UTC). OpenFile and OpenMemory set it to the current moment;
    // calling this afterwards fixes it (reproducible output).
    void SetStamp(const XDateTime& utc) { m_stamp = utc; }

private:
    enum class Mode { Closed, File, Memory };

    int Open(int format);
    int Fail(std::string text);
    int NoCalendar();
    int Begin(const OmbraObject& object, const char* component, int32_t calendarId, const String& uniqueId,
              int32_t externalKalId);
    int Finish();
    void FlushIfLarge();

    // Content lines of the current object.
    void Line(const char* name, std::string_view value);
    void TextLine(const char* name, const char* text, size_t n);
    void NumberLine(const char* name, int64_t value);
    void WriteCommonTail(const OmbraObject& object, const char* text, size_t textLength, int32_t ask, int isTask,
                         int done, XDatum doneUpTo);
    void WriteAlarm(const OmbraObject& object, const char* text, size_t textLength, int relatedEnd);
    int WriteRule(const OmbraObject& object, XDatum first, int withTime);

    Mode m_mode = Mode::Closed;
    int m_format = 0;
    int m_failed = 0;
    int64_t m_objects = 0;
    std::FILE* m_file = nullptr;
    std::string m_target;
    std::string m_tempPath;
    std::string m_buffer;   // memory text, or what waits to go to the file
    std::string m_line;     // scratch: the logical line being made
    std::string m_error;
    XDateTime m_stamp;
    std::string m_stampText;   // DTSTAMP value, made once per stamp
    XDateTime m_stampTextOf;
};
