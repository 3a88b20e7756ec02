/*
 * Turns dates and times into text by walking a picture from left to right: a run of one letter is
 * one token, and its length picks the form. A DateTimeTexts object fixes its two pictures when it
 * is built, and the seconds are cut from the locale's time format at that point. Its methods pass
 * the pictures to FormatDateForUser and FormatTimeForUser, which belong to the platform. The
 * picture functions here do the same work without a system locale.
 */
#include "DateTimeTexts.h"

#include <cstdio>

namespace {

// Index 0 is Monday, so the day of the week passed in must count from Monday.
const char* const kDayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Needs i inside the text. The result is at least 1, so the callers' loops move on with every
// token.
size_t RunLength(const std::string& s, size_t i)
{
    size_t n = 1;
    while (i + n < s.size() && s[i + n] == s[i])
        ++n;
    return n;
}

// The width is a minimum filled with zeros: 7 with width 2 gives "07", while 12 with width 1 stays
// "12".
std::string Number(int value, int width)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

// Copies a quoted text starting at the quote; moves i behind it.
void CopyQuoted(const std::string& picture, size_t& i, std::string& out)
{
    ++i;
    while (i < picture.size()) {
        if (picture[i] == '\'') {
            // A doubled quote inside the quoted text stands for one quote and does not end it:
            // 'o''clock' gives o'clock. Without a closing quote the copy runs to the end of the
            // picture.
            if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            ++i;
            return;
        }
        out += picture[i++];
    }
}

}   // namespace

std::string TimePictureWithoutSeconds(const std::string& format, const std::string& separator)
{
    size_t at = format.find("ss");
    size_t length = 2;
    if (at == std::string::npos) {
        at = format.find('s');
        length = 1;
    }
    if (at == std::string::npos)
        return format;
    // Afterwards the index points at what followed the seconds. With "h:mm:ss tt" it is 5 and the
    // picture is "h:mm: tt"; the separator at 4 is then erased, leaving "h:mm tt".
    std::string picture = format.substr(0, at) + format.substr(at + length);
    if (!separator.empty()) {
        if (at >= separator.size() && picture.compare(at - separator.size(), separator.size(), separator) == 0) {
            picture.erase(at - separator.size(), separator.size());
        } else if (picture.compare(at, separator.size(), separator) == 0) {
            // Reached when no separator stands in front, as with leading seconds: "ss:mm" becomes
            // ":mm" and then "mm".
            picture.erase(at, separator.size());
        }
    }
    return picture;
}

std::string FormatDatePicture(const std::string& picture, int day, int month, int year, int dayOfWeek)
{
    // The month check also guards the index into kMonthNames. The day is not compared with the
    // month's length, so day 31 passes in every month.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::string();
    std::string out;
    size_t i = 0;
    while (i < picture.size()) {
        char c = picture[i];
        if (c == '\'') {
            if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                out += '\'';
                i += 2;
            } else {
                CopyQuoted(picture, i, out);
            }
            continue;
        }
        size_t n = RunLength(picture, i);
        switch (c) {
        case 'd':
            // One or two letters give the number, three the first three letters of the name, more
            // the full name. A day of the week outside 0 to 6 adds no name.
            if (n == 1)
                out += Number(day, 1);
            else if (n == 2)
                out += Number(day, 2);
            else if (dayOfWeek >= 0 && dayOfWeek < 7)
                out += n == 3 ? std::string(kDayNames[dayOfWeek], 3) : std::string(kDayNames[dayOfWeek]);
            break;
        case 'M':
            if (n == 1)
                out += Number(month, 1);
            else if (n == 2)
                out += Number(month, 2);
            else
                out += n == 3 ? std::string(kMonthNames[month - 1], 3) : std::string(kMonthNames[month - 1]);
            break;
        case 'y':
            // 2005 gives "5" for y, "05" for yy and "2005" for three letters or more.
            if (n == 1)
                out += Number(year % 100, 1);
            else if (n == 2)
                out += Number(year % 100, 2);
            else
                out += Number(year, 4);
            break;
        case 'g': out += "A.D."; break;
        // Separators, blanks and unknown letters are copied with the whole run.
        default: out.append(n, c); break;
        }
        i += n;
    }
    return out;
}

// Checks no ranges: an hour of 24 would be printed as 24 with H, so callers must pass a valid
// time.
std::string FormatTimePicture(const std::string& picture, int hour, int minute, int second)
{
    std::string out;
    size_t i = 0;
    while (i < picture.size()) {
        char c = picture[i];
        if (c == '\'') {
            if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                out += '\'';
                i += 2;
            } else {
                CopyQuoted(picture, i, out);
            }
            continue;
        }
        size_t n = RunLength(picture, i);
        int width = n >= 2 ? 2 : 1;
        switch (c) {
        case 'h': {
            // On the 12-hour clock, 0 and 12 both show as 12, and 13 shows as 1.
            int h12 = hour % 12;
            out += Number(h12 == 0 ? 12 : h12, width);
            break;
        }
        case 'H': out += Number(hour, width); break;
        case 'm': out += Number(minute, width); break;
        case 's': out += Number(second, width); break;
        case 't': out += n == 1 ? (hour < 12 ? "A" : "P") : (hour < 12 ? "AM" : "PM"); break;
        default: out.append(n, c); break;
        }
        i += n;
    }
    return out;
}

DateTimeTexts::DateTimeTexts()
    : m_shortDate(LocaleShortDatePicture()),
      m_time(TimePictureWithoutSeconds(LocaleTimeFormat(), LocaleTimeSeparator()))
{
    // A locale that answers nothing still gets readable texts.
    if (m_shortDate.empty())
        m_shortDate = "dd.MM.yyyy";
    if (m_time.empty())
        m_time = "HH:mm";
}

DateTimeTexts::DateTimeTexts(const std::string& shortDatePicture, const std::string& timePicture)
    : m_shortDate(shortDatePicture), m_time(timePicture)
{
}

String DateTimeTexts::GetDatumText(const XDatum& date) const
{
    // An empty short-date picture, possible through the two-argument constructor, selects the long
    // date.
    std::string text = FormatDateForUser(date, m_shortDate);
    return String(text.c_str());
}

String DateTimeTexts::GetZeitText(const XTime& time) const
{
    XTime copy = time;
    // FormatTimeForUser takes hours 0 to 23 and would give an empty text for 24.
    if (copy.GetHour() == 24)
        copy.Set(23, 59, 59, 99);
    int hour = 0, minute = 0, second = 0, ms = 0;
    copy.Get(&hour, &minute, &second, &ms);
    std::string text = FormatTimeForUser(hour, minute, second, m_time);
    return String(text.c_str());
}

String GetLongDatumText(const XDatum& date)
{
    std::string text = FormatDateForUser(date, std::string());
    return String(text.c_str());
}
