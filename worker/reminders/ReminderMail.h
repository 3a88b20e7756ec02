#pragma once
// ReminderMail: the reminder mail of the whole system: who receives it and its subject and
// body for each kind of object. One portable composer for the worker (over SMTP and Simple
// MAPI) and the client's MapiMailer (library worker_reminder_mail).
//
// Recipients, in this order and without removing duplicates: every address of the reminder
// (OmbraErinnerung::GetEMail 0, 1, ...), every non-empty entry of the extra list (one address
// per line), and for every calendar of the calendar list (indexes 0, 1, ... up to the first
// 0) the reminder address of its owner (OmbraBenutzer::GetAlarmEMail) when it is not empty.
//
// Texts (string resources 559 to 577, kept byte for byte, the double blanks of 563, 568, 570,
// 572 and 577 included); dates and times are the locale's (LocaleDatumText, LocaleZeitText):
//   1 appointment            559 (text, date, from) / 560 (text, date, from, to, note header, note)
//   2 recurring appointment  as 1 with the date of the occurrence
//   3 task                   563 (text) + 564 (end) when the end is set / 567 (text, dates part,
//                            note header, note); dates part 565 (begin) when set + 566 (end)
//                            when set
//   4 recurring task         568 (text, end) / 569 (text, start, end, note header, note) of the
//                            occurrence (end = start + length - 1)
//   5 event                  570 (text, begin) / 573 (text, 571 (begin) when it ends that day,
//                            else 572 (begin, end), note header, note)
//   6 recurring event        574 (text, start) / 577 (text, 575 (start) when the length is 1,
//                            else 576 (start, end), note header, note)
// The note header is 561 and the note the object's note text when it has one (a script note
// is mailed as it stands); both are empty otherwise. When the occurrence search finds none, the
// reminder's own date stands for the occurrence.
#include <string>
#include <vector>

class OmbraBenIdList;
class OmbraErinnerung;
class OmbraKalender;
class OmbraObject;

struct ReminderMailText {
    std::string subject;
    std::string body;
};

ReminderMailText ComposeReminderMail(const OmbraErinnerung& reminder, OmbraObject& object);
std::vector<std::string> ReminderRecipients(const OmbraErinnerung& reminder, const std::string& extraList,
                                            const OmbraBenIdList* calendars, const OmbraKalender& kalender);
