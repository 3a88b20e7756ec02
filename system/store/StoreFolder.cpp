#include "StoreFolder.h"

#include "FileManager.h"
#include "StoreFolderInternal.h"
#include "Transaction.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <new>
#include <set>
#include <system_error>
#include <thread>

using namespace StoreFormat;

namespace StoreFolderInternal {

std::atomic<int> g_lockTimeout{60000};
std::atomic<uint64_t> g_checkpointLimit{uint64_t(32) << 20};
std::atomic<size_t> g_cacheBytes{size_t(64) << 20};
std::atomic<size_t> g_transactionMemory{size_t(64) << 20};
std::atomic<uint64_t> g_spilledPages{0};
std::atomic<int> g_fault{0};
std::atomic<int> g_linger{2};

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int Fail(int code, const std::string& text, const std::string& line)
{
    FileManagerError* e = FileManager::SetError(code, text);
    if (!line.empty())
        e->AddLine(line);
    return code;
}

void MaybeCrash(int step)
{
    if (g_fault == step)
        std::_Exit(77);
}

std::string ParentOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}   // namespace StoreFolderInternal

using namespace StoreFolderInternal;

namespace {

constexpr size_t PieceBytes = size_t(1) << 20;
// A commit with at least this many bytes of pages new to their files writes them straight into
// the files (StoreFolder::WriteNewPagesFirst); below, forcing each file would cost more than
// the log's copy of them.
constexpr uint64_t NewPagesFirstBytes = uint64_t(1) << 20;
// What BeginCommit notes of a page for WriteNewPagesFirst.
constexpr char NewPage = 1;            // beyond the file's end before this commit
constexpr char NewPageOfNewFile = 2;   // the same in a file with no header on the disk yet

std::atomic<uint32_t> g_nextFileNumber{1};

std::mutex g_foldersLock;
std::map<std::string, std::unique_ptr<StoreFolder>>& Folders()
{
    static std::map<std::string, std::unique_ptr<StoreFolder>> folders;
    return folders;
}

const Page& ZeroPage()
{
    static const Page zero{};
    return zero;
}

// The changed byte range of a page (a page new to its file counts as zeros before). False when
// nothing changed.
bool DiffRange(const DirtyPage& d, size_t& first, size_t& last)
{
    if (d.rangeKnown) {
        first = d.first;
        last = d.last;
        return d.changed;
    }
    const uint8_t* now = d.data->data();
    const uint8_t* before = d.original ? d.original->data() : ZeroPage().data();
    // Eight bytes at a time from both ends.
    size_t lo = 0;
    while (lo < PageSize) {
        uint64_t a, b;
        std::memcpy(&a, now + lo, 8);
        std::memcpy(&b, before + lo, 8);
        if (a != b)
            break;
        lo += 8;
    }
    DirtyPage& m = const_cast<DirtyPage&>(d);
    m.rangeKnown = true;
    if (lo == PageSize) {
        m.changed = false;
        return false;
    }
    while (now[lo] == before[lo])
        ++lo;
    size_t hi = PageSize;
    while (hi > lo + 8) {
        uint64_t a, b;
        std::memcpy(&a, now + hi - 8, 8);
        std::memcpy(&b, before + hi - 8, 8);
        if (a != b)
            break;
        hi -= 8;
    }
    size_t end = hi - 1;
    while (end > lo && now[end] == before[end])
        --end;
    m.first = first = lo;
    m.last = last = end;
    m.changed = true;
    return true;
}

}   // namespace

// ---------------------------------------------------------------------------------------------
// StoreFolder: registry and settings

void StoreFolder::SetLockTimeout(int milliseconds)
{
    g_lockTimeout = milliseconds;
}
int StoreFolder::GetLockTimeout()
{
    return g_lockTimeout;
}
void StoreFolder::SetCheckpointLimit(uint64_t bytes)
{
    g_checkpointLimit = bytes;
}
void StoreFolder::SetFaultInjection(int step)
{
    g_fault = step;
}
void StoreFolder::SetReaderLinger(int milliseconds)
{
    g_linger = milliseconds < 0 ? 0 : milliseconds;
}

void StoreFolder::SetTransactionMemory(size_t bytes)
{
    g_transactionMemory = bytes < (size_t(256) << 10) ? (size_t(256) << 10) : bytes;
}
uint64_t StoreFolder::SpilledPages()
{
    return g_spilledPages;
}
size_t StoreFolder::TransactionMemory()
{
    return g_transactionMemory;
}

void StoreFolder::SetCacheBytes(size_t bytes)
{
    g_cacheBytes = bytes;
    std::lock_guard<std::mutex> lock(g_foldersLock);
    for (auto& f : Folders())
        f.second->m_cache.SetCapacity(bytes / PageSize);
}

StoreFolder::StoreFolder(std::string dataDir, std::string indexDir)
    : m_dataDir(std::move(dataDir)), m_indexDir(std::move(indexDir)), m_cache(g_cacheBytes / PageSize)
{
}

StoreFolder::~StoreFolder()
{
    {
        std::lock_guard<CheckedMutex> lk(m_lock);
        m_stop = true;
    }
    m_keeperWake.notify_all();
    if (m_keeper.joinable())
        m_keeper.join();
    std::lock_guard<std::mutex> lock(m_filesLock);
    for (auto& f : m_files)
        f.second->CloseHandle();
    // Closing the log lets go of every lock of this process on the folder at once.
    m_log.Close();
    std::lock_guard<CheckedMutex> lk(m_lock);
    SetPresenceLocked(FolderPresence::Closed);
}

