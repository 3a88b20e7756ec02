#pragma once
// MailByteReader: the byte and line reader that the POP3 client, the SMTP client and the MIME
// parser share. Bytes come in blocks of up to BufferSize from Fill (a socket, or memory in the
// tests, the fuzz targets and the benchmarks) and are handed out one at a time.
//
// Lines. ReadLine reads bytes up to a carriage return or a line feed; the line ends at the
// first of them. After a carriage return one more byte is read: a line feed is taken as its
// partner, any other byte is left for the next line (so a server that ends its lines with a
// bare line feed, or a bare carriage return, loses nothing). A line of more than maxChars
// characters fails (LineTooLong) after the reader has taken maxChars + 1 of its bytes.
//
// Results of ReadByte and Fill: 0 a byte (or bytes), 4 time-out, other values the socket's
// failure codes (SysSocket.h). A time-out of 0 in ReadByte waits in steps of one second until
// data arrives.
#include <string>

class MailByteReader {
public:
    static constexpr int BufferSize = 1000;
    enum LineResult { LineOk = 0, LineReadFailed = 1, LineTooLong = 2 };

    virtual ~MailByteReader() = default;

    int ReadByte(int timeoutSeconds, unsigned char& byte);
    // Gives back the byte the last ReadByte returned (at most one step).
    void UnreadByte();
    // One line without its end, as described above; timeoutSeconds for each byte, the partner
    // byte after a carriage return with partnerTimeoutSeconds.
    int ReadLine(std::string& line, size_t maxChars, int timeoutSeconds, int partnerTimeoutSeconds);
    // After a LineTooLong: reads and drops the rest of that line and the lines after it up to
    // the one that holds only a period (the end of a POP3 answer), whatever their length: 0,
    // or 1 when the connection failed first.
    int SkipToPeriodLine(int timeoutSeconds, int partnerTimeoutSeconds);
    // Whether a ReadLine failed with LineTooLong since the last ClearLineTooLong.
    bool LineTooLongSeen() const { return m_lineTooLongSeen; }
    void ClearLineTooLong() { m_lineTooLongSeen = false; }
    // Drops what is buffered (a new connection begins).
    void ResetBuffer() { m_position = m_count = 0; }

    // The reader's own messages: level 1 error, 2 warning, 4 information, 8 detail.
    virtual void LogProtocol(int level, const char* text)
    {
        (void)level;
        (void)text;
    }

protected:
    // Reads at most `size` bytes into the buffer: 0 with at least one byte in `received`.
    virtual int Fill(unsigned char* buffer, int size, int* received, int timeoutSeconds) = 0;

private:
    unsigned char m_buffer[BufferSize];
    int m_position = 0;
    int m_count = 0;
    bool m_lineTooLongSeen = false;
};

// A reader over bytes in memory (tests, fuzzing, benchmarks); the end of the bytes reads as
// the peer having closed the connection (10). The bytes must outlive the reader.
class MailMemoryReader : public MailByteReader {
public:
    MailMemoryReader(const void* data, size_t size) : m_data(static_cast<const unsigned char*>(data)), m_size(size) {}
    void LogProtocol(int level, const char* text) override;
    // Every logged line, each followed by a line feed, for the tests.
    std::string log;
    int logMask = 0;   // levels to keep in `log`

protected:
    int Fill(unsigned char* buffer, int size, int* received, int timeoutSeconds) override;

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_offset = 0;
};
