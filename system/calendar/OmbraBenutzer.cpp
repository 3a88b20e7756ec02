/*
 * Holds one calendar record with its working times and moves it between memory, the database
 * tables and a byte stream. Load resets the record, reads the calendar row and then calls
 * LoadArbeitszeit; Save checks the texts first and writes the calendar row and the working-time
 * rows in one transaction. The working times live in a list of date ranges which the lookups, the
 * stream functions and the storage share. EnsureAlways puts the fully open range back wherever
 * that list has been rebuilt.
 */
#include "OmbraBenutzer.h"

#include "FileManager.h"
#include "KalRows.h"
#include "KalSchema.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

// Save joins the lists with tabs and line feeds, so an address holding one of them would come back
// from Load as several entries.
bool AcceptableListText(const char* text)
{
    return text && *text && std::strpbrk(text, "\t\n\r") == nullptr;
}

// Empty lines are dropped and the last line needs no line feed: "a\n\nb" gives "a" and "b".
std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos)
            end = s.size();
        if (end > start)
            out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Writes the lowest byte first whatever the machine's byte order, and moves the caller's pointer
// on: 0x01020304 becomes 04 03 02 01. Get32 is the exact reverse; neither checks the room left in
// the buffer.
void Put32(unsigned char*& p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        *p++ = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t Get32(const unsigned char*& p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return v;
}

// Two dates of 4 bytes, then 7 weekdays with 4 times of 4 bytes: 8 + 112 = 120.
constexpr int32_t RangeStreamSize = 8 + 7 * 4 * 4;
// The largest raw XTime value: 23:59:59.999 (milliseconds since midnight plus one).
constexpr int32_t MaxTimeValue = 86400000;

// Both ends are inclusive, and an end without a date does not limit the range.
bool Holds(const OmbraBenutzer::Bereich& b, XDatum d)
{
    return (!b.von.IsValid() || b.von <= d) && (!b.bis.IsValid() || d <= b.bis);
}

}   // namespace

OmbraBenutzer::OmbraBenutzer()
{
    EnsureAlways();
}

void OmbraBenutzer::CopyFrom(const OmbraBenutzer& o)
{
    if (this == &o)
        return;
    // The assignment copies the list links too, so this record's own links are put back
    // afterwards; otherwise it would point into the other record's list.
    OmbraBenutzer* next = m_next;
    OmbraBenutzer* prev = m_prev;
    *this = o;
    m_next = next;
    m_prev = prev;
}

int OmbraBenutzer::GetEMail(int i, String& address) const
{
    if (i < 0 || i >= int(m_emails.size()))
        return 0;
    address = m_emails[size_t(i)].first.c_str();
    return 1;
}

String OmbraBenutzer::GetEMailKal(int i) const
{
    if (i < 0 || i >= int(m_emails.size()))
        return String();
    return String(m_emails[size_t(i)].second.c_str());
}

int OmbraBenutzer::AddEMail(const char* address, const char* calendar)
{
    // The calendar name may be null or empty, but it must not hold a separator either.
    if (!AcceptableListText(address) || (calendar && std::strpbrk(calendar, "\t\n\r")))
        return -1;
    m_emails.emplace_back(address, calendar ? calendar : "");
    return 0;
}

int OmbraBenutzer::GetIp(int i, String& address) const
{
    if (i < 0 || i >= int(m_ips.size()))
        return 0;
    address = m_ips[size_t(i)].c_str();
    return 1;
}

int OmbraBenutzer::AddIp(const char* address)
{
    if (!AcceptableListText(address))
        return -1;
    m_ips.emplace_back(address);
    return 0;
}

// ---- working times

void OmbraBenutzer::EnsureAlways()
{
    // The inserted range goes to the front and moves the others up by one, so indexes and pointers
    // into the list taken before this call no longer hold.
    if (!FindBereich(XDatum(), XDatum()))
        m_bereiche.insert(m_bereiche.begin(), Bereich{});
}

OmbraBenutzer::Bereich* OmbraBenutzer::FindBereich(XDatum von, XDatum bis)
{
    // Looks for the range with exactly these two ends, not for one that contains them; two empty
    // dates find "Always". The pointer is good until the list next changes.
    for (Bereich& b : m_bereiche)
        if (b.von == von && b.bis == bis)
            return &b;
    return nullptr;
}

const OmbraBenutzer::Bereich* OmbraBenutzer::FindBereich(XDatum von, XDatum bis) const
{
    for (const Bereich& b : m_bereiche)
        if (b.von == von && b.bis == bis)
            return &b;
    return nullptr;
}