StoreFolder* StoreFolder::Open(const std::string& dataDir, const std::string& indexDir, int& rc)
{
    rc = 0;
    std::string data = PlatformFile::Absolute(dataDir);
    std::string index = PlatformFile::Absolute(indexDir.empty() ? dataDir : indexDir);
    std::lock_guard<std::mutex> lock(g_foldersLock);
    auto it = Folders().find(data);
    if (it != Folders().end())
        return it->second.get();
    std::unique_ptr<StoreFolder> folder(new StoreFolder(data, index));
    rc = folder->OpenLog();
    if (rc)
        return nullptr;
    StoreFolder* result = folder.get();
    Folders()[data] = std::move(folder);
    return result;
}

StoreFolder* StoreFolder::FindOpen(const std::string& dataDir)
{
    std::string data = PlatformFile::Absolute(dataDir);
    std::lock_guard<std::mutex> lock(g_foldersLock);
    auto it = Folders().find(data);
    return it == Folders().end() ? nullptr : it->second.get();
}

std::vector<StoreFolder*> StoreFolder::AllOpen()
{
    std::vector<StoreFolder*> all;
    std::lock_guard<std::mutex> lock(g_foldersLock);
    for (auto& f : Folders())
        all.push_back(f.second.get());
    return all;
}

void StoreFolder::CloseAll()
{
    std::lock_guard<std::mutex> lock(g_foldersLock);
    Folders().clear();
}

std::string StoreFolder::PathOf(const FileIdentity& id) const
{
    const std::string& base = id.kind == 0 ? m_dataDir : m_indexDir;
    return FileManager::JoinPath(FileManager::JoinPath(base, FilesetFolderName(id.fileset)),
                                 FileName(id.table, id.version, id.kind));
}

StoreFile* StoreFolder::GetFile(const FileIdentity& id, uint32_t recordSize)
{
    std::lock_guard<std::mutex> lock(m_filesLock);
    auto it = m_files.find(id);
    if (it != m_files.end())
        return it->second.get();
    uint32_t headerSize = id.kind == 0 ? DataHeaderSize : IndexHeaderSize;
    if (id.kind != 0)
        recordSize = PageSize;
    auto file =
        std::make_unique<StoreFile>(this, id, PathOf(id), recordSize, headerSize, g_nextFileNumber.fetch_add(1));
    StoreFile* result = file.get();
    m_files[id] = std::move(file);
    return result;
}

int StoreFolder::ReadPage(StoreFile* file, uint32_t page, PagePtr& out)
{
    out = m_cache.Find(file->number, page);
    if (out)
        return 0;
    auto loaded = std::make_shared<Page>();
    int rc = file->LoadPage(page, *loaded);
    if (rc)
        return rc;
    if (file->id.kind != 0 && page != 0) {
        uint32_t stored = Get32(loaded->data() + 8);
        if (stored != PageChecksum(loaded->data())) {
            bool zero = std::memcmp(loaded->data(), ZeroPage().data(), PageSize) == 0;
            if (!zero)
                return Fail(FileManagerError::Damaged, "damaged index page in " + file->path,
                            "page " + std::to_string(page) + " fails its checksum");
        }
    }
    out = loaded;
    m_cache.Put(file->number, page, out);
    return 0;
}

int StoreFolder::ReadPageForWrite(StoreFile* file, uint32_t page, PagePtr& out, bool unchecked)
{
    if (m_overlayCount.load(std::memory_order_acquire) != 0) {
        std::lock_guard<std::mutex> lock(m_overlayLock);
        auto it = m_overlay.find((uint64_t(file->number) << 32) | page);
        if (it != m_overlay.end()) {
            out = it->second.data;
            return 0;
        }
    }
    return unchecked ? ReadPageUnchecked(file, page, out) : ReadPage(file, page, out);
}

void StoreFolder::DropOverlay()
{
    std::set<StoreFile*> files;
    {
        std::lock_guard<std::mutex> lock(m_filesLock);
        for (auto& f : m_files)
            files.insert(f.second.get());
    }
    for (StoreFile* f : files)
        f->DropPendingHeader();
    std::lock_guard<std::mutex> lock(m_overlayLock);
    m_overlay.clear();
    m_overlayCount.store(0, std::memory_order_release);
}

