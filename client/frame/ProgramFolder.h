#pragma once
// The program's folder from the process command line (portable).
//
// The program path is the text after a leading double quote up to the next one, else the
// text up to the first blank. The folder is the path up to its last colon, backslash or
// slash, without that character; a colon, and a backslash or slash right after a colon, stay
// in the folder, so that "C:\x.exe" gives "C:\" and "C:x.exe" gives "C:". A path without any
// of these characters (or only one at its very start) gives no folder (false).
#include <string>

bool ProgramFolderFromCommandLine(const char* commandLine, std::string& folder);
