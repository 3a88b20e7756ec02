/*
 * Finds a text by its id, on Windows first in the string table of the module that was set,
 * otherwise in the list compiled from MendStrings.def, and fills it in as a printf format on
 * request. An id found in neither gives an empty string.
 */
#include "MendStrings.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {
struct Entry {
    int id;
    const char* text;
};
#define MEND_STRING(id, text) {id, text},
const Entry kTexts[] = {
#include "MendStrings.def"
};
#undef MEND_STRING

void* g_module = nullptr;

const char* Compiled(int id)
{
    for (const Entry& e : kTexts)
        if (e.id == id)
            return e.text;
    return "";
}
}   // namespace

namespace MendStrings {

void SetModule(void* module)
{
    g_module = module;
}

std::string Text(int id)
{
#ifdef _WIN32
    if (g_module) {
        char buffer[512];
        int n = LoadStringA(static_cast<HINSTANCE>(g_module), UINT(id), buffer, sizeof buffer);
        if (n > 0)
            return std::string(buffer, size_t(n));
    }
#endif
    return Compiled(id);
}

std::string Format(int id, ...)
{
    std::string format = Text(id);
    va_list args;
    va_start(args, id);
    // The measuring call uses up args, so the call that writes needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format.c_str(), args);
    va_end(args);
    std::string out;
    if (n > 0) {
        // The extra byte takes the terminating zero, which stays out of the result.
        std::vector<char> buffer(size_t(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format.c_str(), again);
        out.assign(buffer.data(), size_t(n));
    }
    va_end(again);
    return out;
}

}   // namespace MendStrings
