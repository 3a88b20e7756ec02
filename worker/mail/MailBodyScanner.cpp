// MailBodyScanner: the body grammar of the machine-readable mails (see MailBodyScanner.h).
#include "MailBodyScanner.h"

#include <cstring>

// Walks once through a mail body, from keyword to value, with one position that moves only
// forward; Value stops in front of the line end, so callers skip white space before the next
// keyword.
void MailBodyScanner::SkipWhiteSpace()
{
    while (m_at < m_text.size() &&
           (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\r' || m_text[m_at] == '\n'))
        ++m_at;
}

bool MailBodyScanner::LooksAt(const char* keyword) const
{
    return m_text.compare(m_at, std::strlen(keyword), keyword) == 0;
}

bool MailBodyScanner::Keyword(const char* keyword)
{
    if (!LooksAt(keyword))
        return false;
    m_at += std::strlen(keyword);
    return true;
}

std::string MailBodyScanner::Value()
{
    const size_t start = m_at;
    while (m_at < m_text.size() && m_text[m_at] != '\r' && m_text[m_at] != '\n')
        ++m_at;
    std::string value = m_text.substr(start, m_at - start);
    // Only the returned text is cut; the position already stands at the line end.
    if (value.size() > MaxValue)
        value.resize(MaxValue);
    return value;
}
