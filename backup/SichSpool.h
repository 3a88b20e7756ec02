#pragma once
// SichSpool: bytes put aside for a moment: in memory up to a limit, beyond it in a temporary
// file that goes with the object. The backup reads a file set's tables into a spool inside one
// reading transaction (so that the transaction is short and never waits for the user), and the
// restore of a table with memo values keeps the stored records there to follow their chains.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class SichSpool {
public:
    explicit SichSpool(size_t memoryLimit = 32u << 20);
    ~SichSpool();
    SichSpool(const SichSpool&) = delete;
    SichSpool& operator=(const SichSpool&) = delete;

    // 0, or nonzero when the bytes could not be kept (the temporary file failed).
    int Append(const void* data, size_t n);
    // Reads n bytes from offset: 0, or nonzero outside what was appended or on a read error.
    int Read(uint64_t offset, void* data, size_t n);
    uint64_t Size() const { return m_size; }
    void Clear();

private:
    int Spill();
    size_t m_limit;
    std::vector<uint8_t> m_memory;
    FILE* m_file = nullptr;
    std::string m_path;
    uint64_t m_size = 0;
    bool m_fileAtEnd = false;
};
