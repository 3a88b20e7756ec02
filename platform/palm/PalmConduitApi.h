#pragma once
// What the HotSync manager calls in a conduit library: OpenConduit runs one synchronisation,
// CfgConduit shows the conduit's settings. Both run on the manager's thread.
#include "PalmSyncTypes.h"

// The manager's progress callback; conduits may ignore it.
typedef long (*PalmProgressCallback)(const char* text);

typedef long (*PalmOpenConduitFn)(PalmProgressCallback progress, PalmSyncProperties* properties);
// kind: 0 the user asked for the settings, 1 the manager asks for the defaults. The other
// arguments describe the manager's own settings block; conduits may ignore them.
typedef long (*PalmCfgConduitFn)(long kind, void* properties, unsigned long* size, unsigned long* flags);
