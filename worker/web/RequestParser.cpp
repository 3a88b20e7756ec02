/*
 * Turns a byte stream into requests with a small state machine. Feed gathers bytes into lines, and
 * TakeLine passes them to the request-line or header step. An empty line after the header fields
 * ends the head, where EndOfHead settles transfer coding, interim answer and body length. Body
 * bytes are then copied until the announced count is reached. After Complete the caller calls
 * Finish, which fills the request and resets the parser. A refusal leaves a failed state in which
 * Feed takes nothing more until Reset.
 */
#include "RequestParser.h"

#include "HttpText.h"

#include <cstring>

namespace {

bool IsKnownMethod(const std::string& method)
{
    return EqualsNoCase(method.c_str(), "GET") || EqualsNoCase(method.c_str(), "POST") ||
           EqualsNoCase(method.c_str(), "HEAD") || EqualsNoCase(method.c_str(), "PUT");
}

// Digits only, at most 9 of them (so the number fits); false for none.
bool ReadVersionNumber(const std::string& text, size_t from, size_t to, int* value)
{
    // "HTTP/.1" gives an empty range and fails here; 999999999, the largest number accepted, still
    // fits an int.
    if (to <= from || to - from > 9)
        return false;
    int v = 0;
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

std::string Trimmed(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t'))
        ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t'))
        --b;
    return text.substr(a, b - a);
}

}   // namespace

RequestParser::RequestParser()
{
    // A line is refused on reaching MaxLine bytes, so gathering one never needs a larger block.
    m_line.reserve(MaxLine);
}

// The line observer is left in place, so setting it once serves all requests of a connection.
void RequestParser::Reset()
{
    m_state = RequestLine;
    m_line.clear();
    m_sawCR = false;
    m_emptyLines = 0;
    m_fieldCount = 0;
    m_major = m_minor = 0;
    m_method.clear();
    m_rawUrl.clear();
    m_headers.clear();
    m_body.clear();
    m_bodyLength = 0;
    m_refusalStatus = 0;
    m_refusalText.clear();
}

RequestParser::Outcome RequestParser::Refuse(int status, std::string text)
{
    m_state = Failed;
    m_refusalStatus = status;
    m_refusalText = std::move(text);
    return Refused;
}

RequestParser::Outcome RequestParser::Feed(const char* data, size_t size, size_t* consumed)
{
    *consumed = 0;
    if (m_state == Failed)
        return Refused;
    // A complete request stays complete until Finish resets the parser; bytes of a following
    // request are left with the caller.
    if (m_state == Done)
        return Complete;
    // The interim answer has been sent by now. The length is read before any byte is looked at, so
    // a request without a body completes even when size is 0.
    if (m_state == AfterContinue) {
        Outcome o = ReadContentLength();
        if (o != NeedMore)
            return o;
    }
    size_t i = 0;
    while (i < size) {
        if (m_state == Body) {
            // Takes no more than the body still lacks: with length 10, 4 bytes stored and 8
            // offered, 6 are taken and 2 remain for the next request.
            size_t want = m_bodyLength - (m_body.size() - 0);
            size_t take = size - i < want ? size - i : want;
            m_body.insert(m_body.end(), data + i, data + i + take);
            i += take;
            if (m_body.size() == m_bodyLength) {
                // The closing zero is not counted in m_bodyLength; ReadContentLength reserved one
                // extra byte for it.
                m_body.push_back(0);
                m_state = Done;
                *consumed = i;
                return Complete;
            }
            continue;
        }
        // Request line and header fields: gather one line.
        char c = data[i++];
        // The flag outlives the call, so a CR at the end of one read and its LF at the start of
        // the next still form one line end.
        if (m_sawCR) {
            if (c != '\n') {
                *consumed = i;
                return Refuse(400, "CR without LF in request: misformed request");
            }
            m_sawCR = false;
            Outcome o = TakeLine(m_line);
            m_line.clear();
            if (o != NeedMore) {
                *consumed = i;
                return o;
            }
            continue;
        }
        if (c == '\r') {
            m_sawCR = true;
        } else if (c == '\n') {
            *consumed = i;
            return Refuse(400, "bare LF in request: misformed request");
        } else if (c == 0) {
            *consumed = i;
            return Refuse(400, "zero byte in request: misformed request");
        } else {
            m_line.push_back(c);
        }
        // The pending CR counts too: 1998 characters and a CR make 1999 and pass, while a CR after
        // 1999 characters makes 2000 and is refused.
        if (m_line.size() + (m_sawCR ? 1 : 0) >= MaxLine) {
            *consumed = i;
            return Refuse(400, "Line too long: misformed request");
        }
    }
    *consumed = i;
    return NeedMore;
}

RequestParser::Outcome RequestParser::TakeLine(const std::string& line)
{
    // The observer sees the line before it is judged, so refused lines and the empty line ending
    // the head reach it too.
    if (m_observer)
        m_observer->OnLine(line);
    if (m_state == RequestLine) {
        if (line.empty()) {
            if (++m_emptyLines >= MaxEmptyLines)
                return Refuse(400, "Too many empty lines at the beginning: misformed request");
            return NeedMore;
        }
        return ParseRequestLine(line);
    }
    if (line.empty())
        return EndOfHead();
    return AddHeaderLine(line);
}

RequestParser::Outcome RequestParser::ParseRequestLine(const std::string& line)
{
    size_t firstBlank = line.find(' ');
    if (firstBlank == std::string::npos)
        return Refuse(400, "Invalid startline: misformed request");
    size_t urlStart = firstBlank + 1;
    size_t secondBlank = std::string::npos;
    for (size_t i = urlStart; i < line.size(); ++i) {
        if (line[i] == ' ') {
            secondBlank = i;
            break;
        }
        // The blank is tested first, so a url of 999 characters followed by a blank passes and a
        // 1000th character is refused.
        if (i - urlStart >= MaxUrl)
            return Refuse(400, "url to long");
    }
    if (secondBlank == std::string::npos)
        return Refuse(400, "Invalid startline: misformed request");
    size_t rest = secondBlank + 1;
    // Compared with case and directly after the second blank, so "http/1.1" or two blanks before
    // the version are refused.
    if (line.compare(rest, 5, "HTTP/") != 0)
        return Refuse(400, "Invalid http-version field: misformed request");
    size_t numbers = rest + 5;
    size_t point = line.find('.', numbers);
    if (point == std::string::npos)
        return Refuse(400, "Invalid startline: misformed request");
    int major = 0, minor = 0;
    if (!ReadVersionNumber(line, numbers, point, &major) || !ReadVersionNumber(line, point + 1, line.size(), &minor))
        return Refuse(400, "Invalid http-version field: misformed request");
    // Stored before the method is checked, so IsHttp11 already answers for this request when a
    // long method is refused.
    m_major = major;
    m_minor = minor;
    if (firstBlank > MaxMethod)
        return Refuse(501, "method " + line.substr(0, MaxMethod) + " not implemented");
    m_method = line.substr(0, firstBlank);
    m_rawUrl = line.substr(urlStart, secondBlank - urlStart);
    m_state = HeaderFields;
    return NeedMore;
}

RequestParser::Outcome RequestParser::AddHeaderLine(const std::string& line)
{
    if (line[0] == ' ' || line[0] == '\t') {
        if (m_headers.empty())
            return Refuse(400, "Line continuation but no previous line: misformed request");
        RequestField& previous = m_headers.back();
        // The added 1 stands for the terminating zero: a value of 29000 takes a continuation of
        // 999 characters, but not of 1000. The line is appended with its leading blank and does
        // not count as a new field.
        if (previous.value.size() + line.size() + 1 > MaxFieldValue)
            return Refuse(400, "field-content-length > 30000 chars: misformed request");
        previous.value += line;
        return NeedMore;
    }
    if (++m_fieldCount > MaxHeaderFields)
        return Refuse(400, "Too many header fields: misformed request");
    size_t colon = std::string::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ':') {
            colon = i;
            break;
        }
        // A name of 253 characters has its colon at index 253 and passes; any other character at
        // that index is refused.
        if (i >= MaxFieldName)
            return Refuse(400, "fieldname too long: misformed request");
    }
    if (colon == std::string::npos)
        return Refuse(400, "no : after fieldname: misformed request");
    if (colon == 0)
        return Refuse(400, "invalid fieldname: misformed request");
    for (size_t i = 0; i < colon; ++i) {
        // As a signed char, bytes from 128 up would be negative and fail the test below; unsigned,
        // they pass.
        unsigned char c = (unsigned char)line[i];
        if (c <= 32 || c == 127)
            return Refuse(400, "invalid fieldname: misformed request");
    }
    // The difference includes the colon, which stands in for the terminating zero: "A: b" gives 4
    // - 1 = 3 for the two characters " b".
    if (line.size() - colon > MaxFieldValue)
        return Refuse(400, "field-content-length > 30000 chars: misformed request");
    RequestField field;
    field.name.assign(line, 0, colon);
    // Blanks after the colon stay in the value, so whoever reads it has to skip them, as
    // ReadContentLength does.
    field.value.assign(line, colon + 1, std::string::npos);
    field.hasValue = true;
    m_headers.push_back(std::move(field));
    return NeedMore;
}

