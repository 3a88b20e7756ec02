// LocaleDatumText and LocaleZeitText where no Windows locale exists (see LocaleText.h).
#ifndef _WIN32
#include "LocaleText.h"

#include <cstdio>

// Builds both texts with snprintf in fixed United States forms, independent of the C locale; an
// invalid date gives an empty text, and hours outside the day are clamped before formatting.
String LocaleDatumText(const XDatum& date)
{
    if (!date.IsValid())
        return String();
    int day, month, year;
    date.Get(&day, &month, &year);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d", month, day, year);
    return String(buffer);
}

String LocaleZeitText(const XTime& time)
{
    int hour, minute, second, ms;
    time.Get(&hour, &minute, &second, &ms);
    if (hour >= 24) {
        hour = 23;
        minute = 59;
        second = 59;
    }
    if (hour < 0)
        hour = minute = second = 0;
    // Hours 0 and 12 both show as 12: 0 gives "12 AM", 12 "12 PM", 14 "2 PM".
    int h12 = hour % 12 == 0 ? 12 : hour % 12;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d %s", h12, minute, second, hour < 12 ? "AM" : "PM");
    return String(buffer);
}
#endif