int OmbraBenutzer::GetArbeitszeitBereich(int index, XDatum& von, XDatum& bis) const
{
    if (index < 0 || index >= int(m_bereiche.size()))
        return 0;
    von = m_bereiche[size_t(index)].von;
    bis = m_bereiche[size_t(index)].bis;
    return 1;
}

int OmbraBenutzer::GetArbeitszeitByBereich(XDatum von, XDatum bis, int weekday, XTime& b1, XTime& e1, XTime& b2,
                                           XTime& e2) const
{
    // Cleared before the checks, so the caller gets four empty times when the range or weekday
    // does not exist.
    b1 = e1 = b2 = e2 = XTime();
    const Bereich* b = FindBereich(von, bis);
    if (!b || weekday < 0 || weekday > 6)
        return 0;
    b1 = b->times[weekday][0];
    e1 = b->times[weekday][1];
    b2 = b->times[weekday][2];
    e2 = b->times[weekday][3];
    // Only the first begin decides the result: a weekday with nothing but a second span returns 0,
    // though its times are filled in.
    return b1.IsValid() ? 1 : 0;
}

int OmbraBenutzer::SetArbeitszeit(XDatum von, XDatum bis, int weekday, XTime b1, XTime e1, XTime b2, XTime e2)
{
    // Tested before CreateBereich, so a wrong weekday does not leave a new empty range behind.
    if (weekday < 0 || weekday > 6)
        return -1;
    CreateBereich(von, bis);
    // Cannot be null, because CreateBereich has just found or added the range.
    Bereich* b = FindBereich(von, bis);
    b->times[weekday][0] = b1;
    b->times[weekday][1] = e1;
    b->times[weekday][2] = b2;
    b->times[weekday][3] = e2;
    return 0;
}

int OmbraBenutzer::CreateBereich(XDatum von, XDatum bis)
{
    if (!FindBereich(von, bis)) {
        Bereich b;
        b.von = von;
        b.bis = bis;
        m_bereiche.push_back(b);
    }
    return 0;
}

int OmbraBenutzer::DeleteBereich(XDatum von, XDatum bis)
{
    // Two empty dates name the "Always" range, which must stay as the fallback of GetArbeitszeit.
    if (!von.IsValid() && !bis.IsValid())
        return -1;
    for (auto it = m_bereiche.begin(); it != m_bereiche.end(); ++it) {
        if (it->von == von && it->bis == bis) {
            m_bereiche.erase(it);
            return 0;
        }
    }
    return -1;
}

int OmbraBenutzer::GetArbeitszeit(XDatum date, XTime& b1, XTime& e1, XTime& b2, XTime& e2, OmbraKalender*) const
{
    b1 = e1 = b2 = e2 = XTime();
    int weekday = date.GetDayOfWeek();
    if (weekday < 0)
        return 0;
    const Bereich* best = nullptr;
    // The tuples compare from left to right and the smallest wins. For a day in July, 1 to 7 July
    // has (0, 6, ..) and beats 1 June to 31 August with (0, 91, ..); a range with one open end has
    // 1 in front and still beats "Always" with 2. The start is negated so that a later one ranks
    // lower.
    auto rank = [](const Bereich& b) {
        int open = (b.von.IsValid() ? 0 : 1) + (b.bis.IsValid() ? 0 : 1);
        int64_t length = open ? 0 : int64_t(b.bis - b.von);
        return std::make_tuple(open, length, -int64_t(b.von.GetValue()));
    };
    for (const Bereich& b : m_bereiche) {
        if (!Holds(b, date))
            continue;
        // The strict comparison keeps the earlier list entry when two ranks are equal.
        if (!best || rank(b) < rank(*best))
            best = &b;
    }
    if (!best)
        return 0;
    b1 = best->times[weekday][0];
    e1 = best->times[weekday][1];
    b2 = best->times[weekday][2];
    e2 = best->times[weekday][3];
    return b1.IsValid() ? 1 : 0;
}

int32_t OmbraBenutzer::GetArbeitszeitStreamSize() const
{
    return 4 + int32_t(m_bereiche.size()) * RangeStreamSize;
}

unsigned char* OmbraBenutzer::FillArbeitszeitStream(unsigned char* p) const
{
    // Writes the ranges in list order without a bounds check, so the buffer must have the size
    // that GetArbeitszeitStreamSize gives for the same list.
    Put32(p, uint32_t(m_bereiche.size()));
    for (const Bereich& b : m_bereiche) {
        Put32(p, b.von.GetValue());
        Put32(p, b.bis.GetValue());
        for (int d = 0; d < 7; ++d)
            for (int k = 0; k < 4; ++k)
                Put32(p, uint32_t(b.times[d][k].GetValue()));
    }
    return p;
}

