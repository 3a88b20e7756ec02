#pragma once
// InternetCalendar (kind 2, "Tidora over the Internet"): a RemoteCalendar that reaches the
// other installation through its worker's client interface over HTTP or HTTPS. Every
// operation is one request on one kept-alive connection (a request is written and its whole
// answer read before the next); the requests, answer heads, records, time-outs and the zlib
// bodies are those of the worker's wire (worker/api: ApiProtocol.h, ApiRequests.h,
// ApiAnswerReader.h, ApiCompression.h), which this kind links.
//
// Connection string (field 6 of the partner row): address[:port]#<TLS Y/N><check Y/N>
// <strength>#<key exchange>, e.g. "192.168.1.20:8080#YY128#1024". Read with the defaults
// port 80, TLS off, certificate check off, strength 128, key exchange 1024: without "#" the
// whole text is the address; a letter other than Y or N ends the reading there; the two
// numbers are read (as atol reads them) only when the second "#" exists, and 0 keeps the
// default; a port that reads as 0 is 80.
//
// Batches: CanGetObjects and CanMultiOperation answer 1. GetObjects sends the announced ids
// and MultiOperation the run's operation list in requests of at most 1000 entries, each with
// the status-line time-out 5 x n + 20 seconds (2500 operations: 1000, 1000, 500 with 5020,
// 5020, 2520).
//
// Rules of this implementation:
//   - Passwords travel only over TLS with a checked server certificate. Login refuses (with
//     LoginNeedsTlsText, nothing sent) on a TLS connection without the certificate check and
//     on a plain connection, except when the connection string chose plain HTTP itself ("N"
//     as its TLS letter: the user cleared "Use SSL encryption" on the connection page, whose
//     boxes start ticked for a new partner). A string without "#" (TLS off by default) is no
//     such choice. A stored password record (stored = 1) is never sent: it is a password
//     equivalent of this installation that no worker checks.
//   - After a save the new copy carries what the worker stored: an object that received its
//     id from the worker starts with change sequence number 0 (the worker's rule for a new
//     object); a changed object keeps the number and stamp it was sent with, and the number
//     rises by 2 only when it was sent with the stored copy's very stamp and differs from it in
//     more than references and states (the engine's rule for a changed object with an
//     unchanged stamp). So both sides and both references carry the
//     same stamp after a run.
//   - The calendar list, the unique id and the object requests outlive Close; the next Open
//     replaces the list and the id.
//   - The TLS socket takes the key exchange of the string and the strength, but never less
//     than 128 bits of cipher strength: the page still offers 0, 40, 56 and 80, which the
//     socket's TLS 1.2 floor has no ciphers for anyway.
//   - The trust file (SetTrustFile) adds root certificates for the certificate check besides
//     the system's.
//
// The connection page (dialog 198) is a Windows dialog (InternetCalendarPage_win32.cpp);
// its portable rules are in InternetCalendarPage.h. CreatePage gives none in a build without
// windows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RemoteCalendar.h"

class SysSocket;
struct SyncPartnerSettings;

// The texts of this kind (the program's strings 727 to 732).
inline constexpr char InternetKindName[] = "Tidora over the Internet";                         // 727
inline constexpr char InternetConnectFailedText[] = "Couldn't connect.";                       // 728
inline constexpr char InternetSecurityErrorText[] = "Certificate or security error!";          // 729
inline constexpr char InternetWriteErrorText[] = "Error writing on the network!";              // 730
inline constexpr char InternetReadErrorText[] = "Error reading from the network!";             // 731
inline constexpr char InternetInvalidLoginText[] = "Invalid username/password combination!";   // 732
inline constexpr char LoginNeedsTlsText[] =
    "The password is only sent over an SSL connection with a checked server certificate. Tick "
    "\"Use SSL encryption\" and \"Check Server certificate\" for this partner (or clear \"Use SSL "
    "encryption\" to send it unencrypted).";

// The text of the program's string id 727 to 732 ("" for another id).
const char* InternetKindText(int id);

// A connection string read with the rules above.
struct InternetConnection {
    std::string address;
    int port = 80;
    int tls = 0;
    int certificateCheck = 0;
    int strength = 128;
    int keyExchange = 1024;
    int explicitTls = 0;   // the TLS letter was there (Y or N)
};
InternetConnection ParseInternetConnection(const char* connection);
// The string the page stores: address, "#", the two letters, strength, "#", key exchange.
std::string InternetConnectionString(const std::string& address, int tls, int check, const std::string& strength,
                                     const std::string& keyExchange);

