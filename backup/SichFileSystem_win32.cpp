/*
 * Carries out the backup tool's file operations with the Windows API and the C runtime. Most
 * functions pass the path on to the ANSI variant of a system call and turn its result into the
 * 0-or-nonzero or bool form the callers expect. Find leaves wildcard matching and order to the
 * system. Nothing is remembered between calls, and streams that are handed out must be closed by
 * the caller.
 */
#include "SichFileSystem.h"

#include <windows.h>

#include <io.h>

namespace SichFileSystem {

std::vector<SichFoundFile> Find(const std::string& pattern)
{
    std::vector<SichFoundFile> out;
    _finddata_t data;
    intptr_t handle = _findfirst(pattern.c_str(), &data);
    // No match and a missing directory both end here, with no handle to close.
    if (handle == -1)
        return out;
    do {
        SichFoundFile f;
        f.name = data.name;
        f.directory = (data.attrib & _A_SUBDIR) != 0;
        out.push_back(f);
    } while (_findnext(handle, &data) == 0);
    _findclose(handle);
    return out;
}

char Separator()
{
    return '\\';
}

int MakeDirectory(const std::string& path)
{
    return CreateDirectoryA(path.c_str(), nullptr) ? 0 : 1;
}

bool IsDirectory(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    // The error value has all bits set, so the directory bit alone would make a missing path look
    // like a directory.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Remove(const std::string& path)
{
    // Windows refuses to delete a read-only file; ClearAttributes has to come first for one.
    return DeleteFileA(path.c_str()) ? 0 : 1;
}

int Rename(const std::string& from, const std::string& to)
{
    // Copying is not among the flags, so a move to another volume fails. Write-through makes the
    // call return only after the move has reached the disk.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : 1;
}

int CopyOneFile(const std::string& from, const std::string& to)
{
    // FALSE means that an existing destination is no error.
    return CopyFileA(from.c_str(), to.c_str(), FALSE) ? 0 : 1;
}

bool GetWriteTime(const std::string& path, uint64_t& time)
{
    // Looked up at run time: older systems do not have it, and then every file is copied.
    using GetAttributesEx = BOOL(WINAPI*)(LPCSTR, GET_FILEEX_INFO_LEVELS, LPVOID);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto get =
        kernel
            ? reinterpret_cast<GetAttributesEx>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetFileAttributesExA")))
            : nullptr;
    if (!get)
        return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!get(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    // The two halves form one count of 100-nanosecond steps; the high half must be widened before
    // the shift, or its bits would be lost.
    time = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

void ClearAttributes(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

std::string Absolute(const std::string& path)
{
    char buffer[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    // When the buffer is too small, the result is the size needed and the buffer holds no usable
    // path; the input is then returned unchanged.
    if (n == 0 || n >= sizeof buffer)
        return path;
    return std::string(buffer, n);
}

FILE* Open(const std::string& path, const char* mode)
{
    return fopen(path.c_str(), mode);
}

int Seek(FILE* file, int64_t offset, int whence)
{
    return _fseeki64(file, offset, whence);
}

int64_t Tell(FILE* file)
{
    return _ftelli64(file);
}

int Sync(FILE* file)
{
    // The runtime's buffer must reach the system before _commit can force it to disk.
    if (fflush(file) != 0)
        return 1;
    return _commit(_fileno(file)) == 0 ? 0 : 1;
}

FILE* CreateTemporary(std::string& path)
{
    char folder[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n > MAX_PATH)
        return nullptr;
    char name[MAX_PATH + 1];
    // With 0 as the number, Windows picks a free name and creates the empty file, which reserves
    // it; fopen below then opens that file.
    if (!GetTempFileNameA(folder, "qus", 0, name))
        return nullptr;
    path = name;
    FILE* f = fopen(name, "w+b");
    // The reserved file already exists, so it must be deleted when it cannot be opened.
    if (!f)
        DeleteFileA(name);
    return f;
}

}   // namespace SichFileSystem
