// Fuzz target for the HTTP engine's readers of outside input: the request parser (fed in
// pieces whose size the first byte chooses, request after request), and what the engine then
// does with a parsed request before any handler runs: the cookie lookup of the sessions, the
// url checks of the content folder, header tokens, and the template marker scanner.
#include "ContentPath.h"
#include "HttpText.h"
#include "IServer.h"
#include "RequestParser.h"
#include "TemplateMarkerScanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class FuzzConnection : public IServerConnection {
public:
    explicit FuzzConnection(IServer* server) : IServerConnection(server, 0) { AttachAccepted(-1, "127.0.0.1", 1); }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IServer* server = [] {
        auto* s = new IServer();
        s->errorMask = 0;
        s->sessionTimeout = 0;
        return s;
    }();
    static FuzzConnection* connection = new FuzzConnection(server);

    if (size == 0)
        return 0;
    size_t step = (data[0] % 64) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;

    RequestParser parser;
    size_t pos = 0;
    int requests = 0;
    while (requests < 16) {
        size_t n = length - pos < step ? length - pos : step;
        size_t used = 0;
        RequestParser::Outcome outcome = parser.Feed(bytes + pos, n, &used);
        Check(used <= n);
        pos += used;
        if (outcome == RequestParser::NeedMore) {
            if (pos >= length)
                break;
            continue;
        }
        if (outcome == RequestParser::SendContinue)
            continue;
        if (outcome == RequestParser::Refused) {
            Check(parser.RefusalStatus() == 400 || parser.RefusalStatus() == 501);
            break;
        }
        IServerRequest request;
        if (parser.Finish(&request) != RequestParser::Complete) {
            Check(parser.RefusalStatus() == 400 || parser.RefusalStatus() == 501);
            break;
        }
        ++requests;
        // The limits hold for whatever came in.
        Check(request.method.size() <= RequestParser::MaxMethod);
        Check(request.url.size() <= RequestParser::MaxUrl);
        Check(request.headers.size() <= size_t(RequestParser::MaxHeaderFields));
        Check(request.bodyLength >= 0 && request.bodyLength <= RequestParser::MaxBody);
        Check(request.bodyLength == 0 ||
              (request.body.size() == size_t(request.bodyLength) + 1 && request.body.back() == 0));
        Check(request.parameters.size() <= RequestParser::MaxParameters);
        for (const RequestField& p : request.parameters)
            Check(p.name.size() <= RequestParser::MaxParameterName);
        for (const RequestField& h : request.headers) {
            Check(!h.name.empty() && h.name.size() <= RequestParser::MaxFieldName);
            Check(h.value.size() < RequestParser::MaxFieldValue);
            Check(h.value.find('\r') == std::string::npos && h.value.find('\n') == std::string::npos);
            MatchToken(h.value.c_str(), "close");
        }
        // What the engine does before a handler: the path checks and the session lookup.
        if (ContentPath::IsAllowedUrl(request.url) && !ContentPath::HasRefusedPart(request.url)) {
            std::string path = ContentPath::FilePath("C:\\content", request.url);
            Check(path.find("..") == std::string::npos);
        }
        IServerSession* session = server->GetSession(connection, &request);
        Check(session != nullptr);
        Check(request.extraHeaders.find('\n') == request.extraHeaders.size() - 1 || request.extraHeaders.empty());
        server->ReleaseSession(session);
        server->DeleteSession(connection, &request);
        if (IServer::IsSafeRedirect(request.url.c_str()))
            Check(request.url.find_first_of("\r\n") == std::string::npos);
    }
    server->ExpireSessions();

    // The same bytes as a template page.
    TemplateMarkerScanner scanner;
    size_t copied = 0;
    scanner.Scan(
        bytes, length, [&](const char*, size_t count) { copied += count; },
        [&](const std::string& name) {
            Check(name.size() <= TemplateMarkerScanner::MaxName && name.find('@') == std::string::npos);
            return true;
        });
    Check(copied == length);
    return 0;
}
