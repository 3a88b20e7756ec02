/*
 * Translates the raw state of the search controls (combo indices, box states, typed text, list
 * selections) into the values a search runs on. The functions keep no state of their own and touch
 * no window. SplitSearchCalendars writes straight into the record it is given; the others return a
 * value for the dialog code to store or show. Those that take the engine read its calendars,
 * current login or login table through it.
 */
#include "SearchCriteria.h"

#include <cctype>
#include <climits>

#include "KalRechtMask.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalSearch.h"
#include "OmbraLogin.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"

namespace {

constexpr int kBoxTicked = 1, kBoxCleared = 0;
constexpr int kTypeBold = 1;
constexpr int32_t kSearchTasks = 2;
constexpr int32_t kFreeMorning = 0x1, kFreeAfternoon = 0x2, kFreeMonday = 0x4, kFreeOnWeekdays = 0x200;

}   // namespace

SearchModePreset SearchPresetOf(int mode)
{
    SearchModePreset preset;
    if (mode < 1 || mode > 12)
        return preset;
    // Modes 1 to 6 run through the three kinds twice: mode 5 gives (5 - 1) % 3 = 1, events, and
    // being above 3 it asks for denied in all calendars.
    if (mode <= 6) {
        preset.searchFor = (mode - 1) % 3;
        preset.ask = mode <= 3 ? SearchPresetAsk::Open : SearchPresetAsk::Denied;
        preset.calendars = mode <= 3 ? SearchPresetCalendars::Current : SearchPresetCalendars::All;
        return preset;
    }
    // 7 to 12: open and denied of the login, kind by kind.
    preset.searchFor = (mode - 7) / 2;
    // Each kind has a pair of modes, the odd one open: mode 10 gives kind 3 / 2 = 1, events, and 3
    // % 2 = 1, denied.
    preset.ask = (mode - 7) % 2 == 0 ? SearchPresetAsk::Open : SearchPresetAsk::Denied;
    preset.calendars = SearchPresetCalendars::All;
    preset.currentLogin = true;
    return preset;
}

int32_t SearchTypeFilterOf(int32_t searchFor, int chosenIndex)
{
    if (chosenIndex < 0)
        return -1;
    if (searchFor != kSearchTasks || chosenIndex == 0)
        return chosenIndex;
    // Exclamation, index 4, becomes 3. Index 0 has already returned above, because lowering it
    // would give -1, the value for no choice.
    return chosenIndex == kTypeBold ? 0 : chosenIndex - 1;
}

int32_t TriStateFilterOf(int buttonState)
{
    if (buttonState == kBoxTicked)
        return 1;
    if (buttonState == kBoxCleared)
        return 0;
    return -1;
}

void SplitSearchCalendars(OmbraKalender& engine, const std::vector<int32_t>& chosen, KalSearch& search)
{
    search.LocalKalIds.ClearList();
    search.ServerKalIds.ClearList();
    for (int32_t id : chosen) {
        OmbraBenutzer* kal = engine.GetBenutzer(id);
        if (kal && kal->GetServerName().Length() > 0)
            search.ServerKalIds.AddId(id);
        else
            search.LocalKalIds.AddId(id);
    }
}

int32_t FreeTimeFlagsOf(bool morning, bool afternoon, bool onWeekdays, const bool weekdays[7])
{
    int32_t flags = 0;
    if (morning)
        flags |= kFreeMorning;
    if (afternoon)
        flags |= kFreeAfternoon;
    if (onWeekdays) {
        // The array starts with Monday, so Sunday at index 6 gives 0x4 << 6 = 0x100.
        for (int day = 0; day < 7; ++day)
            if (weekdays[day])
                flags |= kFreeMonday << day;
        flags |= kFreeOnWeekdays;
    }
    return flags;
}

int32_t FreeTimeDurationOf(const char* text)
{
    if (!text)
        return 1;
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    long long value = 0;
    // Eighteen digits stay below 10 to the 18th, so the 64-bit value cannot overflow before it is
    // held at INT32_MAX.
    for (int digits = 0; digits < 18 && std::isdigit(static_cast<unsigned char>(*text)); ++digits, ++text)
        value = value * 10 + (*text - '0');
    if (negative || value <= 0)
        return 1;
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

std::vector<SearchLoginChoice> SearchLoginChoices(OmbraKalender& engine)
{
    std::vector<SearchLoginChoice> choices;
    FileSet* fs = engine.GetFileSet();
    if (!fs)
        return choices;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return choices;
    {
        // The inner block makes sure the select is destroyed before the transaction is committed.
        KalSelect rows(fs, KalTable::Login, nullptr);
        for (long i = 0; i < rows.Count(); ++i) {
            KalRow row = rows.Row(i);
            if (row)
                choices.push_back({row.Long(KalLoginField::Id), row.Text(KalLoginField::Name)});
        }
    }
    tx.Commit();
    return choices;
}

std::vector<int32_t> FreeTimeCalendarsOf(OmbraKalender& engine)
{
    std::vector<int32_t> ids;
    const OmbraLogin* login = engine.GetAktLogin();
    if (!login)
        return ids;
    for (OmbraBenutzer* kal = engine.GetBenutzer(); kal; kal = kal->GetNext())
        if (login->GetAdmin() || (login->GetKalRecht(kal->GetId()) & KalRechtViewTermin))
            ids.push_back(kal->GetId());
    return ids;
}
