#pragma once
// IServerRequest: one parsed request as a handler of IServer gets it, with its header fields
// and parameters (RequestField) in arrival order.
#include <string>
#include <vector>

// One header field or one parameter. A parameter written without "=" has no value.
struct RequestField {
    std::string name;    // at most 253 characters
    std::string value;   // decoded bytes (may hold zero bytes); empty when there is no value
    bool hasValue = false;

    // The value as a zero-terminated text, or null when there is none.
    const char* GetValue() const { return hasValue ? value.c_str() : nullptr; }
    // Bytes stored, counting the terminating zero; 0 without a value.
    int GetValueLength() const { return hasValue ? int(value.size()) + 1 : 0; }
};

using RequestFieldList = std::vector<RequestField>;

// The n-th record (0 = first) whose name equals `name` without regard to case, else null.
const RequestField* FindParameter(const RequestFieldList& list, const char* name, int n = 0);

struct IServerRequest {
    int major = 0;   // HTTP version
    int minor = 0;
    std::string method;              // as sent (at most 50 characters)
    std::string url;                 // decoded path without the query string; "/" became "\"
    std::string extraHeaders;        // complete header lines ending in CR LF that every answer carries
    std::vector<char> body;          // the body bytes followed by one zero byte; empty without body
    int bodyLength = 0;              // 0 when there is no body
    bool extraHeadersOwned = true;   // kept for copies made by handlers; std::string owns its text
    int receiveTimeout = 120;        // seconds; the connection's next reads use what a handler leaves here
    RequestFieldList headers;
    RequestFieldList parameters;
    bool tls = false;   // the request came over a TLS connection

    const char* Body() const { return body.empty() ? nullptr : body.data(); }
    // HTTP/1.1 or later.
    bool IsHttp11() const { return major > 1 || (major == 1 && minor >= 1); }
};
