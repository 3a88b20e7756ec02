/*
 * Turns a table definition into a record layout and answers from it where fields lie and how keys
 * are cut out of a record. The constructor works out offsets, id lookup, memo numbers and key
 * positions once, and later methods read those vectors. Validate works on the bare definition and
 * belongs before construction, because the constructor rejects nothing. File numbers come later:
 * they are registered with DataBase::TM on first request and kept. The operations by primary key
 * test their pointers and hand over to DataBase::TM.
 */
#include "TableInfo.h"

#include "DataBase.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "IndexTree.h"
#include "TransManager.h"

#include <cstring>
#include <set>

// The order of steps matters: key positions come from FindField, which needs m_byId, so the index
// loop runs last. Neither fs nor DataBase::TM is used here, which lets SameLayout build a
// temporary object with a null file set.
TableInfo::TableInfo(FileSet* fs, const Definition& def) : m_fs(fs), m_def(def)
{
    bool memo = false;
    for (const auto& f : def.fields)
        if (FieldType::IsMemo(f.type))
            memo = true;
    m_memo = memo ? 1 : 0;
    long offset = 0;
    // Appends a field at the running offset: sizes 2, 4 and 10 give the offsets 0, 2 and 6 and a
    // record length of 16.
    auto add = [&](short id, short type, short length, const std::string& name) {
        Field f;
        f.id = id;
        f.type = type;
        f.length = short(FieldType::StorageSize(type, length));
        f.offset = offset;
        offset += f.length;
        m_fields.push_back(f);
        m_names.push_back(name);
    };
    // The mark has to lie at offset 0, where it tells rows from continuation records. When it is
    // added here, the listed fields move up one position, so positions in m_fields and def.fields
    // differ by one.
    if (memo && (def.fields.empty() || def.fields[0].id != MemoMarkId))
        add(MemoMarkId, FieldType::Int, 2, "MemoMark");
    for (const auto& f : def.fields)
        add(f.id, f.type, f.length, f.name);
    m_recordLength = offset;
    Field end;
    m_fields.push_back(end);
    // Lookups by field id and memo position, worked out once: rows ask for them per field.
    short maxId = -1;
    // Sizes m_byId by the largest id below ById: ids 3, 7 and 5000 give 8 entries, and 5000 is
    // left to FindFieldBeyond.
    for (size_t i = 0; i + 1 < m_fields.size(); ++i)
        if (m_fields[i].id >= 0 && m_fields[i].id < ById && m_fields[i].id > maxId)
            maxId = m_fields[i].id;
    m_byId.assign(size_t(maxId + 1), -1);
    for (size_t i = m_fields.size() - 1; i-- > 0;)   // the first position of an id wins
        if (m_fields[i].id >= 0 && m_fields[i].id < ById)
            m_byId[size_t(m_fields[i].id)] = int(i);
    // Numbers the memo fields from 0: with memo fields at positions 2 and 5, m_memoIndex holds 0
    // and 1 there and m_memoPositions is 2, 5.
    m_memoIndex.assign(m_fields.size() - 1, -1);
    for (size_t i = 0, n = 0; i + 1 < m_fields.size(); ++i)
        if (FieldType::IsMemo(m_fields[i].type)) {
            m_memoIndex[i] = int(n++);
            m_memoPositions.push_back(int(i));
        }
    for (int i = 0; i < GetIndexCount(); ++i) {
        std::vector<int> positions;
        int length = 0;
        for (short id : GetIndexFields(i)) {
            // An unknown id is kept as -1 and adds no length. The key methods use these positions
            // unchecked, so they need a definition that Validate accepts.
            int p = FindField(id);
            positions.push_back(p);
            if (p >= 0)
                length += m_fields[size_t(p)].length;
        }
        m_keyPositions.push_back(positions);
        m_keyLengths.push_back(length);
    }
}

TableInfo::~TableInfo() = default;

