#pragma once
// Transaction: the framework's transaction object, as DataBase::begintransaction hands it
// out and the transaction manager's operations take it. Its first 32 bits are its id.
//
// A transaction of kind 0 changes data, one of kind 1 only reads. What it changes stays in
// its own copies of the pages it wrote until it commits; a commit writes them to the log,
// forces the log to the disk and only then into the files, so a transaction that did not
// commit leaves no trace and one that did survives a crash.
//
// Locks, per data folder (see StoreFolder): a changing transaction holds the folder's
// writer lock from its first access to its end (one writer per folder across all threads
// and processes; readers go on meanwhile); a reading transaction holds the reader lock
// (shared) from its first access to its end, so that no commit lands between two of its
// reads.
#include "PageCache.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "StoreFormat.h"

class StoreFolder;
class StoreFile;

// Pages of a transaction come from chunks; a chunk lives as long as one of its pages (also in
// the cache after the commit).
struct PageChunk {
    static constexpr int Count = 16;
    Page pages[Count];
};
struct SmallPageChunk {
    static constexpr int Count = 4;
    Page pages[Count];
};

struct DirtyPage {
    StoreFile* file = nullptr;
    uint32_t page = 0;
    Page* data = nullptr;
    std::shared_ptr<void> owner;
    PagePtr original;   // the page as committed; null for a page that did not exist
    // The changed range, worked out once at commit.
    bool rangeKnown = false;
    bool changed = false;
    size_t first = 0, last = 0;
};

// A page that a long transaction wrote to the log ahead of its commit to keep its memory bounded
// (StoreFolder::Spill): its newest image lies in a write record of the log at dataAt.
struct SpilledPage {
    StoreFile* file = nullptr;
    uint32_t page = 0;
    uint64_t dataAt = 0;
};

struct HeaderState {
    StoreFormat::FileHeader header;
    bool dirty = false;
    // An index file's rightmost leaf as the transaction's last insert found it, 0 unknown
    // (IndexTree::Insert appends keys beyond its last entry there without a descent). Any
    // change of the header (a page taken or freed, a new root) forgets it.
    uint32_t rightmostLeaf = 0;
};

// What one transaction holds and has changed in one data folder.
struct FolderTx {
    StoreFolder* folder = nullptr;
    int holdsWrite = 0;
    int holdsRead = 0;
    int schemaChanged = 0;
    std::unordered_map<uint64_t, DirtyPage> pages;   // (file number << 32) | page
    std::map<StoreFile*, HeaderState> headers;

    // The transaction's own copy of a page, or null. The pages looked up last are kept in a
    // small direct-mapped table in front of the page table (an index insert or a record write
    // comes back to the same few pages many times); a copy stays in place until the
    // transaction ends.
    Page* FindPage(uint64_t key)
    {
        RecentPage& r = recent[RecentSlot(key)];
        if (r.key == key)
            return r.data;
        auto it = pages.find(key);
        if (it == pages.end())
            return nullptr;
        r = {key, it->second.data};
        return it->second.data;
    }
    void RememberPage(uint64_t key, Page* data) { recent[RecentSlot(key)] = {key, data}; }

    // Committed pages a reading transaction looked up last (the upper levels of a tree come back
    // on every lookup): under the reader lock no commit changes them, so they are taken from
    // here without the folder's cache and its lock.
    const PagePtr* FindRead(uint64_t key) const
    {
        const ReadSlot& r = read[ReadSlotOf(key)];
        return r.key == key ? &r.data : nullptr;
    }
    void RememberRead(uint64_t key, const PagePtr& data)
    {
        ReadSlot& r = read[ReadSlotOf(key)];
        r.key = key;
        r.data = data;
    }
    void ForgetReads()
    {
        for (ReadSlot& r : read)
            r = ReadSlot();
    }
    void ClearPages()
    {
        pages.clear();
        originals = 0;
        ForgetRecent();
        spilled.clear();
        spillWrites = 0;
        spillGrew = false;
    }
    void ForgetRecent()
    {
        for (RecentPage& r : recent)
            r = RecentPage();
    }
    // Memory the transaction holds in page copies and the committed pages they started from.
    size_t HeldBytes() const { return (pages.size() + originals) * sizeof(Page); }

