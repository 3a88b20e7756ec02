/*
 * Holds the value rules for carrying calendar data between Pocket Outlook and the calendar
 * objects: reminders, priorities, weekday masks, notes, character sets and dates. The functions
 * keep no state, and several come in pairs that undo each other, such as ComposeNote with
 * BodyFromNote and the two weekday-bit conversions, so a change to one side needs the matching
 * change on the other. Text is converted in pieces because the 8-bit String has a length limit,
 * and dates pass through a SYSTEMTIME record.
 */
#include "PocketMappingRules.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "BStr.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"

using namespace wince;

namespace {

// Limits instead of wrapping, so an oversized 64-bit result keeps its sign.
int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Piece sizes of the text conversions: small enough that no piece exceeds the 8-bit
// String's 32767 characters, even where a wide character becomes two bytes.
constexpr size_t WidePiece = 8192;
constexpr size_t NarrowPiece = 16384;

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

}   // namespace

PocketMappingTexts DefaultPocketMappingTexts()
{
    // BodyFromNote looks for the first of these texts byte for byte, so a note written with one
    // wording is split again only while that wording stays the same.
    return PocketMappingTexts{String("--Further Outlook Information--"), String("Place: ")};
}

// ---- reminders

void ReminderFromMinutes(int32_t m, bool event, OmbraErinnerung& reminder)
{
    reminder.SetValid(1);
    reminder.SetTyp(0);
    XTime midnight;
    midnight.SetValue(1);
    reminder.SetZeitEntered(midnight);
    // The largest unit that divides evenly wins, so the tests must run from large to small: 40320
    // is also a multiple of 10080, 1440 and 60. 2880 minutes become mode 2 with 2 days, 120 become
    // mode 1 with 2 hours, and 0 lands here as mode 4 with parameter 0.
    if (m % 40320 == 0) {
        reminder.SetMode(4);
        reminder.SetParam(m / 40320);
    } else if (m % 10080 == 0) {
        reminder.SetMode(3);
        reminder.SetParam(m / 10080);
    } else if (m % 1440 == 0) {
        reminder.SetMode(2);
        reminder.SetParam(m / 1440);
    } else if (event) {
        // An all-day event takes whole days only: 4000 minutes are cut to 2 days, and 90 are
        // raised to 1.
        reminder.SetMode(2);
        reminder.SetParam(std::max(m / 1440, 1));
    } else if (m % 60 == 0) {
        reminder.SetMode(1);
        reminder.SetParam(m / 60);
    } else {
        reminder.SetMode(0);
        reminder.SetParam(m);
    }
}

int32_t MinutesBeforeStart(const OmbraObject& object)
{
    const OmbraErinnerung& r = object.GetErinnerung();
    if (r.GetTyp() == 0) {
        static const int64_t unit[5] = {1, 60, 1440, 10080, 40320};
        const int mode = r.GetMode();
        if (mode < 0 || mode > 4)
            return 5;
        // Multiplied in 64 bits because a large parameter overflows 32: 100000 in mode 4 gives
        // 4032000000, which is then limited to INT32_MAX.
        return Clamp32(int64_t(r.GetParam()) * unit[mode]);
    }
    const int64_t entered = r.GetZeitEntered().GetValue();
    switch (object.GetKalObjectType()) {
    case KalObjectTermin: {
        const auto& termin = static_cast<const OmbraTermin&>(object);
        if (r.GetDatum() > termin.GetDatum())
            return 5;
        // Whole days first, then the difference of the clock times in milliseconds. For a start at
        // 09:00 and a reminder at 17:00 the day before, 1440 + (540 - 1020) gives 960 minutes. A
        // reminder later on the starting day gives 0 instead of a negative lead.
        int64_t m = (termin.GetDatum() - r.GetDatum()) * 1440;
        if (m == 0 && entered > termin.GetVon().GetValue())
            return 0;
        m += (int64_t(termin.GetVon().GetValue()) - entered) / 1000 / 60;
        return Clamp32(m);
    }
    case KalObjectEreignis: {
        const auto& ereignis = static_cast<const OmbraEreignis&>(object);
        if (r.GetDatum() > ereignis.GetVon())
            return 5;
        // An event counts from 00:00 of its first day, so the reminder's clock time shortens the
        // lead: 18:00 the day before gives 1440 - 1080 = 360. On the first day itself nothing is
        // subtracted and the result stays 0.
        int64_t m = (ereignis.GetVon() - r.GetDatum()) * 1440;
        if (m > 0)
            m -= entered / 1000 / 60;
        return Clamp32(m);
    }
    default: return 5;
    }
}

