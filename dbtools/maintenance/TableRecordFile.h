#pragma once
// The table record file: rows of a table written one after another as TableFileRecord
// (tabletofile) and read back into a row of the current layout (readfromfile). Little-endian,
// packed:
//
//   u16 file set, i32 table, then one entry per field of the table in its order:
//     u16 field id (never 0xFFFF), u16 field type (90..101), u16 field length as the table
//     describes it, then for types 99, 100, 101 a u16 data length n and n bytes of the value,
//     for the other types field-length bytes as the field stands in the row's record
//   u16 0xFFFF (the end mark)
//
// A value of types 99 to 101 longer than 65,535 bytes does not fit its u16 length: such a row
// is refused (nothing is written) instead of being cut. The store's own field MemoMark (id
// 32767) is no field of the row's content and is not written.
#include "MaintenanceLibrary.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TableFileRecord {
constexpr uint16_t EndMark = 0xFFFF;
constexpr size_t LongestValue = 65535;

struct Entry {
    uint16_t id = 0;
    uint16_t type = 0;
    uint16_t length = 0;
    std::string value;   // the value's bytes (types 99..101) or the field's bytes
};
struct Record {
    uint16_t fileset = 0;
    int32_t table = 0;
    std::vector<Entry> entries;
};

// The record's bytes; InvalidArgument (nothing made) when a value does not fit.
int Encode(const Record& record, std::string& out);

// Reads one record through read (n bytes into a buffer: false when the source has fewer);
// remaining tells how many bytes the source still has, so that no length read from it is
// trusted beyond them. 0, or Damaged with the error in the slot; consumed counts the bytes read
// (on a failure: up to the last whole entry).
using Reader = std::function<bool(void* buffer, size_t n)>;
int Decode(const Reader& read, uint64_t remaining, Record& out, uint64_t& consumed);
}   // namespace TableFileRecord

namespace TableRecordFile {
int32_t TableToFile(Table* row, File* file);
Table* ReadFromFile(File* file, int32_t* fileset);
}   // namespace TableRecordFile
