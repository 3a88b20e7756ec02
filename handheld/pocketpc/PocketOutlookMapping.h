#pragma once
// PocketOutlookMapping: turns a Pocket Outlook appointment or task into a calendar object and
// a calendar object into a Pocket Outlook item, by the rules below; the recurrence patterns
// go through KalReplObjHandler::ReadRecurrence and KalReplObjHandler::WriteRecurrence.
//
// Appointment item to object:
//   - IsRecurring r, AllDayEvent a, Duration d (minutes); a duration divisible by 1440 counts
//     as all-day. Class: appointment (1), recurring appointment (2), event (5), recurring
//     event (6) by a and r.
//   - Text from Subject (at most 200 characters kept); note from Body and, when Location is
//     not empty, the further-information block (PocketMappingRules.h).
//   - Appointments: Start gives date S and start time, End date E and end time; S before E
//     makes the end 24:00; an end not after the start becomes the start plus 1 ms. Datum is S
//     for type 1, no date for type 2.
//   - Events: type 5 Von S, Bis E (at least S); type 6 Bis = days between S and E (at least
//     1), Von no date.
//   - Private when Sensitivity is 2; reminder from ReminderMinutesBeforeStart when
//     ReminderSet; the pattern for types 2 and 6.
// Task item to object: a recurring task gives E_UNEXPECTED; text, note (the body alone),
//   private mark, priority from Importance, Erledigt = Complete when not 0 (true is -1), Von
//   and Bis from StartDate and DueDate (PoomNoDate: no date), a fixed reminder at
//   ReminderTime when ReminderSet.
// Object to appointment item (KalObjectType 1, 2, 5, 6): Subject, Body (the note without the
//   further-information block), AllDayEvent, Start and End (type 1 on Datum, 2 on BeginW,
//   5 from Von to Bis at 00:00, 6 from BeginW to BeginW + Bis days), Sensitivity, the
//   reminder, and for types 1 and 5 ClearRecurrencePattern, for 2 and 6 a new pattern.
//   Location is not written. Save is the caller's.
// Object to task item (type 3): Subject, Body, Sensitivity, Importance, Complete, StartDate
//   and DueDate (PoomNoDate for no date), the reminder time. Save is the caller's.
//
// Results: S_OK, or the result of the first Pocket Outlook call that failed (the object is
// not handed out then; the item may hold some of the new values and must not be saved).
// Dates and times go through the application's VariantTimeToSystemTime and
// SystemTimeToVariantTime; a date beyond the year 9999 gives E_INVALIDARG, a text that
// cannot be converted E_OUTOFMEMORY.
#include <memory>

#include "OmbraObject.h"
#include "PocketMappingRules.h"
#include "PocketOutlook.h"

class PocketOutlookMapping {
public:
    PocketOutlookMapping(wince::IPoomApplication* app, PocketMappingTexts texts) : m_app(app), m_texts(std::move(texts))
    {
    }

    wince::HRESULT AppointmentToObject(wince::IPoomAppointment* item, std::unique_ptr<OmbraObject>& object) const;
    wince::HRESULT TaskToObject(wince::IPoomTask* item, std::unique_ptr<OmbraObject>& object) const;
    wince::HRESULT ObjectToAppointment(const OmbraObject& object, wince::IPoomAppointment* item) const;
    wince::HRESULT ObjectToTask(const OmbraObject& object, wince::IPoomTask* item) const;

    const PocketMappingTexts& Texts() const { return m_texts; }

private:
    wince::IPoomApplication* m_app;
    PocketMappingTexts m_texts;
};
