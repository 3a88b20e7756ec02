// The two machine-readable mail formats (golden bodies, readers with their German aliases and
// every way a body can miss the grammar), the sender of a mail and the sender lists.
#include "IpAddressMail.h"
#include "MailSender.h"
#include "MimeParser.h"
#include "ObjectMail.h"
#include "TestData.h"

#include <gtest/gtest.h>

namespace {

// Reads one golden file below mail/ of the test data. A failed read is reported with the file's
// name and the test goes on; EXPECT is needed here because ASSERT returns without a value and so
// cannot stand in a function that returns a string.
std::string Golden(const char* name)
{
    std::string text;
    EXPECT_TRUE(ReadTestDataFile(std::string("mail/") + name, text)) << name;
    return text;
}

TEST(ObjectMailTest, WriterMatchesTheGoldenBodies)
{
    // Both calls take the same calendar and id, so the two golden files pin exactly what the
    // deletion flag changes in the body.
    EXPECT_EQ(ObjectMailBody("Team", "4711", false), Golden("object-mail-body.txt"));
    EXPECT_EQ(ObjectMailBody("Team", "4711", true), Golden("object-mail-delete-body.txt"));
}

TEST(ObjectMailTest, ReaderTakesWhatTheWriterWritesAndRefusesOtherShapes)
{
    // The same object is filled by several calls, so the reader also has to overwrite old values:
    // deletion is false after the first golden body and true after the second.
    ObjectMailContent c;
    ASSERT_TRUE(ParseObjectMailBody(Golden("object-mail-body.txt"), c));
    EXPECT_EQ(c.calendar, "Team");
    EXPECT_EQ(c.installationId, "4711");
    EXPECT_FALSE(c.deletion);
    ASSERT_TRUE(ParseObjectMailBody(Golden("object-mail-delete-body.txt"), c));
    EXPECT_TRUE(c.deletion);
    // CR LF lines and white space in front.
    ASSERT_TRUE(ParseObjectMailBody(" \r\n\t--Tidora Mail--\r\n--For Kal: A B\r\n--From: X\r\n--Delete\r\n", c));
    EXPECT_EQ(c.calendar, "A B");
    EXPECT_TRUE(c.deletion);
    // A value is cut at 199 characters.
    ASSERT_TRUE(ParseObjectMailBody("--Tidora Mail--\n--For Kal: " + std::string(300, 'k') + "\n--From: 1\n", c));
    // The overlong value is no error: of 300 characters 199 are kept, the rest of that line is
    // dropped, and the --From line behind it is still found.
    EXPECT_EQ(c.calendar.size(), 199u);
    // Refused are an empty text, the first line alone, a missing --From, a small m in the first
    // line, the two fields in the wrong order, and a letter in front. Only white space may come
    // before the first line.
    for (const char* bad :
         {"", "--Tidora Mail--", "--Tidora Mail--\n--For Kal: A\n", "--Tidora mail--\n--For Kal: A\n--From: B\n",
          "--Tidora Mail--\n--From: B\n--For Kal: A\n", "x--Tidora Mail--\n--For Kal: A\n--From: B\n"})
        EXPECT_FALSE(ParseObjectMailBody(bad, c)) << bad;
}

TEST(ObjectMailTest, SubjectsAreFoundAnywhereWithExactCase)
{
    // The English and the German text both count, and other text may stand before or after them,
    // as a forwarding mail program adds it.
    EXPECT_TRUE(IsObjectMailSubject("Tidora Object --will be processed automatically--"));
    EXPECT_TRUE(IsObjectMailSubject("Fwd: Tidora Objekt --wird automatisch verarbeitet-- (2)"));
    EXPECT_FALSE(IsObjectMailSubject("tidora object --will be processed automatically--"));
    EXPECT_TRUE(IsIpMailSubject("Re: Tidora Ip-address message"));
    EXPECT_TRUE(IsIpMailSubject("Tidora Ip-Adressen Nachricht"));
    // This differs from the accepted English subject only in the capital P of "IP".
    EXPECT_FALSE(IsIpMailSubject("Tidora IP-address message"));
}

TEST(IpAddressMailTest, WriterMatchesTheGoldenBodyAndTheReaderTakesIt)
{
    // The arguments of XDateTime are day, month, year, hour, minute and second, so this is 7 March
    // 2026, 08:05:09.
    const std::string body =
        IpAddressMailBody("office-pc", XDateTime(7, 3, 2026, 8, 5, 9), {"203.0.113.7", "2001:db8::1"});
    EXPECT_EQ(body, Golden("ip-mail-body.txt"));
    IpAddressMailContent c;
    ASSERT_TRUE(ParseIpAddressMail(body, c));
    EXPECT_EQ(c.server, "office-pc");
    EXPECT_EQ(c.date, XDatum(7, 3, 2026));
    EXPECT_EQ(c.time.GetValue(), XTime(8, 5, 9).GetValue());
    EXPECT_EQ(c.addresses, (std::vector<std::string>{"203.0.113.7", "2001:db8::1"}));
}

TEST(IpAddressMailTest, ReaderAliasesAndRefusals)
{
    IpAddressMailContent c;
    ASSERT_TRUE(ParseIpAddressMail("--Tidora Ip Mail\r\n--Server: s\r\n--Datum: 1.2.2026 x\r\n--Zeit: 3:4:5\r\n"
                                   "--Ip: \r\n--Ip: 10.0.0.1\r\nmore text\r\n--Ip: 10.0.0.2\r\n",
                                   c));
    // The day comes first, so "1.2.2026 x" is 1 February, and the text behind the year is ignored.
    EXPECT_EQ(c.date, XDatum(1, 2, 2026));
    EXPECT_EQ(c.addresses, std::vector<std::string>{"10.0.0.1"});   // empty skipped, the list ends at other text
    // Each body departs in one point from a complete one; the last lacks the two dashes in front
    // of its first line.
    const char* bad[] = {
        "--Tidora Ip Mail\n--Server: s\n--Date: 1.2.2026\n--Time: 3:4:5\n",             // no address
        "--Tidora Ip Mail\n--Server: s\n--Date: 1.2.2026\n--Time: 3:4:5\n--Ip: \n",     // only an empty one
        "--Tidora Ip Mail\n--Server: s\n--Date: 31.2.2026\n--Time: 3:4:5\n--Ip: 1\n",   // no such day
        "--Tidora Ip Mail\n--Server: s\n--Date: 1.2\n--Time: 3:4:5\n--Ip: 1\n",         // no year
        "--Tidora Ip Mail\n--Server: s\n--Date: 1.2.2026\n--Time: 25:4:5\n--Ip: 1\n",   // no such hour
        "--Tidora Ip Mail\n--Server: s\n--Time: 3:4:5\n--Date: 1.2.2026\n--Ip: 1\n",    // order
        "--Tidora Ip Mail\n--Date: 1.2.2026\n--Time: 3:4:5\n--Ip: 1\n",                 // no server
        "Tidora Ip Mail\n--Server: s\n--Date: 1.2.2026\n--Time: 3:4:5\n--Ip: 1\n",
    };
    for (const char* b : bad)
        EXPECT_FALSE(ParseIpAddressMail(b, c)) << b;
}

TEST(MailSenderTest, AddressFromTheFromField)
{
    // Angle brackets win over an address outside them, and a missing closing bracket is tolerated.
    // A line break behind the closing bracket does no harm, but one inside the brackets fails. An
    // empty field succeeds with an empty address, so callers cannot take success to mean that
    // there is a sender.
    const struct {
        const char* from;
        const char* address;
        bool ok;
    } cases[] = {
        {"alice@example.org", "alice@example.org", true},
        {"  Alice Smith <alice@example.org>", "alice@example.org", true},
        {"\"Smith, Alice\" <alice@example.org>", "alice@example.org", true},
        {"Alice <alice@example.org", "alice@example.org", true},
        {"", "", true},
        {"Evil <a@b>\r\nBcc: x", "a@b", true},
        {"<a@b\r\n>", "", false},
        {"a@b <c@d>", "c@d", true},
        {"x <<a@b>>", "a@b", true},
        {"a@b>", "", false},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so that an address left from the case before cannot
        // satisfy the check.
        std::string address;
        EXPECT_EQ(SenderAddress(c.from, address), c.ok) << c.from;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.from;
        }
    }
}

TEST(MailSenderTest, ListsMatchWholeAddressesOrExactDomains)
{
    const std::string list = "bob@example.org\nPartner.Example\n\n";
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"bob@example.org", true},
        {"BOB@Example.ORG", true},
        {"evilbob@example.org", false},
        {"bob@example.org.evil", false},
        {"anyone@partner.example", true},
        {"anyone@sub.partner.example", false},
        {"anyone@badpartner.example", false},
        {"partner.example", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SenderAllowed(c.address, list), c.allowed) << c.address;
    // A list without entries admits everybody, and a list of nothing but line ends counts as one
    // without entries.
    EXPECT_TRUE(SenderAllowed("anybody@anywhere", ""));
    EXPECT_TRUE(SenderAllowed("anybody@anywhere", "\n\n"));
}

}   // namespace