int OmbraBenutzer::ReadArbeitszeitStream(const unsigned char* p, int32_t length)
{
    if (!p || length < 4)
        return -1;
    const unsigned char* q = p;
    uint32_t n = Get32(q);
    // The count is bounded by the length before it sizes the vector, then the length must match
    // exactly. With 130 bytes and a count of 1 the first test passes (126 / 120 = 1), but 4 + 120
    // is not 130 and the stream is refused.
    if (n > uint32_t((length - 4) / RangeStreamSize) || int64_t(4) + int64_t(n) * RangeStreamSize != length)
        return -1;
    // Filled apart from m_bereiche, so a refusal halfway through leaves the current working times
    // as they were.
    std::vector<Bereich> ranges(n);
    for (size_t i = 0; i < ranges.size(); ++i) {
        Bereich& b = ranges[i];
        b.von.SetValue(Get32(q));
        b.bis.SetValue(Get32(q));
        if (b.von.IsValid() && b.bis.IsValid() && b.bis < b.von)
            return -1;
        // FindBereich returns the first match, so a second range with the same ends could not be
        // reached by its dates.
        for (size_t j = 0; j < i; ++j)
            if (ranges[j].von == b.von && ranges[j].bis == b.bis)
                return -1;
        for (int d = 0; d < 7; ++d)
            for (int k = 0; k < 4; ++k) {
                // Compared unsigned, so a negative time value appears as a huge one and is refused
                // by the same test.
                uint32_t t = Get32(q);
                if (t > uint32_t(MaxTimeValue))
                    return -1;
                b.times[d][k].SetValue(int32_t(t));
            }
    }
    m_bereiche = std::move(ranges);
    EnsureAlways();
    return 0;
}

// ---- storage

int OmbraBenutzer::Load(FileSet* fs, int32_t id)
{
    // The links and the shown flag are not stored. They are carried over the reset, so a record
    // can be reloaded while it stands in a list.
    OmbraBenutzer* next = m_next;
    OmbraBenutzer* prev = m_prev;
    int show = m_show;
    *this = OmbraBenutzer();
    m_next = next;
    m_prev = prev;
    m_show = show;
    m_id = id;
    if (id == 0)
        return 0;
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the calendar");
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    KalKey key;
    key.Long(id);
    KalRow row = KalRow::ByKey(fs, KalTable::Calendar, key.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    // No row is stored under this id. The read itself succeeded, so the transaction is committed
    // and -1 tells this case apart from an error code.
    if (row.IsNew()) {
        tx.Commit();
        return -1;
    }
    namespace C = KalCalendarField;
    m_text = row.Text(C::Text).c_str();
    m_farbe = row.Long(C::Farbe);
    m_alarmEMail = row.Text(C::AlarmEMail).c_str();
    m_serverName = row.Text(C::ServerName).c_str();
    m_kalenderName = row.Text(C::KalenderName).c_str();
    m_userName = row.Text(C::UserName).c_str();
    m_password = row.Text(C::Password).c_str();
    m_flags = row.Long(C::Flags);
    m_minEncryption = int16_t(row.Long(C::MinEncryption));
    m_minKeyExchange = int16_t(row.Long(C::MinKeyExchange));
    // Each line is split at its first tab into address and calendar name; a line without a tab is
    // an address with an empty calendar name.
    for (const std::string& line : SplitLines(row.Text(C::EMails))) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos)
            m_emails.emplace_back(line, "");
        else
            m_emails.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    m_ips = SplitLines(row.Text(C::Ips));
    m_ipDatum = row.Date(C::IpChangeDatum);
    m_ipZeit = row.Time(C::IpChangeZeit);
    // Selects its rows by m_id, which therefore has to be set before this call.
    int rc = LoadArbeitszeit(fs);
    if (rc)
        return rc;
    return tx.Commit();
}

int OmbraBenutzer::LoadArbeitszeit(FileSet* fs)
{
    m_bereiche.clear();
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the calendar");
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    namespace W = KalWorkingTimeField;
    TBed cond(W::KalId, TBed::Equal, long(m_id));
    KalSelect sel(fs, KalTable::WorkingTime, &cond);
    if (!sel)
        return KalErrorCode(FileManagerError::ReadFailed);
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        XDatum von = r.Date(W::Von), bis = r.Date(W::Bis);
        int d = r.Long(W::Weekday);
        // Made before the weekday is checked, so a range exists even if its row has an unusable
        // weekday. Each row then fills one weekday, and weekdays without a row keep empty times.
        CreateBereich(von, bis);
        if (d >= 0 && d <= 6)
            SetArbeitszeit(von, bis, d, r.Time(W::Begin1), r.Time(W::End1), r.Time(W::Begin2), r.Time(W::End2));
    }
    EnsureAlways();
    return tx.Commit();
}

