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

// Reads a UID in exactly the form above for the installation `uniqueId`: "T", decimal digits,
// "K", decimal digits, "P", the whole unique id, the suffix and nothing else. true with the
// two ids (either may be 0; a number beyond 31 bits is not this form); false for any other
// text, a UID of another installation among them.
inline bool ReadOwnUid(const char* uid, const char* uniqueId, int32_t* objectId, int32_t* calendarId)
{
    if (uid == nullptr || uniqueId == nullptr)
        return false;
    const char* p = uid;
    auto number = [&p](char lead, int32_t* out) {
        if (*p != lead)
            return false;
        ++p;
        const char* start = p;
        long long value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            value = value * 10 + (*p - '0');
            if (value > INT32_MAX)
                return false;
        }
        *out = int32_t(value);
        return p != start;
    };
    int32_t object = 0, calendar = 0;
    if (!number('T', &object) || !number('K', &calendar) || *p != 'P')
        return false;
    ++p;
    std::string rest(p);
    std::string expected = std::string(uniqueId) + OwnUidSuffix;
    if (rest != expected || *uniqueId == 0)
        return false;
    *objectId = object;
    *calendarId = calendar;
    return true;
}
