// The native stand-in of SecretProtection: AES-256-GCM under a key file of its owner (see
// SecretProtection.h).
#include "SecretProtection.h"

#include "SecureRandom.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace SecretProtection {
namespace {

constexpr size_t KeySize = 32;
constexpr size_t NonceSize = 12;
constexpr size_t TagSize = 16;

// An empty variable counts as unset. Without a home folder the path is relative to the current
// directory.
std::string KeyFile()
{
    const char* named = std::getenv("TIDORA_SECRET_KEY_FILE");
    if (named && *named)
        return named;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/tidora/secret.key";
}

void MakeFolders(const std::string& file)
{
    // The search starts at 1 so that the leading slash yields no empty name: "/a/b/key" makes
    // "/a", then "/a/b". Results are ignored because existing folders fail too; a folder that is
    // really absent shows when the key file is opened.
    for (size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1))
        mkdir(file.substr(0, at).c_str(), 0700);
}

// The key; made (and stored) when create is set and there is none yet.
bool LoadKey(unsigned char key[KeySize], bool create)
{
    std::string file = KeyFile();
    int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0 && create) {
        MakeFolders(file);
        unsigned char fresh[KeySize];
        if (SecureRandom::Fill(fresh, KeySize) != 0)
            return false;
        // O_EXCL lets one process create the file; for the others this open fails and they go on
        // to read the key already there. Without it two processes could each seal under a key of
        // their own.
        int out = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (out >= 0) {
            // A partly written key is removed, since later loads would find the file and fail on
            // its length.
            bool whole = write(out, fresh, KeySize) == ssize_t(KeySize);
            close(out);
            if (!whole)
                unlink(file.c_str());
        }
        OPENSSL_cleanse(fresh, KeySize);
        fd = open(file.c_str(), O_RDONLY);   // the file another process made first wins
    }
    if (fd < 0)
        return false;
    bool ok = read(fd, key, KeySize) == ssize_t(KeySize);
    close(fd);
    return ok;
}

}   // namespace

bool ProtectBytes(const std::string& plain, std::string& bytes)
{
    unsigned char key[KeySize];
    if (!LoadKey(key, true))
        return false;
    unsigned char nonce[NonceSize];
    // Each call needs a fresh nonce, because GCM breaks down when one repeats under the same key.
    // The same secret therefore gives a different stored text each time.
    bool ok = SecureRandom::Fill(nonce, NonceSize) == 0;
    std::string sealed(plain.size(), '\0');
    unsigned char tag[TagSize];
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    // The chain stops at the first failure. The tag exists only after the final step, so it is
    // fetched last.
    ok = ok && ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
         EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(sealed.data()), &length,
                           reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size())) == 1 &&
         EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(sealed.data()) + length, &length) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(TagSize), tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key, KeySize);
    if (!ok)
        return false;
    // UnprotectBytes relies on this order: nonce, ciphertext, tag. A secret of 10 bytes gives 12 +
    // 10 + 16 = 38 bytes, hence 76 digits after the prefix.
    bytes.assign(reinterpret_cast<const char*>(nonce), NonceSize);
    bytes += sealed;
    bytes.append(reinterpret_cast<const char*>(tag), TagSize);
    return true;
}

bool UnprotectBytes(const std::string& bytes, std::string& plain)
{
    // Also keeps the subtraction for sealedSize from wrapping.
    if (bytes.size() < NonceSize + TagSize)
        return false;
    unsigned char key[KeySize];
    // No key is made here: a new one could not open a value sealed under another.
    if (!LoadKey(key, false))
        return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t sealedSize = bytes.size() - NonceSize - TagSize;
    std::string opened(sealedSize, '\0');
    unsigned char tag[TagSize];
    std::copy(data + NonceSize + sealedSize, data + bytes.size(), tag);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    // DecryptUpdate already writes text that is not yet verified. Only the final step compares the
    // tag, which must be set before it.
    bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, data) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(opened.data()), &length, data + NonceSize,
                                int(sealedSize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(TagSize), tag) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(opened.data()) + length, &length) == 1;
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key, KeySize);
    if (!ok) {
        // Unverified text must not reach the caller, so `plain` is left untouched.
        Wipe(opened);
        return false;
    }
    plain.swap(opened);
    return true;
}

}   // namespace SecretProtection
