/*
 * Finds message texts by id and puts arguments into them. A loader, once set, is asked first, and
 * the built-in table answers when it returns nothing; an id unknown to both gives an empty text.
 */
#include "SichTexts.h"

#include <atomic>

namespace SichTexts {
namespace {

struct Entry {
    int id;
    const char* text;
};

// The list is included with SICH_TEXT defined to turn each of its entries into one initializer.
const Entry g_texts[] = {
#define SICH_TEXT(id, text) {id, text},
#include "SichTextList.h"
#undef SICH_TEXT
};

std::atomic<Loader> g_loader{nullptr};

}   // namespace

const char* Builtin(int id)
{
    // Should an id occur twice, the first entry wins.
    for (const Entry& e : g_texts)
        if (e.id == id)
            return e.text;
    return nullptr;
}

std::string Get(int id)
{
    if (Loader loader = g_loader.load()) {
        std::string text = loader(id);
        if (!text.empty())
            return text;
    }
    const char* text = Builtin(id);
    return text ? text : "";
}

void SetLoader(Loader loader)
{
    g_loader = loader;
}

std::string Format(const std::string& text, std::initializer_list<std::string> arguments)
{
    std::string out;
    out.reserve(text.size() + 64);
    auto next = arguments.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A % at the end or before another character is copied as it is. Placeholders without an
        // argument vanish: "%s of %d" with only "7" gives "7 of ".
        if (c == '%' && i + 1 < text.size()) {
            char k = text[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (k == 's' || k == 'd') {
                if (next != arguments.end())
                    out += *next++;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string Format(int id, std::initializer_list<std::string> arguments)
{
    return Format(Get(id), arguments);
}

}   // namespace SichTexts
