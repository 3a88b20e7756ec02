// The decoders of mail texts (see MimeDecoders.h).
#include "MimeDecoders.h"

namespace {

int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::string QDecode(const char* text, size_t length, bool underscoreIsBlank)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '_' && underscoreIsBlank) {
            out.push_back(' ');
            continue;
        }
        if (c != '=') {
            out.push_back(char(c));
            continue;
        }
        if (i + 1 < length && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
            // A soft line break: the "=" and its line end go.
            ++i;
            if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n')
                ++i;
            continue;
        }
        const int hi = i + 1 < length ? HexValue(static_cast<unsigned char>(text[i + 1])) : -1;
        const int lo = i + 2 < length ? HexValue(static_cast<unsigned char>(text[i + 2])) : -1;
        if (hi >= 0 && lo >= 0) {
            out.push_back(char(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back('=');   // a broken escape stays as it stands
        }
    }
    return out;
}

} // namespace

std::string QuotedPrintableDecode(const char* text, size_t length)
{
    return QDecode(text, length, false);
}

std::string QuotedPrintableDecode(const std::string& text)
{
    return QDecode(text.data(), text.size(), false);
}

std::string Base64Decode(const char* text, size_t length)
{
    std::string out;
    out.reserve(length / 4 * 3 + 3);
    int group[4];
    int n = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            // Padding ends the group: two characters give one byte, three give two.
            if (n >= 2) {
                out.push_back(char((group[0] << 2) | (group[1] >> 4)));
                if (n == 3)
                    out.push_back(char(((group[1] & 15) << 4) | (group[2] >> 2)));
            }
            n = 0;
            continue;
        }
        const int v = Base64Value(c);
        if (v < 0)
            continue;
        group[n++] = v;
        if (n == 4) {
            out.push_back(char((group[0] << 2) | (group[1] >> 4)));
            out.push_back(char(((group[1] & 15) << 4) | (group[2] >> 2)));
            out.push_back(char(((group[2] & 3) << 6) | group[3]));
            n = 0;
        }
    }
    return out;
}

std::string Base64Decode(const std::string& text)
{
    return Base64Decode(text.data(), text.size());
}

std::string DecodeEncodedWords(const std::string& value)
{
    std::string out;
    size_t at = 0;
    bool afterWord = false;
    while (at < value.size()) {
        const size_t start = value.find("=?", at);
        if (start == std::string::npos) {
            out.append(value, at, std::string::npos);
            break;
        }
        // charset ? letter ? text ?=
        const size_t q1 = value.find('?', start + 2);
        const bool shaped = q1 != std::string::npos && q1 + 2 < value.size() && value[q1 + 2] == '?';
        const char letter = shaped ? value[q1 + 1] : 0;
        const size_t end = shaped ? value.find("?=", q1 + 3) : std::string::npos;
        if ((letter != 'B' && letter != 'b' && letter != 'Q' && letter != 'q') || end == std::string::npos) {
            out.append(value, at, std::string::npos);
            break;
        }
        // Blanks between two encoded words are not part of the text.
        const bool onlyBlanks = value.find_first_not_of(" \t", at) >= start;
        if (!(afterWord && onlyBlanks))
            out.append(value, at, start - at);
        const char* text = value.data() + q1 + 3;
        const size_t length = end - (q1 + 3);
        if (letter == 'B' || letter == 'b')
            out += Base64Decode(text, length);
        else
            out += QDecode(text, length, true);
        at = end + 2;
        afterWord = true;
    }
    return out;
}
