#pragma once
// The bookkeeping of the synchronisation with one handheld (its partner id):
//   - the link of a calendar object with a handheld record: an external reference of the
//     object with the text "%lx-%lx" (partner id, record id), of type 3 (Datebook record),
//     4 (an archived Datebook record), 5 (ToDo record) or 6 (an archived ToDo record), holding
//     the object's change sequence number and last-modified stamp as they were when it was
//     written; an object holds at most one such link per partner;
//   - the fingerprint of the record as last synchronised, in HandheldFingerprintTable (26) in
//     pieces of 200 characters keyed (object id, piece number, partner id);
//   - the references that deleted objects left in ExternalRefTable (25).
// Every operation that writes runs in a sub-transaction of its own (joined with the caller's
// table lock when one is open). Results: 1 done (saved, found, changed), 0 not.
#include "PalmSyncTypes.h"

#include <cstdint>
#include <string>

#include "OmbraObject.h"

class FileSet;
class OmbraAufgabe;
class OmbraKalender;

// Link types.
enum PalmLinkType : int32_t {
    PalmLinkDatebook = 3,
    PalmLinkDatebookArchived = 4,
    PalmLinkToDo = 5,
    PalmLinkToDoArchived = 6,
};

// "%lx-" of the partner id, and "%lx-%lx" of partner and record id.
std::string PalmPartnerPrefix(uint32_t partnerId);
std::string PalmLinkText(uint32_t partnerId, uint32_t recordId);
// The record id of a link text behind its first hyphen (hexadecimal digits); false when the text
// has no hyphen or no digit follows it.
bool PalmRecordIdOfLink(const char* text, uint32_t& recordId);

// A row of ExternalRefTable with exactly that text: 1 and its object id (the first row's).
int FindExternalRef(OmbraKalender& engine, const char* text, int32_t* objectId);
int IsChangedSinceSync(const OmbraObject& object, const OmbraObject::ExternalRef& link);

// The fingerprint stored for (object id, partner id): the pieces joined in piece order.
std::string ReadFingerprint(FileSet* fs, int32_t objectId, uint32_t partnerId);
// Replaces the stored fingerprint; an empty text only removes it. 0 or an error code.
int WriteFingerprint(FileSet* fs, int32_t objectId, uint32_t partnerId, const std::string& fingerprint);

int IsPalmRecordChanged(int32_t objectId, uint32_t partnerId, const PalmRawRecord& record, OmbraKalender& engine);
int IsToDoRecordChanged(int32_t objectId, uint32_t partnerId, const PalmRawRecord& record, OmbraKalender& engine);
int RecordMatchesObject(OmbraKalender& engine, const PalmRawRecord& record, const OmbraObject& object, int kind);
int ToDoRecordMatchesTask(OmbraKalender& engine, const PalmRawRecord& record, const OmbraAufgabe& task);

// Links the object with the record (type as above), saves it (through SaveObjectByType with the
// stored copy and the save flag) and stores the record's fingerprint. newChange: the link
// counts as a change of the object (sequence number + 1, last-modified now).
int SaveDatebookLink(const PalmRawRecord& record, uint32_t partnerId, OmbraObject& object, int type,
                     OmbraKalender& engine, int newChange, int kind, OmbraObject* copy, int flag);
int SaveToDoLink(const PalmRawRecord& record, uint32_t partnerId, OmbraObject& object, int type, OmbraKalender& engine,
                 int newChange, OmbraObject* copy, int flag);
// Removes the object's link with the partner and its fingerprint.
int DeleteLink(uint32_t partnerId, OmbraObject& object, OmbraKalender& engine, int kind, OmbraObject* copy, int flag);
// Deletes the object with the references and the fingerprint it leaves for the partner.
int DeleteDesktopObject(OmbraKalender& engine, OmbraObject& object, int kind, uint32_t partnerId);
// Removes the references deleted objects left for the record, with their fingerprints.
void DropDeletedRef(OmbraKalender& engine, uint32_t partnerId, uint32_t recordId);
