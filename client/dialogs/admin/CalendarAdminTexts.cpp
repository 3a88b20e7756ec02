/*
 * Maps numeric ids to the English texts of the administration dialogs and fills in their
 * placeholders. AdminText searches one constant table, and FormatAdminText hands the text it finds
 * to FormatTextWith together with the arguments. Nothing here changes at run time, so the calls
 * need no order or set-up.
 */
#include "CalendarAdminTexts.h"

#include "SaveTexts.h"

namespace {

// The text points to a string literal, which lives as long as the program.
struct AdminTextEntry {
    int id;
    const char* text;
};

// The search compares ids one by one, so the order of the entries is free and serves reading
// alone. An id must appear once: a second entry with the same id would never be reached. Captions
// such as "Note" are repeated because message and caption are looked up by separate ids, as with
// 196 and 197 in the holiday dialog.
const AdminTextEntry kTexts[] = {
    // Calendars table: the arrange question's caption.
    {179, "Note"},
    // Working times.
    {191, "Always"},
    {192, "This range can't be deleted!"},
    {193, "Note"},
    {194, "You have to enter at least one valid date!"},
    {195, "Note"},
    // Holidays.
    {196, "Do you wan't to save your changes concerning this holiday?"},
    {197, "Note"},
    {198, "A new user-holiday"},
    {199, "A default holiday "},
    {200, "everywhere except in "},
    {201, "Please select a holiday!"},
    {202, "Note"},
    // Calendars.
    {203, "Do you want to save your changes?"},
    {204, "Note"},
    {205, "A servername must be specified! The calendar has been saved without the external link settings."},
    {206, "Note"},
    {207, "<New calendar>"},
    {208, "Email-address"},
    {209, "Calendar"},
    {210, "Please select a calendar!"},
    {211, "Note"},
    {212, "All appointments / events / tasks for this calendar will be deleted! Are you sure that you want to "
          "continue?"},
    {213, "Attention!"},
    // Reminder calendar.
    {294, "Don't trigger an alarm"},
    // Calendar selections.
    {297, "Save changes?"},
    {298, "Question"},
    // Deleting old entries.
    {347, "Do you really want to delete all entries before the %s?"},
    {348, "Attention!"},
    // Country and state.
    {562, "Attention!"},
    {611, "You have to select a country!"},
    {612, "You have to select a state!"},
    {613, "A user-defined holiday"},
    // Calendar selections.
    {680, "Save for current workstation"},
    {681, "Save for current user"},
    {682, "Save for all users and workstations"},
    {744, "-Don't change-"},
    {745, "-Default calendar of the user-"},
    {746, "-Current calendar-"},
    // The table of all calendars.
    {758, "Delete?"},
    {759, "Calendar-Name"},
    {760, "Red"},
    {761, "Green"},
    {762, "Blue"},
    {763, "Color\nDouble-Click for Dialog"},
    {764, "Email for reminder"},
    {765, "Synchronize with email:calendar\n; seperates entries"},
    {766, "Link with\nother computer"},
    {767, "Servername"},
    {768, "Calendarname"},
    {769, "Username"},
    {770, "Password"},
    {771, "IP-Addresses\n; seperates entries"},
    {772, "Allow IP change\nover email"},
    {773, "SSL"},
    {774, "Check certificate"},
    {775, "Min. encryption"},
    {776, "Min. key exchange"},
    {777, "You have to select at least 3 lines in the table. To select lines, click on the start-row in the "
          "leftmost column and drag the mouse on the end-row. "},
    {778, "The calendar-name appears a second time!"},
    {779, "You have to enter a number!"},
    {780, "You have marked at least one calendar for deletion. If you continue, all objects (appointments, events "
          "and tasks) existing only in these calendars, will be deleted PERMANENTLY. Do you want to continue?"},
    // This module's own messages.
    {admintext::kTooLong, "This text is too long: the field takes at most %d characters!"},
    {admintext::kLineBreak, "An entry must not contain a tab or a line break!"},
    {admintext::kStoreFailed, "Nothing has been saved: %s"},
    {admintext::kStoreCaption, "Error"},
};

}   // namespace

// The result is never null, so callers can build a std::string from it or pass it straight to a
// Windows call. It points into constant data: callers neither free it nor need to copy it.
const char* AdminText(int id)
{
    for (const AdminTextEntry& entry : kTexts)
        if (entry.id == id)
            return entry.text;
    return "";
}

// Numbers are passed as text, for "%d" as well, so callers convert them with std::to_string first.
// With kStoreFailed and the argument "5" the result is "Nothing has been saved: 5".
std::string FormatAdminText(int id, std::initializer_list<std::string> arguments)
{
    return FormatTextWith(AdminText(id), arguments);
}
