/*
 * Converts one calendar object to and from the handheld's packet. Encode and Decode mirror each
 * other: an 8-byte head with version and type, then the stream, with the version from the head
 * governing how the stream is written or read.
 */
#include "KalObjectPacket.h"

#include <climits>
#include <new>

#include "KalObjectFactory.h"
#include "KalObjectStream.h"

int KalObjectPacket::Encode(const OmbraObject& object, int32_t version, std::vector<unsigned char>& packet)
{
    packet.clear();
    if (!KalIsReadableStreamVersion(version))
        return KalPacketBadVersion;
    const int32_t streamSize = object.GetStreamSize(0, version);
    if (streamSize < 0 || size_t(streamSize) > size_t(INT32_MAX) - HeadSize)
        return KalPacketBadStream;
    try {
        packet.resize(HeadSize + static_cast<size_t>(streamSize));
    } catch (const std::bad_alloc&) {
        packet.clear();
        return KalPacketBadStream;
    }
    KalStreamWriter head(packet.data());
    head.Int32(version);
    head.Int32(object.GetKalObjectType());
    unsigned char* end = object.FillStream(packet.data() + HeadSize, 0, version);
    // A stream shorter or longer than announced is dropped, since the packet carries no length
    // field that could tell the reader.
    if (end != packet.data() + packet.size()) {
        packet.clear();
        return KalPacketBadStream;
    }
    return KalPacketOk;
}

int KalObjectPacket::Decode(const unsigned char* data, size_t size, std::unique_ptr<OmbraObject>& object,
                            int32_t* version)
{
    object.reset();
    if (data == nullptr || size < HeadSize)
        return KalPacketTooShort;
    KalStreamReader head(data, static_cast<int32_t>(HeadSize));
    const int32_t packetVersion = head.Int32();
    const int32_t type = head.Int32();
    // Version comes before type, so a packet with version 4 and type 9 reports
    // KalPacketBadVersion.
    if (!KalIsReadableStreamVersion(packetVersion))
        return KalPacketBadVersion;
    if (!IsKalObjectType(type))
        return KalPacketBadType;
    // The stream length is narrowed to int32_t below; a larger one would not survive the cast.
    if (size - HeadSize > size_t(INT32_MAX))
        return KalPacketBadStream;

    std::unique_ptr<OmbraObject> read = KalObjectFactory::Create(type);
    if (!read)
        return KalPacketBadStream;
    const unsigned char* cursor = data + HeadSize;
    int32_t remaining = static_cast<int32_t>(size - HeadSize);
    if (!read->ReadFromStream(cursor, remaining, 0, packetVersion))
        return KalPacketBadStream;
    // The stream must fill the packet. Of a 20-byte packet 12 bytes are stream; if the object
    // takes 10, the 2 left over cause the refusal, and the object already read is discarded.
    if (remaining != 0)
        return KalPacketTrailingBytes;
    object = std::move(read);
    if (version != nullptr)
        *version = packetVersion;
    return KalPacketOk;
}
