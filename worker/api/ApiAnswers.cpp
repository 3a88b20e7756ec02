/*
 * Builds complete answer heads as text, with the page included for 403 and 404. In each of them
 * `extra` stands directly before the blank line that ends the head, so it must be empty or whole
 * lines ending in "\r\n".
 */
#include "ApiAnswers.h"

#include <cstring>

const char ApiForbiddenPage[] =
    "<head><title>Forbidden character in URL</title></head><body><h1>Forbidden character in URL</h1></body>";

std::string ApiHead200(long length, const std::string& extra)
{
    // `length` must be the byte count of the body written afterwards, as the receiver finds the
    // answer's end by it.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n" + extra + "\r\n";
}

std::string ApiHeadObject(int status, long length, const std::string& extra)
{
    return "HTTP/1.1 " + std::to_string(status) + " OK\r\nContent-Length: " + std::to_string(length) + "\r\n" + extra +
           "\r\n";
}

std::string ApiHeadLogin(int version, const std::string& extra)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octect-stream\r\nContent-Length: 0\r\nTidora-Version: " +
           std::to_string(version) + "\r\n" + extra + "\r\n";
}

std::string ApiAnswer403(const std::string& extra)
{
    // strlen leaves out the closing zero, which is not sent either.
    return "HTTP/1.1 403 Forbidden\r\nContent-Type: text/html\r\nContent-Length: " +
           std::to_string(std::strlen(ApiForbiddenPage)) + "\r\n" + extra + "\r\n" + ApiForbiddenPage;
}

std::string ApiAnswer404Report(const std::string& report, bool http11, const std::string& extra)
{
    // HTTP/1.1 keeps a connection open unless told otherwise, so the close is announced only
    // there.
    return "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(report.size()) +
           "\r\n" + (http11 ? "Connection: close\r\n" : "") + extra + "\r\n" + report;
}

std::string ApiAnswer409(const std::string& extra)
{
    return "HTTP/1.1 409 Conflict\r\nContent-Length: 0\r\n" + extra + "\r\n";
}
