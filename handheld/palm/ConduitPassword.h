#pragma once
// The password of the conduit's login as the setting "SyncPalmPassPlatz%d" keeps it: never in
// the clear.
//
// Windows: the operating system's data protection (CryptProtectData, scope of the user that
// runs the HotSync manager, no user interface); the setting holds "DPAPI:" and the protected
// bytes in hexadecimal. Natively (the tests' build; the conduit itself exists only for Windows)
// there is no data protection of the operating system: the stand-in writes "NOPROTECT:" and
// the text in hexadecimal, which hides nothing and only keeps the form of the setting.
//
// RevealConduitPassword reads either form; a value without one of the two prefixes is a
// password an older version stored in the clear and is used as it stands. A protected value
// that cannot be unprotected (another user, another machine, damaged) reveals as the empty
// text and answers false.
#include <string>

// The stored form of a password (empty for an empty password); false when the platform could
// not protect it (nothing is to be stored then).
bool ProtectConduitPassword(const std::string& password, std::string& stored);
bool RevealConduitPassword(const std::string& stored, std::string& password);

// The platform's protection of bytes (ConduitPassword_win32.cpp / _posix.cpp): the prefix it
// writes, and protect and unprotect; false on failure.
namespace ConduitDataProtection {
const char* Prefix();
bool Protect(const std::string& clear, std::string& blob);
bool Unprotect(const std::string& blob, std::string& clear);
}   // namespace ConduitDataProtection
