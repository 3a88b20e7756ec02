#pragma once
// A calendar (file set 30 on a scratch folder) and a handheld (the Sync Manager stand-in over a
// scratch folder) for the synchronisation tests, with helpers to change either side.
#include "KalTestSupport.h"
#include "PalmDatebookRecord.h"
#include "PalmDevice.h"
#include "PalmRecordSync.h"
#include "PalmStandIn.h"
#include "PalmSyncApi.h"
#include "PalmToDoRecord.h"

#include <memory>
#include <string>
#include <vector>

class PalmSyncFixture : public KalFixture {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    static constexpr uint32_t Partner = 0x5eed01;

    PalmDevice& Device() { return *PalmStandInDevice(); }
    PalmDeviceDatabase& Db(const char* name) { return Device().databases[name]; }
    PalmDeviceDatabase& Datebook() { return Db("DatebookDB"); }
    PalmDeviceDatabase& ToDo() { return Db("ToDoDB"); }

    // Registers with the Sync Manager and opens the database; a run context on it (partner,
    // firstKal, the private filter) whose list holds the records read (slow: all; else the
    // modified ones). Close unregisters.
    PalmSyncContext& Open(const char* database, bool slow = true, bool skipPrivate = false);
    void Close();

    // The handheld pass over one record as read from the handheld.
    int SyncRecord(uint32_t recordId);

    // Desktop objects.
    int32_t AddAppointment(const char* text, XDatum date, XTime from, XTime to, int32_t kal = 0);
    int32_t AddTask(const char* text, XDatum due);
    std::unique_ptr<OmbraObject> Object(int32_t id, int32_t* kind = nullptr);
    // Changes the text with a save of the engine (a change since any link).
    void EditText(int32_t id, const char* text);
    // Takes the synchronised calendar off the object (another calendar in its place).
    void LeaveCalendar(int32_t id);
    // Makes the object's link (type) count as written after the object's last change.
    void RefreshLink(int32_t id, int type);
    // Turns the object's link of type `from` into one of type `to`.
    void RetypeLink(int32_t id, int from, int to);
    void DeleteObject(int32_t id);
    // The ids of every object of the calendar data.
    std::vector<int32_t> AllObjects();
    // The object linked with the record (type 3/4/5/6), or 0.
    int32_t LinkedObject(uint32_t recordId, int type);
    std::string TextOf(int32_t id);

    // Handheld records.
    uint32_t AddDatebookRecord(const char* text, XDatum date, XTime from, XTime to,
                               uint8_t attributes = PalmRecModified);
    uint32_t AddToDoRecord(const char* text, XDatum due, uint8_t attributes = PalmRecModified);
    // The record's description changed on the handheld (modified mark and extra attributes).
    void EditDatebookRecord(uint32_t id, const char* text, uint8_t attributes = 0);
    void EditToDoRecord(uint32_t id, const char* text, uint8_t attributes = 0);
    PalmDatebookRecord DatebookRecord(uint32_t id);
    PalmToDoRecord ToDoRecord(uint32_t id);

    // The HotSync log's texts since the last clear.
    std::vector<std::string> Log();

    FileSet* Fs() { return fs; }
    std::unique_ptr<OmbraKalender> engine;
    std::string handheld;
    int32_t otherKal = 0;

private:
    std::unique_ptr<PalmSyncContext> m_run;
    PalmRecordList m_list;
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(PalmMaxRecordSize);
    PalmConduitHandle m_conduit = 0;
    bool m_todo = false;
};
