#include "StoreFolder.h"

#include "FileManager.h"
#include "StoreFolderInternal.h"
#include "Transaction.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>

using namespace StoreFolderInternal;

// ---------------------------------------------------------------------------------------------
// Locks

int StoreFolder::PollFileLock(uint64_t offset, bool exclusive, Transaction* tx, int64_t deadlineMs)
{
    PlatformFile& f = m_log.File();
    int sleepMs = 1;
    for (;;) {
        int rc = f.TryLock(offset, 1, exclusive);
        if (rc == 0)
            return 0;
        if (rc != 1)
            return Fail(FileManagerError::OpenFailed, "cannot lock the transaction log of " + m_dataDir);
        if (tx && tx->cancelled)
            return Fail(FileManagerError::Cancelled, "the wait for a lock was cancelled");
        if (deadlineMs >= 0 && NowMs() > deadlineMs)
            return Fail(FileManagerError::LockTimeout, "another program holds the database lock of " + m_dataDir);
        FileManager::idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        if (sleepMs < 8)
            sleepMs *= 2;
    }
}

int StoreFolder::AcquireRead(Transaction* tx)
{
    for (int attempt = 0;; ++attempt) {
        std::unique_lock<CheckedMutex> lk(m_lock);
        std::thread::id me = std::this_thread::get_id();
        for (const Reader& r : m_readers)
            if (r.tx == tx)
                return 0;
        int64_t deadline = NowMs() + g_lockTimeout;
        bool broken = false;
        for (;;) {
            if (m_broken) {
                broken = true;
                break;
            }
            bool blocked =
                (m_applier && m_applier->thread != me) || (m_applyWaiting > 0 && m_applyWaitingThread != me) || m_busy;
            if (!blocked)
                break;
            if (tx->cancelled)
                return Fail(FileManagerError::Cancelled, "the wait for a lock was cancelled");
            if (NowMs() > deadline)
                return Fail(FileManagerError::LockTimeout, "a commit in " + m_dataDir + " takes too long");
            m_changed.wait_for(lk, std::chrono::milliseconds(50));
        }
        if (broken) {
            // The files lack commits that are safe in the log: a replay brings them in.
            lk.unlock();
            if (attempt > 3 || RecoverIfNeeded() != 0)
                return Fail(FileManagerError::LogFailed,
                            "the data folder " + m_dataDir + " needs a restart of the program");
            continue;
        }
        if (m_fileRead == ReaderFileLock::Shared) {
            // The lock is held already (by readers of this process or lingering): a committer of
            // another process waiting at the gate goes first.
            int64_t now = NowMs();
            if (now != m_lastProbeMs) {
                m_lastProbeMs = now;
                int probe = m_log.File().TryLock(LockGate, 1, false);
                if (probe == 0)
                    m_log.File().Unlock(LockGate, 1);
                else if (probe == 1)
                    m_foreignWaiting = true;
            }
            if (m_foreignWaiting) {
                if (!m_readers.empty()) {
                    if (NowMs() > deadline)
                        return Fail(FileManagerError::LockTimeout, "a commit in " + m_dataDir + " takes too long");
                    m_changed.wait_for(lk, std::chrono::milliseconds(5));
                    continue;
                }
                DropReaderLockLocked();
            }
        }
        bool needRecovery = false;
        if (m_fileRead == ReaderFileLock::None) {
            m_busy = true;
            lk.unlock();
            int rc = PollFileLock(LockGate, false, tx, deadline);
            if (rc == 0) {
                rc = PollFileLock(LockReader, false, tx, deadline);
                m_log.File().Unlock(LockGate, 1);
            }
            lk.lock();
            m_busy = false;
            m_changed.notify_all();
            if (rc)
                return rc;
            SetReaderLockLocked(ReaderFileLock::Shared);
            if (!m_fileWrite)
                ValidateLocked(needRecovery);
        }
        m_readers.push_back({tx, me});
        if (!needRecovery)
            return 0;
        lk.unlock();
        ReleaseRead(tx);
        if (attempt > 3)
            return Fail(FileManagerError::LogFailed, "the transaction log of " + m_dataDir + " cannot be recovered");
        int rc = RecoverIfNeeded();
        if (rc)
            return rc;
    }
}

void StoreFolder::SetReaderLockLocked(ReaderFileLock next)
{
    AssertHeld(m_lock);
    using R = ReaderFileLock;
    const R now = m_fileRead;
    // None -> Shared (AcquireRead, ReleaseApply), Shared -> None (the last reader, the keeper),
    // None or Shared -> Exclusive (AcquireApply), Exclusive -> None (ReleaseApply, or a failed
    // AcquireApply); a failed AcquireApply may also meet None.
    const bool allowed = (now == R::None && next == R::Shared) || (now == R::Shared && next == R::None) ||
                         (now != R::Exclusive && next == R::Exclusive) || next == R::None;
    assert(allowed && "a reader lock transition outside the lock protocol");
    (void)allowed;
    m_fileRead = next;
}

