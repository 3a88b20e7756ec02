// IpAddressMail: the IP-address mail's writer and readers (see IpAddressMail.h).
#include "IpAddressMail.h"

#include "MailBodyScanner.h"
#include "MailText.h"
#include "MimeParser.h"
#include "ObjectMail.h"

#include <cstdlib>

// Writes the mail that announces a server's addresses and reads such a mail back into an
// IpAddressMailContent. The writer puts the server name, the given time and the address list into
// labelled lines, with English labels only. On the reading side the subject test picks a
// candidate, IpMailText takes the body out of the message, and ParseIpAddressMail walks through
// its lines in their fixed order, accepting German labels too.
const char* const IpMailSubject = "Tidora Ip-address message";
const char* const IpMailSubjectGerman = "Tidora Ip-Adressen Nachricht";

namespace {

// Up to three decimal numbers separated by `separator`; false unless all three are there.
bool ThreeNumbers(const std::string& text, char separator, int values[3])
{
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != separator)
                return false;
            ++at;
        }
        const size_t start = at;
        long v = 0;
        // Stopping after six digits keeps the value at 999999 or less, so it cannot overflow. A
        // seventh digit then fails the separator test, or, in the last number, is left unread:
        // "1.2.20240101" gives the year 202401, which the caller's range check refuses.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6)
            v = v * 10 + (text[at++] - '0');
        if (at == start)
            return false;
        values[i] = int(v);
    }
    return true;
}

}   // namespace

std::string IpAddressMailBody(const std::string& server, const XDateTime& t, const std::vector<std::string>& addresses)
{
    std::string body =
        MailFormat("\n--Tidora Ip Mail\n--Server: %s\n--Date: %02d.%02d.%04d\n--Time: %02d:%02d:%02d", server.c_str(),
                   t.GetDay(), t.GetMonth(), t.GetYear(), t.GetHour(), t.GetMinute(), t.GetSecond());
    body += "\n";
    for (const std::string& a : addresses)
        body += "--Ip: " + a + "\n";
    body += "\nThis email has been generated automatically by the programm Tidora,\nbecause the ip-address of the "
            "computer above has changed. If you received\nthe mail by error, please contact the sender of this "
            "mail.\n";
    return body;
}

bool IsIpMailSubject(const std::string& subject)
{
    return subject.find(IpMailSubject) != std::string::npos || subject.find(IpMailSubjectGerman) != std::string::npos;
}

bool ParseIpAddressMail(const std::string& body, IpAddressMailContent& content)
{
    // Clears what an earlier call left, since the addresses are appended. After a false result the
    // content may be partly filled, so use it only after true.
    content = IpAddressMailContent();
    MailBodyScanner s(body);
    s.SkipWhiteSpace();
    if (!s.Keyword("--Tidora Ip Mail"))
        return false;
    s.SkipWhiteSpace();
    if (!s.Keyword("--Server: "))
        return false;
    content.server = s.Value();
    s.SkipWhiteSpace();
    if (!s.Keyword("--Datum: ") && !s.Keyword("--Date: "))
        return false;
    const std::string date = s.Value();
    s.SkipWhiteSpace();
    if (!s.Keyword("--Zeit: ") && !s.Keyword("--Time: "))
        return false;
    const std::string time = s.Value();
    for (;;) {
        s.SkipWhiteSpace();
        if (!s.Keyword("--Ip: "))
            break;
        std::string address = s.Value();
        if (!address.empty())
            content.addresses.push_back(std::move(address));
    }
    if (content.addresses.empty())
        return false;
    int d[3], t[3];
    if (!ThreeNumbers(date, '.', d) || !ThreeNumbers(time, ':', t))
        return false;
    // The order matters: month and year are known to be in range before GetDaysOfMonth is asked
    // about them, so 31.04.2024 is refused by the day test and month 13 before it.
    if (d[1] < 1 || d[1] > 12 || d[2] < 1900 || d[2] > 9999 || d[0] < 1 || d[0] > XDatum::GetDaysOfMonth(d[1], d[2]))
        return false;
    // Only upper limits are needed, because ThreeNumbers accepts no sign.
    if (t[0] > 23 || t[1] > 59 || t[2] > 59)
        return false;
    content.date = XDatum(d[0], d[1], d[2]);
    content.time = XTime(t[0], t[1], t[2]);
    return true;
}

bool IpMailText(const MimeParser& message, std::string& text)
{
    const MimeParser& m = InnermostMessage(message);
    if (m.body.empty() || !m.parts.empty())
        return false;
    text = m.body;
    return true;
}
