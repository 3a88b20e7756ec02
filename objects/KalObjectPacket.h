#pragma once
// KalObjectPacket: one calendar object as the handheld exchanges it.
//
//   offset 0  int32 stream version (1 to 3; every writer of the system writes 3)
//   offset 4  int32 KalObjectType of the object (1 to 6)
//   offset 8  the object's stream (KalObjectStream.h), written with short form 0 and that
//             version, filling the rest of the packet exactly
//
// Decode results, 0 on success and otherwise the first that applies:
//   KalPacketTooShort       fewer than the 8 bytes of the head
//   KalPacketBadVersion     a version above 3 or below 1 (refused before the stream is read)
//   KalPacketBadType        a type outside 1 to 6
//   KalPacketBadStream      the stream does not read as an object of that type with that
//                           version (this includes a stream of another class than the type)
//   KalPacketTrailingBytes  the stream was read, but bytes remain behind it
// Which kinds a receiver accepts is the receiver's business, not the packet's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OmbraObject.h"

enum KalPacketResult : int {
    KalPacketOk = 0,
    KalPacketTooShort = 1,
    KalPacketBadVersion = 2,
    KalPacketBadType = 3,
    KalPacketBadStream = 4,
    KalPacketTrailingBytes = 5,
};

class KalObjectPacket {
public:
    static constexpr size_t HeadSize = 8;

    // Writes the packet of the object with that version into packet (replacing its content).
    // KalPacketBadVersion for a version outside 1 to 3, KalPacketBadStream for an object too
    // large for a stream; packet is empty then.
    static int Encode(const OmbraObject& object, int32_t version, std::vector<unsigned char>& packet);

    // Reads a packet. On success object holds the new object (of the packet's type) and
    // *version, when given, the packet's version; on failure object is null.
    static int Decode(const unsigned char* data, size_t size, std::unique_ptr<OmbraObject>& object,
                      int32_t* version = nullptr);
};