RequestParser::Outcome RequestParser::EndOfHead()
{
    // (a) Transfer codings: none is read, so a body sent with one cannot be found.
    const RequestField* te = FindParameter(m_headers, "transfer-encoding", 0);
    if (te && MatchToken(te->value.c_str(), "chunked"))
        return Refuse(501, "chunked transfer encoding not implemented");
    for (int n = 0; (te = FindParameter(m_headers, "transfer-encoding", n)) != nullptr; ++n) {
        if (MatchToken(te->value.c_str(), "chunked"))
            return Refuse(501, "chunked transfer encoding not implemented");
        std::string coding = Trimmed(te->value);
        if (!coding.empty() && !EqualsNoCase(coding.c_str(), "identity"))
            return Refuse(501, "transfer encoding " + coding.substr(0, 100) + " not implemented");
    }
    // (b) The interim answer for a client that waits before sending its body.
    const RequestField* expect = FindParameter(m_headers, "Expect", 0);
    if (expect && MatchToken(expect->value.c_str(), "100-continue")) {
        // Refused now, so that the client is not asked to send a body for a method that Finish
        // would turn down.
        if (!IsKnownMethod(m_method))
            return Refuse(501, "method " + m_method + " not implemented");
        m_state = AfterContinue;
        return SendContinue;
    }
    return ReadContentLength();
}

