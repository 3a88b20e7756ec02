// The guarded save's routes for calendars linked to another installation (see GuardedSave.h).
#include "GuardedSave.h"

#include "SaveTexts.h"

namespace {

// Folds the linked calendars of one save into a single value, which must start at 0: with
// calendars 7 and then 9 it becomes 7, then -1, and stays -1 for each further one.
void Note(int32_t* changedExternalKal, int32_t kal)
{
    if (changedExternalKal)
        *changedExternalKal = *changedExternalKal == 0 ? kal : -1;
}

}   // namespace

// An id the engine does not know counts as not linked, so CopyFor leaves it among this
// installation's calendars.
bool GuardedSave::IsLinked(int32_t kalId) const
{
    const OmbraBenutzer* kal = m_engine.GetBenutzer(kalId);
    return kal && kal->IsLinked();
}

bool GuardedSave::TouchesLinked(const OmbraObject* previous, const OmbraObject* edited) const
{
    if (previous && previous->GetLinkedKalId() != 0)
        return true;
    // A deletion has no new calendar list, so previous alone decides its route.
    if (!edited)
        return false;
    const OmbraBenIdList& list = edited->GetIdList();
    for (int i = 0; i < list.GetCount(); ++i)
        if (IsLinked(list[i]))
            return true;
    return false;
}

// A copy of edited without references, import and edit state and id: for one linked calendar
// (onlyKal) or for this installation's calendars, each with edited's mark there.
std::unique_ptr<OmbraObject> GuardedSave::CopyFor(const OmbraObject& edited, bool linked, int32_t onlyKal) const
{
    std::unique_ptr<OmbraObject> copy = edited.GetCopy();
    copy->ClearExtRef();
    copy->ClearStatus();
    // Id 0 marks the copy as not yet stored; RouteLinked gives the local copy a real id before
    // saving it, while a linked copy goes out with 0.
    copy->SetId(0, 0);
    OmbraBenIdList& list = copy->GetIdList();
    list.ClearList();
    const OmbraBenIdList& from = edited.GetIdList();
    for (int i = 0; i < from.GetCount(); ++i) {
        const int32_t kal = from[i];
        // With linked set, everything but onlyKal is skipped; otherwise the linked calendars are
        // skipped and onlyKal plays no part.
        if (linked ? kal != onlyKal : IsLinked(kal))
            continue;
        list.AddId(kal);
        list.SetAsk(kal, from.GetAsk(kal), from.GetAskLogin(kal));
    }
    return copy;
}

// Repeats the connection's save until it is stored, refused or given up. Only a conflict answered
// with Yes leads to another attempt; a connection failure or missing rights ends after one
// question.
int GuardedSave::SaveExternal(const OmbraObject* previous, OmbraObject* edited)
{
    const OmbraObject* named = previous ? previous : edited;
    if (!named)
        return 0;
    const SaveKind& kind = SaveKindOf(named->GetKalObjectType());
    // The first calendar of the list supplies the name in the messages, so the list must hold at
    // least one. RouteLinked passes either the object from its home calendar or a copy made for
    // one calendar.
    const int32_t kalId = named->GetIdList()[0];
    const std::string name = KalName(kalId);
    for (int overwrite = 0;;) {
        const int rc = m_connection.Save(previous, edited, overwrite);
        if (rc == 1)
            return 1;
        std::string text;
        if (rc == 0) {
            text = std::string(SaveText(kind.connStart)) + name + SaveText(kind.connMiddle) +
                   m_connection.ErrorText(m_engine.GetBenutzer(kalId)).GetS() + SaveText(kind.connEnd);
            return AskOkCancel(text, kind.connCaption);
        }
        if (rc == 2) {
            text = std::string(SaveText(kind.extRightsStart)) + name + SaveText(kind.extRightsMiddle) +
                   SaveText(kind.extRightsEnd);
            return AskOkCancel(text, kind.extRightsCaption);
        }
        // Any answer other than 0, 1 and 2 counts as a conflict. Yes repeats the call with
        // overwrite 1, No gives 0 and Cancel gives -1.
        text = std::string(SaveText(kind.conflictStart)) + name + SaveText(kind.conflictMiddle) +
               SaveText(kind.conflictEnd1) + SaveText(kind.conflictEnd2);
        const int answer = m_questions.Ask(text, SaveText(kind.conflictCaption), kStyleYesNoCancel);
        if (answer == kAnswerYes) {
            overwrite = 1;
            continue;
        }
        return answer == kAnswerNo ? 0 : -1;
    }
}

