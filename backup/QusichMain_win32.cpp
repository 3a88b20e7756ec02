// qusich: the backup and restore tool. No main window: the progress dialog lists what happens
// and asks where needed; the run ends with one error box when anything went wrong. The exit
// code tells a caller how the run went (see SichDriver).
#include "SichArchive.h"
#include "SichCallbackWin.h"
#include "SichDriver.h"
#include "SichTexts.h"

#include "DataBase.h"
#include "FileManager.h"
#include "MemVerwalt.h"
#include "NetTransManager.h"
#include "ThreadManager.h"

#include <windows.h>

namespace {

std::string LoadText(int id)
{
    char buffer[1024];
    int n = LoadStringA(GetModuleHandleA(nullptr), UINT(id), buffer, int(sizeof buffer));
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    FileManager files;
    MemVerwalt memory(2000000, 4000000, 8000000);
    DataBase database;
    ThreadManager threads;
    SichTexts::SetLoader(&LoadText);
    int exitCode;
    {
        SichCallbackWin progress(instance);
        SichArchive archive(&progress);
        // The framework's own waits (the database's locks) keep the dialog alive too.
        FileManager::SetMessagePump(&SichCallbackWin::PumpThreadMessages);
        SichDriver driver(progress, archive, progress);
        // Mode 2 reads the tables through the database server.
        driver.SetNetworkInstaller(&NetTransManager::Install);
        exitCode = driver.Run(commandLine ? commandLine : "");
        FileManager::SetMessagePump(nullptr);
    }
    return exitCode;
}
