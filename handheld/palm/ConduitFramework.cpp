/*
 * Builds the database environment that the engine and the session work in, and takes it down
 * again. One holder in g_holder serves the process: Get starts it on demand, Current only looks,
 * and Exit deletes it so that a later Get starts anew. The database reports through a static
 * callback, which the destructor detaches before the database goes.
 */
#include "ConduitFramework.h"

#include "AMInst.h"
#include "ConduitStrings.h"
#include "ConduitTexts.h"
#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "MemVerwalt.h"
#include "NetTransManager.h"
#include "OmbraKalender.h"
#include "PalmSyncTypes.h"

namespace {

// Not a static object with a destructor: at the end of the process the framework is left to the
// system (its threads are gone by then, and deleting it would wait for them).
ConduitFramework* g_holder = nullptr;

void ConduitLogCallback(const char* text, void*)
{
    ConduitLogText(text ? text : "", PalmLogMessage);
}

}   // namespace

ConduitFramework* ConduitFramework::Get(const std::string& iniPath)
{
    if (!g_holder) {
        std::unique_ptr<ConduitFramework> holder(new ConduitFramework());
        // A failed start deletes the half-built holder and leaves g_holder null, so the next Get
        // tries again from the beginning.
        if (holder->Start(iniPath) != 0)
            return nullptr;
        g_holder = holder.release();
    }
    return g_holder;
}

ConduitFramework* ConduitFramework::Current()
{
    return g_holder;
}

void ConduitFramework::Exit()
{
    delete g_holder;
    g_holder = nullptr;
}

ConduitFramework::~ConduitFramework()
{
    // Cleared only while the registration is still this object's, so one made by someone else
    // stays.
    if (DataBase::SysVerwaltData == this) {
        DataBase::SysVerwaltCallBackFunc = nullptr;
        DataBase::SysVerwaltData = nullptr;
    }
    if (AMInst::GetCurrent() == m_application.get())
        AMInst::SetCurrent(nullptr);
    // The reverse of the order in Start. After a start that failed midway the same lines work, as
    // resetting an empty pointer does nothing.
    m_application.reset();
    m_database.reset();
    m_memory.reset();
    m_files.reset();
}

long ConduitFramework::GetPlatz() const
{
    return m_application ? m_application->GetPlatz() : -1;
}

int ConduitFramework::Start(const std::string& iniPath)
{
    m_files = std::make_unique<FileManager>();
    m_memory = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    m_database = std::make_unique<DataBase>();
    m_application = std::make_unique<AMInst>(iniPath.c_str());
    m_application->Init(0, 0);
    AMInst::SetCurrent(m_application.get());
    DataBase::SysVerwaltCallBackFunc = &ConduitLogCallback;
    DataBase::SysVerwaltData = this;

    for (int kind = 0; kind < 3; ++kind) {
        const char* path = m_application->GetPfad(kind);
        // A missing or empty path is entered as the current folder.
        FileManager::enterpfad(kind, path && *path ? path : ".");
    }
    long mode = m_application->GetTMMode();
    // A mode outside 0 to 2 counts as 0: 3 or -1 gives 0, and the server settings below are then
    // not read.
    DataBase::UseTransManager = (mode >= 0 && mode <= 2) ? int(mode) : 0;
    if (DataBase::UseTransManager == 2) {
        NetTransManager::Install();
        if (*m_application->GetServerIp())
            DataBase::SetDbServerIp(m_application->GetServerIp());
        if (m_application->GetServerPort() > 0 && m_application->GetServerPort() < 65536)
            DataBase::DbServerPort = int(m_application->GetServerPort());
    }
    if (DataBase::InitTM(1, 1) != 0) {
        // The error is taken before anything is logged; its text, when there is one, follows the
        // general message.
        auto e = FileManager::TakeError();
        ConduitLog(IDS_DATABASE_START, PalmLogMessage);
        if (e)
            ConduitLogText(e->GetShortText(), PalmLogMessage);
        return -1;
    }
    FileSet* fs = DataBase::GetFileset(30);
    if (!fs) {
        ConduitLog(IDS_DATABASE_START, PalmLogMessage);
        return -1;
    }
    for (int kind = 0; kind < 3; ++kind)
        fs->SetLocation(kind, m_application->GetPfad(kind));
    if (m_application->GetPlatz() < 0) {
        // A negative answer leaves the workstation without a number, and the start still succeeds.
        long number = OmbraKalender::TakeNextPlatz(fs);
        if (number >= 0 && m_application->WritePlatz(number) != 0)
            m_application->SetPlatz(number);
    }
    return 0;
}
