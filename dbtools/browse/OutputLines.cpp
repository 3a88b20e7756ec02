/*
 * Cuts incoming text into display lines and hands them to a surface, holding back an unfinished
 * line between calls until a later write ends it or a flush shows it. The pending text takes
 * precedence over the surface's own last line, so both must belong to the same surface from call
 * to call.
 */
#include "OutputLines.h"

namespace {
bool IsBreak(char c)
{
    return c == '\r' || c == '\n';
}
}   // namespace

bool OutputLines::Write(OutputSurface& surface, const char* text)
{
    if (!text || !*text)
        return false;
    int lines = surface.LineCount();
    bool changed = false;
    const char* p = text;
    while (*p) {
        // Continues the pending text if there is some, else the line the surface shows: with "ab"
        // pending, writing "c\n" finishes "abc".
        std::string line = m_pending ? m_pendingLine : surface.LastLine();
        if (line.size() > LineWidth)
            line.resize(LineWidth);
        while (*p && line.size() < LineWidth && *p != '\t' && !IsBreak(*p))
            line += *p++;
        if (*p == '\t') {
            ++p;
            m_pending = false;
            m_pendingLine.clear();
            surface.ReplaceLastLine(std::string());
            changed = true;
            continue;
        }
        // A break right after the 80th character is consumed with the full line, so it adds no
        // empty line. 81 characters without a break finish one line and leave one character
        // pending.
        if (IsBreak(*p) || line.size() >= LineWidth) {
            if (IsBreak(*p)) {
                ++p;
                if (IsBreak(*p))
                    ++p;
            }
            surface.ReplaceLastLine(line + "\r\n");
            m_pending = false;
            m_pendingLine.clear();
            changed = true;
            // Counted here instead of asking the surface again; at a limit of 200, reaching 201
            // removes one line from the front.
            if (++lines > m_lineLimit) {
                surface.DeleteFirstLines(lines - m_lineLimit);
                lines = m_lineLimit;
            }
            continue;
        }
        m_pendingLine = line;   // the text ended inside the line
        m_pending = true;
    }
    return changed;
}

void OutputLines::Flush(OutputSurface& surface)
{
    if (!m_pending)
        return;
    surface.ReplaceLastLine(m_pendingLine);
    m_pending = false;
    m_pendingLine.clear();
}

bool OutputLines::SetLineLimit(int limit)
{
    if (limit < SmallestLineLimit)
        return false;
    m_lineLimit = limit;
    return true;
}

std::string FileOutputText(const char* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char* p = text; *p; ++p) {
        if (!IsBreak(*p)) {
            out += *p;
            continue;
        }
        if (IsBreak(p[1]))
            ++p;
        out += "\r\n";
    }
    return out;
}

void MemoryOutputSurface::ReplaceLastLine(const std::string& text)
{
    size_t end = text.find("\r\n");
    if (end == std::string::npos) {
        m_lines.back() = text;
        return;
    }
    m_lines.back() = text.substr(0, end);
    m_lines.emplace_back();
}

void MemoryOutputSurface::DeleteFirstLines(int count)
{
    if (count <= 0)
        return;
    // At least one line must stay, since LastLine and ReplaceLastLine use back().
    if (size_t(count) >= m_lines.size())
        count = int(m_lines.size()) - 1;
    m_lines.erase(m_lines.begin(), m_lines.begin() + count);
}
