#pragma once
// The layout of the transaction log "dblog.log" of a data folder, in one place for its writer
// and reader (TransactionLog), the commit's size arithmetic (StoreFolder) and the table in
// system/store/README.md. These numbers are on the disk: never change them. All integers are
// little-endian.
//
//   0 .. 511       durable header: magic, format, generation, CRC-32 of bytes 0..507 at 508;
//                  written and forced only when a new generation begins
//   512 .. 551     control block, shared by the processes that have the folder open (written
//                  under the folder's locks, not forced): commit counter, state, file epoch,
//                  log end, schema counter, and the generation that the log end belongs to
//   4096 ..        records of the current generation, back to back
//
// A record: u32 type, u32 generation, u32 payload length, u32 CRC-32 of these 16 bytes (the
// CRC taken as 0) and the payload, then the payload.
//   write:  u16 file set, u8 version, u8 kind, i32 table, u32 record size, u32 header size,
//           u64 offset in the file, u32 data length, then the data (at most MaxChunk bytes)
//   commit: u64 transaction sequence, u32 number of write records before it, u32 0
#include <cstddef>
#include <cstdint>

namespace LogFormat {

// Durable header.
constexpr char Magic[8] = {'T', 'D', 'L', 'O', 'G', '0', '0', '1'};
constexpr uint32_t Version = 1;
constexpr size_t HeaderSize = 512;
constexpr size_t HeaderVersionAt = 8;
constexpr size_t HeaderGenerationAt = 12;
constexpr size_t HeaderCrcAt = 508;

// Control block.
constexpr uint64_t ControlAt = 512;
constexpr size_t ControlSize = 40;
constexpr size_t ControlCounterAt = 0;       // u64
constexpr size_t ControlStateAt = 8;         // u32: 0, or 1 while files are being changed (a replay is due)
constexpr size_t ControlEpochAt = 12;        // u32
constexpr size_t ControlEndAt = 16;          // u64
constexpr size_t ControlSchemaAt = 24;       // u64
constexpr size_t ControlGenerationAt = 32;   // u32; a log end of another generation means RecordStart

// Records.
constexpr uint64_t RecordStart = 4096;
constexpr uint32_t TypeWrite = 0x544C0001u;    // 'TL' << 16 | 1
constexpr uint32_t TypeCommit = 0x544C0002u;   // 'TL' << 16 | 2
constexpr uint32_t RecordHeadSize = 16;
constexpr size_t HeadTypeAt = 0;
constexpr size_t HeadGenerationAt = 4;
constexpr size_t HeadLengthAt = 8;
constexpr size_t HeadCrcAt = 12;
constexpr uint32_t WriteFixedSize = 28;   // a write's payload before its data
constexpr uint32_t CommitPayloadSize = 16;
constexpr uint32_t MaxChunk = 1u << 20;   // data bytes per write record

constexpr uint64_t WriteRecordSize(uint64_t dataLength)
{
    return RecordHeadSize + WriteFixedSize + dataLength;
}
constexpr uint64_t CommitRecordSize = RecordHeadSize + CommitPayloadSize;

}   // namespace LogFormat
