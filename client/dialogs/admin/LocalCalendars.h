#pragma once
// The calendars of this installation (no server name) of an engine's list, in list order, as
// the working-time, reminder-calendar and selection dialogs count them; and the three settings
// keys of the reminder calendar. Portable.
#include <cstdint>
#include <string>
#include <vector>

#include "KalWindowSettings.h"

class OmbraBenutzer;
class OmbraKalender;

std::vector<OmbraBenutzer*> LocalCalendars(const OmbraKalender& engine);
// The position of the calendar among them, -1 when it is not one of them.
int LocalCalendarIndex(const OmbraKalender& engine, int32_t id);

// The reminder calendar's keys: the watched calendar ("User12" / "Platz5"), the mail flag
// ("PlatzAlarmEMailUser12" / "PlatzAlarmEMail5") and the completed flag ("PlatzAlarmErledigt...").
struct ReminderKeys {
    std::string kal, mail, done;
};
ReminderKeys ReminderSettingKeys(const KalSettingEnding& ending);
