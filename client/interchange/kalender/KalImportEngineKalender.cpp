// KalImportEngineKalender: the import's engine calls on a real OmbraKalender (see the header).
#include "KalImportEngineKalender.h"

#include <utility>

#include "KalObjectFactory.h"
#include "OmbraKalender.h"

namespace {

// The one place where an engine calendar becomes the import's record, so GetCalendar and
// GetCalendars fill the same three fields in the same way.
KalImportCalendar ImportCalendarOf(const OmbraBenutzer& b)
{
    KalImportCalendar c;
    c.id = b.GetId();
    c.serverName = b.GetServerName();
    c.show = b.GetShow();
    return c;
}

// The engine's public distribution call, when it has one that takes the import's arguments
// (kind, deleted copy or null, new copy or null, change mask 0, sender or null, failures);
// else nothing is sent. Decided when this file is compiled, so the adapter follows the
// engine without a change here.
template <class Engine>
int Distribute(Engine& engine, KalObjectType kind, const OmbraObject* deleted, const OmbraObject* changed,
               const char* distFrom, std::vector<KalDistFailure>& failures)
{
    // The test asks whether the call would compile, access included: this is a free function, so a
    // protected DistObject counts as absent. It must stay inside a template, because only for a
    // dependent Engine does a missing call make the test false instead of an error. The form that
    // takes the seam's own failure type comes first, as it needs no conversion.
    if constexpr (requires(std::vector<KalDistFailure> & f) {
                      engine.DistObject(int32_t(kind), deleted, changed, int32_t(0), distFrom, f);
                  }) {
        return engine.DistObject(int32_t(kind), deleted, changed, int32_t(0), distFrom, failures);
    } else if constexpr (requires(std::vector<KalSaveProblem> & p) {
                             engine.DistObject(int32_t(kind), deleted, changed, int32_t(0), distFrom, p);
                         }) {
        // The engine's list type differs from the caller's, so the problems are gathered here and
        // then appended to failures; entries that the caller already had stay in place.
        std::vector<KalSaveProblem> problems;
        const int result = engine.DistObject(int32_t(kind), deleted, changed, int32_t(0), distFrom, problems);
        for (const KalSaveProblem& p : problems)
            failures.push_back({p.code, p.kalId, p.extra});
        return result;
    } else {
        (void)engine, (void)kind, (void)deleted, (void)changed, (void)distFrom, (void)failures;
        // No distribution call fits: the answer is 0 and failures stays as it was. The casts above
        // only keep unused parameters from raising warnings.
        return 0;
    }
}

}   // namespace

// The caller must set stored before the call, because nothing is written to it here. The problem
// list exists only because the engine's call takes one.
int KalImportEngineKalender::SaveObjectWithAll(KalObjectType kind, OmbraObject& object, int& stored)
{
    std::vector<KalSaveProblem> problems;
    const int result =
        m_engine.SaveObjectWithAll(int32_t(kind), nullptr, &object, checkConflict, checkRights, 0, 0, problems);
    (void)stored;   // store 0: the engine stored nothing, the import stores the object itself
    return result;
}

int KalImportEngineKalender::DistObject(KalObjectType kind, const OmbraObject* deleted, const OmbraObject* changed,
                                        const char* distFrom, std::vector<KalDistFailure>& failures)
{
    return Distribute(m_engine, kind, deleted, changed, distFrom, failures);
}

// An unknown calendar id gives 0 and leaves address untouched; otherwise the engine's own result
// is passed on unchanged.
int KalImportEngineKalender::GetCalendarEMail(int32_t calendarId, int index, String& address)
{
    const OmbraBenutzer* calendar = m_engine.GetBenutzer(calendarId);
    return calendar ? calendar->GetEMail(index, address) : 0;
}

String KalImportEngineKalender::GetUniqueId()
{
    return m_engine.GetKalUniqueId();
}

// Ids of 0 and below are answered with 0 without asking the engine. The output record is written
// only on success, so after a 0 it still holds what the caller put there.
int KalImportEngineKalender::GetCalendar(int32_t calendarId, KalImportCalendar& calendar)
{
    const OmbraBenutzer* b = calendarId > 0 ? m_engine.GetBenutzer(calendarId) : nullptr;
    if (!b)
        return 0;
    calendar = ImportCalendarOf(*b);
    return 1;
}

void KalImportEngineKalender::GetCalendars(std::vector<KalImportCalendar>& calendars)
{
    // The list is replaced, not extended, unlike in GetTermine. The loop then follows the chain
    // until GetNext gives null, so the engine's order is kept and an empty chain gives an empty
    // list.
    calendars.clear();
    for (const OmbraBenutzer* b = m_engine.GetBenutzer(); b; b = b->GetNext())
        calendars.push_back(ImportCalendarOf(*b));
}

String KalImportEngineKalender::ConnectionGetExternalUniqueId(int32_t calendarId)
{
    return m_engine.ConnectionGetExternalUniqueId(m_engine.GetBenutzer(calendarId));
}

int32_t KalImportEngineKalender::ConnectionGetExternalKalId(int32_t calendarId)
{
    return m_engine.ConnectionGetExternalKalId(m_engine.GetBenutzer(calendarId));
}

