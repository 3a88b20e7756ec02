// KalExportLine: escaping, character set and folding of the exported content lines.
#include "KalExportLine.h"

#include <array>
#include <cstdint>

namespace KalExportLine {

namespace {

// Unicode code points of Windows-1252 0x80..0x9F (the undefined five as the C1 controls).
constexpr uint16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 0x80..0x9F a Windows-1252 byte equals its Unicode code point, for example 0xE4 for
// U+00E4, so only that range needs the table.
uint32_t CodePointOf(unsigned char c)
{
    if (c >= 0x80 && c <= 0x9F)
        return HighControls[c - 0x80];
    return c;
}

// Holds the UTF-8 form of all 256 byte values, worked out once. Three bytes are enough because the
// code points come from 16-bit entries. Byte 0xE4 becomes C3 A4, and 0x80 (U+20AC) becomes E2 82
// AC.
struct Utf8Table {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<uint8_t, 256> length{};
    Utf8Table()
    {
        for (int i = 0; i < 256; ++i) {
            uint32_t cp = CodePointOf(static_cast<unsigned char>(i));
            auto& b = bytes[size_t(i)];
            if (cp < 0x80) {
                b[0] = static_cast<char>(cp);
                length[size_t(i)] = 1;
            } else if (cp < 0x800) {
                b[0] = static_cast<char>(0xC0 | (cp >> 6));
                b[1] = static_cast<char>(0x80 | (cp & 0x3F));
                length[size_t(i)] = 2;
            } else {
                b[0] = static_cast<char>(0xE0 | (cp >> 12));
                b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                b[2] = static_cast<char>(0x80 | (cp & 0x3F));
                length[size_t(i)] = 3;
            }
        }
    }
};

const Utf8Table& Table()
{
    // Built on the first call; the language guarantees a single construction even when threads
    // arrive together.
    static const Utf8Table table;
    return table;
}

constexpr char Hex[] = "0123456789ABCDEF";

// Bytes that a plain vCalendar 1.0 value may hold.
bool IsPlainVCal(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E && c != '\\' && c != ';';
}

}   // namespace

// The view points into the static table, so it stays usable without a copy.
std::string_view Utf8Of(unsigned char c)
{
    const Utf8Table& t = Table();
    return std::string_view(t.bytes[c].data(), t.length[c]);
}

// Takes Windows-1252 text and appends escaped UTF-8 without folding it; AppendFolded handles the
// line length.
void AppendICalText(std::string& out, const char* text, size_t n)
{
    const Utf8Table& t = Table();
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            out.append(t.bytes[c].data(), t.length[c]);
            continue;
        }
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ';': out += "\\;"; break;
        case ',': out += "\\,"; break;
        case '\r':
            // CR LF counts as one line break, and a lone CR or LF also becomes \n. The bounds test
            // comes before the look at the next byte.
            if (i + 1 < n && text[i + 1] == '\n')
                ++i;
            out += "\\n";
            break;
        case '\n': out += "\\n"; break;
        case '\t': out += '\t'; break;
        default:
            if (c < 0x20 || c == 0x7F)
                out += ' ';
            else
                out += static_cast<char>(c);
            break;
        }
    }
}

// Appends the line with its CR LF, split into pieces of at most MaxLineOctets bytes. The break
// search stops at pos + 1, so each piece takes at least one byte and the loop ends even on
// malformed UTF-8.
void AppendFolded(std::string& out, std::string_view line)
{
    size_t pos = 0;
    size_t width = MaxLineOctets;
    while (line.size() - pos > width) {
        size_t cut = pos + width;
        // Never break inside a UTF-8 sequence: move the break back to the sequence's first byte.
        while (cut > pos + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80 &&
               static_cast<unsigned char>(line[cut - 1]) >= 0x80)
            --cut;
        out.append(line.data() + pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        // The blank that starts a continuation line counts toward its length, which leaves one
        // byte less for text.
        width = MaxLineOctets - 1;
    }
    out.append(line.data() + pos, line.size() - pos);
    out += "\r\n";
}

// headLength must include the colon, as AppendVCalText passes it, because the limit applies to the
// whole line.
int NeedsQuotedPrintable(const char* text, size_t n, size_t headLength)
{
    if (headLength + n > MaxLineOctets)
        return 1;
    if (n && (text[n - 1] == ' '))
        return 1;   // readers may drop a trailing blank
    for (size_t i = 0; i < n; ++i)
        if (!IsPlainVCal(static_cast<unsigned char>(text[i])))
            return 1;
    return 0;
}

void AppendVCalText(std::string& out, std::string_view name, const char* text, size_t n)
{
    if (!NeedsQuotedPrintable(text, n, name.size() + 1)) {
        out.append(name);
        out += ':';
        out.append(text, n);
        out += "\r\n";
        return;
    }
    bool high = false;
    for (size_t i = 0; i < n && !high; ++i)
        high = static_cast<unsigned char>(text[i]) >= 0x80;
    // The length is measured from the property name, so the name and its parameters use up room on
    // the first line.
    size_t lineStart = out.size();
    out.append(name);
    out += ";ENCODING=QUOTED-PRINTABLE";
    if (high)
        out += ";CHARSET=WINDOWS-1252";
    out += ':';
    char token[3];
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len;
        bool last = i + 1 == n;
        // The equals sign starts an escape and so must be escaped itself. Blanks and tabs stay
        // readable except at the end of the value; "a; " becomes a=3B=20.
        bool literal = (c > 0x20 && c <= 0x7E && c != '=' && c != ';') || ((c == ' ' || c == '\t') && !last);
        if (literal) {
            token[0] = static_cast<char>(c);
            len = 1;
        } else {
            token[0] = '=';
            token[1] = Hex[c >> 4];
            token[2] = Hex[c & 15];
            len = 3;
        }
        // Room for the token and, unless it is the last one, a soft break's "=".
        size_t used = out.size() - lineStart;
        size_t need = len + (last ? 0 : 1);
        if (used + need > MaxLineOctets) {
            // A soft break: decoding removes it, so the value itself gains no line break.
            out += "=\r\n";
            lineStart = out.size();
            // A blank at the start of a physical line would read as folding to some readers.
            if (c == ' ' || c == '\t') {
                token[0] = '=';
                token[1] = Hex[c >> 4];
                token[2] = Hex[c & 15];
                len = 3;
            }
        }
        out.append(token, len);
    }
    out += "\r\n";
}

// Decodes one sequence at a time and writes one byte for it. Characters without a Windows-1252
// byte become a question mark.
std::string Utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        // Checked before the following bytes are read, so a sequence cut off at the end of the
        // input is not read past its end.
        bool ok = i + len <= utf8.size();
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out += '?';
            // Skips only the lead byte, so text after a broken sequence survives: C3 41 gives
            // "?A".
            ++i;
            continue;
        }
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        // Searches the table backwards: U+20AC is entry 0 and gives 0x80. Code points 0x80..0x9F
        // also come this way, so only the five that the table maps to themselves are kept.
        for (int k = 0; k < 32; ++k)
            if (HighControls[k] == cp)
                mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

}   // namespace KalExportLine
