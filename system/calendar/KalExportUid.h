#pragma once
// The UID that this installation writes for its own objects into iCalendar and vCalendar files
// and object mails, and that the import reader recognises as its own:
//
//   "T" object id "K" calendar id "P" unique id OwnUidSuffix
//
// with the ids in decimal, the unique id of the installation that holds the calendar (this
// installation's own, or for a linked calendar the other installation's), and the fixed
// 14-character suffix below. The calendar id is the one the other side knows: the id of the
// calendar on the installation named by the unique id. The reader finds the unique id behind
// the first "P", so the part in front of it holds none (digits, "T" and "K" only).
#include <cstdint>
#include <string>

inline constexpr char OwnUidSuffix[] = "@tidora.object";
static_assert(sizeof(OwnUidSuffix) - 1 == 14, "the suffix has 14 characters");

inline std::string MakeOwnUid(int32_t objectId, int32_t calendarId, const char* uniqueId)
{
    std::string uid = "T";
    uid += std::to_string(objectId);
    uid += 'K';
    uid += std::to_string(calendarId);
    uid += 'P';
    uid += uniqueId ? uniqueId : "";
    uid += OwnUidSuffix;
    return uid;
}
