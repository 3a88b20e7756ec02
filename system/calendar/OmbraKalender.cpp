/*
 * Runs the calendar engine on one file set: it sets up the data, hands out ids, keeps settings,
 * the login, the calendar list, table locks and a holiday cache. Construction defines the schema
 * before it loads the calendars, and the engine counts as ready only after both. m_calendars owns
 * the records while Relink threads them into the list that callers walk, so each change of the
 * records or of the sort order is followed by Relink. Changes go to the database first and reach
 * memory once they are stored.
 */
#include "OmbraKalender.h"

#include "DataBase.h"
#include "FileManager.h"
#include "KalPassword.h"
#include "KalRows.h"
#include "KalSchema.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

namespace {

// TakeCounter lifts a lower stored value up to this one, so NextId hands out no id below 100.
constexpr int32_t FirstId = 100;
constexpr int32_t NewCalendarColour = 0x000080FF;   // red 255, green 128, blue 0

std::string CounterName(int kind)
{
    return "NextId" + std::to_string(kind);
}

// Ids taken one after the other inside one transaction of the caller (an import of many
// objects in one LockTables) come from blocks: the counter row is raised by the block at once
// and the ids of the block are handed out without touching the row. The first OnesPerBlock ids
// a transaction takes raise the row by one each, as outside one (a dialog's few saves leave no
// gap); then each block is as large as all the transaction took before it (up to
// MostPerBlock), so a transaction leaves fewer ids untaken than it took. A block belongs to its
// transaction: when that ends, committed or not, the block is not used again, and a
// rolled-back transaction takes its raise of the row with it.
struct CounterBlock {
    int32_t transaction = 0;   // the working transaction that took it; 0 none
    FileSet* fs = nullptr;
    int64_t next = 0;    // the next id of the block
    int64_t end = 0;     // one past its last
    int64_t taken = 0;   // the ids the transaction took from the row so far
};
// One block per thread, so no lock is needed. Taking a counter value for another transaction or
// file set overwrites it.
thread_local CounterBlock t_idBlock;
constexpr int64_t OnesPerBlock = 8;
constexpr int64_t MostPerBlock = 256;

// Takes the value of a counter row and raises it by one (by a block when block is given and a
// transaction of the caller is open), in one changing transaction. Returns the value taken,
// or -1.
int64_t TakeCounter(FileSet* fs, const std::string& name, int64_t initial, CounterBlock* block = nullptr)
{
    if (!fs) {
        KalFail(FileManagerError::InvalidArgument, "no file set for the counter");
        return -1;
    }
    // Stays 0 when no block is given or no transaction is open; the block is then neither read nor
    // written, and the row rises by one.
    const int32_t outer = block && DataBase::TM ? DataBase::TM->GetWorkingTransactionId() : 0;
    const bool sameTransaction = outer != 0 && block->transaction == outer && block->fs == fs;
    // Served from memory: the counter row already stands past the end of this block.
    if (sameTransaction && block->next < block->end)
        return block->next++;
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return -1;
    KalKey key;
    key.Text(name.c_str(), 20);
    KalRow row = KalRow::ByKey(fs, KalTable::Counter, key.Data());
    if (!row)
        return -1;
    // A missing row starts at initial, and a stored value below initial is raised to it.
    int64_t value = row.IsNew() ? initial : int64_t(row.Long(KalCounterField::Value));
    if (value < initial)
        value = initial;
    if (value >= INT32_MAX) {
        KalFail(FileManagerError::OutOfRange, "the counter " + name + " has run out");
        return -1;
    }
    const int64_t taken = sameTransaction ? block->taken : 0;
    // The first 8 ids take 1 each. The ninth finds taken = 8 and raises the row by 8: it returns
    // the first id and leaves 7 in the block. The next blocks are 16, 32 and so on, up to 256.
    int64_t take = taken < OnesPerBlock ? 1 : std::min(taken, MostPerBlock);
    // Near the upper limit the block shrinks, so the stored value still fits the 32-bit field.
    take = std::min(take, int64_t(INT32_MAX) - value);
    row.SetText(KalCounterField::Name, name);
    row.Set(KalCounterField::Value, int32_t(value + take));
    if (row.Save() != 0)
        return -1;
    if (tx.Commit() != 0)
        return -1;
    // A nonzero outer implies that block is not null. It is filled only after the commit, so a
    // failed raise hands out no ids. With take = 1, next equals end: the block is empty, but taken
    // still counts on.
    if (outer != 0)
        *block = {outer, fs, value + 1, value + take, taken + take};
    return value;
}

// Gives 8 random bytes as 16 hexadecimal digits, or an empty string when the random source fails;
// both callers check for that before storing it.
std::string RandomUniqueId()
{
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return std::string();
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

int WriteSetting(FileSet* fs, const char* name, const char* value)
{
    if (!name || std::strlen(name) > size_t(KalSchema::SettingNameLength))
        return KalFail(FileManagerError::InvalidArgument, "a setting name has 1 to 120 characters");
    size_t n = value ? std::strlen(value) : 0;
    // The limit matches the short length with which GetSetting builds its String.
    if (n > 32767)
        return KalFail(FileManagerError::InvalidArgument, "a setting value has at most 32767 characters");
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    KalKey key;
    key.Text(name, KalSchema::SettingNameLength);
    KalRow row = KalRow::ByKey(fs, KalTable::Setting, key.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    int rc;
    // A null or empty value removes the row. GetSetting returns an empty string for a missing row,
    // so the setting reads back as empty.
    if (n == 0) {
        rc = row.Delete();
    } else {
        row.SetText(KalSettingField::Name, name);
        rc = row.SetMemo(KalSettingField::Value, std::string(value, n));
        if (rc == 0)
            rc = row.Save();
    }
    return rc ? rc : tx.Commit();
}

}   // namespace

// ---- construction ----------------------------------------------------------------------------

OmbraKalender::OmbraKalender(int fileset) : m_fs(DataBase::GetFileset(fileset))
{
    Init();
}

OmbraKalender::OmbraKalender(FileSet* fs) : m_fs(fs)
{
    Init();
}

OmbraKalender::~OmbraKalender()
{
    // The connections to linked calendars are this engine's.
    if (KalLinkedConnections* connections = GetLinkedConnections())
        connections->CloseAll(*this);
    // Aborts the subtransactions that LockTables opened and nobody closed, innermost first. A
    // recorded depth above the current one means that subtransaction has ended already, and
    // aborting then would hit one that belongs to somebody else.
    while (!m_locks.empty()) {
        int depth = m_locks.back();
        m_locks.pop_back();
        if (DataBase::TM && DataBase::TM->GetSubtransactionDepth() >= depth)
            DataBase::TM->abortsubtransaction();
    }
}

int OmbraKalender::Init()
{
    m_datum.SetLocal();
    if (!m_fs) {
        KalFail(FileManagerError::InvalidArgument, "the calendar engine has no file set");
        return FileManagerError::InvalidArgument;
    }
    // The schema must be defined before the first table is read. The constructors drop Init's
    // result, so m_ready is what records success.
    if (KalSchema::DefineSchema(m_fs) != 0)
        return KalErrorCode(FileManagerError::NoSuchTable);
    if (LoadBenutzerKal() != 0)
        return KalErrorCode(FileManagerError::ReadFailed);
    m_ready = 1;
    return 0;
}

// Creates the first calendar, the administrator and the installation's id in one transaction. Each
// failure returns before the commit and leaves the two output ids unset.
int OmbraKalender::CreateDatabase(FileSet* fs, const char* adminName, const char* adminPassword,
                                  const char* calendarName, int32_t* adminId, int32_t* calendarId)
{
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the calendar data");
    if (!adminName || !*adminName || std::strlen(adminName) > size_t(KalSchema::LoginNameLength))
        return KalFail(FileManagerError::InvalidArgument, "the administrator's name has 1 to 99 characters");
    if (!adminPassword || !*adminPassword)
        return KalFail(FileManagerError::InvalidArgument, "the administrator needs a password");
    int rc = KalSchema::DefineSchema(fs);
    if (rc)
        return rc;
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    {
        // A single login is enough to refuse, so a second call cannot add another administrator to
        // data in use.
        KalSelect logins(fs, KalTable::Login, nullptr);
        if (!logins)
            return KalErrorCode(FileManagerError::ReadFailed);
        if (logins.Count() > 0)
            return KalFail(FileManagerError::FileExists, "the calendar data holds logins already");
    }
    // Both ids come from the same counter and so differ: with a fresh counter the calendar gets
    // 100 and the administrator 101.
    int32_t kal = NextId(fs, 1);
    int32_t admin = NextId(fs, 1);
    if (kal <= 0 || admin <= 0)
        return KalErrorCode(FileManagerError::WriteFailed);

    OmbraBenutzer cal;
    cal.SetId(kal);
    cal.SetText(calendarName ? calendarName : "Calendar");
    cal.SetFarbe(NewCalendarColour);
    // Monday to Friday, 8 to 12 and 13 to 17. The two empty dates address the "Always" range;
    // Saturday and Sunday stay without times.
    for (int d = 0; d < 5; ++d)
        cal.SetArbeitszeit(XDatum(), XDatum(), d, XTime(8, 0), XTime(12, 0), XTime(13, 0), XTime(17, 0));
    if ((rc = cal.Save(fs)) != 0)
        return rc;

    OmbraLogin login;
    login = OmbraLogin(fs, admin, 0);
    login.SetName(adminName);
    if ((rc = login.SetPassWort(adminPassword)) != 0)
        return rc;
    login.SetAdmin(1);
    // The login refers to the calendar by id, as its default and in its rights, which is why the
    // calendar is created first.
    login.SetDefaultKal(kal);
    login.SetRechte(KalLoginRechtWeb);
    login.SetKalRecht(kal, KalRechtAll);
    if ((rc = login.Save(fs)) != 0)
        return rc;

    std::string unique = RandomUniqueId();
    if (unique.empty())
        return KalFail(FileManagerError::InvalidArgument, "no random source for the installation's id");
    if ((rc = WriteSetting(fs, "KalUniqueId", unique.c_str())) != 0)
        return rc;
    if ((rc = tx.Commit()) != 0)
        return rc;
    if (adminId)
        *adminId = admin;
    if (calendarId)
        *calendarId = kal;
    return 0;
}

// Numbering starts at 0, so failure is -1 here, unlike NextId where 0 can mean failure. No block
// is passed, so each call raises the row by one.
long OmbraKalender::TakeNextPlatz(FileSet* fs)
{
    int64_t v = TakeCounter(fs, "NextPlatz", 0);
    return v < 0 ? -1 : long(v);
}

int32_t OmbraKalender::NextId(FileSet* fs, int kind)
{
    if (kind < 1 || kind > 999) {
        KalFail(FileManagerError::InvalidArgument, "an id counter is 1 to 999");
        return 0;
    }
    // The object and calendar ids (kind 1) come in blocks inside a caller's transaction.
    int64_t v = TakeCounter(fs, CounterName(kind), FirstId, kind == 1 ? &t_idBlock : nullptr);
    return v < 0 ? 0 : int32_t(v);
}

// ---- settings ------------------------------------------------------------------------------

String OmbraKalender::GetSetting(const char* name)
{
    // A wrong name, a read error and a setting that does not exist all give an empty string; the
    // caller cannot tell them apart.
    if (!m_fs || !name || !*name || std::strlen(name) > size_t(KalSchema::SettingNameLength))
        return String();
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return String();
    KalKey key;
    key.Text(name, KalSchema::SettingNameLength);
    KalRow row = KalRow::ByKey(m_fs, KalTable::Setting, key.Data());
    if (!row || row.IsNew())
        return String();
    std::string value = row.Text(KalSettingField::Value);
    tx.Commit();
    // The length is passed as a short, which holds no more than 32767; a longer stored value is
    // cut to fit.
    if (value.size() > 32767)
        value.resize(32767);
    return String(value.c_str(), short(value.size()));
}

int OmbraKalender::SetSetting(const char* name, const char* value)
{
    if (!m_fs)
        return KalFail(FileManagerError::InvalidArgument, "the calendar engine has no file set");
    return WriteSetting(m_fs, name, value);
}

String OmbraKalender::GetKalUniqueId()
{
    String id = GetSetting("KalUniqueId");
    if (id.Length() > 0 || !m_fs)
        return id;
    // A database made without one gets it now (once: the changing transaction serialises the
    // programs that ask at the same time).
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return String();
    // Read again inside the changing transaction: another program may have stored an id since the
    // first look, and that id has to be kept.
    id = GetSetting("KalUniqueId");
    if (id.Length() == 0) {
        std::string made = RandomUniqueId();
        if (made.empty() || WriteSetting(m_fs, "KalUniqueId", made.c_str()) != 0)
            return String();
        id = made.c_str();
    }
    tx.Commit();
    return id;
}

// ---- logins ------------------------------------------------------------------------------------

int OmbraKalender::Login(const char* name, const char* password, int stored)
{
    // The old login goes first, so after a failed attempt nobody is logged in and GetKalRecht
    // gives 0.
    m_login.reset();
    if (!m_fs)
        return 0;
    auto login = std::make_unique<OmbraLogin>(m_fs, name, password, stored);
    if (!login->IsValid() || login->GetId() <= 0)
        return 0;
    m_login = std::move(login);
    // The login's default calendar becomes the current one if it exists. Otherwise the current
    // calendar stays, and the first in the list is taken only when there is none.
    if (GetBenutzer(m_login->GetDefaultKal()))
        SetAktBenutzer(m_login->GetDefaultKal());
    else if (!m_akt)
        m_akt = m_first;
    return 1;
}

void OmbraKalender::SetAktLogin(const OmbraLogin* login)
{
    // The engine keeps its own copy, so later changes to the caller's object have no effect here.
    // The copy is made before the old login is released, so passing the engine's own login works
    // too.
    if (login)
        m_login = std::make_unique<OmbraLogin>(*login);
    else
        m_login.reset();
}

int32_t OmbraKalender::GetKalRecht(int32_t kalId) const
{
    return m_login ? m_login->GetKalRecht(kalId) : 0;
}

// ---- calendars ---------------------------------------------------------------------------------

int OmbraKalender::LoadBenutzerKal()
{
    if (!m_fs)
        return KalFail(FileManagerError::InvalidArgument, "the calendar engine has no file set");
    // All records are replaced below, so pointers to calendars taken before this call are dangling
    // afterwards. The shown flags, which are not stored, are carried over by id, as is the current
    // calendar.
    std::map<int32_t, int> shown;
    for (const auto& c : m_calendars)
        shown[c->GetId()] = c->GetShow();
    int32_t akt = m_akt ? m_akt->GetId() : 0;
    // Filled completely before it replaces m_calendars; an error on the way leaves the present
    // list in use.
    std::vector<std::unique_ptr<OmbraBenutzer>> list;
    {
        KalTransaction tx(1);
        if (tx.Begun() != 0)
            return tx.Begun();
        KalSelect sel(m_fs, KalTable::Calendar, nullptr);
        if (!sel)
            return KalErrorCode(FileManagerError::ReadFailed);
        std::vector<int32_t> ids;
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (r && !r.IsNew())
                ids.push_back(r.Long(KalCalendarField::Id));
        }
        // Ascending ids are the order in which Relink places calendars that the sort list does not
        // name.
        std::sort(ids.begin(), ids.end());
        for (int32_t id : ids) {
            auto c = std::make_unique<OmbraBenutzer>();
            int rc = c->Load(m_fs, id);
            // A result of -1 means no row was found for the id; that alone does not stop the
            // reload.
            if (rc != 0 && rc != -1)
                return rc;
            auto it = shown.find(id);
            c->SetShow(it != shown.end() ? it->second : 0);
            list.push_back(std::move(c));
        }
        tx.Commit();
    }
    // Cleared before the old records are freed by the next assignment. It is then looked up again
    // by id, with the login's default calendar and the first in the list as fallbacks.
    m_akt = nullptr;
    m_calendars = std::move(list);
    Relink();
    m_akt = GetBenutzer(akt);
    if (!m_akt && m_login)
        m_akt = GetBenutzer(m_login->GetDefaultKal());
    if (!m_akt)
        m_akt = m_first;
    return 0;
}

// Rebuilds the links from scratch: first the calendars named in the sort list, in its order, then
// the rest in the order of m_calendars. With calendars 100, 101, 102 and a sort list of 102 alone,
// the result is 102, 100, 101. Ids in the sort list without a calendar are passed over.
void OmbraKalender::Relink()
{
    std::vector<OmbraBenutzer*> order;
    for (int i = 0; i < m_sortKals.GetCount(); ++i)
        for (const auto& c : m_calendars)
            if (c->GetId() == m_sortKals[i])
                order.push_back(c.get());
    for (const auto& c : m_calendars)
        if (std::find(order.begin(), order.end(), c.get()) == order.end())
            order.push_back(c.get());
    // Both become null when no calendar is left; callers use m_first as the fallback for the
    // current calendar.
    m_first = order.empty() ? nullptr : order.front();
    m_last = order.empty() ? nullptr : order.back();
    for (size_t i = 0; i < order.size(); ++i) {
        order[i]->m_prev = i > 0 ? order[i - 1] : nullptr;
        order[i]->m_next = i + 1 < order.size() ? order[i + 1] : nullptr;
    }
}

OmbraBenutzer* OmbraKalender::GetBenutzer(int32_t id) const
{
    if (id <= 0)
        return nullptr;
    for (const auto& c : m_calendars)
        if (c->GetId() == id)
            return c.get();
    return nullptr;
}

int OmbraKalender::SetAktBenutzer(int32_t id)
{
    OmbraBenutzer* c = GetBenutzer(id);
    if (!c)
        return -1;
    m_akt = c;
    return 0;
}

void OmbraKalender::SetSortKals(const OmbraBenIdList& order)
{
    m_sortKals.CopyFrom(order);
    Relink();
}

void OmbraKalender::GetSortKalsOrigin(OmbraBenIdList& out) const
{
    out.ClearList();
    // Gives the order actually in effect, including calendars that the sort list does not name.
    for (OmbraBenutzer* c = m_first; c; c = c->GetNext())
        out.AddId(c->GetId());
}

int OmbraKalender::SaveBenutzer(OmbraBenutzer* calendar)
{
    if (!calendar)
        return KalFail(FileManagerError::InvalidArgument, "no calendar to save");
    // Stored first: if this fails, the engine's record keeps its old contents.
    int rc = calendar->Save(m_fs);
    if (rc)
        return rc;
    OmbraBenutzer* own = GetBenutzer(calendar->GetId());
    // The caller edited the engine's own record, so there is nothing to carry over.
    if (own == calendar)
        return 0;
    if (own) {
        // Overwrites the contents in place. The record keeps its address and its links, so
        // pointers to it stay valid and no Relink is needed.
        own->CopyFrom(*calendar);
        return 0;
    }
    // The list gets its own copy; the caller still owns the object it passed in.
    auto copy = std::make_unique<OmbraBenutzer>();
    copy->CopyFrom(*calendar);
    m_calendars.push_back(std::move(copy));
    // Sorting moves the owning pointers, not the records, so their addresses do not change. Relink
    // then sets the new order.
    std::sort(m_calendars.begin(), m_calendars.end(),
              [](const auto& a, const auto& b) { return a->GetId() < b->GetId(); });
    Relink();
    if (!m_akt)
        m_akt = m_first;
    return 0;
}

int OmbraKalender::DeleteBenutzer(int32_t id)
{
    if (!m_fs || id <= 0)
        return KalFail(FileManagerError::InvalidArgument, "no calendar to delete");
    // Everything that refers to the calendar is changed or removed in this one transaction, the
    // calendar row last. The list in memory is touched only after the commit, so an error on the
    // way leaves it complete.
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    int rc;
    // The objects: out of their lists; deleted when no calendar is left.
    {
        TBed cond(KalObjectCalendarField::KalId, TBed::Equal, long(id));
        KalSelect sel(m_fs, KalTable::ObjectCalendar, &cond);
        if (!sel)
            return KalErrorCode(FileManagerError::ReadFailed);
        // The ids are collected before the first object is changed, because saving or deleting
        // objects can alter the rows being selected here.
        std::vector<int32_t> objects;
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (r && !r.IsNew())
                objects.push_back(r.Long(KalObjectCalendarField::ObjectId));
        }
        std::sort(objects.begin(), objects.end());
        // unique removes only neighbouring duplicates and so needs the sort before it; each object
        // is then handled once.
        objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
        for (int32_t objectId : objects) {
            int readRc = 0;
            int32_t kind = 0;
            std::unique_ptr<OmbraObject> o = GetObjectById(objectId, &kind);
            if (!o) {
                // No object came back: with an error pending the deletion stops, otherwise the row
                // names an object that is not there and is skipped.
                if (FileManager::ep)
                    return KalErrorCode(FileManagerError::ReadFailed);
                continue;
            }
            (void)readRc;
            o->GetIdList().RemoveId(id);
            // When calendar 100 is deleted, an object in 100 and 101 is saved with 101 alone,
            // while one only in 100 is deleted.
            rc = o->GetIdList().GetCount() == 0 ? o->DeleteDb(m_fs) : o->Save(m_fs);
            if (rc)
                return rc;
        }
    }
    // Rights on it, working times, the calendar row, and default calendars.
    for (long table : {long(KalTable::LoginRights), long(KalTable::SchemaRights)}) {
        // Read without a condition and filtered by calendar in the loop; both rights tables are
        // read with the same field numbers.
        KalSelect sel(m_fs, table, nullptr);
        if (!sel)
            return KalErrorCode(FileManagerError::ReadFailed);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (r && !r.IsNew() && r.Long(KalRightsField::KalId) == id && (rc = r.Delete()) != 0)
                return rc;
        }
    }
    {
        KalSelect sel(m_fs, KalTable::Login, nullptr);
        if (!sel)
            return KalErrorCode(FileManagerError::ReadFailed);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (r && !r.IsNew() && r.Long(KalLoginField::DefaultKal) == id) {
                // 0 stands for no default: GetBenutzer returns null for it, so Login falls back to
                // the current or first calendar.
                r.Set(KalLoginField::DefaultKal, 0);
                if ((rc = r.Save()) != 0)
                    return rc;
            }
        }
    }
    {
        TBed cond(KalWorkingTimeField::KalId, TBed::Equal, long(id));
        KalSelect sel(m_fs, KalTable::WorkingTime, &cond);
        if (!sel)
            return KalErrorCode(FileManagerError::ReadFailed);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (r && (rc = r.Delete()) != 0)
                return rc;
        }
    }
    KalKey key;
    key.Long(id);
    KalRow row = KalRow::ByKey(m_fs, KalTable::Calendar, key.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    if ((rc = row.Delete()) != 0)
        return rc;
    if ((rc = tx.Commit()) != 0)
        return rc;
    for (auto it = m_calendars.begin(); it != m_calendars.end(); ++it) {
        if ((*it)->GetId() == id) {
            // Dropped before erase frees the record it points to.
            if (m_akt == it->get())
                m_akt = nullptr;
            m_calendars.erase(it);
            break;
        }
    }
    // The id leaves the sort list, and Relink then takes the freed record out of its neighbours'
    // links; nobody may walk the list between erase and Relink.
    m_sortKals.RemoveId(id);
    Relink();
    if (!m_akt)
        m_akt = m_first;
    return 0;
}

