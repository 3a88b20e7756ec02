#pragma once
// PocketDates: OLE dates of Pocket Outlook to and from XDatum and XTime, through the
// application object's own conversions (VariantTimeToSystemTime, SystemTimeToVariantTime).
#include "PocketMappingRules.h"
#include "PocketOutlook.h"

class PocketDates {
public:
    explicit PocketDates(wince::IPoomApplication* app) : m_app(app) {}

    // The date and time of day of an OLE date; on failure the conversion's result, the
    // outputs untouched.
    wince::HRESULT Split(wince::DATE value, XDatum& date, XTime& time) const;
    wince::HRESULT Split(wince::DATE value, XDatum& date) const;
    // The OLE date of a date at a time of day (DateTimeRecord's rules).
    wince::HRESULT Join(XDatum date, XTime time, wince::DATE& value) const;
    // The date at 00:00.
    wince::HRESULT Join(XDatum date, wince::DATE& value) const;

private:
    wince::IPoomApplication* m_app;
};
