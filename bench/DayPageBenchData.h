#pragma once
// The busy day of the day page's benchmarks: three calendars (the first one given, two new)
// with working times Monday to Friday, twenty appointments on the day (several overlapping),
// ten tasks around it (every fourth completed) and six events from it, spread over the three.
// Returns the three calendar ids. The engine's login must be allowed to save them.
#include "DataBase.h"
#include "OmbraAufgabe.h"
#include "OmbraBenutzer.h"
#include "OmbraEreignis.h"
#include "OmbraKalender.h"
#include "OmbraTermin.h"

#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<int32_t> MakeBenchDay(OmbraKalender& engine, int32_t first, XDatum day)
{
    std::vector<int32_t> kals = {first};
    for (int i = 1; i < 3; ++i) {
        OmbraBenutzer c;
        c.SetId(engine.GetNextId(1));
        c.SetText(("Calendar " + std::to_string(i)).c_str());
        c.SetFarbe(0x40C0FF * i & 0xFFFFFF);
        if (engine.SaveBenutzer(&c) != 0)
            std::abort();
        kals.push_back(c.GetId());
    }
    for (int32_t id : kals) {
        OmbraBenutzer* c = engine.GetBenutzer(id);
        for (int d = 0; d < 5; ++d)
            c->SetArbeitszeit(XDatum(), XDatum(), d, XTime(8, 0), XTime(12, 0), XTime(13, 0), XTime(17, 0));
        if (engine.SaveBenutzer(c) != 0)
            std::abort();
    }
    if (DataBase::beginsubtransaction(0) != 0)
        std::abort();
    for (int i = 0; i < 20; ++i) {
        OmbraTermin a;
        a.SetDatum(day);
        const int start = 480 + (i * 37) % 540;   // 08:00 to 17:00, several overlapping
        a.SetVon(XTime(start / 60, start % 60));
        const int end = start + 30 + (i % 3) * 45;
        a.SetBis(XTime(end / 60, end % 60));
        a.SetText(("Appointment " + std::to_string(i)).c_str());
        a.GetIdList().AddId(kals[size_t(i % 3)]);
        if (engine.SaveObject(&a) != 0)
            std::abort();
    }
    for (int i = 0; i < 10; ++i) {
        OmbraAufgabe t;
        t.SetVon(day - i);
        t.SetBis(day + i);
        t.SetText(("Task " + std::to_string(i)).c_str());
        t.SetErledigt(i % 4 == 0);
        t.GetIdList().AddId(kals[size_t(i % 3)]);
        if (engine.SaveObject(&t) != 0)
            std::abort();
    }
    for (int i = 0; i < 6; ++i) {
        OmbraEreignis e;
        e.SetVon(day);
        e.SetBis(day + i);
        e.SetText(("Event " + std::to_string(i)).c_str());
        e.GetIdList().AddId(kals[size_t(i % 3)]);
        if (engine.SaveObject(&e) != 0)
            std::abort();
    }
    DataBase::endsubtransaction();
    return kals;
}
