// Without data protection of the operating system: the bytes as they are (see ConduitPassword.h).
#include "ConduitPassword.h"

namespace ConduitDataProtection {

const char* Prefix()
{
    return "NOPROTECT:";
}

bool Protect(const std::string& clear, std::string& blob)
{
    blob = clear;
    return true;
}

bool Unprotect(const std::string& blob, std::string& clear)
{
    clear = blob;
    return true;
}

}   // namespace ConduitDataProtection
