#pragma once
// WorkerSettingsSheet: the worker's settings of this workstation in a modal property sheet of
// six pages ("General", "Email Settings", "Internet Server", "IP-address exchange",
// "Reminder", "Synchronisation over email"), working on a context that has read its settings.
//
// OK: every page that was shown copies its controls into the context's settings (with the
// corrections of WorkerSettingsPages.h), the settings are stored, every worker running as a
// program on this computer gets SM_RELOAD and the service the reload code 166 (the older
// service name first). Cancel stores nothing and tells nobody.
//
// Page messages: 1690 re-evaluates which controls are enabled and how the lists are coloured;
// the internet server page uses 1691 for its TLS controls. The certificate import asks for the
// file and its password (dialog 102) and imports it into the certificate store of the TLS
// sockets; the password is wiped after use and never kept.
#include <windows.h>

class WorkerContext;

class WorkerSettingsSheet {
public:
    // 0, or 1 when the confirmed settings could not be stored.
    static int Show(WorkerContext& context, HINSTANCE module);
};
