/*
 * Reads an HTTP answer one byte at a time, so nothing beyond the head is taken from the source
 * before the body is asked for. ApiReadAnswerHead comes first, and its contentLength is the length
 * to pass to ApiReadAnswerBody.
 */
#include "ApiAnswerReader.h"

#include <cstdlib>
#include <cstring>

namespace {

bool ReadLine(ApiByteSource& source, int timeout, std::string& line)
{
    line.clear();
    unsigned char c = 0;
    for (;;) {
        if (!source.ReadByte(c, timeout))
            return false;
        // The caller's time-out covers only the first byte, the wait for the line to begin.
        timeout = ApiLineTimeout;
        if (c == '\r')
            break;
        // Checked before the byte is added: 1999 bytes followed by a carriage return pass, a
        // 2000th byte fails.
        if (line.size() >= size_t(ApiMaxLine))
            return false;
        line += char(c);
    }
    return source.ReadByte(c, ApiLineTimeout);   // the line feed, dropped
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}   // namespace

bool ApiReadAnswerHead(ApiByteSource& source, int statusTimeout, ApiAnswerHead& head)
{
    // Clears values of an earlier answer; after a failed read the head may be partly filled.
    head = ApiAnswerHead();
    std::string line;
    if (!ReadLine(source, statusTimeout, line) || !StartsWith(line, "HTTP/1.1 "))
        return false;
    // 9 is the length of "HTTP/1.1 "; "HTTP/1.1 200 OK" gives 200, as atoi stops at the space.
    head.status = std::atoi(line.c_str() + 9);
    for (;;) {
        if (!ReadLine(source, ApiLineTimeout, line))
            return false;
        if (line.empty())
            return true;
        if (StartsWith(line, "Tidora-Version: ")) {
            head.serverVersion = std::atoi(line.c_str() + 16);
        } else if (StartsWith(line, "Content-Length: ")) {
            char* end = nullptr;
            long long n = std::strtoll(line.c_str() + 16, &end, 10);
            // The range is checked in long long, before the cast to long, which has only 32 bits
            // on Windows.
            if (n < 0 || n > (long long)ApiMaxInflatedBody)
                return false;
            head.contentLength = long(n);
        } else if (StartsWith(line, "Set-Cookie: TidoraSession=")) {
            // 26 is the prefix length; "Set-Cookie: TidoraSession=abc; path=/" leaves "abc".
            std::string value = line.substr(26);
            size_t semicolon = value.find(';');
            if (semicolon != std::string::npos)
                value.resize(semicolon);
            if (value.size() > size_t(ApiMaxCookieValue))
                value.resize(ApiMaxCookieValue);
            head.cookie = value;
            head.hasCookie = true;
        }
    }
}

bool ApiReadAnswerBody(ApiByteSource& source, long length, ApiBytes& body)
{
    body.clear();
    // A negative length must stop here, since the cast for reserve would make it huge.
    if (length < 0 || length > long(ApiMaxInflatedBody))
        return false;
    body.reserve(size_t(length));
    for (long i = 0; i < length; ++i) {
        unsigned char c = 0;
        if (!source.ReadByte(c, ApiLineTimeout))
            return false;
        body.push_back(c);
    }
    return true;
}

std::string ApiCookieLine(const std::string& cookie)
{
    return "Cookie: TidoraSession=" + cookie + ";\r\n";
}
