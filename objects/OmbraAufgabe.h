#pragma once
// OmbraAufgabe: a task.
//
// Fields behind the common data, all 0 initially: Von (start date), Bis (due date), the text
// (ObjectText), Erledigt (done mark; int, stored in 16 bits), Typ, AlarmBis,
// LastErledigtWied, Prioritaet (0 for a task of normal importance). The meaning of Typ and
// AlarmBis is not fixed here; they are carried unchanged.
//
// Stream block 5: 10 05, block 1, Von, Bis, LastErledigtWied, Typ, AlarmBis, int16 Erledigt,
// text part 1, text part 2, Prioritaet (version 3 or more only; older versions read it as 0),
// 00.
#include "ObjectText.h"
#include "OmbraObject.h"

class OmbraAufgabe : public OmbraObject {
public:
    OmbraAufgabe() {}   // user-provided: a new object is not zero-filled before its members are set
    ~OmbraAufgabe() override = default;

    std::unique_ptr<OmbraObject> GetCopy() const override;
    int HasTime() const override { return 0; }
    XDatum GetBaseDate() const override { return m_von.IsValid() ? m_von : m_bis; }
    XTime GetBaseTime() const override { return XTime(); }
    int IsWiederkehrend() const override { return 0; }
    int32_t Compare(const OmbraObject& other) const override;
    int32_t GetStreamSize(int shortForm, int version) const override;
    unsigned char* FillStream(unsigned char* buffer, int shortForm, int version) const override;
    int ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long ignored, int version) override;
    KalObjectType GetKalObjectType() const override { return KalObjectAufgabe; }

    virtual int GetPrioritaet() const { return m_prioritaet; }
    virtual int GetErledigt() const { return m_erledigt; }
    virtual String GetText() const { return m_text.Get(); }
    virtual void SetErledigt(int value) { m_erledigt = static_cast<int16_t>(value); }
    virtual void SetPrioritaet(int value) { m_prioritaet = value; }
    virtual void SetText(const String& text) { m_text.Set(text); }
    virtual XDatum GetVon() const { return m_von; }
    virtual XDatum GetBis() const { return m_bis; }
    virtual void SetVon(XDatum value) { m_von = value; }
    virtual void SetBis(XDatum value) { m_bis = value; }
    virtual int GetTyp() const { return m_typ; }
    virtual void SetTyp(int value) { m_typ = value; }
    virtual int GetAlarmBis() const { return m_alarmBis; }
    virtual void SetAlarmBis(int value) { m_alarmBis = value; }
    virtual XDatum GetLastErledigtWied() const { return m_lastErledigtWied; }
    virtual void SetLastErledigtWied(XDatum value) { m_lastErledigtWied = value; }

    const ObjectText& GetObjectText() const { return m_text; }

    // Copies the common data and the task's fields (as they are: no setter rules apply).
    void CopyFrom(const OmbraAufgabe& other);

protected:
    OmbraAufgabe(const OmbraAufgabe& other) = default;

    void StoreVon(XDatum value) { m_von = value; }

    int64_t AufgabeBlockSize(int version) const
    {
        return HeadStreamSize(version) + 33 + (version >= 3 ? 4 : 0) + m_text.Length();
    }
    void FillAufgabeBlock(KalStreamWriter& writer, int version) const;
    bool ReadAufgabeBlock(KalStreamReader& reader, int version);

private:
    XDatum m_von;
    XDatum m_bis;
    ObjectText m_text;
    int16_t m_erledigt = 0;
    int32_t m_typ = 0;
    int32_t m_alarmBis = 0;
    XDatum m_lastErledigtWied;
    int32_t m_prioritaet = 0;
};
