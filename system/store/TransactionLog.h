#pragma once
// TransactionLog: the write-ahead log "dblog.log" of one data folder. Its layout is in
// LogFormat.h.
//
// A transaction counts only when its commit record and every write record before it are
// whole and carry the current generation; reading stops at the first record that is not.
// The control block's log end says how far the records are in the table files; it counts only
// with the generation written beside it (a log end of an older generation means that nothing
// of the current one is in the log yet).
// The file is kept larger than its contents (zero-filled in steps of 4 MB) so that a commit
// overwrites allocated space and its flush need not change the file's size; a transaction
// of a megabyte or more lets the file grow by its own records and flushes the size with them.
//
// Which process may do what with the log (the folder's locks) is StoreFolder's business: this
// class reads and writes what it is told.
#include "LogFormat.h"
#include "PlatformFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FileIdentity {
    uint16_t fileset = 0;
    int32_t table = 0;
    uint8_t version = 0;
    uint8_t kind = 0;   // 0 table file, 1.. index files
    bool operator==(const FileIdentity& o) const
    {
        return fileset == o.fileset && table == o.table && version == o.version && kind == o.kind;
    }
    bool operator<(const FileIdentity& o) const
    {
        if (fileset != o.fileset)
            return fileset < o.fileset;
        if (table != o.table)
            return table < o.table;
        if (version != o.version)
            return version < o.version;
        return kind < o.kind;
    }
};

class TransactionLog {
public:
    static constexpr uint64_t RecordStart = LogFormat::RecordStart;
    static constexpr uint32_t MaxChunk = LogFormat::MaxChunk;
    static constexpr uint64_t GrowStep = 4u << 20;

    struct Control {
        uint64_t counter = 0;
        uint32_t state = 0;
        uint32_t fileEpoch = 0;
        uint64_t end = RecordStart;
        uint64_t schemaCounter = 0;
        uint32_t generation = 0;   // the generation that end belongs to
    };

    struct Write {
        FileIdentity file;
        uint32_t recordSize = 0;
        uint32_t headerSize = 0;
        uint64_t offset = 0;
        uint32_t length = 0;
        uint64_t dataAt = 0;   // where the data lie in the log
    };

    // Opens (making when missing) the log file; nothing is read or written yet.
    int Open(const std::string& path);
    // Reads the durable header; a file too short to hold one is made a new, empty log first.
    // The caller holds the folder's door lock, so that no two processes make one at once. A
    // damaged or foreign header is an error (FileManagerError::Foreign or Damaged).
    int Load();
    void Close();
    PlatformFile& File() { return m_file; }
    // The generation whose records this process writes and reads.
    uint32_t Generation() const { return m_generation; }

    // The generation of the durable header and the control block, read together. A control
    // block written in an older generation comes back with its log end at RecordStart (and its
    // generation set to the current one). 0, ReadFailed, or Damaged for a header or control
    // block that cannot be right.
    int ReadState(uint32_t& generation, Control& c);
    // Takes the generation that ReadState found as the one this process writes and reads.
    void Adopt(uint32_t generation) { m_generation = generation; }
    // Writes the control block, stamped with the generation this process writes.
    int WriteControl(const Control& c);

    // Encoding of a transaction's records into a buffer.
    static void AddWrite(std::vector<uint8_t>& out, uint32_t generation, const FileIdentity& file, uint32_t recordSize,
                         uint32_t headerSize, uint64_t offset, const uint8_t* data, uint32_t length);
    static void AddCommit(std::vector<uint8_t>& out, uint32_t generation, uint64_t sequence, uint32_t writes);

    // Writing a transaction: Reserve makes room up to end, WritePiece writes records there (in
    // order), Force makes what was written durable (withSize also the file's size: needed when
    // a Reserve let the file grow by the writes, which Growing tells right after it),
    // Invalidate undoes a failed transaction from start (its first record is zeroed, so that a
    // crash cannot bring it back).
    int Reserve(uint64_t end);
    int WritePiece(uint64_t at, const uint8_t* data, size_t n);
    bool Growing() const { return m_growing; }
    int Force(bool withSize);
    void Invalidate(uint64_t start);

    // Reads the records of the current generation from RecordStart. For each whole
    // transaction that begins at or after from it calls apply with its writes (the data are
    // read with ReadData). Returns 0 (or apply's first error) and sets validEnd to the end of
    // the last whole transaction.
    int Scan(uint64_t from, const std::function<int(const std::vector<Write>&)>& apply, uint64_t& validEnd);
    int ReadData(const Write& w, uint8_t* buffer);

    // Begins a new generation: the records written so far no longer count. Forced to the disk
    // before it returns; the caller writes the control block after it.
    int Reset();
    // Whether a record of the current generation begins at that offset (a commit whose
    // writing into the files was not finished).
    bool RecordAt(uint64_t at);

private:
    int WriteHeader();
    PlatformFile m_file;
    uint32_t m_generation = 0;
    int64_t m_size = 0;
    bool m_growing = false;   // the last Reserve let the file grow by the writes
};
