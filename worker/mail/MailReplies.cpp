// The replies of the mail import (see MailReplies.h).
#include "MailReplies.h"

// Picks the fixed subject and text for one import outcome and inserts the caller's calendar name,
// errors or warnings unchanged. Each case uses only the arguments its text needs and ignores the
// others; viaMapi matters for the warnings reply alone.
MailReply MakeMailReply(MailReplyCase which, bool viaMapi, const std::string& calendar, const std::string& error,
                        const std::string& warnings)
{
    // Shared by all object replies that report a refusal or an error; the IP message and the
    // warnings reply have subjects of their own.
    static const char ObjectFailed[] = "Tidora couldn't process object!";
    switch (which) {
    case MailReplyCase::IpSenderNotAllowed:
        return {"Tidora couldn't process IP message!",
                "The Tidora IP message which you have sent couldn't be processed at the\nrecipient. You have no import "
                "rights at the recipient.\n"};
    case MailReplyCase::ObjectSenderNotAllowed:
        return {ObjectFailed, "The Tidora object which you have sent couldn't be processed at the\nrecipient. You have "
                              "no import rights at the recipient.\n"};
    case MailReplyCase::UnknownCalendar:
        return {ObjectFailed, "The Tidora object which you have sent couldn't be processed at the\nrecipient. The "
                              "calendar '" +
                                  calendar + "' is not known.\n"};
    case MailReplyCase::CalendarNotAllowed:
        return {ObjectFailed, "The Tidora object which you have sent couldn't be processed at the\nrecipient. The "
                              "recipient didn't allow to import into calendar '" +
                                  calendar + "'.\n"};
    // Errors come first, then a line feed, then the warnings, all below the same introduction as
    // the reply with errors only.
    case MailReplyCase::ImportErrorAndWarnings:
        return {ObjectFailed, "At the recipient an error occured during processing the object you have sent.\nThe "
                              "object has not been processed, a more detailed error description follows.\n\n" +
                                  error + "\n" + warnings};
    case MailReplyCase::ImportError:
        return {ObjectFailed, "At the recipient an error occured during processing the object you have sent.\nThe "
                              "object has not been processed, a more detailed error description followes.\n\n" +
                                  error};
    // Unlike the error cases, this text does not say that the object was left unprocessed.
    case MailReplyCase::ImportWarnings:
        return {viaMapi ? "Tidora detected warning when processing object!"
                        : "Tidora found warnings processing the object!",
                "At the recipient warning messages occured during processing the object\nyou have sent. The warnings "
                "are listed below. The warnings may have to\ndo with the fact, that the recipient changed the object "
                "the same time\nas you did.\n\n" +
                    warnings};
    }
    // Reached only by a value outside the enumeration; subject and text are then empty.
    return {};
}
