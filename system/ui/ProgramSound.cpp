#include "ProgramSound.h"

#include <windows.h>

#include <string>

// Builds a full path beside the running executable and hands it to PlaySoundA, looked up at run
// time.
void PlayProgramFolderSound(const char* fileName)
{
    using PlaySoundProc = BOOL(WINAPI*)(LPCSTR, HMODULE, DWORD);
    constexpr DWORD kPlayAsyncFromFile = 0x20001;   // SND_FILENAME | SND_ASYNC
    // Initialised once, on the first call; a failed lookup is remembered too and not retried.
    static PlaySoundProc play = [] {
        HMODULE winmm = LoadLibraryExA("winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        FARPROC found = winmm ? GetProcAddress(winmm, "PlaySoundA") : nullptr;
        return reinterpret_cast<PlaySoundProc>(reinterpret_cast<void*>(found));
    }();
    if (!play || !fileName)
        return;
    char path[MAX_PATH + 16] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was truncated.
    if (length == 0 || length >= MAX_PATH)
        return;
    std::string file(path, length);
    size_t slash = file.find_last_of("\\/");
    // Keeps the separator: C:\App\run.exe and alarm.wav give C:\App\alarm.wav.
    file = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + fileName;
    play(file.c_str(), nullptr, kPlayAsyncFromFile);
}
