/*
 * Builds up and takes down one cycle of the database server: the framework objects, then the
 * configuration, then the server. Settings are copied out of config, to the log writer when it is
 * loaded and to the server when it is made, so a later change to config reaches neither by itself.
 * The framework is reached through static pointers, the current application instance and the
 * database's error callback, which point to this context until TearDown takes them back.
 */
#include "DbServerContext.h"

#include "DataBase.h"
#include "DbServiceServer.h"
#include "FileManager.h"
#include "MemVerwalt.h"

#include <cerrno>
#include <string>
#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

DbServerAMInst::~DbServerAMInst() = default;

DbServerContext::DbServerContext(int instance) : m_instance(instance)
{
    log.instance = instance;
}

DbServerContext::~DbServerContext()
{
    TearDown();
}

void DbServerContext::SysVerwaltCallBack(const char* text, void* data)
{
    if (data)
        static_cast<DbServerContext*>(data)->log.WriteLog(LogError, text, ToEventLog);
}

void DbServerContext::ApplyLogSettings()
{
    log.eventMask = config.eventMask;
    log.fileMask = config.fileMask;
    log.folder = config.logDir;
    log.maxFileSize = config.maxLogFileSize;
    log.maxFiles = config.maxLogFiles;
    log.flushAlways = config.flushAlways;
}

int DbServerContext::StartFramework(bool withTM, const char* iniName)
{
    log.OpenEventSource("TidoraDbServer");
    m_files = std::make_unique<FileManager>();
    m_memory = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    m_database = std::make_unique<DataBase>();
    DataBase::SysVerwaltCallBackFunc = &DbServerContext::SysVerwaltCallBack;
    DataBase::SysVerwaltData = this;
    m_application = std::make_unique<DbServerAMInst>(iniName);
    m_application->Init(0, 0);
    AMInst::SetCurrent(m_application.get());
    for (int kind = 0; kind < 3; ++kind)
        FileManager::enterpfad(kind, m_application->GetPfad(kind));
    m_framework = true;
    DataBase::UseTransManager = 1;
    if (!withTM)
        return 0;
    int rc = DataBase::InitTM(1, 1);
    if (rc != 0) {
        std::string text = "The database could not be started: ";
        auto e = FileManager::TakeError();
        // Without a stored error the number stands in: an rc of 5 gives "The database could not be
        // started: 5".
        text += e ? e->GetShortText() : std::to_string(rc);
        log.WriteLog(LogError, text.c_str(), 1);
    }
    return rc;
}

void DbServerContext::LoadConfiguration(DbConfigStore* store)
{
    config.Load(store);
    ApplyLogSettings();
#ifdef _WIN32
    // The result is not looked at, because an existing folder also makes the call fail. Only the
    // last part of the path is made; its parents must exist.
    _mkdir(config.logDir.c_str());
#else
    mkdir(config.logDir.c_str(), 0777);
#endif
}

bool DbServerContext::SaveConfiguration(DbConfigStore& store)
{
    return config.Save(store);
}

void DbServerContext::StartServer()
{
    m_server = std::make_unique<DbServiceServer>(&log);
    m_server->logMask = config.serverLogMask;
    m_server->socketLogMask = config.socketLogMask;
    m_server->maxClients = config.maxClients;
    m_server->port = config.port;
    // The server gets an empty address for "*", so both spellings of "every address" reach it as
    // one.
    m_server->bindAddress = config.listenAddress == "*" ? std::string() : config.listenAddress;
    m_server->allowedClients.Parse(config.allowedClients);
    m_server->adminClients.Parse(config.adminClients);
    for (const std::string& bad : m_server->allowedClients.GetRejected())
        log.WriteLog(LogWarning, ("AllowedClients: entry not understood: " + bad).c_str(), 1);
    for (const std::string& bad : m_server->adminClients.GetRejected())
        log.WriteLog(LogWarning, ("AdminClients: entry not understood: " + bad).c_str(), 1);
    m_server->Start();
}

void DbServerContext::TearDown()
{
    // The server goes first: its client threads write to the log until they have ended. A second
    // call, as from the destructor after an explicit TearDown, finds empty pointers and
    // m_framework false.
    m_server.reset();
    log.Close();
    if (m_framework) {
        // The static pointers are cleared only while they still point here, so another context
        // that has registered itself since keeps its own. The comparison needs m_application,
        // hence it comes before the resets.
        if (AMInst::GetCurrent() == m_application.get())
            AMInst::SetCurrent(nullptr);
        if (DataBase::SysVerwaltData == this) {
            DataBase::SysVerwaltCallBackFunc = nullptr;
            DataBase::SysVerwaltData = nullptr;
        }
    }
    m_application.reset();
    m_database.reset();
    m_memory.reset();
    m_files.reset();
    m_framework = false;
    log.CloseEventSource();
}
