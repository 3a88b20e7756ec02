/*
 * Picks the resource ids of a symbol and its mask, by a formula for priorities and by a table for
 * confirmation states, and works out the colour table size of a bitmap from its raw header bytes.
 * Both id functions write through Store, so a caller may ask for the bitmap or the mask alone.
 */
#include "KalObjectBitmaps.h"

#include "OmbraObject.h"

#include <cstring>

namespace {

void Store(int* target, int value)
{
    if (target)
        *target = value;
}

struct AskRow {
    int small, smallMask, large, largeMask;
};

uint32_t ReadU32(const unsigned char* p)
{
    // The top byte is widened first, since shifting it as an int could reach the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const unsigned char* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

constexpr uint32_t kOldHeader = 12;

}   // namespace

void GetObjectBitmapIds(int32_t priority, int large, int* bitmapId, int* maskId)
{
    if (priority < 1 || priority > 10)
        return;
    // Each priority owns four ids in a row: priority 3 gives step 8, so small 213 with mask 214
    // and large 216 with mask 215.
    int step = 4 * (priority - 1);
    Store(bitmapId, (large ? 208 : 205) + step);
    Store(maskId, (large ? 207 : 206) + step);
}

void GetAskBitmapIds(const OmbraObject* object, int32_t kalId, int large, int* bitmapId, int* maskId)
{
    if (!object)
        return;
    const OmbraBenIdList& list = object->GetIdList();
    // Asked over the whole list, so one calendar's denial changes the symbol shown for another
    // calendar's open or accepted entry.
    bool denied = list.HasAnyAsk(3) != 0, open = list.HasAnyAsk(1) != 0;
    AskRow row;
    switch (list.GetAsk(kalId)) {
    case 1: row = denied ? AskRow{193, 194, 183, 184} : AskRow{165, 172, 174, 173}; break;
    case 2: row = denied ? AskRow{189, 190, 185, 186} : AskRow{187, 188, 175, 177}; break;
    case 3: row = {195, 196, 176, 178}; break;
    default:
        row = denied ? AskRow{197, 198, 181, 182} : open ? AskRow{168, 169, 171, 170} : AskRow{191, 192, 179, 180};
        break;
    }
    Store(bitmapId, large ? row.large : row.small);
    Store(maskId, large ? row.largeMask : row.smallMask);
}

uint32_t DibNumColors(const void* header, size_t length)
{
    auto* h = static_cast<const unsigned char*>(header);
    if (!h || length < 4)
        return 0;
    uint32_t size = ReadU32(h);
    uint16_t bits = 0;
    if (size == kOldHeader) {
        if (length < 12)
            return 0;
        bits = ReadU16(h + 10);
    } else {
        if (length < 36)
            return 0;
        // The count is the four bytes from offset 32, hence the 36 bytes required above; zero
        // means the bit count decides.
        if (uint32_t used = ReadU32(h + 32))
            return used;
        bits = ReadU16(h + 14);
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

uint32_t DibPaletteSize(const void* header, size_t length)
{
    if (!header || length < 4)
        return 0;
    uint32_t size = ReadU32(static_cast<const unsigned char*>(header));
    return DibNumColors(header, length) * (size == kOldHeader ? 3 : 4);
}
