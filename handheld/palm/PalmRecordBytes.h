#pragma once
// The handheld's way of keeping values in a record: big-endian 16-bit words, packed dates and
// times, zero-terminated texts with LF line ends. Shared by the Datebook and the ToDo record.
//
// Packed date: ((year - 1904) << 9) | (month << 5) | day, so only 1904-01-01 to 2031-12-31 fit;
// PackDate refuses any other date instead of writing a wrong year. Packed time: hour << 8 |
// minute (seconds are dropped). 0xFFFF means "none" where a layout allows it.
#include "XDatum.h"
#include "XTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PalmBytes {

constexpr uint16_t None = 0xFFFF;

// The first and the last date a record can hold.
XDatum FirstDate();
XDatum LastDate();
bool IsRepresentable(XDatum date);

uint16_t SwapWord(uint16_t word);
// false for a date outside FirstDate..LastDate (and for no date).
bool PackDate(XDatum date, uint16_t& word);
// false for a word whose month is not 1..12 or whose day is 0.
bool UnpackDate(uint16_t word, XDatum& date);
uint16_t PackTime(XTime time);
// false for an hour above 23 (24:00 is taken) or a minute above 59.
bool UnpackTime(uint16_t word, XTime& time);

// CR LF on the desktop, LF on the handheld.
std::string LfToCrLf(const std::string& text);
std::string CrLfToLf(const std::string& text);

// Reads a record's bytes without ever reading past its size: every call answers false (and
// reads nothing) when the bytes it needs are not there.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    bool Byte(uint8_t& value);
    bool Word(uint16_t& value);
    bool Skip(size_t n);
    bool Bytes(size_t n, std::vector<uint8_t>& out);
    // A text up to its zero byte (which is passed over); false when no zero byte follows.
    bool Text(std::string& out);
    size_t Left() const { return m_size - m_at; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

class Writer {
public:
    void Byte(uint8_t value) { m_bytes.push_back(value); }
    void Word(uint16_t value)
    {
        m_bytes.push_back(uint8_t(value >> 8));
        m_bytes.push_back(uint8_t(value & 0xFF));
    }
    void Bytes(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void Text(const std::string& text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        m_bytes.push_back(0);
    }
    std::vector<uint8_t>& Result() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

}   // namespace PalmBytes
