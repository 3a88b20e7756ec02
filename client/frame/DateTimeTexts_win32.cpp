// Date and time texts through the user's locale (GetLocaleInfoA, GetDateFormatA,
// GetTimeFormatA).
#include "DateTimeTexts.h"

#include <windows.h>

#include <cstring>

namespace {
std::string LocaleText(LCTYPE type, int size)
{
    // The size counts characters without the terminating zero, hence the extra one here and in the
    // call.
    std::string buffer(size_t(size) + 1, '\0');
    int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer.data(), size + 1);
    if (n <= 0)
        return std::string();
    // The string still has its full length; cutting at the first zero keeps the padding out of the
    // pictures and makes an empty answer test as empty.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}
}   // namespace

std::string DateTimeTexts::LocaleShortDatePicture()
{
    return LocaleText(LOCALE_SSHORTDATE, 499);
}
std::string DateTimeTexts::LocaleTimeFormat()
{
    return LocaleText(LOCALE_STIMEFORMAT, 499);
}
std::string DateTimeTexts::LocaleTimeSeparator()
{
    return LocaleText(LOCALE_STIME, 39);
}

std::string FormatDateForUser(const XDatum& date, const std::string& picture)
{
    if (!date.IsValid())
        return std::string();
    // The day of the week stays 0, because GetDateFormatA works it out from the date.
    SYSTEMTIME st = {};
    st.wYear = WORD(date.GetYear());
    st.wMonth = WORD(date.GetMonth());
    st.wDay = WORD(date.GetDay());
    char buffer[400] = {};
    // DATE_LONGDATE may not be combined with a picture, so the two cases need separate calls.
    int n = picture.empty() ? GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, buffer, 399)
                            : GetDateFormatA(LOCALE_USER_DEFAULT, 0, &st, picture.c_str(), buffer, 399);
    if (n <= 0)
        return std::string();
    return buffer;
}

std::string FormatTimeForUser(int hour, int minute, int second, const std::string& picture)
{
    SYSTEMTIME st = {};
    st.wHour = WORD(hour);
    st.wMinute = WORD(minute);
    st.wSecond = WORD(second);
    char buffer[400] = {};
    // The date fields can stay zero, as only the time is used. An hour above 23 makes the call
    // fail and gives the empty text.
    int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, picture.c_str(), buffer, 399);
    if (n <= 0)
        return std::string();
    return buffer;
}