// Later tests lean on earlier ones: a field's type and text length are checked before its size is
// added, and the fields before the keys that name them. The first failure is returned.
std::string TableInfo::Validate(const Definition& def)
{
    if (def.table <= 0)
        return "the table number must be positive";
    if (def.version < 0 || def.version > 9)
        return "the version must be 0 to 9";
    if (def.predecessor < -1 || def.predecessor > 9 || def.predecessor == def.version)
        return "the predecessor must be another version 0 to 9, or -1";
    if (def.fields.empty() || def.fields.size() > 2000)
        return "a table needs 1 to 2000 fields";
    std::set<short> ids;
    long length = 0;
    for (const auto& f : def.fields) {
        // -1 is the id of the terminator behind the last field. The MemoMark id is accepted in
        // first place, where the constructor recognizes it instead of adding its own.
        if (f.id == -1 || (f.id == MemoMarkId && &f != &def.fields[0]))
            return "field id " + std::to_string(f.id) + " is reserved";
        if (!ids.insert(f.id).second)
            return "field id " + std::to_string(f.id) + " appears twice";
        if (!FieldType::IsValid(f.type))
            return "field " + std::to_string(f.id) + " has no valid type";
        if (f.type == FieldType::String && (f.length < 1 || f.length > 32000))
            return "text field " + std::to_string(f.id) + " needs a length of 1 to 32000";
        length += FieldType::StorageSize(f.type, f.length);
        if (f.name.size() > 30)
            return "the name of field " + std::to_string(f.id) + " is longer than 30 characters";
    }
    if (length > 60000)
        return "the record is longer than 60000 bytes";
    if (def.primary.empty())
        return "a table needs a primary key";
    if (def.secondary.size() > size_t(MaxSecondary))
        return "a table has at most 9 secondary indices";
    // Field ids are unique by now, so the search may run on after a match. A text field counts
    // with its full length, because a key reserves that much whatever the text holds.
    auto checkKey = [&](const std::vector<short>& key) -> std::string {
        if (key.empty())
            return "an index needs at least one field";
        long k = 0;
        std::set<short> seen;
        for (short id : key) {
            const Definition::FieldDef* found = nullptr;
            for (const auto& f : def.fields)
                if (f.id == id)
                    found = &f;
            if (!found)
                return "index field " + std::to_string(id) + " is not a field of the table";
            if (FieldType::IsMemo(found->type))
                return "a memo field cannot be an index field";
            if (!seen.insert(id).second)
                return "index field " + std::to_string(id) + " appears twice";
            k += FieldType::StorageSize(found->type, found->length);
        }
        if (k > long(IndexTree::MaxKeyLength()))
            return "an index key is longer than 1000 bytes";
        return "";
    };
    std::string e = checkKey(def.primary);
    if (!e.empty())
        return e;
    for (const auto& s : def.secondary)
        if (!(e = checkKey(s)).empty())
            return e;
    return "";
}

// Names and the predecessor do not count. Building a TableInfo from other puts both sides through
// the same rules, so a definition that lists MemoMark itself equals one that leaves it to the
// constructor. Offsets follow from the lengths and need no test.
bool TableInfo::SameLayout(const Definition& other) const
{
    if (other.table != m_def.table || other.version != m_def.version || other.primary != m_def.primary ||
        other.secondary != m_def.secondary)
        return false;
    TableInfo probe(nullptr, other);
    if (probe.m_fields.size() != m_fields.size())
        return false;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& a = probe.m_fields[i];
        const Field& b = m_fields[i];
        if (a.id != b.id || a.type != b.type || a.length != b.length)
            return false;
    }
    return true;
}

int TableInfo::GetFileset() const
{
    return m_fs ? int(m_fs->GetNumber()) : 0;
}

// m_byId answers for the ids 0 to 4095, so a miss there is final. The scan serves negative ids and
// those from 4096 up, such as MemoMarkId, and stops before the terminator.
int TableInfo::FindFieldBeyond(short id) const
{
    if (id >= 0 && id < ById && !m_byId.empty())
        return -1;
    for (size_t i = 0; i + 1 < m_fields.size(); ++i)
        if (m_fields[i].id == id)
            return int(i);
    return -1;
}

const char* TableInfo::GetFieldName(int position) const
{
    if (position < 0 || size_t(position) >= m_names.size())
        return "";
    return m_names[size_t(position)].c_str();
}

int TableInfo::GetMemoIndex(int position) const
{
    if (position < 0 || size_t(position) >= m_memoIndex.size())
        return -1;
    return m_memoIndex[size_t(position)];
}

