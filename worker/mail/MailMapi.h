#pragma once
// MailMapi and MailAsUser: the two platform seams of the mail exchanger.
//
// MailMapi is Simple MAPI as the exchanger calls it: the library loaded by name with its 15
// entry points ("MAPIAddress", "MAPIDeleteMail", "MAPIDetails", "MAPIFindNext",
// "MAPIFreeBuffer", "MAPILogoff", "MAPILogon", "MAPILogonEx", "MAPIReadMail",
// "MAPIResolveName", "MAPISaveMail", "MAPISendDocuments", "MAPISendMail", "MAPIInitialize",
// "MAPIUninitialize"), with the records turned into plain values. Results are Simple MAPI's
// (0 success, 16 no more messages for FindNext). On Windows MapiLibrary_win32 implements it
// over "MAPI32.DLL"; elsewhere there is none (every call answers failure), and the tests give
// a stand-in.
//
// MailAsUser is the run-as-user bracket: in service mode the exchanger logs the configured
// Windows user on at construction, and Begin impersonates that user and loads its profile
// for the calls that follow on this thread; End reverts. Windows: MailAsUser_win32
// (LogonUserA, ImpersonateLoggedOnUser, LoadUserProfileA from USERENV.DLL); elsewhere there
// is no other user to become.
#include <memory>
#include <string>
#include <vector>

struct MapiRecipient {
    int recipClass = 1;   // 0 originator, 1 to
    std::string name;
    std::string address;
};

struct MapiFile {
    std::string path;       // the file on disk
    std::string fileName;   // the name shown
};

struct MapiMail {
    std::string subject;
    std::string text;
    MapiRecipient originator;
    std::vector<MapiRecipient> recipients;
    std::vector<MapiFile> files;
};

class MailMapi {
public:
    static constexpr unsigned long LogonUi = 0x1;
    static constexpr unsigned long ServiceFlag = 0x10000;
    static constexpr unsigned long LongMessageIds = 0x4000;
    static constexpr unsigned long EnvelopeOnly = 0x40;
    static constexpr unsigned long Peek = 0x80;
    static constexpr int NoMessages = 16;

    virtual ~MailMapi() = default;
    // Loads the library and looks up the entry points: false (with the system's error number)
    // when the library cannot be loaded.
    virtual bool Load(unsigned long& error) = 0;
    // Whether the library provided that entry point.
    virtual bool Has(const char* entry) const = 0;
    virtual long Initialize(unsigned long flags) = 0;
    virtual void Uninitialize() = 0;
    virtual long Logon(unsigned long uiParam, unsigned long flags, unsigned long long& session) = 0;
    virtual long Logoff(unsigned long long session, unsigned long uiParam) = 0;
    virtual long FindNext(unsigned long long session, unsigned long uiParam, const std::string& seed,
                          std::string& next) = 0;
    virtual long ReadMail(unsigned long long session, unsigned long uiParam, const std::string& id, unsigned long flags,
                          MapiMail& mail) = 0;
    virtual long DeleteMail(unsigned long long session, unsigned long uiParam, const std::string& id) = 0;
    virtual long ResolveName(unsigned long long session, unsigned long uiParam, const std::string& name,
                             MapiRecipient& recipient) = 0;
    virtual long SendMail(unsigned long long session, unsigned long uiParam, const MapiMail& mail) = 0;
    // A temporary file name ("TDS" prefix) that exists now and is empty; "" on failure.
    virtual std::string TempFile() = 0;
    // The platform's library, or none.
    static std::unique_ptr<MailMapi> Platform();
};

class MailAsUser {
public:
    virtual ~MailAsUser() = default;
    // At construction in service mode: the logon of the user. false after a logged failure.
    virtual bool Logon(const char* user, const char* domain, const char* password, std::string& failure) = 0;
    // Impersonation and profile; false (the failure text set) when either failed: the MAPI
    // operation then does not run.
    virtual bool Begin(std::string& failure) = 0;
    virtual void End() = 0;
    static std::unique_ptr<MailAsUser> Platform(bool runsAsService);
};
