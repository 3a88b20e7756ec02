#pragma once
// The character set of imported text. The system's text is 8-bit Windows-1252; iCalendar 2.0
// files are UTF-8 by definition, vCalendar 1.0 files name theirs with a CHARSET parameter, and
// the system's own older files and many desktop programs write 8-bit text without saying so.
//
// DecideUtf8: whether a value is to be read as UTF-8. With a CHARSET parameter, only when it
// names UTF-8 (letter case ignored) and the bytes are well-formed UTF-8; without one, when the
// bytes hold at least one multi-byte sequence and are well-formed UTF-8 throughout (8-bit text
// almost never is, so such a value is taken as it stands).
//
// Utf8ToWindows1252: converts the well-formed UTF-8 bytes in place (the result is never
// longer) and returns the new length. A character that Windows-1252 cannot hold becomes "?".
#include <cstddef>

// 1 when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF) and hold at least one byte of 0x80 or above; else 0.
int IsUtf8WithNonAscii(const char* bytes, size_t length);

// charset: the value of the line's CHARSET parameter, or null when it has none.
int DecideUtf8(const char* charset, const char* bytes, size_t length);

size_t Utf8ToWindows1252(char* bytes, size_t length);
