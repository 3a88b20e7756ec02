#pragma once
// File: a file of the framework read and written directly, in records of its kind's size
// after its header (see FileInfo), or as text (FileTEXT), or as raw bytes (multirecord).
//
// open (access, share, check): access 0 reading, 1 writing, 2 both; share 1 this program
// alone, 4 shared (kept; the platform's own sharing is always "shared"); check 1 checks the
// header (0 opens a damaged file for a repair). A missing file gives error 1.
//
// Position: the access words (operator[]): word 0 the addressing (0 sequential; 1 or 2 by
// record number), word 1 the current record number. >> reads the record at word 1, << writes
// it (the record number equal to the record count appends), and word 1 moves on by one.
// pos (unit, offset, whence): unit 1 records, 0 bytes; whence 0 from the start, 1 from the
// current position, 2 from the end; it gives the new position in that unit (so pos(1, 0, 2)
// then operator[](1) is the record count).
//
// A table or index file of a data folder that this program changes directly (a repair, a
// restore) is first brought up to date by the data store, which also drops what it holds of
// the folder before and after the change (see FileTM).
#include "PlatformFile.h"

#include <cstdint>
#include <string>
#include <vector>

class FileInfo;

class File {
public:
    explicit File(FileInfo* info);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int open(short access, short share, short check);
    // Makes the file anew (an existing one is replaced) with a fresh header; it stays closed.
    int create();
    int del();
    // Gives the file the name that target's description makes (a file there is replaced).
    int rename(FileInfo& target);
    int close();
    // Forces what was written to the disk (the file stays open): 0 or an error code.
    int sync();
    // Starts writing the bytes written so far from offset to the disk (a hint, see PlatformFile).
    void startwriteback(uint64_t offset, uint64_t length) { m_io.StartWriteBack(offset, length); }
    int IsOpen() const { return m_io.IsOpen() ? 1 : 0; }
    int IsWritable() const { return m_writable; }

    long pos(short unit, long offset, short whence);
    long& operator[](int word);

    File& operator>>(char* buffer);
    File& operator<<(const char* buffer);
    // Reads or writes length bytes at the current byte position (write 1: writing).
    int multirecord(int write, char* buffer, long length);
    // A read buffer of that many bytes (0: none); a hint for sequential reading.
    int setbuffer(long size);

    // The header bytes (for the kinds with a header); setheaderbyte keeps a kind's checksum.
    int getheaderbyte(long offset);
    int setheaderbyte(long offset, int value);

    FileInfo* GetInfo() const { return m_info; }
    const std::string& GetPath() const { return m_path; }
    long GetRecordCount() const { return m_count; }
    void SetRecordCount(long n) { m_count = n; }
    long GetRecordSize() const;
    long GetHeaderSize() const;
    int WasWritten() const { return m_written; }

    // Raw access for the FileInfo kinds.
    int ReadAt(uint64_t offset, void* buffer, size_t n);
    int WriteAt(uint64_t offset, const void* buffer, size_t n);
    int64_t Size();

private:
    int Prepare();
    FileInfo* m_info;
    PlatformFile m_io;
    std::string m_path;
    long m_words[4] = {0, 0, 0, 0};
    long m_count = 0;
    uint64_t m_bytePos = 0;
    int m_writable = 0;
    int m_written = 0;
    std::vector<char> m_buffer;   // read buffer
    uint64_t m_bufferAt = 0;
    size_t m_bufferBytes = 0;
};
