/*
 * Builds the HTTP/1.1 request texts of the client, all through Head, which closes the header block
 * with the blank line. Only the login request returns its body too; for the others that take a
 * body length the caller must send exactly that many bytes after the text.
 */
#include "ApiRequests.h"

namespace {

std::string Head(const char* method, const std::string& url, long length, const std::string& cookieLine)
{
    // The cookie line goes in as given: it must be empty or end with its own CRLF, or the blank
    // line after it is lost.
    return std::string(method) + " " + url + " HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n" +
           cookieLine + "\r\n";
}

}   // namespace

std::string ApiRequestGetKals(const std::string& cookieLine)
{
    return Head("GET", "/tidoragetkals.add", 0, cookieLine);
}

std::string ApiRequestGetUnique(const std::string& cookieLine)
{
    return Head("GET", "/tidoragetunique.add", 0, cookieLine);
}

std::string ApiRequestLogin(const std::string& formBody, const std::string& cookieLine)
{
    return Head("POST", "/tidoralogin.add", long(formBody.size()), cookieLine) + formBody;
}

std::string ApiRequestSearch(int32_t bodyLength, const std::string& cookieLine)
{
    return Head("PUT", "/tidorasearch.add?Direct=1", bodyLength, cookieLine);
}

std::string ApiRequestSave(int32_t kind, int32_t bodyLength, const std::string& cookieLine)
{
    // Kinds come in pairs, plain and recurring: 4 goes to the same address as 3, and anything
    // above 4 to the event address.
    const char* name = kind <= 2 ? "termin" : kind <= 4 ? "aufgabe" : "ereignis";
    return Head("PUT", std::string("/tidorasave") + name + ".add?Direct=1", bodyLength, cookieLine);
}

std::string ApiRequestGetObject(int32_t id, const std::string& cookieLine)
{
    return Head("GET", "/tidoragetobject.add?Direct=1&Id=" + std::to_string(id), 0, cookieLine);
}

std::string ApiRequestGetKalRight(int32_t kalId, const std::string& cookieLine)
{
    return Head("GET", "/tidoragetkalright.add?Kal=" + std::to_string(kalId), 0, cookieLine);
}

std::string ApiRequestGetObjects(int32_t bodyLength, const std::string& cookieLine)
{
    // The length is that of the body as sent, after compression.
    return Head("GET", "/tidoragetobjects.add?Encrypted=1", bodyLength, cookieLine);
}

std::string ApiRequestMultiOperation(int32_t bodyLength, const std::string& cookieLine)
{
    return Head("PUT", "/tidoramultioperation.add?Encrypted=1", bodyLength, cookieLine);
}
