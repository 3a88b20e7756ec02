/*
 * Turns passwords into record text and checks passwords against such text. Hashing draws a salt,
 * runs the derivation with the current iteration count and joins count, salt and hash into one
 * string. Checking parses that string, repeats the derivation with the record's own count and
 * salt, and compares the two hashes. The count for new hashes is the only shared state; it is
 * atomic, so a change applies from the next hash on without a lock.
 */
#include "KalPassword.h"

#include "FileManager.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* Prefix = "PBKDF2-SHA256$";
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// Bounds both SetIterations and Parse, so a count that can be set can also be read back from a
// record.
constexpr long MaxIterations = 10000000;
std::atomic<int> g_iterations{KalPassword::DefaultIterations};

std::string Hex(const unsigned char* data, int n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

// Takes lowercase digits only, as Hex writes them. On a bad digit out may already be partly
// filled, so its content counts only after true.
bool Unhex(const std::string& text, unsigned char* out, int n)
{
    if (int(text.size()) != 2 * n)
        return false;
    for (int i = 0; i < 2 * n; ++i) {
        char c = text[size_t(i)];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            return false;
        // The high digit assigns the byte and so clears what was there, the low digit is or-ed in:
        // "a7" gives 0xa0, then 0xa7.
        if (i % 2 == 0)
            out[i / 2] = static_cast<unsigned char>(v << 4);
        else
            out[i / 2] |= static_cast<unsigned char>(v);
    }
    return true;
}

struct Parsed {
    long iterations = 0;
    unsigned char salt[SaltBytes];
    unsigned char hash[HashBytes];
};

bool Parse(const std::string& record, Parsed& p)
{
    size_t n = std::strlen(Prefix);
    if (record.compare(0, n, Prefix) != 0)
        return false;
    size_t a = record.find('$', n);
    if (a == std::string::npos)
        return false;
    size_t b = record.find('$', a + 1);
    if (b == std::string::npos)
        return false;
    std::string count = record.substr(n, a - n);
    // Eight digits are enough for 10000000 and keep strtol far from overflow. The digit test also
    // refuses signs and blanks, which strtol would accept.
    if (count.empty() || count.size() > 8 || count.find_first_not_of("0123456789") != std::string::npos)
        return false;
    p.iterations = std::strtol(count.c_str(), nullptr, 10);
    if (p.iterations < 1 || p.iterations > MaxIterations)
        return false;
    // Everything after the second separator must be the hash, so a further '$' or trailing text
    // fails in Unhex.
    return Unhex(record.substr(a + 1, b - a - 1), p.salt, SaltBytes) && Unhex(record.substr(b + 1), p.hash, HashBytes);
}

bool Derive(const char* password, const unsigned char* salt, long iterations, unsigned char* out)
{
    return PKCS5_PBKDF2_HMAC(password, int(std::strlen(password)), salt, SaltBytes, int(iterations), EVP_sha256(),
                             HashBytes, out) == 1;
}

}   // namespace

void KalPassword::SetIterations(int iterations)
{
    if (iterations >= 1 && iterations <= MaxIterations)
        g_iterations = iterations;
}

int KalPassword::GetIterations()
{
    return g_iterations;
}

int KalPassword::HashChecked(const char* password, std::string& out)
{
    // Cleared first, so that each early return leaves an empty record behind.
    out.clear();
    if (!password || !*password)
        return 0;
    Parsed p;
    p.iterations = g_iterations;
    if (RAND_bytes(p.salt, SaltBytes) != 1) {
        FileManager::SetError(FileManagerError::InvalidArgument, "no random salt for a password hash");
        return FileManagerError::InvalidArgument;
    }
    if (!Derive(password, p.salt, p.iterations, p.hash)) {
        FileManager::SetError(FileManagerError::InvalidArgument, "the password hash failed");
        return FileManagerError::InvalidArgument;
    }
    out = std::string(Prefix) + std::to_string(p.iterations) + "$" + Hex(p.salt, SaltBytes) + "$" +
          Hex(p.hash, HashBytes);
    OPENSSL_cleanse(p.hash, HashBytes);
    return 0;
}

std::string KalPassword::Hash(const char* password)
{
    std::string out;
    HashChecked(password, out);
    return out;
}

int KalPassword::Verify(const char* password, const std::string& record)
{
    const char* pw = password ? password : "";
    if (record.empty())
        return *pw == 0;
    Parsed p;
    if (!Parse(record, p))
        return 0;
    unsigned char got[HashBytes];
    if (!Derive(pw, p.salt, p.iterations, got))
        return 0;
    int same = CRYPTO_memcmp(got, p.hash, HashBytes) == 0;
    OPENSSL_cleanse(got, HashBytes);
    return same;
}

int KalPassword::SameRecord(const char* text, const std::string& record)
{
    std::string t = text ? text : "";
    // The sizes must agree before the compare below, which reads record.size() bytes from both
    // sides.
    if (t.size() != record.size())
        return 0;
    if (record.empty())
        return 1;
    return CRYPTO_memcmp(t.data(), record.data(), record.size()) == 0;
}

int KalPassword::IsRecord(const std::string& record)
{
    Parsed p;
    return record.empty() || Parse(record, p);
}
