/*
 * Picks the calendars without a link out of the engine's list, finds an id's position among them,
 * and builds the reminder setting keys.
 */
#include "LocalCalendars.h"

#include "OmbraBenutzer.h"
#include "OmbraKalender.h"

// The pointers still belong to the engine's list.
std::vector<OmbraBenutzer*> LocalCalendars(const OmbraKalender& engine)
{
    std::vector<OmbraBenutzer*> list;
    for (OmbraBenutzer* kal = engine.GetBenutzer(); kal; kal = kal->GetNext())
        if (!kal->IsLinked())
            list.push_back(kal);
    return list;
}

int LocalCalendarIndex(const OmbraKalender& engine, int32_t id)
{
    const std::vector<OmbraBenutzer*> list = LocalCalendars(engine);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->GetId() == id)
            return int(i);
    return -1;
}

// The first key takes Text(), the others AlarmText().
ReminderKeys ReminderSettingKeys(const KalSettingEnding& ending)
{
    return {ending.Text(), "PlatzAlarmEMail" + ending.AlarmText(), "PlatzAlarmErledigt" + ending.AlarmText()};
}
