/*
 * Holds the day page's English wording in one constant table and finds a text by its numeric id
 * with a linear search. The result points to a string literal, so it stays valid for the whole run
 * of the program and must not be freed or changed.
 */
#include "DayPageTexts.h"

namespace {

struct Entry {
    int id;
    const char* text;
};

const Entry Texts[] = {
    {231, "Size of one entry:"},
    {232, "5 minutes"},
    {233, "6 minutes"},
    {234, "10 minutes"},
    {235, "15 minutes"},
    {236, "20 minutes"},
    {237, "30 minutes"},
    {238, "60 minutes"},
    {239, "2 hours"},
    {240, "3 hours"},
    {241, "4 hours"},
    {242, "Display start-time:"},
    {243, " (HH:MM (PM))"},
    {244, "Display end-time:"},
    {245, " (HH:MM (PM))"},
    {246, "Display calendar-width:"},
    {247, " (pixel)"},
    {248, "Show completed tasks:"},
    {249, "Strikeout"},
    {250, "Gray"},
    {251, "Don't show at all"},
    {252, "Only show check mark"},
    {253, "Show completed events:"},
    {254, "Show completed appointments:"},
    {255, "Task symbols:"},
    {256, " Reminder"},
    {257, " Recurring"},
    {258, " Note"},
    {259, " Confirm"},
    {260, "Event symbols:"},
    {261, "Appointment symbols:"},
    {262, "Show calendars:"},
    {263, "(Ctrl selects multiple)"},
    {264, "Current calendar:"},
    {298, "MO"},
    {299, "TU"},
    {300, "WE"},
    {301, "TH"},
    {302, "FR"},
    {303, "SA"},
    {304, "SU"},
    {305, "Tasks"},
    {346, "Private"},
    {347, "Show not completed tasks after end date:"},
    {348, "No"},
    {562, "Yes"},
    {580, "Priority"},
};

}   // namespace

const char* DayPageText(int id)
{
    // The first match wins, so the order of the entries would matter only if an id were entered
    // twice; gaps such as 264 to 298 do no harm.
    for (const Entry& e : Texts)
        if (e.id == id)
            return e.text;
    return "";
}
