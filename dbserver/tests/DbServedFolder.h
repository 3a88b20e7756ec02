#pragma once
// A data folder served by a database server in a child process: this test program started
// again with only the test named `DbServerHost.Serve`, which calls ServeFolderOfThisProcess.
// Tests then work on the folder in network mode (transaction manager mode 2).
#include "TestProcess.h"

#include <string>

class DbServedFolder {
public:
    // Starts the server of the folder; its loopback port, 0 when it did not start.
    int Start(const std::string& dir);
    // Ends the server cleanly (its database closed, its log taken into the files); one that does
    // not end within a minute is killed.
    void Stop();
    // Ends the server at once, as a crash would: its sessions' connections are cut.
    void Kill();
    int Port() const { return m_port; }

    // In the child: whether this process is the server of a folder.
    static bool IsServerProcess();
    // In the child: starts the database on the folder (mode 1), serves it on a free loopback
    // port, writes the port into the port file and serves until the stop file appears (at most
    // ten minutes).
    static void ServeFolderOfThisProcess();

private:
    TestProcess m_host;
    std::string m_portFile;
    int m_port = 0;
};
