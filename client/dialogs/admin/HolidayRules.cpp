/*
 * Reads and writes holidays in two tables: default holidays by country and date, and the user's
 * own entries by date, which override them. The lookups open their own transaction and return an
 * empty result if it cannot begin. DecideHolidayStore holds the rule for what a user's input means
 * and touches no data; StoreHoliday looks up the default holiday, applies that rule and writes the
 * outcome.
 */
#include "HolidayRules.h"

#include <algorithm>
#include <map>
#include <memory>

#include "CalendarAdminTexts.h"
#include "KalRows.h"
#include "KalSchema.h"

namespace {

namespace H = KalHolidayDateField;
namespace U = KalHolidayField;

// State numbers from this value up name no state and are left out of the description.
constexpr int32_t kNoState = 50;
// In the first state slot this means the whole country, and the except slots then list the states
// left out.
constexpr int32_t kEverywhere = 99;

TBed* Equal(short field, long value)
{
    return new TBed(field, TBed::Equal, value);
}
TBed* And(TBed* a, TBed* b)
{
    return new TBed(a, TBed::And, b);
}

}   // namespace

DefaultHoliday FindDefaultHoliday(FileSet* fs, int zone, XDatum date)
{
    DefaultHoliday holiday;
    if (!fs || !date.IsValid())
        return holiday;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return holiday;
    std::unique_ptr<TBed> condition(And(And(Equal(H::Country, zone), Equal(H::Year, date.GetYear())),
                                        And(Equal(H::Month, date.GetMonth()), Equal(H::Day, date.GetDay()))));
    {
        // The inner block destroys the row and the select before the commit; the other functions
        // here keep the same order. The condition is declared outside, so it outlives the select
        // that uses it.
        KalSelect select(fs, KalTable::HolidayDate, condition.get());
        if (select.Count() > 0) {
            KalRow row = select.Row(0);
            if (row) {
                holiday.found = true;
                holiday.name = row.Text(H::Name);
                holiday.states[0] = row.Long(H::State1);
                holiday.states[1] = row.Long(H::State2);
                holiday.states[2] = row.Long(H::State3);
                holiday.except[0] = row.Long(H::Except1);
                holiday.except[1] = row.Long(H::Except2);
                holiday.except[2] = row.Long(H::Except3);
            }
        }
    }
    tx.Commit();
    return holiday;
}

UserHoliday FindUserHoliday(FileSet* fs, XDatum date)
{
    UserHoliday holiday;
    if (!fs)
        return holiday;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return holiday;
    {
        KalRow row = KalRow::ByKey(fs, KalTable::Holiday, KalKey().Date(date.GetValue()).Data());
        // ByKey can also give a row for a date that has no record. IsNew tells the two apart, and
        // StoreHoliday uses such a row to add an entry.
        if (row && !row.IsNew()) {
            holiday.found = true;
            holiday.name = row.Text(U::Name);
            holiday.state = row.Long(U::State);
        }
    }
    tx.Commit();
    return holiday;
}

std::string GetBundeslandName(int country, int state, FileSet* fs)
{
    std::string name;
    if (!fs)
        return name;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return name;
    {
        KalRow row =
            KalRow::ByKey(fs, KalTable::HolidayState, KalKey().Int(int16_t(country)).Int(int16_t(state)).Data());
        if (row && !row.IsNew())
            name = row.Text(4);
    }
    tx.Commit();
    return name;
}

// With the first state 99 and the exceptions 3, 5 and 50 the text is "A default holiday everywhere
// except in " and the names of states 3 and 5, joined by a comma. With states 3, 50, 50 it is "A
// default holiday in " and one name.
std::string DescribeDefaultHoliday(const DefaultHoliday& holiday, int zone, FileSet* fs)
{
    std::string text = AdminText(199);
    const bool everywhere = holiday.states[0] == kEverywhere;
    const int32_t* states = everywhere ? holiday.except : holiday.states;
    const std::string lead = everywhere ? AdminText(200) : "in ";
    for (int i = 0; i < 3; ++i) {
        if (states[i] >= kNoState)
            continue;
        if (i == 0)
            text += lead;
        else
            text += ",";
        text += GetBundeslandName(zone, states[i], fs);
    }
    return text;
}

