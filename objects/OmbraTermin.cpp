/*
 * Gives the appointment its copying, comparison and stream form on top of OmbraObject. In the
 * stream, block 1 from FillHead lies inside the appointment's own block, followed by date and
 * times and, in the full form, the marks and the text. TerminBlockSize, FillTerminBlock and
 * ReadTerminBlock describe the same layout and must change together. Nothing in the bytes tells
 * the short form from the full one, so the reader has to know which was written.
 */
#include "OmbraTermin.h"

#include "KalObjectStream.h"

std::unique_ptr<OmbraObject> OmbraTermin::GetCopy() const
{
    // Uses new because the copy constructor is protected: make_unique could not reach it, a member
    // can.
    return std::unique_ptr<OmbraObject>(new OmbraTermin(*this));
}

void OmbraTermin::CopyFrom(const OmbraTermin& o)
{
    if (this == &o)
        return;
    // Copies the common part, which this function hides by its name; the lines below cover only
    // the appointment's own fields.
    OmbraObject::CopyFrom(o);
    m_datum = o.m_datum;
    m_von = o.m_von;
    m_bis = o.m_bis;
    m_text = o.m_text;
    m_gelesen = o.m_gelesen;
    m_typ = o.m_typ;
    m_erledigt = o.m_erledigt;
    m_lastErledigtWied = o.m_lastErledigtWied;
}

int32_t OmbraTermin::Compare(const OmbraObject& other) const
{
    // Runs before the cast, so an event or task still gets its common differences reported along
    // with the four bits below.
    int32_t bits = CompareCommon(other) | CompareRecurrence(other);
    const OmbraTermin* o = dynamic_cast<const OmbraTermin*>(&other);
    if (o == nullptr)
        return bits | KalChangeContent | KalChangeType | KalChangeDate | KalChangeTime;
    if (m_datum != o->m_datum)
        bits |= KalChangeDate;
    if (m_von != o->m_von || m_bis != o->m_bis)
        bits |= KalChangeTime;
    if (!m_text.SameText(o->m_text))
        bits |= KalChangeContent;
    if (m_typ != o->m_typ || m_gelesen != o->m_gelesen || m_erledigt != o->m_erledigt ||
        m_lastErledigtWied != o->m_lastErledigtWied)
        bits |= KalChangeType;
    return bits;
}

int64_t OmbraTermin::TerminBlockSize(bool shortForm, int version) const
{
    const int64_t head = HeadStreamSize(version);
    // The short form adds 2 bytes of block start, 12 for date and times and 1 for the block end,
    // 15 in all. The full form adds 4 for the last done date, 6 for three 16-bit values and 8 for
    // two text lengths, which makes 33, plus the characters.
    return shortForm ? head + 15 : head + 33 + m_text.Length();
}

void OmbraTermin::FillTerminBlock(KalStreamWriter& w, bool shortForm, int version) const
{
    w.BlockBegin(KalBlockTermin);
    FillHead(w, version);
    w.Int32(static_cast<int32_t>(m_datum.GetValue()));
    w.Int32(m_von.GetValue());
    w.Int32(m_bis.GetValue());
    if (!shortForm) {
        w.Int32(static_cast<int32_t>(m_lastErledigtWied.GetValue()));
        w.Int16(m_gelesen);
        w.Int16(m_typ);
        w.Int16(m_erledigt);
        m_text.FillPart1(w);
        m_text.FillPart2(w);
    }
    w.BlockEnd();
}

// Fails when fewer than 2 bytes remain or they are not 10 07; block 1 fails; fewer than 12
// bytes remain before Datum or fewer than 14 before LastErledigtWied; a text length is
// negative, above 100 or larger than the remaining bytes; fewer than 4 bytes remain before the
// second text length; at the end no byte remains or it is not 0. The short form ends behind Bis.
bool OmbraTermin::ReadTerminBlock(KalStreamReader& r, int version, bool shortForm)
{
    if (!r.BlockBegin(KalBlockTermin) || !ReadHead(r, version))
        return false;
    if (!r.Need(12))
        return false;
    m_datum.SetValue(static_cast<uint32_t>(r.Int32()));
    m_von.SetValue(r.Int32());
    m_bis.SetValue(r.Int32());
    if (shortForm) {
        // Resets what the short form does not carry, so that an object used before keeps no old
        // marks or text.
        m_lastErledigtWied = XDatum();
        m_gelesen = m_typ = m_erledigt = 0;
        m_text = ObjectText();
        return r.BlockEnd();
    }
    // Covers the date of 4 bytes and the three 16-bit values; the text parts check their own
    // lengths.
    if (!r.Need(14))
        return false;
    m_lastErledigtWied.SetValue(static_cast<uint32_t>(r.Int32()));
    m_gelesen = r.Int16();
    m_typ = r.Int16();
    m_erledigt = r.Int16();
    if (!m_text.ReadPart1(r) || !m_text.ReadPart2(r))
        return false;
    return r.BlockEnd();
}

int32_t OmbraTermin::GetStreamSize(int shortForm, int version) const
{
    return KalStreamSizeResult(TerminBlockSize(shortForm != 0, KalClampStreamVersion(version)));
}

unsigned char* OmbraTermin::FillStream(unsigned char* buffer, int shortForm, int version) const
{
    // Clamped once, so that the size and the writing lambda use the same version: from version 2
    // on the head is 4 bytes longer.
    version = KalClampStreamVersion(version);
    return KalFillObjectStream(buffer, TerminBlockSize(shortForm != 0, version),
                               [&](KalStreamWriter& w) { FillTerminBlock(w, shortForm != 0, version); });
}

int OmbraTermin::ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long, int version)
{
    // Fields are read straight into this object, so after a failure some may already hold new
    // values.
    return KalReadObjectStream(cursor, remaining, version,
                               [&](KalStreamReader& r) { return ReadTerminBlock(r, version); });
}

int OmbraTermin::ReadShortFromStream(const unsigned char*& cursor, int32_t& remaining, int version)
{
    return KalReadObjectStream(cursor, remaining, version,
                               [&](KalStreamReader& r) { return ReadTerminBlock(r, version, true); });
}