int StoreFolder::ReadPageUnchecked(StoreFile* file, uint32_t page, PagePtr& out)
{
    out = m_cache.Find(file->number, page);
    if (out)
        return 0;
    auto loaded = std::make_shared<Page>();
    int rc = file->LoadPage(page, *loaded);
    if (rc)
        return rc;
    out = loaded;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Commit and checkpoint

struct StoreFolder::PendingCommit {
    struct PageWrite {
        StoreFile* file;
        uint32_t page;
        PagePtr data;
        uint32_t first, last;   // the changed byte range
    };
    uint64_t number = 0;           // counts the commits of this process, for the writers' view
    uint64_t start = 0, end = 0;   // its records in the log
    bool grew = false;             // the log file grew by its records: the force flushes the size
    bool schemaChanged = false;
    std::vector<PageWrite> pages;   // in file and page order
    // Pages new to their files that a large commit wrote and forced into the files before its
    // log record (see BeginCommit): not in the log, not written again, but part of the view of
    // the writers that follow and of the cache like the others.
    std::vector<PageWrite> written;
    std::vector<std::pair<StoreFile*, FileHeader>> headers;
    // Pages the transaction wrote to the log ahead of its commit (their newest images, in file
    // and page order): written into the files from there before the pages above.
    std::vector<SpilledPage> spilled;
    // The outcome, set under the folder's lock by the committer that led its group, which then
    // wakes the threads that wait for this commit (and only those).
    CheckedCondition wake;
    bool done = false;
    int rc = 0;
    std::string error;
};

int StoreFolder::WritePages(const PendingCommit& commit, size_t begin, size_t end, bool halfway)
{
    // The changed ranges of one file's consecutive pages are written with one call, together
    // with the unchanged bytes between them (the transaction's copy holds them as the file
    // does, or zeros for a new page), gathered from the copies, so that a long commit makes
    // few calls and copies nothing.
    std::vector<PlatformFile::Piece> run;
    size_t runBytes = 0;
    StoreFile* runFile = nullptr;
    uint64_t runStart = 0;
    const PendingCommit::PageWrite* previous = nullptr;
    auto flush = [&]() -> int {
        if (!runFile || run.empty())
            return 0;
        int r = runFile->WriteGather(runStart, run.data(), run.size());
        run.clear();
        runBytes = 0;
        runFile = nullptr;
        return r;
    };
    const size_t half = (end - begin) / 2 + 1;
    for (size_t i = begin; i < end; ++i) {
        const PendingCommit::PageWrite& w = commit.pages[i];
        const uint8_t* now = w.data->data();
        const size_t changed = size_t(w.last - w.first) + 1;
        if (runFile == w.file && previous && w.page == previous->page + 1 && runBytes < (size_t(4) << 20)) {
            const size_t between = PageSize - previous->last - 1;
            run.push_back({previous->data->data() + previous->last + 1, between});
            run.push_back({now, size_t(w.last) + 1});
            runBytes += between + w.last + 1;
        } else {
            int r = flush();
            if (r)
                return r;
            runFile = w.file;
            runStart = uint64_t(w.page) * PageSize + w.first;
            run.push_back({now + w.first, changed});
            runBytes = changed;
        }
        previous = &w;
        if (halfway && i - begin + 1 == half) {
            int r = flush();
            if (r)
                return r;
            MaybeCrash(2);
        }
    }
    return flush();
}

int StoreFolder::ApplyPages(const PendingCommit& commit, bool force)
{
    // A large commit writes its files on a few threads at once, each file on one of them (the
    // system takes the writes of one file one after another in any case): the largest file
    // goes first, each to the thread with the fewest bytes so far. With force, each file is
    // forced to the disk after its pages (on the thread that wrote it), and the crash test's
    // step 2 does not come.
    constexpr uint64_t ParallelBytes = uint64_t(4) << 20;
    constexpr size_t MostThreads = 4;
    struct Span {
        size_t begin, end;
        uint64_t bytes;
    };
    std::vector<Span> files;
    uint64_t total = 0;
    for (size_t i = 0; i < commit.pages.size();) {
        Span span{i, i, 0};
        for (; span.end < commit.pages.size() && commit.pages[span.end].file == commit.pages[i].file; ++span.end)
            span.bytes += commit.pages[span.end].last - commit.pages[span.end].first + 1;
        total += span.bytes;
        files.push_back(span);
        i = span.end;
    }
    const size_t threads =
        total < ParallelBytes
            ? 1
            : std::min({files.size(), MostThreads, size_t(std::max(1u, std::thread::hardware_concurrency()))});
    auto forceFile = [&](const Span& span) {
        StoreFile* file = commit.pages[span.begin].file;
        int r = file->Sync();
        return r ? Fail(r, "cannot flush " + file->path) : 0;
    };
    int rc = 0;
    if (threads <= 1) {
        rc = WritePages(commit, 0, commit.pages.size(), !force);
        for (size_t k = 0; force && rc == 0 && k < files.size(); ++k)
            rc = forceFile(files[k]);
    } else {
        std::sort(files.begin(), files.end(), [](const Span& a, const Span& b) { return a.bytes > b.bytes; });
        std::vector<std::vector<Span>> shares(threads);
        std::vector<uint64_t> load(threads, 0);
        for (const Span& f : files) {
            const size_t t = size_t(std::min_element(load.begin(), load.end()) - load.begin());
            shares[t].push_back(f);
            load[t] += f.bytes;
        }
        std::vector<int> results(threads, 0);
        auto write = [&](size_t t) {
            try {
                for (size_t k = 0; k < shares[t].size() && results[t] == 0; ++k) {
                    results[t] = WritePages(commit, shares[t][k].begin, shares[t][k].end, !force && t == 0 && k == 0);
                    if (force && results[t] == 0)
                        results[t] = forceFile(shares[t][k]);
                }
            } catch (const std::bad_alloc&) {
                // Out of memory on a helper thread fails the write (the log holds the commit)
                // instead of ending the program.
                results[t] = FileManagerError::WriteFailed;
            }
        };
        std::vector<std::thread> helpers;
        for (size_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(write, t);
            } catch (const std::system_error&) {
                write(t);   // no thread to be had: this one writes that share too
            }
        }
        write(0);
        for (std::thread& h : helpers)
            h.join();
        for (int r : results)
            if (r && !rc)
                rc = r;
    }
    return rc;
}

