// Small text helpers of the mail code (see MailText.h).
#include "MailText.h"

#include <cstdio>
#include <vector>

// Formats, filters and splits short texts for the mail code. Formatting measures first and prints
// second, so no fixed buffer limits the length.
std::string MailFormatV(const char* format, va_list args)
{
    // The measuring pass uses up its argument list, so it gets a copy and leaves args for the real
    // one.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // Covers both a formatting error (negative) and an empty result.
    if (n <= 0)
        return std::string();
    std::vector<char> buffer(size_t(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), size_t(n));
}

std::string MailFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = MailFormatV(format, args);
    va_end(args);
    return s;
}

std::string WithoutLineBreaks(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != '\r' && *p != '\n')
            out.push_back(*p);
    return out;
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

std::vector<std::string> MailListEntries(const std::string& list)
{
    std::vector<std::string> out;
    size_t at = 0;
    // Worked through, "a\r\n\nb" gives "a" and "b": the CR is removed and the empty line dropped.
    // Setting at past the last end stops the loop.
    while (at <= list.size()) {
        size_t end = list.find('\n', at);
        if (end == std::string::npos)
            end = list.size();
        std::string e = list.substr(at, end - at);
        if (!e.empty() && e.back() == '\r')
            e.pop_back();
        if (!e.empty())
            out.push_back(std::move(e));
        at = end + 1;
    }
    return out;
}
