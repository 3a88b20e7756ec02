#pragma once
// KalImportEngine: what the iCalendar import needs of the calendar engine (OmbraKalender), as
// one small interface. The import reader holds one (not owned); the client and the worker give
// it an adapter over their calendar engine object, tests give it a stand-in.
//
// The reader's hooks use the first group (KalImportVCal::SaveObject, DistObject); the component
// import uses the rest: identifying an object by its UID, making or loading it, the overlap
// test, storing, deleting and saving on a linked installation.
//
// Every object handed out is owned by the caller. Kinds are KalObjectType codes.
#include <cstdint>
#include <memory>
#include <vector>

#include "KalObjectType.h"
#include "OmbraObject.h"
#include "String.h"
#include "XDatum.h"

// One mail of a distribution that failed: the engine's three values, the second a calendar id
// and the third the index of one of that calendar's mail addresses.
struct KalDistFailure {
    int32_t value0 = 0;
    int32_t calendarId = 0;
    int32_t addressIndex = 0;
};

// A calendar as the identity of imported objects looks at it (OmbraBenutzer).
struct KalImportCalendar {
    int32_t id = 0;
    String serverName;   // empty for a calendar of this installation, else a linked one
    int show = 0;        // OmbraBenutzer::GetShow
};

class KalImportEngine {
public:
    virtual ~KalImportEngine() = default;

    // --- The reader's hooks -------------------------------------------------------------------
    // OmbraKalender::SaveObjectWithAll with the kind, no previous copy, the object, four zeros
    // and the list of ids (freed by the adapter): its result, 0 when refused. `stored` is set
    // to 1 when the call has stored the object (the reader then does not store it again), else
    // left 0: the engine's four zeros (no conflict check, no rights check, no store, no
    // distribution) store nothing, and the import stores the object itself.
    virtual int SaveObjectWithAll(KalObjectType kind, OmbraObject& object, int& stored) = 0;
    // OmbraKalender::DistObject (kind, deleted copy or null, new copy or null, 0, sender or
    // null, failures): mails the object to the users of its other calendars; every mail that
    // failed is appended to failures. Its result is not used by the reader.
    virtual int DistObject(KalObjectType kind, const OmbraObject* deleted, const OmbraObject* changed,
                           const char* distFrom, std::vector<KalDistFailure>& failures) = 0;
    // OmbraKalender::GetBenutzer (calendar id) and OmbraBenutzer::GetEMail (index): 1 with the
    // address, 0 when the calendar or the address does not exist.
    virtual int GetCalendarEMail(int32_t calendarId, int index, String& address) = 0;

    // --- Identity (UIDs of this installation, of linked installations, external references) -
    // The unique id of this installation's file set.
    virtual String GetUniqueId() = 0;
    // The calendar of that id: 1 with it, 0 when there is none.
    virtual int GetCalendar(int32_t calendarId, KalImportCalendar& calendar) = 0;
    // Every calendar of the engine in the order of its chain of calendars.
    virtual void GetCalendars(std::vector<KalImportCalendar>& calendars) = 0;
    // For a linked calendar: the other installation's unique id and the calendar's id there
    // (0: none).
    virtual String ConnectionGetExternalUniqueId(int32_t calendarId) = 0;
    virtual int32_t ConnectionGetExternalKalId(int32_t calendarId) = 0;
    // The object as the other installation has it, or null.
    virtual std::unique_ptr<OmbraObject> ConnectionGetExternalObject(int32_t objectId, int32_t calendarId,
                                                                     KalObjectType& kind) = 0;
    // The stored object of that id, or null.
    virtual std::unique_ptr<OmbraObject> GetObjectById(int32_t objectId, KalObjectType& kind) = 0;
    // The object that carries that external reference, or null.
    virtual std::unique_ptr<OmbraObject> GetObjectByExtRef(const char* text, int32_t refKind, KalObjectType& kind) = 0;

    // --- Objects ------------------------------------------------------------------------------
    // A new object of the kind with the engine's defaults (OmbraKalender::CreateTermin ...).
    virtual std::unique_ptr<OmbraObject> CreateObject(KalObjectType kind) = 0;
    // A new object of the kind bound to the engine's file set under an old object id (the
    // class's constructor and its Load), for an object of this installation that is made again.
    virtual std::unique_ptr<OmbraObject> RecreateObject(KalObjectType kind, int32_t objectId) = 0;
    // The appointments of that date (OmbraKalender::GetTermine), for the overlap test.
    virtual void GetTermine(XDatum date, std::vector<std::unique_ptr<OmbraObject>>& appointments) = 0;

    // --- Storing ------------------------------------------------------------------------------
    // SaveTermin, SaveAufgabe or SaveEreignis by the kind: 0 on failure.
    virtual int SaveObject(KalObjectType kind, OmbraObject& object) = 0;
    // DeleteTermin, DeleteAufgabe or DeleteEreignis by the kind: 0 on failure.
    virtual int DeleteObject(KalObjectType kind, OmbraObject& object) = 0;
    // ConnectionSaveTermin, ConnectionSaveAufgabe or ConnectionSaveEreignis (old copy, new
    // object or null to delete, 0): 0 failed, 1 saved, 2 no rights there, 3 changed there.
    virtual int ConnectionSaveObject(KalObjectType kind, const OmbraObject* oldCopy, OmbraObject* object) = 0;
    // The text of the last failure of the connection of that linked calendar.
    virtual String GetConnectionErrorString(int32_t calendarId) = 0;
};
