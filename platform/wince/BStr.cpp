/*
 * Allocates, measures and frees strings that carry their byte count in front of the text. Callers
 * hold a pointer to the text, and the other functions step back four bytes to reach the count or
 * the block.
 */
#include "BStr.h"

#include <cstdlib>
#include <cstring>

namespace wince {

// Layout: a 32-bit count of bytes, the units, a 0 unit. The string points at the units.
BSTR SysAllocStringLen(const WCHAR* text, uint32_t n)
{
    // Keeps the byte count within its 32 bits and leaves room for the prefix and the closing 0.
    if (n > (UINT32_MAX - 8) / sizeof(WCHAR))
        return nullptr;
    const size_t bytes = sizeof(uint32_t) + (size_t(n) + 1) * sizeof(WCHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (block == nullptr)
        return nullptr;
    const uint32_t byteCount = n * static_cast<uint32_t>(sizeof(WCHAR));
    std::memcpy(block, &byteCount, sizeof(byteCount));
    auto* units = reinterpret_cast<WCHAR*>(block + sizeof(uint32_t));
    if (text != nullptr)
        std::memcpy(units, text, size_t(n) * sizeof(WCHAR));
    else
        std::memset(units, 0, size_t(n) * sizeof(WCHAR));
    units[n] = 0;
    return units;
}

BSTR SysAllocString(const WCHAR* text)
{
    if (text == nullptr)
        return nullptr;
    uint32_t n = 0;
    while (text[n] != 0) {
        if (n == (UINT32_MAX - 8) / sizeof(WCHAR))
            return nullptr;
        ++n;
    }
    return SysAllocStringLen(text, n);
}

// Frees from the prefix, where malloc's block begins, so the pointer must come from the allocating
// functions here; null is ignored.
void SysFreeString(BSTR text)
{
    if (text != nullptr)
        std::free(reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR text)
{
    if (text == nullptr)
        return 0;
    uint32_t byteCount = 0;
    std::memcpy(&byteCount, reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t), sizeof(byteCount));
    return byteCount / sizeof(WCHAR);
}

}   // namespace wince
