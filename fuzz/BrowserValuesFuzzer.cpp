// Fuzz target for the values a browser sends to the worker's form actions, read without a
// session: the "ChangeDate" values, the weekday or offset after "CurrentDate", the stored
// symbol letters, and the Origin, Referer and Host headers. The input is split at its zero
// bytes into the texts.
#include "BrowserActions.h"
#include "SameOriginCheck.h"
#include "WebGenerators.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += char(data[i]);
    }
    while (parts.size() < 4)
        parts.emplace_back();

    // A date change keeps a real date of the years a page shows, or changes nothing.
    XDatum date(15, 6, 2010);
    XDatum before = date;
    bool changed = ChangeWebDate(date, parts[0].c_str());
    Check(changed || date == before);
    Check(date.IsValid() && date.GetYear() >= 1941 && date.GetYear() <= 9999);
    Check(date.GetDay() >= 1 && date.GetDay() <= XDatum::GetDaysOfMonth(date.GetMonth(), date.GetYear()));

    XDatum shown = CurrentDateModified(date, parts[1].c_str());
    (void)shown;

    // Letters read back give the mask they were written from.
    int32_t mask = SymbolMaskFromLetters(parts[2].c_str());
    Check(mask >= 0 && mask <= 31);
    Check(SymbolMaskFromLetters(SymbolLettersFromMask(mask).c_str()) == mask);

    IServerRequest request;
    request.headers.push_back(RequestField{"Host", parts[3], true});
    if (parts.size() > 4)
        request.headers.push_back(RequestField{"Origin", parts[4], true});
    if (parts.size() > 5)
        request.headers.push_back(RequestField{"Referer", parts[5], true});
    bool same = IsSameOriginRequest(request);
    if (parts.size() <= 4)
        Check(same);
    return 0;
}
