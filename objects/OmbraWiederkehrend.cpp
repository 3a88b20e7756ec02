#include "OmbraWiederkehrend.h"

#include "KalStreamReader.h"
#include "KalStreamWriter.h"

int OmbraWiederkehrend::GetParamW(int index) const
{
    return index >= 0 && index <= 2 ? m_paramW[index] : 0;
}

void OmbraWiederkehrend::SetParamW(int index, int value)
{
    if (index >= 0 && index <= 2)
        m_paramW[index] = value;
}

void OmbraWiederkehrend::CopyFrom(const OmbraWiederkehrend& other)
{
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
    w.BlockBegin(KalBlockWiederkehrend);
    w.Int32(m_idW);        // recurrence word 1
    w.Int32(m_objectIdW);  // recurrence word 2
    w.Int32(m_typW);
    w.Int32(m_paramW[0]);
    w.Int32(m_paramW[1]);
    w.Int32(m_paramW[2]);
    w.Int32(static_cast<int32_t>(m_beginW.GetValue()));
    w.Int32(static_cast<int32_t>(m_endW.GetValue()));
    w.Int32(m_maxZahlW);
    w.Int32(0);            // recurrence word 3, reserved
    w.BlockEnd();
}

// Fails when fewer than 43 bytes remain, the first two bytes are not 10 04 or the byte at
// offset 42 is not 0.
bool OmbraWiederkehrend::ReadRecurrence(KalStreamReader& r)
{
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
    r.Int32();  // recurrence word 3
    return r.BlockEnd();
}
