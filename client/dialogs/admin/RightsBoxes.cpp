/*
 * Translates between a rights mask and the check boxes by walking kRightsBoxes, so ids, bits and
 * groups are kept in one place; boxes 1014 and 1016 ticked, for example, give 0x1 | 0x20 = 0x21.
 */
#include "RightsBoxes.h"

int32_t MaskFromBoxes(const std::function<bool(int id)>& ticked)
{
    int32_t mask = 0;
    for (const RightsBox& box : kRightsBoxes)
        if (ticked(box.id))
            mask |= box.bit;
    return mask;
}

bool BoxTickedFor(int32_t mask, int id)
{
    for (const RightsBox& box : kRightsBoxes)
        if (box.id == id)
            return (mask & box.bit) != 0;
    return false;
}

int RightsBoxGroup(int id)
{
    for (const RightsBox& box : kRightsBoxes)
        if (box.id == id)
            return box.group;
    return -1;
}

int RightsAllGroup(int id)
{
    for (int group = 0; group < 4; ++group)
        if (kRightsAllBoxes[group] == id)
            return group;
    return -1;
}
