#pragma once
// TransactionLog: the write-ahead log "dblog.log" of one data folder.
//
// Layout (all integers little-endian):
//   bytes 0..511     durable header: "TDLOG001", u32 format (1), u32 generation, reserved,
//                    u32 CRC-32 of bytes 0..507 at 508. Written and flushed only when a new
//                    generation begins.
//   bytes 512..1023  control block, shared by the processes that work on the folder (read and
//                    written under the folder's locks, not flushed): u64 commit counter,
//                    u32 state (0; 1 asks the next process for a replay), u32 file epoch,
//                    u64 log end (the end of the last transaction put into the files),
//                    u64 schema counter. A record of the current generation at the log end
//                    means that a commit was not put into the files whole: it is replayed.
//   from 4096        records of the current generation, back to back:
//                    u32 type ('TL' << 16 | 1 write, | 2 commit), u32 generation,
//                    u32 payload length, u32 CRC-32 of the 16 bytes (CRC taken as 0) and the
//                    payload, then the payload.
//                    write:  u16 file set, u8 version, u8 kind, i32 table, u32 record size,
//                            u32 header size, u64 offset in the file, u32 data length, data
//                    commit: u64 transaction sequence, u32 number of write records, u32 0
// A transaction counts only when its commit record and every write record before it are
// whole and carry the current generation; reading stops at the first record that is not.
// The file is kept larger than its contents (zero-filled in steps of 4 MB) so that a commit
// overwrites allocated space and its flush need not change the file's size; a transaction
// of a megabyte or more lets the file grow by its own records and flushes the size with them.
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
    static constexpr uint64_t RecordStart = 4096;
    static constexpr uint32_t MaxChunk = 1u << 20;   // data bytes per write record
    static constexpr uint64_t GrowStep = 4u << 20;

    struct Control {
        uint64_t counter = 0;
        uint32_t state = 0;
        uint32_t fileEpoch = 0;
        uint64_t end = RecordStart;
        uint64_t schemaCounter = 0;
    };

    struct Write {
        FileIdentity file;
        uint32_t recordSize = 0;
        uint32_t headerSize = 0;
        uint64_t offset = 0;
        uint32_t length = 0;
        uint64_t dataAt = 0;   // where the data lie in the log
    };

    // Opens (making when missing) the log; a damaged or foreign header is an error.
    int Open(const std::string& path);
    void Close();
    PlatformFile& File() { return m_file; }
    uint32_t Generation() const { return m_generation; }

    int ReadControl(Control& c);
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
    // transaction it calls apply with its writes (the data are read with ReadData). Returns 0
    // and sets validEnd to the end of the last whole transaction.
    int Scan(const std::function<int(const std::vector<Write>&)>& apply, uint64_t& validEnd);
    int ReadData(const Write& w, uint8_t* buffer);

    // Begins a new generation: the records written so far no longer count. Flushed.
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
