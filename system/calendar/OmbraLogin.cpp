/*
 * Reads, checks and writes a login, or a rights schema, together with its map from calendar id to
 * rights mask. One class serves both: the schema mark set in Load chooses the table for the row
 * and the table for the rights. Logging in by name first finds the id and password record, then
 * hands over to Load, which reads the row again with its rights. Setters change the object in
 * memory only, and nothing reaches the tables before Save or SaveRightSchema. Those two and
 * DeleteDB put the row and its rights into one transaction, so an error in either returns before
 * Commit.
 */
#include "OmbraLogin.h"

#include "FileManager.h"
#include "KalPassword.h"
#include "KalRows.h"
#include "KalSchema.h"

#include <vector>

// The result of Load is dropped here; whether a row was found shows afterwards in m_stored.
OmbraLogin::OmbraLogin(FileSet* fs, int32_t id, int schema)
{
    Load(fs, id, schema);
}

// With stored set, password is compared with the record as a record, otherwise it is verified as
// entered text. An unknown name, a mismatch or a failed load all end in the same default object,
// so the caller cannot tell them apart.
OmbraLogin::OmbraLogin(FileSet* fs, const char* name, const char* password, int stored)
{
    if (!fs)
        return;
    const char* n = name ? name : "";
    int32_t found = 0;
    std::string record;
    {
        KalTransaction tx(1);
        if (tx.Begun() != 0)
            return;
        TBed cond(KalLoginField::Name, TBed::Equal, n);
        KalSelect sel(fs, KalTable::Login, &cond);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow row = sel.Row(i);
            // The name is compared again exactly, so a row the select returns with a different
            // spelling is passed over.
            if (!row || row.Text(KalLoginField::Name) != n)
                continue;
            found = row.Long(KalLoginField::Id);
            record = row.Text(KalLoginField::Password);
            break;
        }
        // The lookup ends its transaction before the deliberately slow password check, and before
        // Load begins its own.
        tx.Commit();
    }
    int match;
    if (stored)
        match = found != 0 && KalPassword::SameRecord(password, record);
    else if (found != 0)
        match = KalPassword::Verify(password, record);
    else {
        // The same work as for an existing login, so that the time taken does not tell
        // whether the name exists.
        KalPassword::Verify(password, "PBKDF2-SHA256$" + std::to_string(KalPassword::GetIterations()) +
                                          "$00000000000000000000000000000000$"
                                          "0000000000000000000000000000000000000000000000000000000000000000");
        match = 0;
    }
    if (match && Load(fs, found, 0) == 0)
        m_valid = 1;
    else
        *this = OmbraLogin();
}

// Returns 0 when loaded, -1 when there is no row, otherwise an error code. The object is reset
// first, so no rights or password of an earlier login survive a failed load.
int OmbraLogin::Load(FileSet* fs, int32_t id, int schema)
{
    *this = OmbraLogin();
    m_id = id;
    m_schema = schema ? 1 : 0;
    // Set before anything is read: an id without a row still gives a valid object that can be
    // filled and saved, with m_stored left unset.
    m_valid = 1;
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the login");
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    KalKey key;
    key.Long(id);
    KalRow row = KalRow::ByKey(fs, m_schema ? KalTable::RightsSchema : KalTable::Login, key.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    if (row.IsNew()) {
        tx.Commit();
        return -1;
    }
    m_stored = 1;
    if (m_schema) {
        m_name = row.Text(2).c_str();
    } else {
        m_name = row.Text(KalLoginField::Name).c_str();
        m_password = row.Text(KalLoginField::Password);
        m_admin = row.Long(KalLoginField::Admin) ? 1 : 0;
        m_defaultKal = row.Long(KalLoginField::DefaultKal);
        m_rechte = row.Long(KalLoginField::Rechte);
    }
    int rc = LoadRights(fs, m_schema ? KalTable::SchemaRights : KalTable::LoginRights);
    if (rc != 0)
        return rc;
    return tx.Commit();
}

// Should two rows name the same calendar, the later one read wins.
int OmbraLogin::LoadRights(FileSet* fs, long table)
{
    m_rights.clear();
    TBed cond(KalRightsField::OwnerId, TBed::Equal, long(m_id));
    KalSelect sel(fs, table, &cond);
    if (!sel)
        return KalErrorCode(FileManagerError::ReadFailed);
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (r)
            m_rights[r.Long(KalRightsField::KalId)] = r.Long(KalRightsField::Mask);
    }
    return 0;
}

// Works inside the caller's transaction. With rows 3:1 and 5:2 stored and a map of 5:6 and 7:1,
// the row for 3 is deleted, 5 is rewritten and 7 is added.
int OmbraLogin::SaveRights(FileSet* fs, long table)
{
    // Remove the rows that the map no longer holds, then write every entry.
    TBed cond(KalRightsField::OwnerId, TBed::Equal, long(m_id));
    KalSelect sel(fs, table, &cond);
    if (!sel)
        return KalErrorCode(FileManagerError::ReadFailed);
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        if (m_rights.count(r.Long(KalRightsField::KalId)) == 0) {
            int rc = r.Delete();
            if (rc)
                return rc;
        }
    }
    for (const auto& e : m_rights) {
        KalKey key;
        key.Long(m_id).Long(e.first);
        KalRow r = KalRow::ByKey(fs, table, key.Data());
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        // An unchanged mask costs no write.
        if (!r.IsNew() && r.Long(KalRightsField::Mask) == e.second)
            continue;
        r.Set(KalRightsField::Mask, e.second);
        int rc = r.Save();
        if (rc)
            return rc;
    }
    return 0;
}

