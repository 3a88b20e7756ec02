/*
 * Keeps the table descriptions of one file set and uses them to hand out rows and selections and
 * to define tables. The descriptions are stored as rows of four reserved tables, whose own layouts
 * are fixed in code so that they can be read before anything else is known. Lookups are answered
 * from memory while the folder's schema counter equals the one seen by the last placed load, and
 * cause a reload otherwise. DefineTable writes the rows in a sub-transaction and makes the version
 * current in memory only once that has ended without error. m_lock guards the maps and lists in
 * memory and is not held by these methods while they read or write rows.
 */
#include "FileSet.h"

#include "DataBase.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "LocalTransManager.h"
#include "Select.h"
#include "StoreFolder.h"
#include "StoreFormat.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"
#include "TransManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using StoreFormat::Put16;
using StoreFormat::Put32;

namespace {
// One filter serves the whole program. It is atomic because it may be set while another thread
// starts a selection; while it is null, selections by expression are refused.
std::atomic<FileSet::ExpressionFilter> g_expressionFilter{nullptr};

// Keys are built by appending the key columns without gaps: a table number and a version make 4 +
// 2 = 6 bytes.
void Key32(std::vector<char>& key, int32_t v)
{
    char b[4];
    Put32(reinterpret_cast<uint8_t*>(b), uint32_t(v));
    key.insert(key.end(), b, b + 4);
}
void Key16(std::vector<char>& key, int16_t v)
{
    char b[2];
    Put16(reinterpret_cast<uint8_t*>(b), uint16_t(v));
    key.insert(key.end(), b, b + 2);
}

// A sub-transaction for the length of a scope.
class SubTransaction {
public:
    explicit SubTransaction(int kind) { DataBase::beginsubtransaction(kind, 0); }
    // Leaving the scope without End or Abort still ends the sub-transaction, so each begin has its
    // counterpart; the result code is lost in that case.
    ~SubTransaction()
    {
        if (!m_done)
            DataBase::endsubtransaction(nullptr, 0);
    }
    int End()
    {
        // Set before the call so that the destructor does not end the sub-transaction a second
        // time, even when ending it fails.
        m_done = true;
        return DataBase::endsubtransaction(nullptr, 0);
    }
    // Drops what the sub-transaction changed (all of it when it is the outermost one).
    void Abort()
    {
        m_done = true;
        if (DataBase::TM)
            DataBase::TM->abortsubtransaction();
    }

private:
    bool m_done = false;
};
}   // namespace

// Each field is given as id, type, length and name, and the primary lists refer to the ids.
// LoadSchema and WriteDefinition address the columns by these same numbers, so a change of layout
// here must be made in both of them too.
std::vector<TableInfo::Definition> FileSet::ReservedTables()
{
    using D = TableInfo::Definition;
    using F = TableInfo::Definition::FieldDef;
    std::vector<D> all;
    D dir;
    dir.table = 99996;
    dir.name = "TableDirectory";
    dir.fields = {F{0, FieldType::Long, 4, "Table"}, F{1, FieldType::Int, 2, "Version"},
                  F{2, FieldType::String, 30, "Name"}, F{3, FieldType::Long, 4, "Flags"}};
    dir.primary = {0};
    all.push_back(dir);
    D ver;
    ver.table = 99997;
    ver.name = "VersionDirectory";
    ver.fields = {F{0, FieldType::Long, 4, "Table"},      F{1, FieldType::Int, 2, "Version"},
                  F{2, FieldType::Int, 2, "Predecessor"}, F{3, FieldType::Long, 4, "RecordLength"},
                  F{4, FieldType::Int, 2, "FieldCount"},  F{5, FieldType::Long, 4, "Flags"}};
    ver.primary = {0, 1};
    all.push_back(ver);
    D idx;
    idx.table = 99998;
    idx.name = "IndexDirectory";
    idx.fields = {F{0, FieldType::Long, 4, "Table"}, F{1, FieldType::Int, 2, "Version"},
                  F{2, FieldType::Int, 2, "Index"}, F{3, FieldType::Int, 2, "Position"},
                  F{4, FieldType::Int, 2, "Field"}};
    idx.primary = {0, 1, 2, 3};
    all.push_back(idx);
    D fd;
    fd.table = 99999;
    fd.name = "FieldDictionary";
    fd.fields = {F{0, FieldType::Long, 4, "Table"},   F{1, FieldType::Int, 2, "Version"},
                 F{2, FieldType::Int, 2, "Position"}, F{3, FieldType::Int, 2, "Id"},
                 F{4, FieldType::Int, 2, "Type"},     F{5, FieldType::Int, 2, "Length"},
                 F{6, FieldType::String, 30, "Name"}, F{7, FieldType::Long, 4, "Offset"}};
    fd.primary = {0, 1, 2};
    all.push_back(fd);
    return all;
}

