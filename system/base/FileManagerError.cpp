/*
 * Builds up an error's short text and added lines, then gives them out through a fixed buffer or a
 * line callback.
 */
#include "FileManagerError.h"

#include <cstring>

FileManagerError::FileManagerError(int code, std::string shortText) : m_code(code), m_short(std::move(shortText)) {}

void FileManagerError::GetShortDescription(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return;
    size_t n = m_short.size();
    // With size 8 at most 7 characters are copied; size 1 leaves just the terminator.
    if (n > size_t(size - 1))
        n = size_t(size - 1);
    std::memcpy(buffer, m_short.data(), n);
    buffer[n] = 0;
}

void FileManagerError::AddLine(std::string line)
{
    m_lines.push_back(std::move(line));
}

void FileManagerError::WriteDescription(LineCallback callback, void* data) const
{
    if (!callback)
        return;
    callback(m_short.c_str(), data);
    for (const std::string& line : m_lines)
        callback(line.c_str(), data);
}
