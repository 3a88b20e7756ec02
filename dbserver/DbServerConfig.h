#pragma once
// DbServerConfig: the database server's configuration, its values in the registry and on the
// configuration page. Portable: the registry is reached through a DbConfigStore, which the
// Windows program implements on HKEY_LOCAL_MACHINE "SOFTWARE\Varnholt Gbr\TidoraDbServer"
// (the instance number appended to the last part of the key name) and the tests on a map.
//
// Values (REG_SZ) and defaults:
//   "TrayIcon" "Yes", "LogDir" ".\Log", "MaxLogFileSize" "1048576", "MaxLogFiles" "10",
//   "FlushLogFileAlways" "No", "LogWhatToEvent" "Warning", "LogWhatToFile" "Warning",
//   "Port" "1970", "MaxClients" "1000",
// and the three of the server's access rules (README.md):
//   "ListenAddress" "127.0.0.1"   the address the server listens on ("" or "*": every one)
//   "AllowedClients" "127.0.0.1"  the clients it serves (DbAddressList)
//   "AdminClients" "127.0.0.1"    the clients that may ask for statistics and end clients
// A value that is missing is written with its default.
#include <string>

// Where the values live. Read answers false for a missing value (or when the store cannot be
// opened); Write answers false when the value could not be written.
class DbConfigStore {
public:
    virtual ~DbConfigStore() = default;
    virtual bool Read(const char* name, std::string& value) = 0;
    virtual bool Write(const char* name, const std::string& value) = 0;
};

struct DbServerConfig {
    int eventMask = 3;
    int fileMask = 3;
    std::string logDir = ".\\Log";
    long maxLogFileSize = 1048576;
    int maxLogFiles = 10;
    int flushAlways = 1;
    int socketLogMask = 0;
    int serverLogMask = 3;
    int port = 1970;
    int maxClients = 1000;
    int trayIcon = 1;
    std::string listenAddress = "127.0.0.1";
    std::string allowedClients = "127.0.0.1";
    std::string adminClients = "127.0.0.1";

    // Reads every value (missing ones are written with their default). With no store the
    // defaults are used.
    void Load(DbConfigStore* store);
    // Writes every value; false when one could not be written.
    bool Save(DbConfigStore& store) const;

    // The texts of the log values.
    std::string EventText() const;
    std::string FileText() const;
    // A yes of the flags: first letter J, j, Y or y.
    static bool IsYes(const std::string& text);

    // The configuration page: what its two combo boxes show, and what a confirmed page stores.
    struct Page {
        bool trayIcon = true;
        int eventIndex = 0;   // "Nothing", "Errors", "Errors+Warnings", "Info-Level 1"
        int fileIndex = 0;    // "Nothing", "Errors", "Errors+Warnings", "Info-Level 1" .. "Info-Level 6"
        std::string folder;
        std::string sizeKb;   // maximum size in KB
        std::string files;
        bool flush = false;
        std::string port;
        std::string maxClients;
    };
    Page ToPage() const;
    void FromPage(const Page& page);
};
