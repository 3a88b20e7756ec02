#pragma once
// ServiceCommandLine: what the command line of a service program asks for, and the texts the
// service frame derives from the process command line. Portable, so that the rules are tested
// natively; the frame (ServiceFrame) carries them out on Windows.
//
// Switches are compared by their first two characters, in lower case only:
//   /1 .. /9  (first word, followed by a blank or the end) the instance; the rest follows
//   /? or ?   the usage text
//   /i /a     install with manual or automatic start; then options, account and password
//   /e /s /d  end, start, delete the service; "/x" (quiet: no box at all) or "/n" (no success
//             box) exactly one blank behind the two switch characters
//   /r        run as a program;  /c  the settings;  any other switch letter is handed to the
//             program (the database server's /t); no switch runs the service
//
// The two programs differ in two places (Style):
//   Worker:   the usage test comes before the instance; /i and /a take "/d" (dependencies),
//             then "/n" or else "/x", each after any number of blanks.
//   DbServer: the instance comes first; /i and /a take " /n" or " /x" right behind the
//             switch, and always install with their dependency.
// Account and password: after blanks, a text in double quotes (taken without them, up to the
// closing quote) or a run of characters up to the next blank; at most 199 characters each.
#include <string>

struct ServiceCommand {
    enum Action { RunService, Usage, Install, End, Start, Delete, RunProgram, Configure, Other };
    enum class Style { Worker, DbServer };

    Action action = RunService;
    int instance = 0;            // 0 none, else 1 to 9
    char letter = 0;             // the switch letter (for Other)
    bool autoStart = false;      // /a
    bool quiet = false;          // /x: no message box at all
    bool noSuccessBox = false;   // /n
    bool dependencies = false;   // /d of the worker's install
    bool account = false;        // a user name was given
    std::string user, password;
    std::string rest;   // the text behind the two switch characters

    static ServiceCommand Parse(const char* commandLine, Style style);

    // Whether the service may interact with the desktop: only under the local system account
    // (the service manager refuses an installation that asks for it under any other).
    bool Interactive() const;
};

namespace ServiceText {
constexpr int MaxAccountLength = 199;

// The first word of a command line: a quoted one with its quotes, else up to the first blank.
std::string FirstWord(const char* commandLine);
// The command line behind the first word (and the blanks after it).
std::string AfterFirstWord(const char* commandLine);
// The folder of the program named by the first word, without quotes: cut before the last
// "\", "/" or ":"; a drive's root keeps its separator ("C:\" stays "C:\", "C:" stays "C:").
std::string ProgramFolder(const char* commandLine);
// The service's command: the first word (with its quotes), plus " /n" for instance n >= 1.
std::string ServiceBinaryPath(const char* commandLine, int instance);
// The program's path without quotes and without the instance switch (the event source's
// message file).
std::string MessageFilePath(const char* commandLine);
// A name with an instance: the format with the number, or the plain name for instance 0.
std::string InstanceName(const char* plain, const char* format, int instance);
// The address and port of "/t [address] [port]": "127.0.0.1" and 1970 when missing.
void StatisticsTarget(const std::string& rest, std::string& address, int& port);
}   // namespace ServiceText
