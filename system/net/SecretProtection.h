#pragma once
// SecretProtection: passwords that a program must read back later (the worker's reminder
// login, MAPI and POP3 passwords, a synchronisation partner's password, the handheld
// conduit's password) are kept protected at rest, never as plain text in the database.
//
// Protected form: "TDP1:" followed by lower-case hexadecimal digits of the protected bytes.
//   - Windows: the bytes of CryptProtectData with the machine's key
//     (CRYPTPROTECT_LOCAL_MACHINE, no user interface). Machine scope, not user scope: the
//     settings sheet runs under the administrator's account while the service reads the value
//     under its own, so both must open it; a copy of the database taken to another computer
//     opens nowhere.
//   - Native build (no deliverable runs there; the tests use it): a stand-in of the same shape,
//     AES-256-GCM (12-byte nonce, ciphertext, 16-byte tag) under a key of 32 random bytes kept
//     in a key file that only its owner may read: the file named by TIDORA_SECRET_KEY_FILE, else
//     $HOME/.config/tidora/secret.key. The file is made on the first Protect.
//
// Reading: Reveal opens a protected value, and takes any other stored text (one written before
// the values were protected, or one that does not open on this computer) as the plain secret,
// so that settings stored earlier still work. A value that begins with "TDP1:" but does not
// open is taken as plain as well: the caller then fails its login, which is what happens with
// any wrong password.
//
// This library is the one home of the rule; programs call it rather than the platform.
#include <string>

namespace SecretProtection {

constexpr const char* Prefix = "TDP1:";

// The protected form of a secret in `stored` (the empty secret gives the empty text). False
// when the platform could not protect it: nothing may then be stored in its place.
bool Protect(const std::string& plain, std::string& stored);
// True with the secret in `plain` when `stored` is a protected value that opens here.
bool Unprotect(const std::string& stored, std::string& plain);
// The secret of a stored value: the opened one, else the stored text itself.
std::string Reveal(const std::string& stored);
// Overwrites the text's bytes before it is released (for buffers that held a password).
void Wipe(std::string& text);

// Hexadecimal digits of bytes and back (false for an odd length or another character).
std::string ToHex(const unsigned char* bytes, size_t size);
bool FromHex(const std::string& text, size_t from, std::string& bytes);

}   // namespace SecretProtection
