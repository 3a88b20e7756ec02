/*
 * Keeps an owned error pointer and a pumping switch for each thread, and the paths, path source
 * and message pump for the whole process. SetError, SetErrorf and PutError fill the error slot,
 * TakeError hands its object to the caller and ClearError deletes it. MakePath gets the folder
 * from GetPath, which prefers an installed source to the entered paths, and JoinPath adds the
 * name.
 */
#include "FileManager.h"

#include "ThreadSlot.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

thread_local FileManagerError* FileManager::ep = nullptr;

namespace {
std::mutex g_pathLock;
std::string g_paths[3];
bool g_pathSet[3] = {false, false, false};
std::atomic<FileManager::MessagePump> g_pump{nullptr};
std::atomic<FileManager::PathSource> g_pathSource{nullptr};
thread_local int t_pumping = 1;

// An error left in a thread's slot when the thread ends goes with it.
struct SlotGuard {
    ~SlotGuard()
    {
        delete FileManager::ep;
        FileManager::ep = nullptr;
    }
};
ThreadSlot<SlotGuard>& SlotGuards()
{
    static ThreadSlot<SlotGuard> guards;
    return guards;
}
}   // namespace

FileManager::FileManager() = default;
FileManager::~FileManager() = default;

FileManagerError* FileManager::SetError(int code, const std::string& shortText)
{
    // Reaches for this thread's guard before the slot is filled, so that its destructor can delete
    // an error nobody took.
    SlotGuards().Get();
    delete ep;
    ep = new FileManagerError(code, shortText);
    return ep;
}

FileManagerError* FileManager::SetErrorf(int code, const char* format, ...)
{
    // A longer text is cut to 511 characters and the terminator.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return SetError(code, buffer);
}

std::unique_ptr<FileManagerError> FileManager::TakeError()
{
    std::unique_ptr<FileManagerError> error(ep);
    ep = nullptr;
    return error;
}

void FileManager::PutError(FileManagerError* error)
{
    SlotGuards().Get();
    // Putting back the object already in the slot must not delete it, or ep would dangle.
    if (ep != error)
        delete ep;
    ep = error;
}

void FileManager::ClearError()
{
    delete ep;
    ep = nullptr;
}

void FileManager::enterpfad(int kind, const char* path)
{
    if (kind < 0 || kind > 2)
        return;
    std::lock_guard<std::mutex> lock(g_pathLock);
    g_paths[kind] = path ? path : "";
    g_pathSet[kind] = true;
}

std::string FileManager::GetPath(int kind)
{
    if (kind < 0 || kind > 2)
        kind = 0;
    // The source is called before g_pathLock is taken, with a kind already brought into 0 to 2.
    if (PathSource source = g_pathSource.load())
        return source(kind);
    std::lock_guard<std::mutex> lock(g_pathLock);
    // The flag decides, not the text: an entered "" stays the current directory, while a kind
    // never entered falls back to kind 0.
    if (!g_pathSet[kind])
        return g_paths[0];
    return g_paths[kind];
}

std::string FileManager::JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    char last = folder.back();
    // After a colon no separator is added: "C:" and "a.dat" give "C:a.dat".
    if (last == '/' || last == '\\' || last == ':')
        return folder + name;
#ifdef _WIN32
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

std::string FileManager::MakePath(int kind, const std::string& name)
{
    return JoinPath(GetPath(kind), name);
}

int FileManager::SwitchMessageLoop(int on)
{
    int old = t_pumping;
    t_pumping = on ? 1 : 0;
    return old;
}

void FileManager::idle()
{
    if (!t_pumping)
        return;
    // Loaded once, so that a pump removed after the check is not called through null.
    MessagePump pump = g_pump.load();
    if (pump)
        pump();
}

void FileManager::SetMessagePump(MessagePump pump)
{
    g_pump.store(pump);
}

void FileManager::SetPathSource(PathSource source)
{
    g_pathSource.store(source);
}
