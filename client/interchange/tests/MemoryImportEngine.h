#pragma once
// MemoryImportEngine: a calendar engine for the import held in memory (KalImportEngine), for
// the tests and the import driver. It keeps stored objects by id, a chain of calendars, linked
// calendars of other installations with their objects, and a log of the calls that change
// something ("save 1001", "delete 1001", "dist 1001 deleted", ...), so that a test sees the order
// of storing and distribution.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KalImportEngine.h"

class MemoryImportEngine : public KalImportEngine {
public:
    // A calendar of another installation shown here.
    struct LinkedCalendar {
        int32_t calendarId = 0;   // the local calendar that shows it
        String externalUniqueId;
        int32_t externalKalId = 0;
        std::map<int32_t, std::unique_ptr<OmbraObject>> objects;   // by object id
        int saveResult = 1;                                        // answer of ConnectionSaveObject
        String errorText;                                          // GetConnectionErrorString
    };

    MemoryImportEngine();

    // Set up: the chain of calendars (a linked one has a server name) and the linked ones.
    void AddCalendar(int32_t id, const char* serverName = "", int show = 1);
    LinkedCalendar& AddLinkedCalendar(int32_t id, const char* externalUniqueId, int32_t externalKalId);
    // Stores a copy of the object under its id (a new id when it has none); the id.
    int32_t Put(const OmbraObject& object);
    const OmbraObject* Find(int32_t id) const;

    String uniqueId;
    int32_t defaultCalendar = 1;   // CreateObject puts a new object in it, as the engine does
    int32_t nextId = 1001;
    int refuseSaveWithAll = 0;                  // SaveObjectWithAll answers 0
    int saveWithAllStores = 1;                  // SaveObjectWithAll stores the object (else it only checks)
    int failSave = 0;                           // SaveObject answers 0
    std::vector<KalDistFailure> distFailures;   // reported by every DistObject
    std::map<int32_t, std::vector<std::string>> addresses;   // mail addresses by calendar
    std::vector<std::string> log;
    std::map<int32_t, std::unique_ptr<OmbraObject>> objects;   // stored, by id
    std::vector<KalImportCalendar> calendars;
    std::vector<std::unique_ptr<LinkedCalendar>> linked;

    // KalImportEngine.
    int SaveObjectWithAll(KalObjectType kind, OmbraObject& object, int& stored) override;
    int DistObject(KalObjectType kind, const OmbraObject* deleted, const OmbraObject* changed, const char* distFrom,
                   std::vector<KalDistFailure>& failures) override;
    int GetCalendarEMail(int32_t calendarId, int index, String& address) override;
    String GetUniqueId() override { return uniqueId; }
    int GetCalendar(int32_t calendarId, KalImportCalendar& calendar) override;
    void GetCalendars(std::vector<KalImportCalendar>& out) override { out = calendars; }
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
    LinkedCalendar* Linked(int32_t calendarId);
    int32_t Store(OmbraObject& object);
};

// Imports the file into the engine's store with a reader of these options, and gives the
// result and the warnings, one item a line.
struct StoreImportOptions {
    int32_t importKal = 1;
    int deleteMode = 0;
    int askAlways = 0;
    int askOnOverlap = 0;
    int readAheadAlways = 0;   // read ahead on a second thread whatever the size
};
// failed (when given) is set when the import ended with an error.
std::string ImportIntoStore(KalImportEngine& engine, const char* path, const StoreImportOptions& options,
                            bool* failed = nullptr);

// The stored objects, one block each in id order: the object as DescribeObject gives it, then
// its id, calendars with their states, reminder, stamps and external references.
std::string DescribeStore(const MemoryImportEngine& engine);
// One such block: a stored object under its id.
std::string DescribeStoredObject(int32_t id, const OmbraObject& object);
