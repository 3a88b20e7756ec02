/*
 * Cuts an object's calendar list down to one calendar for sending, and builds full lists again
 * from the stored object when that view comes back for saving.
 */
#include "ApiCalendarView.h"

void MakeCalendarView(OmbraObject& object, int32_t kalId)
{
    // Must run before the list is cut, while the other calendars can still count. State and login
    // are likewise read before ClearList drops them.
    object.SetSummaryMarksFromList();
    OmbraBenIdList& list = object.GetIdList();
    int32_t state = list.GetAsk(kalId);
    int32_t login = list.GetAskLogin(kalId);
    list.ClearList();
    list.AddId(kalId);
    list.SetAsk(kalId, state, login);
}

namespace {

int32_t FirstState(const OmbraBenIdList& list)
{
    // An empty list counts as state 0, which leads to login 0 in both rebuilds.
    return list.GetCount() > 0 ? list.GetEntry(0).ask : 0;
}

void Rebuild(OmbraBenIdList& list, const OmbraBenIdList& stored, int32_t kalId, int32_t state, int32_t login)
{
    list.ClearList();
    list.AddId(kalId);
    list.SetAsk(kalId, state, login);
    for (int i = 0; i < stored.GetCount(); ++i) {
        const OmbraBenIdList::Entry& e = stored.GetEntry(i);
        // kalId already stands first with its new state; adding it again would bring back the
        // stored one.
        if (e.id == kalId)
            continue;
        list.AddId(e.id);
        list.SetAsk(e.id, e.ask, e.askLogin);
    }
}

}   // namespace

void RebuildPreviousList(OmbraObject& previous, const OmbraObject& stored, int32_t kalId)
{
    const OmbraBenIdList& s = stored.GetIdList();
    int32_t state = FirstState(previous.GetIdList());
    int32_t login = state != 0 && s.IsIdIn(kalId) ? s.GetAskLogin(kalId) : 0;
    Rebuild(previous.GetIdList(), s, kalId, state, login);
}

void RebuildNewList(OmbraObject& next, const OmbraObject& stored, int32_t kalId, int32_t currentLogin)
{
    const OmbraBenIdList& s = stored.GetIdList();
    int32_t state = FirstState(next.GetIdList());
    int32_t login = 0;
    if (state != 0)
        login = s.IsIdIn(kalId) && s.GetAskLogin(kalId) != 0 ? s.GetAskLogin(kalId) : currentLogin;
    Rebuild(next.GetIdList(), s, kalId, state, login);
}
