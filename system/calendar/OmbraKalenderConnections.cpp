// OmbraKalender: calendars of other installations (the rules are in OmbraKalender.h).
#include "OmbraKalender.h"

int OmbraKalender::GetConnectionErrorCode(const OmbraBenutzer* cal) const
{
    return cal && cal->IsLinked() ? KalConnectionUnavailable : 0;
}

String OmbraKalender::GetConnectionErrorString(const OmbraBenutzer* cal) const
{
    if (!GetConnectionErrorCode(cal))
        return String();
    std::string text = "No connection to the calendar's installation " + std::string(cal->GetServerName().GetS());
    return String(text.c_str());
}

int OmbraKalender::ConnectionSaveTermin(const OmbraTermin*, OmbraTermin*, int)
{
    return 0;
}

int OmbraKalender::ConnectionSaveEreignis(const OmbraEreignis*, OmbraEreignis*, int)
{
    return 0;
}

int OmbraKalender::ConnectionSaveAufgabe(const OmbraAufgabe*, OmbraAufgabe*, int)
{
    return 0;
}

std::unique_ptr<OmbraObject> OmbraKalender::ConnectionGetExternalObject(int32_t, const OmbraBenutzer*, int32_t* kind)
{
    if (kind)
        *kind = 0;
    return nullptr;
}

String OmbraKalender::ConnectionGetExternalUniqueId(const OmbraBenutzer* cal)
{
    if (!cal || cal->IsLinked())
        return String();
    return GetKalUniqueId();
}

int32_t OmbraKalender::ConnectionGetExternalKalId(const OmbraBenutzer* cal)
{
    if (!cal || cal->IsLinked())
        return 0;
    return cal->GetId();
}
