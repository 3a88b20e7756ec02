// Fuzz target: the table record file reader (readfromfile's decoding of TableFileRecord) on
// any bytes. Every length and field type read is bounded by the bytes that are left: the
// reader answers a record or a clear error, never reads past the input, and a record it
// accepts encodes back to the bytes it read.
#include "FileManager.h"
#include "TableRecordFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto read = [&](void* buffer, size_t n) {
        if (n > size - at)
            return false;
        std::memcpy(buffer, data + at, n);
        at += n;
        return true;
    };
    TableFileRecord::Record record;
    uint64_t consumed = 0;
    int rc = TableFileRecord::Decode(read, size, record, consumed);
    if (consumed > size)
        std::abort();
    if (rc == 0) {
        std::string again;
        if (TableFileRecord::Encode(record, again) != 0)
            std::abort();
        if (again.size() != consumed || std::memcmp(again.data(), data, again.size()) != 0)
            std::abort();
    }
    FileManager::ClearError();
    return 0;
}
