/*
 * Output and Flush choose between m_file and stdout at each call, so a redirect counts from the
 * next write.
 */
#include "IOContext.h"

#include <cstdio>

void StdioIOContext::OutputError(const char* text)
{
    if (m_errorOff || !text)
        return;
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

void StdioIOContext::Output(const char* text)
{
    if (!text)
        return;
    std::fputs(text, m_file ? m_file : stdout);
}

int StdioIOContext::Input(std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (c != '\r')
            line += static_cast<char>(c);
    }
    // An empty line still gives 0, since its '\n' set any; -1 means input ended before any
    // character.
    return any ? 0 : -1;
}

void StdioIOContext::Flush()
{
    std::fflush(m_file ? m_file : stdout);
}
