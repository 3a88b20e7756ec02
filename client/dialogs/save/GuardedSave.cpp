// The guarded save's check cycle (see GuardedSave.h).
#include "GuardedSave.h"

#include "ChangeListText.h"
#include "DataBase.h"
#include "KalChangeMask.h"
#include "KalObjectDb.h"
#include "LocaleText.h"
#include "SaveTexts.h"
#include "TransManager.h"

namespace {

constexpr int32_t kImported = 1;   // bit 0 of the import status
// Stands in for the comparison when an object is deleted: bits 0 to 30 without bit 9.
constexpr int32_t kDeleteMask = 0x7FFFFDFF;
constexpr int kStoreFailedText = 3101;

// 0 means the sub-transaction is open; from then on each path has to close it once, by EndSub or
// by an abort.
int BeginChanging()
{
    return DataBase::beginsubtransaction(0, 0);
}
void EndSub()
{
    DataBase::endsubtransaction(nullptr, 0);
}

std::string Text(int id)
{
    return SaveText(id);
}

// edited takes previous's content again: the copy of the objects' own class (CopyFrom is not
// virtual).
void ResetTo(OmbraObject& to, const OmbraObject& from)
{
    // Objects of different types share only the base class, so only its content is copied; a cast
    // to the other's class would be invalid.
    if (to.GetKalObjectType() != from.GetKalObjectType())
        return to.CopyFrom(from);
    switch (to.GetKalObjectType()) {
    case KalObjectTermin: return static_cast<OmbraTermin&>(to).CopyFrom(static_cast<const OmbraTermin&>(from));
    case KalObjectTerminW: return static_cast<OmbraTerminW&>(to).CopyFrom(static_cast<const OmbraTerminW&>(from));
    case KalObjectEreignis: return static_cast<OmbraEreignis&>(to).CopyFrom(static_cast<const OmbraEreignis&>(from));
    case KalObjectEreignisW: return static_cast<OmbraEreignisW&>(to).CopyFrom(static_cast<const OmbraEreignisW&>(from));
    case KalObjectAufgabe: return static_cast<OmbraAufgabe&>(to).CopyFrom(static_cast<const OmbraAufgabe&>(from));
    case KalObjectAufgabeW: return static_cast<OmbraAufgabeW&>(to).CopyFrom(static_cast<const OmbraAufgabeW&>(from));
    default: return to.CopyFrom(from);
    }
}

}   // namespace

std::string GuardedSave::KalName(int32_t kalId) const
{
    const OmbraBenutzer* kal = m_engine.GetBenutzer(kalId);
    // A calendar the engine does not know is named by its number, so a message still tells which
    // one is meant.
    return kal ? kal->GetText().GetS() : std::to_string(kalId);
}

std::string GuardedSave::DateText(XDatum date) const
{
    return LocaleDatumText(date).GetS();
}
std::string GuardedSave::TimeText(XTime time) const
{
    return LocaleZeitText(time).GetS();
}

// Neither answer is 1, the result of a completed save, so callers can return it directly to stop.
int GuardedSave::AskOkCancel(const std::string& text, int captionId)
{
    return m_questions.Ask(text, Text(captionId), kStyleOkCancel) == kAnswerOk ? 0 : -1;
}

// Returns 1 with a sub-transaction open, which the caller must close, and 0 with none open, either
// because none could be started or because the user did not answer Yes.
int GuardedSave::CheckChanged(const OmbraObject& object)
{
    const SaveKind& kind = SaveKindOf(object.GetKalObjectType());
    if (BeginChanging() != 0)
        return 0;
    const int32_t mask = m_engine.ObjectChanged(&object);
    if (mask == 0)
        return 1;
    // Closed before the question, so that no sub-transaction stays open while the user thinks it
    // over.
    EndSub();
    String question(SaveText(kind.changedStart));
    ChangeListText(question, mask);
    question.Add(SaveText(kind.changedAdvice));
    question.Add(SaveText(kind.changedEnd));
    m_questions.SuspendRefresh();
    const int answer = m_questions.Ask(question.GetS(), Text(kind.changedCaption), kStyleYesNoCancel);
    m_questions.ResumeRefresh();
    if (answer != kAnswerYes)
        return 0;
    // After Yes a new sub-transaction takes the place of the closed one. The object is not
    // compared again here; RunRound loads the stored state next.
    if (BeginChanging() != 0)
        return 0;
    m_engine.LockTables(0);
    m_engine.UnLockTables();
    return 1;
}

