#pragma once
// The maintenance library's direct work on the files of a table (see README.md for how the
// repair's steps map onto the data store's file layout).
//
// DirectTableFile: a table file (index 0) or an index file of a file set's folder, as a
// framework File with its FileTM description. RecordAppender: records appended to a table file
// in large writes (a record at a time would cost a system call each). MemoChain: the memo value
// of a record's field, read from its chain of continuation records and checked as the data
// store checks it (chain, marks, length, checksum), and written again as a chain.
#include "File.h"
#include "FileTM.h"
#include "MaintenanceLibrary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TableInfo;
class FileManagerError;

class DirectTableFile {
public:
    // recordSize: the record size in the file (status byte included; 0 from the header).
    DirectTableFile(int fileset, long table, int version, long recordSize, int index = 0);
    DirectTableFile(const DirectTableFile&) = delete;
    DirectTableFile& operator=(const DirectTableFile&) = delete;

    File& file() { return m_file; }
    FileTM& info() { return m_info; }
    const FileTMDescription& description() const { return m_desc; }
    std::string Path();

private:
    FileTMDescription m_desc;
    FileTM m_info;
    File m_file;
};

class RecordAppender {
public:
    // Appends behind the file's current records. With writeBehind, a full buffer is written by
    // a thread of the appender's own while the caller fills the next one (the file is then
    // the appender's alone until Flush returns); an error of such a write is returned by the
    // call after it.
    explicit RecordAppender(File& file, bool writeBehind = false);
    ~RecordAppender();
    RecordAppender(const RecordAppender&) = delete;
    RecordAppender& operator=(const RecordAppender&) = delete;
    // The number the next appended record gets.
    long Next() const { return m_first + m_pending; }
    // 0 or an error code (the error in the slot).
    int Append(const uint8_t* record);
    // A record of zeros appended in place, for the caller to fill before the next call; a null
    // return is an error code in the slot (see Append).
    uint8_t* AppendZeroed();
    // Writes every record appended so far: 0 when they are all in the file, else an error code.
    int Flush();

private:
    struct WriteBehind;
    // Hands the buffer on to be written (waits for the write when there is no thread).
    int HandOff();
    // Writes count records at record number first: 0 or an error code (the error in the slot).
    int WriteRecords(const std::vector<uint8_t>& records, long first);

    File& m_file;
    long m_size;
    long m_first;
    long m_pending = 0;
    std::vector<uint8_t> m_buffer;
    std::unique_ptr<WriteBehind> m_behind;
};

// Copies a file whole (made anew at to and forced to the disk): 0 or an error code.
int CopyWholeFile(const std::string& from, const std::string& to);

namespace MemoChain {
enum Result { Sound = 0, Broken = 1, ReadError = 2 };
// The value of the memo field at position of a record (its 12-byte descriptor), read from the
// table file (count records of recordSize bytes). A chain that is not whole, leads into a
// record of another kind or field, is longer than its value needs or fails the checksum is
// Broken; a file that cannot be read is ReadError.
// scratch: a buffer the call may use (kept by the caller for the next call).
int Read(File& file, long recordSize, long count, int position, const uint8_t* descriptor, std::string& value,
         std::vector<uint8_t>& scratch);
// Appends value as continuation records of the field at position and fills the descriptor.
int Write(RecordAppender& out, long recordSize, int position, const std::string& value, uint8_t* descriptor);
// An empty value's descriptor.
void Empty(uint8_t* descriptor);
}   // namespace MemoChain

namespace MendReport {
// One line to the repair's line callback (none: nothing).
void Line(Maintenance::LineCallback callback, void* data, const std::string& text);
// The error slot's description, line by line (the slot is cleared).
void ErrorLines(Maintenance::LineCallback callback, void* data);
}   // namespace MendReport
