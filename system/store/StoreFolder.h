#pragma once
// StoreFolder: one data folder of the database as this process sees it: its transaction
// log "dblog.log", its locks, its page cache and its open table and index files. A file set
// lives in a folder "fsNNN" of its data folder; several file sets share one data folder and
// one log.
//
// Locks (byte ranges of dblog.log far beyond its end, so that no data is touched):
//   writer lock W   exclusive; held by the one changing transaction of the folder
//   reader lock R   shared by reading transactions; exclusive while a commit is put into
//                   the files
//   gate G          exclusive while a committer waits for R, so that new readers of other
//                   processes queue behind it
//   presence P      shared by every process that has the folder open; the process that gets
//                   it exclusively is the only one
//   door D          exclusive while a process opens the folder (or changes its hold on P), so
//                   that openers come one at a time
// A process that opens the folder and finds itself alone (P exclusive under D) replays the
// whole log and begins a new generation before it lets others in; one that finds others there
// joins the current generation. Every lock of W or R reads the log's header and control block
// again, so that a process always writes the generation and log end that are current.
// system/store/README.md ("Opening and recovery") draws the states and their transitions.
// Inside the process the same locks are kept per thread and transaction; the file locks are
// taken by the first holder and released by the last.
//
// Commit (writer lock held): the changed byte range of every changed page goes into the log
// with a commit record (a large commit first writes the pages new to their files straight into
// the files and forces them, and leaves them out of the log), and the changed pages become
// visible to the writers that follow in this process; the writer lock is handed on. Then one
// committer forces the log to the disk for every commit written so far (group commit), and
// under R exclusive their pages are written into the files and the cache and the control block
// gets the new log end and a new commit counter; each committer returns only after that. The
// file lock W stays with the process until every commit it wrote is in the files, so that no
// other process reads or writes the files before. A process that finds the counter changed when
// it takes a lock drops its cache; one that finds a record at the log end (the committer died
// while writing the files) replays the log from there. When the log grows beyond its limit, the
// files written since the last checkpoint are forced to the disk and the log begins a new
// generation.
#include "PageCache.h"
#include "PlatformFile.h"
#include "StoreFile.h"
#include "StoreFormat.h"
#include "TransactionLog.h"

#include "CheckedMutex.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class Transaction;
struct FolderTx;
struct SpilledPage;
class StoreFolder;

// How a process stands to a data folder, through the presence lock P and the door lock D.
enum class FolderPresence : uint8_t {
    Closed,     // the log is not open, or the process waits to enter (a repair has it alone)
    Entering,   // D held: the process looks whether it is alone, and makes a new log
    Sole,       // P held exclusively: no other process has the folder open
    Shared,     // P held shared, beside other processes or none
};

// A process's hold on the file lock of R.
enum class ReaderFileLock : uint8_t {
    None,
    Shared,      // readers of this process (or the lock lingering after the last of them)
    Exclusive,   // commits are being put into the files, or a replay runs
};

// Where a replay begins.
enum class ReplayFrom : uint8_t {
    LogStart,   // every whole transaction of the generation: the first opener, alone (after a
                // power cut the files may lack what the control block says they hold)
    LogEnd,     // the transactions from the control block's log end: a committer died before
                // its commits were in the files, while other processes may work on the folder
};

class StoreFolder {
public:
    // The folder of that data directory (index files in indexDir); one object per folder and
    // process. Opening replays the log when this process is the first.
    static StoreFolder* Open(const std::string& dataDir, const std::string& indexDir, int& rc);
    static StoreFolder* FindOpen(const std::string& dataDir);
    static void CloseAll();
    static std::vector<StoreFolder*> AllOpen();

    ~StoreFolder();

    const std::string& DataDir() const { return m_dataDir; }
    std::string PathOf(const FileIdentity& id) const;
    StoreFile* GetFile(const FileIdentity& id, uint32_t recordSize);
    PageCache& Cache() { return m_cache; }

    // Pages through the cache: committed state.
    int ReadPage(StoreFile* file, uint32_t page, PagePtr& out);
    // The committed page as it lies on the disk, unchecked (for a page about to be written
    // over whole).
    int ReadPageUnchecked(StoreFile* file, uint32_t page, PagePtr& out);
    // The page as the holder of the writer lock sees it: the newest image of a commit that is
    // not yet in the files, else the committed page (checked or not).
    int ReadPageForWrite(StoreFile* file, uint32_t page, PagePtr& out, bool unchecked = false);

    // Locks for a transaction. 0 or an error code (the error slot is set).
    int AcquireRead(Transaction* tx);
    void ReleaseRead(Transaction* tx);
    int AcquireWrite(Transaction* tx);
    void ReleaseWrite(Transaction* tx);
    Transaction* WriteOwner();

