/*
 * Turns the login password into the text kept in the settings and back. Protecting puts the
 * platform's prefix before the hexadecimal form of the protected bytes, so that binary data fits a
 * text setting; revealing picks the way back by that prefix.
 */
#include "ConduitPassword.h"

#include <cstring>

namespace {

const char* const Prefixes[] = {"DPAPI:", "NOPROTECT:"};

std::string ToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that a byte above 127 gives a table index from 0 to 15 and not a negative one.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

int Digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool FromHex(const std::string& hex, std::string& bytes)
{
    if (hex.size() % 2)
        return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = Digit(hex[i]), lo = Digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // "4A" gives 4 and 10, hence 4 * 16 + 10 = 74.
        bytes.push_back(char(hi << 4 | lo));
    }
    return true;
}

}   // namespace

bool ProtectConduitPassword(const std::string& password, std::string& stored)
{
    stored.clear();
    if (password.empty())
        return true;
    std::string blob;
    if (!ConduitDataProtection::Protect(password, blob))
        return false;
    stored = ConduitDataProtection::Prefix() + ToHex(blob);
    return true;
}

bool RevealConduitPassword(const std::string& stored, std::string& password)
{
    password.clear();
    for (const char* prefix : Prefixes) {
        size_t n = std::strlen(prefix);
        if (stored.compare(0, n, prefix) != 0)
            continue;
        std::string blob;
        // A known prefix of the other platform is refused here, so its hexadecimal text is not
        // used as a password.
        if (std::strcmp(prefix, ConduitDataProtection::Prefix()) != 0 || !FromHex(stored.substr(n), blob))
            return false;
        return ConduitDataProtection::Unprotect(blob, password);
    }
    password = stored;
    return true;
}
