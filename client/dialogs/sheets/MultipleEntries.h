#pragma once
// "Create multiple entries instead of a recurrence-set": a recurring object turned into one
// single object per occurrence. Portable; the engine and the guarded save come as hooks.
//
// From BeginW, each next occurrence o (GetNextDatumW) gives a new single object of the family
// (a new id from the engine), a copy of the series with that id, its date o (an event or task:
// from o to o + length - 1, and the search goes on at o + length; length = the series'
// occurrence days, at least 1), no external references, no states, and its reminder computed
// anew from its own start. Each is stored through the guarded save as new.
//
// Bounds and stops:
//   - At most kMaxEntries singles: a series with more occurrences, or none at all, or without
//     end, is not converted here (the recurrence page refuses such an apply: CountOccurrences
//     tells it), and the loop stops at the bound whatever it is given.
//   - A save answering -1 stops the conversion: the singles stored so far stay, the series is
//     kept (not deleted), so nothing is lost.
//   - The series (previous, when given) is deleted through the guarded save only after every
//     occurrence was saved, and only when the series had an occurrence at all.
// The external-calendar values of the saves are combined: the first value other than 0 stays,
// a later different one other than 0 makes it -1.
#include <cstdint>
#include <functional>
#include <memory>

#include "KalObjectType.h"

class OmbraObject;

namespace MultipleEntries {

constexpr int kMaxEntries = 500;

struct Hooks {
    // A new empty object of the single kind (1 appointment, 3 task, 5 event) with its new id.
    std::function<std::unique_ptr<OmbraObject>(KalObjectType kind)> create;
    // The guarded save: previous (null when new), edited (null for a deletion), the external
    // value; -1 cancelled, otherwise stored or gone on.
    std::function<int(OmbraObject* previous, OmbraObject* edited, int32_t* changedExternal)> save;
};

struct Outcome {
    int made = 0;             // singles stored (a save answering 0 went on without storing)
    bool cancelled = false;   // a save answered -1
    bool bounded = false;     // the bound stopped the conversion
    bool seriesDeleted = false;
    int32_t changedExternal = 0;
};

// The occurrences of the series, counted up to limit + 1 (more than limit means too many; an
// open series without a count has more than any limit).
int CountOccurrences(const OmbraObject& series, int limit = kMaxEntries);

// Converts series (a recurring object); previous is the stored series to delete at the end,
// null when the sheet made it new.
Outcome Expand(const OmbraObject& series, OmbraObject* previous, const Hooks& hooks, int limit = kMaxEntries);

// The combination of the external values of several saves.
int32_t CombineExternal(int32_t sofar, int32_t next);

}   // namespace MultipleEntries