    // A commit written to the log and waiting for its force and its pages' way into the files.
    struct PendingCommit;
    using CommitTicket = std::shared_ptr<PendingCommit>;
    // Writes what the transaction changed in this folder into the log (writer lock held); the
    // ticket is empty when there was nothing to write. The changes count only once AwaitCommit
    // answered 0 (which it may do with or without the writer lock held).
    int BeginCommit(Transaction* tx, FolderTx& ftx, CommitTicket& ticket);
    // report 0: waits only, leaving the error slot alone (the commit is another's).
    int AwaitCommit(const CommitTicket& ticket, bool report = true);
    // The newest commit on its way into the files, or none.
    CommitTicket LastPending();
    // Both, the writer lock held throughout.
    int Commit(Transaction* tx, FolderTx& ftx);
    // A long transaction's changed pages go into the log ahead of its commit, as write records
    // with no commit record (writer lock held), and leave its memory; the pages it touches again
    // are read back from there (ReadSpilled). The commit counts those records with its own (a
    // commit of a transaction that spilled returns only when its pages are in the files, before
    // the writer lock goes on); an abort drops them (DropSpill). A failed write leaves the pages
    // in memory. 0 or an error code (the error slot set).
    int Spill(Transaction* tx, FolderTx& ftx);
    int ReadSpilled(const SpilledPage& page, Page& out);
    void DropSpill(FolderTx& ftx);
    // How much page memory a changing transaction may hold before it spills (bytes; default
    // 64 MB, at least 256 KB).
    static void SetTransactionMemory(size_t bytes);
    static size_t TransactionMemory();
    // Pages spilled by this process so far (for tests and benchmarks).
    static uint64_t SpilledPages();
    // Waits until every commit written so far is in the files (or failed).
    int Drain();
    // Forces the files to the disk and starts a new log generation (writer lock held by tx).
    int Checkpoint(Transaction* tx);
    // Removes a file whose contents are not to be trusted (an index with a foreign or damaged
    // header) after a checkpoint, so that the log holds nothing for it (writer lock held).
    int DiscardFile(Transaction* tx, StoreFile* file);
    // Takes the locks itself, then checkpoints; for tools that read or write files directly.
    int CheckpointNow();
    // Closes every file and drops the cache; other processes do the same at their next lock.
    int DropFilesAndBuffers();
    // Changes whenever files were changed outside the log (read at the process's locks).
    uint32_t FileEpoch();
    // Whether the tables' descriptions may have changed since the last call.
    bool SchemaChangedSince(uint64_t& seen);
    // Grows with every commit that changed the tables' descriptions (as this process last
    // read the log's control block).
    uint64_t SchemaCounter();

    // Settings of all folders.
    static void SetLockTimeout(int milliseconds);
    static int GetLockTimeout();
    static void SetCheckpointLimit(uint64_t bytes);
    static void SetCacheBytes(size_t bytes);
    // How long the reader lock stays after the last reader (0: not at all).
    static void SetReaderLinger(int milliseconds);
    // Test hook: the process ends at once (exit code 77) at that step of its next commit:
    // 1 after the log was forced, 2 when half of the pages are in the files, 3 after all
    // pages are in the files but before the control block says so, 4 when a large commit has
    // written and forced the pages new to their files, before its log record; 5 in a replay,
    // when the new generation has begun but before its control block is written; 6 when a
    // long transaction has written pages to the log ahead of its commit (Spill).
    static void SetFaultInjection(int step);

