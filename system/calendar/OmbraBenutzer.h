#pragma once
// OmbraBenutzer: a calendar of the calendar data (and so its owner's calendar), with its link
// to a calendar of another installation and its working times.
//
// Stored in the engine's tables 40 (the calendar) and 41 (working times; fields in KalSchema.h). Rules:
//   - The id is above 1 (ids come from the engine's counter; 1 is a rights schema's stand-in
//     for a login's default calendar). Load with id 0 gives an empty record.
//   - Name at most 69 characters, reminder address, server name and user name at most 99 (the
//     reminder address 199), the remote calendar name 69, the link password 99; Save refuses
//     longer texts (nothing is cut).
//   - The colour is a Windows colour value: red in bits 0-7, green 8-15, blue 16-23.
//   - The link password is kept as typed: the engine hands it to the other installation's
//     login, so it must be readable.
//   - E-mail synchronisation partners (address, calendar name) and IP addresses are lists;
//     AddEMail and AddIp refuse an empty address or one with a tab, line feed or carriage
//     return (-1, nothing added).
//   - The shown flag (GetShow/SetShow) belongs to the engine object's display and is not
//     stored. Next and previous link the engine's calendar list.
//
// Working times: a list of date ranges (from, to; no date = open) and for each range and
// weekday (0 Monday .. 6 Sunday) two spans begin 1 - end 1, begin 2 - end 2 (XTime, no time
// = none). The range with both dates open ("Always") always exists and cannot be deleted.
// A weekday has working time when begin 1 holds a time. GetArbeitszeit(date) takes the most
// specific range that holds the date: fewest open ends first, then the shortest, then the
// latest start, then the first in the list; "Always" when no other holds it. The times of a
// weekday without a stored entry are empty. Holidays are not looked at here (the callers
// test them with OmbraKalender::GetFeierTagName).
//
// Working-time stream (the worker's client interface): little-endian int32 values: the number
// of ranges, then per range from, to (XDatum values) and for weekday 0 to 6 the four raw XTime
// values: 4 + 120 bytes per range in all.
#include <cstdint>
#include <string>
#include <vector>

#include "String.h"
#include "XDatum.h"
#include "XTime.h"

class FileSet;
class OmbraKalender;

class OmbraBenutzer {
public:
    struct Bereich {
        XDatum von;
        XDatum bis;
        XTime times[7][4];
    };

    OmbraBenutzer();

    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    const String& GetText() const { return m_text; }
    void SetText(const char* text) { m_text = text ? text : ""; }
    int32_t GetFarbe() const { return m_farbe; }
    void SetFarbe(int32_t colour) { m_farbe = colour; }
    const String& GetAlarmEMail() const { return m_alarmEMail; }
    void SetAlarmEmail(const char* address) { m_alarmEMail = address ? address : ""; }
    void SetAlarmEMail(const char* address) { SetAlarmEmail(address); }

    // E-mail synchronisation partners: nonzero while index i exists.
    int GetEMail(int i, String& address) const;
    String GetEMailKal(int i) const;
    int AddEMail(const char* address, const char* calendar);
    void DeleteAllEMails() { m_emails.clear(); }
    int GetEMailCount() const { return int(m_emails.size()); }

    const String& GetServerName() const { return m_serverName; }
    void SetServerName(const char* name) { m_serverName = name ? name : ""; }
    const String& GetKalenderName() const { return m_kalenderName; }
    void SetKalenderName(const char* name) { m_kalenderName = name ? name : ""; }
    const String& GetUserName() const { return m_userName; }
    void SetUserName(const char* name) { m_userName = name ? name : ""; }
    const String& GetPassword() const { return m_password; }
    void SetPassword(const char* password) { m_password = password ? password : ""; }
    int32_t GetFlags() const { return m_flags; }
    void SetFlags(int32_t flags) { m_flags = flags; }
    int GetIp(int i, String& address) const;
    int AddIp(const char* address);
    void DeleteAllIps() { m_ips.clear(); }
    int16_t GetMinEncryptionStrength() const { return m_minEncryption; }
    void SetMinEncryptionStrength(int16_t bits) { m_minEncryption = bits; }
    int16_t GetMinKeyExchange() const { return m_minKeyExchange; }
    void SetMinKeyExchange(int16_t bits) { m_minKeyExchange = bits; }
    XDatum GetIpLastChangeDatum() const { return m_ipDatum; }
    void SetIpLastChangeDatum(XDatum d) { m_ipDatum = d; }
    XTime GetIpLastChangeTime() const { return m_ipZeit; }
    void SetIpLastChangeTime(XTime t) { m_ipZeit = t; }
    // 1 for a calendar of another installation (its server name is not empty).
    int IsLinked() const { return m_serverName.Length() > 0; }

