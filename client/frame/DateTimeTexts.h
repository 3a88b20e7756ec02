#pragma once
// Dates and times as the client shows them to users. Portable.
//
// A calendar window keeps two pictures taken from the user's locale when it is built: the
// short-date picture and the time picture, which is the locale's time format without its
// seconds. Times are shown without seconds and the end of a day (hour 24) as 23:59. The long
// date follows the locale's long format and needs no window. A date or time that the
// formatting refuses (no date) gives the empty text.
//
// Pictures use the Windows picture letters: d dd ddd dddd, M MM MMM MMMM, y yy yyyy, g gg for
// dates; h hh H HH m mm s ss t tt for times; text in single quotes ('' is a quote) is copied.
// In the Windows build the texts come from the system's locale functions; elsewhere from
// FormatDatePicture and FormatTimePicture with English names and the pictures of the "en-US"
// locale.
#include "String.h"
#include "XDatum.h"
#include "XTime.h"

#include <string>

// The locale's time format without its seconds token ("ss", else "s") and the time separator
// next to it: "HH:mm:ss" gives "HH:mm", "h:mm:ss tt" gives "h:mm tt"; a format without
// seconds stays as it is.
std::string TimePictureWithoutSeconds(const std::string& format, const std::string& separator);

// Formats with a picture as described above (English day and month names). Empty for a
// month outside 1..12 or a day outside 1..31.
std::string FormatDatePicture(const std::string& picture, int day, int month, int year, int dayOfWeek);
std::string FormatTimePicture(const std::string& picture, int hour, int minute, int second);

class DateTimeTexts {
public:
    // Pictures from the user's locale.
    DateTimeTexts();
    // Given pictures (tests, or a window that keeps its own).
    DateTimeTexts(const std::string& shortDatePicture, const std::string& timePicture);

    String GetDatumText(const XDatum& date) const;
    String GetZeitText(const XTime& time) const;

    const std::string& GetShortDatePicture() const { return m_shortDate; }
    const std::string& GetTimePicture() const { return m_time; }

    // The user's locale, read now.
    static std::string LocaleShortDatePicture();
    static std::string LocaleTimeFormat();
    static std::string LocaleTimeSeparator();

private:
    std::string m_shortDate;
    std::string m_time;
};

// The date in the locale's long date format.
String GetLongDatumText(const XDatum& date);

// The platform's formatting (DateTimeTexts_win32.cpp, DateTimeTexts_posix.cpp). Empty when
// refused.
std::string FormatDateForUser(const XDatum& date, const std::string& picture);   // picture "" = long date
std::string FormatTimeForUser(int hour, int minute, int second, const std::string& picture);
