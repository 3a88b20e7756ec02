#pragma once
// What the reminder dialog shows and stores, without the window (WorkerReminderDlg_win32.cpp
// is the window).
//
// ReminderDialogText: "%d/%d/%04d: " (month, day, year of the object's date, no leading zeros
// for month and day) followed by the object's text, or by "No rights for the object!" (string
// 314) when the alarm login may not see it. The date is ReminderObjectDate's (the reminder's
// own date when no occurrence is found); an object that no longer exists shows the empty date.
//
// Choices of "Remind again in" (strings 307 to 313), index 0 to 6: 5, 10, 15, 30 minutes, 1 hour,
// 1 day, 1 week. RemindAgainMoment(now, choice): the new moment counts from now (hour and
// minute; seconds become 0): minutes and the hour are added with their carry into the next
// hour and day, a day or a week to the date at the same time of day. StoreRemindAgain sets the
// copy valid with that date and time and saves it into file set 30 under a changing lock.
#include "OmbraErinnerung.h"
#include "XDateTime.h"

#include <string>

class OmbraKalender;

extern const char* const RemindAgainChoices[7];
extern const char* const NoRightsForObjectText;

std::string ReminderDialogText(XDatum date, bool rights, const std::string& objectText);
// The text for the copy, read with the engine (rights of its login, the object, its date).
std::string ReminderDialogTextFor(OmbraKalender& kalender, const OmbraErinnerung& copy);
XDateTime RemindAgainMoment(const XDateTime& now, int choice);
// 0, or the store's error code.
int StoreRemindAgain(OmbraKalender& kalender, OmbraErinnerung& copy, const XDateTime& now, int choice);