// ---- locks ------------------------------------------------------------------------------------------

int OmbraKalender::LockTables(int kind)
{
    // Any nonzero kind counts as 1. The depth reached is remembered, so that UnLockTables can tell
    // whether this subtransaction is still open.
    int rc = DataBase::beginsubtransaction(kind ? 1 : 0);
    if (rc == 0)
        m_locks.push_back(DataBase::TM ? DataBase::TM->GetSubtransactionDepth() : 1);
    return rc;
}

int OmbraKalender::UnLockTables()
{
    if (m_locks.empty())
        return 0;
    // Locks are released in reverse order. If the lock was taken at depth 2 and the depth is now
    // 1, that level has ended already; ending another would close the caller's own transaction.
    int depth = m_locks.back();
    m_locks.pop_back();
    if (!DataBase::TM || DataBase::TM->GetSubtransactionDepth() < depth)
        return 0;   // the caller dropped it already
    return DataBase::endsubtransaction();
}

// ---- holidays ------------------------------------------------------------------------------------

struct OmbraKalender::HolidayYear {
    // The key is the XDatum value of the day; a day without an entry is no holiday.
    std::map<uint32_t, std::string> names;
};

namespace {

// Values from 50 up match nothing, so a marker such as 99 in one of the fields is not taken for a
// state.
bool StateIn(int state, int a, int b, int c)
{
    auto is = [state](int v) { return v < 50 && v == state; };
    return is(a) || is(b) || is(c);
}

}   // namespace

