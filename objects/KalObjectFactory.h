#pragma once
// KalObjectFactory: makes empty calendar objects of the right class, by KalObjectType or by the
// first block id of a stream (the clipboard formats and the client interface choose the class
// from the byte at offset 1 of the stream), and reads a whole object from a stream.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "OmbraObject.h"

class KalObjectFactory {
public:
    // A new empty object of the kind 1 to 6; null for any other value.
    static std::unique_ptr<OmbraObject> Create(int32_t kalObjectType);
    // A new empty object whose stream begins with that block id (5 to 10); null otherwise.
    static std::unique_ptr<OmbraObject> CreateByBlock(int blockId);
    // A new empty object of the class that the stream names: at least 2 bytes, the first 0x10,
    // the second a class block id; null otherwise. Nothing is read.
    static std::unique_ptr<OmbraObject> CreateForStream(const unsigned char* stream, size_t size);
    // Makes the object the stream names and reads it (ReadFromStream with that version). On
    // success the cursor and the remaining length move past the object; on failure null, and
    // cursor and length are unchanged.
    static std::unique_ptr<OmbraObject> ReadObject(const unsigned char*& cursor, int32_t& remaining, int version);
};
