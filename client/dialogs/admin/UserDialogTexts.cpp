/*
 * Looks up the dialogs' wording by string id in a fixed table, whose literals last as long as the
 * program, so callers may keep the pointer and never free it.
 */
#include "UserDialogTexts.h"

namespace {

struct UserTextEntry {
    int id;
    const char* text;
};

// The order does not matter, as the search goes through the whole table, but each id should appear
// once because the first match wins. 3110 and 3112 serve as printf formats: their "%d" and "%s"
// must keep matching the int and the C string their callers pass.
const UserTextEntry kTexts[] = {
    {214, "5 minutes"},
    {215, "6 minutes"},
    {216, "10 minutes"},
    {217, "15 minutes"},
    {218, "20 minutes"},
    {219, "30 minutes"},
    {220, "60 minutes"},
    {221, "2 hours"},
    {222, "3 hours"},
    {223, "4 hours"},
    {297, "Save changes?"},
    {298, "Question"},
    {299, "The username exists already!"},
    {300, "Attention"},
    {301, "At least one user has to be an administrator!"},
    {302, "Attention"},
    {303, "Passwords are not identical!"},
    {304, "Attention"},
    {305, "The user has administrator rights and therefore all rights for all calendars! Your changes concerning the "
          "calendar-rights are ignored!"},
    {306, "Note"},
    {307, "This is the last user with administrator-rights. You can't remove this user."},
    {308, "Note"},
    {745, "-Default calendar of the user-"},
    {747, "Delete?"},
    {748, "Username"},
    {749, "Password"},
    {750, "Default-Cal."},
    {751, "Administrator"},
    {752, "Web Access"},
    {753, "Right schema"},
    {754, "Confirm password"},
    {755, "A username has to be entered!"},
    {756, "The username appears a second time!"},
    {757, "The passwords are not identical!"},
    {179, "Note"},
    {3110, "A password may have at most %d characters!"},
    {3111, "A new user needs a password!"},
    {3112, "The changes could not be saved:\r\n%s"},
    {3113, "Error"},
};

}   // namespace

const char* UserDialogText(int id)
{
    for (const UserTextEntry& entry : kTexts)
        if (entry.id == id)
            return entry.text;
    // Never null, so the result can go straight to a message box or a format call.
    return "";
}
