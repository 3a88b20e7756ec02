#pragma once
// OmbraEreignis: an all-day event.
//
// Fields behind the common data, all 0 initially: Von (first day), Bis (last day), the text
// (ObjectText), Typ, Erledigt (done mark; int, stored in 16 bits), LastErledigtWied. The
// meaning of Typ is not fixed here; it is carried unchanged.
//
// Stream block 6: 10 06, block 1, Von, Bis, LastErledigtWied, int16 Typ, int16 Erledigt, text
// part 1, text part 2, 00.
#include "ObjectText.h"
#include "OmbraObject.h"

class OmbraEreignis : public OmbraObject {
public:
    OmbraEreignis() {}   // user-provided: a new object is not zero-filled before its members are set
    ~OmbraEreignis() override = default;

    std::unique_ptr<OmbraObject> GetCopy() const override;
    int HasTime() const override { return 0; }
    XDatum GetBaseDate() const override { return m_von; }
    XTime GetBaseTime() const override { return XTime(); }
    int IsWiederkehrend() const override { return 0; }
    int32_t Compare(const OmbraObject& other) const override;
    int32_t GetStreamSize(int shortForm, int version) const override;
    unsigned char* FillStream(unsigned char* buffer, int shortForm, int version) const override;
    int ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long ignored, int version) override;
    KalObjectType GetKalObjectType() const override { return KalObjectEreignis; }

    virtual int GetErledigt() const { return m_erledigt; }
    virtual void SetErledigt(int value) { m_erledigt = static_cast<int16_t>(value); }
    virtual String GetText() const { return m_text.Get(); }
    virtual XDatum GetVon() const { return m_von; }
    virtual XDatum GetBis() const { return m_bis; }
    virtual int16_t GetTyp() const { return m_typ; }
    virtual void SetText(const String& text) { m_text.Set(text); }
    virtual void SetVon(XDatum value) { m_von = value; }
    virtual void SetBis(XDatum value) { m_bis = value; }
    virtual void SetTyp(int16_t value) { m_typ = value; }
    virtual XDatum GetLastErledigtWied() const { return m_lastErledigtWied; }
    virtual void SetLastErledigtWied(XDatum value) { m_lastErledigtWied = value; }

    const ObjectText& GetObjectText() const { return m_text; }

    // Copies the common data and the event's fields (as they are: no setter rules apply).
    void CopyFrom(const OmbraEreignis& other);

protected:
    OmbraEreignis(const OmbraEreignis& other) = default;

    void StoreVon(XDatum value) { m_von = value; }

    int64_t EreignisBlockSize(int version) const { return HeadStreamSize(version) + 27 + m_text.Length(); }
    void FillEreignisBlock(KalStreamWriter& writer, int version) const;
    bool ReadEreignisBlock(KalStreamReader& reader, int version);

private:
    XDatum m_von;
    XDatum m_bis;
    ObjectText m_text;
    int16_t m_typ = 0;
    int16_t m_erledigt = 0;
    XDatum m_lastErledigtWied;
};
