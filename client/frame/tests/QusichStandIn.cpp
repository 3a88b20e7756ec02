// A stand-in of the backup tool for the calendar window's tests: it writes the command line it
// was started with into the file that TIDORA_QUSICH_RECORD names, and ends.
#include <windows.h>

#include <cstdio>

int main()
{
    char path[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("TIDORA_QUSICH_RECORD", path, MAX_PATH))
        return 1;
    std::FILE* out = std::fopen(path, "wb");
    if (!out)
        return 1;
    std::fputs(GetCommandLineA(), out);
    std::fputs("\n", out);
    std::fclose(out);
    return 0;
}
