#pragma once
// DbServerContext: one run of the database server's cycle (made anew at each reload): its
// configuration, its log writer ("TDSLog" files, event source "TidoraDbServer"), the
// framework objects and the server.
//
// Order of use: StartFramework (with or without the transaction manager), LoadConfiguration,
// StartServer; TearDown (or the destructor) deletes the server (which stops it and waits for
// every client), closes the log, and deletes the application instance, the database, the
// memory manager and the file manager, in this order.
#include "AMInst.h"
#include "DbServerConfig.h"
#include "LogWriter.h"

#include <memory>
#include <string>

class FileManager;
class MemVerwalt;
class DataBase;
class DbServiceServer;

// The application instance of the server on "qu.ini"; it adds nothing to AMInst.
class DbServerAMInst : public AMInst {
public:
    explicit DbServerAMInst(const char* iniName) : AMInst(iniName) {}
    ~DbServerAMInst() override;
};

class DbServerContext {
public:
    explicit DbServerContext(int instance);
    ~DbServerContext();
    DbServerContext(const DbServerContext&) = delete;
    DbServerContext& operator=(const DbServerContext&) = delete;

    // The framework: event source, file manager, memory manager, database (with its error
    // callback), the application instance on iniName (its data paths become the file
    // manager's), transaction manager mode 1 and, withTM, the transaction manager. 0, or the
    // error of InitTM (logged).
    int StartFramework(bool withTM, const char* iniName = "qu.ini");
    // Reads the configuration (store may be null: the defaults), hands it to the log writer
    // and makes the log folder.
    void LoadConfiguration(DbConfigStore* store);
    bool SaveConfiguration(DbConfigStore& store);
    // Makes and starts the server with the configuration.
    void StartServer();
    void TearDown();

    DbServerConfig config;
    LogWriter log{"TDSLog"};
    int applied = 0;   // set by the configuration page when the user confirmed it

    DbServiceServer* GetServer() const { return m_server.get(); }
    // The database's error callback: data is the context; the text goes to the log as an error
    // with the event log included.
    static void SysVerwaltCallBack(const char* text, void* data);

private:
    void ApplyLogSettings();

    int m_instance;
    std::unique_ptr<FileManager> m_files;
    std::unique_ptr<MemVerwalt> m_memory;
    std::unique_ptr<DataBase> m_database;
    std::unique_ptr<DbServerAMInst> m_application;
    std::unique_ptr<DbServiceServer> m_server;
    bool m_framework = false;
};
