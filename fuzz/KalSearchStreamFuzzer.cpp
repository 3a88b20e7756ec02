// Fuzz target for the byte stream of a search (the worker's client interface receives it).
// A stream that is taken is written again: the bytes must be those the reader consumed, and
// they must read again. A refused stream changes neither the cursor nor the search.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KalSearch.h"

namespace {

std::vector<unsigned char> Write(const KalSearch& search)
{
    const int32_t size = search.GetStreamSize(3);
    if (size < 0)
        std::abort();
    std::vector<unsigned char> out(static_cast<size_t>(size));
    if (search.FillStream(out.data(), 3) != out.data() + out.size())
        std::abort();
    return out;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 21)
        return 0;
    // An exact copy, so that any read behind the stream is a read behind the allocation.
    const std::vector<unsigned char> stream(data, data + size);
    const unsigned char* start = stream.empty() ? reinterpret_cast<const unsigned char*>("") : stream.data();
    KalSearch search(10, 0, 1);
    const std::vector<unsigned char> before = Write(search);

    const unsigned char* cursor = start;
    int32_t remaining = static_cast<int32_t>(size);
    KalSearchStreamError error = KalSearchStreamError::None;
    if (search.ReadFromStream(cursor, remaining, 3, &error) != 1) {
        if (error == KalSearchStreamError::None || cursor != start || remaining != int32_t(size))
            std::abort();
        if (Write(search) != before)
            std::abort();
        return 0;
    }
    const size_t consumed = static_cast<size_t>(cursor - start);
    if (error != KalSearchStreamError::None || consumed + static_cast<size_t>(remaining) != size)
        std::abort();
    const std::vector<unsigned char> out = Write(search);
    if (out.size() != consumed || std::memcmp(out.data(), start, consumed) != 0)
        std::abort();
    KalSearch again(0, 0, 0);
    const unsigned char* c2 = out.data();
    int32_t r2 = static_cast<int32_t>(out.size());
    if (again.ReadFromStream(c2, r2, 3) != 1 || r2 != 0)
        std::abort();
    return 0;
}
