// Fuzz target for the stored last run of the reminders (a setting of the shared database that
// any client writes). A value that is taken is written back to the same twelve digits; a value
// that is refused leaves the moment it was to fill untouched.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "KalReminderRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    XDatum date(3, 4, 2005);
    XTime time(6, 7, 8, 9);
    if (!ParseLastRun(text, date, time)) {
        if (!(date == XDatum(3, 4, 2005)) || !(time == XTime(6, 7, 8, 9)))
            std::abort();
        return 0;
    }
    if (!date.IsValid() || !time.IsValid() || FormatLastRun(date, time) != text)
        std::abort();
    return 0;
}
