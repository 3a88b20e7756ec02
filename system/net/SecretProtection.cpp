/*
 * Turns a secret into storable text and back: Protect passes it through the platform's
 * ProtectBytes, writes the bytes as hexadecimal and puts Prefix in front, and Unprotect undoes
 * these steps in reverse order. Reveal builds on Unprotect and falls back to the stored text. The
 * two platform functions are only declared here, so exactly one platform half has to be linked in.
 */
#include "SecretProtection.h"

#include <openssl/crypto.h>

#include <cstring>

namespace SecretProtection {

// The platform's half (SecretProtection_win32.cpp or SecretProtection_posix.cpp).
bool ProtectBytes(const std::string& plain, std::string& bytes);
bool UnprotectBytes(const std::string& bytes, std::string& plain);

std::string ToHex(const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

bool FromHex(const std::string& text, size_t from, std::string& bytes)
{
    bytes.clear();
    // The first test keeps the unsigned subtraction from wrapping. `from` equal to the size passes
    // and gives no bytes.
    if (from > text.size() || (text.size() - from) % 2 != 0)
        return false;
    auto value = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = from; i < text.size(); i += 2) {
        int high = value(text[i]), low = value(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // For example "7f" gives 7 * 16 + 15 = 127.
        bytes += char(high * 16 + low);
    }
    return true;
}

bool Protect(const std::string& plain, std::string& stored)
{
    stored.clear();
    if (plain.empty())
        return true;
    std::string bytes;
    if (!ProtectBytes(plain, bytes))
        return false;
    stored = Prefix + ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return true;
}

bool Unprotect(const std::string& stored, std::string& plain)
{
    plain.clear();
    size_t prefix = std::strlen(Prefix);
    if (stored.compare(0, prefix, Prefix) != 0)
        return false;
    std::string bytes;
    // The bare prefix decodes to zero bytes, which Protect does not write, so it counts as not
    // protected.
    if (!FromHex(stored, prefix, bytes) || bytes.empty())
        return false;
    return UnprotectBytes(bytes, plain);
}

std::string Reveal(const std::string& stored)
{
    std::string plain;
    if (Unprotect(stored, plain))
        return plain;
    return stored;
}

void Wipe(std::string& text)
{
    // OPENSSL_cleanse is not optimised away, as a memset just before the text is dropped could be.
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}   // namespace SecretProtection
