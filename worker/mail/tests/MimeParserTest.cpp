// MimeParser over POP3 answers in memory: headers (folding, encoded words, case), multipart
// trees, encapsulated messages, the encodings, line limits and line ends, and what stays in
// the tree after a failure.
#include "MimeDecoders.h"
#include "MimeParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What one run of Parse leaves behind: its result, 0 for success and 1 for the failures tested
// here, the tree, which is kept even after a failure, and the reader's log with the error texts.
struct Parsed {
    int result;
    std::unique_ptr<MimeParser> tree;
    std::string log;
};

// Runs a whole server answer, period line included, through a new parser. The reader lives only in
// this function, so its log is copied out before the return; the mask is set before Parse because
// the messages arise during it.
Parsed ParseText(const std::string& text)
{
    MailMemoryReader reader(text.data(), text.size());
    reader.logMask = 2;
    Parsed p{0, std::make_unique<MimeParser>(), ""};
    p.result = p.tree->Parse(reader, nullptr);
    p.log = reader.log;
    return p;
}

TEST(MimeParserTest, TopAnswerWithoutLinesHasHeaderOnly)
{
    Parsed p = ParseText("From: a@b\r\nSubject: Hi\r\n\r\n.\r\n");
    EXPECT_EQ(p.result, 0);
    // The field was sent as "Subject" and is asked for in small letters.
    EXPECT_EQ(p.tree->FieldValue("subject"), "Hi");
    EXPECT_EQ(p.tree->body, "");
    // A header that ends at the period line (no empty line) ends the message as well.
    p = ParseText("Subject: Hi\r\n.\r\n");
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.tree->FieldValue("Subject"), "Hi");
}

TEST(MimeParserTest, HeaderFieldsFoldedEncodedAndFoundIgnoringCase)
{
    Parsed p = ParseText("Subject: Tidora\r\n Object\r\n\t--x--\r\n"
                         "content-TYPE:   text/plain\r\n"
                         "X-Enc: =?iso-8859-1?Q?Gr=FC=DFe?= =?utf-8?b?VGlkb3Jh?=\r\n"
                         "NoColon\r\n"
                         "Empty:\r\n"
                         "\r\nbody\r\n.\r\n");
    ASSERT_EQ(p.result, 0);
    // A continuation line loses its first blank or tab only.
    EXPECT_EQ(p.tree->FieldValue("SUBJECT"), "TidoraObject--x--");
    // The blanks between the colon and the value are dropped, and the name matches despite its
    // mixed case.
    EXPECT_EQ(p.tree->FieldValue("Content-Type"), "text/plain");
    // The blank between two neighbouring encoded words is not part of the text, so the two decoded
    // values join directly.
    EXPECT_EQ(p.tree->FieldValue("x-enc"), "Gr\xFC\xDF"
                                           "eTidora");
    // A header line without a colon is no error: the whole line becomes the name of a field with
    // an empty value.
    ASSERT_NE(p.tree->FindField("NoColon"), nullptr);
    EXPECT_EQ(p.tree->FieldValue("NoColon"), "");
    EXPECT_EQ(p.tree->FieldValue("Empty"), "");
    EXPECT_EQ(p.tree->type, "");   // no MIME-Version: no type
    EXPECT_EQ(p.tree->body, "body\r\n");
}

TEST(MimeParserTest, ContinuationBeforeAnyFieldFails)
{
    // The leading blank marks a continuation, but there is no field yet that it could continue.
    Parsed p = ParseText(" folded\r\n\r\n.\r\n");
    EXPECT_EQ(p.result, 1);
    EXPECT_NE(p.log.find("POP3 syntax error in header"), std::string::npos);
}

TEST(MimeParserTest, DotStuffedLinesLoseOnePeriod)
{
    Parsed p = ParseText("Subject: x\r\n\r\n..hidden period\r\n...two\r\n.\r\n");
    ASSERT_EQ(p.result, 0);
    // A server doubles a period at the start of a line so that it cannot be taken for the end of
    // the answer. One is removed again: "..hidden" gives ".hidden" and "...two" gives "..two".
    EXPECT_EQ(p.tree->body, ".hidden period\r\n..two\r\n");
}

