// The Windows half of SecretProtection: CryptProtectData with the machine's key.
#include "SecretProtection.h"

#include <windows.h>
#include <wincrypt.h>

namespace SecretProtection {

bool ProtectBytes(const std::string& plain, std::string& bytes)
{
    // DATA_BLOB has no const pointer, hence the cast; the input is only read.
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                          CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    bytes.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // The system allocated the output, so it is released with LocalFree once copied.
    LocalFree(out.pbData);
    return true;
}

bool UnprotectBytes(const std::string& bytes, std::string& plain)
{
    DATA_BLOB in{DWORD(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
    DATA_BLOB out{};
    // With the user interface forbidden, a call that would need a prompt fails instead of waiting
    // for someone to answer.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    plain.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // This buffer holds the plain secret, so it is zeroed before its memory goes back to the heap.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}

}   // namespace SecretProtection
