#pragma once
// The client's command line (the text after the program path), read from left to right.
// Portable: the actions are handed to a ClientCommandActions object, which the program entry
// implements with the script engine and the file hand-over, and tests with recorders.
//
//   /E file, /X file   run the script file; the program ends after its arguments
//   /I                 the interactive script console; the program ends after its arguments
//   /F word            the word is skipped
//   /<other>           ignored
//   other words        files to import: handed to the first calendar window of every running
//                      client; when none took it, the own user interface is built and the
//                      search runs again; when none takes it although the own interface
//                      exists, the user is told and the program ends after its arguments
// Letters after the slash count in upper and lower case. A word in double quotes may hold
// blanks.
#include <string>

class ClientCommandActions {
public:
    virtual ~ClientCommandActions() = default;
    virtual void RunScriptFile(const std::string& file) = 0;
    virtual void RunScriptConsole() = 0;
    // Sends the name to the first calendar window of every running client; answers how many
    // took it.
    virtual int HandFileToRunningClients(const std::string& name) = 0;
    // Builds the own main window and first calendar window.
    virtual void BuildUserInterface() = 0;
    // No calendar window took the file although the own interface exists.
    virtual void ReportFileNotImported(const std::string& name) = 0;
};

struct ClientRunFlags {
    bool runOn = true;
    bool userInterfaceBuilt = false;
};

// Reads the command line and runs its actions; updates the flags.
void RunClientCommandLine(const char* commandLine, ClientCommandActions& actions, ClientRunFlags& flags);
