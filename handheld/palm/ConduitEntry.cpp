/*
 * Runs one synchronisation on an engine of its own, and carries the dialog's values between the
 * stored settings and a parameter block. ConduitOpen gets the framework first, because the session
 * takes both the engine and the workstation number from what it started. ConduitConfig holds a
 * bare pointer to the engine it was loaded with, so that engine has to outlive the block.
 */
#include "ConduitEntry.h"

#include "ConduitFramework.h"
#include "ConduitSession.h"
#include "FileManager.h"
#include "OmbraKalender.h"

long ConduitOpen(const std::string& iniPath, const PalmSyncProperties* properties)
{
    ConduitFramework* framework = ConduitFramework::Get(iniPath);
    if (!framework)
        return ConduitNoFramework;
    const int pumping = FileManager::SwitchMessageLoop(0);
    long result = ConduitNoFramework;
    {
        // The inner block deletes the engine before the message pumping goes back to its former
        // value.
        OmbraKalender engine(30);
        if (engine.IsReady())
            result = RunConduitSession(engine, framework->GetPlatz(), properties);
    }
    FileManager::SwitchMessageLoop(pumping);
    return result;
}

ConduitConfig ConduitConfig::Load(OmbraKalender& engine, long platz)
{
    ConduitSettings s = ConduitSettings::Load(engine, platz);
    ConduitConfig c;
    c.engine = &engine;
    c.platz = platz;
    c.kalId = ConduitCalendarId(engine, s.kalId);
    c.userName = s.userName;
    c.password = s.password.substr(0, ConduitSettings::MaxText);
    c.skipPrivate = s.skipPrivate;
    return c;
}

std::vector<ConduitConfig::Calendar> ConduitConfig::Calendars() const
{
    std::vector<Calendar> list;
    for (const OmbraBenutzer* cal = engine ? engine->GetBenutzer() : nullptr; cal; cal = cal->GetNext())
        if (cal->GetServerName().Length() == 0)
            list.push_back({cal->GetId(), cal->GetText().GetS()});
    return list;
}

int ConduitConfig::Store(int32_t chosenKal, const std::string& name, const std::string& pass, bool skip)
{
    int rc = 0;
    // Later stores still run after an error; answers 0, 5, 7 give 5.
    auto keep = [&rc](int r) {
        if (rc == 0)
            rc = r;
    };
    if (chosenKal > 0) {
        kalId = chosenKal;
        keep(ConduitSettings::StoreCalendar(*engine, platz, chosenKal));
    }
    userName = name.substr(0, ConduitSettings::MaxText);
    password = pass.substr(0, ConduitSettings::MaxText);
    skipPrivate = skip;
    keep(ConduitSettings::StoreUser(*engine, platz, userName));
    keep(ConduitSettings::StorePassword(*engine, platz, password));
    keep(ConduitSettings::StorePrivate(*engine, platz, skipPrivate));
    return rc;
}
