#pragma once
// KalExportLine: the content lines of the iCalendar 2.0 and vCalendar 1.0 files that
// KalExportVCal writes, as free functions over a byte buffer (std::string).
//
// Text of the system is 8-bit Windows-1252.
//   - iCalendar 2.0 is UTF-8: AppendICalText converts every byte through the Windows-1252
//     table (the five bytes that the code page leaves undefined, 0x81 0x8D 0x8F 0x90 0x9D, as
//     the C1 controls of the same number, as Windows converts them) and escapes it as a TEXT
//     value: backslash, semicolon and comma get a backslash in front; a line break (CR LF, a
//     lone CR or a lone LF) becomes \n, which readers give back as CR LF; any other control
//     character (below 0x20 but TAB, and 0x7F), which a TEXT value cannot hold, becomes a blank.
//   - vCalendar 1.0 keeps the 8-bit text. A value that is plain printable ASCII without a
//     backslash or a semicolon, and whose line fits in 75 octets, is written as it is; any
//     other is written QUOTED-PRINTABLE ("=XX" for every byte outside 0x21..0x7E, for "=" and
//     ";", and for a blank or TAB at the end of the value or at the start of a physical line),
//     with CHARSET=WINDOWS-1252 when it holds a byte above 0x7F, and with soft line breaks
//     ("=" CR LF) so that no physical line exceeds 75 octets. A plain value does not end in a
//     blank (readers may drop it).
// Folding (AppendFolded): a logical line longer than 75 octets is broken into physical lines of
// at most 75 octets, CR LF, each continuation starting with one blank (so 74 octets of the
// line); a break never falls inside a UTF-8 sequence (before a byte 0x80..0xBF that follows
// another byte above 0x7F).
#include <cstddef>
#include <string>
#include <string_view>

namespace KalExportLine {

constexpr size_t MaxLineOctets = 75;

// The UTF-8 form of one Windows-1252 byte (1 to 3 bytes).
std::string_view Utf8Of(unsigned char c);

// Appends the text (Windows-1252, n bytes) as an escaped iCalendar 2.0 TEXT value in UTF-8.
void AppendICalText(std::string& out, const char* text, size_t n);

// Appends the logical line (without its CR LF) folded at 75 octets, then CR LF.
void AppendFolded(std::string& out, std::string_view line);

// 1 when the vCalendar 1.0 value must be written QUOTED-PRINTABLE (see above); headLength is
// the length of "NAME[;params]:" in front of it.
int NeedsQuotedPrintable(const char* text, size_t n, size_t headLength);

// Appends a vCalendar 1.0 text property: plain when it may be, else QUOTED-PRINTABLE as above.
// name is the property name (with parameters of its own, if any).
void AppendVCalText(std::string& out, std::string_view name, const char* text, size_t n);

// Windows-1252 from UTF-8: the inverse of Utf8Of for every character the code page holds; any
// other character, and every byte of a malformed sequence, becomes "?". For readers of the
// files that want the system's text back.
std::string Utf8ToWindows1252(std::string_view utf8);

}   // namespace KalExportLine
