// ObjectMail: the object mail's writer and readers (see ObjectMail.h).
#include "ObjectMail.h"

#include "MailBodyScanner.h"
#include "MimeParser.h"

// Writes the text of an object mail and recognizes such a mail again. RecognizeObjectMail goes
// down to the innermost message, checks its shape, has ParseObjectMailBody read the first part and
// copies the second as the attachment. The subject is a separate test that the caller makes.
// Writer and reader must agree on the marker lines, while the explanation after them is not read.
const char* const ObjectMailSubject = "Tidora Object --will be processed automatically--";
const char* const ObjectMailSubjectGerman = "Tidora Objekt --wird automatisch verarbeitet--";

std::string ObjectMailBody(const std::string& calendarName, const std::string& installationId, bool deletion)
{
    return "--Tidora Mail--\n--For Kal: " + calendarName + "\n--From: " + installationId + "\n" +
           (deletion ? "--Delete\n" : "") +
           "\nThis mail contains a termin, an envent or a task as attachment. The mail has been generated "
           "automatically by the program Tidora. It should be processed from a corresponding programm (Tidora) "
           "at the recipient. If you received this mail by error, please contact the sender of the mail.";
}

// A search, not a comparison, so a prefix such as "Fwd: " does no harm.
bool IsObjectMailSubject(const std::string& subject)
{
    return subject.find(ObjectMailSubject) != std::string::npos ||
           subject.find(ObjectMailSubjectGerman) != std::string::npos;
}

// On false, content may be partly filled: the calendar is already set when "--From: " is missing.
// The attachment is not touched.
bool ParseObjectMailBody(const std::string& body, ObjectMailContent& content)
{
    MailBodyScanner s(body);
    s.SkipWhiteSpace();
    if (!s.Keyword("--Tidora Mail--"))
        return false;
    s.SkipWhiteSpace();
    if (!s.Keyword("--For Kal: "))
        return false;
    content.calendar = s.Value();
    s.SkipWhiteSpace();
    if (!s.Keyword("--From: "))
        return false;
    content.installationId = s.Value();
    s.SkipWhiteSpace();
    content.deletion = s.LooksAt("--Delete");
    return true;
}

// Returns a reference into the tree of message, valid only until that is parsed again, cleared or
// destroyed.
const MimeParser& InnermostMessage(const MimeParser& message)
{
    const MimeParser* m = &message;
    while (m->encapsulated && !m->parts.empty())
        m = m->parts.front().get();
    return *m;
}

bool RecognizeObjectMail(const MimeParser& message, ObjectMailContent& content)
{
    const MimeParser& m = InnermostMessage(message);
    // A part that is itself multipart has an empty body, as its text lies in its own parts, so it
    // is refused here.
    if (!m.multipart || m.parts.size() != 2 || m.parts[0]->body.empty() || m.parts[1]->body.empty())
        return false;
    if (!ParseObjectMailBody(m.parts[0]->body, content))
        return false;
    content.attachment = m.parts[1]->body;
    return true;
}
