/*
 * Reads, checks, creates, stores and deletes logins and rights schemas. Both kinds are handled
 * through OmbraLogin, with a third constructor argument of 1 for a schema. The check functions
 * work on a list of LoginRow and return 0 or the id of a message, and StoreLoginEntry does not
 * call them, so a caller has to check first.
 */
#include "LoginAdministration.h"

#include <random>

#include "FileManager.h"
#include "KalPassword.h"
#include "KalRechtMask.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "UserDialogTexts.h"

namespace {

constexpr short kRowId = 1, kRowName = 2, kRowAdmin = 4;

// An empty result can also mean a null file set or a transaction that did not begin. Without
// withAdmin the administrator column is not read at all.
std::vector<LoginRow> ReadRows(FileSet* fs, long table, bool withAdmin)
{
    std::vector<LoginRow> rows;
    if (!fs)
        return rows;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return rows;
    KalSelect select(fs, table, nullptr);
    for (long i = 0; i < select.Count(); ++i) {
        KalRow row = select.Row(i);
        if (!row)
            continue;
        rows.push_back({row.Long(kRowId), row.Text(kRowName), withAdmin && row.Long(kRowAdmin) != 0});
    }
    tx.Commit();
    return rows;
}

// 32 random hex digits: a password nobody knows.
std::string UnknownPassword()
{
    std::random_device random;
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 8; ++i) {
        uint32_t word = random();
        for (int j = 0; j < 4; ++j, word >>= 8)
            text += kHex[word & 0xf];
    }
    return text;
}

// The login itself is left out, so the answer holds for the time after it is deleted or loses the
// right.
bool OtherAdministrator(int32_t loginId, const std::vector<LoginRow>& rows)
{
    for (const LoginRow& row : rows)
        if (row.id != loginId && row.admin)
            return true;
    return false;
}

}   // namespace

std::vector<LoginRow> ReadLoginRows(FileSet* fs)
{
    return ReadRows(fs, KalTable::Login, true);
}
std::vector<LoginRow> ReadSchemaRows(FileSet* fs)
{
    return ReadRows(fs, KalTable::RightsSchema, false);
}

// Text equal to the stored form counts as unchanged, just like the current password typed in.
bool PasswordChanged(const OmbraLogin& login, const std::string& entered)
{
    return !login.CheckPassWort(entered.c_str()) && !login.CheckStoredPassWort(entered.c_str());
}

bool LoginChanged(const OmbraLogin& login, const LoginEntry& entry, bool rightsChanged)
{
    return entry.name != login.GetName().GetS() || rightsChanged || PasswordChanged(login, entry.password) ||
           entry.defaultKal != login.GetDefaultKal() || entry.admin != (login.GetAdmin() != 0) ||
           entry.web != ((login.GetRechte() & KalLoginRechtWeb) != 0);
}

// A login may keep its own name, since its own row is skipped. Names are compared exactly,
// including case and blanks.
int CheckLoginStore(int32_t loginId, const LoginEntry& entry, const std::vector<LoginRow>& rows)
{
    for (const LoginRow& row : rows)
        if (row.id != loginId && row.name == entry.name)
            return UserText::NameTaken;
    if (!entry.admin && !OtherAdministrator(loginId, rows))
        return UserText::NoAdministrator;
    return 0;
}

int CheckTypedPassword(const std::string& password)
{
    return password.size() > size_t(kMaxTypedPassword) ? UserText::PasswordTooLong : 0;
}

// If the password is refused, nothing is saved, but the login object already carries the new name.
int StoreLoginEntry(OmbraLogin& login, const LoginEntry& entry, FileSet* fs)
{
    login.SetName(entry.name.c_str());
    // Text that matches the stored form is not set again, as it would be taken for a newly typed
    // password.
    if (!login.CheckStoredPassWort(entry.password.c_str())) {
        if (int rc = login.SetPassWort(entry.password.c_str()))
            return rc;
    }
    login.SetDefaultKal(entry.defaultKal);
    login.SetAdmin(entry.admin ? 1 : 0);
    login.SetRechte(WithWebAccess(login.GetRechte(), entry.web));
    return login.Save(fs);
}

// Changes the web bit alone and keeps the other rights.
int32_t WithWebAccess(int32_t rechte, bool web)
{
    return web ? (rechte | KalLoginRechtWeb) : (rechte & ~int32_t(KalLoginRechtWeb));
}

// Returns the new id, or 0 on failure. The random password is not handed back, so another has to
// be set before anyone can sign in with this login.
int32_t CreateNewLogin(OmbraKalender& engine)
{
    const int32_t id = engine.GetNextId(1);
    if (id <= 0)
        return 0;
    OmbraLogin login(engine.GetFileSet(), id);
    login.SetName("Neu");
    login.SetAdmin(1);
    if (login.SetPassWort(UnknownPassword().c_str()) != 0)
        return 0;
    return login.Save(engine.GetFileSet()) == 0 ? id : 0;
}

int32_t CreateNewSchema(OmbraKalender& engine)
{
    const int32_t id = engine.GetNextId(1);
    if (id <= 0)
        return 0;
    OmbraLogin schema(engine.GetFileSet(), id, 1);
    schema.SetName("Neu");
    return schema.SaveRightSchema(engine.GetFileSet()) == 0 ? id : 0;
}

DeleteResult DeleteLogin(FileSet* fs, int32_t loginId)
{
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return DeleteResult::Failed;
    // Checked inside the deleting transaction. If the rows cannot be read, the list is empty and
    // the deletion is refused as for the last administrator.
    if (!OtherAdministrator(loginId, ReadLoginRows(fs)))
        return DeleteResult::LastAdministrator;
    OmbraLogin login(fs, loginId);
    if (login.DeleteDB(fs) != 0)
        return DeleteResult::Failed;
    return tx.Commit() == 0 ? DeleteResult::Deleted : DeleteResult::Failed;
}

int DeleteSchema(FileSet* fs, int32_t schemaId)
{
    OmbraLogin schema(fs, schemaId, 1);
    return schema.DeleteDB(fs);
}

// Falls back to a fixed text when no error object exists.
std::string StoreErrorText()
{
    if (!FileManager::ep)
        return "unknown error";
    return FileManager::ep->GetShortText();
}
