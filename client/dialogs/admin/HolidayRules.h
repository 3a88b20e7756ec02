#pragma once
// The holidays dialog (109) and the country dialog (184) without their windows: the list of a
// year, the default holiday of a date and its description, the store of a shown holiday, the
// year rule, the countries and states. Portable.
//
// Tables of file set 30: HolidayDateTable (27, the default holidays, read only), HolidayTable
// (13, the administrator's holidays and changes of default ones: field 1 the date, 2 the name,
// 3 = 1 on, 0 a default switched off, 2 a default under another name), HolidayCountryTable
// (28) and HolidayStateTable (29).
//
// The default holiday of a date is the first row of table 27 of that country and that date.
// Store of a shown holiday (date D, name typed N, the two boxes), one changing transaction:
//   - with a default holiday named M: N equal to M and neither box ticked removes D's row of
//     table 13; otherwise the row gets name N (M when N is empty) and field 3 = 1 "Activated",
//     0 "Deactivated", else 2;
//   - without: a non-empty N stores the row with field 3 = 1, an empty N removes it.
// A name over 69 characters is refused (kTooLong), not cut.
#include <cstdint>
#include <string>
#include <vector>

#include "XDatum.h"

class FileSet;

struct DefaultHoliday {
    bool found = false;
    std::string name;
    int32_t states[3] = {50, 50, 50};   // fields 7 to 9 (99 in the first: everywhere but ...)
    int32_t except[3] = {50, 50, 50};   // fields 10 to 12
};

struct HolidayEntry {
    std::string text;
    uint32_t date = 0;   // XDatum value
    bool operator==(const HolidayEntry&) const = default;
};

// The row of table 13 of a date: found, name, field 3.
struct UserHoliday {
    bool found = false;
    std::string name;
    int32_t state = 0;
};

constexpr int kHolidayNameLimit = 69;

DefaultHoliday FindDefaultHoliday(FileSet* fs, int zone, XDatum date);
UserHoliday FindUserHoliday(FileSet* fs, XDatum date);
// The name of a state (field 4 of its row of table 29), empty when there is none.
std::string GetBundeslandName(int country, int state, FileSet* fs);
// "A default holiday " and where it applies (strings 199, 200 and the state names).
std::string DescribeDefaultHoliday(const DefaultHoliday& holiday, int zone, FileSet* fs);
// The entries of a year: the country's default holidays, then each row of table 13 of the
// year replacing the entry of its date; in date order.
std::vector<HolidayEntry> HolidaysOfYear(FileSet* fs, int zone, int year);
// The year typed, or the current date's year for a year outside 1901 .. 9999.
int HolidayYear(long typed, XDatum current);

struct HolidayStore {
    bool remove = false;   // remove the row of table 13 (nothing to write)
    std::string name;
    int32_t state = 1;
    bool operator==(const HolidayStore&) const = default;
};
HolidayStore DecideHolidayStore(const DefaultHoliday& holiday, const std::string& typed, bool activated,
                                bool deactivated);
// Stores as decided: 0, admintext::kTooLong for a name too long (nothing stored), or an error
// code with the error in the slot (nothing stored).
int StoreHoliday(FileSet* fs, int zone, XDatum date, const std::string& typed, bool activated, bool deactivated);

struct HolidayChoice {
    int32_t id = 0;
    std::string name;
};
std::vector<HolidayChoice> HolidayCountries(FileSet* fs);
std::vector<HolidayChoice> HolidayStates(FileSet* fs, int country);
