// KalExportVCal: iCalendar 2.0 and vCalendar 1.0 writer (see the header for what is written).
#include "KalExportVCal.h"

#include <algorithm>
#include <cstring>

#include "KalExportFile.h"
#include "KalExportLine.h"
#include "KalExportUid.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"

namespace {

// Size in bytes (1 MiB) at which a file's buffer is written out. It is tested after a whole
// object, so the buffer can exceed it by the length of one object.
constexpr size_t FlushThreshold = 1u << 20;
// Index 0 is Monday. The same index serves as the bit number in the weekday mask of a weekly
// series.
constexpr const char* WeekdayCodes[7] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// Decimal digits padded on the left with zeros to width; a negative value counts as 0. Digits are
// collected from the last to the first and then emitted in reverse: 7 with width 2 is stored as
// '7', '0' and comes out as "07". A value longer than width is not cut. The width must fit the
// 12-byte scratch array; callers pass 2 or 4.
void AppendDigits(std::string& out, int value, int width)
{
    char b[12];
    int n = 0;
    unsigned v = value < 0 ? 0u : unsigned(value);
    do {
        b[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 11);
    while (n < width)
        b[n++] = '0';
    while (n)
        out += b[--n];
}

// Decimal without padding. The sign goes out first, so the digit loop works on a magnitude; the
// do-while gives 0 its one digit.
void AppendNumber(std::string& out, int64_t value)
{
    if (value < 0) {
        out += '-';
        value = -value;
    }
    char b[24];
    int n = 0;
    uint64_t v = uint64_t(value);
    do {
        b[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        out += b[--n];
}

void AppendDate(std::string& out, XDatum date)
{
    int d = 0, m = 0, y = 0;
    date.Get(&d, &m, &y);
    AppendDigits(out, y, 4);
    AppendDigits(out, m, 2);
    AppendDigits(out, d, 2);
}

void AppendTime(std::string& out, XTime time)
{
    int h = 0, mi = 0, s = 0, ms = 0;
    time.Get(&h, &mi, &s, &ms);
    out += 'T';
    AppendDigits(out, h, 2);
    AppendDigits(out, mi, 2);
    AppendDigits(out, s, 2);
}

// A time of day as the writer reads it: no time is 00:00, values beyond 24:00 are 24:00.
XTime ClampTime(XTime t)
{
    XTime r = t;
    if (r.GetValue() < 1)
        r.SetValue(1);
    else if (r.GetValue() > XTime::EndOfDay)
        r.SetValue(XTime::EndOfDay);
    return r;
}

// The local moment as "YYYYMMDDTHHMMSS" (24:00 as 00:00 of the next day).
void AppendLocal(std::string& out, XDatum date, XTime time)
{
    XDateTime dt(date, ClampTime(time));
    dt.Add(0);   // D 24:00 becomes D + 1 00:00
    AppendDate(out, dt.GetDatum());
    AppendTime(out, dt.GetTime());
}

// The local moment in UTC as "YYYYMMDDTHHMMSSZ"; false when it is no moment.
bool AppendUtc(std::string& out, XDatum date, XTime time)
{
    XDateTime dt(date, ClampTime(time));
    if (!dt.IsValid())
        return false;
    // Turns 24:00 into 00:00 of the next day before the zone conversion, as AppendLocal does.
    dt.Add(0);
    XDateTime utc = dt;
    if (utc.ToUtc() != 0) {
        // Outside the platform's zone rules: the offset of today.
        utc = dt;
        if (utc.ToUtc(XDateTime::GetTimezone()) != 0)
            return false;
    }
    AppendDate(out, utc.GetDatum());
    AppendTime(out, utc.GetTime());
    out += 'Z';
    return true;
}

// The first occurrence of a series, or no date when the series has none to write.
XDatum FirstOccurrence(const OmbraWiederkehrend& w)
{
    if (!w.GetBeginW().IsValid() || w.GetTypW() < 0 || w.GetTypW() > 6)
        return XDatum();
    XDatum first = w.GetNextDatumW(XDatum());
    return first.IsValid() ? first : w.GetBeginW();
}

int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The series counts ordinals from 0, with 4 as the last one of the month. Index 1 with weekday 2
// gives "2WE", index 4 with weekday 0 gives "-1MO", and an index of 9 is clamped to 4 and also
// means the last.
void AppendOrdinalDay(std::string& out, int index, int weekday)
{
    index = Clamp(index, 0, 4);
    if (index == 4)
        out += "-1";
    else
        AppendNumber(out, index + 1);
    out += WeekdayCodes[Clamp(weekday, 0, 6)];
}

void AppendInterval(std::string& out, int n)
{
    // An iCalendar rule without INTERVAL has interval 1, so 1 and anything below it need no part
    // of their own.
    if (n > 1) {
        out += ";INTERVAL=";
        AppendNumber(out, n);
    }
}

}   // namespace

KalExportVCal::KalExportVCal() = default;

KalExportVCal::~KalExportVCal()
{
    // CloseFile sets the mode to Closed before it does its work, so File here means that the
    // output was never finished and its temporary file has to go.
    if (m_mode == Mode::File)
        KalExportFile::Discard(m_file, m_tempPath);
}

// Records the reason and makes the failure stick until the next Open: Begin then refuses further
// objects and CloseFile does not deliver the output. Returns 0 so that callers can write "return
// Fail(...)". Misuse such as a second OpenFile sets m_error alone, which leaves the output in
// progress usable.
int KalExportVCal::Fail(std::string text)
{
    m_error = std::move(text);
    m_failed = 1;
    return 0;
}

int KalExportVCal::NoCalendar()
{
    // With nothing open there is no output to spoil, so the call is reported without marking the
    // writer as failed.
    if (m_mode == Mode::Closed) {
        m_error = "no file is open";
        return 0;
    }
    return Fail("no calendar was given for the object");
}

// Common start of both open functions, which have already checked the format and set the mode.
// Resets what an earlier output left behind, its memory text included, so GetMemoryText must be
// read before the next open.
int KalExportVCal::Open(int format)
{
    m_format = format;
    m_failed = 0;
    m_objects = 0;
    m_error.clear();
    m_buffer.clear();
    m_stamp.SetCurrentUtc();
    m_stamp.CutMS();
    m_buffer += "BEGIN:VCALENDAR\r\n";
    m_buffer += format == ICalendar20 ? "VERSION:2.0\r\n" : "VERSION:1.0\r\n";
    m_buffer += "PRODID:-//Tidora//Tidora Calendar//EN\r\n";
    return 1;
}

int KalExportVCal::OpenFile(const char* path, int format)
{
    if (m_mode != Mode::Closed) {
        m_error = "a file is open already";
        return 0;
    }
    if (format != ICalendar20 && format != VCalendar10) {
        m_error = "unknown format " + std::to_string(format);
        return 0;
    }
    if (!path || !*path) {
        m_error = "no file name";
        return 0;
    }
    m_target = path;
    if (KalExportFile::CreateBeside(m_target, m_tempPath, m_file, m_error) != 0)
        return 0;
    // Set after the temporary file exists: if CreateBeside fails, the writer stays Closed and can
    // be opened again.
    m_mode = Mode::File;
    return Open(format);
}

int KalExportVCal::OpenMemory(int format)
{
    if (m_mode != Mode::Closed) {
        m_error = "a file is open already";
        return 0;
    }
    if (format != ICalendar20 && format != VCalendar10) {
        m_error = "unknown format " + std::to_string(format);
        return 0;
    }
    m_mode = Mode::Memory;
    return Open(format);
}

void KalExportVCal::FlushIfLarge()
{
    if (m_mode != Mode::File || m_buffer.size() < FlushThreshold)
        return;
    // A short count marks the output as failed, yet the buffer is emptied all the same; the output
    // is lost by then and its text need not pile up.
    if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
        Fail("cannot write \"" + m_tempPath + "\"");
    m_buffer.clear();
}

int KalExportVCal::CloseFile()
{
    if (m_mode == Mode::Closed) {
        m_error = "no file is open";
        return 0;
    }
    Mode mode = m_mode;
    // Closed from here on whatever the outcome, so the destructor will not discard the file a
    // second time and the writer can be reopened after a failure.
    m_mode = Mode::Closed;
    if (mode == Mode::Memory) {
        // A failed memory text is emptied, so that GetMemoryText cannot hand out a calendar
        // without its end. A good one stays in m_buffer until the next open.
        if (m_failed) {
            m_buffer.clear();
            return 0;
        }
        m_buffer += "END:VCALENDAR\r\n";
        return 1;
    }
    if (!m_failed) {
        m_buffer += "END:VCALENDAR\r\n";
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
            Fail("cannot write \"" + m_tempPath + "\"");
    }
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    if (m_failed) {
        std::string reason = m_error;
        KalExportFile::Discard(m_file, m_tempPath);
        m_error = reason;
        return 0;
    }
    // The target is replaced here, after the last write has been checked; the earlier failure
    // paths return without touching it.
    if (KalExportFile::Commit(m_file, m_tempPath, m_target, m_error) != 0) {
        m_failed = 1;
        return 0;
    }
    return 1;
}

// ---- Content lines --------------------------------------------------------------------------

void KalExportVCal::Line(const char* name, std::string_view value)
{
    m_line.assign(name);
    m_line += ':';
    m_line.append(value);
    KalExportLine::AppendFolded(m_buffer, m_line);
}

// For text from the user. In iCalendar the escaping comes before the folding, because backslashes
// and UTF-8 sequences lengthen the line: "Tea; 5" becomes "Tea\; 5". AppendVCalText does its own
// encoding and line breaking, so its result must not be folded again.
void KalExportVCal::TextLine(const char* name, const char* text, size_t n)
{
    if (m_format == VCalendar10) {
        KalExportLine::AppendVCalText(m_buffer, name, text, n);
        return;
    }
    m_line.assign(name);
    m_line += ':';
    KalExportLine::AppendICalText(m_line, text, n);
    KalExportLine::AppendFolded(m_buffer, m_line);
}

// Written without folding: the names passed here with a number of at most 20 characters stay well
// below 75 octets.
void KalExportVCal::NumberLine(const char* name, int64_t value)
{
    m_line.assign(name);
    m_line += ':';
    AppendNumber(m_line, value);
    m_line += "\r\n";
    m_buffer += m_line;
}

// ---- Objects --------------------------------------------------------------------------------

int KalExportVCal::Begin(const OmbraObject& object, const char* component, int32_t calendarId, const String& uniqueId,
                         int32_t externalKalId)
{
    if (m_mode == Mode::Closed) {
        m_error = "no file is open";
        return 0;
    }
    // Returns without a new message, so GetErrorText keeps the reason of the first failure.
    if (m_failed)
        return 0;
    if (uniqueId.Length() == 0)
        return Fail("the installation's unique id is empty");
    // All checks lie above this line, so a refusal leaves the buffer as it was. From here on the
    // component is open and the caller has to write its END line or cut the buffer back.
    m_buffer += "BEGIN:";
    m_buffer += component;
    m_buffer += "\r\n";
    // A nonzero externalKalId takes the place of the local id in the UID: object 12 in calendar 3,
    // known as 7 at the other installation, starts with "T12K7P".
    std::string uid = MakeOwnUid(object.GetId(), externalKalId ? externalKalId : calendarId, uniqueId.GetS());
    TextLine("UID", uid.data(), uid.size());
    // The text is rebuilt when the stamp has changed, through Open or SetStamp, or when none was
    // made yet. WriteCommonTail uses the same text for COMPLETED, so Begin has to run before it.
    if (!(m_stampTextOf == m_stamp) || m_stampText.empty()) {
        m_stampText.clear();
        XDateTime s = m_stamp;
        s.Add(0);
        AppendDate(m_stampText, s.GetDatum());
        AppendTime(m_stampText, s.GetTime());
        m_stampText += 'Z';
        m_stampTextOf = m_stamp;
    }
    Line("DTSTAMP", m_stampText);
    if (object.GetSeqNoChange() >= 0)
        NumberLine("SEQUENCE", object.GetSeqNoChange());
    if (object.GetLastModifiedDate().IsValid()) {
        std::string v;
        // A moment that cannot be converted to UTC costs this one property, not the object.
        if (AppendUtc(v, object.GetLastModifiedDate(), object.GetLastModifiedTime()))
            Line("LAST-MODIFIED", v);
    }
    return 1;
}

// Needs an object with a series, since the pointer is not checked; callers test it first. The rule
// is built in m_line, so Line, TextLine and NumberLine must not be called before it is copied to
// the buffer. first is the date already written as DTSTART; withTime must be 1 when that DTSTART
// has a time.
int KalExportVCal::WriteRule(const OmbraObject& object, XDatum first, int withTime)
{
    const OmbraWiederkehrend& w = *object.GetWiederkehrend();
    std::string& r = m_line;
    r.assign("RRULE:FREQ=");
    const int kind = w.GetTypW();
    // The meaning of a parameter depends on the kind. Interval: p0 in kinds 0 and 2, p1 in kind 3,
    // p2 in kind 4. Day of month: p0 in kinds 3 and 5. Ordinal and weekday: p0 and p1 in kinds 4
    // and 6. Month counted from 0: p1 in kind 5, p2 in kind 6. Weekday mask: p1 in kind 2.
    const int p0 = w.GetParamW(0), p1 = w.GetParamW(1), p2 = w.GetParamW(2);
    switch (kind) {
    case 0:
        r += "DAILY";
        AppendInterval(r, p0);
        break;
    case 1: r += "DAILY;BYDAY=MO,TU,WE,TH,FR"; break;
    case 2: {
        r += "WEEKLY";
        AppendInterval(r, p0);
        // Bit 0 is Monday: a mask of 0x15 has bits 0, 2 and 4 and gives "MO,WE,FR".
        int mask = p1 & 0x7F;
        if (mask == 0)
            mask = 1 << Clamp(w.GetBeginW().GetDayOfWeek(), 0, 6);
        r += ";BYDAY=";
        bool firstDay = true;
        for (int d = 0; d < 7; ++d) {
            if (!(mask & (1 << d)))
                continue;
            if (!firstDay)
                r += ',';
            r += WeekdayCodes[d];
            firstDay = false;
        }
        break;
    }
    case 3:
        r += "MONTHLY";
        AppendInterval(r, p1);
        r += ";BYMONTHDAY=";
        AppendNumber(r, Clamp(p0, 1, 31));
        break;
    case 4:
        r += "MONTHLY";
        AppendInterval(r, p2);
        r += ";BYDAY=";
        AppendOrdinalDay(r, p0, p1);
        break;
    case 5:
        r += "YEARLY;BYMONTH=";
        // The series counts months from 0 and iCalendar from 1, so 11 becomes BYMONTH=12.
        AppendNumber(r, Clamp(p1, 0, 11) + 1);
        r += ";BYMONTHDAY=";
        AppendNumber(r, Clamp(p0, 1, 31));
        break;
    case 6:
        r += "YEARLY;BYMONTH=";
        AppendNumber(r, Clamp(p2, 0, 11) + 1);
        r += ";BYDAY=";
        AppendOrdinalDay(r, p0, p1);
        break;
    // The callers' FirstOccurrence has already turned such kinds away; this catches a kind that is
    // added there but not here.
    default: return Fail("the recurring object has an unknown recurrence kind");
    }
    XDatum end = w.GetEndW();
    // An end before BeginW does not count as an end, and the rule then falls back to the count.
    // iCalendar does not allow UNTIL and COUNT in one rule, hence the else.
    if (end.IsValid() && end >= w.GetBeginW()) {
        // The end date bounds the first day of an occurrence; after the first occurrence it
        // cannot lie before DTSTART in the file.
        if (end < first)
            end = first;
        r += ";UNTIL=";
        AppendDate(r, end);
        // UNTIL must have the same value type as DTSTART. The last second of the day keeps an
        // occurrence at 15:00 on the end date inside the series.
        if (withTime)
            r += "T235959";
    } else if (w.GetMaxZahlW() > 0) {
        r += ";COUNT=";
        AppendNumber(r, w.GetMaxZahlW());
    }
    r += "\r\n";
    m_buffer += r;
    return 1;
}

// The trigger is completed before the first line goes to the buffer, so the early returns leave no
// half-written VALARM.
void KalExportVCal::WriteAlarm(const OmbraObject& object, const char* text, size_t textLength, int relatedEnd)
{
    const OmbraErinnerung& e = object.GetErinnerung();
    if (!e.GetValid())
        return;
    std::string trigger;
    const char* name = "TRIGGER";
    if (e.GetTyp() == 0) {
        int mode = e.GetMode();
        // An unknown unit is read as minutes.
        if (mode < 0 || mode > 4)
            mode = 0;
        int64_t n = e.GetParam();
        // The parameter counts time before the reference point, so the sign is turned round: 15 in
        // mode 0 gives "-PT15M", -10 gives "PT10M".
        if (n >= 0)
            trigger += '-';
        else
            n = -n;
        switch (mode) {
        case 0:
            trigger += "PT";
            AppendNumber(trigger, n);
            trigger += 'M';
            break;
        case 1:
            trigger += "PT";
            AppendNumber(trigger, n);
            trigger += 'H';
            break;
        case 2:
            trigger += 'P';
            AppendNumber(trigger, n);
            trigger += 'D';
            break;
        case 3:
            trigger += 'P';
            AppendNumber(trigger, n);
            trigger += 'W';
            break;
        default:
            trigger += 'P';
            // An iCalendar duration has no month unit, so a month is written as four weeks: 2
            // gives "-P8W".
            AppendNumber(trigger, n * 4);
            trigger += 'W';
            break;
        }
        // Without RELATED=END readers count the trigger from the start.
        if (relatedEnd)
            name = "TRIGGER;RELATED=END";
    } else {
        XTime t = e.GetZeitEntered().IsValid() ? e.GetZeitEntered() : e.GetZeit();
        if (!e.GetDatum().IsValid() || !AppendUtc(trigger, e.GetDatum(), t))
            return;
        name = "TRIGGER;VALUE=DATE-TIME";
    }
    m_buffer += "BEGIN:VALARM\r\nACTION:DISPLAY\r\n";
    Line(name, trigger);
    // iCalendar requires a DESCRIPTION in a DISPLAY alarm, so an object without text gets a fixed
    // word.
    if (textLength)
        TextLine("DESCRIPTION", text, textLength);
    else
        Line("DESCRIPTION", "Reminder");
    m_buffer += "END:VALARM\r\n";
}

// Properties shared by the three kinds. isTask may be nonzero only for an OmbraAufgabe, because
// the cast below is unchecked. Callers pass done for single objects and doneUpTo for series, never
// both.
void KalExportVCal::WriteCommonTail(const OmbraObject& object, const char* text, size_t textLength, int32_t ask,
                                    int isTask, int done, XDatum doneUpTo)
{
    TextLine("SUMMARY", text, textLength);
    TextLine("DESCRIPTION", object.GetNotiz() ? object.GetNotiz() : "", size_t(object.GetNotizLength()));
    Line("CLASS", object.GetPrivate() ? "PRIVATE" : "PUBLIC");
    if (isTask) {
        const OmbraAufgabe& task = static_cast<const OmbraAufgabe&>(object);
        int prio = task.GetPrioritaet();
        // Turns the scale round: 1 becomes 9, 3 becomes 7, 9 becomes 1, and 12 is first limited to
        // 9 and becomes 1.
        if (prio > 0)
            NumberLine("PRIORITY", 10 - std::min(prio, 9));
        // For a task the done mark wins over a cancelled confirmation state, since STATUS may
        // appear once.
        if (done)
            Line("STATUS", "COMPLETED");
        else if (ask == 3)
            Line("STATUS", "CANCELLED");
    } else if (ask >= 1 && ask <= 3) {
        static const char* const states[] = {"TENTATIVE", "CONFIRMED", "CANCELLED"};
        Line("STATUS", states[ask - 1]);
    }
    if (done) {
        Line("COMPLETED", m_stampText);
    } else if (doneUpTo.IsValid()) {
        std::string v;
        // Noon keeps the calendar date in UTC for zone offsets of less than twelve hours; local
        // midnight at UTC+1 would fall on the day before.
        if (AppendUtc(v, doneUpTo, XTime(12, 0)))
            Line("COMPLETED", v);
    }
}

// The buffer is flushed here and not within an object, because the Write methods may still cut it
// back to the object's start. The object is counted even if this flush fails and the answer is 0.
int KalExportVCal::Finish()
{
    ++m_objects;
    FlushIfLarge();
    return m_failed ? 0 : 1;
}

int KalExportVCal::WriteTermin(const OmbraTermin& t, int32_t calendarId, const String& uniqueId, int32_t externalKalId)
{
    // Start of this object in the buffer, to which it is cut back if the rule cannot be written.
    const size_t mark = m_buffer.size();
    const OmbraWiederkehrend* w = t.GetWiederkehrend();
    XDatum day = w ? FirstOccurrence(*w) : t.GetDatum();
    // Tested before Begin so that nothing is written for an object without a date. With a closed
    // or failed writer the test is skipped and Begin gives the answer.
    if (m_mode != Mode::Closed && !m_failed && !day.IsValid())
        return Fail(w ? "the recurring appointment has no series to write" : "the appointment has no date");
    if (!Begin(t, "VEVENT", calendarId, uniqueId, externalKalId))
        return 0;
    XTime von = ClampTime(t.GetVon());
    XTime bis = t.GetBis();
    std::string v;
    if (bis.IsValid()) {
        bis = ClampTime(bis);
        // Compared after clamping: 15:00 to 14:00 is written as 14:00 to 15:00.
        if (bis < von)
            std::swap(von, bis);
    }
    AppendLocal(v, day, von);
    Line("DTSTART", v);
    if (bis.IsValid()) {
        v.clear();
        AppendLocal(v, day, bis);
        Line("DTEND", v);
    }
    if (w && !WriteRule(t, day, 1)) {
        m_buffer.resize(mark);
        return 0;
    }
    const ObjectText& text = t.GetObjectText();
    String s = text.Get();
    // The confirmation state is looked up under the local calendar id, even when the UID carries
    // externalKalId.
    int32_t ask = t.GetIdList().GetAsk(calendarId);
    WriteCommonTail(t, s.GetS(), size_t(s.Length()), ask, 0, w ? 0 : t.GetErledigt() != 0,
                    w ? t.GetLastErledigtWied() : XDatum());
    NumberLine("X-TIDORATYPE", t.GetTyp());
    NumberLine("X-TIDORAASK", ask);
    WriteAlarm(t, s.GetS(), size_t(s.Length()), 0);
    m_buffer += "END:VEVENT\r\n";
    return Finish();
}

int KalExportVCal::WriteEreignis(const OmbraEreignis& e, int32_t calendarId, const String& uniqueId,
                                 int32_t externalKalId)
{
    const size_t mark = m_buffer.size();
    const OmbraWiederkehrend* w = e.GetWiederkehrend();
    XDatum first = w ? FirstOccurrence(*w) : e.GetVon();
    if (m_mode != Mode::Closed && !m_failed && !first.IsValid())
        return Fail(w ? "the recurring event has no series to write" : "the event has no first day");
    if (!Begin(e, "VEVENT", calendarId, uniqueId, externalKalId))
        return 0;
    XDatum last;
    if (w) {
        // The limits keep the length at one day or more and within int for the date arithmetic.
        // Three days from 10 June give 12 June as the last day and, below, 13 June as DTEND.
        int64_t days = std::clamp<int64_t>(w->GetOccurrenceDays(), 1, 36600);
        last = first + int(days - 1);
    } else {
        last = e.GetBis().IsValid() && e.GetBis() >= first ? e.GetBis() : first;
    }
    std::string v;
    AppendDate(v, first);
    Line("DTSTART;VALUE=DATE", v);
    v.clear();
    AppendDate(v, last + 1);
    Line("DTEND;VALUE=DATE", v);
    if (w && !WriteRule(e, first, 0)) {
        m_buffer.resize(mark);
        return 0;
    }
    String s = e.GetObjectText().Get();
    int32_t ask = e.GetIdList().GetAsk(calendarId);
    WriteCommonTail(e, s.GetS(), size_t(s.Length()), ask, 0, w ? 0 : e.GetErledigt() != 0,
                    w ? e.GetLastErledigtWied() : XDatum());
    NumberLine("X-TIDORATYPE", e.GetTyp());
    NumberLine("X-TIDORAASK", ask);
    WriteAlarm(e, s.GetS(), size_t(s.Length()), 0);
    m_buffer += "END:VEVENT\r\n";
    return Finish();
}

int KalExportVCal::WriteAufgabe(const OmbraAufgabe& a, int32_t calendarId, const String& uniqueId,
                                int32_t externalKalId)
{
    const size_t mark = m_buffer.size();
    const OmbraWiederkehrend* w = a.GetWiederkehrend();
    XDatum first = w ? FirstOccurrence(*w) : a.GetVon();
    // Unlike an appointment or event, a single task may lack a start date; only a series needs
    // one.
    if (m_mode != Mode::Closed && !m_failed && w && !first.IsValid())
        return Fail("the recurring task has no series to write");
    if (!Begin(a, "VTODO", calendarId, uniqueId, externalKalId))
        return 0;
    XDatum due;
    if (w) {
        int64_t days = std::clamp<int64_t>(w->GetOccurrenceDays(), 1, 36600);
        // DUE is the last day itself, without the extra day that the DTEND of an event gets: three
        // days from 10 June are due on 12 June.
        due = first + int(days - 1);
    } else {
        due = a.GetBis();
    }
    std::string v;
    if (first.IsValid()) {
        AppendDate(v, first);
        Line("DTSTART;VALUE=DATE", v);
    }
    if (due.IsValid()) {
        v.clear();
        AppendDate(v, due);
        Line("DUE;VALUE=DATE", v);
    }
    if (w && !WriteRule(a, first, 0)) {
        m_buffer.resize(mark);
        return 0;
    }
    String s = a.GetObjectText().Get();
    int32_t ask = a.GetIdList().GetAsk(calendarId);
    WriteCommonTail(a, s.GetS(), size_t(s.Length()), ask, 1, w ? 0 : a.GetErledigt() != 0,
                    w ? a.GetLastErledigtWied() : XDatum());
    NumberLine("X-TIDORATYPE", a.GetTyp());
    NumberLine("X-TIDORAASK", ask);
    WriteAlarm(a, s.GetS(), size_t(s.Length()), a.GetAlarmBis() != 0);
    m_buffer += "END:VTODO\r\n";
    return Finish();
}

// Single and recurring kinds share a writer, which tells them apart by GetWiederkehrend. The casts
// rely on GetKalObjectType matching the object's class.
int KalExportVCal::WriteObject(const OmbraObject& o, int32_t calendarId, const String& uniqueId, int32_t externalKalId)
{
    switch (o.GetKalObjectType()) {
    case KalObjectTermin:
    case KalObjectTerminW: return WriteTermin(static_cast<const OmbraTermin&>(o), calendarId, uniqueId, externalKalId);
    case KalObjectEreignis:
    case KalObjectEreignisW:
        return WriteEreignis(static_cast<const OmbraEreignis&>(o), calendarId, uniqueId, externalKalId);
    case KalObjectAufgabe:
    case KalObjectAufgabeW:
        return WriteAufgabe(static_cast<const OmbraAufgabe&>(o), calendarId, uniqueId, externalKalId);
    }
    if (m_mode == Mode::Closed) {
        m_error = "no file is open";
        return 0;
    }
    // One object of unknown kind fails the whole output, not just itself.
    return Fail("unknown object kind");
}
