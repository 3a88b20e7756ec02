#pragma once
// ApiProtocol: the records of the client interface, the wire between the desktop client's
// internet connection and the worker's ".add" handlers. Both ends link this file; the worker
// writes what the client reads and the other way round. README.md of this folder has the
// whole wire with its requests and answers.
//
// Numbers are int32 little-endian. Calendar objects travel as KalObjectStream in the stream
// version agreed at login (1 to 3); several streams stand back to back. The object class of
// a stream is chosen from its second byte (the type byte): 7 appointment, 9 recurring
// appointment, 5 task, 8 recurring task, 6 event, 10 recurring event.
//
// Records:
//   KalListRecord          int32 calendar id, the name, one zero byte      (calendar list)
//   save flags             3 bytes: no check, previous copy, new copy       (single saves)
//   ObjectBatchEntry       int32 id, status byte, the stream with status 1 (several objects)
//   MultiOperationRecord   int32 kind, operation, previous present, new present, then the
//                          previous copy's and the new copy's streams        (batch request)
//   MultiOperationResult   int32 result, id, report length, report bytes    (batch answer)
//
// Readers validate every length before use and never read past the bytes they are given.
#include "OmbraObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using ApiBytes = std::vector<unsigned char>;

// Limits of this installation (see README.md): ids of one several-objects request, and the
// most bytes a compressed body may unpack to.
constexpr int ApiMaxObjectsPerRequest = 1000;
constexpr size_t ApiMaxInflatedBody = 64u * 1024u * 1024u;

// Client time-outs in seconds: the status line of the calendar list, unique id, login and
// rights word; of search, save, delete and one object; each further line and body byte.
constexpr int ApiShortTimeout = 20;
constexpr int ApiLongTimeout = 200;
constexpr int ApiLineTimeout = 20;
// The status-line time-out of a several-objects or batch request of `entries` entries.
constexpr int ApiBatchTimeout(int entries)
{
    return 5 * entries + 20;
}

void ApiPutInt32(ApiBytes& out, int32_t value);
int32_t ApiGetInt32(const unsigned char* p);

// ---- objects ---------------------------------------------------------------------------------
// The KalObjectType of a stream's type byte, 0 for any other value.
int32_t ApiKindOfTypeByte(int typeByte);
// Reads one object stream: at least 2 bytes, a known type byte and, when `family` is not 0,
// one of the two kinds of that family (1 appointments, 3 tasks, 5 events). On success the
// cursor and the remaining length move past the stream; on failure null and both unchanged.
std::unique_ptr<OmbraObject> ApiReadObject(const unsigned char*& cursor, int32_t& remaining, int version,
                                           int32_t family = 0);
// Appends the object's stream (reduced: the short form of an appointment). false when the
// object's stream cannot be written (too large).
bool ApiAppendObject(ApiBytes& out, const OmbraObject& object, int version, int reduced = 0);

// ---- appointments of a day -------------------------------------------------------------------
// The appointments-of-a-day answer holds appointment streams (type bytes 7 and 9) back to
// back, each in the full form or, for an appointment whose details the login may not see, in
// the short form (date, times and the object head; no text, marks or done date). The stream
// does not say which form it is: the reader takes the split of the whole body into streams
// that each read in one of the two forms, trying the full form first at every stream. false
// (and no appointments) when no such split exists; an empty body is a day without any.
struct ApiDayAppointment {
    std::unique_ptr<OmbraObject> object;   // OmbraTermin or OmbraTerminW
    bool busyOnly = false;                 // read from the short form
};
bool ApiReadDayAppointments(const unsigned char* body, size_t length, int version,
                            std::vector<ApiDayAppointment>& appointments);

// ---- KalListRecord -------------------------------------------------------------------------
struct KalListRecord {
    int32_t id = 0;
    std::string name;
};
void ApiAppendKalListRecord(ApiBytes& out, int32_t id, const char* name);
// The client's reading of a calendar list: an empty body, or fewer than 4 bytes before a
// record, is an error (false); a name without its zero byte ends at the end of the body.
bool ApiReadKalList(const unsigned char* body, size_t length, std::vector<KalListRecord>& records);

