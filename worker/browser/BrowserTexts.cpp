/*
 * Maps a fixed set of ids to literals with static lifetime, so callers never free the result and
 * never get null. Ids 99 and 101, and 100 and 102, share wording; 204 is a format string that
 * needs one string argument.
 */
#include "BrowserTexts.h"

const char* BrowserText(int id)
{
    switch (id) {
    case 99: return "The field 'begin' is no valid date!";
    case 100: return "You have to select at least one calendar!";
    case 101: return "The field 'begin' is no valid date!";
    case 102: return "You have to select at least one calendar!";
    case 103: return "The field 'Between-begin' is no valid time!";
    case 104: return "The field 'Between-end' must be specified!";
    case 105: return "The field 'Between-begin' must be specified!";
    case 106: return "The field 'Between-end' is no valid time!";
    case 204: return "You are no longer logged in. Please <a href=\"%s\" target=\"_top\">log in again</a>.<p>";
    case 205: return "You are no longer logged in. Please log in again.<p>";
    case 306: return "Week";
    default: return "";
    }
}
