/*
 * Decides by comparing hosts: the Origin and Referer values are trimmed and cut down to host and
 * port, then matched without regard to case against the trimmed Host header.
 */
#include "SameOriginCheck.h"

#include <cctype>
#include <string>

namespace {

// The casts matter because tolower is undefined for negative char values.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The "host[:port]" of an absolute url ("http://host:port/path"); empty when there is none.
std::string HostOfUrl(const std::string& url)
{
    size_t at = url.find("://");
    if (at == std::string::npos)
        return {};
    size_t start = at + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Drops user information before the last at sign, so u@h:80 gives h:80.
    size_t user = host.rfind('@');
    return user == std::string::npos ? host : host.substr(user + 1);
}

// A header's value without the blanks and tabs the header line has around it.
std::string Trimmed(const std::string& value)
{
    size_t from = value.find_first_not_of(" \t");
    if (from == std::string::npos)
        return {};
    size_t to = value.find_last_not_of(" \t");
    return value.substr(from, to - from + 1);
}

}   // namespace

bool IsSameOriginRequest(const IServerRequest& request)
{
    const RequestField* host = FindParameter(request.headers, "Host");
    std::string own = host && host->hasValue ? Trimmed(host->value) : "";
    for (const char* name : {"Origin", "Referer"}) {
        const RequestField* f = FindParameter(request.headers, name);
        std::string value = f && f->hasValue ? Trimmed(f->value) : "";
        // An absent or blank header has no say; the other one is still checked.
        if (value.empty())
            continue;
        std::string named = HostOfUrl(value);
        // Ports are compared as text, so h and h:80 differ. Without a Host header a request that
        // carries either of the two headers is refused.
        if (named.empty() || own.empty() || !EqualNoCase(named, own))
            return false;
    }
    return true;
}
