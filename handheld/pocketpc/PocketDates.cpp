/*
 * Converts between OLE dates and the calendar's date and time types, with a SYSTEMTIME record as
 * the step between; the shorter overloads drop the time or supply midnight.
 */
#include "PocketDates.h"

using namespace wince;

HRESULT PocketDates::Split(DATE value, XDatum& date, XTime& time) const
{
    SYSTEMTIME record{};
    const HRESULT hr = m_app->VariantTimeToSystemTime(value, &record);
    if (FAILED(hr))
        return hr;
    date = DateOfRecord(record);
    time = TimeOfRecord(record);
    return S_OK;
}

HRESULT PocketDates::Split(DATE value, XDatum& date) const
{
    XTime ignored;
    return Split(value, date, ignored);
}

HRESULT PocketDates::Join(XDatum date, XTime time, DATE& value) const
{
    SYSTEMTIME record{};
    const HRESULT hr = DateTimeRecord(date, time, record);
    if (FAILED(hr))
        return hr;
    return m_app->SystemTimeToVariantTime(&record, &value);
}

HRESULT PocketDates::Join(XDatum date, DATE& value) const
{
    // Value 1 still counts as 00:00 but is above 0, which WriteRecurrence requires of a set time.
    XTime midnight;
    midnight.SetValue(1);
    return Join(date, midnight, value);
}
