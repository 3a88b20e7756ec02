/*
 * Joins a task and a recurrence part into one object, so copying, id changes and streaming each
 * run through both bases. The done mark has two homes: with a valid GetSetDatumW it is worked out
 * from LastErledigtWied, otherwise the task's own mark is used. GetStreamSize and FillStream clamp
 * the version and add the same 46 bytes, and must stay in step.
 */
#include "OmbraAufgabeW.h"

#include "KalObjectStream.h"

OmbraAufgabeW::OmbraAufgabeW()
{
    // Goes through StoreVon because SetVon of this class drops its argument.
    XDatum first;
    first.SetValue(1);
    StoreVon(first);
}

std::unique_ptr<OmbraObject> OmbraAufgabeW::GetCopy() const
{
    return std::unique_ptr<OmbraObject>(new OmbraAufgabeW(*this));
}

void OmbraAufgabeW::CopyFrom(const OmbraAufgabeW& o)
{
    OmbraAufgabe::CopyFrom(o);
    OmbraWiederkehrend::CopyFrom(o);
}

int64_t OmbraAufgabeW::GetOccurrenceDays() const
{
    const int64_t days = GetBis().GetValue();
    return days < 1 ? 1 : days;
}

int OmbraAufgabeW::GetErledigt() const
{
    return GetSetDatumW().IsValid() ? IsCurrentDone(GetLastErledigtWied()) : OmbraAufgabe::GetErledigt();
}

void OmbraAufgabeW::SetErledigt(int value)
{
    if (GetSetDatumW().IsValid())
        SetLastErledigtWied(MarkCurrentDone(GetLastErledigtWied(), value));
    else
        OmbraAufgabe::SetErledigt(value);
}

void OmbraAufgabeW::SetId(int32_t id, int32_t linkedKalId)
{
    // Compared before OmbraAufgabe::SetId runs, while GetId still gives the old id; setting the
    // same id again skips ClearIdW.
    if (id != GetId())
        ClearIdW();
    OmbraAufgabe::SetId(id, linkedKalId);
    SetObjectIdW(id);
}

int32_t OmbraAufgabeW::GetStreamSize(int, int version) const
{
    return KalStreamSizeResult(AufgabeBlockSize(KalClampStreamVersion(version)) + 46);
}

unsigned char* OmbraAufgabeW::FillStream(unsigned char* buffer, int, int version) const
{
    version = KalClampStreamVersion(version);
    return KalFillObjectStream(buffer, AufgabeBlockSize(version) + 46, [&](KalStreamWriter& w) {
        w.BlockBegin(KalBlockAufgabeW);
        FillAufgabeBlock(w, version);
        FillRecurrence(w);
        w.BlockEnd();
    });
}

// Fails when fewer than 2 bytes remain or they are not 10 08, when block 5 or block 4 fails, or
// when no byte remains behind block 4 or it is not 0.
int OmbraAufgabeW::ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long, int version)
{
    return KalReadObjectStream(cursor, remaining, version, [&](KalStreamReader& r) {
        // The && chain stops at the first block that fails, so the order here must match
        // FillStream.
        return r.BlockBegin(KalBlockAufgabeW) && ReadAufgabeBlock(r, version) && ReadRecurrence(r) && r.BlockEnd();
    });
}
