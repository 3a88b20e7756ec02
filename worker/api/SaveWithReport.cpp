/*
 * Chooses the single or the recurring kind for a calendar object, runs the engine's save and turns
 * the problems it returns into HTML lines. The three typed functions differ in the kind they hand
 * to Save, which calls KindFor, then the engine, then AppendSaveReport. SaveObjectWithReport is
 * the entry for a kind known only at run time and checks the objects against it before casting.
 * Report lines are appended to what the report already holds.
 */
#include "SaveWithReport.h"

#include "WebTexts.h"

#include <string>

namespace {

// The text ids of the codes 0..6 per family (code 0 has a second line: id + 1).
struct FamilyTexts {
    // The initializers below are positional, so the order of these fields must match them.
    int changed, noRights, needsAsk, original, removeRights, mailFailed;
};
constexpr FamilyTexts kTermin{28, 30, 32, 33, 34, 35};
constexpr FamilyTexts kEreignis{36, 38, 40, 41, 42, 43};
constexpr FamilyTexts kAufgabe{44, 46, 48, 49, 50, 51};
constexpr int kPrivateText = 344;

const FamilyTexts& TextsOf(int32_t family)
{
    // Both the single and the recurring kind are accepted; anything else falls through to the
    // appointment texts.
    if (family == KalObjectEreignis || family == KalObjectEreignisW)
        return kEreignis;
    if (family == KalObjectAufgabe || family == KalObjectAufgabeW)
        return kAufgabe;
    return kTermin;
}

void AddLine(String& report, int textId, const char* fill)
{
    std::string line = WebText(textId);
    size_t at = line.find("%s");
    // Only the first "%s" is filled. A text without one, such as 33, drops the name it is given.
    if (at != std::string::npos)
        line.replace(at, 2, fill ? fill : "");
    line += "<br>";
    report.Add(line.c_str(), 1);
}

int KindFor(int32_t single, const OmbraObject* stored, const OmbraObject* changed)
{
    // Either copy may be null, so each is tested before use. An appointment that becomes a series
    // is saved as 2 even though its stored copy is 1.
    bool recurring = (stored && stored->IsWiederkehrend()) || (changed && changed->IsWiederkehrend());
    return recurring ? single + 1 : single;
}

int Save(OmbraKalender& engine, int32_t single, OmbraObject* stored, OmbraObject* changed, String& report, int flag)
{
    std::vector<KalSaveProblem> problems;
    int kind = KindFor(single, stored, changed);
    int result = engine.SaveObjectWithAll(kind, stored, changed, flag, 1, 1, 1, problems);
    // The lines are written whatever the result is, because a successful save can report problems
    // too.
    AppendSaveReport(engine, single, problems, report);
    return result;
}

int32_t FamilyOf(int32_t kind)
{
    // Relies on each recurring kind being its single kind plus one: 6 gives 5, 5 stays 5, and an
    // unknown kind gives 0.
    return IsKalObjectType(kind) ? (IsRecurringKalObjectType(kind) ? kind - 1 : kind) : 0;
}

bool InFamily(const OmbraObject* object, int32_t family)
{
    return object == nullptr || FamilyOf(object->GetKalObjectType()) == family;
}

}   // namespace

void AppendSaveReport(OmbraKalender& engine, int32_t family, const std::vector<KalSaveProblem>& problems,
                      String& report)
{
    const FamilyTexts& texts = TextsOf(family);
    for (const KalSaveProblem& p : problems) {
        const OmbraBenutzer* calendar = engine.GetBenutzer(p.kalId);
        const char* name = calendar ? calendar->GetText().GetS() : "";
        switch (p.code) {
        case KalSaveProblem::Changed:
            AddLine(report, texts.changed, nullptr);
            AddLine(report, texts.changed + 1, nullptr);
            break;
        case KalSaveProblem::NoRights: AddLine(report, texts.noRights, name); break;
        case KalSaveProblem::NeedsAsk: AddLine(report, texts.needsAsk, name); break;
        case KalSaveProblem::NoRightsOriginal: AddLine(report, texts.original, name); break;
        case KalSaveProblem::NoRightsRemove: AddLine(report, texts.removeRights, name); break;
        case KalSaveProblem::NoPrivateRights: AddLine(report, kPrivateText, name); break;
        case KalSaveProblem::MailFailed: {
            String address;
            // For this code p.extra is the index of the address within the calendar.
            if (calendar == nullptr || !calendar->GetEMail(p.extra, address))
                address = "";
            AddLine(report, texts.mailFailed, address.GetS());
            break;
        }
        default: break;
        }
    }
}

int SaveTerminWithReport(OmbraKalender& engine, OmbraTermin* stored, OmbraTermin* changed, String& report, int flag)
{
    return Save(engine, KalObjectTermin, stored, changed, report, flag);
}

int SaveEreignisWithReport(OmbraKalender& engine, OmbraEreignis* stored, OmbraEreignis* changed, String& report,
                           int flag)
{
    return Save(engine, KalObjectEreignis, stored, changed, report, flag);
}

int SaveAufgabeWithReport(OmbraKalender& engine, OmbraAufgabe* stored, OmbraAufgabe* changed, String& report, int flag)
{
    return Save(engine, KalObjectAufgabe, stored, changed, report, flag);
}

int SaveObjectWithReport(OmbraKalender& engine, int32_t kind, OmbraObject* stored, OmbraObject* changed, String& report,
                         int flag)
{
    int32_t family = FamilyOf(kind);
    // The casts below are unchecked, so this test is what makes them valid. Null passes, since it
    // stands for a new or a deleted object.
    if (family == 0 || !InFamily(stored, family) || !InFamily(changed, family))
        return -1;
    switch (family) {
    case KalObjectTermin:
        return SaveTerminWithReport(engine, static_cast<OmbraTermin*>(stored), static_cast<OmbraTermin*>(changed),
                                    report, flag);
    case KalObjectEreignis:
        return SaveEreignisWithReport(engine, static_cast<OmbraEreignis*>(stored), static_cast<OmbraEreignis*>(changed),
                                      report, flag);
    // After the check above only the task family is left here.
    default:
        return SaveAufgabeWithReport(engine, static_cast<OmbraAufgabe*>(stored), static_cast<OmbraAufgabe*>(changed),
                                     report, flag);
    }
}
