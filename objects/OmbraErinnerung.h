#pragma once
// OmbraErinnerung: the reminder embedded in every calendar object (no virtual operations).
//
// Fields (all 0 initially): Datum and Zeit (when it is due), Typ (0 relative to the object's
// start, Param units of Mode before it; 1 at a fixed date and time), Param, Mode (0 minutes,
// 1 hours, 2 days, 3 weeks, 4 months), Valid (1 = the object has a reminder), ZeitEntered (the
// time of day as entered for a fixed reminder; 00:00, value 1, for a relative one).
//
// The desktop adds: the reminder's id, the id of its object, the flag not to show the reminder
// dialog (mail only) and a list of e-mail addresses. An address is a non-empty text without a
// line feed and without a 0 byte; AddEMail refuses any other. The object's SetId keeps the
// object id here in step with the object (OmbraObject.h).
//
// Stream: block 3 (KalObjectStream.h); the addresses travel as one text joined by line feeds.
//
// ---- When a reminder is due: CalculateDatum and IsDue --------------------------------------------
// CalculateDatum(base date, base time) works out Datum and Zeit from the object's start (its
// GetBaseDate and GetBaseTime, or for a recurring object the occurrence's date and start time):
//   - A reminder that is not valid stays as it is (answer -1).
//   - Relative (Typ 0): Param units of Mode before the start. Minutes (Mode 0) and hours (1)
//     are subtracted from the moment base date + base time, across midnight and month ends
//     (10 minutes before 00:05 is 23:55 of the day before). Days (2), weeks (3, seven days) and
//     months (4, calendar months: 31 March minus one month is the last day of February, 31 May
//     minus three months 28 or 29 February) are subtracted from the base date, and the time is
//     the time as entered (ZeitEntered): "n days before, at this time". A negative Param counts
//     forward. A Mode outside 0..4 counts as minutes.
//   - Fixed (Typ not 0): Datum stays; Zeit becomes the time as entered.
//   - Times: no time (0) is 00:00; 24:00 (86400001), the end of the day, is 00:00 of the next
//     day, so a computed Zeit always lies from 00:00:00.000 (1) to 23:59:59.999 (86400000) and a
//     reminder is found in the list of the day on which it falls due. A value above 86400001
//     counts as 24:00, one below 0 as 00:00.
//   - The reminder is left not valid (Valid 0, Datum no date, Zeit no time; answer -1) when a
//     relative reminder has no base date, when a fixed one has no date, or when the result lies
//     outside 2 January 1900 .. 31 December 9999. Otherwise Valid stays set and the answer is 0.
// IsDue(from date, from time, now date, now time): 1 when the reminder is valid and its moment
// (Datum, Zeit, times read as above) lies in the window from `from` (inclusive) to `now`
// (exclusive); consecutive windows that touch take every reminder exactly once.
#include <cstdint>
#include <string>

#include "String.h"
#include "XDatum.h"
#include "XTime.h"

class KalStreamReader;
class KalStreamWriter;
class FileSet;

class OmbraErinnerung {
public:
    XDatum GetDatum() const { return m_datum; }
    void SetDatum(XDatum value) { m_datum = value; }
    XTime GetZeit() const { return m_zeit; }
    void SetZeit(XTime value) { m_zeit = value; }
    int GetTyp() const { return m_typ; }
    void SetTyp(int value) { m_typ = value; }
    int GetParam() const { return m_param; }
    void SetParam(int value) { m_param = value; }
    int GetMode() const { return m_mode; }
    void SetMode(int value) { m_mode = value; }
    int GetValid() const { return m_valid; }
    void SetValid(int value) { m_valid = value; }
    XTime GetZeitEntered() const { return m_zeitEntered; }
    void SetZeitEntered(XTime value) { m_zeitEntered = value; }

    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    int32_t GetObjectId() const { return m_objectId; }
    void SetObjectId(int32_t id) { m_objectId = id; }
    int GetDontShowDialog() const { return m_dontShowDialog; }
    void SetDontShowDialog(int value) { m_dontShowDialog = value; }

    // Address number index (from 0) into address; nonzero while the index exists, 0 after the
    // last address (address unchanged then).
    int GetEMail(int index, String& address) const;
    // Appends an address; 0 on success, -1 for an empty address or one holding a line feed or
    // a 0 byte (nothing is added then).
    int AddEMail(const String& address);
    int AddEMail(const char* address);
    void DeleteAllEMails() { m_emails.clear(); }
    int GetEMailCount() const;

    // Datum and Zeit from the object's start; 0 when the reminder is valid afterwards, else -1
    // (see above).
    int CalculateDatum(XDatum baseDate, XTime baseTime);
    // 1 when the reminder is valid and falls due in [from, now) (see above).
    int IsDue(XDatum fromDate, XTime fromTime, XDatum nowDate, XTime nowTime) const;

    // Copies every field, the desktop's included.
    void CopyFrom(const OmbraErinnerung& other) { *this = other; }
    // 1 when the two reminders differ in a field that the user sets (the seven fields above,
    // the addresses and the dialog flag); the ids are not compared.
    int Differs(const OmbraErinnerung& other) const;

    // Persistence in the calendar data (file set 30), defined by the calendar engine's library
    // (system/calendar/KalObjectDb.cpp). A stored reminder's id is its object's id. Load fills
    // the reminder of that id (0 loaded, -1 none stored, else an error code); Save stores it
    // for its object (GetObjectId), which must be stored (0 or an error code).
    int Load(FileSet* fs, int32_t id);
    int Save(FileSet* fs) const;

    // Block 3 of the stream.
    int64_t StreamSize() const { return 47 + int64_t(m_emails.size()); }
    void FillStream(KalStreamWriter& writer) const;
    bool ReadFromStream(KalStreamReader& reader);

private:
    static int IsAcceptableAddress(const char* text, size_t length);
    static int IsAcceptableAddressText(const char* text, size_t length);

    XDatum m_datum;
    XTime m_zeit;
    int32_t m_typ = 0;
    int32_t m_param = 0;
    int32_t m_mode = 0;
    int32_t m_valid = 0;
    XTime m_zeitEntered;

    int32_t m_id = 0;
    int32_t m_objectId = 0;
    int32_t m_dontShowDialog = 0;
    std::string m_emails;   // the addresses joined by line feeds
};
