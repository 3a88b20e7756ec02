#pragma once
// SichArchive: the backup archive. It writes database tables and ordinary files into one zlib
// stream of entries (SichEntryHeader) cut into volume files of at most the volume size limit
// (a volume has no header of its own; volume k > 1 has k behind the archive's name), and reads
// them back, offering each entry to the callback (SichCallback), which decides whether and
// where it is restored.
//
// Writing: SetPath, StartCompress, then any number of AddFileset, AddTable, AddPattern and
// AddFile, then Finish. Reading: SetPath, Extract. Results are 1 done, 0 failed with the
// message set (the last failure's text wins). Problems that do not stop the run (a file that
// could not be restored, a refused path) are listed through the callback and counted there.
//
// Tables are read consistently: the tables of a file set (or the one table of AddTable) are
// read inside one reading transaction, so that no commit lands between two of their reads,
// into a spool, and only then compressed; so the transaction never waits for a disc or the
// user. In the local modes the table files are read directly (after the store has put its log
// into them); in network mode (2) record by record through the transaction manager.
//
// A restored table is built in a new file beside the table's own, a restored file under a
// temporary name beside its destination; they take their places only when the whole archive
// has been read and its stream found sound (the checksum lies at the very end of the stream).
// A damaged, truncated or aborted restore leaves every existing file as it was. Nothing is
// written for an entry whose stored path could lead outside the selection's destination
// (SichPath::IsSafeStoredPath).
#include "SichEntryHeader.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class SichCallback;
class SichSpool;
class SichTableRestore;
struct SichZStream;

class SichArchive {
public:
    static constexpr size_t BlockSize = 200000;

    explicit SichArchive(SichCallback* callback);
    ~SichArchive();
    SichArchive(const SichArchive&) = delete;
    SichArchive& operator=(const SichArchive&) = delete;

    void SetPath(const char* path);
    const std::string& GetPath() const { return m_path; }
    // Volume size limit in bytes, 0 for none.
    void SetVolumeLimit(uint64_t bytes) { m_limit = bytes; }
    uint64_t GetVolumeLimit() const { return m_limit; }
    // The transaction manager mode of the database set-up: 0 multi, 1 single, 2 network.
    void SetTransManagerMode(int mode) { m_tmMode = mode; }
    int GetTransManagerMode() const { return m_tmMode; }
    long GetVolumeCounter() const { return m_volumeCounter; }
    SichCallback* GetCallback() const { return m_callback; }

    int StartCompress();
    int AddFileset(long fileset);
    int AddTable(long fileset, long table);
    int AddPattern(const char* pattern, int recursive);
    int AddFile(const char* path);
    int Finish();
    int Extract();
    // Ends an open zlib stream and closes an open volume (the end of the run).
    void CleanUp();

    const std::string& GetMessage() const { return m_message; }
    void SetMessage(const std::string& text);
    bool IsWriting() const { return m_deflateActive; }

    // A problem that does not stop the run but leaves it incomplete: listed, counted by the
    // callback, and made the run's message.
    void Problem(const std::string& text);
    // Lists a line through the callback.
    void List(const std::string& text);

    // For the table restore: the next n decompressed bytes (1, or 0 with the message set), and
    // skipping n of them.
    int ReadVolume(void* buffer, size_t n);
    int Skip(uint64_t n);

private:
    struct TableImage {
        long fileset = 0;
        long table = 0;
        int32_t recordSize = 0;
        int32_t recordCount = 0;
        std::vector<SichFieldDescriptor> fields;
        uint64_t offset = 0;   // in the spool
    };

    struct PendingFile {
        std::string temporary;
        std::string destination;
    };

    int ExtractEntries();
    // More compressed input from the volumes (the next ones when one is used up).
    int FillInput();
    // After the end entry: the rest of the stream up to its end, checksum included.
    int EndOfStream();
    // What the restore built beside the live files takes their place; or goes.
    void CommitPending();
    void DiscardPending(bool tell = true);

    int Compress(const void* data, size_t n);
    int WriteVolume(const uint8_t* bytes, size_t n);
    int CloseVolume(bool written);
    int OpenReadVolume();
    int RestoreFile(const SichEntryHeader& header, const std::string& destination);
    int AddPatternIn(const std::string& pattern, bool recursive);

    int StoreTables(long fileset, const std::vector<long>* only);
    int ReadTableDirectory(long fileset, std::vector<long>& tables);
    int SnapshotTable(long fileset, long table, SichSpool& spool, TableImage& image);
    int WriteTableImage(const TableImage& image, SichSpool& spool);

    SichCallback* m_callback;
    std::string m_path;
    std::string m_message;
    long m_volumeCounter = 1;
    bool m_inflateActive = false;
    bool m_deflateActive = false;
    std::unique_ptr<SichZStream> m_z;
    std::vector<uint8_t> m_data;         // decompressed bytes (reading)
    std::vector<uint8_t> m_compressed;   // compressed bytes
    uint64_t m_limit = 0;
    uint64_t m_inVolume = 0;
    FILE* m_volume = nullptr;
    size_t m_readPos = 0;
    size_t m_readEnd = 0;
    uint64_t m_sinceAbortCheck = 0;
    int m_tmMode = 0;
    std::vector<PendingFile> m_pendingFiles;
    std::vector<std::unique_ptr<SichTableRestore>> m_pendingTables;
};
