#pragma once
// KalImportEngineKalender: the import's view of the calendar engine (KalImportEngine) over a
// real OmbraKalender and its file set. The engine is not owned and must outlive the adapter;
// both belong to one thread while they work (as the engine does).
//
// Each hook is the engine call of the same name:
//   - SaveObjectWithAll: OmbraKalender::SaveObjectWithAll (kind, no stored copy, the object,
//     checkConflict, checkRights, store 0, distribute 0): the import's four zeros by default,
//     so nothing is checked or stored and the import stores the object itself; `stored` stays
//     0. With checkRights set to 1 the engine judges the active login's rights on the object's
//     calendars first (no login or no rights: 0, and the import drops the object with its
//     rights warning); the problem list is dropped.
//   - DistObject: OmbraKalender::DistObject when the engine offers it publicly with the
//     import's arguments (its failures, as a list of the seam's or of the engine's problems,
//     become the seam's failures); otherwise nothing is sent, the result is 0 with no
//     failures: the engine's distribution (its protected Distribute) is reached only from inside
//     a save with store and distribute set, which the import does not use, and it sends nothing
//     yet either.
//   - SaveObjectWithAll hands the event kinds (5, 6) to the engine as an appointment kind: the
//     engine's range check refuses them, and with store and distribute 0 the kind serves that
//     check alone (the rights follow the object's own class).
//   - GetCalendarEMail: GetBenutzer (id) and OmbraBenutzer::GetEMail (index).
//   - GetUniqueId: GetKalUniqueId; GetCalendar / GetCalendars: the engine's calendar list
//     (GetBenutzer, the chain from the first calendar) with server name and shown flag.
//   - ConnectionGet...: the engine's connection calls with the calendar of that id.
//   - GetObjectById, GetObjectByExtRef, CreateObject (a new id and the engine's current
//     calendar), GetTermine, SaveObject, DeleteObject (for every kind; SaveTermin and the
//     like stand for them), ConnectionSaveObject (ConnectionSaveTermin / ... with overwrite 0),
//     GetConnectionErrorString: the engine's calls of the same name. SaveObject and
//     DeleteObject answer 1 when the engine's call succeeded (its result 0), else 0; the three
//     storing calls refuse (0) an object that is not of the kind given.
//   - RecreateObject: a new object of the kind under the old id (no calendar, no stamps); the
//     stored row, when there still is one, is loaded into it.
// Engine failures that leave their text in the error slot (FileManager::ep) are answered as
// the seam says (null, 0, empty); the slot keeps the text for the caller.
#include <cstdint>
#include <memory>
#include <vector>

#include "KalImportEngine.h"

class OmbraKalender;

class KalImportEngineKalender : public KalImportEngine {
public:
    explicit KalImportEngineKalender(OmbraKalender& engine) : m_engine(engine) {}

    // The second and third of the four flags handed to SaveObjectWithAll (0: the import's
    // four zeros).
    int checkConflict = 0;
    int checkRights = 0;

    OmbraKalender& Engine() const { return m_engine; }

    int SaveObjectWithAll(KalObjectType kind, OmbraObject& object, int& stored) override;
    int DistObject(KalObjectType kind, const OmbraObject* deleted, const OmbraObject* changed, const char* distFrom,
                   std::vector<KalDistFailure>& failures) override;
    int GetCalendarEMail(int32_t calendarId, int index, String& address) override;
    String GetUniqueId() override;
    int GetCalendar(int32_t calendarId, KalImportCalendar& calendar) override;
    void GetCalendars(std::vector<KalImportCalendar>& calendars) override;
    String ConnectionGetExternalUniqueId(int32_t calendarId) override;
    int32_t ConnectionGetExternalKalId(int32_t calendarId) override;
    std::unique_ptr<OmbraObject> ConnectionGetExternalObject(int32_t objectId, int32_t calendarId,
                                                             KalObjectType& kind) override;
    std::unique_ptr<OmbraObject> GetObjectById(int32_t objectId, KalObjectType& kind) override;
    std::unique_ptr<OmbraObject> GetObjectByExtRef(const char* text, int32_t refKind, KalObjectType& kind) override;
    std::unique_ptr<OmbraObject> CreateObject(KalObjectType kind) override;
    std::unique_ptr<OmbraObject> RecreateObject(KalObjectType kind, int32_t objectId) override;
    void GetTermine(XDatum date, std::vector<std::unique_ptr<OmbraObject>>& appointments) override;
    int SaveObject(KalObjectType kind, OmbraObject& object) override;
    int DeleteObject(KalObjectType kind, OmbraObject& object) override;
    int ConnectionSaveObject(KalObjectType kind, const OmbraObject* oldCopy, OmbraObject* object) override;
    String GetConnectionErrorString(int32_t calendarId) override;

private:
    OmbraKalender& m_engine;
};
