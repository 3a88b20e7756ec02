/*
 * Saves or deletes calendar objects through the engine and turns the problems it reports into
 * lines of the HotSync log. The public functions pick a family's single type and its rights
 * message, and the shared Save does the rest. The reports affect the log alone: the engine's
 * answer goes back to the caller unchanged.
 */
#include "ConduitSave.h"

#include "ConduitStrings.h"
#include "ConduitTexts.h"
#include "OmbraKalender.h"
#include "PalmSyncTypes.h"

#include <cstdio>
#include <vector>

namespace {

// The casts rest on the object's kind; a kind that is neither Termin nor Ereignis is read as an
// Aufgabe.
String TextOf(const OmbraObject& o)
{
    switch (o.GetKalObjectType()) {
    case KalObjectTermin:
    case KalObjectTerminW: return static_cast<const OmbraTermin&>(o).GetText();
    case KalObjectEreignis:
    case KalObjectEreignisW: return static_cast<const OmbraEreignis&>(o).GetText();
    default: return static_cast<const OmbraAufgabe&>(o).GetText();
    }
}

int Save(int single, int rightsText, OmbraObject* copy, OmbraObject* object, OmbraKalender& engine, int flag)
{
    // The stored copy decides the type when there is one, even if the new object recurs
    // differently. With neither there is nothing to save, and the answer is 0.
    const OmbraObject* shape = copy ? copy : object;
    if (!shape)
        return 0;
    // Relies on a recurring kind being the number after its single kind: for Termin 1 becomes 2.
    const int type = shape->IsWiederkehrend() ? single + 1 : single;
    std::vector<KalSaveProblem> report;
    int result = engine.SaveObjectWithAll(type, copy, object, 0, flag, 1, flag, report);
    bool rightsProblem = false;
    for (const auto& p : report) {
        if (p.code != KalSaveProblem::MailFailed) {
            rightsProblem = true;
            continue;
        }
        String address;
        // When the calendar is not found the address stays empty, and the line is logged without
        // it.
        if (const OmbraBenutzer* cal = engine.GetBenutzer(p.kalId))
            cal->GetEMail(p.extra, address);
        ConduitLog(IDS_MAIL_FAILED, PalmLogMessage);
        char line[600];
        // The text from the string table is the format and takes the address as its one argument;
        // the line is cut at 599 characters.
        std::snprintf(line, sizeof line, ConduitText(IDS_MAIL_FAILED_TO).c_str(), address.GetS());
        ConduitLogText(line, PalmLogMessage);
    }
    // Several rights problems in one save give a single entry. A deletion has no object, so the
    // copy supplies the text.
    if (rightsProblem) {
        ConduitLog(rightsText, PalmLogMessage);
        ConduitLogText(TextOf(object ? *object : *copy).GetS(), PalmLogMessage);
    }
    return result;
}

}   // namespace

int ConduitSaveTermin(OmbraObject* copy, OmbraObject* object, OmbraKalender& engine, int flag)
{
    return Save(KalObjectTermin, IDS_RIGHTS_APPOINTMENT, copy, object, engine, flag);
}

int ConduitSaveEreignis(OmbraObject* copy, OmbraObject* object, OmbraKalender& engine, int flag)
{
    return Save(KalObjectEreignis, IDS_RIGHTS_EVENT, copy, object, engine, flag);
}

int ConduitSaveAufgabe(OmbraObject* copy, OmbraObject* object, OmbraKalender& engine, int flag)
{
    return Save(KalObjectAufgabe, IDS_RIGHTS_TASK, copy, object, engine, flag);
}

int SaveObjectByType(int kind, OmbraObject* copy, OmbraObject* object, OmbraKalender& engine, int flag)
{
    switch (kind) {
    case KalObjectTermin:
    case KalObjectTerminW: return ConduitSaveTermin(copy, object, engine, flag);
    case KalObjectAufgabe:
    case KalObjectAufgabeW: return ConduitSaveAufgabe(copy, object, engine, flag);
    case KalObjectEreignis:
    case KalObjectEreignisW: return ConduitSaveEreignis(copy, object, engine, flag);
    default: return 0;
    }
}