// A null previous means a new object, a null edited a deletion. The result is 1 only when the
// change was stored.
int GuardedSave::Save(OmbraObject* previous, OmbraObject* edited, int32_t* changedExternalKal)
{
    if (changedExternalKal)
        *changedExternalKal = 0;
    // Leaves before SuspendRefresh, so the suspend and resume calls stay paired.
    if (!previous && !edited)
        return 0;
    m_questions.SuspendRefresh();
    int result;
    if (TouchesLinked(previous, edited)) {
        result = RouteLinked(previous, edited, changedExternalKal);
    } else {
        const SaveKind& kind = SaveKindOf((edited ? edited : previous)->GetKalObjectType());
        result = SaveLocal(kind, previous, edited);
        // An attempt may already have changed edited: the import bit cleared, calendars left out,
        // marks set. A save that did not happen takes this back. A new object has no earlier
        // content to return to.
        if (result != 1 && previous && edited)
            ResetTo(*edited, *previous);
    }
    m_questions.ResumeRefresh();
    return result;
}

int GuardedSave::SaveLocal(const SaveKind& kind, OmbraObject* previous, OmbraObject* edited)
{
    // Asked once, ahead of the loop, so further rounds do not repeat the question.
    if (previous && (previous->GetStatusImport() & kImported)) {
        const std::string caption = kind.importCaption ? kind.importCaption : Text(kind.importCaptionId);
        const int answer = m_questions.Ask(Text(kind.importText), caption, kStyleYesNo);
        if (edited)
            edited->SetStatusImport(edited->GetStatusImport() & ~kImported);
        if (answer != kAnswerYes)
            return -1;
    }
    // The copy lives across the rounds. It starts as the caller's known state for the first
    // comparison; each round then loads the database state into it, so the next one asks only
    // about changes made since.
    std::unique_ptr<OmbraObject> stored = (previous ? previous : edited)->GetCopy();
    for (;;) {
        bool again = false;
        const int result = RunRound(kind, previous, edited, stored, again);
        if (!again)
            return result;
    }
}

// One round of the check cycle: a result, or again set for one more round.
int GuardedSave::RunRound(const SaveKind& kind, OmbraObject* previous, OmbraObject* edited,
                          std::unique_ptr<OmbraObject>& stored, bool& again)
{
    again = false;
    if (previous) {
        if (CheckChanged(*stored) == 0)
            return -1;
    } else {
        if (BeginChanging() != 0)
            return -1;
        m_engine.LockTables(0);
        m_engine.UnLockTables();
    }
    // The stored copy as it stands now (a new object: no row, no calendars).
    const OmbraObject& reference = edited ? *edited : *previous;
    // For a new object the copy was taken from edited and still has its calendars. Without
    // clearing them they would pass as kept instead of being tested as new.
    if (stored->Load(m_engine.GetFileSet(), reference.GetId()) == 0)
        KalObjectDb::AlignInstance(*stored, reference);
    else
        stored->GetIdList().ClearList();
    // A change of state alone gives a mask of 0 here, which KeptAccepted lets through without the
    // change right as long as the calendar's mark is the same.
    const int32_t mask = edited ? (stored->Compare(*edited) & ~KalChangeState) : kDeleteMask;

    const int privateResult = PrivateRights(*stored, edited);
    if (privateResult != 1)
        return privateResult;   // its sub-transaction already ended

    bool keptOrAdded = false, removed = false;
    int32_t removedKal = 0;
    const OmbraLogin* login = m_engine.GetAktLogin();
    // An administrator skips the calendar tests, though not the private rights above. Without a
    // login they are made.
    if (!login || !login->GetAdmin()) {
        if (edited) {
            const OmbraBenIdList& list = edited->GetIdList();
            // Stops at the first refusal, as this pass only finds out whether one exists; Resolve
            // goes through the list again and asks.
            for (int i = 0; i < list.GetCount() && !keptOrAdded; ++i) {
                const int32_t kal = list[i];
                if (stored->GetIdList().IsIdIn(kal))
                    keptOrAdded = !KeptAccepted(kind, kal, *stored, *edited, mask);
                else
                    keptOrAdded = !NewAccepted(kind, kal, *edited);
                if (!keptOrAdded && !stored->GetIdList().IsIdIn(kal))
                    keptOrAdded = ViewRefused(kind, kal, *stored);
            }
        }
        // In a deletion each stored calendar counts as removed. The loop does not stop early, so
        // the last refused one is named: with 3, 5 and 8 stored and only 5 kept, refusals for 3
        // and 8 report 8.
        const OmbraBenIdList& before = stored->GetIdList();
        for (int i = 0; i < before.GetCount(); ++i) {
            const int32_t kal = before[i];
            if (edited && edited->GetIdList().IsIdIn(kal))
                continue;
            if (!RemovedAccepted(kind, kal, *stored)) {
                removed = true;
                removedKal = kal;
            }
        }
    }

    if (!keptOrAdded && !removed) {
        const int rc = edited ? m_engine.SaveObject(edited) : m_engine.DeleteObject(previous);
        if (rc != 0) {
            // Aborted, not ended, so that a partly written object is not kept.
            DataBase::TM->abortsubtransaction();
            m_questions.Ask(Text(kStoreFailedText), Text(kind.mailCaption), kStyleReport);
            return -1;
        }
        EndSub();
        std::vector<KalSaveProblem> failures;
        // Runs after the object is stored and the sub-transaction closed. Failures are only
        // reported; the result stays 1.
        m_engine.DistObject(kind.family, previous, edited, mask, nullptr, failures);
        ReportMailFailures(kind, failures);
        // The casts rely on overlapCheck being set only for kinds whose objects are OmbraTermin. A
        // null previous stays null.
        if (edited && kind.overlapCheck)
            OverlapCheck(static_cast<const OmbraTermin&>(*edited), static_cast<const OmbraTermin*>(previous));
        return 1;
    }
    // Closed before any question is asked; a further round opens its own.
    EndSub();
    // keptOrAdded is set only in the branch with an edited object, so edited is not null here.
    if (keptOrAdded) {
        bool changed = false;
        const int stop = Resolve(kind, *stored, *edited, mask, changed);
        if (stop != 1)
            return stop;
        // The user left out the last calendar, so nothing remains to be stored.
        if (edited->GetIdList().GetCount() == 0)
            return 0;
        if (!changed && !removed)
            return -1;   // the same refusal would come again
    }
    if (edited && edited->GetIdList().GetCount() == 0)
        return 0;
    // Unlike a new calendar, a refused removal has no remedy to offer: it is reported and the save
    // ends.
    if (removed)
        return AskOkCancel(FormatSaveText(kind.removedText, {KalName(removedKal)}), kind.removedCaption);
    // Resolve changed edited, and the database may have changed during the questions, so the
    // checks start over.
    again = true;
    return 0;
}

