#pragma once
// SichEntryHeader: the 408-byte header in front of every entry of a backup archive's
// decompressed stream (integers little-endian, every byte not named zero):
//
//   0   4  kind (SichEntryKind): 0 file, 1 end of archive, 2 table
//   4   4  length of the data behind the header (0 for the end entry)
//   file:   8  400  the stored path, 0-terminated, at most 399 characters
//   table:  8  4 file set, 12 4 table, 16 4 field count F, 20 4 record size R,
//           24 4 record count N, 28 380 reserved
//
// A table entry's data is F field descriptors of 6 bytes (int16 id, int16 type, whose low
// byte is the type code, int16 length), then N records of R bytes (status byte, bit 0 set for
// a deleted record, then the fields packed in descriptor order).
#include <cstdint>
#include <string>
#include <vector>

enum SichEntryKind : int32_t {
    SichEntryFile = 0,
    SichEntryEnd = 1,
    SichEntryTable = 2,
};

struct SichFieldDescriptor {
    int16_t id = 0;
    int16_t type = 0;
    int16_t length = 0;
};

struct SichEntryHeader {
    static constexpr size_t Size = 408;
    static constexpr size_t DescriptorSize = 6;

    int32_t kind = SichEntryEnd;
    uint32_t length = 0;
    std::string path;      // file entries
    int32_t fileset = 0;   // table entries
    int32_t table = 0;
    int32_t fieldCount = 0;
    int32_t recordSize = 0;
    int32_t recordCount = 0;

    void Encode(uint8_t out[Size]) const;
    // Reads a header. Returns an empty text when it is sound, else why not: an unknown kind,
    // a path without its terminating 0 or empty, a table whose counts and sizes do not agree
    // with its data length.
    std::string Decode(const uint8_t in[Size]);

    static SichEntryHeader File(const std::string& path, uint32_t length);
    static SichEntryHeader End();
    static SichEntryHeader Table(int32_t fileset, int32_t table, int32_t fieldCount, int32_t recordSize,
                                 int32_t recordCount);

    static void EncodeDescriptors(const std::vector<SichFieldDescriptor>& fields, std::vector<uint8_t>& out);
    // Reads F descriptors and checks that their fields fit a record of recordSize bytes (after
    // its status byte) with lengths of at least 0. Empty when sound, else why not.
    static std::string DecodeDescriptors(const uint8_t* in, int32_t count, int32_t recordSize,
                                         std::vector<SichFieldDescriptor>& fields);
};
