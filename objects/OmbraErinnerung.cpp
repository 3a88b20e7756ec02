/*
 * Works out when a reminder falls due, answers whether that moment lies in a time window, and
 * keeps and streams its mail addresses. Dates and times are turned into one 64-bit millisecond
 * count by Moment, so subtraction crosses midnight without special cases. CalculateDatum stores
 * the resulting Datum and Zeit, which IsDue then reads, so it has to run first for a relative
 * reminder. The addresses live in one string joined by line feeds; AddEMail and ReadFromStream
 * check them on the way in, and GetEMail and GetEMailCount rely on that form.
 */
#include "OmbraErinnerung.h"

#include <cstring>

#include "CalendarDays.h"

#include "KalStreamReader.h"
#include "KalStreamWriter.h"

namespace {
constexpr char AddressSeparator = '\n';

// Milliseconds since midnight of a time value: no time is 00:00, 24:00 (and beyond) the end of
// the day.
int64_t TimeOfDayMs(XTime t)
{
    // Time values start at 1 for 00:00, hence the v - 1: 10:00 is 36000001 and gives 36000000.
    const int64_t v = t.GetValue();
    if (v <= 0)
        return 0;
    return v > XTime::EndOfDay ? CalendarDays::MsPerDay : v - 1;
}

// A moment as milliseconds since 1 January 1900, 00:00.
int64_t Moment(XDatum date, XTime time)
{
    // Widened before multiplying, as the milliseconds of a present-day date far exceed 32 bits.
    return int64_t(date.GetValue()) * CalendarDays::MsPerDay + TimeOfDayMs(time);
}
constexpr size_t MaxAddressLength = 32767;   // what a String can hold
}   // namespace

int OmbraErinnerung::IsAcceptableAddress(const char* text, size_t length)
{
    if (length == 0 || length > MaxAddressLength)
        return 0;
    return std::memchr(text, AddressSeparator, length) == nullptr && std::memchr(text, 0, length) == nullptr;
}

int OmbraErinnerung::IsAcceptableAddressText(const char* text, size_t length)
{
    if (length == 0)
        return 1;
    if (std::memchr(text, 0, length) != nullptr)
        return 0;
    // Each pass checks one address from start up to the next line feed or the end. For "a", two
    // line feeds and "b", the second pass has start and end both at 2 and refuses the empty
    // address.
    size_t start = 0;
    while (true) {
        const void* lf = std::memchr(text + start, AddressSeparator, length - start);
        const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) : length;
        if (end == start || end - start > MaxAddressLength)
            return 0;
        if (!lf)
            return 1;
        start = end + 1;
        if (start == length)
            return 0;   // a line feed at the end
    }
}

int OmbraErinnerung::GetEMail(int index, String& address) const
{
    // Without the test for an empty text, index 0 would yield an empty address, since the text
    // after the last separator counts as one.
    if (index < 0 || m_emails.empty())
        return 0;
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t lf = m_emails.find(AddressSeparator, start);
        if (lf == std::string::npos)
            return 0;
        start = lf + 1;
    }
    const size_t lf = m_emails.find(AddressSeparator, start);
    const size_t end = lf == std::string::npos ? m_emails.size() : lf;
    // The cast to short depends on the 32767 limit that AddEMail and ReadFromStream enforce for
    // each address.
    address.Set(m_emails.data() + start, static_cast<short>(end - start));
    return 1;
}

int OmbraErinnerung::AddEMail(const String& address)
{
    const short n = address.Length();
    // The sign is tested first because a negative length would turn into a huge size_t.
    if (n <= 0 || !IsAcceptableAddress(address.GetS(), static_cast<size_t>(n)))
        return -1;
    if (!m_emails.empty())
        m_emails.push_back(AddressSeparator);
    m_emails.append(address.GetS(), static_cast<size_t>(n));
    return 0;
}

int OmbraErinnerung::AddEMail(const char* address)
{
    if (address == nullptr)
        return -1;
    const size_t n = std::strlen(address);
    if (!IsAcceptableAddress(address, n))
        return -1;
    if (!m_emails.empty())
        m_emails.push_back(AddressSeparator);
    m_emails.append(address, n);
    return 0;
}

int OmbraErinnerung::GetEMailCount() const
{
    if (m_emails.empty())
        return 0;
    int count = 1;
    for (char c : m_emails)
        count += c == AddressSeparator;
    return count;
}

