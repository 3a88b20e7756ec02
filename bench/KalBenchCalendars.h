#pragma once
// The calendars the calendar benchmarks share: a new calendar database (login "admin",
// password "bench", hashed with few iterations) with "Main" and three more, "Calendar 1" to
// "Calendar 3". Returns the engine on it, logged in; kal receives the four calendar ids.
#include "KalPassword.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"

#include <cstdlib>
#include <memory>
#include <string>

inline std::unique_ptr<OmbraKalender> MakeKalBenchCalendars(FileSet* fs, int32_t kal[4])
{
    KalPassword::SetIterations(1000);
    if (OmbraKalender::CreateDatabase(fs, "admin", "bench", "Main", nullptr, &kal[0]) != 0)
        std::abort();
    auto engine = std::make_unique<OmbraKalender>(fs);
    for (int i = 1; i < 4; ++i) {
        OmbraBenutzer c;
        c.SetId(engine->GetNextId(1));
        c.SetText(("Calendar " + std::to_string(i)).c_str());
        if (engine->SaveBenutzer(&c) != 0)
            std::abort();
        kal[i] = c.GetId();
    }
    return engine;
}
