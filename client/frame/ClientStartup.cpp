#include "ClientStartup.h"

#include "ClientEngineLink.h"
#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "KalAMInst.h"
#include "NetTransManager.h"

int OpenClientDatabase(KalAMInst& instance)
{
    for (int kind = 0; kind < 3; ++kind) {
        const char* path = instance.GetPfad(kind);
        FileManager::enterpfad(kind, path && *path ? path : ".");
    }
    long mode = instance.GetTMMode();
    DataBase::UseTransManager = (mode >= 0 && mode <= 2) ? int(mode) : 0;
    if (DataBase::UseTransManager == 2) {
        // Mode 2: the data is the database server's, reached over the network.
        NetTransManager::Install();
        if (*instance.GetServerIp())
            DataBase::SetDbServerIp(instance.GetServerIp());
        if (instance.GetServerPort() > 0 && instance.GetServerPort() < 65536)
            DataBase::DbServerPort = int(instance.GetServerPort());
    }
    // Other installations' calendar data, attached through their database servers for the
    // synchronisation (file sets 101 to 125), in every mode.
    NetTransManager::InstallLinked();
    int rc = DataBase::InitTM(1, 0);
    if (rc != 0)
        return rc;
    FileSet* fs = DataBase::GetFileset(ClientEngineLink::kCalendarFileSet);
    if (!fs)
        return FileManager::ep ? FileManager::ep->GetCode() : -1;
    for (int kind = 0; kind < 3; ++kind)
        fs->SetLocation(kind, instance.GetPfad(kind));
    return 0;
}

int FixWorkstationNumber(KalAMInst& instance, FileSet* calendarData)
{
    if (instance.GetPlatz() >= 0)
        return 0;
    ClientEngineLink link(calendarData);
    long number = link.TakeWorkstationNumber();
    if (number < 0)
        return -1;
    // The number counts for this run even when "qu.ini" cannot be written.
    if (instance.WritePlatz(number) != 0)
        instance.SetPlatz(number);
    return 0;
}