// A large commit's pages that are new to their files (beyond the end of every commit before
// them, in files whose header is on the disk) are written into the files and forced before the
// log record: nothing committed lies there, so a death before the commit record leaves only
// bytes beyond the files' ends, which no reader looks at and which the next commit that grows
// the file writes over. The log then holds the headers and the pages that were there before,
// and an import does not write its data twice. When a write or a force fails, the pages go
// into the log as usual.
//
// A file that has no header on the disk yet gets the header of an empty file first (what a
// reader takes a missing file for), and its folder is forced so that the file is still there
// after a crash: the log's records of its header and first page build on it.
void StoreFolder::WriteNewPagesFirst(PendingCommit& commit, const std::vector<char>& isNew)
{
    PendingCommit first;
    std::set<StoreFile*> newFiles;
    for (size_t i = 0; i < commit.pages.size(); ++i)
        if (isNew[i]) {
            first.pages.push_back(commit.pages[i]);
            first.pages.back().first = 0;
            first.pages.back().last = PageSize - 1;
            if (isNew[i] == NewPageOfNewFile)
                newFiles.insert(commit.pages[i].file);
        }
    int rc = 0;
    std::set<std::string> folders;
    for (StoreFile* f : newFiles) {
        Page head{};
        EncodeHeader(f->FreshHeader(), head.data());
        if ((rc = f->WriteAt(0, head.data(), std::min<size_t>(f->headerSize, PageSize))) != 0)
            break;
        folders.insert(ParentOf(f->path));
    }
    if (rc == 0)
        rc = ApplyPages(first, true);
    for (auto it = folders.begin(); rc == 0 && it != folders.end(); ++it)
        if (PlatformFile::SyncDirectory(*it) != 0)
            rc = Fail(FileManagerError::FlushFailed, "cannot flush the folder " + *it);
    if (rc != 0) {
        FileManager::ClearError();
        return;
    }
    MaybeCrash(4);
    std::vector<PendingCommit::PageWrite> logged;
    logged.reserve(commit.pages.size() - first.pages.size());
    for (size_t i = 0; i < commit.pages.size(); ++i)
        if (!isNew[i])
            logged.push_back(std::move(commit.pages[i]));
    commit.pages.swap(logged);
    commit.written = std::move(first.pages);
}

uint64_t StoreFolder::LogTailLocked() const
{
    AssertHeld(m_lock);
    return m_pending.empty() ? m_seen.end : m_pending.back()->end;
}

int StoreFolder::Commit(Transaction* tx, FolderTx& ftx)
{
    CommitTicket ticket;
    int rc = BeginCommit(tx, ftx, ticket);
    if (rc == 0)
        rc = AwaitCommit(ticket);
    return rc;
}

int StoreFolder::Spill(Transaction* tx, FolderTx& ftx)
{
    (void)tx;
    uint64_t tail;
    {
        std::lock_guard<CheckedMutex> lk(m_lock);
        assert(m_writer == tx && m_fileWrite && "a spill without the writer lock");
        if (m_broken)
            return Fail(FileManagerError::LogFailed,
                        "the data folder " + m_dataDir + " needs a restart of the program");
        tail = LogTailLocked();
    }
    if (ftx.spillWrites == 0) {
        int rc = CheckLogUnchanged();
        if (rc)
            return rc;
        ftx.spillStart = ftx.spillEnd = tail;
    }
    // Every copy goes but the files' page 0 (the commit puts the headers there); a copy that is
    // still what it started from (a committed page, or one read back from the log) just leaves.
    std::vector<std::pair<uint64_t, DirtyPage*>> out;
    std::vector<uint64_t> drop;
    for (auto& p : ftx.pages) {
        DirtyPage& d = p.second;
        if (d.page == 0)
            continue;
        if (d.original && std::memcmp(d.data->data(), d.original->data(), PageSize) == 0) {
            drop.push_back(p.first);
            continue;
        }
        if (d.file->id.kind != 0)
            Put32(d.data->data() + 8, PageChecksum(d.data->data()));
        out.emplace_back(p.first, &d);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.second->file->number != b.second->file->number)
            return a.second->file->number < b.second->file->number;
        return a.second->page < b.second->page;
    });
    int rc = 0;
    uint64_t at = ftx.spillEnd;
    std::vector<uint64_t> dataAt;
    if (!out.empty()) {
        const uint64_t total = uint64_t(out.size()) * LogFormat::WriteRecordSize(PageSize);
        if (m_log.Reserve(at + total) != 0)
            return Fail(FileManagerError::LogFailed, "cannot make room in the transaction log of " + m_dataDir);
        const bool grew = m_log.Growing();
        std::vector<uint8_t>& records = m_logBuffer;
        records.clear();
        records.reserve(PieceBytes + 8192);
        const uint32_t generation = m_log.Generation();
        dataAt.reserve(out.size());
        for (const auto& o : out) {
            const DirtyPage& d = *o.second;
            dataAt.push_back(at + records.size() + LogFormat::RecordHeadSize + LogFormat::WriteFixedSize);
            TransactionLog::AddWrite(records, generation, d.file->id, d.file->recordSize, d.file->headerSize,
                                     uint64_t(d.page) * PageSize, d.data->data(), PageSize);
            if (records.size() >= PieceBytes) {
                if ((rc = m_log.WritePiece(at, records.data(), records.size())) != 0)
                    break;
                at += records.size();
                records.clear();
            }
        }
        if (rc == 0 && !records.empty()) {
            rc = m_log.WritePiece(at, records.data(), records.size());
            at += records.size();
        }
        records.clear();
        if (records.capacity() > 4 * PieceBytes)
            std::vector<uint8_t>().swap(records);
        if (rc) {
            // Nothing after the spilled records so far may look like a record; the pages stay.
            m_log.Invalidate(ftx.spillEnd);
            return Fail(FileManagerError::LogFailed, "cannot write the transaction log of " + m_dataDir,
                        "the pages stay in memory");
        }
        ftx.spillGrew = ftx.spillGrew || grew;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        const DirtyPage& d = *out[i].second;
        ftx.spilled[out[i].first] = {d.file, d.page, dataAt[i]};
        ftx.pages.erase(out[i].first);
    }
    for (uint64_t key : drop)
        ftx.pages.erase(key);
    ftx.spillWrites += uint32_t(out.size());
    ftx.spillEnd = at;
    g_spilledPages += out.size();
    MaybeCrash(6);
    // The copies left (pages 0) move to fresh memory, so that the blocks of the others go.
    ftx.ForgetRecent();
    ftx.DropChunk();
    ftx.originals = 0;
    for (auto& p : ftx.pages) {
        DirtyPage& d = p.second;
        std::shared_ptr<void> owner;
        Page* copy = ftx.NewPage(owner);
        *copy = *d.data;
        d.data = copy;
        d.owner = std::move(owner);
        if (d.original)
            ++ftx.originals;
    }
    return 0;
}

