// MimeParser: a mail message read into a tree (see MimeParser.h).
#include "MimeParser.h"

#include "MimeDecoders.h"

#include <cstring>

namespace {

// Reads a message recursively from a line reader, one MimeParser object for each part. ParsePart
// collects the header fields, takes the content type from them, and then either hands the reader
// to a child or decodes the body line by line. All levels read from the same reader, so a child
// consumes the line that ends it and reports by its result which kind it was; the parent decides
// from that whether another part follows. A failure at any level is passed up at once.
bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A boundary line "--b" (kind 1) or "--b--" (kind 2); 0 for any other line.
int BoundaryKind(const std::string& line, const std::string& boundary)
{
    // The length is tested first, so the index and compare calls stay inside the line. For the
    // boundary "ab", "--ab" gives 1, "--ab--" gives 2 and "--abc" gives 0.
    if (line.size() < boundary.size() + 2 || line[0] != '-' || line[1] != '-' ||
        line.compare(2, boundary.size(), boundary) != 0)
        return 0;
    const size_t rest = line.size() - 2 - boundary.size();
    if (rest == 0)
        return 1;
    if (rest == 2 && line[line.size() - 2] == '-' && line[line.size() - 1] == '-')
        return 2;
    return 0;
}

}   // namespace

// ParsePart calls this first, so one object can be used for several messages. Clearing parts
// destroys the whole tree below, and references into it become invalid.
void MimeParser::Clear()
{
    multipart = false;
    encapsulated = false;
    m_mimeVersion = false;
    type.clear();
    subtype.clear();
    boundary.clear();
    body.clear();
    fields.clear();
    parts.clear();
}

// The pointer leads into fields and is good only until fields changes. Of several fields with the
// same name the first one counts.
const MimeHeaderField* MimeParser::FindField(const char* name) const
{
    for (const MimeHeaderField& f : fields)
        if (EqualsIgnoringCase(f.name, name))
            return &f;
    return nullptr;
}

// A missing field and an empty one look the same here; FindField tells them apart.
std::string MimeParser::FieldValue(const char* name) const
{
    const MimeHeaderField* f = FindField(name);
    return f ? f->value : std::string();
}

int MimeParser::Parse(MailByteReader& reader, const char* parentBoundary)
{
    if (parentBoundary) {
        const std::string b(parentBoundary);
        return ParsePart(reader, &b, false, 0);
    }
    return ParsePart(reader, nullptr, false, 0);
}

int MimeParser::ReadLine(MailByteReader& reader, std::string& line)
{
    const int rc = reader.ReadLine(line, MaxLine, LineTimeoutSeconds, PartnerTimeoutSeconds);
    if (rc == MailByteReader::LineTooLong) {
        reader.LogProtocol(2, "POP3 header field too long");
        return Failed;
    }
    if (rc != MailByteReader::LineOk) {
        reader.LogProtocol(2, "POP3 socket error reading answer from server");
        return Failed;
    }
    return 0;
}

// Called when no continuation line can follow any more: at the next field, at the empty line or at
// the end of the message. Decoding waits for that because an encoded word, or the blanks between
// two of them, may lie across a folded line. field is null before the first field.
void MimeParser::FinishField(MailByteReader& reader, MimeHeaderField* field)
{
    if (!field)
        return;
    field->value = DecodeEncodedWords(field->value);
    std::string line = "Got header field: " + field->name;
    reader.LogProtocol(8, line.c_str());
    if (!field->value.empty())
        reader.LogProtocol(8, field->value.c_str());
}

// Moves the index i once from left to right over the value. For: multipart/mixed; boundary="a;b"
// the type is "multipart", the subtype "mixed" and the boundary a;b, since a semicolon inside
// quotes does not end the value.
void MimeParser::ReadContentType(const std::string& v)
{
    size_t i = 0;
    auto skipBlanks = [&]() {
        while (i < v.size() && IsBlank(v[i]))
            ++i;
    };
    auto cut = [](std::string s) {
        if (s.size() > MaxName)
            s.resize(MaxName);
        return s;
    };
    skipBlanks();
    size_t start = i;
    while (i < v.size() && v[i] != '/' && !IsBlank(v[i]) && v[i] != ';')
        ++i;
    type = cut(v.substr(start, i - start));
    skipBlanks();
    if (i < v.size() && v[i] == '/')
        ++i;
    skipBlanks();
    start = i;
    while (i < v.size() && !IsBlank(v[i]) && v[i] != ';')
        ++i;
    subtype = cut(v.substr(start, i - start));
    skipBlanks();
    // Each round takes one semicolon and stops at the next one or at the end, so the loop ends
    // even for empty parameters such as ";;".
    while (i < v.size() && v[i] == ';') {
        ++i;
        skipBlanks();
        start = i;
        while (i < v.size() && v[i] != '=' && v[i] != ';' && !IsBlank(v[i]))
            ++i;
        const std::string name = cut(v.substr(start, i - start));
        skipBlanks();
        std::string value;
        if (i < v.size() && v[i] == '=') {
            ++i;
            skipBlanks();
            if (i < v.size() && v[i] == '"') {
                start = ++i;
                // A backslash has no special meaning here, and a missing closing quote lets the
                // value run to the end.
                while (i < v.size() && v[i] != '"')
                    ++i;
                value = cut(v.substr(start, i - start));
                if (i < v.size())
                    ++i;   // the closing quote
            } else {
                start = i;
                while (i < v.size() && v[i] != ';' && !IsBlank(v[i]))
                    ++i;
                value = cut(v.substr(start, i - start));
            }
        }
        // Whatever else stands before the next parameter is skipped.
        while (i < v.size() && v[i] != ';')
            ++i;
        // If the parameter occurs twice, the last one wins.
        if (EqualsIgnoringCase(name, "boundary"))
            boundary = value;
    }
    // Without a boundary the parts could not be found, so such a part is read as a plain body.
    multipart = EqualsIgnoringCase(type, "multipart") && !boundary.empty();
    encapsulated = EqualsIgnoringCase(type, "message");
}