namespace {
// The atomic counter gives file sets made on different threads different numbers; it starts at 1,
// so the first file set does not get 0.
uint64_t NextInstance()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}
}   // namespace

FileSet::FileSet(long number, long storageNumber, StoreFolder* folder)
    : m_number(number), m_instance(NextInstance()), m_storage(storageNumber), m_folder(folder)
{
    // The reserved tables are entered without reading any row, because LoadSchema can select from
    // them only once they are described.
    for (const TableInfo::Definition& d : ReservedTables()) {
        Add(d);
        m_current[d.table] = d.version;
    }
    BuildLists();
}

FileSet::~FileSet() = default;

void FileSet::SetExpressionFilter(ExpressionFilter filter)
{
    g_expressionFilter = filter;
}

// Looks up exactly this version, whether or not it is the current one. The caller holds m_lock.
TableInfo* FileSet::Find(long table, int version)
{
    auto it = m_infos.find({table, version});
    return it == m_infos.end() ? nullptr : it->second.get();
}

TableInfo* FileSet::Add(const TableInfo::Definition& def)
{
    auto info = std::make_unique<TableInfo>(this, def);
    TableInfo* p = info.get();
    // The remembered pointers go first, since placing an entry under an existing key would destroy
    // the description one of them points to.
    m_currentByNumber.clear();
    m_infos[{def.table, def.version}] = std::move(info);
    return p;
}

bool FileSet::SchemaStaleLocked()
{
    AssertHeld(m_lock);
    // Without a folder there is no counter to compare, and the descriptions in memory do not
    // become stale.
    return m_folder && m_folder->SchemaCounter() != m_schemaSeen;
}

namespace {
// The file set's own tables: described from the start, never reloaded (a reload reads them).
bool Reserved(long table)
{
    return table >= 99996 && table <= 99999;
}
}   // namespace

// For table numbers 0 to 4095 an array replaces the two map lookups after the first call: table 12
// grows it to 13 slots and fills the last. An empty slot means only "not remembered yet", so the
// maps are asked then. Code that changes m_current must call BuildLists afterwards, which clears
// the array; otherwise the older version would still be served.
TableInfo* FileSet::CurrentLocked(long table)
{
    AssertHeld(m_lock);
    constexpr long MostRemembered = 4096;
    if (table >= 0 && size_t(table) < m_currentByNumber.size() && m_currentByNumber[size_t(table)])
        return m_currentByNumber[size_t(table)];
    auto it = m_current.find(table);
    if (it == m_current.end())
        return nullptr;
    TableInfo* info = Find(table, it->second);
    if (info && table >= 0 && table < MostRemembered) {
        if (m_currentByNumber.size() <= size_t(table))
            m_currentByNumber.resize(size_t(table) + 1);
        m_currentByNumber[size_t(table)] = info;
    }
    return info;
}

// Answers from memory if it can and otherwise reloads once, either because the schema counter
// moved or because the table is unknown. The result of the reload is not looked at, so a
// description already in memory is still served when reading fails.
TableInfo* FileSet::GetTableInfo(long table)
{
    // The reloads run without the lock (see the header).
    bool stale = false;
    {
        std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
        stale = !Reserved(table) && SchemaStaleLocked();
        if (!stale)
            if (TableInfo* info = CurrentLocked(table))
                return info;
    }
    LoadSchema();
    {
        std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
        if (TableInfo* info = CurrentLocked(table))
            return info;
    }
    FileManager::SetError(FileManagerError::NoSuchTable,
                          "file set " + std::to_string(m_number) + " has no table " + std::to_string(table));
    return nullptr;
}

