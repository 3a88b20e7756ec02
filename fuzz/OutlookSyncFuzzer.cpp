// Fuzz target for the Outlook synchronisation's readers of what Outlook answers: the date
// texts (GetDateVariable) and the recurrence pattern's values (ReadSerie). The first byte
// chooses the reader; the rest is the answer.
//
// A date that is read must write back (OleDateText) to the text it was read from and read
// again to the same moment; a pattern that is read must give one of the calendar's kinds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EvalContextFunc.h"
#include "OmbraWiederkehrend.h"
#include "OutlookSync.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int32_t Take(const uint8_t*& p, size_t& n)
{
    int32_t v = 0;
    size_t k = n < 4 ? n : 4;
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static OutlookSync* sync = new OutlookSync(nullptr, 1);
    const uint8_t* p = data + 1;
    size_t n = size - 1;
    if (data[0] & 1) {
        sync->SetText("lastmodified", std::string(reinterpret_cast<const char*>(p), n));
        XDateTime d = sync->GetDateVariable("lastmodified");
        if (d.IsValid()) {
#ifndef _WIN32
            // (On Windows the text follows the user's locale.)
            String text = OleDateText(d, 0);
            Check(std::string(text.GetS()) == std::string(reinterpret_cast<const char*>(p), n));
            sync->SetText("lastmodified", text.GetS());
            Check(sync->GetDateVariable("lastmodified") == d);
#endif
        }
        return 0;
    }
    EvalContextFunc& c = sync->Context();
    const char* numbers[] = {"recurrencetype", "dayofweekmask", "interval",  "dayofmonth",
                             "instance",       "monthofyear",   "noenddate", "occurrences"};
    for (const char* name : numbers)
        c.SetLong(name, Take(p, n));
    size_t half = n / 2;
    sync->SetText("patternstart", std::string(reinterpret_cast<const char*>(p), half));
    sync->SetText("patternend", std::string(reinterpret_cast<const char*>(p + half), n - half));
    c.DeleteVariable("recurrencepattern");
    OmbraWiederkehrend serie;
    String message = sync->ReadSerie(&serie);
    if (message.Length() == 0) {
        Check(serie.GetTypW() >= 0 && serie.GetTypW() <= 6);
        Check(serie.GetBeginW().IsValid());
    }
    return 0;
}