int OmbraErinnerung::CalculateDatum(XDatum baseDate, XTime baseTime)
{
    if (m_valid == 0)
        return -1;
    // Stays -1 when there is no date to start from, which leads to the branch below that makes the
    // reminder not valid.
    int64_t moment = -1;
    if (m_typ != 0) {
        if (m_datum.IsValid())
            moment = Moment(m_datum, m_zeitEntered);
    } else if (baseDate.IsValid()) {
        const int64_t base = baseDate.GetValue();
        // Widened to 64 bits so that even the largest Param times 3600000 does not overflow.
        const int64_t n = m_param;
        switch (m_mode) {
        case 1: moment = Moment(baseDate, baseTime) - n * 3600000; break;
        case 2: moment = (base - n) * CalendarDays::MsPerDay + TimeOfDayMs(m_zeitEntered); break;
        case 3: moment = (base - 7 * n) * CalendarDays::MsPerDay + TimeOfDayMs(m_zeitEntered); break;
        case 4: moment = CalendarDays::AddMonths(base, -n) * CalendarDays::MsPerDay + TimeOfDayMs(m_zeitEntered); break;
        default:   // 0 minutes, and every unknown unit
            // 10 minutes before day 100, 00:05, is 8640300000 - 600000 = 8639700000, which splits
            // into day 99 and 86100000 ms, stored as 86100001 (23:55).
            moment = Moment(baseDate, baseTime) - n * 60000;
            break;
        }
    }
    const int64_t day = moment < 0 ? -1 : moment / CalendarDays::MsPerDay;
    if (day < 1 || day > CalendarDays::LastDay) {
        // With Valid cleared, later calls return -1 at the top until SetValid is called again. A
        // fixed reminder also loses its date here.
        m_valid = 0;
        m_datum = XDatum();
        m_zeit = XTime();
        return -1;
    }
    m_datum.SetValue(static_cast<uint32_t>(day));
    // The + 1 turns the remainder back into a time value, where 0 would mean no time.
    m_zeit.SetValue(static_cast<int32_t>(moment % CalendarDays::MsPerDay + 1));
    return 0;
}

int OmbraErinnerung::IsDue(XDatum fromDate, XTime fromTime, XDatum nowDate, XTime nowTime) const
{
    if (m_valid == 0 || !m_datum.IsValid())
        return 0;
    const int64_t at = Moment(m_datum, m_zeit);
    // A reminder at 08:00 is not due in the window 07:59 to 08:00 but is in 08:00 to 08:01.
    return Moment(fromDate, fromTime) <= at && at < Moment(nowDate, nowTime) ? 1 : 0;
}

int OmbraErinnerung::Differs(const OmbraErinnerung& o) const
{
    // The addresses are compared as one text, so the same addresses in another order count as a
    // difference.
    return m_datum != o.m_datum || m_zeit != o.m_zeit || m_typ != o.m_typ || m_param != o.m_param ||
           m_mode != o.m_mode || m_valid != o.m_valid || m_zeitEntered != o.m_zeitEntered ||
           m_dontShowDialog != o.m_dontShowDialog || m_emails != o.m_emails;
}

void OmbraErinnerung::FillStream(KalStreamWriter& w) const
{
    // ReadFromStream takes the words in this same order. The object id is not written, and reading
    // leaves it as it was.
    w.BlockBegin(KalBlockErinnerung);
    w.Int32(static_cast<int32_t>(m_datum.GetValue()));
    w.Int32(m_zeit.GetValue());
    w.Int32(m_typ);
    w.Int32(m_param);
    w.Int32(m_mode);
    w.Int32(m_valid);
    w.Int32(m_id);               // reminder word 1
    w.Int32(m_dontShowDialog);   // reminder word 2
    w.Int32(m_zeitEntered.GetValue());
    w.Int32(0);   // reminder word 3, reserved
    w.Text(m_emails.data(), static_cast<int32_t>(m_emails.size()));
    w.BlockEnd();
}

// Fails when fewer than 46 bytes remain at its start, its first two bytes are not 10 03, its
// text length is negative or fewer than length + 1 bytes remain behind it, the byte behind the
// text is not 0, or the text is not a list of acceptable addresses joined by line feeds.
bool OmbraErinnerung::ReadFromStream(KalStreamReader& r)
{
    // 46 bytes are the 2 starting bytes and eleven 32-bit words, the last being the text length.
    // StreamSize adds the closing 0 to reach 47.
    if (!r.Need(46) || !r.BlockBegin(KalBlockErinnerung))
        return false;
    m_datum.SetValue(static_cast<uint32_t>(r.Int32()));
    m_zeit.SetValue(r.Int32());
    m_typ = r.Int32();
    m_param = r.Int32();
    m_mode = r.Int32();
    m_valid = r.Int32();
    m_id = r.Int32();
    m_dontShowDialog = r.Int32();
    m_zeitEntered.SetValue(r.Int32());
    r.Int32();   // reminder word 3
    const int32_t t = r.Int32();
    // The extra byte is the closing 0. The sum is done in 64 bits because the largest 32-bit
    // length plus 1 would overflow.
    if (r.Failed() || t < 0 || !r.Has(int64_t(t) + 1)) {
        r.Fail();
        return false;
    }
    const char* text = reinterpret_cast<const char*>(r.Position());
    // Checked in place before the assignment, so a refused text leaves the old addresses, though
    // the fields above already hold the new values.
    if (!IsAcceptableAddressText(text, static_cast<size_t>(t))) {
        r.Fail();
        return false;
    }
    m_emails.assign(text, static_cast<size_t>(t));
    r.Skip(t);
    return r.BlockEnd();
}