// Works like GetTableInfo but for a given version, current or not. An unknown version gives null,
// and this method adds no error of its own for it.
TableInfo* FileSet::GetTableInfoV(long table, int version)
{
    {
        std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
        if (Reserved(table) || !SchemaStaleLocked())
            if (TableInfo* info = Find(table, version))
                return info;
    }
    LoadSchema();
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    return Find(table, version);
}

int FileSet::getidxinfo(long table, int version)
{
    return GetTableInfoV(table, version) ? 1 : 0;
}

std::vector<long> FileSet::GetTableNumbers()
{
    // Lists what is known in memory, the reserved tables included, without a reload.
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    std::vector<long> numbers;
    for (const auto& c : m_current)
        numbers.push_back(c.first);
    return numbers;
}

int FileSet::ReloadSchema()
{
    return LoadSchema();
}

// Collects the rows of the four reserved tables in local maps, joins them into definitions, and
// only then takes the lock to place them. An error on the way returns before anything described in
// memory has changed.
int FileSet::LoadSchema()
{
    TransManager* tm = DataBase::TM;
    if (!tm)
        return FileManagerError::NotAllowed;
    // The counter before the rows: rows read later are at least as new (a change in between
    // only costs one more reload).
    uint64_t ticket = 0, counter = 0;
    {
        std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
        // Tickets number the loads in the order they began, so that the placing step can tell an
        // older load from a newer one.
        ticket = ++m_loadsBegun;
        counter = m_folder ? m_folder->SchemaCounter() : 0;
    }
    struct VersionRow {
        long table;
        int version, predecessor;
    };
    std::vector<VersionRow> versions;
    // The ordered keys keep the rows of one table version together, sorted by index and position.
    // The lower_bound loops below depend on that to rebuild the fields in their order.
    std::map<std::tuple<long, int, int, int>, short> indexFields;   // table, version, index, position
    std::map<std::tuple<long, int, int>, TableInfo::Definition::FieldDef> fields;
    std::map<long, std::pair<int, std::string>> directory;
    int rc = 0;
    {
        SubTransaction sub(1);
        auto each = [&](long table, const std::function<void(Table*)>& use) {
            Select* s = tm->select(this, int32_t(table), nullptr, 0, 0, nullptr, 0);
            if (!s) {
                // The lambda cannot leave LoadSchema itself, so the code is kept in rc and
                // returned once the sub-transaction has ended.
                rc = FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::ReadFailed;
                return;
            }
            for (long i = 0; i < s->GetCount(); ++i) {
                Table* row = s->GetTable(i);
                if (!row)
                    continue;
                // A row flagged as new was not loaded from a stored record, so it describes
                // nothing.
                if (!row->isnew())
                    use(row);
                FreeTable(row);
            }
            delete s;
        };
        each(99997, [&](Table* r) {
            long t = 0, v = 0, p = 0;
            (*r)(0) >> t;
            (*r)(1) >> v;
            (*r)(2) >> p;
            versions.push_back({t, int(v), int(p)});
        });
        each(99998, [&](Table* r) {
            long t = 0, v = 0, i = 0, p = 0, f = 0;
            (*r)(0) >> t;
            (*r)(1) >> v;
            (*r)(2) >> i;
            (*r)(3) >> p;
            (*r)(4) >> f;
            indexFields[{t, int(v), int(i), int(p)}] = short(f);
        });
        each(99999, [&](Table* r) {
            long t = 0, v = 0, p = 0, id = 0, type = 0, length = 0;
            std::string name;
            (*r)(0) >> t;
            (*r)(1) >> v;
            (*r)(2) >> p;
            (*r)(3) >> id;
            (*r)(4) >> type;
            (*r)(5) >> length;
            (*r)(6) >> name;
            fields[{t, int(v), int(p)}] = TableInfo::Definition::FieldDef{short(id), short(type), short(length), name};
        });
        // The version named here becomes current below only if its description is known; otherwise
        // the table keeps the current version it had.
        each(99996, [&](Table* r) {
            long t = 0, v = 0;
            std::string name;
            (*r)(0) >> t;
            (*r)(1) >> v;
            (*r)(2) >> name;
            directory[t] = {int(v), name};
        });
        // Ended even after a failed select; the select's error then takes precedence over the one
        // from ending.
        int e = sub.End();
        if (rc == 0)
            rc = e;
    }
    if (rc)
        return rc;
    std::vector<TableInfo::Definition> read;
    for (const VersionRow& v : versions) {
        // WriteDefinition stores descriptions of the reserved tables as well, but the ones built
        // in the constructor stay in force.
        if (Reserved(v.table))
            continue;
        TableInfo::Definition def;
        def.table = v.table;
        def.version = v.version;
        def.predecessor = v.predecessor;
        auto d = directory.find(v.table);
        if (d != directory.end())
            def.name = d->second.second;
        for (auto it = fields.lower_bound({v.table, v.version, 0});
             it != fields.end() && std::get<0>(it->first) == v.table && std::get<1>(it->first) == v.version; ++it)
            def.fields.push_back(it->second);
        // WriteDefinition stores the fields of the built TableInfo rather than those of the
        // definition, so a memo mark can stand first. It is taken out to get back the definition
        // as it was given.
        if (!def.fields.empty() && def.fields[0].id == TableInfo::MemoMarkId)
            def.fields.erase(def.fields.begin());
        for (auto it = indexFields.lower_bound({v.table, v.version, 0, 0});
             it != indexFields.end() && std::get<0>(it->first) == v.table && std::get<1>(it->first) == v.version;
             ++it) {
            // Index 0 is the primary key and index n goes to secondary[n - 1]: the first row of
            // index 2 grows the list to two entries and fills the second.
            int index = std::get<2>(it->first);
            if (index == 0) {
                def.primary.push_back(it->second);
            } else {
                if (def.secondary.size() < size_t(index))
                    def.secondary.resize(size_t(index));
                def.secondary[size_t(index - 1)].push_back(it->second);
            }
        }
        // A description that does not validate is left out, and the load as a whole still
        // succeeds.
        if (TableInfo::Validate(def).empty())
            read.push_back(std::move(def));
    }
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    // A version's layout never changes: what is described already stays (callers hold it).
    for (const TableInfo::Definition& def : read)
        if (!Find(def.table, def.version))
            Add(def);
    // Suppose loads 1 and 2 overlap and 2 is placed first: m_loadPlaced is then 2, and load 1 may
    // still add versions nobody described yet, but it must not set the current versions or the
    // seen counter back.
    if (ticket > m_loadPlaced) {
        m_loadPlaced = ticket;
        m_schemaSeen = counter;
        for (const auto& d : directory)
            if (!Reserved(d.first) && Find(d.first, d.second.first))
                m_current[d.first] = d.second.first;
    }
    BuildLists();
    return 0;
}

