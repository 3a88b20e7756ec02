#pragma once
// OmbraEreignisW: a recurring all-day event, an OmbraEreignis with a recurrence part
// (OmbraWiederkehrend, its second base).
//
// Von is always no date: SetVon stores no date whatever it is given. Bis holds the length of
// each occurrence in days (at least 1) as a bare number, not a calendar date. The stream and
// CopyFrom carry both fields as they are.
//
// An occurrence lasts the number of days in Bis (its value, at least 1): SetDatumW with a flag
// accepts every day of it. On a current occurrence GetErledigt and SetErledigt read and move
// LastErledigtWied, "done up to this date" (OmbraWiederkehrend.h); without one they work on
// the event's own done mark.
//
// Stream block 10: 10 0A, the whole block 6, block 4, 00.
#include "OmbraEreignis.h"
#include "OmbraWiederkehrend.h"

class OmbraEreignisW : public OmbraEreignis, public OmbraWiederkehrend {
public:
    OmbraEreignisW() {}   // user-provided: a new object is not zero-filled before its members are set
    ~OmbraEreignisW() override = default;

    std::unique_ptr<OmbraObject> GetCopy() const override;
    void SetId(int32_t id, int32_t linkedKalId) override;
    int IsWiederkehrend() const override { return 1; }
    int32_t Compare(const OmbraObject& other) const override { return OmbraEreignis::Compare(other); }
    int32_t GetStreamSize(int shortForm, int version) const override;
    unsigned char* FillStream(unsigned char* buffer, int shortForm, int version) const override;
    int ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long ignored, int version) override;
    KalObjectType GetKalObjectType() const override { return KalObjectEreignisW; }
    OmbraWiederkehrend* GetWiederkehrend() override { return this; }
    const OmbraWiederkehrend* GetWiederkehrend() const override { return this; }

    void SetVon(XDatum) override { StoreVon(XDatum()); }

    // Copies the common data, the event's fields and the recurrence part.
    void CopyFrom(const OmbraEreignisW& other);

    int64_t GetOccurrenceDays() const override;
    int GetErledigt() const override;
    void SetErledigt(int value) override;

protected:
    OmbraEreignisW(const OmbraEreignisW& other) = default;
};
