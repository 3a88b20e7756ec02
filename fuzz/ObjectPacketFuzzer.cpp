// Fuzz target for the handheld packet reader. A packet that decodes is encoded again with its
// version, decoded and encoded once more: the two encodings must be identical.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KalObjectPacket.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so that any read behind the packet is a read behind the allocation.
    const std::vector<unsigned char> packet(data, data + size);
    std::unique_ptr<OmbraObject> object;
    int32_t version = 0;
    const int result = KalObjectPacket::Decode(packet.data(), packet.size(), object, &version);
    Check((result == KalPacketOk) == (object != nullptr));
    if (result != KalPacketOk)
        return 0;
    Check(version >= 1 && version <= 3);

    std::vector<unsigned char> once;
    Check(KalObjectPacket::Encode(*object, version, once) == KalPacketOk);
    Check(once.size() <= packet.size());
    std::unique_ptr<OmbraObject> again;
    int32_t againVersion = 0;
    Check(KalObjectPacket::Decode(once.data(), once.size(), again, &againVersion) == KalPacketOk);
    Check(againVersion == version && again->GetKalObjectType() == object->GetKalObjectType());
    std::vector<unsigned char> twice;
    Check(KalObjectPacket::Encode(*again, version, twice) == KalPacketOk);
    Check(twice == once);
    return 0;
}
