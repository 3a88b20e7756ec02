/*
 * A trace holds one file open from construction to destruction; without one, each Line call does
 * nothing.
 */
#include "TdppcTrace.h"

TdppcTrace::TdppcTrace(const std::string& path)
{
    if (path.empty())
        return;
    m_file = std::fopen(path.c_str(), "ab");
    if (m_file == nullptr)
        return;
    // In append mode the starting position need not be the end, so the seek makes ftell give the
    // size.
    if (std::fseek(m_file, 0, SEEK_END) == 0 && std::ftell(m_file) >= LimitBytes) {
        std::fclose(m_file);
        m_file = std::fopen(path.c_str(), "wb");
    }
}

TdppcTrace::~TdppcTrace()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

void TdppcTrace::Line(const char* text)
{
    if (m_file == nullptr)
        return;
    std::fputs(text, m_file);
    std::fputs("\r\n", m_file);
}