int GuardedSave::RouteLinked(OmbraObject* previous, OmbraObject* edited, int32_t* changedExternalKal)
{
    bool any = false;
    // Remembers in any that at least one part was stored and returns true only for a cancellation,
    // on which the callers leave at once.
    auto part = [&any](int rc) {
        any = any || rc == 1;
        return rc == -1;
    };
    if (previous && previous->GetLinkedKalId() != 0) {
        // Route A: the object lives in a linked calendar.
        if (changedExternalKal)
            *changedExternalKal = previous->GetLinkedKalId();
        if (!edited) {
            const int rc = SaveExternal(previous, nullptr);
            return rc == -1 ? -1 : rc == 1 ? 1 : 0;
        }
        // The first calendar of previous is taken as its home: there the object is changed in
        // place, while the other linked calendars get new copies.
        const int32_t home = previous->GetIdList()[0];
        const OmbraBenIdList& list = edited->GetIdList();
        for (int i = 0; i < list.GetCount(); ++i) {
            const int32_t kal = list[i];
            if (!IsLinked(kal))
                continue;
            if (kal == home) {
                if (part(SaveExternal(previous, edited)))
                    return -1;
                continue;
            }
            if (changedExternalKal)
                *changedExternalKal = -1;
            std::unique_ptr<OmbraObject> copy = CopyFor(*edited, true, kal);
            if (part(SaveExternal(nullptr, copy.get())))
                return -1;
        }
        std::unique_ptr<OmbraObject> local = CopyFor(*edited, false);
        if (local->GetIdList().GetCount() > 0) {
            // The new id is drawn under the table lock, which is released again before Save starts
            // its own locking and sub-transaction.
            m_engine.LockTables(0);
            const int32_t id = m_engine.GetNextId(1);
            m_engine.UnLockTables();
            local->SetId(id, 0);
            // The local copy lists no linked calendar, so this nested Save cannot come back here.
            // Passing null keeps it from resetting the value already noted for the caller.
            if (part(Save(nullptr, local.get(), nullptr)))
                return -1;
        }
        // Deleting at home comes last, so a cancellation in an earlier part leaves the original
        // where it was.
        if (!edited->GetIdList().IsIdIn(home) && part(SaveExternal(previous, nullptr)))
            return -1;
        return any ? 1 : 0;
    }
    // Route B: an object of this installation (or a new one) entering linked calendars.
    std::vector<int32_t> linked;
    const OmbraBenIdList& list = edited->GetIdList();
    for (int i = 0; i < list.GetCount(); ++i)
        if (IsLinked(list[i]))
            linked.push_back(list[i]);
    // The copies are made while edited still lists the linked calendars, because CopyFor takes
    // each calendar and its mark from that list.
    for (int32_t kal : linked) {
        Note(changedExternalKal, kal);
        std::unique_ptr<OmbraObject> copy = CopyFor(*edited, true, kal);
        if (part(SaveExternal(nullptr, copy.get())))
            return -1;
    }
    // Without its linked calendars edited takes the local path in the Save below; left in, they
    // would lead back into this route.
    for (int32_t kal : linked)
        edited->GetIdList().RemoveId(kal);
    // If no local calendar remains, a previous object is deleted here, as it now lives only in
    // linked calendars; a new object needs no local save and rc stays 0.
    int rc = 0;
    if (edited->GetIdList().GetCount() > 0)
        rc = Save(previous, edited, nullptr);
    else if (previous)
        rc = Save(previous, nullptr, nullptr);
    if (rc == -1)
        return -1;
    // One stored part is enough for 1: a linked copy stored and a local save answering 0 still
    // give 1.
    return rc == 1 || any ? 1 : 0;
}
