/*
 * Loads string resources as std::string and builds the buffer copy, the formatted text and the
 * message box on that one loader. A string that can't be loaded comes back empty.
 */
#include "ResString.h"

#include <vector>

std::string LoadResString(HINSTANCE module, UINT id)
{
    // LoadStringA with a zero buffer size is not portable across systems: read into a buffer
    // that grows until the text fits.
    std::vector<char> buffer(256);
    for (;;) {
        int n = LoadStringA(module, id, buffer.data(), int(buffer.size()));
        if (n <= 0)
            return std::string();
        // A cut text fills exactly size - 1 characters, so only a shorter result proves that it
        // fitted; 255 characters in 256 bytes cause another try with 1024. At 65536 the text is
        // taken as it is.
        if (n < int(buffer.size()) - 1 || buffer.size() >= 65536)
            return std::string(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 4);
    }
}

int LoadResString(HINSTANCE module, UINT id, char* buffer, int size)
{
    std::string text = LoadResString(module, id);
    if (buffer && size > 0) {
        size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
        text.copy(buffer, n);
        buffer[n] = 0;
    }
    // The full length, even when the copy was cut: 8 characters into a size of 5 store 4 and a
    // terminator, and return 8.
    return int(text.size());
}

std::string FormatResString(HINSTANCE module, UINT id, std::initializer_list<std::string> arguments)
{
    std::string format = LoadResString(module, id);
    std::string out;
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                // A %s without an argument left vanishes: "%s of %s" with only "3" gives "3 of ".
                // Inserted text isn't scanned again, so a % in it stays.
                if (next != arguments.end())
                    out += *next++;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

int ResMessageBox(HWND owner, HINSTANCE module, UINT textId, UINT captionId, UINT type)
{
    std::string text = LoadResString(module, textId);
    std::string caption = LoadResString(module, captionId);
    return MessageBoxA(owner, text.c_str(), caption.c_str(), type);
}