// Index n is secondary[n - 1]: with two secondary indices 2 is the last valid number, and 3 gives
// the empty list, which is static so that a reference to it stays valid.
const std::vector<short>& TableInfo::GetIndexFields(int index) const
{
    static const std::vector<short> none;
    if (index == 0)
        return m_def.primary;
    if (index < 0 || size_t(index) > m_def.secondary.size())
        return none;
    return m_def.secondary[size_t(index - 1)];
}

int TableInfo::GetIndexKeyLength(int index) const
{
    if (index < 0 || size_t(index) >= m_keyLengths.size())
        return 0;
    return m_keyLengths[size_t(index)];
}

// Packs the key fields without gaps: fields of 4 and 20 bytes land at 0 and 4, and the result is
// 24. key needs room for GetIndexKeyLength(index) bytes; a bad index or a null pointer gives 0 and
// leaves it untouched.
int TableInfo::buildindexhead(int index, const char* record, char* key) const
{
    if (index < 0 || size_t(index) >= m_keyPositions.size() || !record || !key)
        return 0;
    int at = 0;
    for (int p : m_keyPositions[size_t(index)]) {
        const Field& f = m_fields[size_t(p)];
        std::memcpy(key + at, record + f.offset, size_t(f.length));
        at += f.length;
    }
    return at;
}

// The caller must pass a valid index, as nothing is tested here. Fields keep their length in
// normalized form, so out needs GetIndexKeyLength(index) bytes.
void TableInfo::NormalizedKeyFromRecord(int index, const uint8_t* record, uint8_t* out) const
{
    int at = 0;
    for (int p : m_keyPositions[size_t(index)]) {
        const Field& f = m_fields[size_t(p)];
        FieldCodec::NormalizeKey(f.type, f.length, record + f.offset, out + at);
        at += f.length;
    }
}

// Reads at the running position, since a raw key is packed, but makes the same codec call as
// NormalizedKeyFromRecord. A key from buildindexhead therefore normalizes to the same bytes as its
// record.
void TableInfo::NormalizedKeyFromRaw(int index, const uint8_t* key, uint8_t* out) const
{
    int at = 0;
    for (int p : m_keyPositions[size_t(index)]) {
        const Field& f = m_fields[size_t(p)];
        FieldCodec::NormalizeKey(f.type, f.length, key + at, out + at);
        at += f.length;
    }
}

void TableInfo::SetKeyFields(const uint8_t* key, uint8_t* record) const
{
    int at = 0;
    for (int p : m_keyPositions[0]) {
        const Field& f = m_fields[size_t(p)];
        // Bytes behind the first 0 of a text key may be leftovers and must not reach the record:
        // for length 10 and the key "AB", 2 bytes are copied and 8 cleared. Reading still moves on
        // by the full length.
        if (f.type == FieldType::String) {
            int n = 0;
            while (n < f.length && key[at + n] != 0)
                ++n;
            std::memcpy(record + f.offset, key + at, size_t(n));
            std::memset(record + f.offset + n, 0, size_t(f.length - n));
        } else {
            std::memcpy(record + f.offset, key + at, size_t(f.length));
        }
        at += f.length;
    }
}

// The extra byte is 0 too, so a text that fills the last field to its end is still followed by a
// terminator.
char* TableInfo::getmem() const
{
    char* r = new char[size_t(m_recordLength) + 1];
    std::memset(r, 0, size_t(m_recordLength) + 1);
    return r;
}

void TableInfo::freemem(char* record)
{
    delete[] record;
}

void TableInfo::setzero(char* record) const
{
    if (record)
        std::memset(record, 0, size_t(m_recordLength));
}

// The count is shared with the bulk pair: one access and one beginbulk make 2. Both ways down stop
// at 0.
void TableInfo::access()
{
    ++m_uses;
}
void TableInfo::release()
{
    if (m_uses > 0)
        --m_uses;
}
void TableInfo::beginbulk()
{
    ++m_uses;
}
int TableInfo::endbulk()
{
    if (m_uses > 0)
        --m_uses;
    return 0;
}

// Errors look like an empty table here: a missing manager, a failed registration and a negative
// count give 0.
long TableInfo::GetRecordCount()
{
    TransManager* tm = DataBase::TM;
    if (!tm)
        return 0;
    long file = GetDataFileNumber();
    if (file < 0)
        return 0;
    long n = tm->getrecnumber(GetFileset(), int32_t(file));
    return n < 0 ? 0 : n;
}

