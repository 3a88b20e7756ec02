/*
 * Turns a text list of addresses into entries and tests a peer address against them. Parse splits
 * the text into words and sorts each into a wildcard, an IPv4 network, a lower-cased text entry or
 * the rejected list. Contains then walks those entries and stops at the first match. Both rely on
 * ParseIPv4, so list and peer addresses are read by the same rules.
 */
#include "DbAddressList.h"

#include <cctype>
#include <cstdlib>

bool DbAddressList::ParseIPv4(const std::string& text, uint32_t& value)
{
    // On failure this may hold the parts read so far, so use it only after a true result.
    value = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        uint32_t part = 0;
        int digits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            part = part * 10 + uint32_t(text[i] - '0');
            // Checked per digit, so part cannot overflow; "256" and "0001" both fail, while "010"
            // reads as decimal 10.
            if (++digits > 3 || part > 255)
                return false;
            ++i;
        }
        value = (value << 8) | part;
        if (++parts < 4) {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
    }
    return i == text.size();
}

void DbAddressList::Parse(const std::string& text)
{
    m_text = text;
    m_entries.clear();
    m_rejected.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == ';' || text[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != ';' && text[i] != '\t')
            ++i;
        // Only separators were left, as in "::1, ".
        if (i == start)
            break;
        std::string word = text.substr(start, i - start);
        Entry e;
        if (word == "*") {
            e.any = true;
            m_entries.push_back(e);
            continue;
        }
        size_t slash = word.find('/');
        uint32_t address = 0;
        if (ParseIPv4(word.substr(0, slash), address)) {
            int bits = 32;
            if (slash != std::string::npos) {
                std::string n = word.substr(slash + 1);
                bool digits = !n.empty() && n.size() <= 2;
                for (char ch : n)
                    digits = digits && std::isdigit(static_cast<unsigned char>(ch));
                // -1 marks an unreadable prefix such as "/", "/x" or "/024", so the range check
                // rejects it.
                bits = digits ? std::atoi(n.c_str()) : -1;
                if (bits < 0 || bits > 32) {
                    m_rejected.push_back(word);
                    continue;
                }
            }
            e.v4 = true;
            // Shifting a 32-bit value by 32 is undefined, hence the separate case for 0. For /24
            // the shift is 8, giving 0xFFFFFF00.
            e.mask = bits == 0 ? 0 : uint32_t(0xFFFFFFFFu << (32 - bits));
            e.network = address & e.mask;
            m_entries.push_back(e);
            continue;
        }
        // Text entries need a colon and no slash, so host names and IPv6 prefixes are rejected.
        if (slash != std::string::npos || word.find(':') == std::string::npos) {
            m_rejected.push_back(word);
            continue;
        }
        for (char& ch : word)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        e.text = word;
        m_entries.push_back(e);
    }
}

bool DbAddressList::Contains(const char* address) const
{
    if (!address)
        return false;
    std::string a = address;
    uint32_t v4 = 0;
    bool isV4 = ParseIPv4(a, v4);
    // An IPv4 peer seen through an IPv6 socket ("::ffff:10.1.2.3") is that IPv4 address.
    if (!isV4 && a.size() > 7 && (a.compare(0, 7, "::ffff:") == 0 || a.compare(0, 7, "::FFFF:") == 0))
        isV4 = ParseIPv4(a.substr(7), v4);
    for (char& ch : a)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    for (const Entry& e : m_entries) {
        if (e.any)
            return true;
        if (e.v4 && isV4 && (v4 & e.mask) == e.network)
            return true;
        // Spelling matters: "::1" does not match "0:0:0:0:0:0:0:1".
        if (!e.v4 && !e.text.empty() && e.text == a)
            return true;
    }
    return false;
}
