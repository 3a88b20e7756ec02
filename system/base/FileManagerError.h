#pragma once
// FileManagerError: the error object that a failing framework call leaves in the calling
// thread's error slot (FileManager::ep).
//
// It carries a numeric code, a one-line short description and any number of description
// lines (what was attempted, on which file, what the system reported). A caller that checks
// takes the object out of the slot, sets the slot to null and deletes the object.
#include <string>
#include <vector>

class FileManagerError {
public:
    // Error codes. 1 (the file does not exist) is relied on by the maintenance and backup
    // tools; the others are this framework's own.
    enum Code {
        FileMissing = 1,        // the file does not exist
        OpenFailed = 2,         // the file exists but cannot be opened (rights, sharing)
        ReadFailed = 3,         // a read from the file failed or came short
        WriteFailed = 4,        // a write to the file failed or came short
        Damaged = 5,            // the file's contents fail a check (header, checksum, structure)
        Foreign = 6,            // the file is not a file of this kind (wrong mark or layout)
        OutOfRange = 7,         // a record or position beyond the file
        LockTimeout = 8,        // a lock could not be taken in time
        Deadlock = 9,           // waiting would never end (the holder waits for us)
        LogFailed = 10,         // the transaction log could not be written or read
        DuplicateKey = 11,      // another record has the same primary key
        NoSuchTable = 12,       // the table (or version) is not described in the file set
        InvalidArgument = 13,   // an argument outside what the call takes
        NotAllowed = 14,        // the call is not allowed now (read-only transaction, ...)
        NoMemory = 15,          // memory ran short
        FlushFailed = 16,       // data could not be forced to the disk
        FileExists = 17,        // the file to be made exists already
        Network = 18,           // the database server could not be reached or answered wrongly
        Cancelled = 19,         // the wait was cancelled from outside
    };

    FileManagerError(int code, std::string shortText);

    int GetCode() const { return m_code; }
    const char* GetShortText() const { return m_short.c_str(); }

    // Fills the short description into buffer (cut to size - 1 characters, always
    // terminated); the empty text when there is none.
    void GetShortDescription(char* buffer, int size) const;

    // Adds one line to the long description.
    void AddLine(std::string line);
    const std::vector<std::string>& GetLines() const { return m_lines; }

    // Writes the description line by line: first the short description, then each line.
    using LineCallback = void (*)(const char* line, void* data);
    void WriteDescription(LineCallback callback, void* data) const;

    // The system's own error number (errno or GetLastError), 0 when none.
    int GetSystemError() const { return m_systemError; }
    void SetSystemError(int value) { m_systemError = value; }

private:
    int m_code;
    int m_systemError = 0;
    std::string m_short;
    std::vector<std::string> m_lines;
};
