#pragma once
// The encoders of the mails the worker sends.
//
// QuotedPrintableEncode(text, startColumn): bytes 33 to 60 and 62 to 126 are copied; every
// other byte (blank, tab, CR, LF, "=", control bytes, bytes above 126) becomes "=" and two
// capital hexadecimal digits. A soft break "=\r\n" keeps every line, its "=" included, at most
// 76 characters long; the first line starts at startColumn. Line ends are encoded like any
// other byte, so the decoded text keeps them exactly.
//
// DotStuff(text): a line that begins with a period gets one more in front (the first line
// included); a line begins after a line feed.
//
// Base64Encode(data, length): the standard alphabet, a CR LF after every 76 characters and at
// the end ("==" or "=" padding before it); no data gives CR LF alone.
//
// CrLfLines(text): every bare LF and every bare CR becomes CR LF (SMTP carries no other line
// end).
//
// HeaderText(text): a header value as it may be sent: CR and LF become blanks, and a value
// with bytes outside 32..126 becomes RFC 2047 "=?windows-1252?Q?...?=" words of at most 75
// characters, separated by CR LF and a blank (a folded header line).
//
// HasEightBit(text): a byte above 127 (or a control byte other than CR, LF and tab).
#include <cstddef>
#include <string>

std::string QuotedPrintableEncode(const std::string& text, int startColumn);
std::string DotStuff(const std::string& text);
std::string Base64Encode(const void* data, size_t length);
std::string CrLfLines(const std::string& text);
std::string HeaderText(const std::string& text);
bool HasEightBit(const std::string& text);
