/*
 * Numbers texts and turns the numbered list into one byte block and back. m_entries leads from
 * number to text and m_index from text to number, so whatever changes one must change the other.
 * Writing sizes the block first and then fills it; reading collects into a local list and commits
 * only after the whole block has been checked.
 */
#include "CompileSymbolList.h"

#include "FileManager.h"

int CompileSymbolList::Add(const std::string& text)
{
    auto found = m_index.find(text);
    if (found != m_index.end())
        return found->second;
    // The lookup above comes first, so a full list still answers for a text it already holds.
    if (m_entries.size() >= MaxEntries || text.size() > MaxLength)
        return -1;
    int number = static_cast<int>(m_entries.size());
    m_entries.push_back(text);
    m_index.emplace(text, number);
    return number;
}

const std::string* CompileSymbolList::Get(size_t index) const
{
    return index < m_entries.size() ? &m_entries[index] : nullptr;
}

void CompileSymbolList::Clear()
{
    m_entries.clear();
    m_index.clear();
}

size_t CompileSymbolList::GetMemSize() const
{
    // Two bytes for the count, then two plus the length per entry: "a" and "bc" give 2 + 3 + 4 =
    // 9.
    size_t size = 2;
    for (const auto& e : m_entries)
        size += 2 + e.size();
    return size;
}

size_t CompileSymbolList::WriteToMem(uint8_t* buffer, size_t size) const
{
    size_t need = GetMemSize();
    if (!buffer || size < need)
        return 0;
    size_t at = 0;
    auto put16 = [&](size_t v) {
        buffer[at++] = static_cast<uint8_t>(v & 0xFF);
        buffer[at++] = static_cast<uint8_t>((v >> 8) & 0xFF);
    };
    put16(m_entries.size());
    for (const auto& e : m_entries) {
        put16(e.size());
        for (char c : e)
            buffer[at++] = static_cast<uint8_t>(c);
    }
    return at;
}

std::vector<uint8_t> CompileSymbolList::WriteToMem() const
{
    std::vector<uint8_t> out(GetMemSize());
    WriteToMem(out.data(), out.size());
    return out;
}

int CompileSymbolList::ReadFromMem(const uint8_t* buffer, long size)
{
    Clear();
    if (!buffer || size < 2) {
        FileManager::SetError(FileManagerError::Damaged, "Symbol list too short");
        return -1;
    }
    size_t total = static_cast<size_t>(size);
    size_t at = 0;
    auto get16 = [&]() {
        size_t v = size_t(buffer[at]) | (size_t(buffer[at + 1]) << 8);
        at += 2;
        return v;
    };
    size_t count = get16();
    std::vector<std::string> entries;
    // The count is only the block's claim, so the first allocation is capped; a longer list simply
    // grows.
    entries.reserve(count < 4096 ? count : 4096);
    for (size_t i = 0; i < count; ++i) {
        // get16 checks nothing itself. As at never passes total, this subtraction cannot wrap.
        if (total - at < 2) {
            FileManager::SetError(FileManagerError::Damaged, "Symbol list ends inside entry " + std::to_string(i));
            return -1;
        }
        size_t len = get16();
        if (total - at < len) {
            FileManager::SetError(FileManagerError::Damaged,
                                  "Symbol " + std::to_string(i) + " runs past the end of the list");
            return -1;
        }
        entries.emplace_back(reinterpret_cast<const char*>(buffer + at), len);
        at += len;
    }
    if (at != total) {
        FileManager::SetError(FileManagerError::Damaged, std::to_string(total - at) + " bytes after the symbol list");
        return -1;
    }
    for (auto& e : entries) {
        // Duplicates may come from a foreign writer; keep every entry at its number.
        m_index.emplace(e, static_cast<int>(m_entries.size()));
        // Moved only after the index has copied the text, because the move may empty e.
        m_entries.push_back(std::move(e));
    }
    return 0;
}
