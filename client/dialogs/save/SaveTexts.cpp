/*
 * Keeps the wording of the save questions in a constant table and fills arguments into it.
 * SaveText finds the raw text of an id, FormatTextWith replaces the placeholders of a given
 * format, and FormatSaveText chains the two. No state changes between calls, and the formatted
 * result is a string of its own, independent of the table.
 */
#include "SaveTexts.h"

namespace {

// Pairs an id with its wording. The rows are not in numeric order throughout (614 stands between
// 90 and 91), so a search that expects sorted ids would miss entries.
struct SaveTextEntry {
    // Has to be unique in the table: the lookup stops at the first match, so a second row with the
    // same id would never be shown.
    int id;
    // Points to a literal, so it stays valid for the whole run. Spaces and line breaks at the ends
    // belong to the wording: 91 ends in a space and 92 begins with one so that a calendar name
    // fits between them. Long texts are written as adjacent literals that join without a
    // separator, so the space before a closing quote counts too.
    const char* text;
};

// Strings 130 to 148 are the task's and the event's forms of the appointment's texts (149 to
// 159): the same wording with the object's name.
const SaveTextEntry kTexts[] = {
    // The points of a change mask and the question of a change made elsewhere.
    {68, "Date"},
    {69, "Time"},
    {70, "Reminder-settings"},
    {71, "associated calendars"},
    {72, "Content"},
    {73, "Link to member"},
    {74, "Note"},
    {75, "Recurring-settings"},
    {76, "Type"},
    {77, "State (Import/Edit)"},
    {78, "External references (Outlook/Import/Palm)"},
    {79, "The appointment has been changed from another computer in the following points:\n\n"},
    {80, "\n\nIt is recommended, to refresh the display and repeat the operation."},
    {81, " Shall the changes be saved anyway (in this case the changes of the other user are undone)? "},
    {82, "Attention"},
    {83, "The task has been changed from another computer in the following points:\n\n"},
    {84, "\n\nIt is recommended, to refresh the display and repeat the operation."},
    {85, " Shall the changes be saved anyway (in this case the changes of the other user are undone)? "},
    {86, "Attention"},
    {87, "The event has been changed from another computer in the following points:\n\n"},
    {88, "\n\nIt is recommended, to refresh the display and repeat the operation."},
    {89, " Shall the changes be saved anyway (in this case the changes of the other user are undone)? "},
    {90, "Attention"},
    {614, "Private Marker"},
    // Linked calendars: tasks 91-103, events 104-116, appointments 117-129.
    {91, "An error during saving in the external calendar "},
    {92, " occurred:\n\n"},
    {93, "\n\nContinue?"},
    {94, "Note!"},
    {95, "You have not enough rights for the external calendar "},
    {96, " to do this changes."},
    {97, "\n\nContinue?"},
    {98, "Note!"},
    {99, "The object has been changed in the external calendar "},
    {100, " from another user in the meantime."},
    {101, "\n\nDou you wan't to save the changes anyway? If you choose yes, the changes "},
    {102, " of the other user are overwritten!"},
    {103, "Note!"},
    {104, "An error during saving in the external calendar "},
    {105, " occurred:\n\n"},
    {106, "\n\nContinue?"},
    {107, "Note!"},
    {108, "You don't have enough rights for the external calendar "},
    {109, " to do this changes."},
    {110, "\n\nContinue?"},
    {111, "Note!"},
    {112, "The object has been changed in the external calendar "},
    {113, " from another user in the meantime."},
    {114, "\n\nDou you wan't to save the changes anyway? If you choose yes, the changes "},
    {115, " of the other user are overwritten!"},
    {116, "Note!"},
    {117, "An error during saving in the external calendar "},
    {118, " occurred:\n\n"},
    {119, "\n\nContinue?"},
    {120, "Note!"},
    {121, "You don't have enough rights for the external calendar "},
    {122, " to do this changes."},
    {123, "\n\nContinue?"},
    {124, "Note!"},
    {125, "The object has been changed in the external calendar "},
    {126, " from another user in the meantime."},
    {127, "\n\nDou you wan't to save the changes anyway? If you choose yes, the changes "},
    {128, " of the other user are overwritten!"},
    {129, "Note!"},
    // The guarded save of tasks (130-139), events (140-148) and appointments (149-159).
    {130, "You want to perform a change to an object, that has been imported from another program!\n\nIf you save the "
          "changes, synchronisation-problems with the other program can occur, if you perform any changes in the "
          "other program also!\n\nDo you want to save your changes anyway?"},
    {131, "Note!"},
    {132, "Mail to %s couldn't be sent!"},
    {133, "Attention"},
    {134, "You don't have enough rights for the calendar %s to do this changes!"},
    {135, "Note!"},
    {136, "You don't have enough rights to save the task in the calendar %s. Shall the task be saved in the other "
          "calendars anywayt?"},
    {137, "You don't have enough rights to save the task in the calendar %s. You can save the task in this calendar "
          "with a confirm-mark or save the task only in the other calendars."},
    {138, "You don't have enough rights for the calendar %s to do this changes!"},
    {139, "Note!"},
    {140, "You want to perform a change to an object, that has been imported from another program!\n\nIf you save the "
          "changes, synchronisation-problems with the other program can occur, if you perform any changes in the "
          "other program also!\n\nDo you want to save your changes anyway?"},
    {141, "Mail to %s couldn't be sent!"},
    {142, "Attention"},
    {143, "You don't have enough rights for the calendar %s to do this changes!"},
    {144, "Note!"},
    {145, "You don't have enough rights to save the event in the calendar %s. Shall the event be saved in the other "
          "calendars anywayt?"},
    {146, "You don't have enough rights to save the event in the calendar %s. You can save the event in this "
          "calendar with a confirm-mark or save the event only in the other calendars."},
    {147, "You don't have enough rights for the calendar %s to do this changes!"},
    {148, "Note!"},
    {149, "You want to perform a change to an object, that has been imported from another program!\n\nIf you save the "
          "changes, synchronisation-problems with the other program can occur, if you perform any changes in the "
          "other program also!\n\nDo you want to save your changes anyway?"},
    {150, "Mail to %s couldn't be sent!"},
    {151, "Attention"},
    {152, "You don't have enough rights for the calendar %s to do this changes!"},
    {153, "Note!"},
    {154, "You don't have enough rights to save the appointment in the calendar %s. Shall the appointment be saved in "
          "the other calendars anywayt?"},
    {155, "You don't have enough rights to save the appointment in the calendar %s. You can save the appointment in "
          "this calendar with a confirm-mark or save the task only in the other calendars."},
    {156, "You don't have enough rights for the original calendar to perform this change!"},
    {157, "Note!"},
    {158, "You don't have enough rights for the calendar %s to do this changes!"},
    {159, "Note!"},
    // Overlaps.
    {160, "The changed appointment overlaps on the %s in the calendar %s with the following appointment:\n\n"},
    {161, ": You don't have display-rights for the appointment!"},
    {162, " You don't have display rights for the appointment!"},
    {163, "\n\nDo you want to get further overlap-messages concerning this appointment?"},
    {164, "Appointment overlaps"},
    {645, "You have no rights on private entries in calendar %s! "},
    // The client's own: a store that failed.
    {3101, "The changes could not be stored!"},
};

}   // namespace

