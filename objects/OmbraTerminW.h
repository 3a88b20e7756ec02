#pragma once
// OmbraTerminW: a recurring appointment, an OmbraTermin with a recurrence part
// (OmbraWiederkehrend, its second base).
//
// It keeps no date of its own (Datum is no date initially); its days come from the recurrence
// part, its times from Von and Bis. SetDatum and SetVon store their argument as the
// appointment does (the engine sets Datum to an occurrence's date when it lists one).
//
// Its occurrences last one day. On a current occurrence (SetDatumW) GetErledigt and SetErledigt
// read and move LastErledigtWied, "done up to this date" (OmbraWiederkehrend.h); without one
// they work on the appointment's own done mark.
//
// Stream block 9: 10 09, the whole block 7, block 4, 00.
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"

class OmbraTerminW : public OmbraTermin, public OmbraWiederkehrend {
public:
    OmbraTerminW() {}   // user-provided: a new object is not zero-filled before its members are set
    ~OmbraTerminW() override = default;

    std::unique_ptr<OmbraObject> GetCopy() const override;
    void SetId(int32_t id, int32_t linkedKalId) override;
    int IsWiederkehrend() const override { return 1; }
    int32_t Compare(const OmbraObject& other) const override { return OmbraTermin::Compare(other); }
    int32_t GetStreamSize(int shortForm, int version) const override;
    unsigned char* FillStream(unsigned char* buffer, int shortForm, int version) const override;
    int ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long ignored, int version) override;
    int ReadShortFromStream(const unsigned char*& cursor, int32_t& remaining, int version) override;
    KalObjectType GetKalObjectType() const override { return KalObjectTerminW; }
    OmbraWiederkehrend* GetWiederkehrend() override { return this; }
    const OmbraWiederkehrend* GetWiederkehrend() const override { return this; }

    // Copies the common data, the appointment's fields and the recurrence part.
    void CopyFrom(const OmbraTerminW& other);

    int GetErledigt() const override;
    void SetErledigt(int value) override;

protected:
    OmbraTerminW(const OmbraTerminW& other) = default;
};
