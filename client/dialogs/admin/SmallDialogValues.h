#pragma once
// What the small dialogs of the calendar window read from their edits. Portable.
#include <cstdint>

// The day count as typed into General Settings, read as atol reads it (leading blanks, a sign,
// the digits up to the first other character; no digits give 0), held at the ends of the
// 32-bit range instead of overflowing.
int32_t ParseDayCount(const char* text);