    int GetShow() const { return m_show; }
    void SetShow(int show) { m_show = show ? 1 : 0; }
    OmbraBenutzer* GetNext() const { return m_next; }
    OmbraBenutzer* GetPrev() const { return m_prev; }
    // A chain of calendars that a caller builds itself (the worker's connection keeps the
    // calendar list of the other installation so): SetNext links next behind this record
    // (both ways); DeleteList deletes first and every record after it, each made with new.
    // Never for the engine's own list, which the engine owns.
    void SetNext(OmbraBenutzer* next)
    {
        m_next = next;
        if (next)
            next->m_prev = this;
    }
    static void DeleteList(OmbraBenutzer* first)
    {
        while (first) {
            OmbraBenutzer* next = first->m_next;
            delete first;
            first = next;
        }
    }

    // Working times.
    int GetArbeitszeitBereich(int index, XDatum& von, XDatum& bis) const;
    int GetArbeitszeitByBereich(XDatum von, XDatum bis, int weekday, XTime& b1, XTime& e1, XTime& b2, XTime& e2) const;
    // 0, or -1 for a weekday outside 0..6 (the range is made when it does not exist).
    int SetArbeitszeit(XDatum von, XDatum bis, int weekday, XTime b1, XTime e1, XTime b2, XTime e2);
    // 0 (also when it exists already).
    int CreateBereich(XDatum von, XDatum bis);
    // 0, or -1 for "Always" or a range that does not exist.
    int DeleteBereich(XDatum von, XDatum bis);
    // The working time of the date: 1 when it has some (b1 set), else 0 with four empty times.
    // The engine argument is for calendars of other installations and may be null.
    int GetArbeitszeit(XDatum date, XTime& b1, XTime& e1, XTime& b2, XTime& e2, OmbraKalender* engine) const;
    const std::vector<Bereich>& GetBereiche() const { return m_bereiche; }

    int32_t GetArbeitszeitStreamSize() const;
    // Writes GetArbeitszeitStreamSize bytes; returns the pointer behind them.
    unsigned char* FillArbeitszeitStream(unsigned char* buffer) const;
    // Replaces the working times by those of the stream: 0, or -1 (nothing changed) for a
    // stream that is short, too long or holds a count that does not fit its length, a range
    // whose end lies before its start, a range given twice, or a time value above 86400000
    // (23:59:59.999). A stream without the range "Always" gets an empty one.
    int ReadArbeitszeitStream(const unsigned char* buffer, int32_t length);

    // Reads the record with that id (0 loaded; -1 no such calendar, the record is empty but
    // for the id; or an error code). LoadArbeitszeit reads only the working times.
    int Load(FileSet* fs, int32_t id);
    int LoadArbeitszeit(FileSet* fs);
    // Stores the record and its working times (one sub-transaction). 0 or an error code.
    int Save(FileSet* fs);

    // Copies everything but the list links.
    void CopyFrom(const OmbraBenutzer& other);

private:
    friend class OmbraKalender;
    Bereich* FindBereich(XDatum von, XDatum bis);
    const Bereich* FindBereich(XDatum von, XDatum bis) const;
    void EnsureAlways();

    int32_t m_id = 0;
    String m_text;
    int32_t m_farbe = 0;
    String m_alarmEMail;
    std::vector<std::pair<std::string, std::string>> m_emails;
    String m_serverName;
    String m_kalenderName;
    String m_userName;
    String m_password;
    int32_t m_flags = 0;
    std::vector<std::string> m_ips;
    int16_t m_minEncryption = 0;
    int16_t m_minKeyExchange = 0;
    XDatum m_ipDatum;
    XTime m_ipZeit;
    std::vector<Bereich> m_bereiche;
    int m_show = 0;
    OmbraBenutzer* m_next = nullptr;
    OmbraBenutzer* m_prev = nullptr;
};
