#pragma once
// OmbraLogin: a login of the calendar data with its rights, or (made with the schema flag) a
// rights schema in the same shape.
//
// A login keeps: id, name, the stored password record (KalPassword.h: a salted hash, never the
// password), default calendar (0 none), administrator flag, the rights word (bit 0 web access)
// and a KalRechtMask per calendar id. Its rows: LoginTable (15) fields 1 id, 2 name, 3 password
// record, 4 administrator, 5 default calendar, 6 rights word; LoginRightsTable (16) one row per
// calendar with rights: 1 login id, 2 calendar id, 3 mask. A schema's rows: RightsSchemaTable
// (34) 1 id, 2 name; SchemaRightsTable (35) as table 16. In a schema the calendar id 1 stands
// for the default calendar of whichever login takes it (calendar ids never are 1: the id
// counter starts above it).
//
// Rules of this class:
//   - GetPassWort gives the stored password record, never a password: a dialog that shows it
//     in a password edit and writes it back unchanged changes nothing. SetPassWort(text) hashes
//     text at once (an unchanged record given back is kept as it is); the object never keeps
//     a password.
//   - CheckPassWort(text) is 1 when text is the login's password.
//   - GetKalRecht gives the stored mask of the calendar (0 when none is stored), also for an
//     administrator: the engine lets an administrator pass the view, change and confirmation
//     rules without looking at it, but private objects need the private bits of the stored
//     mask for everybody (OmbraKalender.h).
//   - UseRightSchema replaces every per-calendar mask by the schema's; the schema's entry for
//     calendar 1 becomes the mask of the login's default calendar (none when it has none), and
//     an entry of its own for that calendar is overruled by it.
//   - Save writes the login row and replaces its rights rows; SaveRightSchema does the same
//     for a schema; DeleteDB removes the row and the rights rows. Each runs in one
//     sub-transaction of its own (joined with the caller's when one is open). 0 or an error.
//   - A login made by name and password (the web and client sessions) is valid (IsValid 1)
//     when a login of that name exists and the password matches; otherwise it is empty (id 0,
//     rights 0). With the stored-password flag the text is compared with the stored record
//     instead, for a synchronisation that logs in with the local login's record.
#include <cstdint>
#include <map>
#include <string>

#include "String.h"

class FileSet;

class OmbraLogin {
public:
    OmbraLogin() = default;
    // The login (schema 0) or rights schema (schema 1) with that id; for an id without a row a
    // fresh one with that id, which Save (SaveRightSchema) creates.
    OmbraLogin(FileSet* fs, int32_t id, int schema = 0);
    // The login of that name when the password matches (stored 1: text is the stored record).
    OmbraLogin(FileSet* fs, const char* name, const char* password, int stored = 0);
    virtual ~OmbraLogin() = default;
    OmbraLogin(const OmbraLogin&) = default;
    OmbraLogin& operator=(const OmbraLogin&) = default;

    int IsValid() const { return m_valid; }
    int IsSchema() const { return m_schema; }
    // 1 when a stored row was read (a login or schema that exists).
    int IsStored() const { return m_stored; }

    int32_t GetId() const { return m_id; }
    const String& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name ? name : ""; }
    // The stored password record (see above).
    String GetPassWort() const { return String(m_password.c_str()); }
    // 0 or an error code (the random source failed; nothing changed).
    int SetPassWort(const char* text);
    int CheckPassWort(const char* text) const;
    int CheckStoredPassWort(const char* text) const;
    const std::string& GetPasswordRecord() const { return m_password; }

    int32_t GetDefaultKal() const { return m_defaultKal; }
    void SetDefaultKal(int32_t id) { m_defaultKal = id; }
    int GetAdmin() const { return m_admin; }
    void SetAdmin(int admin) { m_admin = admin ? 1 : 0; }
    int32_t GetRechte() const { return m_rechte; }
    void SetRechte(int32_t rechte) { m_rechte = rechte; }

    int32_t GetKalRecht(int32_t kalId) const;
    void SetKalRecht(int32_t kalId, int32_t mask);
    const std::map<int32_t, int32_t>& GetKalRechte() const { return m_rights; }
    void UseRightSchema(const OmbraLogin& schema);

    int Save(FileSet* fs);
    int SaveRightSchema(FileSet* fs);
    int DeleteDB(FileSet* fs);

    // Loads the login (schema 0) or schema (1) with that id: 0 loaded, -1 no such row (the
    // object becomes a fresh one with that id), or an error code.
    int Load(FileSet* fs, int32_t id, int schema = 0);

private:
    int LoadRights(FileSet* fs, long table);
    int SaveRights(FileSet* fs, long table);

    int32_t m_id = 0;
    String m_name;
    std::string m_password;
    int32_t m_defaultKal = 0;
    int m_admin = 0;
    int32_t m_rechte = 0;
    std::map<int32_t, int32_t> m_rights;
    int m_schema = 0;
    int m_valid = 0;
    int m_stored = 0;
};