// A complete answer with text before the first and after the last boundary, a quoted-printable
// part and a base64 part. In the first part =0A is a real line feed, while the = at the end of a
// line joins it with the next.
const char ObjectMail[] = "From: \"Team\" <team@example.org>\r\n"
                          "Subject: Tidora Object --will be processed automatically--\r\n"
                          "MIME-Version: 1.0\r\n"
                          "Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n"
                          "\r\n"
                          "preamble to skip\r\n"
                          "--#BOUNDARY#\r\n"
                          "Content-Type: text/plain; charset=us-ascii\r\n"
                          "Content-Transfer-Encoding: quoted-printable\r\n"
                          "\r\n"
                          "--Tidora Mail--=0A--For Kal: Team=0A--From: 4711=0A=0AThis mail=\r\n"
                          " contains\r\n"
                          "\r\n"
                          "--#BOUNDARY#\r\n"
                          "Content-Type: application/octet-stream; name=Appointment.ics\r\n"
                          "Content-Transfer-Encoding: BASE64\r\n"
                          "Content-Disposition: attachment; filename=Appointment.ics\r\n"
                          "\r\n"
                          "QkVHSU46VkNBTEVOREFSDQo=\r\n"
                          "\r\n"
                          "--#BOUNDARY#--\r\n"
                          "epilogue\r\n"
                          ".\r\n";

TEST(MimeParserTest, ObjectMailTree)
{
    Parsed p = ParseText(ObjectMail);
    ASSERT_EQ(p.result, 0);
    const MimeParser& m = *p.tree;
    EXPECT_TRUE(m.multipart);
    EXPECT_EQ(m.type, "multipart");
    EXPECT_EQ(m.subtype, "mixed");
    EXPECT_EQ(m.boundary, "#BOUNDARY#");
    ASSERT_EQ(m.parts.size(), 2u);
    // The parts have no MIME-Version of their own: they inherit the message's.
    EXPECT_EQ(m.parts[0]->type, "text");
    // The encoded line feeds stay bare and "mail=" runs on into " contains". The line end before
    // the next boundary is kept in the body, together with the empty line, hence the two CR LF at
    // the end.
    EXPECT_EQ(m.parts[0]->body, "--Tidora Mail--\n--For Kal: Team\n--From: 4711\n\nThis mail contains\r\n\r\n");
    EXPECT_EQ(m.parts[1]->body, "BEGIN:VCALENDAR\r\n");   // "BASE64" in capitals decodes too
    // The text before the first boundary and after the closing one is thrown away; a multipart
    // node carries its content in its parts only.
    EXPECT_TRUE(m.body.empty());
}

TEST(MimeParserTest, NestedMultipartAndEncapsulatedMessage)
{
    const std::string text = "MIME-Version: 1.0\r\n"
                             "Content-Type: MESSAGE/rfc822\r\n"
                             "\r\n"
                             "Subject: inner\r\n"
                             "MIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; boundary=outer\r\n"
                             "\r\n"
                             "--outer\r\n"
                             "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
                             "\r\n"
                             "--inner\r\n"
                             "\r\n"
                             "one\r\n"
                             "--inner\r\n"
                             "\r\n"
                             "two\r\n"
                             "--inner--\r\n"
                             "--outer\r\n"
                             "\r\n"
                             "three\r\n"
                             "--outer--\r\n"
                             ".\r\n";
    // Expected tree: the outer message holds one message, that one holds two parts, and the first
    // of these holds "one" and "two". The closing line of "inner" must end only the inner level,
    // so that "three" lands beside it. Parts that start with an empty line have no header fields
    // at all.
    Parsed p = ParseText(text);
    ASSERT_EQ(p.result, 0);
    ASSERT_TRUE(p.tree->encapsulated);
    // ASSERT ends the test here, since the next line would otherwise reach into an empty vector.
    ASSERT_EQ(p.tree->parts.size(), 1u);
    const MimeParser& inner = *p.tree->parts[0];
    EXPECT_EQ(inner.FieldValue("Subject"), "inner");
    ASSERT_EQ(inner.parts.size(), 2u);
    ASSERT_EQ(inner.parts[0]->parts.size(), 2u);
    EXPECT_EQ(inner.parts[0]->parts[0]->body, "one\r\n");
    EXPECT_EQ(inner.parts[0]->parts[1]->body, "two\r\n");
    EXPECT_EQ(inner.parts[1]->body, "three\r\n");
}