// Rebuilds the packed lists from all known versions: 6 bytes per version in verlist, 10 per
// version in reclist and 20 per index field in idxlist, with the counts kept alongside. Outside
// the constructor the caller holds m_lock.
void FileSet::BuildLists()
{
    m_currentByNumber.clear();
    std::vector<char>& v = verlist.bytes();
    std::vector<char>& x = idxlist.bytes();
    std::vector<char>& r = reclist.bytes();
    v.clear();
    x.clear();
    r.clear();
    verzahl = idxzahl = reczahl = 0;
    for (const auto& entry : m_infos) {
        const TableInfo* info = entry.second.get();
        uint8_t e[20];
        Put32(e, uint32_t(info->GetTableNumber()));
        e[4] = uint8_t(info->GetVersion());
        auto cur = m_current.find(info->GetTableNumber());
        e[5] = cur != m_current.end() && cur->second == info->GetVersion() ? 1 : 0;
        v.insert(v.end(), e, e + 6);
        ++verzahl;
        // The table number and version in the first five bytes are used again; byte 5 changes from
        // the current-version flag to the memo flag.
        e[5] = uint8_t(info->HasMemo());
        Put32(e + 6, uint32_t(info->GetRecordLength()));
        r.insert(r.end(), e, e + 10);
        ++reczahl;
        for (int i = 0; i < info->GetIndexCount(); ++i) {
            // Running offset of the field within the index key: fields of 4, 2 and 2 bytes get 0,
            // 4 and 6.
            int at = 0;
            const std::vector<short>& ids = info->GetIndexFields(i);
            for (size_t p = 0; p < ids.size(); ++p) {
                const TableInfo::Field& f = info->GetField(info->FindField(ids[p]));
                // Clears what the previous entry left behind; byte 7 is not filled below and must
                // come out as zero.
                std::memset(e, 0, sizeof e);
                Put32(e, uint32_t(info->GetTableNumber()));
                e[4] = uint8_t(info->GetVersion());
                e[5] = uint8_t(i);
                e[6] = uint8_t(p);
                Put16(e + 8, uint16_t(f.id));
                Put16(e + 10, uint16_t(f.type));
                Put16(e + 12, uint16_t(f.length));
                Put16(e + 14, uint16_t(at));
                Put32(e + 16, uint32_t(info->GetIndexKeyLength(i)));
                at += f.length;
                x.insert(x.end(), e, e + 20);
                ++idxzahl;
            }
        }
    }
}

