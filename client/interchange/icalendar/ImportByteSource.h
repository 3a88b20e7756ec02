#pragma once
// ImportByteSource: the bytes of a calendar file for the import reader, one at a time with one
// byte of look-ahead that can be put back.
//
// It reads either an open file (in blocks of 64 KB) or a block of memory that the caller keeps
// alive. Two limits are applied without a test per byte: the size of the whole input and the
// bytes of the current line (BeginLine). When either is reached, Get answers End as at the end
// of the input, and GetStatus tells which limit (or a read error) it was.
#include <cstdint>
#include <cstdio>
#include <memory>

class ImportByteSource {
public:
    static constexpr int End = -1;

    enum Status { Ok, FileLimit, LineLimit, ReadError };

    ImportByteSource() = default;
    ~ImportByteSource();
    ImportByteSource(const ImportByteSource&) = delete;
    ImportByteSource& operator=(const ImportByteSource&) = delete;

    // Takes over the file (closed by Close and the destructor). 0, or -1 when the buffer cannot
    // be made.
    int OpenFile(std::FILE* file, uint64_t maxBytes);
    // Reads the memory block; the caller keeps it alive while it is read.
    void OpenMemory(const unsigned char* data, size_t size, uint64_t maxBytes);
    void Close();
    int IsOpen() const { return m_open; }

    int Get()
    {
        if (m_pos < m_end)
            return *m_pos++;
        return GetSlow();
    }
    // Puts back the byte that the last Get returned (only a byte, never End).
    void Unget() { --m_pos; }

    // Skips a UTF-8 byte order mark (EF BB BF) at the start of the input: 1 when skipped.
    int SkipUtf8Bom();
    // The bytes from here on that the current line may use; 0 lifts the line limit.
    void BeginLine(uint32_t maxLineBytes);
    Status GetStatus() const { return m_status; }
    uint64_t GetOffset() const { return m_bufferOffset + uint64_t(m_pos - m_buffer); }

private:
    int GetSlow();
    int Refill();
    void SetEnd();

    std::FILE* m_file = nullptr;
    std::unique_ptr<unsigned char[]> m_storage;
    const unsigned char* m_buffer = nullptr;   // start of the bytes at hand
    const unsigned char* m_bufferEnd = nullptr;
    const unsigned char* m_pos = nullptr;
    const unsigned char* m_end = nullptr;   // m_bufferEnd, or earlier at the line limit
    uint64_t m_bufferOffset = 0;            // offset of m_buffer in the input
    uint64_t m_maxBytes = 0;
    uint64_t m_lineEnd = UINT64_MAX;   // offset at which the current line must end
    int m_readError = 0;
    int m_cut = 0;   // the input goes on behind the size limit
    int m_open = 0;
    int m_eof = 0;
    Status m_status = Ok;
};
