// Fuzz target for the mail import's readers of outside input: a POP3 answer to RETR parsed by
// MimeParser (read in blocks as from the socket), the object and IP-address mail recognition on
// what it found, and the decoders on the raw bytes, with round trips of the encoders.
#include "MailByteReader.h"
#include "MimeDecoders.h"
#include "MimeEncoders.h"
#include "MimeParser.h"
#include "IpAddressMail.h"
#include "ObjectMail.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Walk(const MimeParser& part, int depth)
{
    Check(depth <= MimeParser::MaxDepth + 1);
    for (const auto& child : part.parts)
        Walk(*child, depth + 1);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MailMemoryReader reader(data, size);
    MimeParser parser;
    const int rc = parser.Parse(reader, nullptr);
    Check(rc == 0 || rc == 1);
    Walk(parser, 0);
    ObjectMailContent object;
    RecognizeObjectMail(parser, object);
    IpAddressMailContent ip;
    std::string text;
    if (IpMailText(parser, text))
        ParseIpAddressMail(text, ip);
    ParseObjectMailBody(std::string(reinterpret_cast<const char*>(data), size), object);

    const std::string raw(reinterpret_cast<const char*>(data), size);
    QuotedPrintableDecode(raw);
    Base64Decode(raw);
    DecodeEncodedWords(raw);
    Check(QuotedPrintableDecode(QuotedPrintableEncode(raw, int(size % 80))) == raw);
    Check(Base64Decode(Base64Encode(raw.data(), raw.size())) == raw);
    const std::string header = HeaderText(raw);
    Check(header.find('\n') == std::string::npos || header.find("\r\n ") != std::string::npos);
    return 0;
}
