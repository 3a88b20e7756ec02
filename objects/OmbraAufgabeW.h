#pragma once
// OmbraAufgabeW: a recurring task, an OmbraAufgabe with a recurrence part (OmbraWiederkehrend,
// its second base).
//
// Von starts as day number 1 and stays so: SetVon ignores its argument. SetBis stores its
// argument as the task does. The stream and CopyFrom carry Von as it is. Its base date is Bis.
//
// An occurrence lasts the number of days in Bis (its value, at least 1): SetDatumW with a flag
// accepts every day of it. On a current occurrence GetErledigt and SetErledigt read and move
// LastErledigtWied, "done up to this date" (OmbraWiederkehrend.h); without one they work on
// the task's own done mark.
//
// Stream block 8: 10 08, the whole block 5, block 4, 00.
#include "OmbraAufgabe.h"
#include "OmbraWiederkehrend.h"

class OmbraAufgabeW : public OmbraAufgabe, public OmbraWiederkehrend {
public:
    OmbraAufgabeW();
    ~OmbraAufgabeW() override = default;

    std::unique_ptr<OmbraObject> GetCopy() const override;
    void SetId(int32_t id, int32_t linkedKalId) override;
    XDatum GetBaseDate() const override { return GetBis(); }
    int IsWiederkehrend() const override { return 1; }
    int32_t Compare(const OmbraObject& other) const override { return OmbraAufgabe::Compare(other); }
    int32_t GetStreamSize(int shortForm, int version) const override;
    unsigned char* FillStream(unsigned char* buffer, int shortForm, int version) const override;
    int ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long ignored, int version) override;
    KalObjectType GetKalObjectType() const override { return KalObjectAufgabeW; }
    OmbraWiederkehrend* GetWiederkehrend() override { return this; }
    const OmbraWiederkehrend* GetWiederkehrend() const override { return this; }

    void SetVon(XDatum) override {}

    // Copies the common data, the task's fields and the recurrence part.
    void CopyFrom(const OmbraAufgabeW& other);

    int64_t GetOccurrenceDays() const override;
    int GetErledigt() const override;
    void SetErledigt(int value) override;

protected:
    OmbraAufgabeW(const OmbraAufgabeW& other) = default;
};
