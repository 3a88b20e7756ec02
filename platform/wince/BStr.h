#pragma once
// Automation strings: UTF-16 texts with their length in front, allocated and freed by the
// platform. A null string reads as an empty text.
#include <cstdint>
#include <string>

#include "WinCeTypes.h"

namespace wince {

// A new string holding the text up to its 0 unit; null for a null text or when memory runs out.
BSTR SysAllocString(const WCHAR* text);
// A new string of exactly n units copied from text (n zeros when text is null); null when
// memory runs out.
BSTR SysAllocStringLen(const WCHAR* text, uint32_t n);
// Frees a string made by the two above; a null string is ignored.
void SysFreeString(BSTR text);
// The number of units; 0 for a null string.
uint32_t SysStringLen(BSTR text);

// Holds a string and frees it at the end of its scope.
class BStrHolder {
public:
    BStrHolder() = default;
    explicit BStrHolder(BSTR adopted) : m_s(adopted) {}
    BStrHolder(const BStrHolder&) = delete;
    BStrHolder& operator=(const BStrHolder&) = delete;
    ~BStrHolder() { SysFreeString(m_s); }

    BSTR Get() const { return m_s; }
    BSTR* Out()
    {
        SysFreeString(m_s);
        m_s = nullptr;
        return &m_s;
    }
    // The text; empty for a null string.
    std::u16string Text() const { return m_s == nullptr ? std::u16string() : std::u16string(m_s, SysStringLen(m_s)); }

private:
    BSTR m_s = nullptr;
};

}   // namespace wince
