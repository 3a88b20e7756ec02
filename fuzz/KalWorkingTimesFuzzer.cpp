// Fuzz target for the working-time stream of a calendar (the worker's client interface sends
// it). A stream that is taken is written again: the bytes must be the same, but for a range
// "Always" that the reader adds when the stream lacks it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "OmbraBenutzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // An exact copy, so that any read behind the stream is a read behind the allocation.
    const std::vector<unsigned char> stream(data, data + size);
    OmbraBenutzer cal;
    std::vector<unsigned char> before(size_t(cal.GetArbeitszeitStreamSize()));
    cal.FillArbeitszeitStream(before.data());
    if (cal.ReadArbeitszeitStream(stream.data(), int32_t(size)) != 0) {
        // Refused: nothing changed.
        std::vector<unsigned char> after(size_t(cal.GetArbeitszeitStreamSize()));
        cal.FillArbeitszeitStream(after.data());
        if (after != before)
            std::abort();
        return 0;
    }
    std::vector<unsigned char> out(size_t(cal.GetArbeitszeitStreamSize()));
    if (cal.FillArbeitszeitStream(out.data()) != out.data() + out.size())
        std::abort();
    if (out.size() == size) {
        if (std::memcmp(out.data(), stream.data(), size) != 0)
            std::abort();
    } else if (out.size() != size + 120) {
        std::abort();
    }
    OmbraBenutzer again;
    if (again.ReadArbeitszeitStream(out.data(), int32_t(out.size())) != 0)
        std::abort();
    return 0;
}
