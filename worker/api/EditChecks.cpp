/*
 * Compares the ids a form posts with the object the session has open. The three checks for one
 * kind share Check, which also requires EditType to fit; CheckObjectIds picks the parameter names
 * from EditType instead, and GetEditSerie builds on it. A failure is reported through the state's
 * EditErrorText.
 */
#include "EditChecks.h"

#include "FormValues.h"
#include "OmbraObject.h"
#include "WebTexts.h"

namespace {

struct IdPair {
    const char* kalName;
    const char* idName;
};

constexpr IdPair kTerminPair{"TerminKalId", "TerminId"};
constexpr IdPair kEreignisPair{"EreignisKalId", "EreignisId"};
constexpr IdPair kAufgabePair{"AufgabeKalId", "AufgabeId"};

// Reads EditObject without a null test, so callers test it first.
bool PairMatches(const WebSessionState& state, const IServerRequest& request, const IdPair& pair)
{
    const RequestField* kal = FindParameter(request.parameters, pair.kalName);
    const RequestField* id = FindParameter(request.parameters, pair.idName);
    return kal && kal->hasValue && id && id->hasValue && ParseDecimal(kal->GetValue()) == state.EditKal &&
           ParseDecimal(id->GetValue()) == state.EditObject->GetId();
}

// Both the single and the recurring kind of a family map to one pair; null means there is no form
// to compare with.
const IdPair* PairOf(int32_t kind)
{
    switch (kind) {
    case KalObjectTermin:
    case KalObjectTerminW: return &kTerminPair;
    case KalObjectEreignis:
    case KalObjectEreignisW: return &kEreignisPair;
    case KalObjectAufgabe:
    case KalObjectAufgabeW: return &kAufgabePair;
    default: return nullptr;
    }
}

int Check(WebSessionState& state, const IServerRequest& request, int32_t single, int textId)
{
    // `single + 1` is the recurring kind of the family. The order matters: EditObject is tested
    // before PairMatches uses it. PairOf cannot give null here, as the three callers pass kinds it
    // knows.
    bool ok = (state.EditType == single || state.EditType == single + 1) && state.EditObject &&
              PairMatches(state, request, *PairOf(single));
    if (ok)
        return 1;
    state.EditErrorText = WebText(textId);
    return 0;
}

}   // namespace

int CheckTerminIds(WebSessionState& state, const IServerRequest& request)
{
    return Check(state, request, KalObjectTermin, 23);
}

int CheckEreignisIds(WebSessionState& state, const IServerRequest& request)
{
    return Check(state, request, KalObjectEreignis, 24);
}

int CheckAufgabeIds(WebSessionState& state, const IServerRequest& request)
{
    return Check(state, request, KalObjectAufgabe, 25);
}

int CheckObjectIds(WebSessionState& state, const IServerRequest& request)
{
    const IdPair* pair = PairOf(state.EditType);
    if (state.EditObject && (pair == nullptr || PairMatches(state, request, *pair)))
        return 1;
    state.EditErrorText = WebText(26);
    return 0;
}

OmbraWiederkehrend* GetEditSerie(WebSessionState& state, const IServerRequest& request)
{
    if (!CheckObjectIds(state, request))
        return nullptr;
    // Both conditions are needed: the kind must be a recurring one and the object must really
    // carry a recurrence part.
    if (!IsRecurringKalObjectType(state.EditType) || state.EditObject->GetWiederkehrend() == nullptr) {
        state.EditErrorText = WebText(27);
        return nullptr;
    }
    return state.EditObject->GetWiederkehrend();
}
