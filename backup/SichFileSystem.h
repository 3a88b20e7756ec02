#pragma once
// SichFileSystem: the few file-system calls of the backup tool, for Windows
// (SichFileSystem_win32.cpp: _findfirst, CreateDirectoryA, CopyFileA, GetFileAttributesExA
// looked up at run time, MoveFileExA) and for the native build (SichFileSystem_posix.cpp),
// where the wildcard rules of Windows are imitated: names compare without regard to case, "*"
// and "?" as usual, and "*.*" takes every name.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct SichFoundFile {
    std::string name;   // name and extension, no directory
    bool directory = false;
};

namespace SichFileSystem {

// The entries that match the pattern (drive, directory and a name with wildcards), in the
// platform's order ("." and ".." included where the platform gives them). No match, or a
// directory that does not exist, gives none.
std::vector<SichFoundFile> Find(const std::string& pattern);

char Separator();
// 0, or nonzero when the directory could not be made (also when it exists).
int MakeDirectory(const std::string& path);
bool IsDirectory(const std::string& path);
bool Exists(const std::string& path);
// 0 removed; nonzero otherwise.
int Remove(const std::string& path);
// Gives from the name to (an existing file of that name is replaced). 0 or nonzero.
int Rename(const std::string& from, const std::string& to);
// Copies the file (an existing destination is overwritten). 0 or nonzero.
int CopyOneFile(const std::string& from, const std::string& to);
// The last-write time of a file as a 64-bit count (larger is later); false when it has none
// or the platform cannot tell.
bool GetWriteTime(const std::string& path, uint64_t& time);
// Clears the read-only and other attributes of a file (Windows), so that it can be deleted.
void ClearAttributes(const std::string& path);
std::string Absolute(const std::string& path);

FILE* Open(const std::string& path, const char* mode);
// 64-bit positions of an open stream. Seek: 0 or nonzero.
int Seek(FILE* file, int64_t offset, int whence);
int64_t Tell(FILE* file);
// Forces what was written to the stream onto the disk. 0 or nonzero.
int Sync(FILE* file);
// A new empty file for reading and writing in the temporary folder; its name in path.
FILE* CreateTemporary(std::string& path);

}   // namespace SichFileSystem
