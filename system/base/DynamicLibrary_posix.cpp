#include "DynamicLibrary.h"

#include <deque>
#include <mutex>
#include <string>

namespace {
struct Builtin {
    std::string name;
    DynamicLibrary::SymbolLookup lookup;
};
std::mutex g_lock;
// Entries stay where they are once made (a handle points at one; a deque keeps them in place
// as it grows), so a removed library's entry only loses its lookup.
std::deque<Builtin>& Builtins()
{
    static std::deque<Builtin> all;
    return all;
}
bool SameName(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return i == a.size() && !b[i];
}
}   // namespace

namespace DynamicLibrary {
int Supported()
{
    return 0;
}

void* Load(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    for (Builtin& b : Builtins())
        if (b.lookup && SameName(b.name, name))
            return &b;
    return nullptr;
}

void Unload(void*) {}

void* Symbol(void* handle, const char* name)
{
    if (!handle || !name)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    SymbolLookup lookup = static_cast<Builtin*>(handle)->lookup;
    return lookup ? lookup(name) : nullptr;
}

void RegisterBuiltin(const char* name, SymbolLookup lookup)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    for (Builtin& b : Builtins())
        if (SameName(b.name, name)) {
            b.lookup = lookup;
            return;
        }
    if (lookup)
        Builtins().push_back(Builtin{name, lookup});
}
}   // namespace DynamicLibrary
