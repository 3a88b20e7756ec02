#pragma once
// MailImportSink: the import reader of the mail import: every object is accepted by its
// SaveObject hook (an installation that mails an object to a calendar here may put it there,
// whatever the rights of a login), and the reader stores or deletes it and distributes it
// itself. SetUpForMail sets the reader options of a received object mail:
//
//   option                value
//   conflict report       0
//   refuse-deleted report 1 for a normal object mail, 0 for a deletion mail
//   ask                   the exchanger's "TDWImportMailsAskPlatz"
//   ask on overlap        the exchanger's "TDWImportMailsAskOverlapPlatz"
//   mark as imported      0
//   mail import           1 (every object goes to the target calendar)
//   sender                the sender's address
//   delete                1 for a deletion mail
#include "KalImportVCal.h"

#include <string>

class MailImportSink : public KalImportVCal {
public:
    MailImportSink(KalImportEngine* engine, int32_t targetCalendar) : KalImportVCal(engine, targetCalendar) {}
    int SaveObject(OmbraObject& object, KalObjectType kind) override
    {
        (void)object;
        (void)kind;
        return 1;
    }
    void SetUpForMail(bool deletion, int ask, int askOnOverlap, const std::string& sender)
    {
        warnIgnored = 0;
        warnRefused = deletion ? 0 : 1;
        askAlways = ask;
        this->askOnOverlap = askOnOverlap;
        markImported = 0;
        alwaysImportKal = 1;
        distFrom = sender.c_str();
        deleteMode = deletion ? 1 : 0;
    }
};
