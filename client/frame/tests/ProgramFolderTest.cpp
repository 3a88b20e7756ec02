// The program's folder from the process command line.
#include "ProgramFolder.h"

#include <gtest/gtest.h>

namespace {

// A drive root keeps its separator or colon, while a deeper folder loses its last backslash. Only
// the program part counts: "Tidora.exe C:\data\file.ics" finds no folder, although its argument
// holds backslashes.
TEST(ProgramFolder, FromCommandLine)
{
    struct Case {
        const char* line;
        bool found;
        const char* folder;
    } const cases[] = {
        {"C:\\Tidora.exe", true, "C:\\"},
        {"C:Tidora.exe", true, "C:"},
        {"C:/Tidora.exe", true, "C:/"},
        {"C:\\Programs\\Tidora\\Tidora.exe /E x", true, "C:\\Programs\\Tidora"},
        {"\"C:\\Program Files\\Tidora\\Tidora.exe\" file.ics", true, "C:\\Program Files\\Tidora"},
        {"\"C:\\Tidora.exe\"", true, "C:\\"},
        {"Tidora.exe", false, ""},
        {"Tidora.exe C:\\data\\file.ics", false, ""},
        {"\\\\server\\share\\Tidora.exe", true, "\\\\server\\share"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // No row expects this text, so a call that returns true without setting folder fails the
        // comparison below.
        std::string folder = "unchanged";
        EXPECT_EQ(ProgramFolderFromCommandLine(c.line, folder), c.found) << c.line;
        if (c.found) {
            EXPECT_EQ(folder, c.folder) << c.line;
        }
    }
}

}   // namespace
