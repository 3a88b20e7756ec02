// Date and time texts without the Windows locale functions: the "en-US" pictures.
#include "DateTimeTexts.h"

std::string DateTimeTexts::LocaleShortDatePicture()
{
    return "M/d/yyyy";
}
std::string DateTimeTexts::LocaleTimeFormat()
{
    return "h:mm:ss tt";
}
std::string DateTimeTexts::LocaleTimeSeparator()
{
    // Must be the separator used in LocaleTimeFormat; otherwise cutting the seconds would leave a
    // stray one, as in "h:mm: tt".
    return ":";
}

std::string FormatDateForUser(const XDatum& date, const std::string& picture)
{
    if (!date.IsValid())
        return std::string();
    // The long picture gives, for example, "Friday, March 1, 2024".
    return FormatDatePicture(picture.empty() ? std::string("dddd, MMMM d, yyyy") : picture, date.GetDay(),
                             date.GetMonth(), date.GetYear(), date.GetDayOfWeek());
}

std::string FormatTimeForUser(int hour, int minute, int second, const std::string& picture)
{
    // FormatTimePicture prints whatever numbers it gets, so a time out of range has to be refused
    // here.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::string();
    return FormatTimePicture(picture, hour, minute, second);
}