// ---- task priority

int PriorityFromImportance(int32_t importance, int other)
{
    // The three known values survive the way there and back through ImportanceFromPriority: 1 to 0
    // to 1, 0 to 1 to 0, 2 to 10 to 2. For other values the caller supplies the result.
    switch (importance) {
    case 1: return 0;
    case 0: return 1;
    case 2: return 10;
    default: return other;
    }
}

int32_t ImportanceFromPriority(int priority)
{
    if (priority == 0)
        return 1;
    return priority < 5 ? 0 : 2;
}

// ---- weekdays

namespace {

// Pocket Outlook's bit of each weekday 0 (Monday) .. 6 (Sunday).
constexpr int32_t MaskOfDay[7] = {2, 4, 8, 16, 32, 64, 1};

}   // namespace

int WeekdayBitsFromMask(int32_t mask)
{
    int bits = 0;
    // Outlook starts the week with Sunday in bit 0, the calendar with Monday, hence the table. The
    // working-day mask 0x3E becomes 0x1F; mask bits above Saturday are dropped.
    for (int day = 0; day < 7; ++day)
        if (mask & MaskOfDay[day])
            bits |= 1 << day;
    return bits;
}

int32_t MaskFromWeekdayBits(int bits)
{
    int32_t mask = 0;
    for (int day = 0; day < 7; ++day)
        if (bits & (1 << day))
            mask |= MaskOfDay[day];
    return mask;
}

int WeekdayFromMask(int32_t mask)
{
    static const int dayOfBit[7] = {6, 0, 1, 2, 3, 4, 5};   // Sunday, Monday, .. Saturday
    // The lowest set bit decides, so a mask of Sunday and Saturday (0x41) gives Sunday, 6. An
    // empty mask falls through to Monday, 0.
    for (int bit = 0; bit < 7; ++bit)
        if (mask & (1 << bit))
            return dayOfBit[bit];
    return 0;
}

int32_t MaskFromWeekday(int weekday)
{
    // The range test keeps a bad weekday from indexing outside the table.
    return weekday >= 0 && weekday <= 6 ? MaskOfDay[weekday] : 0;
}

// ---- notes and texts

std::string ComposeNote(const std::string& body, const std::string& location, const PocketMappingTexts& texts)
{
    std::string note = body;
    if (!location.empty()) {
        note += "\r\n";
        note.append(texts.Further.GetS(), static_cast<size_t>(texts.Further.Length()));
        note += "\r\n";
        note.append(texts.Place.GetS(), static_cast<size_t>(texts.Place.Length()));
        note += location;
    }
    return note;
}

std::string BodyFromNote(const char* note, const PocketMappingTexts& texts)
{
    if (note == nullptr)
        return std::string();
    const size_t length = std::strlen(note);
    const char* marker = texts.Further.GetS();
    const size_t markerLength = static_cast<size_t>(texts.Further.Length());
    auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    size_t line = 0;
    while (line <= length) {
        // The marker counts only at the start of a line, and an empty marker is skipped because it
        // would match at once and discard the whole note.
        if (markerLength > 0 && length - line >= markerLength && std::memcmp(note + line, marker, markerLength) == 0) {
            size_t end = line;
            // Removes just the one line break that ComposeNote put before the marker, so a body
            // that itself ended in a break keeps it.
            if (end >= 2 && note[end - 2] == '\r' && note[end - 1] == '\n')
                end -= 2;
            return std::string(note, end);
        }
        size_t next = line;
        while (next < length && !isBreak(note[next]))
            ++next;
        if (next == length)
            break;
        while (next < length && isBreak(note[next]))
            ++next;
        line = next;
    }
    return std::string(note, length);
}

