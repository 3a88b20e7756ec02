#pragma once
// CompileSymbolList: the names and texts that a compiled expression refers to by number.
//
// Ausdruck::Compile adds every variable name, function name and text constant once and
// writes its number into the expression bytes; the list travels beside the bytes (the
// database protocol's select by expression sends both) and Ausdruck::ReCompile reads it.
//
// Memory form (little-endian): u16 count, then per entry u16 length and that many bytes.
// ReadFromMem checks every length against the block and takes nothing on a damaged block.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CompileSymbolList {
public:
    static constexpr size_t MaxEntries = 65535;
    static constexpr size_t MaxLength = 65535;

    // The number of the text (added when new), or -1 when the list is full or the text is
    // longer than MaxLength.
    int Add(const std::string& text);
    size_t GetCount() const { return m_entries.size(); }
    // The entry, or null for a number outside the list.
    const std::string* Get(size_t index) const;
    void Clear();

    size_t GetMemSize() const;
    // Writes the memory form; returns the bytes written, or 0 when the buffer is too small.
    size_t WriteToMem(uint8_t* buffer, size_t size) const;
    std::vector<uint8_t> WriteToMem() const;
    // 0, or -1 for a damaged block (wrong lengths, bytes left over); the list is then empty
    // and the error slot (FileManager::ep) says why.
    int ReadFromMem(const uint8_t* buffer, long size);

private:
    std::vector<std::string> m_entries;
    std::unordered_map<std::string, int> m_index;
};
