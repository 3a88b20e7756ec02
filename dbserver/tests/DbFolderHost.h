#pragma once
// The body of a process that serves one data folder for tests and benchmarks: the database on
// the folder (file sets in mode 1), its server on a free loopback port, the port written whole
// into a file (through a rename), served until the stop file "<port file>.stop" appears or the
// caller's check says to end. No test framework: a benchmark's child uses it too.
#include "DataBase.h"
#include "DbServer.h"
#include "FileManager.h"
#include "MemVerwalt.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

// 0 once the server has stopped; 2 when the database does not start (the error slot says why),
// 3 when the server does not listen.
inline int ServeDataFolder(const std::string& dir, const std::string& portFile, const std::function<bool()>& goOn)
{
    FileManager fm;
    for (int kind = 0; kind < 3; ++kind)
        FileManager::enterpfad(kind, dir.c_str());
    MemVerwalt mv(2000000, 4000000, 8000000);
    DataBase db;
    DataBase::UseTransManager = 1;
    if (DataBase::InitTM(1, 1) != 0)
        return 2;
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
    DbServer server;
    server.port = 0;
    server.logMask = 1;
    server.Start();
    for (int i = 0; i < 1000 && !server.GetListeningPort(); ++i)
        pause();
    if (!server.GetListeningPort()) {
        server.Stop();
        return 3;
    }
    {
        std::ofstream out(portFile + ".new");
        out << server.GetListeningPort() << "\n";
    }
    std::filesystem::rename(portFile + ".new", portFile);
    while (!std::filesystem::exists(portFile + ".stop") && goOn())
        pause();
    server.Stop();
    return 0;
}
