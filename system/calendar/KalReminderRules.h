#pragma once
// The rules that every program showing reminders shares (the desktop client's reminder thread
// and dialog, the worker's reminders): the delays of "Remind again", the stored last run, and
// the date of the occurrence a reminder belongs to. Portable; no database access except the
// occurrence search's use of the objects it is given.
//
// ---- Remind again -------------------------------------------------------------------------------
// The seven delay choices, in list order: 5, 10, 15 and 30 minutes, 1 hour, 1 day, 1 week.
// AddReminderDelay(choice, today, now, date, time) counts from today's date and the current
// time's hour and minute (seconds dropped): minutes are added to the minute, the hour to the
// hour, days to the date; a minute of 60 or more carries one hour, then an hour of 24 or more
// carries one day. The result is that date and hour:minute:00.000. A choice outside 0..6 answers
// false and leaves date and time unchanged.
//   23:58:40 + 5 minutes  -> the next day, 00:03:00
//   10:45:10 + 30 minutes -> the same day, 11:15:00
//   Monday 09:00 + 1 week -> the next Monday, 09:00:00
//
// ---- The stored last run ------------------------------------------------------------------------
// Twelve decimal digits "%02d%02d%04d%02d%02d": day, month, year, hour, minute. ParseLastRun
// accepts exactly that: twelve digits (nothing before, after or between), a date that exists
// (day 1 to the month's last day, month 1 to 12, year 1900 to 9999, not 1 January 1900, which
// has no day number) and a time from 00:00 to 23:59. Anything else counts as no stored last run.
// WindowStartFromLastRun(start, stored) moves the window start back to a stored last run that
// lies before it; a stored moment at or after the start leaves the start as it is.
//
// ---- The occurrence a reminder belongs to -------------------------------------------------------
// KalReminderObjectDate(object, reminder) gives the date shown with a reminder:
//   appointment: its date; event: its first day; task: its end date, else its begin date, else
//   the reminder's date; recurring objects: the occurrence found by the search below, for a
//   recurring task the occurrence's end when its reminder refers to the end (AlarmBis), else its
//   first day.
// The search starts at the reminder's date and tries that day and the days after it, at most
// KalOccurrenceSearchDays days: a day counts when the recurrence accepts it (SetDatumW, flag 0
// for appointments, 1 for events and tasks, whose occurrences may last several days); the
// occurrence's reminder is computed on a copy of the reminder (CalculateDatum: an appointment's
// from the occurrence's date and start time, an event's from its first day, a task's from its
// first or last day, without a time); the first occurrence whose computed date equals the
// reminder's date is the one. The recurring object is left standing on no occurrence.
// The answer is true when a date was found; false when the search found nothing (a reminder
// before its occurrence by a negative amount, a series ended, a changed rule): the date is then
// the reminder's own date, so a caller always has a date to show.
#include "OmbraErinnerung.h"
#include "XDatum.h"
#include "XTime.h"

#include <string>

class OmbraObject;

constexpr int KalReminderDelayCount = 7;
constexpr int KalOccurrenceSearchDays = 3000;

bool AddReminderDelay(int choice, XDatum today, XTime now, XDatum& date, XTime& time);

std::string FormatLastRun(XDatum date, XTime time);
bool ParseLastRun(const std::string& text, XDatum& date, XTime& time);
void WindowStartFromLastRun(XDatum& startDate, XTime& startTime, XDatum storedDate, XTime storedTime);

bool KalReminderObjectDate(OmbraObject& object, const OmbraErinnerung& reminder, XDatum& date);