// Kind 0 is the table file. A failed registration leaves m_dataFile negative, so the next call
// tries again.
long TableInfo::GetDataFileNumber()
{
    if (m_dataFile < 0 && DataBase::TM)
        m_dataFile =
            DataBase::TM->registerfile(GetFileset(), int32_t(m_def.table), m_def.version, 0, int32_t(m_recordLength));
    return m_dataFile;
}

// Kind 0 belongs to the table file, so index n is registered as kind n + 1: the primary as 1, the
// third secondary as 4. Failed registrations are tried again, as in GetDataFileNumber.
long TableInfo::GetIndexFileNumber(int index)
{
    if (index < 0 || index >= GetIndexCount() || !DataBase::TM)
        return -1;
    if (m_indexFiles.empty())
        m_indexFiles.assign(size_t(GetIndexCount()), -1);
    if (m_indexFiles[size_t(index)] < 0)
        m_indexFiles[size_t(index)] = DataBase::TM->registerfile(GetFileset(), int32_t(m_def.table), m_def.version,
                                                                 index + 1, int32_t(m_recordLength));
    return m_indexFiles[size_t(index)];
}

long TableInfo::readprim(const char* key, char* record, long* recno)
{
    if (!DataBase::TM || !key || !record) {
        FileManager::SetError(FileManagerError::InvalidArgument, "readprim without a key or a record buffer");
        return -1;
    }
    // Bridges the manager's int32_t and the caller's long; starting at -1, it keeps recno from
    // holding an old number if the manager sets none.
    int32_t r = -1;
    long result = DataBase::TM->readprim(this, key, record, &r);
    if (recno)
        *recno = r;
    return result;
}

long TableInfo::save(char* record, long a, long b, long c, long d, int)
{
    if (!DataBase::TM || !record) {
        FileManager::SetError(FileManagerError::InvalidArgument, "save without a record");
        return -1;
    }
    return DataBase::TM->savetable(this, record, int32_t(a), int32_t(b), int32_t(c), int32_t(d));
}

long TableInfo::delprim(const char* key)
{
    if (!DataBase::TM || !key) {
        FileManager::SetError(FileManagerError::InvalidArgument, "delprim without a key");
        return -1;
    }
    return DataBase::TM->deltable(this, key);
}

// dummy gives the manager a place for its code when the caller passes no q. Without a key the
// answer is 0, not locked.
long TableInfo::lockprim(int, const char* key, short* q, Transaction* t)
{
    short dummy = 0;
    if (!DataBase::TM || !key) {
        FileManager::SetError(FileManagerError::InvalidArgument, "lockprim without a key");
        if (q)
            *q = 1;
        return 0;
    }
    return DataBase::TM->lockprim(this, key, q ? q : &dummy, t);
}

// Writes numbers low byte first on any machine: offset 300 becomes 44 and 1 in bytes 8 and 9.
// Bytes 6, 7 and 12 to 15 stay 0 from the memset. out needs 16 bytes per field.
void TableInfo::GetFieldDescriptors(char* out) const
{
    for (int i = 0; i < GetFieldCount(); ++i) {
        const Field& f = m_fields[size_t(i)];
        uint8_t* p = reinterpret_cast<uint8_t*>(out) + i * 16;
        std::memset(p, 0, 16);
        p[0] = uint8_t(f.id);
        p[1] = uint8_t(uint16_t(f.id) >> 8);
        p[2] = uint8_t(f.type);
        p[3] = uint8_t(uint16_t(f.type) >> 8);
        p[4] = uint8_t(f.length);
        p[5] = uint8_t(uint16_t(f.length) >> 8);
        p[8] = uint8_t(f.offset);
        p[9] = uint8_t(f.offset >> 8);
        p[10] = uint8_t(f.offset >> 16);
        p[11] = uint8_t(f.offset >> 24);
    }
}

// Validate allows names of up to 30 characters, so longer ones are cut here; copying at most 19
// into a cleared slot of 20 keeps the final 0.
void TableInfo::GetFieldNames(char* out) const
{
    for (int i = 0; i < GetFieldCount(); ++i) {
        char* p = out + i * 20;
        std::memset(p, 0, 20);
        const std::string& n = m_names[size_t(i)];
        std::memcpy(p, n.data(), n.size() < 19 ? n.size() : 19);
    }
}
