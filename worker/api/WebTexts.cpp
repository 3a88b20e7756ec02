/*
 * Maps the numeric ids of the browser's messages to fixed English texts, which callers fill in
 * themselves where a "%s" stands.
 */
#include "WebTexts.h"

namespace {

struct WebTextEntry {
    int id;
    // Points to a string literal, so it stays valid for the whole run and must not be freed.
    const char* text;
};

// The ids are fixed numbers used elsewhere: the save report takes 28 for a changed appointment and
// 28 + 1 for its second line, so an entry can't be renumbered alone. A text may hold one "%s" at
// most, because the report replaces only the first.
constexpr WebTextEntry kTexts[] = {
    {23, "The appointment, which should be changed, is not valid anymore!"},
    {24, "The event, which should be changed, is not valid anymore!"},
    {25, "The task, which should be changed, is not valid anymore!"},
    {26, "The object, which should be changed, is not valid anymore!"},
    {27, "A field for a recurring object has been specified, but the edited object is no recurring object!"},
    {28, "The appointment has been changed by another user."},
    {29, "You changes has not been saved! "},
    {30, "You don't have enough rights to save this change in the calendar %s."},
    {31, "You don't have enough rights to save this change in the calendar %s."},
    {32, "You don't have enough rights to save this change in the calendar %s. You have to set a confirm-mark in the "
         "appointment."},
    {33, "You don't have enough rights to save this change in the original calendar."},
    {34, "You don't have enough rights to save this change in the calendar %s."},
    {35, "Couldn't send mail to %s!"},
    {36, "The event has been changed by another user."},
    {37, "You changes has not been saved! The event from the other user is shown."},
    {38, "You don't have enough rights to save this change in the calendar %s."},
    {39, "You don't have enough rights to save this change in the calendar %s."},
    {40, "You don't have enough rights to save this change in the calendar %s. You have to set a confirm-mark in the "
         "event."},
    {41, "You don't have enough rights to save this change in the original calendar"},
    {42, "You don't have enough rights to save this change in the calendar %s."},
    {43, "Couldn't send mail to %s!"},
    {44, "The task has been changed by another user."},
    {45, "You changes has not been saved! The task from the other user is shown."},
    {46, "You don't have enough rights to save this change in the calendar %s."},
    {47, "You don't have enough rights to save this change in the calendar %s."},
    {48, "You don't have enough rights to save this change in the calendar %s. You have to set a confirm-mark in the "
         "task."},
    {49, "You don't have enough rights to save this change in the original calendar"},
    {50, "You don't have enough rights to save this change in the calendar %s."},
    {51, "Couldn't send mail to %s!"},
    {344, "You don't have the necessary rights to change private objects in the calendar %s!"},
};

}   // namespace

const char* WebText(int id)
{
    // The search compares ids and does not index by them, so the gap between 51 and 344 does no
    // harm. With a duplicate id the earlier entry would win.
    for (const WebTextEntry& e : kTexts)
        if (e.id == id)
            return e.text;
    // An empty string instead of null lets a caller build a std::string from the result without a
    // test.
    return "";
}