// The four private-rights tests; 1 passed (the sub-transaction still open), else the answer.
int GuardedSave::PrivateRights(const OmbraObject& stored, const OmbraObject* edited)
{
    int32_t kal = 0;
    bool refused = false;
    // Taking the private mark off, or deleting a private object, needs the private right in all
    // its stored calendars; setting the mark needs it in all calendars of edited. An object that
    // stays private needs it in just one calendar of each list. The first refusal skips the later
    // tests, so kal keeps the calendar to be named.
    if (stored.GetPrivate() && (!edited || !edited->GetPrivate()))
        refused = !m_engine.HasPrivateRightsInAll(&stored, &kal);
    if (!refused && !stored.GetPrivate() && edited && edited->GetPrivate())
        refused = !m_engine.HasPrivateRightsInAll(edited, &kal);
    if (!refused && stored.GetPrivate())
        refused = !m_engine.HasPrivateRightsAny(&stored, &kal);
    if (!refused && stored.GetPrivate() && edited)
        refused = !m_engine.HasPrivateRightsAny(edited, &kal);
    if (!refused)
        return 1;
    // The caller returns this result at once, so the sub-transaction must be closed here.
    EndSub();
    return AskOkCancel(FormatSaveText(645, {KalName(kal)}), 139);
}

bool GuardedSave::KeptAccepted(const SaveKind& kind, int32_t kal, const OmbraObject& stored, const OmbraObject& edited,
                               int32_t mask) const
{
    if (m_engine.GetKalRecht(kal) & kind.changeRight)
        return true;
    const OmbraLogin* login = m_engine.GetAktLogin();
    const int32_t me = login ? login->GetId() : 0;
    const OmbraBenIdList& before = stored.GetIdList();
    const OmbraBenIdList& after = edited.GetIdList();
    const int32_t was = before.GetAsk(kal), now = after.GetAsk(kal);
    // me is 0 without a login; the test keeps a mark whose login is also 0 from passing as the
    // user's own.
    const bool own = me != 0 && before.GetAskLogin(kal) == me;
    // The login's own mark of 1 or 3 allows any change to the object while the mark stays as it
    // is.
    if (own && (was == 1 || was == 3) && now == was)
        return true;
    // An own mark of 2 may go to 0 or 1; a step from 2 to 3 falls through to the last rule.
    if (own && was == 2 && (now == 0 || now == 1))
        return true;
    // Without the change right or an own mark, the calendar accepts only a save that changes
    // nothing but the calendar list and leaves this calendar's mark and its login alone.
    return (mask & ~KalChangeCalendars) == 0 && was == now && before.GetAskLogin(kal) == after.GetAskLogin(kal);
}