void StoreFolder::DropReaderLockLocked()
{
    AssertHeld(m_lock);
    if (m_fileRead == ReaderFileLock::Shared)
        m_log.File().Unlock(LockReader, 1);
    SetReaderLockLocked(ReaderFileLock::None);
    m_sticky = false;
    m_foreignWaiting = false;
    m_changed.notify_all();
}

void StoreFolder::ReleaseRead(Transaction* tx)
{
    std::lock_guard<CheckedMutex> lk(m_lock);
    auto it = std::find_if(m_readers.begin(), m_readers.end(), [&](const Reader& r) { return r.tx == tx; });
    if (it == m_readers.end())
        return;
    m_readers.erase(it);
    tx->othersWaiting = 0;
    if (m_readers.empty() && m_fileRead == ReaderFileLock::Shared) {
        if (g_linger > 0 && !m_foreignWaiting && !m_stop) {
            LingerLocked();
        } else {
            DropReaderLockLocked();
        }
    }
    m_changed.notify_all();
}

void StoreFolder::KeeperLoop()
{
    std::unique_lock<CheckedMutex> lk(m_lock);
    while (!m_stop) {
        if (!m_sticky || m_fileRead == ReaderFileLock::None) {
            m_sticky = false;
            // Awake for a while in case the lock comes back soon (no wake-up call needed
            // then), asleep after that.
            if (NowMs() - m_idleSinceMs < 1000) {
                m_keeperWake.wait_for(lk, std::chrono::milliseconds(20));
                continue;
            }
            m_keeperParked = true;
            m_keeperWake.wait(lk);
            m_keeperParked = false;
            continue;
        }
        int64_t wait = m_idleSinceMs + g_linger - NowMs();
        if (m_fileRead == ReaderFileLock::Shared && m_readers.empty() && !m_busy && wait <= 0) {
            DropReaderLockLocked();
            continue;
        }
        m_keeperWake.wait_for(lk, std::chrono::milliseconds(wait > 0 ? wait : g_linger.load()));
    }
}

void StoreFolder::LingerLocked()
{
    AssertHeld(m_lock);
    m_idleSinceMs = NowMs();
    m_sticky = true;
    if (!m_keeper.joinable())
        m_keeper = std::thread([this] { KeeperLoop(); });
    else if (m_keeperParked)
        m_keeperWake.notify_one();
}

Transaction* StoreFolder::WriteOwner()
{
    std::lock_guard<CheckedMutex> lk(m_lock);
    return m_writer;
}

int StoreFolder::AcquireWrite(Transaction* tx)
{
    std::unique_lock<CheckedMutex> lk(m_lock);
    if (m_writer == tx)
        return 0;
    std::thread::id me = std::this_thread::get_id();
    int64_t deadline = NowMs() + g_lockTimeout;
    if (m_writer || !m_writeWaiters.empty()) {
        WriteWaiter waiter;
        waiter.tx = tx;
        m_writeWaiters.push_back(&waiter);
        // A waiter gives up only while it has not been handed the lock: it leaves the queue.
        auto giveUp = [&](int code, const std::string& text) {
            tx->waitingFor = 0;
            m_writeWaiters.erase(std::find(m_writeWaiters.begin(), m_writeWaiters.end(), &waiter));
            return Fail(code, text);
        };
        while (!waiter.granted) {
            if (m_broken)
                return giveUp(FileManagerError::LogFailed,
                              "the data folder " + m_dataDir + " needs a restart of the program");
            Transaction* holder = m_writer;
            if (holder) {
                if (holder->thread == me)
                    return giveUp(FileManagerError::Deadlock, "transaction " + std::to_string(holder->id) +
                                                                  " of this thread holds the writer lock");
                // A wait for a transaction that (through others) waits for this one never ends.
                int32_t next = holder->id;
                for (int steps = 0; steps < 64 && next > 0; ++steps) {
                    if (next == tx->id)
                        return giveUp(FileManagerError::Deadlock,
                                      "deadlock with transaction " + std::to_string(holder->id));
                    next = Transaction::WaitingFor(next);
                }
                tx->waitingFor = holder->id;
            }
            if (tx->cancelled)
                return giveUp(FileManagerError::Cancelled, "the wait for a lock was cancelled");
            if (NowMs() > deadline)
                return giveUp(FileManagerError::LockTimeout, "transaction " + std::to_string(holder ? holder->id : 0) +
                                                                 " holds the writer lock too long");
            waiter.wake.wait_for(lk, std::chrono::milliseconds(50));
        }
    }
    m_writer = tx;
    // The file lock may still be the process's, kept for commits on their way into the files:
    // then no other process can have changed anything.
    bool held = m_fileWrite;
    tx->waitingFor = -1;
    lk.unlock();
    int rc = held ? 0 : PollFileLock(LockWriter, true, tx, deadline);
    tx->waitingFor = 0;
    lk.lock();
    if (rc) {
        HandOverWriteLocked();
        m_changed.notify_all();
        return rc;
    }
    bool needRecovery = false;
    if (!held) {
        // Even with R held by readers of this process: another process may have begun a new
        // generation (a checkpoint needs only W), and this process must write that one.
        m_fileWrite = true;
        ValidateLocked(needRecovery);
    }
    if (m_broken)
        needRecovery = true;
    lk.unlock();
    if (needRecovery) {
        rc = Drain();
        FileManager::ClearError();
        rc = AcquireApply(tx);
        if (rc == 0) {
            // Under R exclusive: what the log holds beyond its end goes into the files.
            uint32_t generation = 0;
            TransactionLog::Control c;
            bool replay = m_log.ReadState(generation, c) != 0 || c.state != 0 || m_broken;
            if (!replay) {
                m_log.Adopt(generation);
                replay = m_log.RecordAt(c.end);
            }
            if (replay) {
                rc = Replay(ReplayFrom::LogEnd);
            } else {
                lk.lock();
                m_seen = c;
                Publish();
                lk.unlock();
            }
            ReleaseApply(tx);
        }
        if (rc) {
            ReleaseWrite(tx);
            return rc;
        }
    }
    return 0;
}

