#include "DbServedFolder.h"

#include "DataBase.h"
#include "DbServer.h"
#include "FileManager.h"
#include "MemVerwalt.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

const char* const kDirVariable = "TIDORA_DBHOST_DIR";
const char* const kPortFileVariable = "TIDORA_DBHOST_PORTFILE";

void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}   // namespace

int DbServedFolder::Start(const std::string& dir)
{
    m_portFile = dir + ".port";
    std::remove(m_portFile.c_str());
    m_host = TestProcess::Start("DbServerHost.Serve", {{kDirVariable, dir}, {kPortFileVariable, m_portFile}});
    m_port = 0;
    for (int i = 0; i < 3000 && m_port == 0 && m_host.Started() && m_host.Running(); ++i) {
        std::ifstream in(m_portFile);
        if (!(in >> m_port))
            m_port = 0;
        if (m_port == 0)
            Pause();
    }
    return m_port;
}

void DbServedFolder::Stop()
{
    if (m_host.Started()) {
        {
            std::ofstream(m_portFile + ".stop") << "stop\n";
        }
        for (int i = 0; i < 6000 && m_host.Running(); ++i)
            Pause();
        if (m_host.Running())
            m_host.Kill();
        m_host.Wait();
        m_host = TestProcess();
    }
    if (!m_portFile.empty()) {
        std::remove(m_portFile.c_str());
        std::remove((m_portFile + ".stop").c_str());
    }
    m_port = 0;
}

void DbServedFolder::Kill()
{
    if (m_host.Started() && m_host.Running())
        m_host.Kill();
    Stop();
}

bool DbServedFolder::IsServerProcess()
{
    return !EnvOr(kDirVariable).empty();
}

void DbServedFolder::ServeFolderOfThisProcess()
{
    std::string dir = EnvOr(kDirVariable);
    FileManager fm;
    FileManager::enterpfad(0, dir.c_str());
    FileManager::enterpfad(1, dir.c_str());
    FileManager::enterpfad(2, dir.c_str());
    MemVerwalt mv(2000000, 4000000, 8000000);
    DataBase db;
    DataBase::UseTransManager = 1;
    ASSERT_EQ(DataBase::InitTM(1, 1), 0) << TakeErrorText();
    DbServer server;
    server.port = 0;
    server.logMask = 1;
    server.Start();
    for (int i = 0; i < 1000 && !server.GetListeningPort(); ++i)
        Pause();
    ASSERT_NE(server.GetListeningPort(), 0);
    std::string portFile = EnvOr(kPortFileVariable);
    {
        std::ofstream out(portFile + ".new");
        out << server.GetListeningPort() << "\n";
    }
    std::filesystem::rename(portFile + ".new", portFile);
    for (int i = 0; i < 60000 && !std::filesystem::exists(portFile + ".stop"); ++i)
        Pause();
    server.Stop();
}