int MimeParser::ParsePart(MailByteReader& reader, const std::string* parentBoundary, bool inheritedMimeVersion,
                          int depth)
{
    Clear();
    // Bounds the recursion, whose depth is set by the message. The outermost message has depth 0,
    // so depths up to 32 are read.
    if (depth > MaxDepth) {
        reader.LogProtocol(2, "POP3 mime parts nested too deep");
        return Failed;
    }
    std::string line;
    MimeHeaderField* current = nullptr;
    // Header.
    for (;;) {
        if (ReadLine(reader, line) != 0)
            return Failed;
        // The end must be tested before the leading period is removed: a line ".." becomes "."
        // below and is content, not the end. The order also guarantees that a character is left
        // for the test of line[0].
        if (line == ".") {
            FinishField(reader, current);
            return MessageEnd;
        }
        if (line.empty())
            break;
        if (line[0] == '.')
            line.erase(0, 1);
        if (IsBlank(line[0])) {
            if (!current) {
                reader.LogProtocol(2, "POP3 syntax error in header");
                return Failed;
            }
            // Only the first blank or tab goes, so further ones stay in the value.
            current->value.append(line, 1, std::string::npos);
            continue;
        }
        FinishField(reader, current);
        MimeHeaderField field;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            field.name = line;
        } else {
            field.name = line.substr(0, colon);
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            field.value = line.substr(v);
        }
        fields.push_back(std::move(field));
        // push_back may move the elements, so the pointer is taken anew after each one; the
        // previous field was finished before that.
        current = &fields.back();
    }
    FinishField(reader, current);

    const MimeHeaderField* version = FindField("MIME-Version");
    // Parts of a multipart seldom repeat MIME-Version, so the parent's answer is handed down.
    // Without it Content-Type is ignored and the body is taken as a single text.
    m_mimeVersion = inheritedMimeVersion || (version && !version->value.empty());
    const MimeHeaderField* contentType = FindField("Content-Type");
    if (m_mimeVersion && contentType && !contentType->value.empty())
        ReadContentType(contentType->value);

    if (encapsulated) {
        auto child = std::make_unique<MimeParser>();
        const int rc = child->ParsePart(reader, nullptr, false, depth + 1);
        if (rc == MessageEnd)
            parts.push_back(std::move(child));
        return rc;
    }

    // Body, decoded line by line as it comes.
    enum { Plain, Base64Body, QuotedPrintableBody } encoding = Plain;
    if (const MimeHeaderField* e = FindField("Content-Transfer-Encoding")) {
        std::string name = e->value;
        while (!name.empty() && IsBlank(name.back()))
            name.pop_back();
        if (EqualsIgnoringCase(name, "base64"))
            encoding = Base64Body;
        else if (EqualsIgnoringCase(name, "quoted-printable"))
            encoding = QuotedPrintableBody;
    }
    // Lives outside the loop because a group of four characters may be spread over two lines.
    Base64State base64;
    bool afterLastPart = false;
    int result = MessageEnd;
    for (;;) {
        if (ReadLine(reader, line) != 0)
            return Failed;
        if (line == ".") {
            result = MessageEnd;
            break;
        }
        // For an empty line, line[0] is the terminating zero of the string, so the test is valid
        // without a length check.
        if (line[0] == '.')
            line.erase(0, 1);
        // The parent's boundary is looked for before anything else, even in the epilogue, so a
        // part whose own closing line never came still ends where the parent's next part begins.
        if (parentBoundary) {
            const int kind = BoundaryKind(line, *parentBoundary);
            if (kind == 1) {
                result = NextPart;
                break;
            }
            if (kind == 2) {
                result = LastPart;
                break;
            }
        }
        if (afterLastPart)
            continue;
        if (!multipart) {
            // Base64 lines need no line end added, as the decoder skips it anyway; the
            // quoted-printable decoder adds its own, depending on the soft break.
            if (encoding == Base64Body)
                Base64DecodeAppend(line.data(), line.size(), base64, body);
            else if (encoding == QuotedPrintableBody)
                QuotedPrintableDecodeLine(line.data(), line.size(), body);
            else
                body.append(line).append("\r\n", 2);
            continue;
        }
        const int kind = BoundaryKind(line, boundary);
        if (kind == 2) {
            afterLastPart = true;
            continue;
        }
        if (kind != 1)
            continue;   // preamble
        // Each child reads up to and including the boundary line after it, so the next child
        // starts directly with its header. With two parts the first child returns NextPart and the
        // second LastPart; then the outer loop skips the epilogue.
        for (;;) {
            auto child = std::make_unique<MimeParser>();
            // The child keeps using this object's boundary while it reads, so boundary must not
            // change during the call.
            const int rc = child->ParsePart(reader, &boundary, m_mimeVersion, depth + 1);
            if (rc == Failed)
                return Failed;
            parts.push_back(std::move(child));
            if (rc == NextPart)
                continue;
            if (rc == LastPart) {
                afterLastPart = true;
                break;
            }
            // The child has already taken the period line. Another read would wait for a line that
            // belongs to no message.
            return MessageEnd;
        }
    }
    return result;
}
