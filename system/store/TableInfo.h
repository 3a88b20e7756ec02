#pragma once
// TableInfo: the description of one version of one table of a file set, as the file set's
// table directory (99996), version directory (99997), index directory (99998) and field
// dictionary (99999) hold it, with the table operations by primary key.
//
// Record layout: the fields follow each other in their order from byte 0 of the record, each
// with its type's size (see FieldTypes.h); the record length is their sum. A table with
// memo fields (types 99 to 101) gets a first field of its own, id 32767, type INT, name
// "MemoMark", which is 0 in every row: a record whose first two bytes are not 0 is a
// continuation record of a memo value. In the table file each record is preceded by its
// status byte and takes at least 5 bytes.
//
// Indices: the primary key (index 0, file kind 1) and up to 9 secondary indices (index n,
// file kind n + 1), each a list of field ids. A key as the callers pass it (buildindexhead,
// FileSet::GetTable) is the key fields' bytes as they stand in a record, one after the other;
// a STRING key field ends at its first 0 byte (bytes behind it are not read).
//
// The description's access bracket (access/release) and the bulk pair (beginbulk/endbulk)
// keep the description and count its users; the description itself never changes or goes
// away while the program runs (a new layout is a new version).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FileSet;
class Transaction;
class LocalTable;

class TableInfo {
public:
    struct Field {
        short id = -1;
        short type = 0;
        short length = 0;
        short decimals = 0;
        long offset = 0;
    };
    static constexpr short MemoMarkId = 32767;
    static constexpr int MaxSecondary = 9;

    struct Definition {
        struct FieldDef {
            short id;
            short type;
            short length;   // STRING: the text's bytes; other types: taken from the type
            std::string name;
        };
        long table = 0;
        int version = 0;
        int predecessor = -1;   // the version this one follows (-1: none)
        std::string name;
        std::vector<FieldDef> fields;
        std::vector<short> primary;
        std::vector<std::vector<short>> secondary;
    };

    // Builds a description; Validate tells whether it is sound.
    TableInfo(FileSet* fs, const Definition& def);
    ~TableInfo();
    TableInfo(const TableInfo&) = delete;
    TableInfo& operator=(const TableInfo&) = delete;

    // Empty when the definition is sound, else why not.
    static std::string Validate(const Definition& def);
    const Definition& GetDefinition() const { return m_def; }
    bool SameLayout(const Definition& other) const;

    FileSet* GetFileSet() const { return m_fs; }
    long GetTableNumber() const { return m_def.table; }
    int GetVersion() const { return m_def.version; }
    int GetPredecessor() const { return m_def.predecessor; }
    int GetFileset() const;
    const std::string& GetName() const { return m_def.name; }
    long GetRecordLength() const { return m_recordLength; }
    long GetFileRecordSize() const { return (m_recordLength < 4 ? 4 : m_recordLength) + 1; }
    int GetFieldCount() const { return int(m_fields.size()) - 1; }
    // The fields by position; the entry after the last has the id -1.
    const Field* GetFields() const { return m_fields.data(); }
    const Field& GetField(int position) const { return m_fields[size_t(position)]; }
    int FindField(short id) const
    {
        if (id >= 0 && size_t(id) < m_byId.size())
            return m_byId[size_t(id)];
        return FindFieldBeyond(id);
    }
    const char* GetFieldName(int position) const;
    int HasMemo() const { return m_memo; }
    int GetMemoIndex(int position) const;   // n-th memo field, -1 when not a memo field
    // The positions of the memo fields in their order (GetMemoIndex's inverse).
    const std::vector<int>& GetMemoPositions() const { return m_memoPositions; }
    // The 16-bit value that DataBase::repair takes: the table's version.
    short GetRepairInfo() const { return short(m_def.version); }

    int GetIndexCount() const { return 1 + int(m_def.secondary.size()); }   // the primary included
    const std::vector<short>& GetIndexFields(int index) const;
    int GetIndexKeyLength(int index) const;
    int GetPrimaryKeyLength() const { return GetIndexKeyLength(0); }

    // The raw key of an index from a record; returns its length.
    int buildindexhead(int index, const char* record, char* key) const;
    // The key in the form that sorts with memcmp, from a record or from a raw key.
    void NormalizedKeyFromRecord(int index, const uint8_t* record, uint8_t* out) const;
    void NormalizedKeyFromRaw(int index, const uint8_t* key, uint8_t* out) const;
    // Fills the key fields of a record from a raw primary key.
    void SetKeyFields(const uint8_t* key, uint8_t* record) const;

    char* getmem() const;   // a zeroed record, freed with freemem
    static void freemem(char* record);
    void setzero(char* record) const;

    void access();
    void release();
    void beginbulk();
    int endbulk();   // 0
    int GetUseCount() const { return m_uses; }

    // Record slots of the table file (live, deleted and continuation records).
    long GetRecordCount();
    // The file numbers under which the transaction manager knows the table's files.
    long GetDataFileNumber();
    long GetIndexFileNumber(int index);

    // Operations by primary key, through the transaction manager (see TransManager).
    long readprim(const char* key, char* record, long* recno);
    long save(char* record, long a, long b, long c, long d, int unused);
    long delprim(const char* key);
    long lockprim(int unused, const char* key, short* q, Transaction* t);

    // The lists the database server hands out: 16 bytes per field (i16 id, i16 type,
    // i16 length, i16 decimals, i32 offset, i32 0) and 20 bytes per field (the name, cut to 19
    // characters, 0-padded).
    void GetFieldDescriptors(char* out) const;
    void GetFieldNames(char* out) const;

    // The local engine's state for this table (LocalTransManager only); localFast is set once
    // local exists.
    std::shared_ptr<LocalTable> local;
    std::atomic<LocalTable*> localFast{nullptr};
    std::mutex localLock;

private:
    FileSet* m_fs;
    Definition m_def;
    std::vector<Field> m_fields;           // with the terminator
    static constexpr short ById = 4096;    // ids below this are looked up in m_byId
    std::vector<int> m_byId;               // position by id, -1 none
    int FindFieldBeyond(short id) const;   // FindField of an id past m_byId
    std::vector<int> m_memoIndex;          // by position
    std::vector<int> m_memoPositions;
    std::vector<std::string> m_names;
    long m_recordLength = 0;
    int m_memo = 0;
    std::vector<int> m_keyLengths;
    std::vector<std::vector<int>> m_keyPositions;
    int m_uses = 0;
    long m_dataFile = -1;
    std::vector<long> m_indexFiles;
};