int StoreFolder::ReadSpilled(const SpilledPage& page, Page& out)
{
    if (m_log.File().ReadAt(page.dataAt, out.data(), PageSize) != int64_t(PageSize))
        return Fail(FileManagerError::ReadFailed, "cannot read the transaction log of " + m_dataDir,
                    "a page this transaction wrote there ahead of its commit");
    return 0;
}

void StoreFolder::DropSpill(FolderTx& ftx)
{
    // The records never got a commit record; the first one is made invalid, so that the next
    // process to lock finds no record at the log end and the next commit writes over them.
    if (ftx.spillWrites)
        m_log.Invalidate(ftx.spillStart);
    std::unordered_map<uint64_t, SpilledPage>().swap(ftx.spilled);
    ftx.spillWrites = 0;
    ftx.spillGrew = false;
}

int StoreFolder::ApplySpilled(const PendingCommit& commit)
{
    // Read back from the log in batches, each run of a file's consecutive pages written with
    // one call.
    constexpr size_t Batch = 256;
    std::vector<uint8_t> buffer(Batch * PageSize);
    for (size_t begin = 0; begin < commit.spilled.size(); begin += Batch) {
        const size_t end = std::min(commit.spilled.size(), begin + Batch);
        for (size_t i = begin; i < end; ++i)
            if (m_log.File().ReadAt(commit.spilled[i].dataAt, buffer.data() + (i - begin) * PageSize, PageSize) !=
                int64_t(PageSize))
                return Fail(FileManagerError::ReadFailed, "cannot read the transaction log of " + m_dataDir);
        for (size_t i = begin; i < end;) {
            size_t j = i + 1;
            while (j < end && commit.spilled[j].file == commit.spilled[i].file &&
                   commit.spilled[j].page == commit.spilled[j - 1].page + 1)
                ++j;
            StoreFile* file = commit.spilled[i].file;
            int rc = file->WriteAt(uint64_t(commit.spilled[i].page) * PageSize, buffer.data() + (i - begin) * PageSize,
                                   (j - i) * PageSize);
            if (rc)
                return Fail(rc, "cannot write " + file->path);
            i = j;
        }
    }
    return 0;
}

