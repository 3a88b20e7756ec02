/*
 * Works on path texts alone, without touching the file system. Split and Join are the base:
 * matching, destination building and volume names take a path apart, compare or replace single
 * parts, and put it together again. Comparisons go through Upper, or through PathUpper where both
 * separators must count alike. A restore can select a stored path with MatchPath, derive its
 * target with MakeDestPath and check a path with IsSafeStoredPath; the functions share no state,
 * so the order is up to the caller.
 */
#include "SichPath.h"

#include <climits>
#include <vector>

namespace SichPath {
namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char PathUpper(char c)
{
    return c == '/' ? '\\' : Upper(c);
}

}   // namespace

// Each character lands in exactly one part, so Join gives back the same text.
SichPathParts Split(const std::string& path)
{
    SichPathParts p;
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':') {
        p.drive = path.substr(0, 2);
        at = 2;
    }
    size_t lastSep = std::string::npos;
    for (size_t i = at; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            lastSep = i;
    if (lastSep != std::string::npos) {
        p.directory = path.substr(at, lastSep + 1 - at);
        at = lastSep + 1;
    }
    std::string file = path.substr(at);
    // Only the file part is searched, so dots in directories do not count. "a.tar.gz" gives
    // "a.tar" and ".gz"; ".profile" gives an empty name and the extension ".profile".
    size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        p.name = file;
    } else {
        p.name = file.substr(0, dot);
        p.extension = file.substr(dot);
    }
    return p;
}

std::string Join(const SichPathParts& parts)
{
    return parts.drive + parts.directory + parts.name + parts.extension;
}

char Upper(char c)
{
    // Where char is signed, accented letters are negative and would miss the range tests below.
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z')
        return char(u - 32);
    // Windows-1252: the accented small letters and the four letters outside that block.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return char(u - 32);
    switch (u) {
    case 0x9A: return char(0x8A);   // s caron
    case 0x9C: return char(0x8C);   // oe
    case 0x9E: return char(0x8E);   // z caron
    case 0xFF: return char(0x9F);   // y diaeresis
    default: return c;
    }
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

bool EqualPathNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (PathUpper(a[i]) != PathUpper(b[i]))
            return false;
    return true;
}

bool BeginsWithPathNoCase(const std::string& text, const std::string& prefix)
{
    // Also keeps text[i] below within range; an empty prefix begins every text.
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (PathUpper(text[i]) != PathUpper(prefix[i]))
            return false;
    return true;
}

bool MatchWildcard(const std::string& text, const std::string& pattern)
{
    // match[i]: does text[i..] match pattern[j..]; computed column by column from the end of
    // the pattern. later[i]: does any text[k..] with i <= k < n match pattern[j + 1..].
    const size_t n = text.size(), m = pattern.size();
    std::vector<char> next(n + 1, 0), cur(n + 1, 0), later(n + 2, 0);
    next[n] = 1;   // column j = m: only the empty rest of the text matches
    // Example "ab" against "*b": the column for "b" becomes 0, 1, 0, as only the text from
    // position 1 matches. For "*", later[0] finds that 1, so next[0] ends as 1 and the text
    // matches.
    for (size_t j = m; j-- > 0;) {
        // later[] over the column j + 1 (held in next), text positions below n only.
        later[n] = 0;
        for (size_t i = n; i-- > 0;)
            later[i] = char(next[i] || later[i + 1]);
        char p = pattern[j];
        // For this reason "brief*" does not take "brief": a last star finds no character left.
        cur[n] = 0;   // the text ran out while the pattern has characters
        for (size_t i = 0; i < n; ++i) {
            if (p == '?')
                cur[i] = next[i + 1];
            else if (p == '*')
                cur[i] = j + 1 == m ? 1 : later[i];
            else
                cur[i] = char(Upper(text[i]) == Upper(p) && next[i + 1]);
        }
        // The finished column becomes the one to the right of the next; cur's old values do no
        // harm, as every position is written again.
        next.swap(cur);
    }
    return next[0] != 0;
}

bool MatchPath(const std::string& path, const std::string& pattern, bool recursive)
{
    SichPathParts p = Split(path);
    SichPathParts q = Split(pattern);
    if (!q.drive.empty() && !EqualNoCase(q.drive, p.drive))
        return false;
    // A pattern without a directory matches files in any directory.
    if (!q.directory.empty()) {
        // The directory ends in its separator, so a recursive "\daten\" takes "\daten\alt\" but
        // not "\daten2\".
        if (recursive ? !BeginsWithPathNoCase(p.directory, q.directory) : !EqualPathNoCase(p.directory, q.directory))
            return false;
    }
    return MatchWildcard(p.name, q.name) && MatchWildcard(p.extension, q.extension);
}

