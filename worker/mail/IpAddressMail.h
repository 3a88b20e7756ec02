#pragma once
// IpAddressMail: the mail that tells other installations the IP addresses of a computer on
// which the worker runs (the one definition of the format).
//
// Subject: IpMailSubject; readers also take IpMailSubjectGerman (contained anywhere, exact
// case). No attachment; over SMTP a plain text mail.
// Body: "\n--Tidora Ip Mail\n--Server: <name>\n--Date: DD.MM.YYYY\n--Time: hh:mm:ss\n", one
// line "--Ip: <address>\n" per address in order, then the fixed explanation.
//
// Reading (MailBodyScanner grammar): "--Tidora Ip Mail", "--Server: " and its value,
// "--Datum: " or "--Date: ", "--Zeit: " or "--Time: ", then "--Ip: " lines for as long as they
// come (empty values are skipped). At least one address; the date is day, month and year as
// decimal numbers separated by periods, the time hours, minutes and seconds separated by
// colons (nothing needs to follow the year or the seconds), and both must name a real date
// and time of day.
// Over POP3 the message (after descending through encapsulated parts) must be a single part
// with a body and no parts; its body is the text.
#include "XDatum.h"
#include "XDateTime.h"
#include "XTime.h"

#include <string>
#include <vector>

class MimeParser;

extern const char* const IpMailSubject;
extern const char* const IpMailSubjectGerman;

struct IpAddressMailContent {
    std::string server;
    XDatum date;
    XTime time;
    std::vector<std::string> addresses;
};

std::string IpAddressMailBody(const std::string& server, const XDateTime& local,
                              const std::vector<std::string>& addresses);
bool IsIpMailSubject(const std::string& subject);
bool ParseIpAddressMail(const std::string& body, IpAddressMailContent& content);
// The text of a POP3 message that has the IP mail's shape; false for any other shape.
bool IpMailText(const MimeParser& message, std::string& text);