int StoreFolder::BeginCommit(Transaction* tx, FolderTx& ftx, CommitTicket& ticket)
{
    ticket.reset();
    if (ftx.pages.empty() && ftx.headers.empty() && ftx.spillWrites == 0)
        return 0;
    uint64_t tail;
    {
        std::lock_guard<CheckedMutex> lk(m_lock);
        assert(m_writer == tx && m_fileWrite && "a commit without the writer lock");
        if (m_broken)
            return Fail(FileManagerError::LogFailed,
                        "the data folder " + m_dataDir + " needs a restart of the program");
        tail = LogTailLocked();
    }
    // (Not when records of this transaction lie in the log already: they belong to its
    // generation.)
    if (ftx.spillWrites == 0 && tail - TransactionLog::RecordStart > g_checkpointLimit) {
        // The log has grown beyond its limit: the files are made durable and the log begins
        // anew before this commit (a failure only leaves the log longer).
        if (Drain() == 0 && Checkpoint(tx) == 0) {
            std::lock_guard<CheckedMutex> lk(m_lock);
            tail = LogTailLocked();
        } else {
            FileManager::ClearError();
            std::lock_guard<CheckedMutex> lk(m_lock);
            if (m_broken)
                return Fail(FileManagerError::LogFailed,
                            "the data folder " + m_dataDir + " needs a restart of the program");
            tail = LogTailLocked();
        }
    }
    // Headers into page 0 of their files.
    for (auto& h : ftx.headers) {
        if (!h.second.dirty)
            continue;
        StoreFile* f = h.first;
        uint64_t key = (uint64_t(f->number) << 32) | 0;
        auto it = ftx.pages.find(key);
        if (it == ftx.pages.end()) {
            PagePtr orig;
            int rc = ReadPageForWrite(f, 0, orig);
            if (rc)
                return rc;
            DirtyPage d;
            d.file = f;
            d.page = 0;
            d.data = ftx.NewPage(d.owner);
            *d.data = *orig;
            d.original = orig;
            it = ftx.pages.emplace(key, std::move(d)).first;
        }
        EncodeHeader(h.second.header, it->second.data->data());
    }
    // Checksums of changed index pages.
    for (auto& p : ftx.pages)
        if (p.second.file->id.kind != 0 && p.second.page != 0)
            Put32(p.second.data->data() + 8, PageChecksum(p.second.data->data()));

    auto commit = std::make_shared<PendingCommit>();
    // A file that grows is written in full from its old end to its new one, zeros included: the
    // file must reach its new end, and bytes of a commit that died before its log record may
    // lie there (WriteNewPagesFirst). The page that holds the new last byte joins the
    // transaction's pages when the transaction did not write it.
    struct Growth {
        uint64_t from, to;
    };
    std::unordered_map<StoreFile*, Growth> growth;
    for (auto& h : ftx.headers) {
        if (!h.second.dirty)
            continue;
        uint64_t before = 0;
        int rc = h.first->WriterExtent(before);
        if (rc)
            return rc;
        uint64_t after = StoreFile::Extent(h.second.header);
        if (after <= before || after == 0)
            continue;
        growth[h.first] = {before, after};
        const uint32_t lastPage = uint32_t((after - 1) / PageSize);
        const uint64_t key = (uint64_t(h.first->number) << 32) | lastPage;
        if (ftx.pages.count(key) || ftx.spilled.count(key))
            continue;   // (a spilled page lies in the log whole)
        DirtyPage d;
        d.file = h.first;
        d.page = lastPage;
        d.data = ftx.NewPage(d.owner);
        if (uint64_t(lastPage) * PageSize < before) {
            if ((rc = ReadPageForWrite(h.first, lastPage, d.original)) != 0)
                return rc;
            *d.data = *d.original;
        } else {
            d.data->fill(0);
        }
        ftx.pages.emplace(key, std::move(d));
    }

    std::vector<const DirtyPage*> order;
    order.reserve(ftx.pages.size());
    for (auto& p : ftx.pages)
        order.push_back(&p.second);
    std::sort(order.begin(), order.end(), [](const DirtyPage* a, const DirtyPage* b) {
        if (a->file->number != b->file->number)
            return a->file->number < b->file->number;
        return a->page < b->page;
    });
    commit->pages.reserve(order.size());
    // Per page of commit->pages: 0, or new to its file (NewPage, or NewPageOfNewFile when the
    // file has no header on the disk yet), see WriteNewPagesFirst.
    std::vector<char> isNew;
    isNew.reserve(order.size());
    uint64_t newBytes = 0;
    StoreFile* file = nullptr;
    const Growth* grows = nullptr;
    int onDisk = -1;   // the file's header: -1 not looked at yet, 0 none, 1 there, 2 unreadable
    for (const DirtyPage* d : order) {
        if (d->file != file) {
            file = d->file;
            auto g = growth.find(file);
            grows = g != growth.end() ? &g->second : nullptr;
            onDisk = -1;
        }
        size_t first = 0, last = 0;
        bool changed = DiffRange(*d, first, last);
        const uint64_t at = uint64_t(d->page) * PageSize;
        if (grows && at < grows->to && at + PageSize > grows->from) {
            const size_t from = size_t(std::max(at, grows->from) - at);
            const size_t to = size_t(std::min(at + PageSize, grows->to) - at - 1);
            first = changed ? std::min(first, from) : from;
            last = changed ? std::max(last, to) : to;
            changed = true;
        }
        if (!changed)
            continue;
        char fresh = 0;
        if (!d->original && d->page != 0) {
            if (onDisk < 0) {
                uint64_t committed = 0;
                onDisk = file->CommittedExtent(committed) != 0 ? 2 : committed > 0 ? 1 : 0;
                if (onDisk == 2)
                    FileManager::ClearError();   // the page goes into the log, as any other
            }
            if (onDisk != 2) {
                fresh = onDisk ? NewPage : NewPageOfNewFile;
                newBytes += PageSize;
            }
        }
        commit->pages.push_back({d->file, d->page, PagePtr(d->owner, d->data), uint32_t(first), uint32_t(last)});
        isNew.push_back(fresh);
    }
    if (newBytes >= NewPagesFirstBytes)
        WriteNewPagesFirst(*commit, isNew);
    uint32_t writes = uint32_t(commit->pages.size()) + ftx.spillWrites;
    if (writes == 0 && commit->written.empty())
        return 0;
    int rc = ftx.spillWrites ? 0 : CheckLogUnchanged();
    if (rc)
        return rc;
    uint64_t total = LogFormat::CommitRecordSize;
    for (const PendingCommit::PageWrite& w : commit->pages)
        total += LogFormat::WriteRecordSize(w.last - w.first + 1);
    // A transaction that spilled: its records so far lie from its first spill on, and this
    // commit's follow them.
    const uint64_t start = ftx.spillWrites ? ftx.spillStart : tail;
    assert((ftx.spillWrites == 0 || ftx.spillStart == tail) && "the log moved under a spilled transaction");
    const uint64_t from = ftx.spillWrites ? ftx.spillEnd : tail;
    rc = m_log.Reserve(from + total);
    if (rc)
        return Fail(FileManagerError::LogFailed, "cannot make room in the transaction log of " + m_dataDir);
    commit->grew = m_log.Growing() || ftx.spillGrew;
    uint64_t sequence;
    {
        std::lock_guard<CheckedMutex> lk(m_lock);
        sequence = m_seen.counter + m_pending.size() + 1;
    }
    // The records go out in pieces of about a megabyte from one buffer kept for all commits.
    std::vector<uint8_t>& records = m_logBuffer;
    records.clear();
    records.reserve(PieceBytes + 8192);
    uint64_t at = from;
    uint32_t generation = m_log.Generation();
    auto flush = [&]() -> int {
        if (records.empty())
            return 0;
        int r = m_log.WritePiece(at, records.data(), records.size());
        at += records.size();
        records.clear();
        return r;
    };
    for (const PendingCommit::PageWrite& w : commit->pages) {
        const uint8_t* now = w.data->data();
        TransactionLog::AddWrite(records, generation, w.file->id, w.file->recordSize, w.file->headerSize,
                                 uint64_t(w.page) * PageSize + w.first, now + w.first, w.last - w.first + 1);
        if (records.size() >= PieceBytes && (rc = flush()) != 0)
            break;
    }
    if (rc == 0) {
        TransactionLog::AddCommit(records, generation, sequence, writes);
        rc = flush();
    }
    if (records.capacity() > 4 * PieceBytes)
        std::vector<uint8_t>().swap(records);
    if (rc) {
        m_log.Invalidate(start);
        return Fail(FileManagerError::LogFailed, "cannot write the transaction log of " + m_dataDir,
                    "the transaction was not committed");
    }
    commit->start = start;
    commit->end = at;
    commit->schemaChanged = ftx.schemaChanged != 0;
    if (ftx.spillWrites) {
        // The records are the commit's now (an abort has nothing left to drop).
        commit->spilled.reserve(ftx.spilled.size());
        for (auto& p : ftx.spilled)
            commit->spilled.push_back(p.second);
        std::sort(commit->spilled.begin(), commit->spilled.end(), [](const SpilledPage& a, const SpilledPage& b) {
            if (a.file->number != b.file->number)
                return a.file->number < b.file->number;
            return a.page < b.page;
        });
        std::unordered_map<uint64_t, SpilledPage>().swap(ftx.spilled);
        ftx.spillWrites = 0;
        ftx.spillGrew = false;
    }
    for (auto& h : ftx.headers)
        if (h.second.dirty)
            commit->headers.emplace_back(h.first, h.second.header);

    std::lock_guard<CheckedMutex> lk(m_lock);
    if (m_broken) {
        // A group before this one failed: these records follow an invalidated one and never
        // count.
        return Fail(FileManagerError::LogFailed, "cannot write the transaction log of " + m_dataDir,
                    "the transaction was not committed");
    }
    commit->number = m_nextCommit++;
    for (auto& h : commit->headers)
        h.first->SetPendingHeader(h.second, commit->number);
    {
        std::lock_guard<std::mutex> overlay(m_overlayLock);
        for (const auto* pages : {&commit->pages, &commit->written})
            for (const PendingCommit::PageWrite& w : *pages)
                m_overlay[(uint64_t(w.file->number) << 32) | w.page] = {w.data, commit->number};
        m_overlayCount.store(m_overlay.size(), std::memory_order_release);
    }
    m_pending.push_back(commit);
    ticket = commit;
    return 0;
}