int OmbraBenutzer::Save(FileSet* fs)
{
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the calendar");
    if (m_id <= 1)
        return KalFail(FileManagerError::InvalidArgument, "a calendar needs an id above 1");
    // Checked before the transaction opens, so a text that is too long leaves the tables
    // untouched.
    if (m_text.Length() > 69 || m_kalenderName.Length() > 69 || m_alarmEMail.Length() > 199 ||
        m_serverName.Length() > 99 || m_userName.Length() > 99 || m_password.Length() > 99)
        return KalFail(FileManagerError::InvalidArgument, "a text of the calendar is too long");
    std::string emails, ips;
    // The tab is written even when the calendar name is empty; Load takes the lines apart again at
    // these separators.
    for (const auto& e : m_emails)
        emails += e.first + "\t" + e.second + "\n";
    for (const auto& ip : m_ips)
        ips += ip + "\n";
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    namespace C = KalCalendarField;
    KalKey key;
    key.Long(m_id);
    // The same call serves a new and an existing calendar: a missing row comes back as one for
    // which IsNew holds, and Save stores either.
    KalRow row = KalRow::ByKey(fs, KalTable::Calendar, key.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    row.SetText(C::Text, m_text.GetS());
    row.Set(C::Farbe, m_farbe);
    row.SetText(C::AlarmEMail, m_alarmEMail.GetS());
    row.SetText(C::ServerName, m_serverName.GetS());
    row.SetText(C::KalenderName, m_kalenderName.GetS());
    row.SetText(C::UserName, m_userName.GetS());
    row.SetText(C::Password, m_password.GetS());
    row.Set(C::Flags, m_flags);
    row.Set(C::MinEncryption, m_minEncryption);
    row.Set(C::MinKeyExchange, m_minKeyExchange);
    // The row is saved only when both memo texts went in; the first error is the one returned.
    int rc = row.SetMemo(C::EMails, emails);
    if (rc == 0)
        rc = row.SetMemo(C::Ips, ips);
    row.SetDate(C::IpChangeDatum, m_ipDatum);
    row.SetTime(C::IpChangeZeit, m_ipZeit);
    if (rc == 0)
        rc = row.Save();
    if (rc)
        return rc;

    // Working times: the stored rows of ranges that are gone are deleted, every weekday of
    // every range is written.
    namespace W = KalWorkingTimeField;
    TBed cond(W::KalId, TBed::Equal, long(m_id));
    KalSelect sel(fs, KalTable::WorkingTime, &cond);
    if (!sel)
        return KalErrorCode(FileManagerError::ReadFailed);
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        int d = r.Long(W::Weekday);
        // A stored row stays if its range is still in the list and its weekday is 0 to 6. Rows
        // with another weekday are deleted along with those of removed ranges.
        if (FindBereich(r.Date(W::Von), r.Date(W::Bis)) && d >= 0 && d <= 6)
            continue;
        if ((rc = r.Delete()) != 0)
            return rc;
    }
    for (const Bereich& b : m_bereiche) {
        for (int d = 0; d < 7; ++d) {
            KalKey k;
            // One row per calendar, from, to and weekday; an open end goes into the key as the
            // value of an empty date.
            k.Long(m_id).Date(b.von.GetValue()).Date(b.bis.GetValue()).Int(int16_t(d));
            KalRow r = KalRow::ByKey(fs, KalTable::WorkingTime, k.Data());
            if (!r)
                return KalErrorCode(FileManagerError::ReadFailed);
            // Rows with unchanged times are not written again. A new row is written even if its
            // four times are empty, since the rows are all that records a range: without them a
            // range with no times would be gone after the next Load.
            if (!r.IsNew() && r.Time(W::Begin1) == b.times[d][0] && r.Time(W::End1) == b.times[d][1] &&
                r.Time(W::Begin2) == b.times[d][2] && r.Time(W::End2) == b.times[d][3])
                continue;
            r.SetTime(W::Begin1, b.times[d][0]);
            r.SetTime(W::End1, b.times[d][1]);
            r.SetTime(W::Begin2, b.times[d][2]);
            r.SetTime(W::End2, b.times[d][3]);
            if ((rc = r.Save()) != 0)
                return rc;
        }
    }
    // Reached only when every row was written, so the calendar and its working times are committed
    // together.
    return tx.Commit();
}
