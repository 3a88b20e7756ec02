// LocaleDatumText and LocaleZeitText through the Windows locale (see LocaleText.h).
#ifdef _WIN32
#include "LocaleText.h"

#include <windows.h>

// Copies the date or time into a SYSTEMTIME and lets Windows format it for the user's locale. An
// invalid date, or a formatting call that returns 0, yields an empty text.
String LocaleDatumText(const XDatum& date)
{
    if (!date.IsValid())
        return String();
    SYSTEMTIME st{};
    int day, month, year;
    date.Get(&day, &month, &year);
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    char buffer[400] = {};
    if (GetDateFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, 399) <= 0)
        return String();
    return String(buffer, 399);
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
    // A negative hour must not reach the unsigned WORD fields, where it would wrap to a large
    // number; it becomes midnight.
    if (hour < 0)
        hour = minute = second = 0;
    SYSTEMTIME st{};
    // XTime supplies no date, so a fixed valid one completes the structure.
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    char buffer[400] = {};
    if (GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, 399) <= 0)
        return String();
    return String(buffer, 399);
}
#endif
