#pragma once
// WorkerSettings: every setting of the worker, kept as named settings of the calendar data
// (file set 30), one set per workstation number. Portable.
//
// Keys. "TDW" + name + "Platz" + the workstation number in decimal ("TDWTrayIconPlatz3");
// entry i of a list is "TDW" + name + i + "Platz" + number ("TDWAlarmForKals0Platz3"). The
// number is the raw workstation number (-1 gives "...Platz-1").
//
// Values are texts; an unset key reads as the empty text and keeps the default:
//   yes/no   written "Ja" / "Nein"; read yes when the first character is J, j, Y or y
//   number   written in decimal; read as the leading decimal number after optional blanks and
//            a sign ("8080abc" is 8080, "abc" is 0)
//   text     as stored ("TDWLogDirPlatz" and "TDWIServerContentPathPlatz": empty keeps the
//            default); bounded texts are cut to 99 (69 for the server name, 499 for the
//            content folder) characters
//   list     entries 0, 1, ... up to the first empty or unset one, kept in memory as one text
//            with a line feed between entries; written as the non-empty pieces numbered from
//            0 and one empty entry behind the last (higher entries of a longer list written
//            before stay stored but are never read)
//   level    "TDWLogWhatToEventPlatz": "Nothing", "Error", "Warning", "Information";
//            "TDWLogWhatToFilePlatz": the same and "Information1" .. "Information6" (tables
//            below); a name that matches none leaves the masks as they were
//   secret   "TDWAlarmLoginPwdPlatz", "TDWMAPIPasswordPlatz", "TDWPop3PasswordPlatz": stored
//            in the protected form of SecretProtection; a stored value that does not open is
//            the plain password (values stored before protection still work)
//
// Level tables. Before either level is read the POP3, SMTP and web error masks are 3 and the
// detail mask 0. Event "Information": event mask 7 and bit 4 into the three masks. File
// "Information1": file mask 7, bit 4; "Information2" .. "Information6": file mask 7, bits 4
// and 8, detail mask 0, 1, 3, 7, 15. "Nothing", "Error", "Warning": masks 0, 1, 3.
//
// Order. Read: the order of the table in WorkerSettings.cpp. Write: the same order except
// that "TDWImportMailsPlatz" comes before "TDWExportMailsPlatz" and
// "TDWIServerContentPathPlatz" before "TDWIServerSessionTimPlatz". "TDWAlarmPlatz" is not
// among them: the reminder schedule keeps it (WorkerTick).
#include <functional>
#include <string>
#include <vector>

// Where the values live: the calendar engine's named settings (OmbraKalender::GetSetting /
// SetSetting), or a map in the tests.
class WorkerSettingStore {
public:
    virtual ~WorkerSettingStore() = default;
    // The stored text, or "" for an unset key.
    virtual std::string Get(const std::string& key) = 0;
    // 0, or an error code.
    virtual int Set(const std::string& key, const std::string& value) = 0;
};

struct WorkerSettings {
    // Reminders (the calendars, the login whose rights decide what is shown).
    bool showAlarmDialog = true;
    std::string alarmLogin;
    std::string alarmLoginPassword;
    bool trayIcon = true;
    // Synchronisation mails.
    bool exportMails = false;
    bool importMails = false;
    bool importMailsAsk = false;
    bool importMailsAskOverlap = false;
    std::string acceptEMailsFrom;     // list
    std::string entryEMailsIntoCal;   // list of calendar ids
    std::string alarmForKals;         // list of calendar ids
    std::string alarmsAddEmailsTo;    // list
    // Log.
    std::string logDir = ".\\Log";
    long maxLogFileSize = 1048576;
    int maxLogFiles = 10;
    bool flushLogFileAlways = true;
    int eventMask = 3;
    int fileMask = 3;
    // Masks derived from the two levels.
    int pop3LogMask = 3;
    int smtpLogMask = 3;
    int webErrorMask = 3;
    int detailMask = 0;
    // Web server.
    bool startIServer = false;
    int iServerPort = 80;
    int iServerMaxClients = 200;
    int iServerSessionTimeout = 15;   // minutes
    std::string iServerContentPath = ".\\Web";
    int iServerSslMode = 0;   // 0 plain only, 1 TLS only, 2 both
    int iServerSslPort = 443;
    std::string iServerCertName;
    int iServerMinEStrength = 128;
    int iServerMinKStrength = 1024;
    // Mail transport.
    int eMailMode = 1;   // 0 Simple MAPI, 1 SMTP and POP3
    std::string mapiUsername;
    std::string mapiDomain;
    std::string mapiPassword;
    std::string mailSender;
    std::string smtpServer;
    std::string pop3Server;
    std::string pop3Username;
    std::string pop3Password;
    bool connectPop3Send = true;
    bool smtpAuth = false;
    // IP-address mails.
    bool importIpEmails = false;
    bool exportIpEmails = false;
    std::string ipOwnServername;
    std::string ipEmailsTo;     // list
    std::string ipEmailsFrom;   // list
    bool noPrivateIp = true;

    // Reads every key (see the header comment). Unset keys keep the values this object holds.
    void Read(WorkerSettingStore& store, long platz);
    // Writes every key. 0, or the first error of the store (the other keys are still written);
    // a secret that cannot be protected is not written and gives -1.
    int Write(WorkerSettingStore& store, long platz) const;

    // Whether any mail feature is on (the tick's mail schedule and the mail exchanger).
    bool AnyMailFeature() const { return importMails || exportMails || importIpEmails || exportIpEmails; }

    // Level names of the current masks.
    std::string EventLevelName() const;
    std::string FileLevelName() const;
    // Applies a level name as reading does; false (nothing changed) for a name of no table.
    bool ApplyEventLevel(const std::string& name);
    bool ApplyFileLevel(const std::string& name);

    // Keys of a single setting and of a list entry.
    static std::string Key(const char* name, long platz);
    static std::string ListKey(const char* name, int index, long platz);
    // The value forms.
    static bool IsYes(const std::string& text);
    static long LeadingNumber(const std::string& text);
    // The entries of a list text (its non-empty pieces between line feeds).
    static std::vector<std::string> ListEntries(const std::string& text);
    // Reads a list from the store into a text; writes a text as a list.
    static std::string ReadList(WorkerSettingStore& store, const char* name, long platz);
    static int WriteList(WorkerSettingStore& store, const char* name, long platz, const std::string& text);
};
