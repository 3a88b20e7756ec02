#pragma once
// KalPasteRules: what a pasted clipboard block becomes before it is saved.
//
// KalPasteAufgabe(pasted, cut, currentDate, newId): the task to save for a task block pasted
// in the task pane (the task view sets the calendar list itself afterwards). The result is a
// copy of the pasted task (the pasted object stays as it was: a cut block's paste saves the
// result over it as the stored copy):
//   - a single task moves to the current date keeping its length: its from-date becomes the
//     current date and its due date the current date + (old due date - old from-date). A task
//     with only one of the two dates moves that date to the current date and keeps the other
//     one empty (a difference with an empty date is no length); a task without either date
//     gets the current date as both, as the arithmetic gives for two empty dates. A recurring
//     task keeps its recurrence and its dates.
//   - a copy (cut 0) gets newId as its id (linked-calendar id 0), no external references and
//     no confirmation states (ClearExtRef, ClearStatus); a cut keeps id and all else, so the
//     save moves the same task.
//   - the calendar list is the pasted task's.
// A day number past the end of the date range is not reached by any date the program makes
// (XDatum.h); the sums here are taken as they come.
#include <cstdint>
#include <memory>

#include "OmbraAufgabe.h"
#include "XDatum.h"

std::unique_ptr<OmbraAufgabe> KalPasteAufgabe(const OmbraAufgabe& pasted, int cut, XDatum currentDate, int32_t newId);