std::vector<HolidayEntry> HolidaysOfYear(FileSet* fs, int zone, int year)
{
    // The map is keyed by the date value, which leaves one entry for a date and gives the list its
    // order.
    std::map<uint32_t, std::string> entries;
    if (!fs)
        return {};
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return {};
    {
        std::unique_ptr<TBed> condition(And(Equal(H::Country, zone), Equal(H::Year, year)));
        KalSelect select(fs, KalTable::HolidayDate, condition.get());
        for (long i = 0; i < select.Count(); ++i) {
            KalRow row = select.Row(i);
            if (!row)
                continue;
            const XDatum date(row.Long(H::Day), row.Long(H::Month), year);
            // emplace keeps the first default holiday of a date, whereas the assignment for the
            // user's entries below replaces it. The state of those entries is not looked at, so a
            // deactivated holiday stays in the list and can be switched on again.
            entries.emplace(date.GetValue(), row.Text(H::Name));
        }
        std::unique_ptr<TBed> range(And(new TBed(U::Datum, TBed::GreaterEqual, XDatum(1, 1, year)),
                                        new TBed(U::Datum, TBed::LessEqual, XDatum(31, 12, year))));
        KalSelect own(fs, KalTable::Holiday, range.get());
        for (long i = 0; i < own.Count(); ++i) {
            KalRow row = own.Row(i);
            if (row)
                entries[row.Date(U::Datum).GetValue()] = row.Text(U::Name);
        }
    }
    tx.Commit();
    std::vector<HolidayEntry> list;
    for (auto& [date, text] : entries)
        list.push_back({text, date});
    return list;
}

// Accepts 1901 to 9999: 1900 gives the current date's year, 1901 is kept.
int HolidayYear(long typed, XDatum current)
{
    return typed < 1901 || typed > 9999 ? current.GetYear() : int(typed);
}

// For a default holiday, the unchanged name with both boxes clear means that no entry of the
// user's own is needed, so it is removed. Otherwise the state is 1 for activated, 0 for
// deactivated and 2 for neither: a default "Easter" typed as "Easter Day" with clear boxes is
// stored under the new name with state 2. An empty name falls back to the default one. Without a
// default holiday the boxes do not count, and an empty name removes the entry.
HolidayStore DecideHolidayStore(const DefaultHoliday& holiday, const std::string& typed, bool activated,
                                bool deactivated)
{
    HolidayStore store;
    if (holiday.found) {
        if (typed == holiday.name && !activated && !deactivated) {
            store.remove = true;
            return store;
        }
        store.name = typed.empty() ? holiday.name : typed;
        store.state = activated ? 1 : deactivated ? 0 : 2;
        return store;
    }
    store.remove = typed.empty();
    store.name = typed;
    store.state = 1;
    return store;
}

// Gives 0 when stored, kTooLong for a name over the limit, otherwise an error code. The default
// holiday is looked up and the length checked before the writing transaction starts, so a refused
// name changes nothing.
int StoreHoliday(FileSet* fs, int zone, XDatum date, const std::string& typed, bool activated, bool deactivated)
{
    if (!fs || !date.IsValid())
        return -1;
    const HolidayStore store = DecideHolidayStore(FindDefaultHoliday(fs, zone, date), typed, activated, deactivated);
    if (!store.remove && int(store.name.size()) > kHolidayNameLimit)
        return admintext::kTooLong;
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    {
        KalRow row = KalRow::ByKey(fs, KalTable::Holiday, KalKey().Date(date.GetValue()).Data());
        if (!row)
            return KalErrorCode(-1);
        if (store.remove) {
            if (int rc = row.Delete())
                return rc;
        } else {
            row.SetText(U::Name, store.name);
            row.Set(U::State, store.state);
            if (int rc = row.Save())
                return rc;
        }
    }
    // The commit's own result is returned, so a failure at this last step also reaches the user.
    return tx.Commit();
}

std::vector<HolidayChoice> HolidayCountries(FileSet* fs)
{
    std::vector<HolidayChoice> list;
    if (!fs)
        return list;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return list;
    {
        KalSelect select(fs, KalTable::HolidayCountry, nullptr);
        for (long i = 0; i < select.Count(); ++i)
            if (KalRow row = select.Row(i))
                list.push_back({row.Long(1), row.Text(3)});
    }
    tx.Commit();
    return list;
}

// The condition selects by field 1, the country. Number and name come from fields 2 and 4, the
// latter being the field that GetBundeslandName reads too.
std::vector<HolidayChoice> HolidayStates(FileSet* fs, int country)
{
    std::vector<HolidayChoice> list;
    if (!fs)
        return list;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return list;
    {
        TBed condition(1, TBed::Equal, long(country));
        KalSelect select(fs, KalTable::HolidayState, &condition);
        for (long i = 0; i < select.Count(); ++i)
            if (KalRow row = select.Row(i))
                list.push_back({row.Long(2), row.Text(4)});
    }
    tx.Commit();
    return list;
}
