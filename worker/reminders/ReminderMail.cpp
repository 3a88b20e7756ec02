// ReminderMail: the recipients and texts of a reminder mail (see ReminderMail.h).
#include "ReminderMail.h"

#include "KalObjectType.h"
#include "LocaleText.h"
#include "MailText.h"
#include "OmbraAufgabe.h"
#include "OmbraBenIdList.h"
#include "OmbraEreignis.h"
#include "OmbraErinnerung.h"
#include "OmbraKalender.h"
#include "OmbraTermin.h"
#include "ReminderOccurrence.h"

#include <cstdio>
#include <vector>

namespace {

// The string resources of the reminder mail.
const char* const S559 = "Reminder of '%s' at the %s at %s";
// Takes five texts: object text, date, from, to, then note header and note, which share the last
// line so that both can be empty.
const char* const S560 =
    "This is a mail from the program Tidora, to remind you of the following appointment:\n\n%s\n\nat "
    "the %s from %s to %s\n%s%s\n\n";
const char* const S561 = "\nThe following note exists:\n\n";
const char* const S563 = "Reminder of  '%s'";
// Begins with a blank because it is appended directly to the filled S563.
const char* const S564 = " until the %s";
// S565 and S566 end with a blank so that they can be joined, or either left out, without further
// separators.
const char* const S565 = "beginning at the %s ";
const char* const S566 = "until the %s ";
const char* const S567 =
    "This is a mail from the program Tidora to remind you of the following task:\n\n%s\n\n%s\n%s%s\n\n";
const char* const S568 = "Reminder of  '%s' until the %s";
const char* const S569 =
    "This is a mail from the program Tidora, to remind you of the following task:\n\n%s\n\nbeginning "
    "at the %s until the %s\n\n%s%s\n\n";
const char* const S570 = "Reminder of  '%s' at the %s";
const char* const S571 = "at the %s";
const char* const S572 = "beginning at the  %s, ending at the %s";
const char* const S573 =
    "This is a mail from the program Tidora, to remind you of the following event:\n\n%s\n\n%s\n%s%s\n\n";
const char* const S574 = "Reminder of '%s' at the %s";
const char* const S575 = "on the %s";
const char* const S576 = "beginning on the %s, ending on the %s";
const char* const S577 =
    "This is  a mail from the program Tidora, to remind you of the following event:\n\n%s\n\n%s\n%s%s\n\n";

// The format with each "%s" replaced by the next text, in order (texts of any length).
std::string Fill(const char* format, std::initializer_list<std::string> texts)
{
    // Inserted texts are not scanned again, so a "%s" typed into an appointment's text reaches the
    // mail unchanged.
    std::string out;
    auto next = texts.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // A placeholder without a text left is dropped from the result; surplus texts are
            // ignored.
            if (next != texts.end())
                out += *next++;
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

std::string Date(XDatum d)
{
    // The characters are copied into the std::string before the temporary that holds them is
    // destroyed.
    return LocaleDatumText(d).GetS();
}

std::string Time(XTime t)
{
    return LocaleZeitText(t).GetS();
}

}   // namespace

// Chooses the formats by the object's kind, and each branch casts to the class belonging to that
// kind. The recurring kinds first ask FindReminderOccurrence for their dates, which moves the
// current occurrence of the series; that is why the object is not const. An unknown kind returns
// an empty subject and body.
ReminderMailText ComposeReminderMail(const OmbraErinnerung& reminder, OmbraObject& object)
{
    ReminderMailText m;
    const std::string noteHeader = object.GetNotiz() ? S561 : "";
    // The note is taken by its stored length and not up to the first zero byte.
    const std::string note = object.GetNotiz() ? std::string(object.GetNotiz(), size_t(object.GetNotizLength())) : "";
    switch (object.GetKalObjectType()) {
    case KalObjectTermin:
    case KalObjectTerminW: {
        auto& a = static_cast<OmbraTermin&>(object);
        const std::string text = a.GetText().GetS();
        // A single appointment carries its own date. For a recurring one the start of the
        // occurrence is used, which is already the reminder's date when the search finds nothing,
        // so found need not be tested. The times come from the appointment itself in both cases.
        const XDatum date = object.GetKalObjectType() == KalObjectTermin
                                ? a.GetDatum()
                                : FindReminderOccurrence(reminder, object).start;
        m.subject = Fill(S559, {text, Date(date), Time(a.GetVon())});
        m.body = Fill(S560, {text, Date(date), Time(a.GetVon()), Time(a.GetBis()), noteHeader, note});
        break;
    }
    case KalObjectAufgabe: {
        auto& t = static_cast<OmbraAufgabe&>(object);
        const std::string text = t.GetText().GetS();
        m.subject = Fill(S563, {text});
        // The end is optional: without it the subject stops after the quoted text.
        if (t.GetBis().IsValid())
            m.subject += Fill(S564, {Date(t.GetBis())});
        // Begin and end are added independently. With both set the part reads "beginning at the
        // (begin) until the (end) "; with neither it is empty and the body keeps a blank line in
        // its place.
        std::string dates;
        if (t.GetVon().IsValid())
            dates += Fill(S565, {Date(t.GetVon())});
        if (t.GetBis().IsValid())
            dates += Fill(S566, {Date(t.GetBis())});
        m.body = Fill(S567, {text, dates, noteHeader, note});
        break;
    }
    case KalObjectAufgabeW: {
        auto& t = static_cast<OmbraAufgabe&>(object);
        const std::string text = t.GetText().GetS();
        // One search serves subject and body, so both name the same occurrence.
        const ReminderOccurrence o = FindReminderOccurrence(reminder, object);
        m.subject = Fill(S568, {text, Date(o.end)});
        m.body = Fill(S569, {text, Date(o.start), Date(o.end), noteHeader, note});
        break;
    }
    case KalObjectEreignis: {
        auto& e = static_cast<OmbraEreignis&>(object);
        const std::string text = e.GetText().GetS();
        m.subject = Fill(S570, {text, Date(e.GetVon())});
        // An event that begins and ends on the same day gets the short form with one date;
        // otherwise both dates are named. The subject has the begin in either case.
        const std::string dates = e.GetBis() == e.GetVon() ? Fill(S571, {Date(e.GetVon())})
                                                           : Fill(S572, {Date(e.GetVon()), Date(e.GetBis())});
        m.body = Fill(S573, {text, dates, noteHeader, note});
        break;
    }
    case KalObjectEreignisW: {
        auto& e = static_cast<OmbraEreignis&>(object);
        const std::string text = e.GetText().GetS();
        const ReminderOccurrence o = FindReminderOccurrence(reminder, object);
        // Also true when no occurrence was found, since start and end are then both the reminder's
        // date; the mail falls back to the one-day wording.
        const bool oneDay = o.start == o.end;
        m.subject = Fill(S574, {text, Date(o.start)});
        const std::string dates = oneDay ? Fill(S575, {Date(o.start)}) : Fill(S576, {Date(o.start), Date(o.end)});
        m.body = Fill(S577, {text, dates, noteHeader, note});
        break;
    }
    default: break;
    }
    return m;
}

// Appends three sources to one list, which may end up empty. ReminderSmtpSender::Send cuts such a
// list into groups of three by position, so the order here decides who shares a mail.
std::vector<std::string> ReminderRecipients(const OmbraErinnerung& reminder, const std::string& extraList,
                                            const OmbraBenIdList* calendars, const OmbraKalender& kalender)
{
    std::vector<std::string> out;
    String address;
    // The addresses are numbered without gaps as far as this loop is concerned: the first index
    // that GetEMail refuses ends it.
    for (int i = 0; reminder.GetEMail(i, address); ++i)
        out.push_back(address.GetS());
    for (const std::string& e : MailListEntries(extraList))
        out.push_back(e);
    // A null list means that no calendar owners are added.
    if (calendars) {
        for (int i = 0;; ++i) {
            const int32_t id = (*calendars)[i];
            // The id 0 is the only end of this loop, so the list has to yield 0 after its last
            // calendar.
            if (id == 0)
                break;
            const OmbraBenutzer* owner = kalender.GetBenutzer(id);
            // An id without a user, or a user without a reminder address, is passed over and the
            // next calendar still gets its turn.
            if (owner && owner->GetAlarmEMail().Length() > 0)
                out.push_back(owner->GetAlarmEMail().GetS());
        }
    }
    return out;
}
