#pragma once
// The calendar view of an object for one calendar K, as the client interface sends it when a
// request names K ("Kal"): the summary marks take what every calendar of the list says, then
// the list is cut down to K with K's confirmation state and login. And the way back for a
// save in K's view: the full calendar lists rebuilt from the stored object S.
#include "OmbraObject.h"

void MakeCalendarView(OmbraObject& object, int32_t kalId);

// The previous copy A (as the client sent it): K with A's first entry's state, and S's login
// for K when that state is not 0 and S has K; then every other calendar of S as S has it.
void RebuildPreviousList(OmbraObject& previous, const OmbraObject& stored, int32_t kalId);
// The new copy B: K with B's first entry's state; when that state is not 0 the login is S's
// login for K when S has K and that login is not 0, else `currentLogin`; then every other
// calendar of S as S has it.
void RebuildNewList(OmbraObject& next, const OmbraObject& stored, int32_t kalId, int32_t currentLogin);
