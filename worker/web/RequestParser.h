#pragma once
// RequestParser: reads HTTP requests from the bytes of one connection, request after request,
// with the engine's fixed limits. It knows nothing of sockets: the connection loop of IServer
// feeds it what it receives, and the fuzz target feeds it anything.
//
// Lines end with CR LF. Beyond the classic limits (line 2000 bytes with CR LF, url 999
// characters, 100 header fields, field names and parameter names of 253 characters, field
// values of 30000 bytes, bodies of 2000000 bytes, 999 empty lines before a request) the parser
// refuses, at once and with 400, what different servers read differently: a line feed without
// a carriage return before it, a carriage return without a line feed after it, a zero byte in
// a line, a field name that is empty or holds blanks or control characters, a Content-Length
// that holds anything but digits (and blanks around them) or that a second Content-Length
// field contradicts; a transfer coding other than "identity" gets 501, like "chunked". A
// method token longer than 50 characters gets 501 as soon as the request line is read, and a
// request with more than 20000 parameters gets 400.
#include "IServerRequest.h"

#include <cstddef>
#include <string>

class RequestParser {
public:
    static constexpr size_t MaxLine = 2000;   // bytes of one line, CR LF included
    static constexpr size_t MaxUrl = 999;
    static constexpr int MaxEmptyLines = 1000;   // the 1000th empty line is refused
    static constexpr int MaxHeaderFields = 100;
    static constexpr size_t MaxFieldName = 253;
    static constexpr size_t MaxFieldValue = 30000;   // with its terminating zero byte
    static constexpr long MaxBody = 2000000;
    static constexpr size_t MaxMethod = 50;
    static constexpr size_t MaxParameterName = 253;
    static constexpr size_t MaxParameters = 20000;

    enum Outcome {
        NeedMore,       // every byte given was taken; feed more
        SendContinue,   // the head asked for "100-continue": send the interim answer, then feed on
        Complete,       // a whole request is read: call Finish
        Refused,        // answer RefusalStatus and close; RefusalText says why
    };

    // Sees every complete line of a request head (for detailed logging).
    class LineObserver {
    public:
        virtual ~LineObserver() = default;
        virtual void OnLine(const std::string& line) = 0;
    };

    RequestParser();

    // Starts a new request: state request line, no fields, counts at 0.
    void Reset();
    void SetLineObserver(LineObserver* observer) { m_observer = observer; }

    // Takes bytes until a request is complete, a refusal, an interim answer is due or the
    // bytes are used up; `consumed` tells how many were taken. May be called with 0 bytes.
    Outcome Feed(const char* data, size_t size, size_t* consumed);

    // After Complete: checks the method, splits off the query string, decodes the url and
    // reads the parameters into `request` (steps that need the whole request). Returns
    // Complete, or Refused. The parser is then ready for the next request.
    Outcome Finish(IServerRequest* request);

    int RefusalStatus() const { return m_refusalStatus; }
    const std::string& RefusalText() const { return m_refusalText; }
    // The version as far as it was read (0.0 before the request line).
    int Major() const { return m_major; }
    int Minor() const { return m_minor; }
    bool IsHttp11() const { return m_major > 1 || (m_major == 1 && m_minor >= 1); }
    const std::string& Method() const { return m_method; }

private:
    enum State { RequestLine, HeaderFields, AfterContinue, Body, Done, Failed };

    Outcome Refuse(int status, std::string text);
    Outcome TakeLine(const std::string& line);
    Outcome ParseRequestLine(const std::string& line);
    Outcome AddHeaderLine(const std::string& line);
    Outcome EndOfHead();
    Outcome ReadContentLength();

    State m_state = RequestLine;
    std::string m_line;
    bool m_sawCR = false;
    int m_emptyLines = 0;
    int m_fieldCount = 0;

    int m_major = 0;
    int m_minor = 0;
    std::string m_method;
    std::string m_rawUrl;
    RequestFieldList m_headers;
    std::vector<char> m_body;
    size_t m_bodyLength = 0;

    int m_refusalStatus = 0;
    std::string m_refusalText;
    LineObserver* m_observer = nullptr;
};
