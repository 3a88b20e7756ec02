#pragma once
// DbProtocol: the wire of the framework's database protocol, shared by the server
// (DbServer), its statistics window and the framework's network transaction manager.
//
// A command is one byte (0 to 27) followed by a parameter block of fixed length; some carry
// further bytes whose length the block gives. Integers are little-endian, packed. The server
// answers with a fixed or length-prefixed block, or not at all. dbserver/README.md lists every
// command with its block and answer.
//
// Records travel with their header byte: a record's wire length is the transaction manager's
// record length of the file plus one (the header byte in front of the data).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace DbProtocol {

enum Command : uint8_t {
    Version = 0,
    Quit = 1,
    RegisterFile = 2,
    BeginTransaction = 3,
    SetTransReadOnly = 4,
    AbortTransaction = 5,
    EndTransaction = 6,
    GetRecNumber = 7,
    GetNewRecord = 8,
    LockRecord = 9,
    GetRecord = 10,
    GetRecordEx = 11,
    SetChanged = 12,
    ReadVInfo = 13,
    ReadIInfo = 14,
    ReadRInfo = 15,
    SelectTBed = 16,
    GetTableFields = 17,
    GetTableNames = 18,
    GetTable = 19,
    RegisterAllFiles = 20,
    SaveTable = 21,
    DelTable = 22,
    LockPrim = 23,
    SelectAus = 24,
    Statistics = 25,
    AbortClient = 26,
    BackupRecord = 27,
};
constexpr int LastCommand = 27;

// The parameter block's length of each command (dbserver/README.md gives each block's fields);
// the server reads this many bytes before it carries a command out, the client sends them.
constexpr int ParamSize[LastCommand + 1] = {0, 0, 11, 5,  4,  4,  8, 5,  9,  13, 13, 13, 17, 5,
                                            5, 5, 21, 13, 13, 13, 1, 33, 17, 21, 25, 0,  4,  13};
constexpr int MaxParamSize = 33;

constexpr int DefaultPort = 1970;
constexpr int ClientStatSize = 628;
constexpr int TransactionStatSize = 516;
constexpr int CommandTextSize = 500;
constexpr int AddressSize = 100;
constexpr int VersionEntrySize = 6;
constexpr int IndexEntrySize = 20;
constexpr int RecordEntrySize = 10;
constexpr int FieldEntrySize = 16;
constexpr int NameEntrySize = 20;
constexpr int FileEntrySize = 14;

// Bounds the server checks before it allocates anything for a length or count of the wire.
constexpr int32_t MaxRecordBytes = 1 << 20;      // a record, a key, a backup buffer
constexpr int32_t MaxOrderFields = 1024;         // the order fields of a selection
constexpr int32_t MaxConditionBytes = 1 << 20;   // a condition, an expression, a symbol list
constexpr int MaxOpenTransactions = 1000;        // open transactions of one client

// The 16-byte SYSTEMTIME of the statistics records.
struct SystemTime {
    uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};

// Appends little-endian values to a byte block.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
    Writer& u8(uint32_t v)
    {
        m_out.push_back(uint8_t(v));
        return *this;
    }
    Writer& i16(int32_t v)
    {
        m_out.push_back(uint8_t(v));
        m_out.push_back(uint8_t(uint32_t(v) >> 8));
        return *this;
    }
    Writer& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Writer& bytes(const void* data, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        if (n)
            m_out.insert(m_out.end(), p, p + n);
        return *this;
    }
    // A text in a fixed field, cut to size - 1 and padded with 0 bytes.
    Writer& text(const char* s, size_t size)
    {
        size_t n = s ? std::strlen(s) : 0;
        if (n > size - 1)
            n = size - 1;
        bytes(s, n);
        m_out.insert(m_out.end(), size - n, 0);
        return *this;
    }
    Writer& time(const SystemTime& t)
    {
        return i16(t.year)
            .i16(t.month)
            .i16(t.dayOfWeek)
            .i16(t.day)
            .i16(t.hour)
            .i16(t.minute)
            .i16(t.second)
            .i16(t.milliseconds);
    }

private:
    std::vector<uint8_t>& m_out;
};

// Reads little-endian values from a block whose length the caller has checked.
class Reader {
public:
    explicit Reader(const uint8_t* p) : m_p(p) {}
    uint8_t u8() { return *m_p++; }
    int16_t i16()
    {
        int16_t v = int16_t(uint16_t(m_p[0] | (m_p[1] << 8)));
        m_p += 2;
        return v;
    }
    int32_t i32()
    {
        uint32_t v = uint32_t(m_p[0]) | (uint32_t(m_p[1]) << 8) | (uint32_t(m_p[2]) << 16) | (uint32_t(m_p[3]) << 24);
        m_p += 4;
        return int32_t(v);
    }
    std::string text(size_t size)
    {
        size_t n = 0;
        while (n < size && m_p[n])
            ++n;
        std::string s(reinterpret_cast<const char*>(m_p), n);
        m_p += size;
        return s;
    }
    SystemTime time()
    {
        SystemTime t;
        t.year = uint16_t(i16());
        t.month = uint16_t(i16());
        t.dayOfWeek = uint16_t(i16());
        t.day = uint16_t(i16());
        t.hour = uint16_t(i16());
        t.minute = uint16_t(i16());
        t.second = uint16_t(i16());
        t.milliseconds = uint16_t(i16());
        return t;
    }
    const uint8_t* position() const { return m_p; }

private:
    const uint8_t* m_p;
};

}   // namespace DbProtocol