TEST(MimeParserTest, MultipartWithoutClosingBoundaryEndsAtThePeriodLine)
{
    Parsed p = ParseText("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                         "--b\r\n\r\nfirst\r\n--b\r\n\r\nsecond\r\n.\r\n");
    // The period line closes whatever part is still open, and a missing closing boundary is not
    // treated as an error.
    ASSERT_EQ(p.result, 0);
    ASSERT_EQ(p.tree->parts.size(), 2u);
    EXPECT_EQ(p.tree->parts[1]->body, "second\r\n");
}

TEST(MimeParserTest, WithoutMimeVersionNoPartsButTheEncodingApplies)
{
    Parsed p = ParseText("Content-Type: multipart/mixed; boundary=b\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                         "--b\r\nTWFu\r\n.\r\n");
    ASSERT_EQ(p.result, 0);
    // Without MIME-Version the Content-Type is not acted on, so the boundary line is ordinary body
    // text and goes through the base64 decoder like the rest.
    EXPECT_FALSE(p.tree->multipart);
    EXPECT_EQ(p.tree->parts.size(), 0u);
    // "--b" holds no base64 character but b; the junk is skipped.
    EXPECT_EQ(p.tree->body, Base64Decode(std::string("--b\r\nTWFu\r\n")));
}

TEST(MimeParserTest, QuotedPrintableBodyWithABrokenEscapeKeepsIt)
{
    Parsed p = ParseText("MIME-Version: 1.0\r\nContent-Type: text/plain\r\n"
                         "Content-Transfer-Encoding: Quoted-Printable\r\n\r\nprice =E2=82=AC 5 =XY\r\n.\r\n");
    ASSERT_EQ(p.result, 0);
    // The three good escapes become their raw bytes with no change of character set; only =XY
    // stays as written.
    EXPECT_EQ(p.tree->body, "price \xE2\x82\xAC 5 =XY\r\n");
}

TEST(MimeParserTest, LineLengthLimit)
{
    // "Subject: " takes 9 characters, so the whole line has exactly 998 without its line end, the
    // longest that passes. The line with 999 below is the first that fails.
    const std::string ok998 = "Subject: " + std::string(998 - 9, 'a');
    Parsed p = ParseText(ok998 + "\r\n\r\n.\r\n");
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.tree->FieldValue("Subject").size(), 998u - 9);
    const std::string long999 = "Subject: " + std::string(999 - 9, 'a');
    p = ParseText(long999 + "\r\n\r\n.\r\n");
    EXPECT_EQ(p.result, 1);
    EXPECT_NE(p.log.find("POP3 header field too long"), std::string::npos);
    // The fields read before stay in the tree.
    p = ParseText("From: x\r\n" + long999 + "\r\n\r\n.\r\n");
    // The failure is reported for the message as a whole, although the field before the long line
    // remains readable.
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.tree->FieldValue("From"), "x");
}

TEST(MimeParserTest, BareLineFeedsAndBareCarriageReturnsLoseNothing)
{
    // Each round uses one kind of line end throughout, also behind the final period. With "\r" the
    // data ends right after a carriage return, which must still complete the period line.
    for (const char* end : {"\n", "\r", "\r\n"}) {
        std::string text;
        for (const char* line : {"Subject: abc", "From: def", "", "body", "."}) {
            text += line;
            text += end;
        }
        Parsed p = ParseText(text);
        // Prints the code of the first character, 10 or 13, as the line end itself would not be
        // readable in the output.
        ASSERT_EQ(p.result, 0) << int(end[0]);
        EXPECT_EQ(p.tree->FieldValue("Subject"), "abc");
        EXPECT_EQ(p.tree->FieldValue("From"), "def");
        // Body lines come out with CR LF, whichever line end came in.
        EXPECT_EQ(p.tree->body, "body\r\n");
    }
}

TEST(MimeParserTest, TruncatedAnswerFailsAndKeepsWhatWasRead)
{
    Parsed p = ParseText("From: x\r\nSubject: y\r\n\r\nbody without end");
    // The data stops without a period line, so the message may be incomplete and Parse must not
    // report success. The header fields read until then can still be used.
    EXPECT_EQ(p.result, 1);
    EXPECT_NE(p.log.find("POP3 socket error reading answer from server"), std::string::npos);
    EXPECT_EQ(p.tree->FieldValue("Subject"), "y");
}

TEST(MimeParserTest, DeepNestingIsRefused)
{
    std::string text;
    // Every round opens one more message inside the one before, so the parser goes a level deeper
    // each time. Forty levels lie beyond its limit, and it has to stop with an error instead of
    // following them all.
    for (int i = 0; i < 40; ++i)
        text += "MIME-Version: 1.0\r\nContent-Type: message/rfc822\r\n\r\n";
    text += "\r\n.\r\n";
    Parsed p = ParseText(text);
    EXPECT_EQ(p.result, 1);
    EXPECT_NE(p.log.find("nested too deep"), std::string::npos);
}

TEST(MimeParserTest, ParseClearsTheTreeFirst)
{
    const std::string first = "Subject: a\r\n\r\nbody\r\n.\r\n";
    const std::string second = "From: b\r\n\r\n.\r\n";
    // One parser is used for both runs on purpose: ParseText makes a new one each time and could
    // not show anything left over.
    MimeParser parser;
    MailMemoryReader r1(first.data(), first.size());
    ASSERT_EQ(parser.Parse(r1, nullptr), 0);
    MailMemoryReader r2(second.data(), second.size());
    ASSERT_EQ(parser.Parse(r2, nullptr), 0);
    // The second message has no Subject, so a field found here could only come from the first. The
    // same holds for the body, as the second one is empty.
    EXPECT_EQ(parser.FindField("Subject"), nullptr);
    EXPECT_EQ(parser.body, "");
}

}   // namespace
