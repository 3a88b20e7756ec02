/*
 * Holds the copying, comparison and streaming of an all-day event. FillEreignisBlock and
 * ReadEreignisBlock handle the event's own block and are also used by OmbraEreignisW, which nests
 * that block in its own. Both must keep the same field order, and EreignisBlockSize must match the
 * bytes written. CopyFrom and the reader set the fields directly, so an overridden setter cannot
 * alter what is carried over.
 */
#include "OmbraEreignis.h"

#include "KalObjectStream.h"

std::unique_ptr<OmbraObject> OmbraEreignis::GetCopy() const
{
    // The copy constructor is protected, so std::make_unique could not call it; hence the plain
    // new.
    return std::unique_ptr<OmbraObject>(new OmbraEreignis(*this));
}

void OmbraEreignis::CopyFrom(const OmbraEreignis& o)
{
    if (this == &o)
        return;
    OmbraObject::CopyFrom(o);
    m_von = o.m_von;
    m_bis = o.m_bis;
    m_text = o.m_text;
    m_typ = o.m_typ;
    m_erledigt = o.m_erledigt;
    m_lastErledigtWied = o.m_lastErledigtWied;
}

int32_t OmbraEreignis::Compare(const OmbraObject& other) const
{
    int32_t bits = CompareCommon(other) | CompareRecurrence(other);
    // The cast also succeeds for an OmbraEreignisW, whose recurrence is left to CompareRecurrence.
    // For an unrelated type all four bits below are set, as there are no event fields to compare.
    const OmbraEreignis* o = dynamic_cast<const OmbraEreignis*>(&other);
    if (o == nullptr)
        return bits | KalChangeContent | KalChangeType | KalChangeDate | KalChangeTime;
    if (m_von != o->m_von || m_bis != o->m_bis)
        bits |= KalChangeDate;
    if (!m_text.SameText(o->m_text))
        bits |= KalChangeContent;
    // Typ and both done marks share one bit, so a caller cannot tell from it which of them
    // changed.
    if (m_typ != o->m_typ || m_erledigt != o->m_erledigt || m_lastErledigtWied != o->m_lastErledigtWied)
        bits |= KalChangeType;
    return bits;
}

void OmbraEreignis::FillEreignisBlock(KalStreamWriter& w, int version) const
{
    w.BlockBegin(KalBlockEreignis);
    FillHead(w, version);
    w.Int32(static_cast<int32_t>(m_von.GetValue()));
    w.Int32(static_cast<int32_t>(m_bis.GetValue()));
    w.Int32(static_cast<int32_t>(m_lastErledigtWied.GetValue()));
    w.Int16(m_typ);
    w.Int16(m_erledigt);
    m_text.FillPart1(w);
    m_text.FillPart2(w);
    w.BlockEnd();
}

// Fails when fewer than 2 bytes remain or they are not 10 06; block 1 fails; fewer than 20
// bytes remain behind it; a text length is negative, above 100 or larger than the remaining
// bytes; fewer than 4 bytes remain before the second text length; at the end no byte remains
// or it is not 0.
bool OmbraEreignis::ReadEreignisBlock(KalStreamReader& r, int version)
{
    if (!r.BlockBegin(KalBlockEreignis) || !ReadHead(r, version))
        return false;
    // 20 bytes are three 32-bit dates (12), two 16-bit values (4) and the first text length (4).
    // With the 2 starting bytes, the second text length (4) and the closing 0 they make the 27 in
    // EreignisBlockSize.
    if (!r.Need(20))
        return false;
    m_von.SetValue(static_cast<uint32_t>(r.Int32()));
    m_bis.SetValue(static_cast<uint32_t>(r.Int32()));
    m_lastErledigtWied.SetValue(static_cast<uint32_t>(r.Int32()));
    m_typ = r.Int16();
    m_erledigt = r.Int16();
    if (!m_text.ReadPart1(r) || !m_text.ReadPart2(r))
        return false;
    return r.BlockEnd();
}

int32_t OmbraEreignis::GetStreamSize(int, int version) const
{
    return KalStreamSizeResult(EreignisBlockSize(KalClampStreamVersion(version)));
}

unsigned char* OmbraEreignis::FillStream(unsigned char* buffer, int, int version) const
{
    // Clamped before both the size and the block are worked out, so that they use the same
    // version.
    version = KalClampStreamVersion(version);
    return KalFillObjectStream(buffer, EreignisBlockSize(version),
                               [&](KalStreamWriter& w) { FillEreignisBlock(w, version); });
}

int OmbraEreignis::ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long, int version)
{
    return KalReadObjectStream(cursor, remaining, version,
                               [&](KalStreamReader& r) { return ReadEreignisBlock(r, version); });
}