int FileSet::WriteDefinition(const TableInfo::Definition& def)
{
    // Fetches the row by key, fills it and saves it. GetTable returns either the stored row or a
    // new one that already carries the key, so fill sets just the other columns, and writing the
    // same description again updates its rows.
    auto put = [&](long table, const std::vector<char>& key, const std::function<void(Table*)>& fill) -> int {
        Table* row = GetTable(table, static_cast<const void*>(key.data()));
        if (!row)
            return FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::WriteFailed;
        fill(row);
        int r = row->save();
        FreeTable(row);
        return r;
    };
    auto rows = [&](const TableInfo::Definition& d) -> int {
        // A temporary TableInfo works out record length, offsets and index fields from the
        // definition; it is not entered in the file set.
        TableInfo probe(this, d);
        std::vector<char> key;
        Key32(key, int32_t(d.table));
        int r = put(99996, key, [&](Table* t) {
            (*t)(1) << long(d.version);
            (*t)(2) << d.name;
            (*t)(3) << long(0);
        });
        if (r)
            return r;
        // The directory row is keyed by the table alone, so a table has one row there, naming its
        // current version. From here on the key also holds the version.
        Key16(key, int16_t(d.version));
        r = put(99997, key, [&](Table* t) {
            (*t)(2) << long(d.predecessor);
            (*t)(3) << long(probe.GetRecordLength());
            (*t)(4) << long(probe.GetFieldCount());
            (*t)(5) << long(probe.HasMemo());
        });
        if (r)
            return r;
        for (int i = 0; i < probe.GetIndexCount(); ++i) {
            const std::vector<short>& ids = probe.GetIndexFields(i);
            for (size_t p = 0; p < ids.size(); ++p) {
                // Copied for each row so that key keeps just the table and version: index and
                // position make it 10 bytes, a field's position 8.
                std::vector<char> k = key;
                Key16(k, int16_t(i));
                Key16(k, int16_t(p));
                if ((r = put(99998, k, [&](Table* t) { (*t)(4) << long(ids[p]); })) != 0)
                    return r;
            }
        }
        for (int p = 0; p < probe.GetFieldCount(); ++p) {
            const TableInfo::Field& f = probe.GetField(p);
            std::vector<char> k = key;
            Key16(k, int16_t(p));
            r = put(99999, k, [&](Table* t) {
                (*t)(3) << long(f.id);
                (*t)(4) << long(f.type);
                (*t)(5) << long(f.length);
                (*t)(6) << probe.GetFieldName(p);
                (*t)(7) << long(f.offset);
            });
            if (r)
                return r;
        }
        return 0;
    };
    // DefineTable already has a sub-transaction open when it calls this, so this one is nested in
    // it.
    SubTransaction sub(0);
    int rc = 0;
    // The reserved tables describe themselves once the first table is defined.
    std::vector<char> own;
    Key32(own, 99996);
    Table* probe = GetTable(99996, static_cast<const void*>(own.data()));
    // The directory's row about itself is the sign: it comes back as new until the reserved
    // descriptions have been stored.
    bool bootstrap = probe && probe->isnew();
    delete probe;
    if (bootstrap)
        for (const TableInfo::Definition& d : ReservedTables())
            if ((rc = rows(d)) != 0)
                break;
    if (rc == 0)
        rc = rows(def);
    if (rc) {
        // No half-written description stays.
        sub.Abort();
        return rc;
    }
    return sub.End();
}

