#pragma once
// SichDriver: the backup tool's command line and run. The command line is cut into tokens
// (Tokenize) and read by a state machine: options, then one command (view, compress,
// decompress, copy) with its arguments. Store items write into the archive at once; restore
// items build the selection, which the restore uses at the end of the run. The end of the run
// restores (when asked for), finishes an archive being written, shows the run's message in
// one box, and ends the progress dialog.
//
// The exit code says how the run went (a caller such as a script can rely on it):
//   0  everything asked for was done (also: the help text for an empty command line or "?")
//   1  something failed or was left out (the run's message, or problems listed on the way)
//   2  the user cancelled a file dialog or aborted the run
//   3  the command line was not understood (unknown command, invalid item, value too long)
#include <cstdint>
#include <string>
#include <vector>

class SichArchive;
class SichCallback;
class SichHost;

struct SichSettings {
    std::string dataDir = "\\quilla\\data\\";   // at most 499 characters
    std::string serverIp = "127.0.0.1";         // at most 99 characters
    long serverPort = 1970;
    int tmMode = 0;   // 0 multi, 1 single, 2 network
    bool copyNewer = false;
    std::string copyDestination;
};

class SichDriver {
public:
    enum Exit { ExitDone = 0, ExitFailed = 1, ExitAborted = 2, ExitUsage = 3 };
    static constexpr size_t MaxToken = 363;
    static constexpr size_t MaxDataDir = 499;
    static constexpr size_t MaxServerIp = 99;

    SichDriver(SichCallback& callback, SichArchive& archive, SichHost& host);

    // The whole run: every token, then the end of the run. Returns the exit code.
    int Run(const std::string& commandLine);

    static std::vector<std::string> Tokenize(const std::string& commandLine);
    // One token into the state machine; false when the reading of tokens ends.
    bool Feed(const std::string& token);
    void EndOfRun();
    int ExitCode() const;

    // Installs the transaction manager of network mode (2); called once, before the database
    // starts in that mode. The program supplies it (it links the store's network client), so
    // that this core needs no sockets. Without it mode 2 fails at the database set-up.
    using NetworkInstaller = void (*)();
    void SetNetworkInstaller(NetworkInstaller install) { m_networkInstaller = install; }

    // The ini file that /dataini reads ("qu.ini" in the current directory).
    void SetIniName(const std::string& name) { m_iniName = name; }
    const SichSettings& Settings() const { return m_settings; }
    int State() const { return m_state; }
    bool DatabaseSetUp() const { return m_dbSetUp; }
    bool RestoreRequested() const { return m_restore; }

    // The help text, line by line as it is listed.
    static std::vector<std::string> HelpLines();

private:
    bool SetUpDatabase();
    bool ReadIni();
    void ListHelp();
    bool Invalid(int textId);
    bool TooLong(const std::string& token);
    bool AskName(const std::string& token, bool save, std::string& name);
    bool CopyPattern(const std::string& pattern);

    SichCallback& m_callback;
    SichArchive& m_archive;
    SichHost& m_host;
    SichSettings m_settings;
    std::string m_iniName = "qu.ini";
    NetworkInstaller m_networkInstaller = nullptr;
    int m_state = 0;
    bool m_dbSetUp = false;
    bool m_dbReady = false;
    bool m_restore = false;
    bool m_writing = false;
    bool m_cancelled = false;
    bool m_usage = false;
    bool m_helpOnly = false;
    long m_rememberedFileset = 0;
    std::string m_rememberedPattern;
};