bool TextFromUnicode(const char16_t* text, size_t length, std::string& result)
{
    result.clear();
    if (text == nullptr)
        return true;
    size_t n = 0;
    while (n < length && text[n] != 0)
        ++n;
    try {
        std::vector<char16_t> piece(WidePiece + 1);
        size_t at = 0;
        while (at < n) {
            // A pair split between two pieces would be converted as two broken halves, so a piece
            // of 8192 ending in a high surrogate shrinks to 8191. Requiring take above 1 ensures
            // that the loop advances.
            size_t take = std::min(WidePiece, n - at);
            if (take > 1 && at + take < n && IsHighSurrogate(text[at + take - 1]))
                --take;   // keep a surrogate pair together
            std::memcpy(piece.data(), text + at, take * sizeof(char16_t));
            piece[take] = 0;
            String s;
            if (s.FromUnicode(piece.data()) != 0)
                return false;
            result.append(s.GetS(), static_cast<size_t>(s.Length()));
            at += take;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool TextToUnicode(const char* text, size_t length, std::u16string& result)
{
    result.clear();
    if (text == nullptr)
        return true;
    const size_t n = strnlen(text, length);   // a 0 byte ends the text
    try {
        std::vector<char16_t> piece(NarrowPiece + 1);
        size_t at = 0;
        while (at < n) {
            const size_t take = std::min(NarrowPiece, n - at);
            String s;
            // The piece size fits a short, and the length check catches a String that took fewer
            // characters than were given.
            if (s.Set(text + at, static_cast<short>(take)) != 0 || static_cast<size_t>(s.Length()) != take)
                return false;
            s.FromWindows();
            s.ToUnicode(piece.data());
            result.append(piece.data(), take);
            at += take;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

HRESULT TextToBStr(const char* text, size_t length, BSTR* result)
{
    *result = nullptr;
    std::u16string wide;
    // The limit keeps the byte count, two per character, within 32 bits.
    if (!TextToUnicode(text, length, wide) || wide.size() > UINT32_MAX / 4)
        return E_OUTOFMEMORY;
    // A null BSTR stands for the empty string in COM, so this is a success without an allocation.
    if (wide.empty())
        return S_OK;
    *result = SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
    return *result == nullptr ? E_OUTOFMEMORY : S_OK;
}

// ---- dates and times

HRESULT DateTimeRecord(XDatum date, XTime time, SYSTEMTIME& record)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;
    time.Get(&hour, &minute, &second, &ms);
    // 24:00 is the end of the day and becomes 00:00 of the next, so 31 December 24:00 turns into 1
    // January. The year is tested after this step because it can cross the limit.
    if (hour == 24 && minute == 0 && second == 0) {
        date += 1;
        hour = 0;
        if (date.GetValue() == 0)
            return E_INVALIDARG;
    }
    if (date.GetYear() > 9999)
        return E_INVALIDARG;
    XSystemTime x{};
    date.GetSystemTime(&x);
    SYSTEMTIME r{};
    r.wYear = x.wYear;
    r.wMonth = x.wMonth;
    r.wDay = x.wDay;
    // Out-of-range parts stay out of range for the platform's conversion to refuse.
    r.wHour = static_cast<uint16_t>(hour < 0 || hour > 0xFFFF ? 0xFFFF : hour);
    // A bare cast could wrap a negative value into a valid one: -65530 would become 6.
    r.wMinute = static_cast<uint16_t>(minute < 0 ? 0xFFFF : minute);
    r.wSecond = static_cast<uint16_t>(second < 0 ? 0xFFFF : second);
    r.wMilliseconds = 0;
    record = r;
    return S_OK;
}

namespace {

XSystemTime ToX(const SYSTEMTIME& r)
{
    // The values are matched by position, with the day of the week ahead of the day of the month.
    return XSystemTime{r.wYear, r.wMonth, r.wDayOfWeek, r.wDay, r.wHour, r.wMinute, r.wSecond, r.wMilliseconds};
}

}   // namespace

XDatum DateOfRecord(const SYSTEMTIME& record)
{
    const XSystemTime x = ToX(record);
    XDatum date;
    date.SetSystemTime(&x);
    return date;
}

XTime TimeOfRecord(const SYSTEMTIME& record)
{
    const XSystemTime x = ToX(record);
    XTime time;
    time.SetSystemTime(&x);
    return time;
}
