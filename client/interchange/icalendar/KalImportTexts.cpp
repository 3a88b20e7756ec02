// The texts of the iCalendar and vCalendar import (see KalImportTexts.h).
#include "KalImportTexts.h"

#include <cstdio>

#include "String.h"

namespace {

// One numbered text. The text is a plain pointer to a literal, so it lives as long as the program
// and can be handed out without a copy. Some entries are only pieces of a message, such as 356 and
// 357, which go before and after something else; their blanks at the edges belong to them.
struct TextEntry {
    int id;
    const char* text;
};

// Sorted by id.
const TextEntry kTexts[] = {
    {349, "Unexpected end of file!"},
    {350, "Invalid end of line!"},
    {351, "Unexpected end of line!"},
    {352, "Quotes in unquoted value!"},
    {353, "After a parameter-value a ; or : is missing!"},
    {354, "Unexpected end of file!"},
    {355, "Invalid coding in quoted-printable!"},
    {356, "Section: "},
    {357, " has not been terminated correctly!"},
    {358, "Couldn't open file"},
    {359, "File does not start with BEGIN:VCALENDAR!"},
    {360, "File does not end with END:VCALENDAR!"},
    {361, "Invalid structure in recurring-rule!"},
    {362, "Tidora does not allow seconds, minutes or hours in recurring-rules. The recurring rule has been set to a "
          "day-rule!"},
    {363, "Invalid FREQ value in recurring rule!"},
    {364, "Invalid interval-value in recurring rule. Interval has been set to 1"},
    {365, "Invalid time-value in UNTIL! End-date of the recurring rule has been ignored!"},
    {366, "A end-date and a maximum occuring count has been specified for a recurring-rule. The occuring count has "
          "been ignored!"},
    {367, "BYSECOND value in recurring-rule has been ignored!"},
    {368, "Tidora doesn't support the BYMONTHDAY value in daily recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {369, "Tidora doesn't support the BYYEARDAY value in daily recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {370, "Tidora doesn't support the BYWEEKNO value in daily recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {371, "Tidora doesn't support the BYMONTH value in daily recurring rules. The recurring rule has not been imported "
          "correctly!"},
    {372, "Tidora doesn't support the BYSETPOS value in daily recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {373, "Tidora doesn't support a BYDAY value other than MO,TU,WE,TH,FR (each working day) in daily recurring rules. "
          "The recurring rule has not been imported correctly!"},
    {374, "Tidora doesn't support the BYMONTHDAY value in weekly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {375, "Tidora doesn't support the BYYEARDAY value in weekly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {376, "Tidora doesn't support the BYWEEKNO value in weekly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {377, "Tidora doesn't support the BYMONTH value in weekly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {378, "Tidora doesn't support the BYSETPOS value in weekly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {379, "In a weekly recurring rule the BYDAY value +- has been ignored! The recurring rule has not been imported "
          "correctly!"},
    {380, "Tidora requires the BYDAY value in weekly recurring rules."},
    {381, "Tidora requires the BYDAY value in weekly recurring rules."},
    {382, "Tidora doesn't support the BYYEARDAY value in monthly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {383, "Tidora doesn't support the BYWEEKNO value in monthly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {384, "Tidora doesn't support the BYMONTH value in monthly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {385, "Tidora doesn't support the BYSETPOS value in monthly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {386, "Tidora doesn't support the BYMONTHDAY and BYDAY values in monthly recurring rules. The BYDAY value has been "
          "ignored. The recurring rule has not been imported correctly!"},
    {387, "Tidora doesn't support multiple BYMONTHDAY values in a recurring rule. The recurring rule has not been "
          "imported correctly!"},
    {388, "Invalid BYMONTHDAY value!"},
    {389, "BYDAY value is invalid!"},
    {391, "Tidora doesn't support multiple values in the BYSETPOS value. The recurring rule has not been imported "
          "correctly!"},
    {392, "Invalid value in BYDAY or BYSETPOS! The recurring rule has not been imported correctly!"},
    {394, "Tidora doesn't support the BYMONTHDAY or BYDAY values in monthly recurring rules!"},
    {395, "Tidora doesn't support the BYYEARDAY value in yearly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {396, "Tidora doesn't support the BYWEEKNO value in yearly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {397, "Tidora doesn't support the BYSETPOS value in yearly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {398, "Tidora needs the BYMONTH-value in yearly recurring rules!"},
    {399,
     "Tidora doesn't support mutliple values in the BYMONTH tag! The recurring rule has not been imported correctly!"},
    {400, "Invalid month value in BYMONTH!"},
    {401, "Tidora doesn't support the BYSETPOS value in yearly recurring rules. The recurring rule has not been "
          "imported correctly!"},
    {402, "Tidora doesn't support the BYMONTHDAY and the BYDAY values in yearly recurring rules. The BYDAY-value has "
          "been ignored. The recurring rule has not been imported correctly!"},
    {403, "Tidora doesn't support multiple values in the BYMONTHDAY tag. The recurring rule has not been imported "
          "correctly!"},
    {404, "Invalid value in BYMONTHDAY!"},
    {405, "BYDAY value is invalid!"},
    {407, "Tidora doesn't support multiple BYSETPOS values. The recurring rule has not been imported correctly!"},
    {408, "Invalid value in BYDAY or BYSETPOS! The recurring rule has not been imported correctly!"},
    {410, "Tidora requires the BYMONTHDAY or BYDAY value in yearly recurring rules!"},
    {412, "Concerning the appointment/event '"},
    {413, "Concerning the task '"},
    {414, "Invalid end-tag!"},
    {415, "COMPLETEDTILL has been specified multiple times. The second one has been ignored!"},
    {416, "COMPLETED has been specified incorrectly. The value has been ignored!"},
    {417, "SEQUENCE has been specified multiple times. The second one has been ignored!"},
    {418, "DTSTAMP has been specified multiple times. The second one has been ignored!"},
    {419, "DTSTAMP has been specified incorrectly. The value has been ignored!"},
    {420, "LAST-MODIFIED has been specified multiple times. The second one has been ignored!"},
    {421, "LAST-MODIFIED has been specified incorrectly. The value has been ignored!"},
    {422, "DTSTART has been specified more than once!"},
    {423, "DTEND has been specified more than once!"},
    {424, "DUE has been specified more than once!"},
    {425, "DURATION has been specified more than once!"},
    {426, "UID has been specified more than once!"},
    {427, "Tidora does only support one rule for recurring rules! The recurring rule has not been imported correctly!"},
    {428, "Tidora does only support rules (not lists of direct dates) for recurring objects! The recurring rule "
          "has not been imported correctly!wahrscheinlich nicht korrekt importiert!"},
    {429,
     "Tidora doesn't support exceptions for recurring objects! The recurring rule has not been imported correctly!"},
    {430, "ACTION has been specified more than once!"},
    {431, "TRIGGER has been specified more than once!"},
    {432, "The object to import is a single object from a recurring object. Tidora does only support recurring rules. "
          "The object has been ignored!"},
    {433, "UID Tag must be specified!"},
    {434, "A already deleted object can not be imported!"},
    {435, "The existing object is newer than the one from the import. The object has been ignored!"},
    {436, "The object has been changed in Tidora! The changes will not be imported!"},
    {437, "The existing object is newer than the one from the import. The object has been ignored!"},
    {438, "The object has been changed in Tidora! The changes will not be imported!"},
    {439, "The existing object is newer than the one from the import. The object has been ignored!"},
    {440, "The object has been changed in Tidora! The changes will not be imported!"},
    {441, "The existing object is newer than the one from the import. The object has been ignored!"},
    {442, "The object has been changed in Tidora! The changes will not be imported!"},
    {443, "The existing object is newer than the one from the import. The object has been ignored!"},
    {444, "The existing object is newer than the one from the import. The object has been ignored!"},
    {445, "The existing object is newer than the one from the import. The object has been ignored!"},
    {446, "The object has been changed in Tidora! The changes will not be imported!"},
    {447, "The existing object is newer than the one from the import. The object has been ignored!"},
    {448, "The object has been changed in Tidora! The changes will not be imported!"},
    {449, "The DTSTART tag must be specified!"},
    {450, "It is not possible to specify a DTEND and a DURATION value!"},
    {451, "The imported object type does not fit to the existing object type. The object has been ignored!"},
    {452, "For a recurring object the state has been specified as \"done\", but no date was given. The recurring "
          "object will be marked as \"done\" until today."},
    {453, "Invalid date/time value!"},
    {454, "Invalid date/time value!"},
    {455, "Invalid time range"},
    {456, "Tidora doesn't support appointments over multiple days. The appointment has been entered for only one day."},
    {457, "Start/End of an appointment has been switched!"},
    {458, "For a recurring object the state has been specified as \"done\", but no date was given. The recurring "
          "object will be marked as \"done\" until today."},
    {459, "For a recurring task a DTSTART value has to be specified! Task has been ignored!"},
    {460, "For a recurring task an end-date or a duration has to be specified! Task has been ignored!"},
    {461, "Invalid date/time value!"},
    {462, "In a task either a duration or an end date has to be specified (not both). Task has been ignored"},
    {463, "Invalid date/time value!"},
    {464, "Invalid time-range"},
    {465, "Start and end of a task has been switched!"},
    {466, "For a recurring object the state has been specified as \"done\", but no date was given. The recurring "
          "object will be marked as \"done\" until today."},
    {467, "Invalid date/time value!"},
    {468, "Invalid date/time value!"},
    {469, "Invalid time-range"},
    {470, "Start/End of an event has been switched!"},
    {471, "A reminder without trigger has been specified! No reminder will be triggered!"},
    {472, "In a reminder an invalid date/time value has been specified! The reminder has been ignored!"},
    {473, "No base date has been specified for an reminder. The reminder has been ignored!"},
    {474, "Couldn't assign a calendar to the object. The object has been ignored!"},
    {475, "Couldn't assign a calendar to the object. The object has been ignored!"},
    {476, "Rights for the imported objects are missing. The object has been ignored!"},
    {477, "The object has been ignored, because it couldn't have been saved on the external computer with this error:"},
    {478, "Rights for the imported objects are missing. The object has been ignored!"},
    {479, "The object has been changed on the external computer at the same time of the import. The object has been "
          "ignored! "},
    {480, "Couldn't send mail to an %s!"},
    {558, "from the "},
};

}   // namespace

// Finds the text by halving the sorted table. The result is never null: an id without an entry
// gives an empty text, so a wrong number shows up as an empty warning and not as a crash. That
// matters for errors too, because ReadRecurrenceRule and the functions below it report an error by
// a text that is not empty; an id used for an error must therefore have its entry in the table.
const char* KalImportText(int id)
{
    size_t lo = 0;
    // Taken from the table itself, so a new entry needs no count to be changed, only its right
    // place in the order.
    size_t hi = sizeof(kTexts) / sizeof(kTexts[0]);
    // The id can only lie from lo up to but not including hi. With the 128 entries the first look
    // is at index 64, which holds 418; a search for 390 goes on to the left through 381, 399, 389,
    // 395, 392 and 391 until lo and hi meet at 41. An entry out of order would send the search to
    // the wrong side, and its text or that of a neighbour would not be found although it is in the
    // table.
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        // The middle entry is left out of the range on both sides, by mid + 1 here and by the
        // excluded hi below, so the range shrinks in each round and the loop ends.
        if (kTexts[mid].id < id)
            lo = mid + 1;
        else if (kTexts[mid].id > id)
            hi = mid;
        else
            return kTexts[mid].text;
    }
    // The numbers have gaps, for example 390, 393, 406, 409, 411 and the range from 481 to 557;
    // all of these end here.
    return "";
}

// These texts have no number and are used by name, not through KalImportText. A const at namespace
// scope is local to its file unless it was declared extern before, so the include of
// KalImportTexts.h must stay above the definitions for the other files to reach them. This one and
// the other texts with %llu are formats: they need exactly one number of type unsigned long long
// and go through KalImportLimitText, or the user would read the placeholder itself.
const char* const KalTextFileTooLarge = "The file is too large to be imported (more than %llu bytes)!";
const char* const KalTextLineTooLong = "A line of the file is too long (more than %llu bytes)!";
const char* const KalTextNameTooLong = "A name in the file is too long (more than %llu bytes)!";
const char* const KalTextParameterTooLong = "A parameter value in the file is too long (more than %llu bytes)!";
// SplitRecurrenceRule uses this text as well, since it keeps the parts of a recurrence rule as
// parameters of a content line; a rule with too many parts is therefore reported as a line with
// too many parameters.
const char* const KalTextTooManyParameters = "A line of the file has too many parameters (more than %llu)!";
const char* const KalTextNestedTooDeeply = "The sections of the file are nested too deeply (more than %llu levels)!";
const char* const KalTextTooManyComponents = "The file holds too many sections (more than %llu)!";
// From here on the texts hold no placeholder and can be shown as they are.
const char* const KalTextReadError = "The file could not be read!";
const char* const KalTextOutOfMemory = "Not enough memory to import the file!";
const char* const KalTextWarningsCut =
    "There are more warnings than can be shown. The further warnings have been left out.";
// ImportObject returns this one as an error of the component, while the two texts below are given
// by StoreObject as warnings, after which the import can go on with the next component.
const char* const KalTextObjectNotMade = "The calendar could not make a new object for the import!";
const char* const KalTextObjectNotSaved = "The object could not be saved in the calendar. The object has been ignored!";
const char* const KalTextObjectNotDeleted = "The object could not be deleted in the calendar!";

// Puts the limit into one of the %llu texts above. The parameter is unsigned long long to match
// the placeholder exactly: a smaller type such as the 32-bit parameter limit is widened by the
// call, whereas passing it straight to snprintf would not match the format. The format must come
// from the constants here and never from the imported file, because snprintf would follow any
// placeholder in it.
String KalImportLimitText(const char* format, unsigned long long limit)
{
    // Enough for each of the texts above: they stay well below 100 characters, and the largest
    // 64-bit number adds 20 digits.
    char buffer[200];
    // A longer text added later would be cut to 199 characters and still end with its zero byte,
    // so it can't write past the buffer.
    std::snprintf(buffer, sizeof buffer, format, limit);
    // The String is made from the local buffer before the function ends; returning the buffer's
    // address instead would leave the caller with a dead pointer.
    return String(buffer);
}