// ---- save flags ------------------------------------------------------------------------------
struct ApiSaveFlags {
    bool noCheck = false;
    bool hasPrevious = false;
    bool hasNew = false;
};
enum class ApiFlagsRead { Ok, TooShort, Refused };
// Reads the first three bytes: each as a signed byte, 0 no, 2 to 127 refused, any other yes.
ApiFlagsRead ApiReadSaveFlags(const unsigned char* body, int32_t length, ApiSaveFlags& flags);
void ApiAppendSaveFlags(ApiBytes& out, const ApiSaveFlags& flags);

// ---- ObjectBatchEntry ------------------------------------------------------------------------
enum ApiObjectStatus : uint8_t {
    ApiObjectMissing = 0,   // no object with this id
    ApiObjectSent = 1,      // the stream follows
    ApiObjectHidden = 2,    // the object exists; the login may not see it
};
// The bytes of the entry: 5, plus the stream with status 1.
int64_t ApiBatchEntrySize(const OmbraObject* object, int version);
void ApiAppendBatchEntry(ApiBytes& out, int32_t id, ApiObjectStatus status, const OmbraObject* object, int version);
// The client's reading of one entry of a several-objects answer: at least 4 bytes and the
// requested id, a status byte, with status 1 a stream of the expected kind (0: any kind).
// false on any fault (the whole request fails).
struct ApiBatchEntry {
    int32_t id = 0;
    int status = ApiObjectMissing;
    std::unique_ptr<OmbraObject> object;
};
bool ApiReadBatchEntry(const unsigned char*& cursor, int32_t& remaining, int32_t expectedId, int32_t expectedKind,
                       int version, ApiBatchEntry& entry);

// ---- MultiOperationRecord --------------------------------------------------------------------
enum ApiOperation : int32_t { ApiOperationSave = 0, ApiOperationDelete = 1 };
constexpr int32_t ApiMultiOperationHeadSize = 16;
struct MultiOperationRecord {
    int32_t kind = 0;
    int32_t operation = ApiOperationSave;
    std::unique_ptr<OmbraObject> previous;   // A
    std::unique_ptr<OmbraObject> next;       // B
};
// Appends a record with the copies given (null: absent).
bool ApiAppendMultiOperation(ApiBytes& out, int32_t kind, int32_t operation, const OmbraObject* previous,
                             const OmbraObject* next, int version);
// Reads one record while at least 16 bytes remain: false (cursor unchanged) when fewer are
// left, a copy announced is missing, short, of an unknown type byte or unreadable.
bool ApiReadMultiOperation(const unsigned char*& cursor, int32_t& remaining, int version, MultiOperationRecord& record);

// ---- MultiOperationResult --------------------------------------------------------------------
constexpr int32_t ApiMultiResultHeadSize = 12;
struct MultiOperationResult {
    int32_t result = 0;
    int32_t id = 0;
    std::string report;
};
// The 12 head bytes of a result; the report text follows them.
void ApiMultiResultHead(unsigned char head[ApiMultiResultHeadSize], int32_t result, int32_t id, int32_t reportLength);
void ApiAppendMultiResult(ApiBytes& out, const MultiOperationResult& result);
enum class ApiResultRead { Ok, End, Bad };
// The client's reading: End when fewer than 12 bytes remain, Bad when the text length is
// negative or longer than what remains.
ApiResultRead ApiReadMultiResult(const unsigned char*& cursor, int32_t& remaining, MultiOperationResult& result);

// ---- form encoding of the login body ---------------------------------------------------------
// Bytes 33 to 126 stay, except "%", "&", "+" and "=", which become "%" and two capital hex
// digits; a blank becomes "+"; every other byte is "%" and two capital hex digits.
std::string ApiFormEncode(const char* text);
// The login body "Name=...&Pwd=...&Version=<version>". The password is the one typed by the
// user: a stored password record never travels (the worker checks a password, not a record).
std::string ApiLoginBody(const char* name, const char* password, int version);
