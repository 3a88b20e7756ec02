/*
 * Reads and writes the conduit's settings in the engine's setting store, one set for each
 * workstation number. Load and the Store functions build their names through Key, so both sides
 * meet at the same entry, and the password passes through its protection on the way in and out.
 */
#include "ConduitSettings.h"

#include "ConduitPassword.h"
#include "OmbraKalender.h"

#include <cstdio>
#include <cstdlib>

std::string ConduitSettings::Key(const char* name, long platz)
{
    char key[64];
    // "SyncPalmUser" and workstation 3 give "SyncPalmUserPlatz3".
    std::snprintf(key, sizeof key, "%sPlatz%ld", name, platz);
    return key;
}

bool ConduitSettings::IsYes(const std::string& value)
{
    // The first letter decides: "Ja" and "yes" count, "Nein" and an empty value do not.
    return !value.empty() && (value[0] == 'J' || value[0] == 'j' || value[0] == 'Y' || value[0] == 'y');
}

ConduitSettings ConduitSettings::Load(OmbraKalender& engine, long platz)
{
    ConduitSettings s;
    // An empty or non-numeric value gives 0.
    s.kalId = int32_t(std::strtol(engine.GetSetting(Key("SyncPalm", platz).c_str()).GetS(), nullptr, 10));
    s.userName = engine.GetSetting(Key("SyncPalmUser", platz).c_str()).GetS();
    // A value that cannot be revealed leaves the password empty, and loading goes on.
    RevealConduitPassword(engine.GetSetting(Key("SyncPalmPass", platz).c_str()).GetS(), s.password);
    s.skipPrivate = IsYes(engine.GetSetting(Key("SyncPalmPrivate", platz).c_str()).GetS());
    if (s.userName.size() > size_t(MaxText))
        s.userName.resize(MaxText);
    return s;
}

int ConduitSettings::StoreCalendar(OmbraKalender& engine, long platz, int32_t kalId)
{
    return engine.SetSetting(Key("SyncPalm", platz).c_str(), std::to_string(kalId).c_str());
}

int ConduitSettings::StoreUser(OmbraKalender& engine, long platz, const std::string& name)
{
    return engine.SetSetting(Key("SyncPalmUser", platz).c_str(), name.substr(0, MaxText).c_str());
}

int ConduitSettings::StorePassword(OmbraKalender& engine, long platz, const std::string& password)
{
    std::string stored;
    // If protection fails, the setting keeps its former value.
    if (!ProtectConduitPassword(password.substr(0, MaxText), stored))
        return -1;
    return engine.SetSetting(Key("SyncPalmPass", platz).c_str(), stored.c_str());
}

int ConduitSettings::StorePrivate(OmbraKalender& engine, long platz, bool skipPrivate)
{
    return engine.SetSetting(Key("SyncPalmPrivate", platz).c_str(), skipPrivate ? "Ja" : "Nein");
}