// The result is never null, so it can be turned into a std::string or handed to FormatTextWith
// without a test. It belongs to the table or is a literal and must not be freed.
const char* SaveText(int id)
{
    // Scans from the top and compares each id, which is why new rows may be added at any place.
    for (const SaveTextEntry& entry : kTexts)
        if (entry.id == id)
            return entry.text;
    // An unknown id ends here and gives an empty message or caption, not a failure, so a mistyped
    // id shows up only as missing text.
    return "";
}

// Takes its arguments as finished strings: numbers and dates are formatted by the caller. Text 132
// with the argument "Office" gives "Mail to Office couldn't be sent!".
std::string FormatSaveText(int id, std::initializer_list<std::string> arguments)
{
    return FormatTextWith(SaveText(id), arguments);
}

// Makes one pass from left to right and appends to a separate result. An inserted argument is not
// scanned again, so a calendar called "50%s" appears exactly so and does not use up the next
// argument.
std::string FormatTextWith(const char* format, std::initializer_list<std::string> arguments)
{
    // A null format counts as the empty text, since building a std::string from a null pointer is
    // undefined.
    const std::string text = format ? format : "";
    std::string out;
    // Moves on by one for each placeholder filled. Arguments left over at the end are ignored.
    auto next = arguments.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        // Looks at the next character only when there is one. A percent sign at the very end of
        // the text therefore falls through and is copied as it stands.
        if (text[i] == '%' && i + 1 < text.size()) {
            const char c = text[i + 1];
            // The second sign is skipped here and the loop steps past the first, so "%%s" becomes
            // "%s" and takes no argument.
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Both letters insert the string unchanged; "%d" does no number formatting.
            if (c == 's' || c == 'd') {
                // Text 160 has two placeholders: with one argument the first is filled and the
                // second vanishes. The placeholder is skipped whether or not an argument was left,
                // so no raw "%s" reaches the user.
                if (next != arguments.end())
                    out += *next++;
                ++i;
                continue;
            }
        }
        // Also reached for a percent sign before any other character: "%5d" is copied unchanged
        // and uses no argument, because width and precision are not understood.
        out += text[i];
    }
    return out;
}