bool GuardedSave::NewAccepted(const SaveKind& kind, int32_t kal, const OmbraObject& edited) const
{
    const int32_t rights = m_engine.GetKalRecht(kal);
    if (rights & kind.changeRight)
        return true;
    // The mark right suffices only if the calendar is entered with a mark, which Resolve can add
    // on the user's answer.
    return (rights & kind.markRight) && edited.GetIdList().GetAsk(kal) != 0;
}

// Appointments entering a calendar: the login must see them in one of the stored calendars.
bool GuardedSave::ViewRefused(const SaveKind& kind, int32_t kal, const OmbraObject& stored) const
{
    const OmbraBenIdList& before = stored.GetIdList();
    // An object without stored calendars, such as a new one, has nothing the login would need to
    // see first.
    if (!kind.viewCheck || before.IsIdIn(kal) || before.GetCount() == 0)
        return false;
    for (int i = 0; i < before.GetCount(); ++i)
        if (m_engine.GetKalRecht(before[i]) & KalRechtViewTermin)
            return false;
    return true;
}

bool GuardedSave::RemovedAccepted(const SaveKind& kind, int32_t kal, const OmbraObject& stored) const
{
    if (m_engine.GetKalRecht(kal) & kind.changeRight)
        return true;
    const OmbraLogin* login = m_engine.GetAktLogin();
    const OmbraBenIdList& before = stored.GetIdList();
    // A login without the change right may still take the object out of a calendar where it set
    // the mark itself.
    return login && before.GetAsk(kal) != 0 && before.GetAskLogin(kal) == login->GetId();
}

// The resolution pass: 1 when it did not stop (changed tells whether edited changed), else
// the stopping answer's result.
int GuardedSave::Resolve(const SaveKind& kind, const OmbraObject& stored, OmbraObject& edited, int32_t mask,
                         bool& changed)
{
    OmbraBenIdList& list = edited.GetIdList();
    const OmbraLogin* login = m_engine.GetAktLogin();
    for (int i = 0; i < list.GetCount();) {
        const int32_t kal = list[i];
        bool removedHere = false;
        if (stored.GetIdList().IsIdIn(kal)) {
            // A refused change in a calendar that stays cannot be settled by a choice, so the pass
            // stops here.
            if (!KeptAccepted(kind, kal, stored, edited, mask))
                return AskOkCancel(FormatSaveText(kind.rightsText, {KalName(kal)}), kind.rightsCaption);
        } else if (!NewAccepted(kind, kal, edited)) {
            // The mark is offered only where the login has the right to set one.
            const int offerMark = (m_engine.GetKalRecht(kal) & kind.markRight) ? 1 : 0;
            const int text = offerMark ? kind.noRightsMarkText : kind.noRightsText;
            const int answer = m_questions.AskNoRights(FormatSaveText(text, {KalName(kal)}), offerMark);
            if (answer == kNoRightsCancel)
                return -1;
            if (answer == kNoRightsLeaveOut) {
                // The next calendar moves into place i, so i must not advance: taking 7 out of 4,
                // 7, 9 leaves 9 at index 1.
                list.RemoveId(kal);
                removedHere = changed = true;
            } else if (answer == kNoRightsWithMark && offerMark) {
                // With the mark at 1, NewAccepted passes this calendar in the next round through
                // the mark right.
                list.SetAsk(kal, 1, login ? login->GetId() : 0);
                changed = true;
            }
        }
        if (ViewRefused(kind, kal, stored))
            return AskOkCancel(Text(kind.viewText), kind.viewCaption);
        if (!removedHere)
            ++i;
    }
    return 1;
}

void GuardedSave::ReportMailFailures(const SaveKind& kind, const std::vector<KalSaveProblem>& failures)
{
    for (const KalSaveProblem& failure : failures) {
        // Stays empty when the engine does not know the calendar; the failure is reported all the
        // same.
        String address;
        if (const OmbraBenutzer* kal = m_engine.GetBenutzer(failure.kalId))
            kal->GetEMail(failure.extra, address);
        m_questions.Ask(FormatSaveText(kind.mailText, {address.GetS()}), Text(kind.mailCaption), kStyleReport);
    }
}
