#pragma once
// Script files (/E, /X) and the interactive script console (/I) of the client, on the
// framework's script engine. Portable.
//
// A script file or a console line that the local user started runs with full rights: the
// user named the file or typed the line. InstallClientScriptHooks installs both into
// DataBase (DataBase::execfile, DataBase::execinteraktiv). A script file that fails is
// reported through the reporter with the engine's error text; the console reads and writes
// through the IOContext that the console factory gives (the Windows program opens a console
// window for it), and is reported as not available when the factory gives none. A program
// that has the script command window (the inspection library) installs it as the console
// instead: it runs until the window closes, and a failure is reported with its reason.
#include <memory>
#include <string>

class IOContext;

struct ClientScriptSetup {
    // The command line that scripts read with cmdline().
    std::string commandLine;
    // Shows a message: a text id of ClientTexts.h and its arguments (a script that failed:
    // IDS_SCRIPT_FAILED with the file and the engine's error; IDS_SCRIPT_NO_FILE;
    // IDS_CONSOLE_NOT_AVAILABLE).
    void (*report)(int textId, const std::string& first, const std::string& second) = nullptr;
    // Makes the console's IOContext; null when no console can be had.
    std::unique_ptr<IOContext> (*makeConsole)() = nullptr;
    // Runs the interactive console in the script command window; 0, or nonzero with the
    // reason (reported as IDS_COMMAND_WINDOW_FAILED).
    int (*runCommandWindow)(const std::string& commandLine, std::string& error) = nullptr;
};

void InstallClientScriptHooks(const ClientScriptSetup& setup);
// The hooks' own operations (also used directly by tests).
int RunClientScriptFile(const char* file);
int RunClientScriptConsole();
