#pragma once
// LocaleDatumText and LocaleZeitText: a date and a time of day as the user's locale writes
// them, for the texts that the import shows (the object summary before its warnings).
//
// On Windows: GetDateFormatA and GetTimeFormatA with the user's default locale, no flags and
// no format picture (the short date, the time with seconds), into a buffer of 399 characters.
// Elsewhere, where no Windows locale exists, the forms of the United States English locale:
// "3/1/2024" and "2:05:09 PM". A time whose hour is 24 is written as 23:59:59. No failure
// reaches the caller: what cannot be formatted gives an empty text.
#include "String.h"
#include "XDatum.h"
#include "XTime.h"

String LocaleDatumText(const XDatum& date);
String LocaleZeitText(const XTime& time);
