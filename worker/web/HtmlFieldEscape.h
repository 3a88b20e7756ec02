#pragma once
// The text of a form field's value attribute or of a text area, byte for byte: unlike
// HtmlEscape (which drops control characters and the bytes 127 to 160, and turns a line feed
// into "<br>"), every byte of the 8-bit text comes back when the browser posts the field:
//   "&", "<", ">", '"' and "'" become "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;";
//   the bytes 32 to 126 stay;
//   every other byte becomes a numeric character reference to its character in the system's
//   8-bit code page (Windows-1252): TAB "&#9;", line feed "&#10;", carriage return "&#13;",
//   0x80 (the Euro sign) "&#8364;", 0xA0 (no-break space) "&#160;", 0xE4 "&#228;";
//   the zero byte, which no posted field can carry, is left out.
#include <cstddef>
#include <string>

void HtmlFieldEscapeAppend(std::string& out, const char* text, size_t length);
std::string HtmlFieldEscape(const char* text);
