#include "HtmlFieldEscape.h"

#include <cstring>

namespace {

// The characters of the bytes 0x80 to 0x9F in Windows-1252; the five bytes it leaves free
// stand for the control characters of the same number.
const unsigned short Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}   // namespace

void HtmlFieldEscapeAppend(std::string& out, const char* text, size_t length)
{
    if (!text)
        return;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = (unsigned char)text[i];
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\'': out += "&#39;"; continue;
        case 0: continue;
        default: break;
        }
        if (c >= 32 && c <= 126) {
            out += char(c);
            continue;
        }
        const unsigned code = (c >= 0x80 && c <= 0x9F) ? Cp1252High[c - 0x80] : c;
        out += "&#";
        out += std::to_string(code);
        out += ';';
    }
}

std::string HtmlFieldEscape(const char* text)
{
    std::string out;
    if (text)
        HtmlFieldEscapeAppend(out, text, std::strlen(text));
    return out;
}