StoreFolder::CommitTicket StoreFolder::LastPending()
{
    std::lock_guard<CheckedMutex> lk(m_lock);
    return m_pending.empty() ? CommitTicket() : m_pending.back();
}

int StoreFolder::AwaitCommit(const CommitTicket& ticket, bool report)
{
    if (!ticket)
        return 0;
    std::unique_lock<CheckedMutex> lk(m_lock);
    std::thread::id me = std::this_thread::get_id();
    m_groupThreads.push_back(me);
    if (m_applyWaiting > 0)
        m_changed.notify_all();   // a committer waiting for this thread's readers goes on
    while (!ticket->done) {
        if (!m_leading) {
            m_leading = true;
            LeadGroupLocked(lk);
            m_leading = false;
            // The file lock W stayed with the process for the commits on their way into the
            // files; with none left and no writer it goes.
            if (m_pending.empty() && !m_writer && m_fileWrite) {
                m_log.File().Unlock(LockWriter, 1);
                m_fileWrite = false;
            }
            // The threads of the next group's first commit lead it (the others wait on).
            if (!m_pending.empty())
                m_pending.front()->wake.notify_all();
            continue;
        }
        ticket->wake.wait(lk);
    }
    m_groupThreads.erase(std::find(m_groupThreads.begin(), m_groupThreads.end(), me));
    int rc = ticket->rc;
    std::string error = ticket->error;
    lk.unlock();
    if (!report)
        return rc;
    if (rc)
        return Fail(rc, error, "the transaction was not committed");
    if (!error.empty())
        FileManager::SetError(FileManagerError::WriteFailed, error);
    return 0;
}

void StoreFolder::LeadGroupLocked(std::unique_lock<CheckedMutex>& lk)
{
    AssertHeld(m_lock);
    // Every commit written so far forms the group; one force of the log covers them all.
    std::vector<CommitTicket> group(m_pending.begin(), m_pending.end());
    if (group.empty())
        return;
    bool grew = false;
    for (const CommitTicket& c : group)
        grew = grew || c->grew;
    bool broken = m_broken;
    auto finish = [&](int rc, const std::string& error) {
        // Under the lock: the group leaves the queue with its outcome.
        for (const CommitTicket& c : group) {
            c->done = true;
            c->rc = rc;
            c->error = error;
            c->wake.notify_all();
            m_pending.pop_front();
        }
    };
    lk.unlock();
    int rc = m_log.Force(grew);
    if (rc) {
        // Nothing of the group may count, nor any commit written after it (those build on it):
        // the first record of the group is made invalid, and the writer lock's holder, who may
        // have read the group's pages, cannot commit until a replay has set things straight.
        m_log.Invalidate(group.front()->start);
        lk.lock();
        m_broken = true;
        std::string error = "cannot write the transaction log of " + m_dataDir;
        for (const CommitTicket& c : m_pending) {
            c->done = true;
            c->rc = FileManagerError::LogFailed;
            c->error = error;
            c->wake.notify_all();
        }
        m_pending.clear();
        lk.unlock();
        DropOverlay();
        lk.lock();
        return;
    }
    MaybeCrash(1);
    if (broken) {
        // The files wait for a replay, which will also bring these commits (they are safe in the
        // log) into them.
        lk.lock();
        finish(0, "the commit is safe in the log but the table files could not be written: " + m_dataDir);
        return;
    }
    Transaction internal;
    internal.thread = std::this_thread::get_id();
    rc = AcquireApply(&internal, true);
    bool applying = rc == 0;
    if (applying) {
        std::lock_guard<CheckedMutex> held(m_lock);
        assert(m_fileRead == ReaderFileLock::Exclusive && m_fileWrite &&
               "pages go into the files under W and R exclusive");
    }
    // Before the first page goes into a file, the control block says that the files are being
    // changed: should this process die before the end, every other one replays from the log end
    // before it reads, whoever holds the writer lock by then.
    if (applying && MarkFilesChanging(m_seen) != 0)
        rc = Fail(FileManagerError::LogFailed, "cannot write the transaction log of " + m_dataDir);
    for (size_t i = 0; rc == 0 && i < group.size(); ++i) {
        if (!group[i]->spilled.empty())
            rc = ApplySpilled(*group[i]);
        if (rc == 0)
            rc = ApplyPages(*group[i]);
    }
    if (rc) {
        // The group is in the log, so it is committed; the files are brought up to it by a
        // replay when the next lock is taken (this process refuses other work until then).
        FileManager::ClearError();
        if (applying)
            ReleaseApply(&internal);
        lk.lock();
        m_broken = true;
        finish(0, "the commit is safe in the log but the table files could not be written: " + m_dataDir);
        return;
    }
    MaybeCrash(3);
    for (const CommitTicket& c : group) {
        for (const SpilledPage& p : c->spilled)
            m_cache.Drop(p.file->number, p.page);
        for (const auto* pages : {&c->pages, &c->written})
            for (const PendingCommit::PageWrite& w : *pages)
                m_cache.Put(w.file->number, w.page, w.data);
        for (auto& h : c->headers)
            h.first->ApplyPendingHeader(h.second, c->number);
    }
    TransactionLog::Control control = m_seen;
    control.state = 0;
    control.end = group.back()->end;
    control.counter = m_seen.counter + group.size();
    for (const CommitTicket& c : group)
        if (c->schemaChanged)
            ++control.schemaCounter;
    m_log.WriteControl(control);
    {
        std::lock_guard<std::mutex> overlay(m_overlayLock);
        for (const CommitTicket& c : group)
            for (const auto* pages : {&c->pages, &c->written})
                for (const PendingCommit::PageWrite& w : *pages) {
                    auto it = m_overlay.find((uint64_t(w.file->number) << 32) | w.page);
                    if (it != m_overlay.end() && it->second.commit == c->number)
                        m_overlay.erase(it);
                }
        m_overlayCount.store(m_overlay.size(), std::memory_order_release);
    }
    lk.lock();
    m_seen = control;
    Publish();
    finish(0, std::string());
    lk.unlock();
    ReleaseApply(&internal);
    lk.lock();
}

