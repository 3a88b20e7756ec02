#pragma once
// The calendar data of the benchmarks: a file set of n objects with the density of an office
// (about 27 objects a day), four calendars ("Main" and three more, objects spread over them in
// turn) and 10% recurring series of bounded length (weekly appointments, monthly events, weekly
// tasks); the rest single appointments (70%), events (10%) and tasks (20%, some done).
// Objects get the ids from 1000 on; each calls back with its index, its day and the object.
#include "DataBase.h"
#include "FileSet.h"
#include "KalBenchCalendars.h"
#include "KalObjectDb.h"
#include "KalPassword.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraKalender.h"
#include "OmbraTerminW.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

inline XDatum KalBenchLength(int days)
{
    XDatum d;
    d.SetValue(uint32_t(days));
    return d;
}

// Creates the calendar data (login "admin", password "bench") and fills it; the engine on it,
// logged in. kal receives the four calendar ids.
inline std::unique_ptr<OmbraKalender>
MakeKalBenchData(FileSet* fs, long n, XDatum first, int days, int32_t kal[4],
                 const std::function<void(long, XDatum, const OmbraObject&)>& each = {})
{
    auto engine = MakeKalBenchCalendars(fs, kal);
    int32_t id = 1000;
    for (long i = 0; i < n;) {
        if (DataBase::beginsubtransaction(0) != 0)
            std::abort();
        for (long end = std::min(n, i + 5000); i < end; ++i) {
            XDatum day = first + int(i * days / n);
            std::unique_ptr<OmbraObject> o;
            switch (i % 10) {
            case 0: {
                if (i % 30 == 0) {
                    auto t = std::make_unique<OmbraTerminW>();
                    t->SetTypW(2);
                    t->SetParamW(0, 1);
                    t->SetParamW(1, 1 << ((i / 30) % 5));
                    t->SetBeginW(day);
                    t->SetEndW(day + 7 * 12);
                    t->SetVon(XTime(7 + int(i % 10), 0));
                    t->SetText("weekly meeting");
                    o = std::move(t);
                } else if (i % 30 == 10) {
                    auto e = std::make_unique<OmbraEreignisW>();
                    e->SetTypW(3);
                    e->SetParamW(0, day.GetDay());
                    e->SetParamW(1, 1);
                    e->SetBeginW(day);
                    e->SetMaxZahlW(6);
                    e->SetBis(KalBenchLength(2));
                    e->SetText("monthly event");
                    o = std::move(e);
                } else {
                    auto a = std::make_unique<OmbraAufgabeW>();
                    a->SetTypW(0);
                    a->SetParamW(0, 7);
                    a->SetBeginW(day);
                    a->SetMaxZahlW(10);
                    a->SetBis(KalBenchLength(1));
                    a->SetText("weekly task");
                    o = std::move(a);
                }
                break;
            }
            case 7: {
                auto e = std::make_unique<OmbraEreignis>();
                e->SetVon(day);
                e->SetBis(day + int(i % 3));
                e->SetText("event");
                o = std::move(e);
                break;
            }
            case 8:
            case 9: {
                auto a = std::make_unique<OmbraAufgabe>();
                a->SetVon(day);
                a->SetBis(day + int(i % 8));
                a->SetErledigt(i % 3 != 0);
                a->SetText("task");
                o = std::move(a);
                break;
            }
            default: {
                auto t = std::make_unique<OmbraTermin>();
                t->SetDatum(day);
                t->SetVon(XTime(8 + int(i % 9), 0));
                t->SetBis(XTime(9 + int(i % 9), 0));
                t->SetText("appointment");
                o = std::move(t);
            }
            }
            o->SetId(id++, 0);
            o->GetIdList().AddId(kal[i % 4]);
            if (KalObjectDb::Write(fs, *o) != 0)
                std::abort();
            if (each)
                each(i, day, *o);
        }
        if (DataBase::endsubtransaction() != 0)
            std::abort();
    }
    if (engine->Login("admin", "bench") != 1)
        std::abort();
    return engine;
}
