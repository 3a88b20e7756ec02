#pragma once
// On-disk layout shared by the table files, the index files and the transaction log.
// See README.md in this folder for the whole picture.
//
// Every table file (kind 0) and index file (kinds 1 to 9) begins with a 128-byte header:
//
//   0  3 bytes  'T' 'D' 'F'
//   3  u8   old-layout flag: nonzero while the file still holds an older table version
//   4  u8   format version (1)
//   5  u8   kind: 0 table (data) file, 1 primary index, 2.. secondary indices
//   6  u16  file set            8  i32  table            12 u8  table version
//   13 u8   flags (bit 0: the table has memo fields)     14 u16 reserved
//   16 u32  record size in the file (status byte included); page size for an index
//   20 u32  header size (128 for a table file, 4096 = one page for an index file)
//   24 u32  record count (table file) / page count including page 0 (index file)
//   28 i32  first free record or page (-1: none)
//   32 u32  live records (table file) / entries (index file)
//   36 i32  root page (index file, 0: empty tree)      40 u32 key length (index file)
//   44 u32  tree height (index file)                  48 u8  page layout (index file)
//   94 u8   index marker: 0 none, 1 converted from the old database version, 2 indices built
//   124 u32 CRC-32 of bytes 0..123 with bytes 3 and 94 taken as 0 (the maintenance tools set
//           those two bytes directly)
//
// All integers little-endian. A table file's records follow the header back to back; each
// is one status byte (0 live, 1 deleted; a deleted record holds the next free record's
// number in its first four data bytes) and the record's data.
#include <cstdint>
#include <cstring>
#include <string>

namespace StoreFormat {

constexpr uint32_t PageSize = 4096;
constexpr uint32_t DataHeaderSize = 128;
constexpr uint32_t IndexHeaderSize = PageSize;
constexpr uint32_t HeaderBytes = 128;   // bytes of the header proper in both kinds
constexpr int MaxIndices = 10;          // index files 1 (primary) to 10

inline uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p)
{
    return uint64_t(Get32(p)) | (uint64_t(Get32(p + 4)) << 32);
}
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void Put64(uint8_t* p, uint64_t v)
{
    Put32(p, uint32_t(v));
    Put32(p + 4, uint32_t(v >> 32));
}

struct FileHeader {
    uint8_t oldLayout = 0;
    uint8_t kind = 0;
    uint16_t fileset = 0;
    int32_t table = 0;
    uint8_t version = 0;
    uint8_t flags = 0;
    uint32_t recordSize = 0;
    uint32_t headerSize = DataHeaderSize;
    uint32_t count = 0;
    int32_t freeHead = -1;
    uint32_t live = 0;
    int32_t root = 0;
    uint32_t keyLength = 0;
    uint32_t height = 0;
    uint8_t pageLayout = 0;   // index file: the layout of its pages (IndexTree::PageLayout)
    uint8_t indexMarker = 0;
};

void EncodeHeader(const FileHeader& h, uint8_t* out /* HeaderBytes */);
// 0, FileManagerError::Foreign when the mark or the layout is not ours,
// FileManagerError::Damaged when the checksum fails.
int DecodeHeader(const uint8_t* in /* HeaderBytes */, FileHeader& h);

// The header's checksum (bytes 0..123, bytes 3 and 94 taken as 0).
uint32_t HeaderChecksum(const uint8_t* header);
// An index page's checksum (its PageSize bytes with the checksum field, bytes 8..11, as 0).
uint32_t PageChecksum(const uint8_t* page);

// "t00005v1.dat" for kind 0, "t00005v1.ix1" for kind 1.
std::string FileName(int32_t table, int version, int kind);
// "fs030"
std::string FilesetFolderName(int fileset);

}   // namespace StoreFormat