// Expects a path that MatchPath accepted with the same pattern and recursive value: the pattern's
// directory is cut off by its length alone, without comparing again.
std::string MakeDestPath(const std::string& path, const std::string& pattern, const std::string& destination,
                         bool recursive)
{
    SichPathParts p = Split(path);
    SichPathParts d = Split(destination);
    SichPathParts q = Split(pattern);
    if (!d.drive.empty())
        p.drive = d.drive;
    else if (!d.directory.empty())
        p.drive.clear();
    if (!d.directory.empty()) {
        if (!recursive) {
            p.directory = d.directory;
        } else {
            // Example: "c:\a\b\x.doc" with pattern "\a\*.*" and destination "d:\z\" leaves "b\"
            // and gives "d:\z\b\x.doc". Without a directory in the pattern, the whole "\a\b\" is
            // kept below the destination.
            std::string below = q.directory.size() < p.directory.size() ? p.directory.substr(q.directory.size()) : "";
            size_t lead = 0;
            while (lead < below.size() && IsSeparator(below[lead]))
                ++lead;
            p.directory = d.directory + below.substr(lead);
        }
    }
    // A destination directory needs its last separator: "d:\z" splits into directory "\" and name
    // "z", so "x.doc" would become "d:\z.doc".
    if (!d.name.empty() && d.name[0] != '*')
        p.name = d.name;
    if (!d.extension.empty() && d.extension[0] != '*' && d.extension.compare(0, 2, ".*") != 0)
        p.extension = d.extension;
    return Join(p);
}

bool IsSafeStoredPath(const std::string& path)
{
    if (path.empty() || path.size() > MaxStoredPath)
        return false;
    for (size_t i = 0; i < path.size(); ++i) {
        // Unsigned, so that accented letters are not taken for control characters where char is
        // signed.
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
            return false;
        if (c == ':' && !(i == 1 && IsLetter(path[0])))
            return false;
    }
    // Any "?" was refused in the loop above, so it is the form with a dot that is caught here,
    // with either separator.
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        IsSeparator(path[3]))
        return false;
    // Components: a climbing one is "..", or any run of two or more dots with blanks behind
    // (Windows drops trailing dots and blanks from a name).
    size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    // Runs one step past the end so that the last component, which has no separator behind it, is
    // examined too. A drive is skipped, so "c:..\x" is seen to begin with "..".
    for (size_t i = start; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i]))
            continue;
        std::string part = path.substr(start, i - start);
        start = i + 1;
        size_t dots = 0;
        bool onlyDotsAndBlanks = !part.empty();
        for (char c : part) {
            if (c == '.')
                ++dots;
            else if (c != ' ')
                onlyDotsAndBlanks = false;
        }
        // A plain "." passes, while "..", "..." and ". " are refused; "a..b" passes because of its
        // letters.
        if (onlyDotsAndBlanks && (dots >= 2 || (dots == 1 && part != ".")))
            return false;
    }
    return true;
}

std::string VolumeName(const std::string& archivePath, long k)
{
    // The first volume carries no number; values below 1 are treated like it.
    if (k <= 1)
        return archivePath;
    SichPathParts p = Split(archivePath);
    p.name += std::to_string(k);
    return Join(p);
}

bool IsVolumeName(const std::string& fileName, const std::string& archivePath, long counter)
{
    SichPathParts a = Split(archivePath);
    SichPathParts f = Split(fileName);
    if (!EqualNoCase(f.extension, a.extension) || f.name.size() < a.name.size())
        return false;
    if (!EqualNoCase(f.name.substr(0, a.name.size()), a.name))
        return false;
    std::string rest = f.name.substr(a.name.size());
    // The bare archive name is volume 1 and is accepted whatever the counter is.
    if (rest.empty())
        return true;
    long value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return false;
        // The remaining characters are still checked, so a non-digit behind a large number is
        // refused. With counter 12, "120" grows from 12 to 120 and fails the last comparison.
        if (value > counter)   // already beyond: more digits only make it larger
            continue;
        value = value * 10 + (c - '0');
    }
    return value <= counter;
}

long ReadNumber(const std::string& token)
{
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) {
        negative = token[i] == '-';
        ++i;
    }
    // Held at the largest magnitude of long (one more for a negative number).
    const unsigned long long cap = (unsigned long long)LONG_MAX + (negative ? 1u : 0u);
    unsigned long long value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        unsigned digit = unsigned(token[i] - '0');
        // Tested before multiplying, so nothing overflows. With a cap of 2147483647 and value
        // 214748364, a digit 7 still fits, while 8 gives the cap; once there, the value stays
        // there.
        value = value > (cap - digit) / 10 ? cap : value * 10 + digit;
    }
    if (negative)
        return value == (unsigned long long)LONG_MAX + 1 ? LONG_MIN : -long(value);
    return long(value);
}

}   // namespace SichPath
