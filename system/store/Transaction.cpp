/*
 * Keeps what a transaction holds per folder and makes live transactions findable by id. The
 * constructor takes an id and enters the object in a process-wide registry, the destructor removes
 * it, and the static lookups search it, all under one lock. Get makes a folder's FolderTx on first
 * use, while Find only looks. NewChunk supplies the memory behind FolderTx::NewPage, in larger
 * portions as more pages are changed.
 */
#include "Transaction.h"

#include "BlockReserve.h"
#include "PlatformMemory.h"
#include "StoreFolder.h"

#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// Past this many page copies a transaction takes its page memory in blocks of BlockSize.
constexpr size_t PagesBeforeBlocks = 256;

struct BlockDeleter {
    void operator()(Page* pages) const { PlatformMemory::FreeBlock(pages); }
};

std::mutex g_registryLock;
std::unordered_map<int32_t, Transaction*> g_registry;
std::atomic<int32_t> g_nextId{1};
}   // namespace

Transaction::Transaction()
{
    id = g_nextId.fetch_add(1);
    // Past the largest int32_t the counter turns negative and numbering starts again at 1. An id
    // must be positive: WaitingFor answers 0 for an unknown id, and -1 in waitingFor means another
    // process.
    if (id <= 0) {
        g_nextId = 2;
        id = 1;
    }
    thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(g_registryLock);
    g_registry[id] = this;
}

Transaction::~Transaction()
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    g_registry.erase(id);
}

FolderTx* Transaction::Find(StoreFolder* folder)
{
    for (auto& f : m_folders)
        if (f->folder == folder)
            return f.get();
    return nullptr;
}

FolderTx& Transaction::Get(StoreFolder* folder)
{
    if (FolderTx* f = Find(folder))
        return *f;
    // Each FolderTx sits behind its own unique_ptr, so references returned earlier stay valid when
    // the vector grows.
    m_folders.push_back(std::make_unique<FolderTx>());
    m_folders.back()->folder = folder;
    return *m_folders.back();
}

bool Transaction::HasChanges() const
{
    for (const auto& f : m_folders)
        if (!f->pages.empty() || !f->headers.empty() || f->spillWrites)
            return true;
    return false;
}

Transaction* Transaction::FindById(int32_t id)
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    auto it = g_registry.find(id);
    return it == g_registry.end() ? nullptr : it->second;
}

int32_t Transaction::WaitingFor(int32_t id)
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    auto it = g_registry.find(id);
    // Read while the lock is held: the destructor needs the same lock, so the transaction cannot
    // go away in between.
    return it == g_registry.end() ? 0 : it->second->waitingFor.load();
}

void FolderTx::NewChunk()
{
    if (!chunk) {
        // Not value-initialised: a page copy is filled by its user.
        auto small = std::shared_ptr<SmallPageChunk>(new SmallPageChunk);
        chunkPages = small->pages;
        chunk = std::move(small);
        chunkSize = SmallPageChunk::Count;
        chunkZeroed = false;
    } else if (pages.size() < PagesBeforeBlocks) {
        auto big = std::shared_ptr<PageChunk>(new PageChunk);
        chunkPages = big->pages;
        chunk = std::move(big);
        chunkSize = PageChunk::Count;
        chunkZeroed = false;
    } else {
        void* block = BlockReserve::Take();
        // Thrown before a member changes, so the used-up chunk stays current and the next NewPage
        // tries again.
        if (!block)
            throw std::bad_alloc();
        chunkPages = static_cast<Page*>(block);
        chunk = std::shared_ptr<Page>(chunkPages, BlockDeleter());
        chunkSize = int(PlatformMemory::BlockSize / sizeof(Page));
        chunkZeroed = true;   // a block comes from the system, cleared
    }
    chunkUsed = 0;
}
