#pragma once
// The replies of the mail import to the sender of a mail it could not take (subject and
// text, exactly as the installations have always sent them).
#include <string>

struct MailReply {
    std::string subject;
    std::string text;
};

enum class MailReplyCase {
    IpSenderNotAllowed,
    ObjectSenderNotAllowed,
    UnknownCalendar,
    CalendarNotAllowed,
    ImportErrorAndWarnings,
    ImportError,
    ImportWarnings,
};

// `viaMapi` chooses the subject of the warnings reply (the two transports name it apart).
MailReply MakeMailReply(MailReplyCase which, bool viaMapi, const std::string& calendar = std::string(),
                        const std::string& error = std::string(), const std::string& warnings = std::string());
