/*
 * Runs a second process of the test program as the database server of a folder, and ends it again.
 * Parent and child share two environment variables and two files: the child writes its port to
 * "<dir>.port", and the parent asks it to end by creating "<dir>.port.stop". Start must come
 * first, and Stop also clears the files away.
 */
#include "DbServedFolder.h"

#include "DbFolderHost.h"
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

// Returns the port, or 0 when the child ends early or writes none within about 30 seconds (3000 *
// 10 ms). An old port file is removed first, or its port would be taken for the new one.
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

// Waits about 60 seconds before killing the child. The files go only after Wait, because the child
// polls for the stop file.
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
    // At most ten minutes, should the test that started it never stop it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    int rc = ServeDataFolder(EnvOr(kDirVariable), EnvOr(kPortFileVariable),
                             [&] { return std::chrono::steady_clock::now() < end; });
    ASSERT_EQ(rc, 0) << TakeErrorText();
}
