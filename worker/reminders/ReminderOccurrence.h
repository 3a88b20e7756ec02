#pragma once
// The occurrence of a recurring object that a reminder belongs to, and the date a reminder
// shows for its object.
//
// FindReminderOccurrence(reminder, object): for a recurring appointment, task or event (kinds 2,
// 4, 6) the dates from the reminder's date on, 3000 in all, are tried; an occurrence is the
// one whose reminder (a copy of the reminder, CalculateDatum from the occurrence) falls on the
// reminder's date: an appointment's from its day and start time, an event's from its first
// day, a task's from its first day or, when its reminder refers to the end (AlarmBis), from
// its last day. found: false when none of the 3000 dates has it (the reminder's own date is
// then given as start and end). The series' current occurrence is moved by the search.
//
// ReminderObjectDate(reminder, object): the date a reminder dialog shows: an appointment's
// date; a task's end date when set, else its begin, else the reminder's date; an event's
// first day; for the recurring kinds the occurrence's (a recurring task's last day when its
// reminder refers to the end, else its first day); the reminder's own date when no occurrence
// is found. No object: no date.
#include "OmbraErinnerung.h"
#include "XDatum.h"

class OmbraObject;

struct ReminderOccurrence {
    bool found = false;
    XDatum start;
    XDatum end;
};

ReminderOccurrence FindReminderOccurrence(const OmbraErinnerung& reminder, OmbraObject& object);
XDatum ReminderObjectDate(const OmbraErinnerung& reminder, OmbraObject* object);
