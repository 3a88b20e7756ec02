#pragma once
// The busy days of the day and week layout benchmarks: a new database with 4 calendars ("Main"
// and three more) and, on each of the days from the first on, 50 appointments per calendar
// between 08:00 and 17:00 (most of them overlapping; each day's starts shifted by 7 minutes)
// and 10 events spread over the calendars in turn, every third with two lines where asked.
#include "DataBase.h"
#include "KalBenchCalendars.h"
#include "KalDaySelection.h"
#include "KalPassword.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

inline std::unique_ptr<OmbraKalender> MakeBusyDays(FileSet* fs, XDatum first, int days, bool twoLineEvents)
{
    int32_t kal[4];
    auto engine = MakeKalBenchCalendars(fs, kal);
    std::vector<int32_t> kals(kal, kal + 4);
    if (DataBase::beginsubtransaction(0) != 0)
        std::abort();
    for (int d = 0; d < days; ++d) {
        XDatum day = first + d;
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 50; ++i) {
                OmbraTermin a;
                a.SetDatum(day);
                int start = 480 + (i * 13 + d * 7) % 540;
                a.SetVon(KalMinuteTime(start));
                a.SetBis(KalMinuteTime(start + 30 + (i % 4) * 30));
                a.SetText(("Appointment " + std::to_string(i)).c_str());
                a.GetIdList().AddId(kals[size_t(c)]);
                if (engine->SaveObject(&a) != 0)
                    std::abort();
            }
        for (int i = 0; i < 10; ++i) {
            OmbraEreignis e;
            e.SetVon(day);
            e.SetBis(day);
            e.SetText(twoLineEvents && i % 3 == 0 ? "Event\nwith two lines" : "Event");
            e.GetIdList().AddId(kals[size_t(i % 4)]);
            if (engine->SaveObject(&e) != 0)
                std::abort();
        }
    }
    DataBase::endsubtransaction();
    return engine;
}