// Passing back the record already held changes nothing, so it is not hashed a second time. If
// hashing fails, the old record stays. Null counts as empty text.
int OmbraLogin::SetPassWort(const char* text)
{
    const char* t = text ? text : "";
    if (KalPassword::SameRecord(t, m_password))
        return 0;
    std::string record;
    int rc = KalPassword::HashChecked(t, record);
    if (rc == 0)
        m_password = record;
    return rc;
}

int OmbraLogin::CheckPassWort(const char* text) const
{
    return KalPassword::Verify(text, m_password);
}

int OmbraLogin::CheckStoredPassWort(const char* text) const
{
    return KalPassword::SameRecord(text, m_password);
}

// Uses find rather than the index operator, so asking about an unknown calendar adds no entry that
// SaveRights would later write.
int32_t OmbraLogin::GetKalRecht(int32_t kalId) const
{
    auto it = m_rights.find(kalId);
    return it == m_rights.end() ? 0 : it->second;
}

// A mask of 0 removes the entry, which makes the next SaveRights delete its row.
void OmbraLogin::SetKalRecht(int32_t kalId, int32_t mask)
{
    if (mask == 0)
        m_rights.erase(kalId);
    else
        m_rights[kalId] = mask;
}

// The schema's entry for calendar 1 is a placeholder for the login's own default calendar. A
// schema of 1:7 and 4:3 applied to a login with default calendar 12 gives 4:3 and 12:7; without a
// default calendar the 7 is dropped. The schema must be a different object, because this map is
// emptied before the schema's is read.
void OmbraLogin::UseRightSchema(const OmbraLogin& schema)
{
    m_rights.clear();
    for (const auto& e : schema.GetKalRechte()) {
        if (e.first == 1)
            continue;
        SetKalRecht(e.first, e.second);
    }
    // Applied last, so the placeholder's mask replaces one the schema gives for the default
    // calendar by its own id.
    auto def = schema.GetKalRechte().find(1);
    if (m_defaultKal > 0 && def != schema.GetKalRechte().end())
        SetKalRecht(m_defaultKal, def->second);
}

int OmbraLogin::Save(FileSet* fs)
{
    if (!fs || m_id <= 0)
        return KalFail(FileManagerError::InvalidArgument, "a login needs an id above 0");
    if (m_name.Length() > KalSchema::LoginNameLength)
        return KalFail(FileManagerError::InvalidArgument, "a login name has at most 99 characters");
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    KalKey key;
    key.Long(m_id);
    KalRow row = KalRow::ByKey(fs, KalTable::Login, key.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    row.SetText(KalLoginField::Name, m_name.GetS());
    row.SetText(KalLoginField::Password, m_password);
    row.Set(KalLoginField::Admin, m_admin);
    row.Set(KalLoginField::DefaultKal, m_defaultKal);
    row.Set(KalLoginField::Rechte, m_rechte);
    int rc = row.Save();
    if (rc == 0)
        rc = SaveRights(fs, KalTable::LoginRights);
    if (rc != 0)
        return rc;
    rc = tx.Commit();
    // Marked as stored only once the commit has succeeded.
    if (rc == 0)
        m_stored = 1;
    return rc;
}

// Only the name and the rights belong to a schema; password, admin mark and default calendar are
// not written.
int OmbraLogin::SaveRightSchema(FileSet* fs)
{
    if (!fs || m_id <= 0)
        return KalFail(FileManagerError::InvalidArgument, "a rights schema needs an id above 0");
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    KalKey key;
    key.Long(m_id);
    KalRow row = KalRow::ByKey(fs, KalTable::RightsSchema, key.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    row.SetText(2, m_name.GetS());
    int rc = row.Save();
    if (rc == 0)
        rc = SaveRights(fs, KalTable::SchemaRights);
    if (rc != 0)
        return rc;
    rc = tx.Commit();
    if (rc == 0)
        m_stored = 1;
    return rc;
}

int OmbraLogin::DeleteDB(FileSet* fs)
{
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the login");
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    KalKey key;
    key.Long(m_id);
    KalRow row = KalRow::ByKey(fs, m_schema ? KalTable::RightsSchema : KalTable::Login, key.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    int rc = row.Delete();
    if (rc)
        return rc;
    // SaveRights deletes the rows the map lacks, so an empty map removes them all. The map is
    // swapped back before the result is checked, so the object keeps its rights in memory on
    // failure too.
    std::map<int32_t, int32_t> keep;
    keep.swap(m_rights);
    rc = SaveRights(fs, m_schema ? KalTable::SchemaRights : KalTable::LoginRights);
    keep.swap(m_rights);
    if (rc)
        return rc;
    rc = tx.Commit();
    if (rc == 0)
        m_stored = 0;
    return rc;
}
