// The operating system's data protection for the conduit's password (ConduitPassword.h).
#include "ConduitPassword.h"

#include <windows.h>
#include <wincrypt.h>

namespace ConduitDataProtection {

namespace {
// Mixed into the protection, so another program's protected text is not taken for ours.
const char Entropy[] = "TidoraConDateI";
}   // namespace

const char* Prefix()
{
    return "DPAPI:";
}

bool Protect(const std::string& clear, std::string& blob)
{
    // DATA_BLOB takes a non-const pointer, hence the casts; the call only reads the input.
    DATA_BLOB in{DWORD(clear.size()), reinterpret_cast<BYTE*>(const_cast<char*>(clear.data()))};
    // Less 1 for the terminating zero. Unprotect has to pass the same bytes, or stored passwords
    // can no longer be opened.
    DATA_BLOB entropy{DWORD(sizeof Entropy - 1), reinterpret_cast<BYTE*>(const_cast<char*>(Entropy))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"Tidora HotSync", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    // The system allocated the output, so it is copied and then released with LocalFree.
    blob.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return true;
}

bool Unprotect(const std::string& blob, std::string& clear)
{
    DATA_BLOB in{DWORD(blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
    DATA_BLOB entropy{DWORD(sizeof Entropy - 1), reinterpret_cast<BYTE*>(const_cast<char*>(Entropy))};
    DATA_BLOB out{};
    // On failure clear keeps its former content; RevealConduitPassword has emptied it beforehand.
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    clear.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
    // Wipes the clear text before the memory goes back to the heap; unlike a plain memset, this
    // call is not optimised away.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}

}   // namespace ConduitDataProtection
