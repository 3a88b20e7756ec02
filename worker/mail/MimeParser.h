#pragma once
// MimeParser: one mail message, or one part of one, as a tree: its header fields in order,
// its content type, its decoded body and, for a multipart or an encapsulated message, its
// parts. It reads the lines of a POP3 answer to TOP or RETR (up to the line that holds only a
// period) from a MailByteReader: the POP3 connection, or bytes in memory.
//
// Parse(reader, parentBoundary) results:
//   0  the message ended (the line that holds only a period)
//   4  the parent's boundary line was read (a further part follows)
//   5  the parent's closing boundary line was read
//   1  failure, after one log line at level 2: a line longer than MaxLine characters
//      ("POP3 header field too long"), a read failure ("POP3 socket error reading answer from
//      server"), a continuation line before the first field ("POP3 syntax error in header"),
//      or parts nested deeper than MaxDepth ("POP3 mime parts nested too deep").
// The tree holds what was read so far in every case; the next Parse or Clear empties it.
//
// Header. Lines up to the empty line; a line that begins with a period and holds more loses
// that period; a line beginning with a blank or tab continues the current field (appended
// without its first character); any other line starts a field: the name up to the first
// colon (the whole line without one), the value after the colon and the blanks after it.
// Each field's value goes through DecodeEncodedWords when it is complete.
//
// Content type. Read only when the part has a "MIME-Version" field, or is a part of a message
// that has one, and a "Content-Type" field: type "/" subtype, then "; name=value" parameters
// (values plain or in double quotes). Names of fields and parameters, the types "multipart"
// and "message" and the encodings are compared ignoring case; types, names and values are cut
// at 498 characters. A "multipart" part with a "boundary" parameter reads its parts; a
// "message" part reads one encapsulated message as its only part.
//
// Body. Lines are kept with CR LF after each (the last one included). With a parent boundary
// b, "--b" gives 4 and "--b--" gives 5. A multipart part skips its preamble up to "--" and its
// own boundary, reads parts until "--boundary--" or the end, and skips its epilogue. A body
// whose Content-Transfer-Encoding is "base64" or "quoted-printable" is decoded as its lines come
// (the result is that of decoding the whole body: MimeDecoders.h).
#include "MailByteReader.h"

#include <memory>
#include <string>
#include <vector>

struct MimeHeaderField {
    std::string name;
    std::string value;
};

class MimeParser {
public:
    enum Result { MessageEnd = 0, Failed = 1, NextPart = 4, LastPart = 5 };
    static constexpr size_t MaxLine = 998;
    static constexpr size_t MaxName = 498;
    static constexpr int MaxDepth = 32;
    static constexpr int LineTimeoutSeconds = 30;
    static constexpr int PartnerTimeoutSeconds = 10;

    MimeParser() = default;
    MimeParser(const MimeParser&) = delete;
    MimeParser& operator=(const MimeParser&) = delete;

    int Parse(MailByteReader& reader, const char* parentBoundary);
    void Clear();
    // The first field of that name (ignoring case), or null.
    const MimeHeaderField* FindField(const char* name) const;
    // The field's value, or "" when there is none.
    std::string FieldValue(const char* name) const;

    bool multipart = false;
    bool encapsulated = false;
    std::string type;
    std::string subtype;
    std::string boundary;
    std::string body;
    std::vector<MimeHeaderField> fields;
    std::vector<std::unique_ptr<MimeParser>> parts;

private:
    int ParsePart(MailByteReader& reader, const std::string* parentBoundary, bool inheritedMimeVersion, int depth);
    int ReadLine(MailByteReader& reader, std::string& line);
    void FinishField(MailByteReader& reader, MimeHeaderField* field);
    void ReadContentType(const std::string& value);
    bool m_mimeVersion = false;
};
