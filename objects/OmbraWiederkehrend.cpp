/*
 * Stores the fields of a series and answers date questions through a RecurrenceRule derived from
 * them. The setters of the rule's fields rebuild it at once, so the const queries can use it as it
 * stands; reading a stream fills the fields directly and rebuilds once at the end. The current
 * occurrence is separate state: SetDatumW sets or clears it, and the done-mark methods compare
 * against it and hand back a date for the caller to store.
 */
#include "OmbraWiederkehrend.h"

#include "KalStreamReader.h"
#include "KalStreamWriter.h"

namespace {

// Turns a day number of the rule into a date; the rule's 0 for "none" becomes no date.
XDatum Day(uint32_t value)
{
    XDatum d;
    d.SetValue(value);
    return d;
}

}   // namespace

void OmbraWiederkehrend::RebuildRule()
{
    m_rule = RecurrenceRule::FromFields(m_typW, m_paramW[0], m_paramW[1], m_paramW[2], m_beginW.GetValue(),
                                        m_endW.GetValue(), m_maxZahlW);
}

void OmbraWiederkehrend::SetTypW(int value)
{
    m_typW = value;
    RebuildRule();
}

int OmbraWiederkehrend::GetParamW(int index) const
{
    return index >= 0 && index <= 2 ? m_paramW[index] : 0;
}

void OmbraWiederkehrend::SetParamW(int index, int value)
{
    if (index >= 0 && index <= 2) {
        m_paramW[index] = value;
        RebuildRule();
    }
}

void OmbraWiederkehrend::SetBeginW(XDatum value)
{
    m_beginW = value;
    RebuildRule();
}

void OmbraWiederkehrend::SetEndW(XDatum value)
{
    m_endW = value;
    RebuildRule();
}

void OmbraWiederkehrend::SetMaxZahlW(int value)
{
    m_maxZahlW = value;
    RebuildRule();
}

int OmbraWiederkehrend::SetDatumW(XDatum date, int flag)
{
    // Cleared first, so that a refusal below leaves the series on no occurrence.
    m_setDatumW = XDatum();
    if (!date.IsValid())
        return 0;
    const int64_t day = date.GetValue();
    if (flag == 0) {
        if (m_rule.NextOnOrAfter(day) != day)
            return 0;
        m_setDatumW = date;
        return 1;
    }
    // With 3-day occurrences and the latest start on day 10, day 12 is accepted (12 - 10 < 3) and
    // day 13 refused; the current date becomes 10, not the day asked for.
    const uint32_t start = m_rule.LastOnOrBefore(day);
    int64_t length = GetOccurrenceDays();
    if (length < 1)
        length = 1;
    if (start == 0 || day - int64_t(start) >= length)
        return 0;
    m_setDatumW = Day(start);
    return 1;
}

XDatum OmbraWiederkehrend::GetNextDatumW(XDatum date) const
{
    return Day(m_rule.NextOnOrAfter(date.GetValue()));
}

XDatum OmbraWiederkehrend::GetPrevDatumW(XDatum date) const
{
    return Day(m_rule.LastOnOrBefore(date.GetValue()));
}

XDatum OmbraWiederkehrend::GetLastDatumW() const
{
    return Day(m_rule.Last());
}

int64_t OmbraWiederkehrend::CountOccurrencesBefore(XDatum date) const
{
    return m_rule.CountBefore(date.GetValue());
}

int OmbraWiederkehrend::IsCurrentDone(XDatum lastDone) const
{
    return m_setDatumW.IsValid() && lastDone.IsValid() && m_setDatumW <= lastDone ? 1 : 0;
}

XDatum OmbraWiederkehrend::MarkCurrentDone(XDatum lastDone, int done) const
{
    if (!m_setDatumW.IsValid())
        return lastDone;
    // A lastDone on or past this occurrence is kept, so marking an earlier occurrence does not
    // reopen later ones.
    if (done != 0)
        return IsCurrentDone(lastDone) ? lastDone : m_setDatumW;
    if (!IsCurrentDone(lastDone))
        return lastDone;
    // With occurrences on days 8, 15 and 22 and lastDone 22, reopening 15 gives 8, so 22 is open
    // again too.
    return GetPrevDatumW(m_setDatumW - 1);
}

void OmbraWiederkehrend::CopyFrom(const OmbraWiederkehrend& other)
{
    // The assignment copies m_rule along with the fields, so no rebuild is needed.
    if (this != &other)
        OmbraWiederkehrend::operator=(other);
}

int OmbraWiederkehrend::Compare(const OmbraWiederkehrend& o) const
{
    const bool same = m_typW == o.m_typW && m_paramW[0] == o.m_paramW[0] && m_paramW[1] == o.m_paramW[1] &&
                      m_paramW[2] == o.m_paramW[2] && m_beginW == o.m_beginW && m_endW == o.m_endW &&
                      m_maxZahlW == o.m_maxZahlW;
    return same ? 0 : 1;
}

void OmbraWiederkehrend::FillRecurrence(KalStreamWriter& w) const
{
    // Ten words of 4 bytes, 2 opening bytes and the closing 0 make up StreamSize; ReadRecurrence
    // takes the words in this same order.
    w.BlockBegin(KalBlockWiederkehrend);
    w.Int32(m_idW);         // recurrence word 1
    w.Int32(m_objectIdW);   // recurrence word 2
    w.Int32(m_typW);
    w.Int32(m_paramW[0]);
    w.Int32(m_paramW[1]);
    w.Int32(m_paramW[2]);
    w.Int32(static_cast<int32_t>(m_beginW.GetValue()));
    w.Int32(static_cast<int32_t>(m_endW.GetValue()));
    w.Int32(m_maxZahlW);
    w.Int32(0);   // recurrence word 3, reserved
    w.BlockEnd();
}

// Fails when fewer than 43 bytes remain, the first two bytes are not 10 04 or the byte at
// offset 42 is not 0. A read recurrence stands on no occurrence.
bool OmbraWiederkehrend::ReadRecurrence(KalStreamReader& r)
{
    // The closing byte is checked before any word is taken, so a refused block leaves the fields
    // as they were.
    if (!r.Need(StreamSize) || r.Peek(42) != 0 || !r.BlockBegin(KalBlockWiederkehrend)) {
        r.Fail();
        return false;
    }
    m_idW = r.Int32();
    m_objectIdW = r.Int32();
    m_typW = r.Int32();
    m_paramW[0] = r.Int32();
    m_paramW[1] = r.Int32();
    m_paramW[2] = r.Int32();
    m_beginW.SetValue(static_cast<uint32_t>(r.Int32()));
    m_endW.SetValue(static_cast<uint32_t>(r.Int32()));
    m_maxZahlW = r.Int32();
    r.Int32();   // recurrence word 3
    m_setDatumW = XDatum();
    RebuildRule();
    return r.BlockEnd();
}
