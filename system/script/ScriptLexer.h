/*
 * Keeps one scanned token ready in m_next: the constructor fills it, Peek shows it, and Take hands
 * it out and scans its successor.
 */
#pragma once
// ScriptLexer: reads tokens from a script text one at a time, with one token of look-ahead.
// Used by DBParser and by DBScanner::Tokenize.
#include "DBScanner.h"

#include <string>

class ScriptLexer {
public:
    explicit ScriptLexer(const std::string& text) : m_text(text) { m_next = Scan(); }

    const ScriptToken& Peek() const { return m_next; }
    ScriptToken Take()
    {
        ScriptToken t = std::move(m_next);
        // End and Invalid are final: the token is put back, so later calls return it again without
        // another Scan.
        if (t.type != ScriptToken::End && t.type != ScriptToken::Invalid)
            m_next = Scan();
        else
            m_next = t;
        return t;
    }

private:
    ScriptToken Scan();
    ScriptToken Make(ScriptToken::Type type, int line, int column) const
    {
        ScriptToken t;
        t.type = type;
        t.line = line;
        t.column = column;
        return t;
    }
    // Gives '\0' past the end, just as for a NUL in the text; AtEnd tells them apart.
    char At(size_t offset) const { return m_pos + offset < m_text.size() ? m_text[m_pos + offset] : '\0'; }
    bool AtEnd(size_t offset = 0) const { return m_pos + offset >= m_text.size(); }
    void Advance(size_t n = 1)
    {
        m_pos += n;
        m_column += static_cast<int>(n);
    }

    // A reference, so the text must outlive the lexer.
    const std::string& m_text;
    size_t m_pos = 0;
    int m_line = 1;
    int m_column = 1;
    ScriptToken m_next;
};
