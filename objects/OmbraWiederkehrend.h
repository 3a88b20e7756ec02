#pragma once
// OmbraWiederkehrend: the recurrence part of the recurring classes (OmbraTerminW, OmbraAufgabeW,
// OmbraEreignisW), their second base class.
//
// A recurring object can be handed out as its recurrence part and deleted through it: the
// destructor is virtual.
//
// Fields (all 0 initially): TypW (recurrence kind 0 to 6), ParamW 0..2, BeginW (first date of
// the series), EndW (last date; no date = open), MaxZahlW (number of occurrences; 0 =
// unlimited). Kinds and parameters:
//   0 every n days                         ParamW 0 = n
//   1 every working day (Monday to Friday)
//   2 every n weeks on marked weekdays     ParamW 0 = n, ParamW 1 = weekday bits (Monday 1,
//                                          Tuesday 2, ... Saturday 32, Sunday 64)
//   3 day d of every n months              ParamW 0 = d, ParamW 1 = n
//   4 k-th weekday of every n months       ParamW 0 = k - 1, ParamW 1 = weekday (0 Monday ..
//                                          6 Sunday), ParamW 2 = n
//   5 yearly on day d of month m           ParamW 0 = d, ParamW 1 = m - 1
//   6 yearly on the k-th weekday of month m ParamW 0 = k - 1, ParamW 1 = weekday, ParamW 2 = m - 1
// GetParamW answers 0 for an index outside 0..2 and SetParamW ignores such an index.
//
// The desktop adds the recurrence's id (IdW) and the id of the object it belongs to
// (ObjectIdW). When the object gets another object id (SetId), the recurring classes clear
// IdW and set ObjectIdW to the new id: a stored recurrence belongs to one object only.
//
// Stream: block 4 (KalObjectStream.h).
#include <cstdint>

#include "XDatum.h"

class KalStreamReader;
class KalStreamWriter;

class OmbraWiederkehrend {
public:
    OmbraWiederkehrend() = default;
    virtual ~OmbraWiederkehrend() = default;

    virtual void SetIdW(int32_t id) { m_idW = id; }
    virtual int32_t GetIdW() const { return m_idW; }
    virtual void ClearIdW() { m_idW = 0; }
    virtual int32_t GetObjectIdW() const { return m_objectIdW; }
    virtual void SetObjectIdW(int32_t id) { m_objectIdW = id; }

    virtual int GetTypW() const { return m_typW; }
    virtual void SetTypW(int value) { m_typW = value; }
    virtual int GetParamW(int index) const;
    virtual void SetParamW(int index, int value);
    virtual XDatum GetBeginW() const { return m_beginW; }
    virtual void SetBeginW(XDatum value) { m_beginW = value; }
    virtual XDatum GetEndW() const { return m_endW; }
    virtual void SetEndW(XDatum value) { m_endW = value; }
    virtual int GetMaxZahlW() const { return m_maxZahlW; }
    virtual void SetMaxZahlW(int value) { m_maxZahlW = value; }

    // Copies every field, the ids included.
    void CopyFrom(const OmbraWiederkehrend& other);
    // 0 when the two rules are equal (TypW, the three parameters, BeginW, EndW, MaxZahlW),
    // else 1; the ids are not compared.
    int Compare(const OmbraWiederkehrend& other) const;

    // Block 4 of the stream: 43 bytes.
    static constexpr int64_t StreamSize = 43;
    void FillRecurrence(KalStreamWriter& writer) const;
    bool ReadRecurrence(KalStreamReader& reader);

protected:
    OmbraWiederkehrend(const OmbraWiederkehrend&) = default;
    OmbraWiederkehrend& operator=(const OmbraWiederkehrend&) = default;

private:
    int32_t m_typW = 0;
    int32_t m_paramW[3] = {0, 0, 0};
    XDatum m_beginW;
    XDatum m_endW;
    int32_t m_maxZahlW = 0;
    int32_t m_idW = 0;
    int32_t m_objectIdW = 0;
};