int StoreFolder::Drain()
{
    CommitTicket last;
    {
        std::lock_guard<CheckedMutex> lk(m_lock);
        if (m_pending.empty())
            return 0;
        last = m_pending.back();
    }
    return AwaitCommit(last);
}

int StoreFolder::Checkpoint(Transaction* tx)
{
    (void)tx;
    std::set<StoreFile*> files;
    uint64_t validEnd = 0;
    int rc = m_log.Scan(
        TransactionLog::RecordStart,
        [&](const std::vector<TransactionLog::Write>& writes) {
            for (const TransactionLog::Write& w : writes)
                files.insert(GetFile(w.file, w.recordSize));
            return 0;
        },
        validEnd);
    if (rc)
        return Fail(rc, "cannot read the transaction log of " + m_dataDir);
    // The header first, then the control block of the new generation (see Replay).
    if ((rc = ForceFilesAndRenewLog(files)) != 0)
        return rc;
    std::lock_guard<CheckedMutex> lk(m_lock);
    assert(m_fileWrite && m_pending.empty());
    TransactionLog::Control c = m_seen;
    c.end = TransactionLog::RecordStart;
    c.generation = m_log.Generation();
    m_log.WriteControl(c);
    m_seen = c;
    Publish();
    return 0;
}

int StoreFolder::ForceFilesAndRenewLog(const std::set<StoreFile*>& files)
{
    int rc = 0;
    std::set<std::string> dirs;
    for (StoreFile* f : files) {
        if ((rc = f->Sync()) != 0)
            return Fail(rc, "cannot flush " + f->path);
        dirs.insert(ParentOf(f->path));
    }
    for (const std::string& d : dirs)
        PlatformFile::SyncDirectory(d);
    if ((rc = m_log.Reset()) != 0)
        return Fail(FileManagerError::LogFailed, "cannot renew the transaction log of " + m_dataDir);
    return 0;
}

int StoreFolder::DiscardFile(Transaction* tx, StoreFile* file)
{
    // A checkpoint begins a new generation, which would take the records of a transaction that
    // spilled with it.
    if (FolderTx* f = tx ? tx->Find(this) : nullptr; f && f->spillWrites)
        return Fail(FileManagerError::NotAllowed,
                    "an index of " + file->path + " cannot be rebuilt inside this long transaction");
    int rc = Drain();
    if (rc == 0)
        rc = Checkpoint(tx);
    if (rc)
        return rc;
    file->CloseHandle();
    int r = PlatformFile::Remove(file->path);
    m_cache.DropFile(file->number);
    file->InvalidateHeader();
    return r > 1 ? Fail(r, "cannot remove " + file->path) : 0;
}

int StoreFolder::CheckpointNow()
{
    Transaction internal;
    int rc = AcquireWrite(&internal);
    if (rc)
        return rc;
    rc = Drain();
    if (rc == 0)
        rc = Checkpoint(&internal);
    ReleaseWrite(&internal);
    return rc;
}

int StoreFolder::DropFilesAndBuffers()
{
    Transaction internal;
    int rc = AcquireWrite(&internal);
    if (rc)
        return rc;
    rc = Drain();
    if (rc == 0)
        rc = AcquireApply(&internal);
    if (rc == 0) {
        rc = Checkpoint(&internal);
        InvalidateFiles(true);
        m_cache.Clear();
        TransactionLog::Control c = m_seen;
        ++c.fileEpoch;
        ++c.counter;
        ++c.schemaCounter;
        m_log.WriteControl(c);
        m_seen = c;
        Publish();
        ReleaseApply(&internal);
    }
    ReleaseWrite(&internal);
    return rc;
}
