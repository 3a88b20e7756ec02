// Fuzz target for the object stream reader. The first input byte picks the class (byte % 6 + 1
// as KalObjectType) and the version ((byte / 6) % 3 + 1); the rest is the stream. A stream that
// reads is written again, read back and written once more: the two writes must be identical,
// GetStreamSize must give their length, and the second object must compare equal to the first.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KalObjectFactory.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<unsigned char> Write(const OmbraObject& object, int shortForm, int version)
{
    const int32_t size = object.GetStreamSize(shortForm, version);
    Check(size >= 0);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    Check(object.FillStream(bytes.data(), shortForm, version) == bytes.data() + size);
    return bytes;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int type = data[0] % 6 + 1;
    const int version = (data[0] / 6) % 3 + 1;
    const size_t streamSize = size - 1 > size_t(INT32_MAX) ? size_t(INT32_MAX) : size - 1;
    // An exact copy, so that any read behind the stream is a read behind the allocation.
    std::vector<unsigned char> stream(data + 1, data + 1 + streamSize);

    std::unique_ptr<OmbraObject> first = KalObjectFactory::Create(type);
    const unsigned char* cursor = stream.data();
    int32_t remaining = static_cast<int32_t>(stream.size());
    if (!first->ReadFromStream(cursor, remaining, 0, version)) {
        Check(cursor == stream.data() && remaining == static_cast<int32_t>(stream.size()));
        return 0;
    }
    Check(remaining >= 0 && cursor + remaining == stream.data() + stream.size());

    const std::vector<unsigned char> once = Write(*first, 0, version);
    Write(*first, 1, version);

    std::unique_ptr<OmbraObject> second = KalObjectFactory::CreateForStream(once.data(), once.size());
    Check(second != nullptr && second->GetKalObjectType() == type);
    const unsigned char* again = once.data();
    int32_t left = static_cast<int32_t>(once.size());
    Check(second->ReadFromStream(again, left, 0, version) == 1);
    Check(left == 0);
    Check(Write(*second, 0, version) == once);
    Check(second->Compare(*first) == 0);
    Check(first->GetCopy()->Compare(*first) == 0);
    return 0;
}
