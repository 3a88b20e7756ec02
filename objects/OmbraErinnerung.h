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
#include <cstdint>
#include <string>

#include "String.h"
#include "XDatum.h"
#include "XTime.h"

class KalStreamReader;
class KalStreamWriter;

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

    // Copies every field, the desktop's included.
    void CopyFrom(const OmbraErinnerung& other) { *this = other; }
    // 1 when the two reminders differ in a field that the user sets (the seven fields above,
    // the addresses and the dialog flag); the ids are not compared.
    int Differs(const OmbraErinnerung& other) const;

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
    std::string m_emails;  // the addresses joined by line feeds
};
