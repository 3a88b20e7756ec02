#pragma once
// The answers of the client-interface handlers, byte for byte. `extra` is the request's extra
// headers (the cookie line of a session this request made), which every answer carries. Each
// answer goes out as two writes, the head and then the body (none for an empty body); the 403
// and the 404 with report carry their page in the head.
#include <string>

// "HTTP/1.1 200 OK\r\nContent-Length: <length>\r\n<extra>\r\n"
std::string ApiHead200(long length, const std::string& extra);
// "HTTP/1.1 <status> OK\r\nContent-Length: <length>\r\n<extra>\r\n" (one object: 200 or 201)
std::string ApiHeadObject(int status, long length, const std::string& extra);
// "HTTP/1.1 200 OK\r\nContent-Type: application/octect-stream\r\nContent-Length: 0\r\n
//  Tidora-Version: <version>\r\n<extra>\r\n"
std::string ApiHeadLogin(int version, const std::string& extra);
// "HTTP/1.1 403 Forbidden\r\nContent-Type: text/html\r\nContent-Length: <n>\r\n<extra>\r\n"
// and the engine's 403 page. The connection stays open.
std::string ApiAnswer403(const std::string& extra);
// "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: <n>\r\n" then
// "Connection: close\r\n" for an HTTP/1.1 request, the extra headers, "\r\n" and the report.
std::string ApiAnswer404Report(const std::string& report, bool http11, const std::string& extra);
// "HTTP/1.1 409 Conflict\r\nContent-Length: 0\r\n<extra>\r\n"
std::string ApiAnswer409(const std::string& extra);

// The page of the 403 answer (the same as the engine's).
extern const char ApiForbiddenPage[];
