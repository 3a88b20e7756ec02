/*
 * Cuts the program path out of a command line and reduces it to its folder.
 */
#include "ProgramFolder.h"

bool ProgramFolderFromCommandLine(const char* commandLine, std::string& folder)
{
    folder.clear();
    if (!commandLine)
        return false;
    std::string path;
    const char* p = commandLine;
    if (*p == '"') {
        ++p;
        const char* start = p;
        while (*p && *p != '"')
            ++p;
        // Without a closing quote the path runs to the end of the text.
        path.assign(start, p);
    } else {
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        path.assign(start, p);
    }
    size_t cut = path.find_last_of(":\\/");
    if (cut == std::string::npos)
        return false;
    size_t end = cut;   // the folder is path[0, end)
    if (path[cut] == ':') {
        end = cut + 1;
    } else if (cut > 0 && path[cut - 1] == ':') {
        // For "C:\x.exe" cut is 2 and end becomes 3.
        end = cut + 1;
    }
    folder = path.substr(0, end);
    // "\x.exe" has cut 0, which leaves an empty folder and the answer false.
    return !folder.empty();
}
