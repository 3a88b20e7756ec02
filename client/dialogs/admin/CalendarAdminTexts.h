#pragma once
// The texts of the calendar administration dialogs (calendars and their table, working times,
// holidays, country and state, calendar selections, the reminder calendar, deleting old
// entries), byte for byte as the program's string table holds them. Portable: the Windows side
// shows them as they come from here.
//
// Ids below 1000 are the program's string ids. Ids from 9000 are this module's own messages,
// for values that the calendar engine refuses (it would not store them, so the dialog names
// them instead of dropping them).
#include <initializer_list>
#include <string>

namespace admintext {
constexpr int kTooLong = 9000;       // "%d": the longest text the field takes
constexpr int kLineBreak = 9001;     // a list entry with a tab or a line break
constexpr int kStoreFailed = 9002;   // "%s": what the store said
constexpr int kStoreCaption = 9003;
}   // namespace admintext

// The text of a string id; the empty text for an id this table does not hold.
const char* AdminText(int id);
// The text with each "%s" or "%d" replaced by the next argument, in order (missing arguments
// give empty texts); "%%" gives "%".
std::string FormatAdminText(int id, std::initializer_list<std::string> arguments);
