#pragma once
// The checks that a posted browser form belongs to the object the session is editing, so that
// a stale page (one still open in a second window after another object was opened) cannot
// change the wrong object. The caller holds the state's lock exclusively.
//
// CheckTerminIds (kinds 1, 2; "TerminKalId", "TerminId"; text 23), CheckEreignisIds (5, 6;
// "EreignisKalId", "EreignisId"; 24), CheckAufgabeIds (3, 4; "AufgabeKalId", "AufgabeId"; 25):
// 1 when EditType is of the kind, EditObject is there, both parameters are present with a
// value, the first's number (ParseDecimal) equals EditKal and the second's the id of
// EditObject; nothing is written. Otherwise EditErrorText becomes the check's text and the
// result is 0.
// CheckObjectIds: the pair of EditType's family; an EditType outside 1..6 passes without
// parameters (but EditObject is needed); its text is 26.
// GetEditSerie: after CheckObjectIds, the recurrence part of EditObject for EditType 2, 4, 6;
// for another kind EditErrorText becomes text 27; null on failure.
#include "IServerRequest.h"
#include "WebSessionState.h"

class OmbraWiederkehrend;

int CheckTerminIds(WebSessionState& state, const IServerRequest& request);
int CheckEreignisIds(WebSessionState& state, const IServerRequest& request);
int CheckAufgabeIds(WebSessionState& state, const IServerRequest& request);
int CheckObjectIds(WebSessionState& state, const IServerRequest& request);
OmbraWiederkehrend* GetEditSerie(WebSessionState& state, const IServerRequest& request);
