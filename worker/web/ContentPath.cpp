/*
 * Judges a url by its bytes and its parts, joins it to a folder, and checks where the resulting
 * path really leads. The byte test reads a table of 256 flags that is filled at program start and
 * not changed later. The url tests work on the text alone; the folder tests ask the file system
 * through realpath, except on Windows, where that step is left out. HandleRequest runs them in
 * that order: text first, then the joined path against the canonical folder.
 */
#include "ContentPath.h"

#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <climits>
#include <stdlib.h>
#endif

namespace ContentPath {

namespace {

struct AllowedTable {
    bool allowed[256] = {};
    AllowedTable()
    {
        for (const char* p = " !()+-./\\_"; *p; ++p)
            allowed[(unsigned char)*p] = true;
        for (int c = '0'; c <= '9'; ++c)
            allowed[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c)
            allowed[c] = allowed[c - 'A' + 'a'] = true;
        for (int c = 0xC0; c <= 0xFF; ++c)
            allowed[c] = true;
    }
};

const AllowedTable g_table;

// "com1.txt" gives the base "COM1" and is refused; "COM10" has five characters and passes.
bool IsDeviceName(const std::string& part)
{
    // The name before the first point, without trailing blanks, in upper case.
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
        base[3] <= '9')
        return true;
    return false;
}

}   // namespace

bool IsAllowedByte(unsigned char c)
{
    return g_table.allowed[c];
}

bool IsAllowedUrl(const std::string& url)
{
    for (unsigned char c : url)
        if (!g_table.allowed[c])
            return false;
    return url.find("..") == std::string::npos;
}

bool HasRefusedPart(const std::string& url)
{
    size_t start = 0;
    // start may equal the size once: after a closing separator the last part is empty and skipped,
    // and substr at the size is still valid.
    while (start <= url.size()) {
        size_t end = url.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = url.size();
        std::string part = url.substr(start, end - start);
        if (!part.empty()) {
            if (part.back() == '.' || part.back() == ' ')
                return true;
            if (IsDeviceName(part))
                return true;
        }
        start = end + 1;
    }
    return false;
}

std::string FilePath(const std::string& folder, const std::string& url)
{
    std::string path = folder.substr(0, 499);
    if (url.empty() || url[0] != '\\')
        path += '\\';
    path += url;
#ifndef _WIN32
    for (char& c : path)
        if (c == '\\')
            c = '/';
#endif
    return path;
}

std::string CanonicalFolder(const std::string& folder)
{
#ifdef _WIN32
    return folder;
#else
    std::string path = folder.substr(0, 499);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return std::string();
    return resolved;
#endif
}

bool IsInside(const std::string& canonicalFolder, const std::string& path)
{
#ifdef _WIN32
    (void)canonicalFolder;
    (void)path;
    return true;
#else
    if (canonicalFolder.empty())
        return false;
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return false;
    size_t n = canonicalFolder.size();
    if (std::strncmp(resolved, canonicalFolder.c_str(), n) != 0)
        return false;
    // The match must end at a separator: "/srv/web" is a prefix of "/srv/web2/a", but the next
    // character there is "2". The second test serves a folder that ends in "/" itself, such as the
    // root.
    return resolved[n] == '/' || (n > 0 && canonicalFolder[n - 1] == '/');
#endif
}

}   // namespace ContentPath
