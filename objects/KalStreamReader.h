#pragma once
// KalStreamReader: takes the little-endian pieces of an object stream out of a buffer of known
// length, and never reads outside it.
//
// Every read checks the remaining length first. A read that does not fit leaves the position
// where it was, returns 0 and sets the failed state, which stays: every later read fails too.
// The object readers test Failed() at the points where a decision depends on a value read, so
// no decision is ever taken on a value that was not in the buffer.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "KalObjectType.h"

class KalStreamReader {
public:
    KalStreamReader(const unsigned char* data, int32_t remaining)
        : m_p(data), m_remaining(remaining < 0 ? 0 : remaining), m_failed(remaining < 0)
    {
    }

    const unsigned char* Position() const { return m_p; }
    int32_t Remaining() const { return m_remaining; }
    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }

    // True when at least n bytes remain (n may be any 64-bit count, negative counts never fit).
    bool Has(int64_t n) const { return !m_failed && n >= 0 && n <= m_remaining; }

    // Fails the reader unless at least n bytes remain; returns !Failed().
    bool Need(int64_t n)
    {
        if (!Has(n))
            m_failed = true;
        return !m_failed;
    }

    // The byte at that offset from the position; 0 (and failed) when it is not in the buffer.
    uint8_t Peek(int32_t offset = 0)
    {
        if (offset < 0 || !Need(int64_t(offset) + 1))
            return 0;
        return m_p[offset];
    }

    bool Skip(int64_t n)
    {
        if (!Need(n))
            return false;
        Advance(static_cast<int32_t>(n));
        return true;
    }

    uint8_t Byte()
    {
        if (!Need(1))
            return 0;
        const uint8_t v = m_p[0];
        Advance(1);
        return v;
    }

    int16_t Int16()
    {
        if (!Need(2))
            return 0;
        uint16_t v;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&v, m_p, 2);
        else
            v = static_cast<uint16_t>(m_p[0] | (m_p[1] << 8));
        Advance(2);
        return static_cast<int16_t>(v);
    }

    int32_t Int32()
    {
        if (!Need(4))
            return 0;
        uint32_t v;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&v, m_p, 4);
        else
            v = uint32_t(m_p[0]) | (uint32_t(m_p[1]) << 8) | (uint32_t(m_p[2]) << 16) | (uint32_t(m_p[3]) << 24);
        Advance(4);
        return static_cast<int32_t>(v);
    }

    // Copies n bytes out; fails (copying nothing) when they are not all there.
    bool Bytes(void* destination, int64_t n)
    {
        if (!Need(n))
            return false;
        if (n != 0)
            std::memcpy(destination, m_p, static_cast<size_t>(n));
        Advance(static_cast<int32_t>(n));
        return true;
    }

    // The next two bytes must be 0x10 and the block id.
    bool BlockBegin(KalStreamBlock id)
    {
        if (!Need(2) || m_p[0] != 0x10 || m_p[1] != id) {
            m_failed = true;
            return false;
        }
        Advance(2);
        return true;
    }

    // The next byte must be 0x00.
    bool BlockEnd()
    {
        if (!Need(1) || m_p[0] != 0x00) {
            m_failed = true;
            return false;
        }
        Advance(1);
        return true;
    }

private:
    void Advance(int32_t n)
    {
        m_p += n;
        m_remaining -= n;
    }

    const unsigned char* m_p;
    int32_t m_remaining;
    bool m_failed;
};
