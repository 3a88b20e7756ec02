#pragma once
// The KalRechtMask check boxes of the Users dialog (136) and the rights-schema dialog (200):
// 13 rights boxes in four groups ("View", "Edit", "Enter with confirm-mark", "Private
// entries"), each group with an "All" box that only sets or clears the group's boxes.
// Portable: the Win32 handlers ask a box's state through a function.
#include <cstdint>
#include <functional>

struct RightsBox {
    int id;
    int32_t bit;
    int group;   // 0 view, 1 edit, 2 confirm-mark, 3 private
};

inline constexpr RightsBox kRightsBoxes[13] = {
    {1013, 0x4, 0},    {1014, 0x1, 0},   {1015, 0x2, 0},   {1018, 0x200, 0},   // view
    {1016, 0x20, 1},   {1017, 0x8, 1},   {1079, 0x10, 1},                      // edit
    {1019, 0x100, 2},  {1020, 0x40, 2},  {1080, 0x80, 2},                      // confirm-mark
    {1124, 0x1000, 3}, {1123, 0x400, 3}, {1125, 0x800, 3},                     // private
};
// The "All" box of each group, by group.
inline constexpr int kRightsAllBoxes[4] = {1022, 1023, 1024, 1025};

// A stored mask as the boxes compare it: its 13 rights bits.
inline constexpr int32_t kRightsBoxBits = 0x1fff;

// The mask of the ticked boxes.
int32_t MaskFromBoxes(const std::function<bool(int id)>& ticked);
// Whether the box of that id is ticked for the mask; false for an id that is no rights box.
bool BoxTickedFor(int32_t mask, int id);
// The group of a rights box, or -1.
int RightsBoxGroup(int id);
// The group whose "All" box has that id, or -1.
int RightsAllGroup(int id);