void StoreFolder::ReleaseWrite(Transaction* tx)
{
    std::lock_guard<CheckedMutex> lk(m_lock);
    if (m_writer != tx)
        return;
    // While commits of this process are on their way into the files, the file lock stays (the
    // committer that writes them lets it go).
    if (m_fileWrite && m_pending.empty()) {
        m_log.File().Unlock(LockWriter, 1);
        m_fileWrite = false;
    }
    HandOverWriteLocked();
    m_changed.notify_all();
}

void StoreFolder::HandOverWriteLocked()
{
    AssertHeld(m_lock);
    m_writer = nullptr;
    if (m_writeWaiters.empty())
        return;
    WriteWaiter* next = m_writeWaiters.front();
    m_writeWaiters.pop_front();
    m_writer = next->tx;
    next->granted = true;
    next->wake.notify_one();
}

int StoreFolder::AcquireApply(Transaction* tx, bool forGroup)
{
    std::unique_lock<CheckedMutex> lk(m_lock);
    std::thread::id me = std::this_thread::get_id();
    ++m_applyWaiting;
    m_applyWaitingThread = me;
    auto waitsForGroup = [&](std::thread::id t) {
        return forGroup && std::find(m_groupThreads.begin(), m_groupThreads.end(), t) != m_groupThreads.end();
    };
    for (;;) {
        bool others = false;
        for (const Reader& r : m_readers)
            if (r.thread != me && !waitsForGroup(r.thread)) {
                others = true;
                r.tx->othersWaiting = 1;
            }
        if (!others && !m_busy && !m_applier)
            break;
        m_changed.wait_for(lk, std::chrono::milliseconds(20));
    }
    --m_applyWaiting;
    m_applier = tx;
    m_busy = true;
    m_foreignWaiting = false;
    bool hadShared = m_fileRead == ReaderFileLock::Shared;
    lk.unlock();
    PlatformFile& f = m_log.File();
    // Where locks convert in place, a held shared lock is raised to exclusive (and stays held
    // while the wait lasts); elsewhere it is released first.
    if (hadShared && !PlatformFile::LocksConvert())
        f.Unlock(LockReader, 1);
    // Without readers elsewhere the reader lock comes at once; otherwise the gate is closed
    // first, so that no new reader of another process slips in while this commit waits.
    int rc = 0;
    m_gateHeld = false;
    if (f.TryLock(LockReader, 1, true) != 0) {
        rc = PollFileLock(LockGate, true, nullptr, -1);
        m_gateHeld = rc == 0;
        if (rc == 0)
            rc = PollFileLock(LockReader, true, nullptr, -1);
    }
    lk.lock();
    m_busy = false;
    if (rc) {
        m_applier = nullptr;
        SetReaderLockLocked(ReaderFileLock::None);
        m_changed.notify_all();
        return rc;
    }
    SetReaderLockLocked(ReaderFileLock::Exclusive);
    return 0;
}

void StoreFolder::ReleaseApply(Transaction* tx)
{
    std::lock_guard<CheckedMutex> lk(m_lock);
    if (m_applier != tx)
        return;
    std::thread::id me = std::this_thread::get_id();
    bool mine = false;
    for (const Reader& r : m_readers)
        if (r.thread == me)
            mine = true;
    PlatformFile& f = m_log.File();
    // The reader lock goes back to shared and lingers (nobody else can want it exclusively
    // while this process has the writer lock), so that the next reader needs no lock calls and
    // no check: no other commit can have come between.
    if (!PlatformFile::LocksConvert())
        f.Unlock(LockReader, 1);
    SetReaderLockLocked(ReaderFileLock::None);
    if (f.TryLock(LockReader, 1, false) == 0) {
        SetReaderLockLocked(ReaderFileLock::Shared);
        if (!mine && g_linger > 0 && !m_stop) {
            LingerLocked();
        } else if (!mine) {
            f.Unlock(LockReader, 1);
            SetReaderLockLocked(ReaderFileLock::None);
        }
    } else if (PlatformFile::LocksConvert()) {
        f.Unlock(LockReader, 1);
    }
    if (m_gateHeld)
        f.Unlock(LockGate, 1);
    m_gateHeld = false;
    m_applier = nullptr;
    for (const Reader& r : m_readers)
        r.tx->othersWaiting = 0;
    m_changed.notify_all();
}