    // Pages written to the log ahead of the commit (newest image per page) and where those
    // records lie: [spillStart, spillEnd), spillWrites write records, no commit record yet. The
    // commit appends its own records after them and counts them all; an abort invalidates the
    // first. None of them counts before the commit record is in the log.
    std::unordered_map<uint64_t, SpilledPage> spilled;
    uint64_t spillStart = 0, spillEnd = 0;
    uint32_t spillWrites = 0;
    bool spillGrew = false;   // the log file grew by spilled records: the commit's force flushes its size
    size_t originals = 0;     // pages of `pages` that hold an original of their own

    // A page for the transaction's own copy (contents not set; zero, when asked, tells whether
    // they are zeros already).
    // The first chunk is small (most transactions change a few pages), the next ones larger,
    // and a transaction that has changed many pages gets blocks of huge-page memory, which come
    // cleared from the system.
    Page* NewPage(std::shared_ptr<void>& owner, bool* zero = nullptr)
    {
        if (chunkUsed == chunkSize || !chunk)
            NewChunk();
        owner = chunk;
        if (zero)
            *zero = chunkZeroed;
        return &chunkPages[chunkUsed++];
    }
    std::shared_ptr<void> chunk;
    Page* chunkPages = nullptr;
    int chunkSize = 0;
    int chunkUsed = 0;
    bool chunkZeroed = false;          // the chunk's pages not handed out yet hold zeros
    std::vector<const void*> marked;   // tables whose index markers this transaction set
    // After a spill: the page memory goes once no copy of it is left.
    void DropChunk()
    {
        chunk.reset();
        chunkPages = nullptr;
        chunkSize = chunkUsed = 0;
    }

private:
    void NewChunk();

    struct RecentPage {
        uint64_t key = ~uint64_t(0);
        Page* data = nullptr;
    };
    static constexpr size_t RecentSlots = 64;
    static size_t RecentSlot(uint64_t key)
    {
        return (uint32_t(key) + uint32_t(key >> 32) * 0x9E3779B1u) & (RecentSlots - 1);
    }
    RecentPage recent[RecentSlots];
    struct ReadSlot {
        uint64_t key = ~uint64_t(0);
        PagePtr data;
    };
    static constexpr size_t ReadSlots = 32;
    static size_t ReadSlotOf(uint64_t key) { return (uint32_t(key) * 0x9E3779B1u + uint32_t(key >> 32)) >> 27; }
    ReadSlot read[ReadSlots];
};

class Transaction {
public:
    int32_t id = 0;   // first: the server reads the first 32 bits as the id

    enum Kind { Change = 0, Read = 1 };
    enum State { Open = 0, Aborted = 1, Ended = 2 };

    int kind = Change;
    int readonly = 0;
    int state = Open;
    std::atomic<std::thread::id> thread;   // the thread that works with it now (read by waiters)
    std::atomic<int32_t> waitingFor{0};    // id it waits for; -1 another process
    std::atomic<int> cancelled{0};
    std::atomic<int> othersWaiting{0};   // a committer waits for this reader
    void* user = nullptr;                // for a transaction manager's own bookkeeping

    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    FolderTx* Find(StoreFolder* folder);
    FolderTx& Get(StoreFolder* folder);
    std::vector<std::unique_ptr<FolderTx>>& Folders() { return m_folders; }
    bool HasChanges() const;

    // All live transactions of the process by id (for GetWaitingTrans and deadlock checks).
    static Transaction* FindById(int32_t id);
    static int32_t WaitingFor(int32_t id);

private:
    std::vector<std::unique_ptr<FolderTx>> m_folders;
};