    // Presence lock: true when no other process has the folder open (then kept until
    // ReleaseSole, and no other process can open the folder meanwhile); used to lock out other
    // users during a repair.
    bool TrySole();
    void ReleaseSole();
    FolderPresence Presence();

private:
    StoreFolder(std::string dataDir, std::string indexDir);
    // Closed -> Entering -> (Sole -> replay ->) Shared; see the README's diagram.
    int OpenLog();
    // The first opener's replay of the whole log, alone on the folder.
    int ReplayAlone();
    void SetPresenceLocked(FolderPresence next);
    // P from exclusive to shared (or back with exclusive true): in place where locks convert,
    // else released and taken again, which the door lock held by the caller makes safe.
    int ConvertPresence(bool exclusive);
    int Replay(ReplayFrom from);
    int RecoverIfNeeded();
    // Reads the log's header and control block after this process took the file lock of R or
    // W: the generation to write, what other processes committed (the cache is dropped), and
    // whether a dead committer left commits that the files lack (needRecovery).
    int ValidateLocked(bool& needRecovery);
    // Under the writer lock: the log is still in the generation this process writes, and with
    // no commit of this process on its way its log end and counter are the ones seen. 0, or an
    // error (the error slot set) when the folder moved on: the state is read anew at the next
    // lock and nothing is written.
    int CheckLogUnchanged();
    // W and R exclusive held, before pages go into the files: the control block (now, with
    // state 1) asks the next process that locks for a replay until the final control block
    // replaces it. 0 or an error code.
    int MarkFilesChanging(const TransactionLog::Control& now);
    // Forces those files (and their folders) to the disk, then begins a new log generation: what
    // the log held is in them for good. The caller writes the control block afterwards.
    int ForceFilesAndRenewLog(const std::set<StoreFile*>& files);
    void SetReaderLockLocked(ReaderFileLock next);
    int AcquireApply(Transaction* tx, bool forGroup = false);
    void ReleaseApply(Transaction* tx);
    int PollFileLock(uint64_t offset, bool exclusive, Transaction* tx, int64_t deadlineMs);
    void InvalidateFiles(bool closeHandles);
    // Writes the commit's pages into their files; with force, also forces each file to the disk.
    int ApplyPages(const PendingCommit& commit, bool force = false);
    // The large commit's part of BeginCommit: pages new to their files go straight into them.
    void WriteNewPagesFirst(PendingCommit& commit, const std::vector<char>& isNew);
    // Writes the commit's pages [begin, end) into their files; with halfway, the crash test's
    // step 2 comes after about half of them.
    static int WritePages(const PendingCommit& commit, size_t begin, size_t end, bool halfway);
    // Writes the images of the commit's spilled pages from the log into their files.
    int ApplySpilled(const PendingCommit& commit);
    void LeadGroupLocked(std::unique_lock<CheckedMutex>& lk);
    uint64_t LogTailLocked() const;
    void DropOverlay();

    std::string m_dataDir;
    std::string m_indexDir;
    TransactionLog m_log;
    PageCache m_cache;
    std::mutex m_filesLock;
    std::map<FileIdentity, std::unique_ptr<StoreFile>> m_files;

    // Lock state of the process.
    CheckedMutex m_lock;
    CheckedCondition m_changed;
    FolderPresence m_presence = FolderPresence::Closed;
    Transaction* m_writer = nullptr;
    // Threads waiting for the writer lock, first come first served: the releasing thread hands
    // the lock to the first one and wakes only that one.
    struct WriteWaiter {
        Transaction* tx = nullptr;
        CheckedCondition wake;
        bool granted = false;
    };
    std::deque<WriteWaiter*> m_writeWaiters;
    void HandOverWriteLocked();
    struct Reader {
        Transaction* tx;
        std::thread::id thread;
    };
    std::vector<Reader> m_readers;
    Transaction* m_applier = nullptr;
    int m_applyWaiting = 0;
    std::thread::id m_applyWaitingThread;
    ReaderFileLock m_fileRead = ReaderFileLock::None;
    bool m_fileWrite = false;   // this process holds the file lock of W
    bool m_busy = false;        // a thread changes the file lock of R
    // The reader lock stays held for a moment after the last reader (so that short reading
    // transactions one after the other need no lock calls); a keeper thread lets it go after
    // that moment, and a committer of another process waiting at the gate makes it go at once.
    bool m_sticky = false;
    bool m_foreignWaiting = false;
    int64_t m_idleSinceMs = 0;
    int64_t m_lastProbeMs = 0;
    bool m_stop = false;
    std::thread m_keeper;
    CheckedCondition m_keeperWake;
    bool m_keeperParked = false;
    bool m_gateHeld = false;
    void KeeperLoop();
    void LingerLocked();
    void DropReaderLockLocked();

    // What this process saw in the control block.
    TransactionLog::Control m_seen;
    std::atomic<uint64_t> m_schemaSeen{0};
    std::atomic<uint32_t> m_epochSeen{0};
    void Publish();
    bool m_broken = false;
    std::vector<uint8_t> m_logBuffer;   // the records of a commit, written in pieces

    // Group commit (under m_lock): the commits in the log but not yet in the files, oldest
    // first; whether a committer leads a group (forces the log and writes the files); the
    // threads that wait for a group (a reader of theirs cannot end, so it does not hold up the
    // group's writing of the files: it is treated like a reader of the committing thread).
    std::deque<CommitTicket> m_pending;
    uint64_t m_nextCommit = 1;
    bool m_leading = false;
    std::vector<std::thread::id> m_groupThreads;
    // The newest image of every page that a pending commit changed, for the writers (under its
    // own lock, taken for single lookups only).
    struct OverlayPage {
        PagePtr data;
        uint64_t commit = 0;
    };
    std::mutex m_overlayLock;
    std::atomic<size_t> m_overlayCount{0};
    std::unordered_map<uint64_t, OverlayPage> m_overlay;
};
