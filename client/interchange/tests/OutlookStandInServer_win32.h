#pragma once
// The Outlook stand-in's in-process COM server as the tests and the benchmark register it:
// regsvr32 in the Wine prefix, by the DLL path the build gives (OUTLOOK_STANDIN_DLL), as a
// Windows path when the build's own path does not open.
#include <windows.h>

#include <algorithm>
#include <string>

inline std::string StandInServerPath()
{
    std::string path = OUTLOOK_STANDIN_DLL;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return path;
    std::string z = "Z:" + path;
    std::replace(z.begin(), z.end(), '/', '\\');
    return z;
}

// True when regsvr32 registered the server.
inline bool RegisterStandInServer()
{
    std::string command = "regsvr32.exe /s \"" + StandInServerPath() + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code == 0;
}
