#pragma once
// ConduitFramework: the framework inside the HotSync manager's process, one per process. An
// export call starts it and, in the conduit library, ends it again before it returns (see
// ConduitDll_win32.cpp); Exit ends it wherever it runs.
//
// Start (ConduitInitFramework): the file manager, the memory manager (2000000, 4000000,
// 8000000), the database object and the application instance on the given "qu.ini" (Init(0,
// 0), registered as the process's instance); the database's message callback writes to the
// HotSync log (activity 17); then the data folder, the transaction manager's mode ([Pfade],
// [Datenbank_intern] of "qu.ini", mode 2 through the database server) and DataBase::InitTM(1,
// 1), and the file set's locations as the client's start-up sets them. A workstation without a
// number ([Allgemein] UnserPlatz missing or negative) takes the "NextPlatz" counter, raises it
// and writes its number into "qu.ini".
// Stop (ConduitExitFramework): the application instance, the database object, the memory
// manager and the file manager, in this order.
#include <memory>
#include <string>

class AMInst;
class DataBase;
class FileManager;
class MemVerwalt;

class ConduitFramework {
public:
    // The holder of the process, started when none is (iniPath: the "qu.ini" to use); null when
    // the start failed (the reason went to the HotSync log).
    static ConduitFramework* Get(const std::string& iniPath);
    static ConduitFramework* Current();
    // Ends and deletes the holder (process detach).
    static void Exit();

    ~ConduitFramework();
    long GetPlatz() const;

private:
    ConduitFramework() = default;
    int Start(const std::string& iniPath);

    std::unique_ptr<FileManager> m_files;
    std::unique_ptr<MemVerwalt> m_memory;
    std::unique_ptr<DataBase> m_database;
    std::unique_ptr<AMInst> m_application;
};
