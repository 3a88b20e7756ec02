/*
 * Starts an external program from a command line and returns without waiting for it, so 0 means
 * started, not succeeded.
 */
#include "ScriptPlatform.h"

#include <windows.h>

#include <vector>

int StartProgram(const std::string& commandLine, std::string& error)
{
    if (commandLine.empty()) {
        error = "no command";
        return -1;
    }
    // CreateProcessA takes a non-const buffer, so the text is copied and terminated here.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        error = "the program could not be started (error " + std::to_string(GetLastError()) + ")";
        return -1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
