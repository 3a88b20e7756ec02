#pragma once
// KalStreamWriter: puts the little-endian pieces of an object stream into a caller's buffer.
//
// The writer does not know the end of the buffer: the caller provides at least as many bytes
// as the object's GetStreamSize announced, and every FillStream writes exactly that many.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "KalObjectType.h"

class KalStreamWriter {
public:
    explicit KalStreamWriter(unsigned char* buffer) : m_p(buffer) {}

    unsigned char* Position() const { return m_p; }

    void Byte(uint8_t value) { *m_p++ = value; }

    void Int16(int16_t value)
    {
        const uint16_t v = static_cast<uint16_t>(value);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(m_p, &v, 2);
        } else {
            m_p[0] = static_cast<unsigned char>(v);
            m_p[1] = static_cast<unsigned char>(v >> 8);
        }
        m_p += 2;
    }

    void Int32(int32_t value)
    {
        const uint32_t v = static_cast<uint32_t>(value);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(m_p, &v, 4);
        } else {
            m_p[0] = static_cast<unsigned char>(v);
            m_p[1] = static_cast<unsigned char>(v >> 8);
            m_p[2] = static_cast<unsigned char>(v >> 16);
            m_p[3] = static_cast<unsigned char>(v >> 24);
        }
        m_p += 4;
    }

    void Bytes(const void* data, size_t n)
    {
        if (n != 0)
            std::memcpy(m_p, data, n);
        m_p += n;
    }

    // A text: its int32 length and its characters, without a terminator.
    void Text(const char* text, int32_t length)
    {
        Int32(length);
        Bytes(text, static_cast<size_t>(length));
    }

    // 0x10 and the block id.
    void BlockBegin(KalStreamBlock id)
    {
        m_p[0] = 0x10;
        m_p[1] = id;
        m_p += 2;
    }

    // The 0x00 that ends a block (or a list).
    void BlockEnd() { *m_p++ = 0x00; }

private:
    unsigned char* m_p;
};