class InternetCalendar : public RemoteCalendar {
public:
    explicit InternetCalendar(SyncPartnerManager* manager);
    ~InternetCalendar() override;

    String GetKindName() override { return InternetKindName; }
    int GetKind() override { return 2; }
    SyncWindowHandle CreatePage(SyncWindowHandle parent) override;
    void Close() override;
    OmbraBenutzer* GetFirstBenutzer() override { return m_calendars; }
    String GetUniqueId() override { return m_uniqueId.c_str(); }
    int CheckKalRights(int32_t kalId, int32_t options, String& warnings) override;
    String Open(const char* connection) override;
    String Login(const char* name, const char* password, int stored) override;
    String CreateObject(int kind, std::unique_ptr<OmbraObject>& object, String& warnings) override;
    String CopyObject(int kind, OmbraObject* target, const OmbraObject* source, int& ok, String& warnings) override;
    String DeleteObject(int kind, OmbraObject* stored, int& ok, String& warnings) override;
    String SaveObject(int kind, OmbraObject* stored, OmbraObject* neu, int& ok, String& warnings) override;
    String GetObjectById(int kind, int32_t id, std::unique_ptr<OmbraObject>& object,
                         const OmbraObject* localCounterpart, int& missing, String& warnings) override;
    String StartSearch(KalSearch& search, OmbraKalender* localEngine, long& count, String& warnings) override;
    String WeiterSuchen(std::unique_ptr<OmbraObject>& object, String& warnings, long& position) override;
    void EndSearch() override;
    int CanGetObjects() override { return 1; }
    int CanMultiOperation() override { return 1; }
    String AddObjectRequest(int kind, int32_t id) override;
    String ClearObjectRequests() override;
    String GetObjects() override;
    String MultiOperation(SyncOperationList& list, String& warnings) override;

    void SetTrustFile(const std::string& path) { m_trustFile = path; }
    int GetRequestCount() const { return int(m_requests.size()); }
    const InternetConnection& GetConnection() const { return m_connection; }
    int IsOpen() const { return m_socket != nullptr; }

    // The partner row that the connection page edits (fields 6 and 11) when its load and store
    // messages bring none; the wizard hands its row with each message.
    SyncPartnerSettings* PageRow = nullptr;

protected:
    // The socket operations, replaceable for tests and the fuzz target: SysSocket results
    // (0 success; 11 and 12 the TLS socket's certificate and security failures).
    virtual int SocketConnect(const InternetConnection& c);
    virtual int SocketRead(unsigned char* buffer, int size, int& received, int timeoutSeconds);
    virtual int SocketWrite(const void* data, size_t length);
    virtual void SocketClose();
    virtual int HasSocket() const { return m_socket != nullptr; }

private:
    struct ObjectRequest {
        int kind = 0;
        int32_t id = 0;
        int state = 1;   // 1 no such object known; 0 exists, not visible
        std::unique_ptr<OmbraObject> object;
    };
    class Source;
    friend class Source;

    // One exchange: writes the head (and the body), reads the answer head with the time-out.
    // "" or 730/731.
    String Exchange(const std::string& head, const std::vector<unsigned char>* body, int timeout);
    int ReadBody(std::vector<unsigned char>& body);
    int SkipBody();
    void AppendReport(String& warnings, int kind, const OmbraObject* object, int deleting,
                      const std::vector<std::string>& problems);
    // The new copy's id and stamp after the worker stored it (see the rules above).
    static void TakeStoredState(OmbraObject* neu, const OmbraObject* stored, int32_t givenId);
    void ClearFound();

    InternetConnection m_connection;
    std::string m_cookieLine;
    SysSocket* m_socket = nullptr;
    std::unique_ptr<unsigned char[]> m_buffer;
    int m_bufferSize = 100;
    int m_inBuffer = 0;
    int m_position = 0;
    int m_status = 0;
    long m_contentLength = 0;
    int m_serverVersion = 1;
    std::string m_uniqueId;
    std::vector<std::unique_ptr<OmbraObject>> m_found;
    size_t m_foundNext = 0;
    OmbraBenutzer* m_calendars = nullptr;
    std::vector<ObjectRequest> m_requests;
    std::string m_trustFile;
};
