/*
 * Builds the line for an object by joining fixed text pieces with its dates and times, or hands
 * out its own text. ObjectLine first checks that the kind matches the object, and every cast after
 * that rests on this check. KalFrameText supplies the fixed pieces from a small table.
 */
#include "KalObjectLine.h"

#include "LocaleText.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"

#include <string>

namespace {

struct TextEntry {
    int id;
    const char* text;
};

// The blanks at the ends of the pieces are the only separators, as Join adds none.
const TextEntry kTexts[] = {
    {538, "Appointment on the "},
    {539, " from "},
    {540, " to "},
    {541, "Recurring appointment starting on the "},
    {542, " from "},
    {543, " to "},
    {544, "Task"},
    {545, "Event from the "},
    {546, " to the "},
    {547, "Recurring event starting on the "},
};

String Join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += part;
    return String(text.c_str());
}

// Returns a std::string of its own, so the parts given to Join do not depend on the locale call's
// result.
std::string Date(XDatum date)
{
    return LocaleDatumText(date).GetS();
}
std::string Time(XTime time)
{
    return LocaleZeitText(time).GetS();
}

// Recurring appointments and tasks are read through the plain class's GetText; the default takes
// both event kinds. Call it only with a kind already checked against the object.
String TextOf(int kind, const OmbraObject& object)
{
    switch (kind) {
    case KalObjectTermin:
    case KalObjectTerminW: return static_cast<const OmbraTermin&>(object).GetText();
    case KalObjectAufgabe:
    case KalObjectAufgabeW: return static_cast<const OmbraAufgabe&>(object).GetText();
    default: return static_cast<const OmbraEreignis&>(object).GetText();
    }
}

}   // namespace

const char* KalFrameText(int id)
{
    for (const TextEntry& entry : kTexts)
        if (entry.id == id)
            return entry.text;
    return "";
}

String ObjectLine(int kind, const OmbraObject* object, int mode)
{
    // static_cast checks nothing at run time, so an object whose type differs from kind must leave
    // here with the empty text.
    if (!object || !IsKalObjectType(kind) || object->GetKalObjectType() != kind)
        return String();
    if (mode == 1)
        return TextOf(kind, *object);
    if (mode != 0)
        return String();
    switch (kind) {
    case KalObjectTermin: {
        auto& a = static_cast<const OmbraTermin&>(*object);
        return Join({KalFrameText(538), Date(a.GetDatum()), KalFrameText(539), Time(a.GetVon()), KalFrameText(540),
                     Time(a.GetBis())});
    }
    case KalObjectTerminW: {
        auto& a = static_cast<const OmbraTerminW&>(*object);
        return Join({KalFrameText(541), Date(a.GetBeginW()), KalFrameText(542), Time(a.GetVon()), KalFrameText(543),
                     Time(a.GetBis())});
    }
    case KalObjectAufgabe:
    case KalObjectAufgabeW: return String(KalFrameText(544));
    case KalObjectEreignis: {
        auto& e = static_cast<const OmbraEreignis&>(*object);
        return Join({KalFrameText(545), Date(e.GetVon()), KalFrameText(546), Date(e.GetBis())});
    }
    // Only the recurring event is left here, since the check above lets no other kind through.
    default: return Join({KalFrameText(547), Date(static_cast<const OmbraEreignisW&>(*object).GetBeginW())});
    }
}
