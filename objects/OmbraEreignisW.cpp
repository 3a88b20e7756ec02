/*
 * Joins an all-day event and a recurrence part into one object by calling both bases in turn.
 * GetErledigt and SetErledigt make the same choice: with a valid GetSetDatumW they work on
 * LastErledigtWied, otherwise on the event's own mark. Changing the test in one of them alone
 * would make a mark that was just set unreadable.
 */
#include "OmbraEreignisW.h"

#include "KalObjectStream.h"

std::unique_ptr<OmbraObject> OmbraEreignisW::GetCopy() const
{
    return std::unique_ptr<OmbraObject>(new OmbraEreignisW(*this));
}

void OmbraEreignisW::CopyFrom(const OmbraEreignisW& o)
{
    OmbraEreignis::CopyFrom(o);
    OmbraWiederkehrend::CopyFrom(o);
}

int64_t OmbraEreignisW::GetOccurrenceDays() const
{
    // Bis is read as a bare count: 3 gives 3 days, and an unset Bis (0) gives 1.
    const int64_t days = GetBis().GetValue();
    return days < 1 ? 1 : days;
}

int OmbraEreignisW::GetErledigt() const
{
    return GetSetDatumW().IsValid() ? IsCurrentDone(GetLastErledigtWied()) : OmbraEreignis::GetErledigt();
}

void OmbraEreignisW::SetErledigt(int value)
{
    // MarkCurrentDone receives the existing date and its result replaces it, so the event's own
    // mark stays untouched here.
    if (GetSetDatumW().IsValid())
        SetLastErledigtWied(MarkCurrentDone(GetLastErledigtWied(), value));
    else
        OmbraEreignis::SetErledigt(value);
}

void OmbraEreignisW::SetId(int32_t id, int32_t linkedKalId)
{
    // Needs the old id, so it stands before the base call that sets the new one.
    if (id != GetId())
        ClearIdW();
    OmbraEreignis::SetId(id, linkedKalId);
    SetObjectIdW(id);
}

int32_t OmbraEreignisW::GetStreamSize(int, int version) const
{
    return KalStreamSizeResult(EreignisBlockSize(KalClampStreamVersion(version)) + 46);
}

unsigned char* OmbraEreignisW::FillStream(unsigned char* buffer, int, int version) const
{
    version = KalClampStreamVersion(version);
    return KalFillObjectStream(buffer, EreignisBlockSize(version) + 46, [&](KalStreamWriter& w) {
        w.BlockBegin(KalBlockEreignisW);
        FillEreignisBlock(w, version);
        FillRecurrence(w);
        w.BlockEnd();
    });
}

// Fails when fewer than 2 bytes remain or they are not 10 0A, when block 6 or block 4 fails, or
// when no byte remains behind block 4 or it is not 0.
int OmbraEreignisW::ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long, int version)
{
    return KalReadObjectStream(cursor, remaining, version, [&](KalStreamReader& r) {
        return r.BlockBegin(KalBlockEreignisW) && ReadEreignisBlock(r, version) && ReadRecurrence(r) && r.BlockEnd();
    });
}