RequestParser::Outcome RequestParser::ReadContentLength()
{
    // (c) The body's length: the first Content-Length field; any other must agree with it.
    long length = 0;
    bool haveLength = false;
    for (int n = 0;; ++n) {
        const RequestField* f = FindParameter(m_headers, "Content-Length", n);
        if (!f)
            break;
        const std::string& v = f->value;
        size_t i = 0;
        while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
            ++i;
        long value = 0;
        size_t digits = 0;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
            // Adding digits stops once the value exceeds MaxBody, so it stays at 20000009 or less
            // and cannot overflow however many digits follow.
            if (value <= MaxBody)
                value = value * 10 + (v[i] - '0');
            ++digits;
            ++i;
        }
        while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
            ++i;
        // Something other than digits and outer blanks is left, as in "12 3" or "+5". A value of
        // blanks alone passes and counts as no length.
        if (i != v.size())
            return Refuse(400, "invalid contentlength: misformed request");
        if (n == 0) {
            if (value > MaxBody)
                return Refuse(400, "contentlength exceeds 2000000 chars: misformed request");
            length = digits ? value : 0;
            // Kept apart from the length so that "0" and an empty value contradict each other
            // although both give 0; "7" and "007" agree.
            haveLength = digits > 0;
        } else if ((digits ? value : 0) != length || (digits > 0) != haveLength) {
            return Refuse(400, "invalid contentlength: misformed request");
        }
    }
    // Without a length there is no body, whatever the method, and the request is complete with its
    // head.
    if (length <= 0) {
        m_state = Done;
        return Complete;
    }
    m_bodyLength = size_t(length);
    m_body.clear();
    m_body.reserve(m_bodyLength + 1);
    m_state = Body;
    return NeedMore;
}

RequestParser::Outcome RequestParser::Finish(IServerRequest* request)
{
    if (m_state != Done)
        return Refuse(400, "incomplete request: misformed request");
    // An unknown method that did not ask for the interim answer is refused only here, after its
    // body has been read.
    if (!IsKnownMethod(m_method))
        return Refuse(501, "method " + m_method + " not implemented");

    request->major = m_major;
    request->minor = m_minor;
    request->method = m_method;
    request->headers = std::move(m_headers);
    request->parameters.clear();

    std::string url = m_rawUrl;
    std::string query;
    // The query is split off before decoding, so an encoded "%3F" in the path is not taken for its
    // start.
    size_t q = url.find('?');
    if (q != std::string::npos) {
        query = url.substr(q + 1);
        url.resize(q);
    }
    UrlDecode(url, false);

    if (!query.empty()) {
        int rc = ParseParameters(query.data(), query.size(), request->parameters, MaxParameterName, MaxParameters);
        if (rc == 1)
            return Refuse(400, "parameter name too long: misformed request");
        if (rc == 2)
            return Refuse(400, "too many parameters: misformed request");
    }
    // Only a POST body is read as parameters, added after those of the query; a PUT body is just
    // handed on. The length passed leaves out the closing zero.
    if (m_bodyLength > 0 && EqualsNoCase(m_method.c_str(), "POST")) {
        int rc = ParseParameters(m_body.data(), m_bodyLength, request->parameters, MaxParameterName, MaxParameters);
        if (rc == 1)
            return Refuse(400, "parameter name too long: misformed request");
        if (rc == 2)
            return Refuse(400, "too many parameters: misformed request");
    }

    // The raw url holds no blank, so a trailing one comes from decoding: "/a.htm%20" loses it
    // here.
    while (!url.empty() && (url.back() == ' ' || url.back() == '\t'))
        url.pop_back();
    // Done after decoding, so a slash written as "%2F" becomes a backslash too.
    for (char& c : url)
        if (c == '/')
            c = '\\';
    request->url = std::move(url);
    request->bodyLength = int(m_bodyLength);
    request->body = std::move(m_body);

    // Comes last because it clears the method and body length used above. The refusals skip it,
    // leaving the parser failed and the request possibly half filled.
    Reset();
    return Complete;
}
