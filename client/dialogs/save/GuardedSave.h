#pragma once
// GuardedSave: the one way the desktop client stores, changes or deletes an appointment, an
// event or a task. Portable: the calendar engine is real, the questions go to a SaveQuestions
// (the calendar window's message boxes and dialog 139), and calendars linked to another
// installation are reached through a KalConnection.
//
// Save(previous, edited, changedExternalKal): previous is the object as the caller loaded it
// (null for a new object), edited the object to store (null deletes previous). In order:
//   1. changedExternalKal gets 0; the window's refresh is suspended until the save returns.
//   2. An object that was or is to be in a linked calendar goes the linked routes (below).
//   3. previous imported from another program (import status bit 0): the warning (Yes/No); No
//      ends with -1 before any database work. edited loses the import bit either way.
//   4. The check cycle, each round in a fresh changing sub-transaction: the changed check
//      (CheckChanged; a new object takes the table lock once instead), the stored copy read
//      again by id (none: a copy without calendars), the change mask (Compare without the
//      state bit; 0x7FFFFDFF for a deletion), the four private-rights tests (string 645,
//      OK 0 / Cancel -1), then, unless the login is an administrator, the rights pass over
//      edited's calendars and the removed-calendar pass over the stored calendars edited no
//      longer lists. Nothing refused: store or delete, end the sub-transaction, one message
//      per mail that could not be queued, the overlap check (appointments); result 1.
//      Refused: end the sub-transaction, then the resolution pass (a kept calendar refused:
//      OK 0 / Cancel -1; a new calendar: dialog 139, whose answers drop the calendar, enter
//      it with an open confirmation mark of this login, or cancel; appointments: no view
//      right in the stored calendars, string 156), then: no calendar left 0; a removed
//      calendar refused: string 158, OK 0 / Cancel -1; else the next round.
//   5. A result other than 1 with both objects given: edited takes previous's content again.
// Every question is asked while no sub-transaction is open. Results: 1 stored or deleted (a
// linked route: at least one part stored), 0 nothing stored and the user chose to go on, -1
// cancelled. changedExternalKal is set only by the linked routes: the one linked calendar
// whose data changed, or -1 for several.
//
// Beyond the rules above, this save
//   - ends a round in which the resolution pass neither stopped nor changed edited as
//     cancelled (-1): the next round would refuse the same way for ever;
//   - reports a failure of the store itself (a message, "The changes could not be stored!"),
//     drops what the round wrote and answers -1, never 1.
//
// CheckChanged(object): 1 when nobody changed the stored object since object was loaded, or
// when the user answers Yes to overwrite it: one changing sub-transaction is then open and
// belongs to the caller. 0 (No or Cancel): none is open.
//
// Linked routes (object of a linked calendar, or edited listing one): each linked calendar
// gets its own copy through the connection (SaveExternal), this installation's calendars one
// copy with a new id through this save as a new object, and the object is deleted there where
// it no longer belongs; any -1 ends everything with -1 at once, parts stored stay stored.
//
// OverlapCheck(edited, previous) and OverlapMessage(other, calendar): see OverlapCheck.cpp.
#include <cstdint>
#include <memory>
#include <string>

#include "KalConnection.h"
#include "OmbraKalender.h"
#include "SaveKind.h"
#include "SaveQuestions.h"
#include "XDatum.h"
#include "XTime.h"

class GuardedSave {
public:
    GuardedSave(OmbraKalender& engine, SaveQuestions& questions, KalConnection& connection)
        : m_engine(engine), m_questions(questions), m_connection(connection)
    {
    }

    int Save(OmbraObject* previous, OmbraObject* edited, int32_t* changedExternalKal);
    int CheckChanged(const OmbraObject& object);
    // The external save of one object (previous null: create there; edited null: delete
    // there): 1 stored there, 0 not stored and the user goes on, -1 cancelled.
    int SaveExternal(const OmbraObject* previous, OmbraObject* edited);

    // The overlap check's settings (General Settings): on/off and the days searched ahead.
    void SetOverlapCheck(int32_t on, int32_t days)
    {
        m_overlapOn = on;
        m_overlapDays = days;
    }
    void OverlapCheck(const OmbraTermin& edited, const OmbraTermin* previous);
    int OverlapMessage(const OmbraTermin& other, const OmbraBenutzer& calendar);

private:
    struct Round;
    int SaveLocal(const SaveKind& kind, OmbraObject* previous, OmbraObject* edited);
    int RunRound(const SaveKind& kind, OmbraObject* previous, OmbraObject* edited, std::unique_ptr<OmbraObject>& stored,
                 bool& again);
    int PrivateRights(const OmbraObject& stored, const OmbraObject* edited);
    bool KeptAccepted(const SaveKind& kind, int32_t kal, const OmbraObject& stored, const OmbraObject& edited,
                      int32_t mask) const;
    bool NewAccepted(const SaveKind& kind, int32_t kal, const OmbraObject& edited) const;
    bool ViewRefused(const SaveKind& kind, int32_t kal, const OmbraObject& stored) const;
    bool RemovedAccepted(const SaveKind& kind, int32_t kal, const OmbraObject& stored) const;
    int Resolve(const SaveKind& kind, const OmbraObject& stored, OmbraObject& edited, int32_t mask, bool& changed);
    void ReportMailFailures(const SaveKind& kind, const std::vector<KalSaveProblem>& failures);
    int AskOkCancel(const std::string& text, int captionId);

    // Linked calendars (GuardedSaveLinked.cpp).
    bool IsLinked(int32_t kalId) const;
    bool TouchesLinked(const OmbraObject* previous, const OmbraObject* edited) const;
    int RouteLinked(OmbraObject* previous, OmbraObject* edited, int32_t* changedExternalKal);
    std::unique_ptr<OmbraObject> CopyFor(const OmbraObject& edited, bool linked, int32_t onlyKal = 0) const;

    std::string KalName(int32_t kalId) const;
    std::string DateText(XDatum date) const;
    std::string TimeText(XTime time) const;

    OmbraKalender& m_engine;
    SaveQuestions& m_questions;
    KalConnection& m_connection;
    int32_t m_overlapOn = 0;
    int32_t m_overlapDays = 365;
};
