#pragma once
// The reminder page's controls as values, how they are filled from a calendar object's reminder
// and how they are applied to it. Portable.
//
// Unit list: for an object with a time of day (appointments) "minutes" to "months", the index
// being the stored unit 0..4; for the others "days", "weeks", "months", the stored unit being
// the index plus 2. The "at" time is taken only for days, weeks and months.
//
// Apply, in this order (Apply):
//   - relative reminder: valid, type 0, the unit, the number (decimal value of its edit, 0 for
//     none), the "at" time for days to months; a fixed one: valid, type 1, unit 0, number 0, its
//     date, its time as entered and as time; neither: not valid (nothing else changes).
//   - For an object that is not recurring, CalculateDatum from its base date and time. A
//     relative reminder that is then not valid is refused (kNoBaseDate).
//   - The addresses are checked before anything is taken: an address with a control
//     character, longer than kMaxAddressLength or not of the shape local@domain is refused
//     (kBadAddress, with its row); the reminder is then left as it was.
//   - A valid reminder takes the grid's addresses (all replaced, in order); the mail-only flag is
//     set only with at least one address and the box ticked.
//   - kInPast: a valid reminder of an object that is not recurring before now (applied; the
//     page warns).
#include <cstdint>
#include <string>
#include <vector>

#include "XDatum.h"
#include "XTime.h"

class OmbraObject;

namespace ReminderPage {

constexpr int kUnitTexts = 181;   // "minutes" ... "months": 181 to 185
constexpr size_t kMaxAddressLength = 254;

struct Controls {
    bool relative = false;                // 1061
    bool fixed = false;                   // 1062
    int unitIndex = 0;                    // 1063, -1 none
    std::string number;                   // 101
    XTime at;                             // 1013
    XDatum fixedDate;                     // 1016
    XTime fixedTime;                      // 1015
    std::vector<std::string> addresses;   // the grid's address rows, without the empty last row
    bool mailOnly = false;                // 1030
};

// The number of entries of the unit list and the stored unit of a list index.
int UnitCount(bool hasTime);
int UnitOfIndex(int index, bool hasTime);
int IndexOfUnit(int unit, bool hasTime);
// Whether the "at" time applies: only for days, weeks and months.
bool AtTimeEnabled(int index, bool hasTime);

// The controls as the page opens on the object's reminder.
Controls FromObject(const OmbraObject& object);

// Whether an address may be taken (see above).
bool IsAcceptableAddress(const std::string& address);

enum class Outcome { kApplied, kInPast, kNoBaseDate, kBadAddress };
struct Result {
    Outcome outcome = Outcome::kApplied;
    int badRow = -1;   // kBadAddress: the index of the first refused address
};
// Applies the controls to the object's reminder; now is the local date and time.
Result Apply(const Controls& controls, OmbraObject& object, XDatum today, XTime now);

}   // namespace ReminderPage