// Returns the description in force, or null on failure. Asking again for a version that is current
// and has the same layout writes nothing and returns the existing description.
TableInfo* FileSet::DefineTable(const TableInfo::Definition& def)
{
    std::string why = TableInfo::Validate(def);
    if (!why.empty()) {
        FileManager::SetError(FileManagerError::InvalidArgument, "table " + std::to_string(def.table) + ": " + why);
        return nullptr;
    }
    if (def.table >= 99996) {
        FileManager::SetError(FileManagerError::InvalidArgument, "tables 99996 to 99999 are the file set's own");
        return nullptr;
    }
    // Not described yet as asked: checked once more under the writer lock, which the
    // definition's rows need anyway, so that two definitions of one version (of any threads
    // or programs) come one after the other and the second finds the first.
    enum { Conflict, Described, Write };
    auto check = [&](TableInfo*& existing) {
        std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
        existing = Find(def.table, def.version);
        // Stored records depend on the layout of their version, so a version number cannot be
        // given a second layout.
        if (existing && !existing->SameLayout(def)) {
            FileManager::SetError(FileManagerError::InvalidArgument,
                                  "table " + std::to_string(def.table) + " version " + std::to_string(def.version) +
                                      " exists with another layout; define a new version");
            return Conflict;
        }
        auto cur = m_current.find(def.table);
        // A version that exists but is not current counts as Write: with version 2 current,
        // defining version 1 again with its old layout rewrites its rows and makes it current.
        return existing && cur != m_current.end() && cur->second == def.version ? Described : Write;
    };
    TableInfo* existing = nullptr;
    // A first look that spares the writer lock when nothing has to be written. Its result code is
    // not needed, because the load is repeated under that lock and counts there.
    LoadSchema();
    int state = check(existing);
    if (state != Write)
        return state == Described ? existing : nullptr;
    SubTransaction sub(0);
    int rc = LoadSchema();
    if (rc == 0)
        state = check(existing);
    if (rc == 0 && state == Write)
        rc = WriteDefinition(def);
    // A conflict can turn up only at the second check if another definition of the same version
    // came in between.
    if (rc || state == Conflict) {
        sub.Abort();
        return nullptr;
    }
    // Memory is changed only after this succeeds, so a definition that failed to end does not
    // become current here.
    if ((rc = sub.End()) != 0)
        return nullptr;
    if (state == Described)
        return existing;
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    // A load on another thread may have added the version since the rows were written. That
    // description is kept, because callers may already hold its pointer.
    TableInfo* info = Find(def.table, def.version);
    if (!info)
        info = Add(def);
    m_current[def.table] = def.version;
    // A reload that began before the definition must not set the older version back.
    m_loadPlaced = ++m_loadsBegun;
    BuildLists();
    return info;
}

// An index outside 0 to 2 is ignored, and a null text is stored as an empty one.
void FileSet::SetLocation(int index, const char* text)
{
    if (index >= 0 && index < 3)
        m_locations[index] = text ? text : "";
}

const char* FileSet::GetLocation(int index) const
{
    // The pointer leads into the stored string, so it must not be used after SetLocation has
    // changed that entry.
    return index >= 0 && index < 3 ? m_locations[index].c_str() : "";
}

Select* FileSet::SelectTables(long table, TBed* condition, short a, short b, const long* values, short n)
{
    if (!DataBase::TM) {
        FileManager::SetError(FileManagerError::NotAllowed, "the database is not started");
        return nullptr;
    }
    if (condition && !condition->IsValid()) {
        FileManager::SetError(FileManagerError::InvalidArgument, "invalid condition");
        return nullptr;
    }
    // The values are copied into 32-bit numbers, the form select takes. A null list or a count of
    // zero or less leaves the order empty, and null is passed on.
    std::vector<int32_t> order;
    for (short i = 0; values && i < n; ++i)
        order.push_back(int32_t(values[i]));
    return DataBase::TM->select(this, int32_t(table), condition, a, b, order.empty() ? nullptr : order.data(),
                                short(order.size()));
}