// The kind is read from the object that came back, not from k, which only fills the engine's
// parameter. When the result is null, kind keeps its old value, so the caller must test the
// pointer first.
std::unique_ptr<OmbraObject> KalImportEngineKalender::ConnectionGetExternalObject(int32_t objectId, int32_t calendarId,
                                                                                  KalObjectType& kind)
{
    const OmbraBenutzer* calendar = m_engine.GetBenutzer(calendarId);
    if (!calendar)
        return nullptr;
    int32_t k = 0;
    std::unique_ptr<OmbraObject> object = m_engine.ConnectionGetExternalObject(objectId, calendar, &k);
    if (object)
        kind = object->GetKalObjectType();
    return object;
}

std::unique_ptr<OmbraObject> KalImportEngineKalender::GetObjectById(int32_t objectId, KalObjectType& kind)
{
    // No lookup is made for an id below 1. As in the other lookups, kind is set only together with
    // a non-null result.
    if (objectId <= 0)
        return nullptr;
    std::unique_ptr<OmbraObject> object = m_engine.GetObjectById(objectId);
    if (object)
        kind = object->GetKalObjectType();
    return object;
}

std::unique_ptr<OmbraObject> KalImportEngineKalender::GetObjectByExtRef(const char* text, int32_t refKind,
                                                                        KalObjectType& kind)
{
    // Null and empty text both end here, so the engine is never searched for an empty reference.
    if (!text || !*text)
        return nullptr;
    std::unique_ptr<OmbraObject> object = m_engine.GetObjectByExtRef(text, refKind);
    if (object)
        kind = object->GetKalObjectType();
    return object;
}

std::unique_ptr<OmbraObject> KalImportEngineKalender::CreateObject(KalObjectType kind)
{
    return m_engine.CreateObject(int32_t(kind));
}

std::unique_ptr<OmbraObject> KalImportEngineKalender::RecreateObject(KalObjectType kind, int32_t objectId)
{
    // The object comes from the factory and not from CreateObject, because the old id is to be
    // kept and the engine's call would assign a new one.
    std::unique_ptr<OmbraObject> object = KalObjectFactory::Create(kind);
    // A kind that the factory cannot make gives null; without a usable id the new object goes back
    // as the factory made it.
    if (!object || objectId <= 0)
        return object;
    object->SetId(objectId, 0);
    // An own object deleted here has no row left; one that still has a row (of this kind) is
    // read into the new object, so that its parts are not lost.
    std::unique_ptr<OmbraObject> stored = m_engine.GetObjectById(objectId);
    // The loaded object is returned in place of the new one, which is then freed. The kind must
    // match exactly: if KalObjectTermin is asked for and the row is a KalObjectTerminW, the new
    // object is returned.
    if (stored && stored->GetKalObjectType() == kind)
        return stored;
    return object;
}

void KalImportEngineKalender::GetTermine(XDatum date, std::vector<std::unique_ptr<OmbraObject>>& appointments)
{
    // The engine's list holds OmbraTermin pointers, so ownership is moved one by one into pointers
    // to the base class. The results are added behind whatever appointments already contains.
    KalTerminList list = m_engine.GetTermine(date);
    for (std::unique_ptr<OmbraTermin>& a : list)
        appointments.push_back(std::move(a));
}

int KalImportEngineKalender::SaveObject(KalObjectType kind, OmbraObject& object)
{
    // The second test is needed because an object and the argument can agree on a value that is no
    // valid kind.
    if (object.GetKalObjectType() != kind || !IsKalObjectType(kind))
        return 0;
    // The engine reports success as 0 and the seam as 1, so the result is turned round: engine 0
    // becomes 1, any other value becomes 0.
    return m_engine.SaveObject(&object) == 0 ? 1 : 0;
}

int KalImportEngineKalender::DeleteObject(KalObjectType kind, OmbraObject& object)
{
    if (object.GetKalObjectType() != kind || !IsKalObjectType(kind))
        return 0;
    // The same guard and the same reversal of the result as in SaveObject.
    return m_engine.DeleteObject(&object) == 0 ? 1 : 0;
}

int KalImportEngineKalender::ConnectionSaveObject(KalObjectType kind, const OmbraObject* oldCopy, OmbraObject* object)
{
    // The casts below rest on the kind: an object of another kind is refused, not cast.
    if ((object && object->GetKalObjectType() != kind) || (oldCopy && oldCopy->GetKalObjectType() != kind))
        return 0;
    // Either pointer may be null here, since the guard passes null and a cast of null stays null.
    // Each plain kind shares a branch with its W kind because both are cast to the same class. The
    // engine's result is returned as it is, not turned round as in SaveObject.
    switch (kind) {
    case KalObjectTermin:
    case KalObjectTerminW:
        return m_engine.ConnectionSaveTermin(static_cast<const OmbraTermin*>(oldCopy),
                                             static_cast<OmbraTermin*>(object), 0);
    case KalObjectAufgabe:
    case KalObjectAufgabeW:
        return m_engine.ConnectionSaveAufgabe(static_cast<const OmbraAufgabe*>(oldCopy),
                                              static_cast<OmbraAufgabe*>(object), 0);
    case KalObjectEreignis:
    case KalObjectEreignisW:
        return m_engine.ConnectionSaveEreignis(static_cast<const OmbraEreignis*>(oldCopy),
                                               static_cast<OmbraEreignis*>(object), 0);
    default: return 0;
    }
}

String KalImportEngineKalender::GetConnectionErrorString(int32_t calendarId)
{
    return m_engine.GetConnectionErrorString(m_engine.GetBenutzer(calendarId));
}
