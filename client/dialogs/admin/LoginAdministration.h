#pragma once
// What the users dialog (136) and the rights-schema dialog (200) decide and store, apart from
// their windows. Portable: the engine's logins and tables only.
//
// Passwords: a login keeps a salted password record, never the password (OmbraLogin.h). The
// users dialog shows the record masked and reads the edit back whole; the record given back
// unchanged counts as no change and stores nothing new. A typed password has at most
// kMaxTypedPassword characters, the limit of the login and password-confirmation dialogs; a
// longer one is refused (never cut), so that every password set here can be typed at login.
//
// A new login ("New") is stored at once as the administrator "Neu" with a password record made
// from random bytes that nobody knows: it cannot log in, with the empty password or any other,
// until an administrator gives it a password.
#include <cstdint>
#include <string>
#include <vector>

#include "OmbraKalender.h"
#include "OmbraLogin.h"

inline constexpr int kMaxTypedPassword = 48;
// What the password edit of the users dialog reads: a whole record and one character more.
inline constexpr int kPasswordEditText = 130;

// The values of the users dialog's controls.
struct LoginEntry {
    std::string name;
    std::string password;   // as in the edit: the stored record when untouched
    int32_t defaultKal = 0;
    bool admin = false;
    bool web = false;
};

// One row of LoginTable (fields 1, 2, 4) or RightsSchemaTable (1, 2; admin 0).
struct LoginRow {
    int32_t id = 0;
    std::string name;
    bool admin = false;
};

// Every row of LoginTable, or of RightsSchemaTable, in table order (empty when unreadable).
std::vector<LoginRow> ReadLoginRows(FileSet* fs);
std::vector<LoginRow> ReadSchemaRows(FileSet* fs);

// The password counts as changed: it is not the login's password and not its stored record.
bool PasswordChanged(const OmbraLogin& login, const std::string& entered);
// The shown login differs from the entry (rightsChanged: the dialog's rights mark).
bool LoginChanged(const OmbraLogin& login, const LoginEntry& entry, bool rightsChanged);
// Whether the entry may be stored for the login of that id, given every login row: 0, or the
// string id of the refusal (UserText::NameTaken, UserText::NoAdministrator).
int CheckLoginStore(int32_t loginId, const LoginEntry& entry, const std::vector<LoginRow>& rows);
// 0, or UserText::PasswordTooLong for a typed password over the limit.
int CheckTypedPassword(const std::string& password);
// Takes the entry into the login (the password only when it is not the stored record; the
// web bit of the rights word, the other bits kept) and saves it: 0 or the store's error (slot
// set). The login object then holds the entry even when the save failed.
int StoreLoginEntry(OmbraLogin& login, const LoginEntry& entry, FileSet* fs);

// The rights word with the web-access bit (bit 0) set or cleared, the other bits kept.
int32_t WithWebAccess(int32_t rechte, bool web);

// "New": stores the administrator "Neu" with an unknown password under a new id; the id, or 0
// when it could not be stored (slot set).
int32_t CreateNewLogin(OmbraKalender& engine);
// "New" of the rights schemas: the schema "Neu" under a new id; the id, or 0.
int32_t CreateNewSchema(OmbraKalender& engine);

enum class DeleteResult { Deleted, LastAdministrator, Failed };
// "Delete": refuses the last administrator; else removes the login's row and rights rows in
// one transaction.
DeleteResult DeleteLogin(FileSet* fs, int32_t loginId);
// Removes a schema's row and rights rows in one transaction: 0 or an error.
int DeleteSchema(FileSet* fs, int32_t schemaId);

// The text of the error in the calling thread's slot, for a store failure's message.
std::string StoreErrorText();
