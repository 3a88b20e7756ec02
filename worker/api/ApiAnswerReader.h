#pragma once
// The client's side of an answer of the client interface: the head (status line, the
// "Tidora-Version", "Content-Length" and "Set-Cookie" lines) and the body, read byte by byte
// from the connection through ApiByteSource, with the time-outs of ApiProtocol.h.
//
//   - A line is the bytes up to a carriage return; the byte after it (the line feed) is
//     dropped. A line longer than 1999 bytes fails the read.
//   - The status line waits `statusTimeout` seconds, every further line and byte
//     ApiLineTimeout; it must begin "HTTP/1.1 ", the status code is the number after it.
//   - Header names are compared exactly (case counts). "Set-Cookie: TidoraSession=" gives the
//     cookie value up to ";" or the end of the line, at most 198 characters.
//   - A missing "Content-Length" is 0; a negative one, or one above ApiMaxInflatedBody (the
//     client takes no body larger than anything the worker sends), fails the read.
#include "ApiProtocol.h"

#include <string>

class ApiByteSource {
public:
    virtual ~ApiByteSource() = default;
    // One byte within the time-out (seconds); false on a time-out, a closed connection or an
    // error.
    virtual bool ReadByte(unsigned char& byte, int timeoutSeconds) = 0;
};

struct ApiAnswerHead {
    int status = 0;
    int serverVersion = 0;   // from "Tidora-Version: " (0 when missing); kept, not acted on
    long contentLength = 0;
    bool hasCookie = false;
    std::string cookie;   // the value of "Set-Cookie: TidoraSession="
};

constexpr int ApiMaxLine = 1999;
constexpr int ApiMaxCookieValue = 198;

bool ApiReadAnswerHead(ApiByteSource& source, int statusTimeout, ApiAnswerHead& head);
// Reads exactly `length` body bytes.
bool ApiReadAnswerBody(ApiByteSource& source, long length, ApiBytes& body);
// The cookie line a client sends with every request once it has a cookie.
std::string ApiCookieLine(const std::string& cookie);
