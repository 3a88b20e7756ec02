#include "StoreFolder.h"

#include "FileManager.h"
#include "StoreFolderInternal.h"
#include "Transaction.h"

#include <cassert>
#include <chrono>
#include <set>
#include <thread>

using namespace StoreFolderInternal;

// ---------------------------------------------------------------------------------------------
// Opening, replay, recovery

int StoreFolder::OpenLog()
{
    if (PlatformFile::MakeDirectory(m_dataDir) || PlatformFile::MakeDirectory(m_indexDir))
        return Fail(FileManagerError::WriteFailed, "cannot make the data folder " + m_dataDir);
    std::string path = FileManager::JoinPath(m_dataDir, "dblog.log");
    if (m_log.Open(path) != 0)
        return Fail(FileManagerError::LogFailed, "cannot open the transaction log " + path);
    PlatformFile& f = m_log.File();
    const int64_t deadline = NowMs() + g_lockTimeout;
    for (;;) {
        // Openers come through the door one at a time (a replay may take long: no deadline).
        int rc = PollFileLock(LockDoor, true, nullptr, -1);
        if (rc)
            return rc;
        {
            std::lock_guard<CheckedMutex> lk(m_lock);
            SetPresenceLocked(FolderPresence::Entering);
        }
        rc = m_log.Load();
        if (rc) {
            f.Unlock(LockDoor, 1);
            return Fail(
                rc == FileManagerError::Foreign || rc == FileManagerError::Damaged ? rc : FileManagerError::LogFailed,
                "cannot open the transaction log " + path);
        }
        if (f.TryLock(LockPresence, 1, true) == 0) {
            // No other process has the folder open, and none can come in before the door opens
            // again: whatever the log holds is replayed and a new generation begins.
            {
                std::lock_guard<CheckedMutex> lk(m_lock);
                SetPresenceLocked(FolderPresence::Sole);
            }
            rc = ReplayAlone();
            if (rc == 0)
                rc = ConvertPresence(false);
            if (rc == 0) {
                std::lock_guard<CheckedMutex> lk(m_lock);
                SetPresenceLocked(FolderPresence::Shared);
            }
            f.Unlock(LockDoor, 1);
            return rc;
        }
        if (f.TryLock(LockPresence, 1, false) == 0) {
            // Others work on the folder: this process joins their generation.
            {
                std::lock_guard<CheckedMutex> lk(m_lock);
                SetPresenceLocked(FolderPresence::Shared);
            }
            f.Unlock(LockDoor, 1);
            return 0;
        }
        // A repair has the folder to itself: wait outside the door, so that it can hand the
        // folder back (which takes the door).
        {
            std::lock_guard<CheckedMutex> lk(m_lock);
            SetPresenceLocked(FolderPresence::Closed);
        }
        f.Unlock(LockDoor, 1);
        if (NowMs() > deadline)
            return Fail(FileManagerError::LockTimeout,
                        "another program has the data folder " + m_dataDir + " to itself");
        FileManager::idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void StoreFolder::SetPresenceLocked(FolderPresence next)
{
    AssertHeld(m_lock);
    using P = FolderPresence;
    const P now = m_presence;
    // The transitions of the README's diagram; the log's close takes any state to Closed.
    const bool allowed = (now == P::Closed && next == P::Entering) || (now == P::Entering && next == P::Sole) ||
                         (now == P::Entering && next == P::Shared) || (now == P::Entering && next == P::Closed) ||
                         (now == P::Sole && next == P::Shared) || (now == P::Shared && next == P::Sole) ||
                         next == P::Closed;
    assert(allowed && "a presence transition outside the open protocol");
    (void)allowed;
    m_presence = next;
}

FolderPresence StoreFolder::Presence()
{
    std::lock_guard<CheckedMutex> lk(m_lock);
    return m_presence;
}

int StoreFolder::ConvertPresence(bool exclusive)
{
    PlatformFile& f = m_log.File();
    if (!PlatformFile::LocksConvert())
        f.Unlock(LockPresence, 1);
    int rc = f.TryLock(LockPresence, 1, exclusive);
    if (rc == 0)
        return 0;
    if (exclusive && !PlatformFile::LocksConvert())
        f.TryLock(LockPresence, 1, false);   // others are there: back to shared (the door is ours)
    return rc == 1 ? rc : Fail(FileManagerError::OpenFailed, "cannot lock the transaction log of " + m_dataDir);
}

int StoreFolder::ReplayAlone()
{
    // Alone on the folder (P exclusive): nobody holds W or R, so they come at once.
    Transaction internal;
    {
        std::lock_guard<CheckedMutex> lk(m_lock);
        assert(m_presence == FolderPresence::Sole && !m_writer && !m_fileWrite);
        m_writer = &internal;
    }
    int rc = PollFileLock(LockWriter, true, nullptr, NowMs() + g_lockTimeout);
    {
        std::lock_guard<CheckedMutex> lk(m_lock);
        if (rc) {
            m_writer = nullptr;
            return rc;
        }
        m_fileWrite = true;
    }
    rc = AcquireApply(&internal);
    if (rc == 0) {
        rc = Replay(ReplayFrom::LogStart);
        ReleaseApply(&internal);
    }
    ReleaseWrite(&internal);
    return rc;
}

int StoreFolder::Replay(ReplayFrom from)
{
    // The writer lock and the reader lock (exclusive) are held: no other process reads or
    // writes the files or the log.
    {
        std::lock_guard<CheckedMutex> lk(m_lock);
        assert(m_fileWrite && m_fileRead == ReaderFileLock::Exclusive);
    }
    uint32_t generation = 0;
    TransactionLog::Control old;
    int rc = m_log.ReadState(generation, old);
    if (rc && generation == 0)
        return Fail(FileManagerError::LogFailed, "the transaction log of " + m_dataDir + " is damaged");
    m_log.Adopt(generation);
    // A log end that cannot be trusted (a damaged control block) replays everything: the
    // transactions of a generation are one sequence, so that replaying it from its start ends
    // where the last of them left the files.
    uint64_t start = from == ReplayFrom::LogEnd && rc == 0 ? old.end : TransactionLog::RecordStart;
    if (rc) {
        old = TransactionLog::Control();
        FileManager::ClearError();
    }
    // Before the replay writes a file: the control block asks every other process for a replay,
    // with a new counter and file epoch, so that a death from here on leaves no process reading
    // the files or trusting its cache before the files are whole again.
    ++old.counter;
    ++old.fileEpoch;
    ++old.schemaCounter;
    if (MarkFilesChanging(old) != 0)
        return Fail(FileManagerError::LogFailed, "cannot write the transaction log of " + m_dataDir);
    std::set<StoreFile*> touched;
    std::vector<uint8_t> data;
    uint64_t validEnd = 0;
    rc = m_log.Scan(
        start,
        [&](const std::vector<TransactionLog::Write>& writes) {
            for (const TransactionLog::Write& w : writes) {
                StoreFile* f = GetFile(w.file, w.recordSize);
                data.resize(w.length);
                int r = m_log.ReadData(w, data.data());
                if (r)
                    return Fail(r, "cannot read the transaction log");
                r = f->WriteAt(w.offset, data.data(), w.length);
                if (r)
                    return r;
                touched.insert(f);
            }
            return 0;
        },
        validEnd);
    if (rc)
        return rc;
    // The new generation: first the durable header, then the control block that belongs to it
    // (a death between the two leaves a control block of the old generation, read as an empty
    // log of the new one).
    if ((rc = ForceFilesAndRenewLog(touched)) != 0)
        return rc;
    MaybeCrash(5);
    TransactionLog::Control c = old;
    c.state = 0;
    c.end = TransactionLog::RecordStart;
    c.generation = m_log.Generation();
    if ((rc = m_log.WriteControl(c)) != 0)
        return Fail(FileManagerError::LogFailed, "cannot write the transaction log");
    DropOverlay();
    InvalidateFiles(true);
    m_cache.Clear();
    std::lock_guard<CheckedMutex> lk(m_lock);
    m_seen = c;
    Publish();
    m_broken = false;
    return 0;
}

void StoreFolder::InvalidateFiles(bool closeHandles)
{
    std::lock_guard<std::mutex> lock(m_filesLock);
    for (auto& f : m_files) {
        if (closeHandles)
            f.second->CloseHandle();
        else
            f.second->InvalidateHeader();
    }
}

int StoreFolder::ValidateLocked(bool& needRecovery)
{
    AssertHeld(m_lock);
    // Called when this process takes the file lock of R (no reader of it is active) or of W
    // (readers of it may be active; then no other process can have put commits into the files
    // meanwhile, since that needs R exclusive, but one may have begun a new generation).
    needRecovery = false;
    uint32_t generation = 0;
    TransactionLog::Control c;
    if (m_log.ReadState(generation, c) != 0 || c.state != 0) {
        FileManager::ClearError();
        needRecovery = true;
        return 0;
    }
    m_log.Adopt(generation);
    if (m_log.RecordAt(c.end)) {
        // Records after the log end: a committer died before its commits were in the files,
        // unless a live one holds the writer lock (its commits are on their way; they cannot
        // reach the files while this process holds the reader lock).
        bool live = false;
        if (!m_fileWrite) {
            int probe = m_log.File().TryLock(LockWriter, 1, true);
            if (probe == 0)
                m_log.File().Unlock(LockWriter, 1);
            live = probe == 1;
        }
        if (!live) {
            needRecovery = true;
            return 0;
        }
    }
    if (c.fileEpoch != m_seen.fileEpoch) {
        InvalidateFiles(true);
        m_cache.Clear();
    } else if (c.counter != m_seen.counter) {
        InvalidateFiles(false);
        m_cache.Clear();
    }
    m_seen = c;
    Publish();
    return 0;
}

int StoreFolder::MarkFilesChanging(const TransactionLog::Control& now)
{
    TransactionLog::Control c = now;
    c.state = 1;
    return m_log.WriteControl(c);
}

int StoreFolder::CheckLogUnchanged()
{
    std::lock_guard<CheckedMutex> lk(m_lock);
    assert(m_fileWrite && "a commit without the file lock of W");
    uint32_t generation = 0;
    TransactionLog::Control c;
    int rc = m_log.ReadState(generation, c);
    // With commits of this process on their way, their leader moves the log end and the
    // counter; without, nobody may have.
    bool same = rc == 0 && generation == m_log.Generation() &&
                (!m_pending.empty() || (c.end == m_seen.end && c.counter == m_seen.counter && c.state == 0));
    if (same)
        return 0;
    // The log moved on behind the writer lock (it must not): the state is read anew when the
    // lock is taken next, and this commit writes nothing.
    FileManager::ClearError();
    m_broken = true;
    return Fail(FileManagerError::LogFailed, "the transaction log of " + m_dataDir + " was changed by another program",
                "the transaction was not committed");
}

void StoreFolder::Publish()
{
    m_epochSeen.store(m_seen.fileEpoch, std::memory_order_release);
    m_schemaSeen.store(m_seen.schemaCounter, std::memory_order_release);
}

uint32_t StoreFolder::FileEpoch()
{
    return m_epochSeen.load(std::memory_order_acquire);
}

bool StoreFolder::SchemaChangedSince(uint64_t& seen)
{
    uint64_t now = m_schemaSeen.load(std::memory_order_acquire);
    if (seen == now)
        return false;
    seen = now;
    return true;
}

uint64_t StoreFolder::SchemaCounter()
{
    return m_schemaSeen.load(std::memory_order_acquire);
}

int StoreFolder::RecoverIfNeeded()
{
    Transaction internal;
    int rc = AcquireWrite(&internal);   // recovers while it holds the writer lock
    ReleaseWrite(&internal);
    return rc;
}

bool StoreFolder::TrySole()
{
    {
        std::lock_guard<CheckedMutex> lk(m_lock);
        if (m_presence == FolderPresence::Sole)
            return true;
    }
    // Under the door, so that no opener slips in while P changes hands.
    PlatformFile& f = m_log.File();
    if (PollFileLock(LockDoor, true, nullptr, NowMs() + g_lockTimeout) != 0) {
        FileManager::ClearError();
        return false;
    }
    bool alone = ConvertPresence(true) == 0;
    FileManager::ClearError();
    if (alone) {
        std::lock_guard<CheckedMutex> lk(m_lock);
        SetPresenceLocked(FolderPresence::Sole);
    }
    f.Unlock(LockDoor, 1);
    return alone;
}

void StoreFolder::ReleaseSole()
{
    {
        std::lock_guard<CheckedMutex> lk(m_lock);
        if (m_presence != FolderPresence::Sole)
            return;
    }
    PlatformFile& f = m_log.File();
    // Openers wait outside the door while P is held alone, so the door comes.
    PollFileLock(LockDoor, true, nullptr, -1);
    ConvertPresence(false);
    FileManager::ClearError();
    {
        std::lock_guard<CheckedMutex> lk(m_lock);
        SetPresenceLocked(FolderPresence::Shared);
    }
    f.Unlock(LockDoor, 1);
}
