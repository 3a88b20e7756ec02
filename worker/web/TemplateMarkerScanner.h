#pragma once
// TemplateMarkerScanner: finds the tag markers "<!--@@name@@-->" of a template, character by
// character, across the blocks in which the file is read.
//
// The name is any text of up to 399 characters without an at sign (it may be empty). A
// character that does not continue the opening "<!--@@" sets the match back to the start and
// is not itself taken as the start of a new marker; a name that reaches 399 characters without
// its closing at sign, and any character other than "@-->" after it, drop the match.
#include <cstddef>
#include <string>

class TemplateMarkerScanner {
public:
    static constexpr size_t MaxName = 399;

    // Scans one block. For every byte range that is ready it calls `copy(bytes, count)`, and
    // after the closing ">" of a marker (whose bytes have just been copied) `tag(name)`;
    // a tag callback that returns false ends the scan at once (the result is then false).
    template <class Copy, class Tag>
    bool Scan(const char* data, size_t size, Copy copy, Tag tag)
    {
        size_t flushed = 0;
        for (size_t i = 0; i < size; ++i) {
            if (Step(data[i])) {
                copy(data + flushed, i + 1 - flushed);
                flushed = i + 1;
                if (!tag(m_name))
                    return false;
            }
        }
        if (flushed < size)
            copy(data + flushed, size - flushed);
        return true;
    }

    // Feeds one character; true when it closed a marker (the name is then Name()).
    bool Step(char c);
    const std::string& Name() const { return m_name; }

private:
    int m_state = 0;   // 0..5 opening matched so far, 6 name, 7..10 closing "@-->"
    std::string m_name;
};
