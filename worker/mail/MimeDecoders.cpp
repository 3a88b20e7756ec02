// The decoders of mail texts (see MimeDecoders.h).
#include "MimeDecoders.h"

namespace {

// Decodes base64, quoted-printable and the encoded words of header values into raw bytes.
// Quoted-printable and Q words share QDecode, which uses this digit lookup; base64 runs through a
// table and an append function whose state carries an unfinished group from one call to the next.
// Broken input raises no error: it is kept as text or passed over.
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

// The value of each byte in the base64 alphabet: 0 to 63, Pad for "=", Skip for the rest.
constexpr signed char Pad = -2;
constexpr signed char Skip = -1;
// Filled at compile time. Pad and Skip are both negative, so a single sign test tells alphabet
// characters from everything else.
struct Base64Table {
    signed char value[256];
    constexpr Base64Table() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = Skip;
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = static_cast<signed char>(i);
            value['a' + i] = static_cast<signed char>(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<signed char>(52 + i);
        value[int('+')] = 62;
        value[int('/')] = 63;
        value[int('=')] = Pad;
    }
};
constexpr Base64Table Base64Values;

// underscoreIsBlank is set for encoded words in headers, where "_" stands for a blank; in bodies
// it is an ordinary character.
std::string QDecode(const char* text, size_t length, bool underscoreIsBlank)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        // A run without "=" (and "_" in words) goes over at once.
        size_t run = i;
        while (run < length && text[run] != '=' && !(underscoreIsBlank && text[run] == '_'))
            ++run;
        if (run > i) {
            out.append(text + i, run - i);
            // One short of the run's end, because the loop's ++i adds the last step.
            i = run - 1;
            continue;
        }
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
        // A digit beyond the end counts as -1, so a cut escape such as "=4" is treated as broken.
        // "=C3" gives 12 * 16 + 3 = 195.
        const int hi = i + 1 < length ? HexValue(static_cast<unsigned char>(text[i + 1])) : -1;
        const int lo = i + 2 < length ? HexValue(static_cast<unsigned char>(text[i + 2])) : -1;
        if (hi >= 0 && lo >= 0) {
            out.push_back(char(hi * 16 + lo));
            i += 2;
        } else {
            // Only the "=" is consumed here; the characters after it are read again as normal
            // text, so "=4G" comes out unchanged.
            out.push_back('=');   // a broken escape stays as it stands
        }
    }
    return out;
}

}   // namespace

std::string QuotedPrintableDecode(const char* text, size_t length)
{
    return QDecode(text, length, false);
}

std::string QuotedPrintableDecode(const std::string& text)
{
    return QDecode(text.data(), text.size(), false);
}

// Can be called piece by piece: a group split between two calls is finished by the second,
// provided the caller passes the same state. Output is appended, and what out already holds stays.
void Base64DecodeAppend(const char* text, size_t length, Base64State& state, std::string& out)
{
    // Decoded into a buffer on the stack, appended in blocks (no zero-filled room in out).
    char buffer[3072];
    char* o = buffer;
    // One pass writes at most three bytes, so testing against this mark once per pass keeps the
    // writes inside the buffer.
    char* const flushAt = buffer + sizeof buffer - 6;
    int* group = state.group;
    int n = state.count;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length; ++i) {
        if (o >= flushAt) {
            out.append(buffer, size_t(o - buffer));
            o = buffer;
        }
        // Whole groups of four alphabet characters at once.
        if (n == 0 && i + 4 <= length) {
            const int a = Base64Values.value[p[i]], b = Base64Values.value[p[i + 1]], c = Base64Values.value[p[i + 2]],
                      d = Base64Values.value[p[i + 3]];
            // Pad and Skip keep their sign bit through the OR, so one test covers all four.
            // Otherwise the code below takes a single character.
            if ((a | b | c | d) >= 0) {
                // "TWFu" has the values 19, 22, 5 and 46 and gives 77, 97 and 110, which is "Man".
                o[0] = char((a << 2) | (b >> 4));
                o[1] = char(((b & 15) << 4) | (c >> 2));
                o[2] = char(((c & 3) << 6) | d);
                o += 3;
                i += 3;
                continue;
            }
        }
        const int v = Base64Values.value[p[i]];
        if (v == Pad) {
            // Padding ends the group: two characters give one byte, three give two.
            if (n >= 2) {
                *o++ = char((group[0] << 2) | (group[1] >> 4));
                // "TWE=" arrives here with three values, 19, 22 and 4, and gives 77 and 97, "Ma".
                if (n == 3)
                    *o++ = char(((group[1] & 15) << 4) | (group[2] >> 2));
            }
            // A second "=" then finds an empty group and writes nothing.
            n = 0;
            continue;
        }
        // Line breaks and other foreign characters are passed over without disturbing the group in
        // progress.
        if (v < 0)
            continue;
        group[n++] = v;
        if (n == 4) {
            o[0] = char((group[0] << 2) | (group[1] >> 4));
            o[1] = char(((group[1] & 15) << 4) | (group[2] >> 2));
            o[2] = char(((group[2] & 3) << 6) | group[3]);
            o += 3;
            n = 0;
        }
    }
    // Always 0 to 3 here, as a full group is written at once; the next call continues from it.
    state.count = n;
    out.append(buffer, size_t(o - buffer));
}

std::string Base64Decode(const char* text, size_t length)
{
    // An incomplete last group is dropped: the state is not looked at afterwards.
    std::string out;
    out.reserve(length / 4 * 3 + 3);
    Base64State state;
    Base64DecodeAppend(text, length, state, out);
    return out;
}

// Expects one line without its line end. A closing "=" joins it to the next line, so "abc=" and
// then "def" append "abcdef\r\n".
void QuotedPrintableDecodeLine(const char* line, size_t length, std::string& out)
{
    if (length > 0 && line[length - 1] == '=') {
        out += QDecode(line, length - 1, false);
        return;
    }
    out += QDecode(line, length, false);
    out += "\r\n";
}

std::string Base64Decode(const std::string& text)
{
    return Base64Decode(text.data(), text.size());
}

// The charset named in a word is skipped, not applied: the result holds the bytes as that charset
// encodes them.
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
        // The search starts after the second "?", since in "=?x?Q?=41?=" that "?" and the "=" of
        // the escape would otherwise look like the end.
        const size_t end = shaped ? value.find("?=", q1 + 3) : std::string::npos;
        // An unknown letter or a missing end stops decoding, and the rest of the value is copied
        // as it stands.
        if ((letter != 'B' && letter != 'b' && letter != 'Q' && letter != 'q') || end == std::string::npos) {
            out.append(value, at, std::string::npos);
            break;
        }
        // Blanks between two encoded words are not part of the text.
        const bool onlyBlanks = value.find_first_not_of(" \t", at) >= start;
        // "=?x?Q?a?= =?x?Q?b?=" gives "ab", while blanks between a word and plain text are kept.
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
