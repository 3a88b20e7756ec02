/*
 * Compares, splits and decodes the texts of an HTTP request and escapes text for HTML. Comparison
 * folds the ASCII letters only, so it does not depend on the locale. Parameters are split at their
 * separators first and decoded afterwards, so an encoded "&" or "=" stays part of its name or
 * value. The functions keep no state; the decoders write over their input, which works because the
 * result is never longer than the input.
 */
#include "HttpText.h"

#include <cstring>

namespace {

inline char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}   // namespace

bool EqualsNoCase(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b))
            return false;
    // The loop stops where one text ends; they are equal only when both end there.
    return *a == *b;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    if (!text || !prefix)
        return false;
    for (; *prefix; ++text, ++prefix)
        if (!*text || Lower(*text) != Lower(*prefix))
            return false;
    return true;
}

bool EndsWithNoCase(const std::string& text, const char* ending)
{
    size_t n = std::strlen(ending);
    if (text.size() < n)
        return false;
    return EqualsNoCase(text.c_str() + text.size() - n, ending);
}

const RequestField* FindParameter(const RequestFieldList& list, const char* name, int n)
{
    if (!name)
        return nullptr;
    for (const RequestField& f : list) {
        // A decoded name can hold a zero byte, where EqualsNoCase stops: the name from "id%00x"
        // would equal "id", so the full length is compared too.
        if (EqualsNoCase(f.name.c_str(), name) && f.name.size() == std::strlen(name)) {
            if (n == 0)
                return &f;
            // n counts down over the matches, so 1 finds the second parameter of that name.
            --n;
        }
    }
    return nullptr;
}

// Takes item after item: in "keep-alive, close" the second loses its leading blank and matches
// "close". The whole item is compared, so "closed" does not match.
int MatchToken(const char* value, const char* token)
{
    if (!value || !token)
        return 0;
    size_t tokenLength = std::strlen(token);
    const char* p = value;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* start = p;
        while (*p && *p != ',')
            ++p;
        const char* end = p;
        while (end > start && (end[-1] == ' ' || end[-1] == '\t'))
            --end;
        if (end - start >= 2 && *start == '"' && end[-1] == '"') {
            ++start;
            --end;
        }
        if (size_t(end - start) == tokenLength) {
            bool same = true;
            for (size_t i = 0; i < tokenLength && same; ++i)
                same = Lower(start[i]) == Lower(token[i]);
            if (same)
                return 1;
        }
        if (!*p)
            return 0;
        ++p;   // the comma
    }
}

size_t UrlDecode(char* text, bool plusIsBlank)
{
    if (!text)
        return 0;
    char* out = text;
    const char* in = text;
    while (*in) {
        char c = *in;
        // The tests run from left to right: at the end of the text in[1] is the zero byte, which
        // is no digit, so in[2] is not read.
        if (c == '%' && HexValue(in[1]) >= 0 && HexValue(in[2]) >= 0) {
            *out++ = char(HexValue(in[1]) * 16 + HexValue(in[2]));
            in += 3;
            continue;
        }
        *out++ = (plusIsBlank && c == '+') ? ' ' : c;
        ++in;
    }
    *out = 0;
    return size_t(out - text);
}

void UrlDecode(std::string& text, bool plusIsBlank)
{
    size_t out = 0;
    size_t n = text.size();
    for (size_t in = 0; in < n;) {
        char c = text[in];
        // "%2541" becomes "%41": reading goes on behind the three characters used, and the byte
        // written is not looked at again.
        if (c == '%' && in + 2 < n && HexValue(text[in + 1]) >= 0 && HexValue(text[in + 2]) >= 0) {
            text[out++] = char(HexValue(text[in + 1]) * 16 + HexValue(text[in + 2]));
            in += 3;
            continue;
        }
        text[out++] = (plusIsBlank && c == '+') ? ' ' : c;
        ++in;
    }
    text.resize(out);
}

// An empty text gives one parameter with an empty name, and so does a trailing "&". A second "="
// stays in the value: "a=b=c" gives "b=c". When 1 or 2 is returned, the parameters found before
// remain in the list.
int ParseParameters(const char* text, size_t length, RequestFieldList& list, size_t maxName, size_t maxCount)
{
    size_t pos = 0;
    for (;;) {
        size_t nameStart = pos;
        while (pos < length && text[pos] != '=' && text[pos] != '&')
            ++pos;
        if (pos - nameStart > maxName)
            return 1;
        if (list.size() >= maxCount)
            return 2;
        RequestField field;
        field.name.assign(text + nameStart, pos - nameStart);
        UrlDecode(field.name, true);
        if (pos < length && text[pos] == '=') {
            ++pos;
            size_t valueStart = pos;
            while (pos < length && text[pos] != '&')
                ++pos;
            field.value.assign(text + valueStart, pos - valueStart);
            UrlDecode(field.value, true);
            // Tells "b=" from "b", whose values are both empty.
            field.hasValue = true;
        }
        list.push_back(std::move(field));
        if (pos >= length)
            return 0;
        ++pos;   // the "&"
    }
}

std::string HtmlAttributeText(const char* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += *p; break;
        }
    }
    return out;
}
