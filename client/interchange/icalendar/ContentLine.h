#pragma once
// ContentLine: one logical line of an iCalendar or vCalendar file, split into its name, its
// parameters and its decoded value (KalImportVCal::ReadContentLine makes it).
//
// - name: the property name exactly as written (letter case kept).
// - parameters: the pairs in the order they stand; a name may occur twice. A value keeps
//   everything between its delimiters, commas included; the quotes of a quoted value are gone.
//   No character set is applied: the bytes are the file's.
// - value: a byte buffer with a 32-bit length and capacity, always followed by one 0 byte that
//   the length does not count. It may hold 0 bytes (from BASE64) and CR LF pairs.
//   The buffer starts with room for 100 bytes and grows by at least 200 bytes, and by half
//   its size when that is more, so that a long value is copied only a few times.
// - error: empty when the line was read completely, else the text that stopped the reading.
//
// Parameter names are compared without regard to ASCII letter case (GetParameter,
// FindParameter); iCalendar defines them so, and the system's own files write them in upper
// case.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "String.h"

class ContentLine {
public:
    ContentLine();
    ~ContentLine();
    ContentLine(const ContentLine&) = delete;
    ContentLine& operator=(const ContentLine&) = delete;

    String name;
    String error;

    // A copy of the value of the first parameter of that name, or an empty String.
    String GetParameter(const char* parameterName) const;
    // The value of the first parameter of that name, or null; valid while the line lives.
    const String* FindParameter(const char* parameterName) const;
    // 1 when the parameter exists and its value equals the text without regard to ASCII case.
    int ParameterIs(const char* parameterName, const char* value) const;
    // A new last parameter, empty, for the caller to fill (its texts may keep the buffers of an
    // earlier use of the line).
    std::pair<String, String>& AddParameter();
    int GetParameterCount() const { return static_cast<int>(m_parameterCount); }
    const std::pair<String, String>& GetParameterAt(int index) const
    {
        return m_parameters[static_cast<size_t>(index)];
    }

    void AppendByte(char byte)
    {
        if (m_length + 1 >= m_capacity)
            Grow(1);
        m_value[m_length++] = byte;
        m_value[m_length] = 0;
    }
    void AppendBytes(const char* bytes, uint32_t count);
    void AppendValue(const ContentLine& other) { AppendBytes(other.m_value, other.m_length); }
    // Inserts the zero-terminated text before the value.
    void PrependValue(const char* text);
    void ClearValue();
    // Converts a UTF-8 value to the system's 8-bit text in place (TextCharset.h).
    void ConvertUtf8Value();

    const char* GetValueText() const { return m_value; }   // zero-terminated
    uint32_t GetValueLength() const { return m_length; }
    uint32_t GetValueCapacity() const { return m_capacity; }
    // 1 when the value is exactly the text (same length, same bytes).
    int ValueIs(const char* text) const;
    // 1 when the name is exactly the text.
    int NameIs(const char* text) const;
    // The value as a String: up to its first 0 byte, at most 32767 bytes.
    String GetValueString() const;

    // The line as a new one (no name, error, parameters or value), its buffers kept for reuse.
    void Reset();

    void SetError(const char* text) { error = text; }
    void SetError(const String& text) { error = text; }
    int HasError() const { return error.Length() != 0; }

private:
    void Grow(uint32_t count);

    // The parameters are the first m_parameterCount pairs; the pairs behind them are kept from
    // an earlier use of the line (Reset), for their buffers.
    std::vector<std::pair<String, String>> m_parameters;
    size_t m_parameterCount = 0;
    char* m_value;
    uint32_t m_length = 0;
    uint32_t m_capacity;
};

// Lines go back to a pool of the thread that lets them go, and the reading takes its new lines
// from its thread's pool: a file of many thousand lines reuses a few lines' buffers instead of
// allocating three blocks a line, and a line handed to another thread and given back is read
// into again instead of freed. The pool is bounded; a line with a large value buffer is freed.
struct ContentLineRecycler {
    void operator()(ContentLine* line) const;
};
using ContentLinePtr = std::unique_ptr<ContentLine, ContentLineRecycler>;
// A line as new, from the pool of this thread when it has one.
ContentLinePtr NewContentLine();

// ASCII case-insensitive equality of two zero-terminated texts of known length.
int EqualsNoCase(const char* a, size_t aLength, const char* b);
