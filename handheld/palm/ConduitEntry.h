#pragma once
// What the two exports do, without the windows: OpenConduit runs ConduitOpen, CfgConduit fills
// a ConduitConfig, shows the dialog and, on OK, stores it with ConduitConfig::Store.
//
// ConduitOpen: starts the framework when needed, switches the framework's message pumping off
// for the run (and back afterwards), runs one session on an engine of its own (file set 30)
// and deletes the engine on every way out. The ConduitResult of the run.
#include "ConduitSettings.h"
#include "PalmSyncTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OmbraKalender;

long ConduitOpen(const std::string& iniPath, const PalmSyncProperties* properties);

// The settings dialog's parameter block.
struct ConduitConfig {
    struct Calendar {
        int32_t id;
        std::string text;
    };

    OmbraKalender* engine = nullptr;
    long platz = -1;
    int32_t kalId = 0;      // the calendar as the run would take it
    std::string userName;   // at most 199 characters
    std::string password;
    bool skipPrivate = false;

    // Filled from the settings of the workstation.
    static ConduitConfig Load(OmbraKalender& engine, long platz);
    // The calendars the dialog offers: those of this installation, in list order.
    std::vector<Calendar> Calendars() const;
    // OK: the chosen calendar (none chosen: 0, the stored one stays), name, protected password
    // and the private flag. 0, or the first error code.
    int Store(int32_t chosenKal, const std::string& name, const std::string& pass, bool skip);
};
