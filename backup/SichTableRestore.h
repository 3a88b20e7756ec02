#pragma once
// SichTableRestore: rebuilds one table of the running database from a table entry of an
// archive, into the table's current layout.
//
// The stored fields are matched to the current ones by field id (the first stored field of an
// id counts); a stored value is converted into the current field's type (DataBase::ms_transform),
// a current field without a stored counterpart stays zero, a stored field without a current
// one is dropped. Deleted records are dropped and the others take consecutive record numbers
// in their stored order.
//
// Tables with memo values (types 99 to 101) keep their values: when the table's layout is
// unchanged, every stored record is copied as it is, in its place (continuation records and
// deleted records included, so the values' chains still name the right records). When the
// layout changed, the values are read from their stored chains, checked, and written anew
// behind the table's rows; a value whose chain or checksum does not hold is restored empty,
// with a listed problem.
//
// The new table file is built beside the table's own and replaces it only when it is complete
// and the whole archive has been read and found sound (its checksum lies at its very end);
// then the table's other files (indices, older versions) are removed, and the store builds the
// indices anew before the table's next use.
#include "SichEntryHeader.h"

#include <cstdint>
#include <string>
#include <vector>

class SichArchive;
class SichSpool;
class TableInfo;
class File;

class SichTableRestore {
public:
    explicit SichTableRestore(SichArchive* archive) : m_archive(archive) {}

    // Reads the entry's data from the archive and builds the new table file beside the live
    // one. 1 done (also when the table was passed over with a listed problem), 0 the restore
    // ends (the message is set, nothing is left behind).
    int Run(const SichEntryHeader& header);
    // Once the whole archive has been read and found sound: the new file takes the table
    // file's place and the table's other files go. 1, or 0 with a listed problem (the table
    // stays as it was).
    int Commit();
    // The archive turned out damaged (or the restore ended): the new file goes.
    void Discard();
    ~SichTableRestore() { Discard(); }
    SichTableRestore(const SichTableRestore&) = delete;
    SichTableRestore& operator=(const SichTableRestore&) = delete;
    bool IsStaged() const { return m_staged; }
    long GetFileset() const { return m_fileset; }
    long GetTable() const { return m_table; }

    // The suffix of the new table file while it is built.
    static const char* StagingSuffix();

private:
    struct Mapping {
        int stored = -1;   // index of the stored field, -1 none
        long storedOffset = 0;
    };
    int Stream(const SichEntryHeader& h, File& file);
    int WithMemo(const SichEntryHeader& h, File& file);
    // A memo table of unchanged layout: every record as it is stored, in its place.
    int CopyAsTheyAre(const SichEntryHeader& h, File& file);
    // Converts a stored record into the current layout (memo fields: see WithMemo).
    void ConvertRow(const uint8_t* stored, uint8_t* out);
    // The memo value of stored field k of a stored record, from the spooled records. false when
    // its chain or checksum does not hold.
    bool ReadStoredMemo(SichSpool& spool, int32_t recordCount, const uint8_t* record, int k, std::string& value);
    void NoteBrokenMemo(const SichEntryHeader& h);

    SichArchive* m_archive;
    TableInfo* m_info = nullptr;
    std::vector<SichFieldDescriptor> m_stored;
    std::vector<long> m_storedOffset;
    std::vector<Mapping> m_map;   // per current field position
    int32_t m_storedSize = 0;
    int32_t m_currentSize = 0;
    bool m_identical = false;
    bool m_brokenMemoNoted = false;
    long m_fileset = 0;
    long m_table = 0;
    int m_storage = 0;
    int m_version = 0;
    std::string m_stagedPath;
    bool m_staged = false;
};
