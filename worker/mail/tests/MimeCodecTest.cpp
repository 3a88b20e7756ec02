// The mail decoders and encoders as tables: quoted-printable and base64 both ways, encoded
// words in headers, dot-stuffing, line ends, and the Date line with its zone.
#include "MimeDecoders.h"
#include "MimeEncoders.h"
#include "SmtpClient.h"
#include "XDateTime.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* in;
    const char* out;
};

TEST(MimeDecodersTest, QuotedPrintable)
{
    const Case cases[] = {
        {"plain text", "plain text"},
        {"a=3Db=3db", "a=b=b"},   // hex digits of either case
        {"soft=\r\nbreak", "softbreak"},
        {"soft=\nbreak", "softbreak"},
        {"line=0D=0Anext", "line\r\nnext"},
        {"broken =ZZ escape", "broken =ZZ escape"},   // a bad escape stays as it stands
        {"ends with =", "ends with ="},
        {"=4", "=4"},
        {"under_score", "under_score"},
        {"=E4=F6=FC", "\xE4\xF6\xFC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuotedPrintableDecode(std::string(c.in)), c.out) << c.in;
}

TEST(MimeDecodersTest, Base64)
{
    const Case cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TW\r\nFu\r\n", "Man"},
        {"T!W@F#u", "Man"},     // junk outside the alphabet is skipped
        {"TWFuTQ", "Man"},      // an incomplete last group is dropped
        {"TQ==TWFu", "MMan"},   // padding ends a group, the next begins
    };
    for (const Case& c : cases)
        EXPECT_EQ(Base64Decode(std::string(c.in)), c.out) << c.in;
}

TEST(MimeDecodersTest, EncodedWords)
{
    const Case cases[] = {
        {"no words", "no words"},
        {"=?iso-8859-1?Q?Gr=FC=DFe_aus?= Bonn", "Gr\xFC\xDF"
                                                "e aus Bonn"},
        {"=?iso-8859-1?q?klein_q?=", "klein q"},   // the letter in either case
        {"=?utf-8?B?VGlkb3Jh?=", "Tidora"},
        {"=?utf-8?b?VGlkb3Jh?=", "Tidora"},
        {"=?x?Q?a?= =?x?Q?b?=", "ab"},   // blanks between two words go
        {"=?x?Q?a?= and =?x?Q?b?=", "a and b"},
        {"before =?x?X?abc?= after", "before =?x?X?abc?= after"},   // another letter
        {"open =?x?Q?abc", "open =?x?Q?abc"},                       // no closing ?=
        {"=?nocharset", "=?nocharset"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeEncodedWords(c.in), c.out) << c.in;
}

TEST(MimeEncodersTest, QuotedPrintableKeepsLinesAt76AndRoundTrips)
{
    const std::string text = std::string(200, 'x').append("\r\n=tab\there\xE4 end ");
    const std::string encoded = QuotedPrintableEncode(text, 0);
    size_t start = 0;
    while (start < encoded.size()) {
        size_t end = encoded.find("\r\n", start);
        if (end == std::string::npos)
            end = encoded.size();
        EXPECT_LE(end - start, 76u);
        start = end + 2;
    }
    EXPECT_EQ(QuotedPrintableDecode(encoded), text);
    EXPECT_EQ(QuotedPrintableEncode("a b=c\n", 0), "a=20b=3Dc=0A");
    // The start column counts for the first line.
    EXPECT_EQ(QuotedPrintableEncode("abc", 74), "a=\r\nbc");
}

TEST(MimeEncodersTest, Base64LinesAndEnds)
{
    EXPECT_EQ(Base64Encode("", 0), "\r\n");
    EXPECT_EQ(Base64Encode("M", 1), "TQ==\r\n");
    EXPECT_EQ(Base64Encode("Ma", 2), "TWE=\r\n");
    EXPECT_EQ(Base64Encode("Man", 3), "TWFu\r\n");
    // 57 bytes fill one line of 76 characters; the end adds an empty line.
    const std::string data(57, 'a');
    const std::string encoded = Base64Encode(data.data(), data.size());
    EXPECT_EQ(encoded.size(), 76u + 2 + 2);
    EXPECT_EQ(encoded.substr(76), "\r\n\r\n");
    const std::string big(1000, '\xFF');
    EXPECT_EQ(Base64Decode(Base64Encode(big.data(), big.size())), big);
}

TEST(MimeEncodersTest, DotStuffingAndLineEnds)
{
    EXPECT_EQ(DotStuff(".first\r\nsecond\r\n.third\r\n..fourth"), "..first\r\nsecond\r\n..third\r\n...fourth");
    EXPECT_EQ(DotStuff("a.b\r\n"), "a.b\r\n");
    EXPECT_EQ(CrLfLines("a\nb\r\nc\rd\n"), "a\r\nb\r\nc\r\nd\r\n");
}

TEST(MimeEncodersTest, HeaderTextDropsLineBreaksAndEncodesEightBit)
{
    EXPECT_EQ(HeaderText("Tidora Object --will be processed automatically--"),
              "Tidora Object --will be processed automatically--");
    EXPECT_EQ(HeaderText("evil\r\nBcc: x@y"), "evil  Bcc: x@y");
    const std::string word = HeaderText("Gr\xFC\xDF"
                                        "e");
    EXPECT_EQ(word, "=?windows-1252?Q?Gr=FC=DFe?=");
    EXPECT_EQ(DecodeEncodedWords(word), "Gr\xFC\xDF"
                                        "e");
    // A long 8-bit subject folds into several words, each at most 75 characters.
    const std::string longText = std::string(60, '\xE4').append(" and more");
    const std::string folded = HeaderText(longText);
    EXPECT_NE(folded.find("\r\n "), std::string::npos);
    size_t start = 0;
    while (start < folded.size()) {
        size_t end = folded.find("\r\n ", start);
        if (end == std::string::npos)
            end = folded.size();
        EXPECT_LE(end - start, 75u);
        start = end + 3;
    }
    std::string unfolded = folded;
    for (size_t p; (p = unfolded.find("\r\n")) != std::string::npos;)
        unfolded.erase(p, 2);
    EXPECT_EQ(DecodeEncodedWords(unfolded), longText);
}

TEST(SmtpDateLineTest, ZonesAndFields)
{
    const XDateTime t(5, 1, 2026, 9, 3, 7);   // a Monday
    const struct {
        int zone;
        const char* line;
    } cases[] = {
        {330, "Date: Mon, 5 Jan 2026 09:03:07 +0530"}, {-210, "Date: Mon, 5 Jan 2026 09:03:07 -0330"},
        {-30, "Date: Mon, 5 Jan 2026 09:03:07 -0030"}, {0, "Date: Mon, 5 Jan 2026 09:03:07 +0000"},
        {60, "Date: Mon, 5 Jan 2026 09:03:07 +0100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmtpClient::DateLine(t, c.zone), c.line);
    EXPECT_EQ(SmtpClient::DateLine(XDateTime(31, 12, 2028, 23, 59, 59), 120), "Date: Sun, 31 Dec 2028 23:59:59 +0200");
}

}   // namespace
