/*
 * Copies, compares and streams a task's own fields, leaving the common data to the base class. The
 * public stream methods settle the version and hand the block methods to the shared frames.
 * FillAufgabeBlock and ReadAufgabeBlock must keep the same field order, and AufgabeBlockSize must
 * count the same bytes.
 */
#include "OmbraAufgabe.h"

#include "KalObjectStream.h"

std::unique_ptr<OmbraObject> OmbraAufgabe::GetCopy() const
{
    return std::unique_ptr<OmbraObject>(new OmbraAufgabe(*this));
}

void OmbraAufgabe::CopyFrom(const OmbraAufgabe& o)
{
    if (this == &o)
        return;
    OmbraObject::CopyFrom(o);
    // A new field needs its own line here, while the defaulted copy constructor behind GetCopy
    // picks it up by itself.
    m_von = o.m_von;
    m_bis = o.m_bis;
    m_text = o.m_text;
    m_erledigt = o.m_erledigt;
    m_typ = o.m_typ;
    m_alarmBis = o.m_alarmBis;
    m_lastErledigtWied = o.m_lastErledigtWied;
    m_prioritaet = o.m_prioritaet;
}

int32_t OmbraAufgabe::Compare(const OmbraObject& other) const
{
    int32_t bits = CompareCommon(other) | CompareRecurrence(other);
    const OmbraAufgabe* o = dynamic_cast<const OmbraAufgabe*>(&other);
    // An object of another class has no task fields to compare, so every bit this method can set
    // itself is reported.
    if (o == nullptr)
        return bits | KalChangeContent | KalChangeType | KalChangeDate | KalChangeTime;
    if (m_von != o->m_von || m_bis != o->m_bis)
        bits |= KalChangeDate;
    if (!m_text.SameText(o->m_text))
        bits |= KalChangeContent;
    // The done mark, alarm value and priority have no bit of their own here and count as a type
    // change.
    if (m_typ != o->m_typ || m_alarmBis != o->m_alarmBis || m_erledigt != o->m_erledigt ||
        m_lastErledigtWied != o->m_lastErledigtWied || m_prioritaet != o->m_prioritaet)
        bits |= KalChangeType;
    return bits;
}

void OmbraAufgabe::FillAufgabeBlock(KalStreamWriter& w, int version) const
{
    w.BlockBegin(KalBlockAufgabe);
    FillHead(w, version);
    w.Int32(static_cast<int32_t>(m_von.GetValue()));
    w.Int32(static_cast<int32_t>(m_bis.GetValue()));
    w.Int32(static_cast<int32_t>(m_lastErledigtWied.GetValue()));
    w.Int32(m_typ);
    w.Int32(m_alarmBis);
    w.Int16(m_erledigt);
    m_text.FillPart1(w);
    m_text.FillPart2(w);
    if (version >= 3)
        w.Int32(m_prioritaet);
    w.BlockEnd();
}

// Fails when fewer than 2 bytes remain or they are not 10 05; block 1 fails; fewer than 26
// bytes remain behind it; a text length is negative, above 100 or larger than the remaining
// bytes; fewer than 4 bytes remain before the second text length; for version 3 or more fewer
// than 4 bytes remain before Prioritaet; at the end no byte remains or it is not 0.
bool OmbraAufgabe::ReadAufgabeBlock(KalStreamReader& r, int version)
{
    if (!r.BlockBegin(KalBlockAufgabe) || !ReadHead(r, version))
        return false;
    // The 26 bytes are five int32 fields (20), Erledigt (2) and the first text length (4).
    if (!r.Need(26))
        return false;
    m_von.SetValue(static_cast<uint32_t>(r.Int32()));
    m_bis.SetValue(static_cast<uint32_t>(r.Int32()));
    m_lastErledigtWied.SetValue(static_cast<uint32_t>(r.Int32()));
    m_typ = r.Int32();
    m_alarmBis = r.Int32();
    m_erledigt = r.Int16();
    if (!m_text.ReadPart1(r) || !m_text.ReadPart2(r))
        return false;
    // The 0 replaces a priority the object may already hold from earlier use.
    m_prioritaet = version >= 3 ? r.Int32() : 0;
    return !r.Failed() && r.BlockEnd();
}

int32_t OmbraAufgabe::GetStreamSize(int, int version) const
{
    // The fixed 33 bytes are block start 2, five int32 fields 20, Erledigt 2, two text lengths 8
    // and block end 1. A version 3 task with 10 text characters thus takes the head + 33 + 4 + 10.
    return KalStreamSizeResult(AufgabeBlockSize(KalClampStreamVersion(version)));
}

unsigned char* OmbraAufgabe::FillStream(unsigned char* buffer, int, int version) const
{
    // Clamped before both the size and the fill, so that the two agree on whether the priority is
    // written.
    version = KalClampStreamVersion(version);
    return KalFillObjectStream(buffer, AufgabeBlockSize(version),
                               [&](KalStreamWriter& w) { FillAufgabeBlock(w, version); });
}

int OmbraAufgabe::ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long, int version)
{
    return KalReadObjectStream(cursor, remaining, version,
                               [&](KalStreamReader& r) { return ReadAufgabeBlock(r, version); });
}
