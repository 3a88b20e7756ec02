#pragma once
// The conduit's settings for this workstation (number n): named settings of the calendar
// engine whose keys end in "Platz" and n.
//
//   "SyncPalmPlatz%d"         the calendar id, decimal (unset: the first calendar of the list)
//   "SyncPalmUserPlatz%d"     the login name (unset: the login without name and password)
//   "SyncPalmPassPlatz%d"     the login's password, protected (ConduitPassword.h); a value an
//                             older version stored in the clear is still read
//   "SyncPalmPrivatePlatz%d"  "Ja" or "Nein": leave private records and objects out
// A yes is a value whose first character is J, j, Y or y. Names and passwords are at most 199
// characters, as the settings dialog takes them.
#include <cstdint>
#include <string>

class OmbraKalender;

struct ConduitSettings {
    static constexpr int MaxText = 199;

    int32_t kalId = 0;   // as stored; 0 when unset or not a number
    std::string userName;
    std::string password;   // in the clear, in memory only
    bool skipPrivate = false;

    static ConduitSettings Load(OmbraKalender& engine, long platz);
    static std::string Key(const char* name, long platz);
    static bool IsYes(const std::string& value);

    // Each writes one setting; 0 or the engine's error code.
    static int StoreCalendar(OmbraKalender& engine, long platz, int32_t kalId);
    static int StoreUser(OmbraKalender& engine, long platz, const std::string& name);
    static int StorePassword(OmbraKalender& engine, long platz, const std::string& password);
    static int StorePrivate(OmbraKalender& engine, long platz, bool skipPrivate);
};
