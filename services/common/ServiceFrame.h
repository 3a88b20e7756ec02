#pragma once
// ServiceFrame: the frame around the two services (the worker and the database server).
//
// One program runs in one of three ways: as a Windows service started by the service control
// manager (no switch), as a normal program with a hidden main window and an optional
// notification-area icon (/r), or as a one-shot tool that installs, starts, ends, deletes or
// configures the service (ServiceCommandLine tells the switches). The program's own work is a
// cycle that the frame runs on one thread (ServiceProgram): start a context, call its tick
// with a pause between ticks until a stop, an end, a reload or a failed tick, then tear the
// context down; a reload runs the cycle again with the settings now stored.
//
// Messages of the main window: SM_TRAYICON 1690 (the icon's callback), SM_RELOAD 1691,
// SM_END 1692; service control code SERVICE_CONTROL_RELOAD 166.
//
// Stopping a service: the control handler reports "stop pending" at once and wakes the
// cycle; the cycle tears its context down and only then is "stopped" reported, so that a
// control manager that sees a stopped service may start it again at once.
//
// The frame holds process-wide state (one frame per process). Windows only; this header is
// portable so that the programs' portable parts can name the config.
#include "ServiceCommandLine.h"

#include <string>
#include <vector>

enum ServiceFrameMessage : unsigned {
    SM_TRAYICON = 1690,
    SM_RELOAD = 1691,
    SM_END = 1692,
};
constexpr unsigned SERVICE_CONTROL_RELOAD = 166;

struct ServiceFrameConfig {
    const char* serviceName = nullptr;         // without an instance
    const char* serviceNameFormat = nullptr;   // with an instance ("... %d")
    const char* olderName = nullptr;           // the name of earlier installations
    const char* olderNameFormat = nullptr;     // null: the older name never carries an instance
    bool olderNameFirst = false;               // the commands (/e, /s, /d, /i) open the older name first
    bool olderNameFirstOnReload = false;       // the reload after the settings sheet does
    const char* windowClass = nullptr;         // the hidden main window's class and name
    const char* eventSource = nullptr;
    ServiceCommand::Style style = ServiceCommand::Style::Worker;
    // The dependencies of the service: names separated by 0, ending with an empty name (the
    // double 0); empty for none. `requested` is the /d option of the install.
    std::string (*dependencies)(int instance, bool requested) = nullptr;
    int pauseServiceMs = 1000;
    int pauseProgramMs = 100;

    // String resources of the program.
    struct Strings {
        unsigned usage, usageCaption, errorCaption, okCaption;
        unsigned openManager, install, createKey, setKey, installed, openService;
        unsigned stop, stopSent, start, started, remove, removed, dispatcher;
        unsigned trayTip;
    } strings{};

    // The tray menu, in this order; a command of item 6001 ends the program, every other
    // command goes to ServiceProgram::MenuCommand.
    struct MenuItem {
        int id;
        unsigned text;
    };
    std::vector<MenuItem> menu;
    unsigned trayMouseMessage = 0x0205;   // the icon message that opens the menu (WM_RBUTTONUP)
};

class ServiceProgram {
public:
    virtual ~ServiceProgram() = default;
    // Makes and starts the cycle's context (settings read, servers started).
    virtual void CycleStart(bool serviceMode) = 0;
    // One step of the cycle; 0 ends the service or the program.
    virtual int CycleTick() = 0;
    virtual void CycleEnd() = 0;
    // After CycleStart: 0, or the code of a start-up that failed (no database). A service then
    // tears the cycle down and reports itself stopped with ERROR_SERVICE_SPECIFIC_ERROR and
    // this code as its service-specific exit code; the program mode ends.
    virtual int StartupError() { return 0; }
    // Whether the program mode shows its icon (asked after CycleStart).
    virtual bool WantsTrayIcon() = 0;
    // A tray menu command other than End (runs on the main thread, inside the message pump).
    virtual void MenuCommand(int id) = 0;
    // The settings (/c); the result is the process exit code.
    virtual int Configure() = 0;
    // A switch of the program's own (ServiceCommand::Other); the result is the exit code.
    virtual int OtherSwitch(const ServiceCommand& command) = 0;
};

class ServiceFrame {
public:
    // Runs the command line (without the program name) and returns the process exit code: 0
    // for success and for the run modes, 1 when an operation failed.
    static int Run(const ServiceFrameConfig& config, ServiceProgram& program, void* moduleInstance,
                   const char* commandLine);

    static int GetInstanceNumber();
    static const char* GetServiceName();
    static void* GetModuleInstance();

    // Flags of the running cycle (program mode and service mode alike).
    static void RequestReload();
    static void RequestEnd();
    // Processes every pending window message of the calling thread without waiting.
    static void PumpMessages();
    // After the settings were stored: SM_RELOAD to every main window of the program's class
    // and control code 166 to the service (older name first when olderNameFirstOnReload).
    static void NotifyReload();
};
