#include "ScriptPlatform.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

int StartProgram(const std::string& commandLine, std::string& error)
{
    if (commandLine.empty()) {
        error = "no command";
        return -1;
    }
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", commandLine.c_str(), nullptr};
    int rc = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (rc != 0) {
        error = std::strerror(rc);
        return -1;
    }
    // Nobody waits for the program; a thread of its own collects it when it ends.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return 0;
}
