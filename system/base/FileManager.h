#pragma once
// FileManager: the framework's file services that every program builds first.
//
// - The per-thread error slot `ep`: a failing framework call leaves a FileManagerError
//   there. A caller that checks reads the slot after the call, takes the object, sets the
//   slot to null and deletes it (or calls TakeError, which does all three).
// - The paths of the database files (enterpfad): kind 0 the table files and the
//   transaction log, kind 1 the index files, kind 2 work files (repair and protocol files).
//   A kind that was never entered uses the path of kind 0; an empty path is the current
//   directory.
// - Message pumping during the framework's own waits (SwitchMessageLoop, idle): a user
//   interface installs a pump with SetMessagePump; without one both do nothing.
//
// All members are static: one file manager per process. Constructing the object marks the
// framework as started; it holds no state of its own.
#include "FileManagerError.h"

#include <memory>
#include <string>

class FileManager {
public:
    FileManager();
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // The calling thread's error slot.
    static thread_local FileManagerError* ep;

    // Puts a new error into the calling thread's slot (an error already there is deleted)
    // and returns it, so that the caller can add lines.
    static FileManagerError* SetError(int code, const std::string& shortText);
    static FileManagerError* SetErrorf(int code, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Takes the error out of the slot (the slot becomes null).
    static std::unique_ptr<FileManagerError> TakeError();
    static void ClearError();
    // Puts an error object into the calling thread's slot (the slot owns it then; an error
    // already there is deleted).
    static void PutError(FileManagerError* error);
    static int HasError()
    {
        return ep != nullptr;
    }

    // Paths by kind (0 data, 1 index, 2 work). The path is kept as given; "" is the
    // current directory.
    static void enterpfad(int kind, const char* path);
    static std::string GetPath(int kind);
    // path of the given kind joined with name, with the platform's separator.
    static std::string MakePath(int kind, const std::string& name);
    static std::string JoinPath(const std::string& folder, const std::string& name);
    // A library that carries its own copy of the framework (a DLL loaded by name) answers
    // GetPath with its host program's paths: the host's GetPath, set here when the library is
    // attached to its host (null: the paths entered here).
    using PathSource = std::string (*)(int kind);
    static void SetPathSource(PathSource source);

    // Whether the framework pumps window messages while it waits; returns the old state.
    // The state is per thread; a new thread starts with pumping on.
    static int SwitchMessageLoop(int on);
    // One round of message pumping when the calling thread allows it.
    static void idle();
    using MessagePump = void (*)();
    static void SetMessagePump(MessagePump pump);
};
