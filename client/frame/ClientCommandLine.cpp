/*
 * Walks the text once with a single pointer, which the helpers take by reference and leave where
 * the next argument begins. Switches act at once, and any other word goes to ImportFile. The flags
 * carry the state from one argument to the next: runOn is only ever cleared here, so a later
 * argument cannot undo the decision to end.
 */
#include "ClientCommandLine.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

void SkipBlanks(const char*& p)
{
    while (IsBlank(*p))
        ++p;
}

std::string ReadWord(const char*& p)
{
    const char* start = p;
    while (*p && !IsBlank(*p))
        ++p;
    return std::string(start, p);
}

// A file name: in double quotes up to the closing quote, else up to the next blank. One
// character after the name (the quote or the blank) and the blanks after it are skipped.
std::string ReadName(const char*& p)
{
    std::string name;
    if (*p == '"') {
        ++p;
        const char* start = p;
        while (*p && *p != '"')
            ++p;
        name.assign(start, p);
    } else {
        name = ReadWord(p);
    }
    // At the end of the text the pointer must stay on the terminating zero, or the caller's loop
    // would read past it.
    if (*p)
        ++p;
    SkipBlanks(p);
    return name;
}

void ImportFile(const std::string& name, ClientCommandActions& actions, ClientRunFlags& flags)
{
    for (;;) {
        int taken = actions.HandFileToRunningClients(name);
        if (taken > 0) {
            // Another client has the file and this process shows no window, so it need not stay.
            // Once the own interface exists, a file taken leaves runOn alone.
            if (!flags.userInterfaceBuilt)
                flags.runOn = false;
            return;
        }
        if (flags.userInterfaceBuilt) {
            flags.runOn = false;
            actions.ReportFileNotImported(name);
            return;
        }
        actions.BuildUserInterface();
        // Set before the second search, so a file that still finds no taker ends in the report
        // instead of another round.
        flags.userInterfaceBuilt = true;
    }
}

}   // namespace

void RunClientCommandLine(const char* commandLine, ClientCommandActions& actions, ClientRunFlags& flags)
{
    if (!commandLine)
        return;
    const char* p = commandLine;
    SkipBlanks(p);
    while (*p) {
        // A lone slash at the very end is no switch and is read as a file name.
        if (*p == '/' && p[1]) {
            char letter = p[1];
            if (letter >= 'a' && letter <= 'z')
                letter = char(letter - 'a' + 'A');
            p += 2;
            SkipBlanks(p);
            switch (letter) {
            case 'E':
            case 'X': {
                flags.runOn = false;
                std::string file = ReadWord(p);
                SkipBlanks(p);
                actions.RunScriptFile(file);
                break;
            }
            case 'I':
                flags.runOn = false;
                actions.RunScriptConsole();
                break;
            case 'F':
                ReadWord(p);
                SkipBlanks(p);
                break;
            default: break;
            }
            continue;
        }
        std::string name = ReadName(p);
        if (!name.empty())
            ImportFile(name, actions, flags);
    }
}
