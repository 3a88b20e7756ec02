#pragma once
// The one road by which the worker's browser and client interfaces save or delete a calendar
// object: the engine's save with all parts (OmbraKalender::SaveObjectWithAll), whose problems
// are turned into report lines.
//
// SaveTerminWithReport (appointments), SaveEreignisWithReport (events), SaveAufgabeWithReport
// (tasks): (engine, stored, changed, report, flag) -> the engine's result, passed through
// (1 saved or deleted, 0 refused; problem lines may come back either way).
//   - engine: a pooled engine with the acting login set (SetAktLogin); the caller has
//     registered its thread with the database.
//   - stored: the copy the change started from, or null for a new object; changed: the new
//     state, or null to delete the stored object.
//   - flag: the conflict check of the engine's save (its fourth argument); rights, store and
//     distribution are always asked for.
//   - The kind is the recurring one (2, 6, 4) when the stored copy is recurring, or the changed
//     copy is; else 1, 5, 3. A series is saved or deleted as a series.
//
// Report lines (WebTexts.h), one per problem in the engine's order, each followed by "<br>"
// (the report is HTML): code 0 two lines (28 and 29 / 36, 37 / 44, 45), 1 text 30 / 38 / 46,
// 2 text 32 / 40 / 48, 3 text 33 / 41 / 49, 4 text 34 / 42 / 50, 5 text 344, 6 text 35 / 43 /
// 51; "%s" is the name of the problem's calendar (empty when the engine knows no such
// calendar), for code 6 that calendar's e-mail address of the problem's index (empty when
// there is none). Codes outside 0..6 add nothing.
#include "OmbraKalender.h"
#include "String.h"

#include <vector>

int SaveTerminWithReport(OmbraKalender& engine, OmbraTermin* stored, OmbraTermin* changed, String& report, int flag);
int SaveEreignisWithReport(OmbraKalender& engine, OmbraEreignis* stored, OmbraEreignis* changed, String& report,
                           int flag);
int SaveAufgabeWithReport(OmbraKalender& engine, OmbraAufgabe* stored, OmbraAufgabe* changed, String& report, int flag);

// The family's save function for an object of any kind (1..6): the client interface's batch
// and single saves pick the function by kind. The objects must be of that kind's family; -1
// (nothing saved, nothing reported) when they are not or the kind is unknown.
int SaveObjectWithReport(OmbraKalender& engine, int32_t kind, OmbraObject* stored, OmbraObject* changed, String& report,
                         int flag);

// Appends the report lines of the problems for an object family (1 appointments, 5 events,
// 3 tasks).
void AppendSaveReport(OmbraKalender& engine, int32_t family, const std::vector<KalSaveProblem>& problems,
                      String& report);
