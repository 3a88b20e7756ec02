#pragma once
// OLE dates, as the handheld platform converts them to and from system time records.
//
// An OLE date is a count of days since 1899-12-30 00:00; the fraction is the time of day. For
// dates before that day the whole part counts back and the fraction still counts forward from
// midnight (-1.25 is 1899-12-29 06:00). The platform's range is 100-01-01 to 9999-12-31.
//
// OleDateToSystemTime rounds to the nearest second (milliseconds 0) and fills the day of the
// week (Sunday 0). SystemTimeToOleDate checks every field: year 100..9999, month 1..12, a day
// that exists in that month, hour 0..23, minute and second 0..59, milliseconds 0..999; the day
// of the week is ignored. Both give E_INVALIDARG for a value outside the range or a null
// pointer, and change nothing then.
#include "WinCeTypes.h"

namespace wince {

HRESULT OleDateToSystemTime(DATE date, SYSTEMTIME* time);
HRESULT SystemTimeToOleDate(const SYSTEMTIME* time, DATE* date);

}   // namespace wince