// Builds the holidays of one zone, state and year once and keeps them in m_holidays. The date
// rules give the defaults, and the entries of the holiday table then change them. The reference
// returned points into the cache and holds while the entry stays there.
const OmbraKalender::HolidayYear& OmbraKalender::Holidays(int zone, int state, int year)
{
    auto key = std::make_tuple(zone, state, year);
    auto it = m_holidays.find(key);
    if (it != m_holidays.end())
        return *it->second;
    auto h = std::make_shared<HolidayYear>();
    std::map<uint32_t, std::string> defaults;
    if (m_fs) {
        KalTransaction tx(1);
        if (tx.Begun() == 0) {
            namespace H = KalHolidayDateField;
            TBed* cond = new TBed(new TBed(H::Country, TBed::Equal, long(zone)), TBed::And,
                                  new TBed(H::Year, TBed::Equal, long(year)));
            std::unique_ptr<TBed> own(cond);
            KalSelect sel(m_fs, KalTable::HolidayDate, cond);
            for (long i = 0; i < sel.Count(); ++i) {
                KalRow r = sel.Row(i);
                if (!r)
                    continue;
                int s7 = r.Long(H::State1);
                // With 99 in the first field the rule applies to all states except the three
                // listed; otherwise it applies only to the up to three states named.
                bool applies = s7 == 99 ? !StateIn(state, r.Long(H::Except1), r.Long(H::Except2), r.Long(H::Except3))
                                        : StateIn(state, s7, r.Long(H::State2), r.Long(H::State3));
                if (!applies)
                    continue;
                XDatum d(r.Long(H::Day), r.Long(H::Month), year);
                // Leaves out a day that does not exist in this year, such as 29 February in 2023.
                if (d.GetYear() != year || d.GetMonth() != r.Long(H::Month))
                    continue;
                // emplace keeps the first name when two rules fall on the same day.
                defaults.emplace(d.GetValue(), r.Text(H::Name));
            }
            // The defaults are kept apart, since the changes below still look them up after a name
            // has been replaced or erased.
            h->names = defaults;
            // Selected by date alone, so these entries apply whatever zone and state is asked for.
            TBed* range = new TBed(new TBed(KalHolidayField::Datum, TBed::GreaterEqual, XDatum(1, 1, year)), TBed::And,
                                   new TBed(KalHolidayField::Datum, TBed::LessEqual, XDatum(31, 12, year)));
            std::unique_ptr<TBed> ownRange(range);
            KalSelect own13(m_fs, KalTable::Holiday, range);
            for (long i = 0; i < own13.Count(); ++i) {
                KalRow r = own13.Row(i);
                if (!r)
                    continue;
                uint32_t day = r.Date(KalHolidayField::Datum).GetValue();
                int st = r.Long(KalHolidayField::State);
                std::string name = r.Text(KalHolidayField::Name);
                // 1 sets a holiday on any day, 0 removes it, and 2 acts only on a day that is a
                // holiday by default. With 2, a given name replaces the default one and an empty
                // name restores it; on any other day it does nothing.
                if (st == 1)
                    h->names[day] = name;
                else if (st == 0)
                    h->names.erase(day);
                else if (st == 2 && defaults.count(day))
                    h->names[day] = name.empty() ? defaults[day] : name;
            }
            tx.Commit();
        }
    }
    m_holidays[key] = h;
    return *h;
}

String OmbraKalender::GetFeierTagName(XDatum date, int zone, int state)
{
    // An empty string stands both for an invalid date and for a day that is no holiday.
    if (!date.IsValid())
        return String();
    const HolidayYear& h = Holidays(zone, state, date.GetYear());
    auto it = h.names.find(date.GetValue());
    if (it == h.names.end())
        return String();
    return String(it->second.c_str());
}

// The mail distribution (Distribute, DistObject) is in OmbraKalenderMail.cpp.
