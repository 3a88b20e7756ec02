/*
 * Turns the numeric ids that the form and edit code reports into the English text shown to the
 * user. Everything rests on one constant table of id and text pairs, searched from the front by a
 * single lookup function. Texts that serve more than one id are named constants above the table,
 * so their wording is kept in one place. Nothing is built or changed at run time, and the strings
 * live as long as the program.
 */
#include "EditTexts.h"

namespace {

// One row of the table. The text points at a string literal, so a row owns nothing and copying it
// is cheap.
struct Entry {
    int id;
    const char* text;
};

// Shared by ids 79 and 85, the event and the task variant of the same refusal. Id 56, the
// appointment variant, has its own wording ("changed" instead of "specified").
const char* const kCompletedInInstances =
    "The field 'Completed' may only be specified in instances of recurring objects!<br>";
const char* const kEachMonth = "Parameter for recurring-object-field 'each month' not specified!<br>";
const char* const kEachYear = "Parameter for recurring-object-field 'each year' not specified!<br>";
const char* const kBaseDate = "For the reminder a base date has to be specified!";
const char* const kAppointmentMoved = "The appointment has been changed in the meantime and is no longer valid!";
const char* const kEventMoved = "The event has been changed in the meantime and is no longer valid!";

// The ids run from 52 to 98 without a gap, but the lookup compares ids and doesn't index, so a
// row's position carries no meaning. Equal texts under different ids are intended: the id tells
// which check failed.
const Entry kTexts[] = {
    {52, "The field appointment-date is no valid date!<br>"},
    {53, "For a recurring appointment no data may be specified<br>"},
    {54, "The field appointment-begin is no valid time!<br>"},
    {55, "The field appointment-end is no valid time!<br>"},
    {56, "The field 'Completed' may only be changed in instances of recurring objects!<br>"},
    {57, "The number of time units is invalid for this reminder!"},
    {58, "The time unit is invalid for this reminder!"},
    {59, "The field reminder-time is no valid time!"},
    {60, "Missing parameters!"},
    {61, "The field reminder-date is no valid date!"},
    {62, "The field reminder-time is no valid time!"},
    {63, "Missing parameters!"},
    {64, "The field recurring-start is no valid date!<br>"},
    {65, "Invalid value for the field recurring-type!<br>"},
    {66, "The field recurring-end is no vallid date!<br>"},
    {67, "No date for the end of the recurring object has been specified!<br>"},
    {68, "No number has been specified for the end of the recurring object!<br>"},
    {69, "Invalid value for the field recurring-type!<br>"},
    {70, "Parameter for recurring-object-field 'each day' not specified!<br>"},
    {71, "Parameter for recurring-object-field 'each week' not specified!<br>"},
    {72, kEachMonth},
    {73, kEachMonth},
    {74, kEachYear},
    {75, kEachYear},
    {76, "A duration may only be specified in an recurring event!<br>"},
    {77, "The field event-begin is no valid date!<br>"},
    {78, "The field event-end is no valid date!<br>"},
    {79, kCompletedInInstances},
    {80, "A duration may only be specified in an recurring task!<br>"},
    {81, "The field task-begin is no valid date! If you don't want to specifiy a begin of the task, leave the field "
         "empty!<br>"},
    {82, "The field task-begin may not be specified for recurring tasks!<br>"},
    {83, "The field task-end is no valid date! If you don't want to specifiy an end of the task, leave the field "
         "empty!<br>"},
    {84, "The field task-end may not be specified for recurring tasks!<br>"},
    {85, kCompletedInInstances},
    {86, kBaseDate},
    {87, "The appointment has to be included in at least one calendar!"},
    {88, "You have no rights to view the appointment!"},
    {89, kAppointmentMoved},
    {90, kAppointmentMoved},
    {91, "You have no rights to view the event!"},
    {92, kEventMoved},
    {93, kEventMoved},
    {94, kBaseDate},
    {95, "The event has to be included in at least one calendar!"},
    {96, "You have no rights to view the task!"},
    {97, kBaseDate},
    {98, "The task has to be included in at least one calendar!"},
};

}   // namespace

// Walks the table and returns the first match, so a second row with the same id would never be
// reached. The result is never null and must not be freed; an unknown id gives an empty string,
// which adds nothing when appended to a message.
const char* EditText(int id)
{
    for (const Entry& e : kTexts)
        if (e.id == id)
            return e.text;
    return "";
}
