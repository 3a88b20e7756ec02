#pragma once
// HTML helpers of the browser pages: dates, times, colours, escaped texts and the symbol
// images of calendar objects, and the byte-buffer append of the day grid and batch answers.
// They keep no state.
#include "String.h"
#include "XDatum.h"
#include "XTime.h"

#include <cstdint>
#include <memory>
#include <string>

// "%d/%d/%d": month, day, year without leading zeros (4/9/2008).
String HtmlDate(const XDatum& date);
// 12-hour clock: 0:05 "12:05 AM", 9:30 "09:30 AM", 12:00 "12:00 PM", 13:07 "01:07 PM";
// 24:00 gives "12:00 PM".
String HtmlTime(const XTime& time);
// A Windows colour value (red in the low byte) as "#RRGGBB" in upper-case hexadecimal.
String HtmlColor(uint32_t color);

// The HTML form of an 8-bit text, byte by byte: "&", "<", ">" become "&amp;", "&lt;", "&gt;",
// the double quote "&quot;" and the apostrophe "&#39;" (so the text is also safe inside an
// attribute value), the line feed "<br>"; the other bytes 0 to 31 (the carriage return
// among them), 127 and 128 to 160 are dropped; 161 to 255 become their HTML 4 entities
// ("&iexcl;" .. "&yuml;"); every other byte stays. With `keepBr` a "<br>" (lower case) of the
// text passes unchanged. A result longer than a String holds (32767) is cut before the
// entity that does not fit.
String HtmlEscape(const char* text, int keepBr);
String HtmlEscape(const String& text, int keepBr);
// The same, appended to a std::string (no length limit).
void HtmlEscapeAppend(std::string& out, const char* text, size_t length, bool keepBr);

// What the symbol row asks of a calendar object. The calendar object classes answer it
// through an adapter (calendar list, reminder, recurrence, note and private mark).
class ObjectSymbolFacts {
public:
    virtual ~ObjectSymbolFacts() = default;
    // OmbraBenIdList::HasAnyAsk of the object's calendar list: any calendar with this
    // confirmation state (-1: with any state).
    virtual int HasAnyAsk(int state) const = 0;
    // OmbraBenIdList::GetAsk: the confirmation state of the given calendar.
    virtual int GetAsk(long calendarId) const = 0;
    virtual int HasValidReminder() const = 0;   // OmbraErinnerung::GetValid of its reminder
    virtual int IsWiederkehrend() const = 0;
    virtual int HasNotiz() const = 0;
    virtual int GetPrivate() const = 0;
};

// Symbol mask bits (the web settings' letters).
enum HtmlSymbolBits {
    SymbolAsk = 1,
    SymbolReminder = 2,
    SymbolSeries = 4,
    SymbolNote = 8,
    SymbolPrivate = 16,
    SymbolPriority = 32,
};

// The row of 16 by 16 symbol images of an object, in the order priority, confirmation,
// reminder, series, note, type, private; each image followed by the 3-pixel spacer.
String HtmlObjectSymbols(const ObjectSymbolFacts& object, long calendarId, int mask, int type, int priority);
// One symbol image and its spacer for the image file `name` (without ".gif").
std::string HtmlSymbolImage(const char* name);

// Appends `count` bytes to a buffer given by its three fields. When length + count exceeds
// the capacity, a new block of capacity + count + 1000 bytes replaces the old one and the
// capacity grows by count + 1000. Returns 0, or -1 when no memory could be had (unchanged).
int AppendBytes(const void* bytes, int count, std::unique_ptr<char[]>& data, int& capacity, int& length);
