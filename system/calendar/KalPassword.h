#pragma once
// KalPassword: how the calendar data keeps login passwords: never the password itself, only a
// salted slow hash (PBKDF2 with HMAC-SHA-256, OpenSSL's libcrypto).
//
// A stored password record is the text
//     "PBKDF2-SHA256$<iterations>$<salt, 32 hex digits>$<hash, 64 hex digits>"
// (at most 128 characters, LoginTable field 3). Rules:
//   - Every Hash draws a new random salt of 16 bytes, so two logins with the same password
//     keep different records.
//   - A record keeps its own iteration count: raising the count for new hashes leaves older
//     records readable. Counts outside 1 .. 10,000,000 are refused as damaged records.
//   - The empty record stands for the empty password (a new login made without one): only
//     the empty password matches it, and the empty password is stored as the empty record.
//   - A record in any other form matches no password (nothing is taken as plain text).
//   - Comparisons run in constant time over the hash.
//   - Nothing here writes a password anywhere (no log, no error text).
#include <string>

class KalPassword {
public:
    static constexpr int DefaultIterations = 200000;

    // The record for a password; "" for the empty (or null) password, and "" with an error
    // in the slot when the random source or the hash fails (callers test Hash's success with
    // HashChecked).
    static std::string Hash(const char* password);
    // 0 with the record in out, or an error code (slot set).
    static int HashChecked(const char* password, std::string& out);
    // 1 when the password matches the record, else 0.
    static int Verify(const char* password, const std::string& record);
    // 1 when text is exactly the record (constant-time over the record's length).
    static int SameRecord(const char* text, const std::string& record);
    // 1 for a record in the form above (or the empty record).
    static int IsRecord(const std::string& record);

    // The iteration count of new hashes (tests lower it to keep their runs short).
    static void SetIterations(int iterations);
    static int GetIterations();
};
