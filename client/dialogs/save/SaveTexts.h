#pragma once
// The texts of the guarded saves, the changed-by-another-computer question, the routes of
// linked calendars and the overlap messages: the program's strings 68 to 164, 614 and 645,
// byte for byte. Portable: the Windows side shows them as they come from here.
#include <initializer_list>
#include <string>

// The text of a string id; the empty text for an id this table does not hold.
const char* SaveText(int id);
// The text with each "%s" or "%d" replaced by the next argument, in order (missing arguments
// give empty texts); "%%" gives "%". Nothing else is read, so a text takes no more arguments
// than it is given.
std::string FormatSaveText(int id, std::initializer_list<std::string> arguments);
// The same for any text (the dialogs' own text tables use it too).
std::string FormatTextWith(const char* text, std::initializer_list<std::string> arguments);