Select* FileSet::SelectTables(long table, Ausdruck* expression, EvalContext* context, short a, short b,
                              const long* values, short n)
{
    // Loaded once, so that the test below and the selection use the same function even if another
    // is set meanwhile.
    ExpressionFilter filter = g_expressionFilter.load();
    if (!expression)
        return SelectTables(table, static_cast<TBed*>(nullptr), a, b, values, n);
    TransManager* tm = DataBase::TM ? DataBase::TM->ForFileset(int(m_number)) : nullptr;
    // The filter is a function of this program that gets the record bytes, so a network manager is
    // refused.
    if (!filter || !tm || tm->IsNetwork()) {
        FileManager::SetError(FileManagerError::NotAllowed, "no expression evaluation for selections is installed");
        return nullptr;
    }
    // The cast relies on the IsNetwork test above having ruled out the other kind of manager.
    auto* local = static_cast<LocalTransManager*>(tm);
    TableInfo* info = GetTableInfo(table);
    if (!info)
        return nullptr;
    std::vector<int32_t> order;
    for (short i = 0; values && i < n; ++i)
        order.push_back(int32_t(values[i]));
    return local->SelectFiltered(
        this, int32_t(table), nullptr,
        [&](const char* record) { return filter(expression, context, info, record) != 0; }, a, b,
        order.empty() ? nullptr : order.data(), short(order.size()));
}

namespace {
// A zeroed row becomes a new row that carries the key.
void LoadNewRow(Table& row, TableInfo* info, const void* key)
{
    info->SetKeyFields(static_cast<const uint8_t*>(key), reinterpret_cast<uint8_t*>(row.GetRecord()));
    // Record number -1 and the flag 1 mark a row without a stored record; GetTable passes the real
    // number and 0 for one it found.
    row.Loaded(-1, 1);
}
}   // namespace

// The table a call by key works on; null (the error set for a missing key) when it cannot.
TableInfo* FileSet::KeyedTableInfo(long table, const void* key, const char* call)
{
    TableInfo* info = GetTableInfo(table);
    if (!info || !DataBase::TM)
        return nullptr;
    if (!key) {
        FileManager::SetError(FileManagerError::InvalidArgument, std::string(call) + " without a key");
        return nullptr;
    }
    return info;
}

// There are three outcomes: a negative result of the read gives null, a stored record gives its
// row, and a missing one gives a new row with the key filled in. Callers therefore have to ask
// isnew to tell the last two apart.
Table* FileSet::GetTable(long table, const void* key)
{
    TableInfo* info = KeyedTableInfo(table, key, "GetTable");
    if (!info)
        return nullptr;
    // The row is read straight into a new row's record (which comes zeroed).
    Table* row = Table::Make(this, info);
    int32_t recno = -1;
    int32_t found = DataBase::TM->readprim(info, static_cast<const char*>(key), row->GetRecord(), &recno);
    if (found < 0) {
        // The row was made before the read, so it has to be given back on this path.
        Table::Recycle(row);
        return nullptr;
    }
    if (found) {
        row->Loaded(recno, 0);
    } else {
        // What a failed read may have left goes; the key stays.
        std::memset(row->GetRecord(), 0, size_t(info->GetRecordLength()));
        LoadNewRow(*row, info, key);
    }
    return row;
}

// Unlike GetTable, it does not look whether the key is already stored; the row comes back as new
// in any case.
Table* FileSet::NewTable(long table, const void* key)
{
    TableInfo* info = KeyedTableInfo(table, key, "NewTable");
    if (!info)
        return nullptr;
    Table* row = Table::Make(this, info);   // its record comes zeroed
    LoadNewRow(*row, info, key);
    return row;
}

// Fetches by position in the data file instead of by key. A record whose status is not 0 gives a
// zeroed new row without a key, while null means that the table, the file or the record could not
// be had.
Table* FileSet::GetTable(long table, long recno)
{
    TableInfo* info = GetTableInfo(table);
    if (!info || !DataBase::TM)
        return nullptr;
    long file = info->GetDataFileNumber();
    if (file < 0)
        return nullptr;
    short status = 3;
    char* data = DataBase::TM->getrecordex(int(m_number), int32_t(file), int32_t(recno), &status);
    if (!data)
        return nullptr;
    Table* row = Table::Make(this, info);
    if (status == 0) {
        row->Load(data, recno, 0);
    } else {
        std::vector<char> zero(size_t(info->GetRecordLength()) + 8, 0);
        row->Load(zero.data(), -1, 1);
    }
    // Released only after Load is through with the data, and on both branches, since getrecordex
    // handed out the record whatever its status.
    DataBase::TM->releaserecord(data);
    return row;
}

void FileSet::FreeTable(Table* row)
{
    // The row goes back to Table, so the caller must not use the pointer afterwards.
    Table::Recycle(row);
}
