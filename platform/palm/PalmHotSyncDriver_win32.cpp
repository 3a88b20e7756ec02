// PalmHotSync: the HotSync driver of the stand-in. It does what the HotSync manager does for one
// conduit: loads the conduit library by name, hands it the session's sync properties in
// OpenConduit (or opens its settings with CfgConduit), with the handheld of a folder behind the
// Sync Manager and the HotSync log written into that folder ("HotSync.log").
//
//   PalmHotSync <handheld folder> <conduit library> [/slow] [/config]
//               [/fault <call> <skip>] [/disconnect <calls>]
//
// /slow asks for a slow synchronisation (every record), else a fast one. /config calls
// CfgConduit instead. /fault makes the named Sync Manager call fail once after <skip> further
// successful calls; /disconnect ends the connection after that many calls. The exit code is the
// conduit's result, or 90 and above for a problem of the driver itself.
#include "PalmConduitApi.h"
#include "PalmStandIn.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long ShowProgress(const char*)
{
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: PalmHotSync <handheld folder> <conduit library> [/slow] [/config] "
                         "[/fault <call> <skip>] [/disconnect <calls>]\n");
    return 90;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string folder = argv[1];
    const char* library = argv[2];
    bool slow = false, config = false;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "/slow")) {
            slow = true;
        } else if (!std::strcmp(argv[i], "/config")) {
            config = true;
        } else if (!std::strcmp(argv[i], "/fault") && i + 2 < argc) {
            PalmStandInArmFault(argv[i + 1], std::atoi(argv[i + 2]), PalmSyncErrGeneral);
            i += 2;
        } else if (!std::strcmp(argv[i], "/disconnect") && i + 1 < argc) {
            PalmStandInDisconnectAfter(std::atoi(argv[++i]));
        } else {
            return Usage();
        }
    }
    if (PalmStandInOpenDevice(folder.c_str()) != 0) {
        std::fprintf(stderr, "PalmHotSync: the handheld folder %s cannot be read\n", folder.c_str());
        return 91;
    }
    PalmStandInLogToFile((folder + "\\HotSync.log").c_str());

    HMODULE conduit = LoadLibraryA(library);
    if (!conduit) {
        std::fprintf(stderr, "PalmHotSync: %s cannot be loaded (%lu)\n", library, GetLastError());
        return 92;
    }
    long result = 0;
    if (config) {
        auto cfg = reinterpret_cast<PalmCfgConduitFn>(GetProcAddress(conduit, "CfgConduit"));
        if (!cfg)
            return 93;
        result = cfg(0, nullptr, nullptr, nullptr);
    } else {
        auto open = reinterpret_cast<PalmOpenConduitFn>(GetProcAddress(conduit, "OpenConduit"));
        if (!open)
            return 93;
        PalmSyncProperties properties;
        properties.syncType = slow ? PalmSyncSlow : PalmSyncFast;
        std::strncpy(properties.pathName, folder.c_str(), sizeof properties.pathName - 1);
        std::strcpy(properties.remoteName, "DatebookDB");
        result = open(&ShowProgress, &properties);
    }
    FreeLibrary(conduit);
    if (PalmStandInCloseDevice() != 0)
        return 94;
    std::printf("PalmHotSync: the conduit answered %ld\n", result);
    return int(result);
}
