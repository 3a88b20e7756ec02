#pragma once
// OutputBuffer: the growable byte buffer into which a page is generated before it is sent.
// No terminating zero is stored.
#include <cstddef>
#include <memory>

class OutputBuffer {
public:
    OutputBuffer() = default;
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Copies `count` bytes to the end. When there is no block yet or the bytes do not fit, a
    // new block of (capacity + length + count) bytes replaces the old one. Returns the new
    // length, or -1 when no memory could be had (the buffer is then unchanged).
    long Append(const void* bytes, size_t count);
    long Append(const char* text);   // a zero-terminated text

    const char* Data() const { return m_data.get(); }
    size_t Length() const { return m_length; }
    size_t Capacity() const { return m_capacity; }
    void Clear() { m_length = 0; }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_length = 0;
    size_t m_capacity = 0;
};
