/*
 * Tests a rights mask against the chosen sync options and collects the kinds that fall short as
 * comma-separated text, which the second function puts below the calendar's name in a warning.
 */
#include "SyncRights.h"

#include "SyncPartnerManager.h"

String MissingSyncRights(int32_t rights, int32_t options)
{
    String missing;
    auto need = [&](int32_t bits, const char* name) {
        // All the asked bits must be set: for rights 0x1 the appointment test gives 0x1 & 0x9 =
        // 0x1, not 0x9, so "Appointments" is listed.
        if ((rights & bits) == bits)
            return;
        if (missing.Length())
            missing.Add(",");
        missing.Add(name);
    };
    if (options & SyncAppointments)
        need(0x1 | 0x8, "Appointments");
    if (options & SyncEvents)
        need(0x2 | 0x10, "Events");
    if (options & SyncTasks)
        need(0x4 | 0x20, "Tasks");
    if (options & SyncPrivate) {
        if (options & SyncAppointments)
            need(0x400, "Private appointments");
        if (options & SyncEvents)
            need(0x800, "Private events");
        if (options & SyncTasks)
            need(0x1000, "Private tasks");
    }
    return missing;
}

void AddMissingRightsWarning(String& warnings, const String& calendar, const String& missing)
{
    warnings.Add("Not enough user rights on the following remote calendars for the following objects:");
    warnings.Add(calendar);
    warnings.Add("\n ");
    warnings.Add(missing);
    warnings.Add("\r\n");
}
