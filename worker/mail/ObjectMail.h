#pragma once
// ObjectMail: the mail that carries one calendar object to a named calendar of another
// installation (the one definition of the format for the worker and the client).
//
// Subject: ObjectMailSubject; readers also take ObjectMailSubjectGerman, each contained
// anywhere in the subject (exact case).
// Body, as written: "--Tidora Mail--\n--For Kal: <calendar>\n--From: <installation id>\n"
// then "--Delete\n" for a deletion (the worker's outbox mails only; the client never writes
// it), then "\n" and the fixed explanation. One attachment: the object as an iCalendar file.
//
// Reading (MailBodyScanner grammar): white space, "--Tidora Mail--", white space,
// "--For Kal: " and the calendar name, white space, "--From: " and the installation id, then
// white space and, when the text goes on with "--Delete", a deletion.
// Over POP3 the message (after descending through encapsulated "message" parts, first part
// each time) must be multipart with exactly two parts that both have a body; the first part's
// body is the text above, the second part's decoded body the iCalendar file.
#include <string>

class MimeParser;

extern const char* const ObjectMailSubject;
extern const char* const ObjectMailSubjectGerman;

struct ObjectMailContent {
    std::string calendar;
    std::string installationId;
    bool deletion = false;
    std::string attachment;   // the iCalendar file's bytes (POP3)
};

std::string ObjectMailBody(const std::string& calendarName, const std::string& installationId, bool deletion);
bool IsObjectMailSubject(const std::string& subject);
bool ParseObjectMailBody(const std::string& body, ObjectMailContent& content);
// The POP3 shape and the body; the attachment filled from the second part.
bool RecognizeObjectMail(const MimeParser& message, ObjectMailContent& content);
// The message after descending through encapsulated parts (the first part of each).
const MimeParser& InnermostMessage(const MimeParser& message);
