#pragma once
// OmbraTermin: an appointment, fixed times on one day.
//
// Fields behind the common data, all 0 initially: Datum (the day), Von and Bis (start and end;
// 86400001 is the end of the day and is kept as given), the text (ObjectText), Gelesen (read
// mark), Typ, Erledigt (done mark; int, stored in 16 bits), LastErledigtWied (date of the last
// occurrence marked done). The meaning of Typ is not fixed here; it is carried unchanged.
//
// Stream block 7: 10 07, block 1, Datum, Von, Bis, then unless the short form was asked for
// LastErledigtWied, int16 Gelesen, int16 Typ, int16 Erledigt, text part 1, text part 2; 00.
// ReadFromStream always expects the full block: a stream written in the short form does not
// read there. ReadShortFromStream reads the short form (a busy-only appointment of a day list);
// the fields the short form leaves out are reset to 0 and the text to empty.
#include "ObjectText.h"
#include "OmbraObject.h"

class OmbraTermin : public OmbraObject {
public:
    OmbraTermin() {}   // user-provided: a new object is not zero-filled before its members are set
    ~OmbraTermin() override = default;

    std::unique_ptr<OmbraObject> GetCopy() const override;
    int HasTime() const override { return 1; }
    XDatum GetBaseDate() const override { return m_datum; }
    XTime GetBaseTime() const override { return m_von; }
    int IsWiederkehrend() const override { return 0; }
    int32_t Compare(const OmbraObject& other) const override;
    int32_t GetStreamSize(int shortForm, int version) const override;
    unsigned char* FillStream(unsigned char* buffer, int shortForm, int version) const override;
    int ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long ignored, int version) override;
    // As ReadFromStream, for a stream written in the short form.
    virtual int ReadShortFromStream(const unsigned char*& cursor, int32_t& remaining, int version);
    KalObjectType GetKalObjectType() const override { return KalObjectTermin; }

    virtual int GetErledigt() const { return m_erledigt; }
    virtual void SetErledigt(int value) { m_erledigt = static_cast<int16_t>(value); }
    virtual String GetText() const { return m_text.Get(); }
    virtual void SetText(const String& text) { m_text.Set(text); }
    virtual XDatum GetDatum() const { return m_datum; }
    virtual void SetDatum(XDatum value) { m_datum = value; }
    virtual XTime GetVon() const { return m_von; }
    virtual void SetVon(XTime value) { m_von = value; }
    virtual XTime GetBis() const { return m_bis; }
    virtual void SetBis(XTime value) { m_bis = value; }
    virtual int16_t GetGelesen() const { return m_gelesen; }
    virtual void SetGelesen(int16_t value) { m_gelesen = value; }
    virtual int16_t GetTyp() const { return m_typ; }
    virtual void SetTyp(int16_t value) { m_typ = value; }
    virtual XDatum GetLastErledigtWied() const { return m_lastErledigtWied; }
    virtual void SetLastErledigtWied(XDatum value) { m_lastErledigtWied = value; }

    const ObjectText& GetObjectText() const { return m_text; }

    // Copies the common data and the appointment's fields.
    void CopyFrom(const OmbraTermin& other);

protected:
    OmbraTermin(const OmbraTermin& other) = default;

    // Block 7, whole (for the recurring appointment too).
    int64_t TerminBlockSize(bool shortForm, int version) const;
    void FillTerminBlock(KalStreamWriter& writer, bool shortForm, int version) const;
    bool ReadTerminBlock(KalStreamReader& reader, int version, bool shortForm = false);

private:
    XDatum m_datum;
    XTime m_von;
    XTime m_bis;
    ObjectText m_text;
    int16_t m_gelesen = 0;
    int16_t m_typ = 0;
    int16_t m_erledigt = 0;
    XDatum m_lastErledigtWied;
};
