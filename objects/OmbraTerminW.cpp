/*
 * Joins an appointment and a recurrence part by handing copies, ids and streams to both bases. The
 * stream methods put the appointment's block 7 and then the recurrence's block 4 into one outer
 * block, in the same order for writing and reading. Done marks take one of two paths, chosen by
 * whether SetDatumW has placed the series on an occurrence.
 */
#include "OmbraTerminW.h"

#include "KalObjectStream.h"

std::unique_ptr<OmbraObject> OmbraTerminW::GetCopy() const
{
    // Plain new, because std::make_unique could not reach the protected copy constructor.
    return std::unique_ptr<OmbraObject>(new OmbraTerminW(*this));
}

void OmbraTerminW::CopyFrom(const OmbraTerminW& o)
{
    OmbraTermin::CopyFrom(o);
    OmbraWiederkehrend::CopyFrom(o);
}

int OmbraTerminW::GetErledigt() const
{
    return GetSetDatumW().IsValid() ? IsCurrentDone(GetLastErledigtWied()) : OmbraTermin::GetErledigt();
}

void OmbraTerminW::SetErledigt(int value)
{
    if (GetSetDatumW().IsValid())
        SetLastErledigtWied(MarkCurrentDone(GetLastErledigtWied(), value));
    else
        OmbraTermin::SetErledigt(value);
}

void OmbraTerminW::SetId(int32_t id, int32_t linkedKalId)
{
    // Compared before the base call, which may overwrite the old id; setting the same id again
    // keeps IdW.
    if (id != GetId())
        ClearIdW();
    OmbraTermin::SetId(id, linkedKalId);
    SetObjectIdW(id);
}

int32_t OmbraTerminW::GetStreamSize(int shortForm, int version) const
{
    // 46 is the 43 bytes of block 4, 2 opening bytes and the closing 0; FillStream must pass the
    // same sum.
    return KalStreamSizeResult(TerminBlockSize(shortForm != 0, KalClampStreamVersion(version)) + 46);
}

unsigned char* OmbraTerminW::FillStream(unsigned char* buffer, int shortForm, int version) const
{
    version = KalClampStreamVersion(version);
    return KalFillObjectStream(buffer, TerminBlockSize(shortForm != 0, version) + 46, [&](KalStreamWriter& w) {
        w.BlockBegin(KalBlockTerminW);
        FillTerminBlock(w, shortForm != 0, version);
        FillRecurrence(w);
        w.BlockEnd();
    });
}

// Fails when fewer than 2 bytes remain or they are not 10 09, when block 7 or block 4 fails, or
// when no byte remains behind block 4 or it is not 0.
int OmbraTerminW::ReadFromStream(const unsigned char*& cursor, int32_t& remaining, long, int version)
{
    return KalReadObjectStream(cursor, remaining, version, [&](KalStreamReader& r) {
        return r.BlockBegin(KalBlockTerminW) && ReadTerminBlock(r, version) && ReadRecurrence(r) && r.BlockEnd();
    });
}

int OmbraTerminW::ReadShortFromStream(const unsigned char*& cursor, int32_t& remaining, int version)
{
    return KalReadObjectStream(cursor, remaining, version, [&](KalStreamReader& r) {
        // Only block 7 has a short form; block 4 follows whole in both.
        return r.BlockBegin(KalBlockTerminW) && ReadTerminBlock(r, version, true) && ReadRecurrence(r) && r.BlockEnd();
    });
}
