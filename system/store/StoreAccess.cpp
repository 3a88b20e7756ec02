/*
 * Gives a transaction its view of a folder's pages and builds byte ranges, headers, records and
 * index pages on top of it. Enter comes first and settles the lock; a page is then sought among
 * the transaction's own copies, next among those spilled to the log, and last in the folder.
 * Changes gather in the FolderTx, pages beside their originals and headers in a separate map, and
 * are not written to the table or index files here. Functions that allocate or free take the
 * header for writing first, because its count bounds the valid numbers and its freeHead starts the
 * chain of reusable ones.
 */
#include "StoreAccess.h"

#include "FileManager.h"
#include "StoreFolder.h"
#include "ThreadSlot.h"
#include "Transaction.h"

#include <cstring>

using namespace StoreFormat;

namespace StoreAccess {

namespace {
int Fail(int code, const std::string& text)
{
    FileManager::SetError(code, text);
    return code;
}
constexpr uint8_t FreePageType = 0xFF;
}   // namespace

// Finds or creates the transaction's entry for the folder and takes the lock it lacks. A writer
// lock serves reads as well, and a transaction of kind Change takes it even for its first read.
// After a failed wait for the writer lock neither flag is set, so the next call tries again.
int Enter(Transaction* tx, StoreFolder* folder, bool write, FolderTx*& out)
{
    if (!tx || tx->state != Transaction::Open)
        return Fail(FileManagerError::NotAllowed, "the transaction is no longer open");
    FolderTx* f = tx->Find(folder);
    if (!f)
        f = &tx->Get(folder);
    out = f;
    if (f->holdsWrite)
        return 0;
    bool needWrite = write || tx->kind == Transaction::Change;
    if (needWrite) {
        if (tx->readonly)
            return Fail(FileManagerError::NotAllowed, "the transaction is read-only");
        if (f->holdsRead) {
            // A reading transaction that starts to change data gives up its reader lock before
            // it waits for the writer lock, so that it never blocks a committer it waits for.
            folder->ReleaseRead(tx);
            f->holdsRead = 0;
        }
        tx->thread = std::this_thread::get_id();
        f->ForgetReads();   // commits may land between the reader lock and the writer lock
        int rc = folder->AcquireWrite(tx);
        if (rc)
            return rc;
        f->holdsWrite = 1;
        return 0;
    }
    if (!f->holdsRead) {
        tx->thread = std::this_thread::get_id();
        int rc = folder->AcquireRead(tx);
        if (rc)
            return rc;
        f->holdsRead = 1;
    }
    return 0;
}

// A page the transaction wrote to the log ahead of its commit becomes its own copy again, read
// back from there; the image read back is its original, so that the commit writes only what
// changed since.
static int Reload(FolderTx* f, StoreFile* file, uint32_t page, uint64_t key, Page*& out)
{
    // Result 0 with a null out means that the page was not spilled, and the caller goes on to the
    // folder.
    out = nullptr;
    auto it = f->spilled.find(key);
    if (it == f->spilled.end())
        return 0;
    auto image = std::make_shared<Page>();
    int rc = file->folder->ReadSpilled(it->second, *image);
    if (rc)
        return rc;
    DirtyPage d;
    d.file = file;
    d.page = page;
    d.data = f->NewPage(d.owner);
    *d.data = *image;
    d.original = std::move(image);
    ++f->originals;
    out = d.data;
    // The entry in spilled stays where it is. Callers must therefore ask FindPage before Reload,
    // or the older image from the log would replace newer changes.
    f->RememberPage(key, d.data);
    f->pages.emplace(key, std::move(d));
    return 0;
}

// data points either into the transaction's own copy, with keep left untouched, or into a shared
// page that keep holds. The caller must hold on to keep for as long as it uses data.
int PageRead(Transaction* tx, StoreFile* file, uint32_t page, const uint8_t*& data, PagePtr& keep)
{
    FolderTx* f;
    int rc = Enter(tx, file->folder, false, f);
    if (rc)
        return rc;
    if (!f->pages.empty() || !f->spilled.empty()) {
        // The file number fills the upper 32 bits and the page the lower: file 3, page 5 gives
        // 0x0000000300000005. The same key serves pages, spilled and the remembered reads.
        const uint64_t key = (uint64_t(file->number) << 32) | page;
        if (Page* own = f->FindPage(key)) {
            data = own->data();
            return 0;
        }
        if (!f->spilled.empty()) {
            Page* own = nullptr;
            if ((rc = Reload(f, file, page, key, own)) != 0)
                return rc;
            if (own) {
                data = own->data();
                return 0;
            }
        }
    }
    if (f->holdsWrite) {
        rc = file->folder->ReadPageForWrite(file, page, keep);
    } else {
        const uint64_t key = (uint64_t(file->number) << 32) | page;
        // A reading transaction gets the same page image again on a repeated read, without going
        // back to the folder. Enter forgets these images when the transaction moves on to the
        // writer lock.
        if (const PagePtr* seen = f->FindRead(key)) {
            keep = *seen;
            data = keep->data();
            return 0;
        }
        if ((rc = file->folder->ReadPage(file, page, keep)) == 0)
            f->RememberRead(key, keep);
    }
    if (rc)
        return rc;
    data = keep->data();
    return 0;
}

static int PageWriteImpl(Transaction* tx, StoreFile* file, uint32_t page, uint8_t*& data, bool overwrite);

int PageWrite(Transaction* tx, StoreFile* file, uint32_t page, uint8_t*& data)
{
    return PageWriteImpl(tx, file, page, data, false);
}

int PageOverwrite(Transaction* tx, StoreFile* file, uint32_t page, uint8_t*& data)
{
    // The clearing also covers a page that the transaction had already changed: its own copy comes
    // back from the call with the earlier content still in it.
    int rc = PageWriteImpl(tx, file, page, data, true);
    if (rc == 0)
        std::memset(data, 0, PageSize);
    return rc;
}

static int PageWriteImpl(Transaction* tx, StoreFile* file, uint32_t page, uint8_t*& data, bool overwrite)
{
    FolderTx* f;
    int rc = Enter(tx, file->folder, true, f);
    if (rc)
        return rc;
    uint64_t key = (uint64_t(file->number) << 32) | page;
    if (Page* own = f->FindPage(key)) {
        data = own->data();
        return 0;
    }
    if (!f->spilled.empty()) {
        Page* own = nullptr;
        if ((rc = Reload(f, file, page, key, own)) != 0)
            return rc;
        if (own) {
            data = own->data();
            return 0;
        }
    }
    // This extent leaves out the header changes of this transaction. A page that AllocPage has
    // just added by raising its count therefore still lies beyond it and is treated as new.
    uint64_t extent = 0;
    if ((rc = file->WriterExtent(extent)) != 0)
        return rc;
    DirtyPage d;
    d.file = file;
    d.page = page;
    // The start of the page decides. With 4096-byte pages and an extent of 10000, page 2 starts at
    // 8192 and has an original to read, while page 3 starts at 12288 and begins as zeros.
    if (uint64_t(page) * PageSize < extent) {
        PagePtr original;
        rc = file->folder->ReadPageForWrite(file, page, original, overwrite);
        if (rc)
            return rc;
        d.data = f->NewPage(d.owner);
        if (!overwrite)
            *d.data = *original;
        d.original = std::move(original);
        ++f->originals;
    } else {
        // NewPage reports through zero whether the buffer is already cleared; otherwise it is
        // filled here, unless the caller overwrites it anyway.
        bool zero = false;
        d.data = f->NewPage(d.owner, &zero);
        if (!overwrite && !zero)
            d.data->fill(0);
    }
    data = d.data->data();
    f->RememberPage(key, d.data);
    f->pages.emplace(key, std::move(d));
    return 0;
}

// Splits the range at page borders: 10 bytes from offset 4090 are 6 from the end of page 0 and 4
// from the start of page 1. On an error, out may already be partly filled.
int ReadBytes(Transaction* tx, StoreFile* f, uint64_t offset, size_t n, uint8_t* out)
{
    while (n > 0) {
        uint32_t page = uint32_t(offset / PageSize);
        size_t at = size_t(offset % PageSize);
        size_t take = PageSize - at < n ? PageSize - at : n;
        const uint8_t* data;
        PagePtr keep;
        int rc = PageRead(tx, f, page, data, keep);
        if (rc)
            return rc;
        std::memcpy(out, data + at, take);
        out += take;
        offset += take;
        n -= take;
    }
    return 0;
}

// Splits the range as ReadBytes does. A failure on a later page leaves the earlier pages changed
// in the transaction.
int WriteBytes(Transaction* tx, StoreFile* f, uint64_t offset, size_t n, const uint8_t* in)
{
    while (n > 0) {
        uint32_t page = uint32_t(offset / PageSize);
        size_t at = size_t(offset % PageSize);
        size_t take = PageSize - at < n ? PageSize - at : n;
        uint8_t* data;
        int rc = PageWrite(tx, f, page, data);
        if (rc)
            return rc;
        std::memcpy(data + at, in, take);
        in += take;
        offset += take;
        n -= take;
    }
    return 0;
}

// The transaction's own header state wins. Without one, the holder of the writer lock sees the
// header of a pending commit if there is one, and a reader sees the committed header.
int Header(Transaction* tx, StoreFile* file, FileHeader& out)
{
    FolderTx* f;
    int rc = Enter(tx, file->folder, false, f);
    if (rc)
        return rc;
    if (!f->headers.empty()) {
        auto it = f->headers.find(file);
        if (it != f->headers.end()) {
            out = it->second.header;
            return 0;
        }
    }
    return f->holdsWrite ? file->WriterHeader(out) : file->CommittedHeader(out);
}

// The first call copies the writer's header into the transaction; later calls return that same
// state, so changes to it add up.
int WriterState(Transaction* tx, StoreFile* file, HeaderState*& out)
{
    FolderTx* f;
    int rc = Enter(tx, file->folder, true, f);
    if (rc)
        return rc;
    auto it = f->headers.find(file);
    if (it == f->headers.end()) {
        HeaderState st;
        if ((rc = file->WriterHeader(st.header)) != 0)
            return rc;
        it = f->headers.emplace(file, st).first;
    }
    out = &it->second;
    return 0;
}

int FindWriterState(Transaction* tx, StoreFile* file, const HeaderState*& out)
{
    out = nullptr;
    FolderTx* f;
    int rc = Enter(tx, file->folder, false, f);
    // A transaction without the writer lock has no header state to offer, so out stays null with
    // result 0.
    if (rc || !f->holdsWrite || f->headers.empty())
        return rc;
    auto it = f->headers.find(file);
    if (it != f->headers.end())
        out = &it->second;
    return 0;
}

int HeaderForWrite(Transaction* tx, StoreFile* file, FileHeader*& out)
{
    HeaderState* state;
    int rc = WriterState(tx, file, state);
    if (rc)
        return rc;
    // The header counts as changed from here on, even if the caller then fails. The note about the
    // rightmost leaf is dropped, because the caller may alter the page structure it relies on.
    state->dirty = true;
    state->rightmostLeaf = 0;
    out = &state->header;
    return 0;
}

int RecordCount(Transaction* tx, StoreFile* f, uint32_t& count)
{
    FileHeader h;
    int rc = Header(tx, f, h);
    if (rc)
        return rc;
    count = h.count;
    return 0;
}

int ReadRecord(Transaction* tx, StoreFile* f, uint32_t recno, uint8_t* buffer)
{
    FileHeader h;
    int rc = Header(tx, f, h);
    if (rc)
        return rc;
    if (recno >= h.count)
        return Fail(FileManagerError::OutOfRange, "record " + std::to_string(recno) + " beyond the end of " + f->path);
    // The multiplication is done in 64 bits so that large files do not wrap. With a header of 512
    // bytes and records of 100, record 3 starts at 512 + 3 * 100 = 812.
    return ReadBytes(tx, f, uint64_t(f->headerSize) + uint64_t(recno) * f->recordSize, f->recordSize, buffer);
}

int WriteRecord(Transaction* tx, StoreFile* f, uint32_t recno, const uint8_t* buffer)
{
    FileHeader h;
    int rc = Header(tx, f, h);
    if (rc)
        return rc;
    if (recno >= h.count)
        return Fail(FileManagerError::OutOfRange, "record " + std::to_string(recno) + " beyond the end of " + f->path);
    return WriteBytes(tx, f, uint64_t(f->headerSize) + uint64_t(recno) * f->recordSize, f->recordSize, buffer);
}

int NewRecord(Transaction* tx, StoreFile* f, uint32_t& recno, const uint8_t* content)
{
    FileHeader* h;
    int rc = HeaderForWrite(tx, f, h);
    if (rc)
        return rc;
    // One buffer per thread is reused between calls and sized anew for each file's records.
    static ThreadSlot<std::vector<uint8_t>> scratch;
    std::vector<uint8_t>& record = scratch.Get();
    record.assign(f->recordSize, 0);
    if (h->freeHead >= 0) {
        uint32_t r = uint32_t(h->freeHead);
        if (r >= h->count)
            return Fail(FileManagerError::Damaged, "broken free list in " + f->path);
        if ((rc = ReadBytes(tx, f, uint64_t(f->headerSize) + uint64_t(r) * f->recordSize, f->recordSize,
                            record.data())) != 0)
            return rc;
        int32_t next = int32_t(Get32(record.data() + 1));
        if (f->recordSize < 5 || record[0] != 1 || next < -1 || (next >= 0 && uint32_t(next) >= h->count))
            return Fail(FileManagerError::Damaged, "broken free list in " + f->path);
        h->freeHead = next;
        recno = r;
        // The buffer still holds the deleted record with its status 1 and link; without content,
        // these bytes are written as the new record and must be zero.
        std::memset(record.data(), 0, record.size());
    } else {
        // The limit keeps record numbers within a signed 32-bit value, as freeHead and the links
        // store them, with -1 as the end of the list.
        if (h->count >= 0x7FFFFFF0u)
            return Fail(FileManagerError::OutOfRange, "the table file is full: " + f->path);
        recno = h->count++;
    }
    ++h->live;
    return WriteBytes(tx, f, uint64_t(f->headerSize) + uint64_t(recno) * f->recordSize, f->recordSize,
                      content ? content : record.data());
}

// The list works as a stack: with freeHead 7, freeing record 3 stores 7 in record 3 and sets
// freeHead to 3. The next NewRecord returns 3 and puts 7 back.
int FreeRecord(Transaction* tx, StoreFile* f, uint32_t recno)
{
    FileHeader* h;
    int rc = HeaderForWrite(tx, f, h);
    if (rc)
        return rc;
    if (recno >= h->count)
        return Fail(FileManagerError::OutOfRange, "record " + std::to_string(recno) + " beyond the end of " + f->path);
    std::vector<uint8_t> record(f->recordSize, 0);
    record[0] = 1;
    // The link needs bytes 1 to 4. A shorter record is only marked deleted; it stays off the list
    // and its number is not handed out again.
    if (f->recordSize >= 5)
        Put32(record.data() + 1, uint32_t(h->freeHead));
    if ((rc = WriteBytes(tx, f, uint64_t(f->headerSize) + uint64_t(recno) * f->recordSize, f->recordSize,
                         record.data())) != 0)
        return rc;
    if (f->recordSize >= 5)
        h->freeHead = int32_t(recno);
    if (h->live > 0)
        --h->live;
    return 0;
}

int AllocPage(Transaction* tx, StoreFile* f, uint32_t& page)
{
    FileHeader* h;
    int rc = HeaderForWrite(tx, f, h);
    if (rc)
        return rc;
    // Page 0 is the header, so the first page handed out must be 1.
    if (h->count == 0)
        h->count = 1;
    uint8_t* data;
    if (h->freeHead > 0) {
        uint32_t p = uint32_t(h->freeHead);
        if (p >= h->count)
            return Fail(FileManagerError::Damaged, "broken page list in " + f->path);
        // PageWrite is used here and not PageOverwrite, because the link to the next free page
        // must be read from the old content before the page is cleared.
        if ((rc = PageWrite(tx, f, p, data)) != 0)
            return rc;
        int32_t next = int32_t(Get32(data + 4));
        if (data[0] != FreePageType || next < -1 || next == 0 || (next > 0 && uint32_t(next) >= h->count))
            return Fail(FileManagerError::Damaged, "broken page list in " + f->path);
        h->freeHead = next;
        page = p;
    } else {
        if (h->count >= 0x000FFFFFu)
            return Fail(FileManagerError::OutOfRange, "the index file is full: " + f->path);
        page = h->count++;
        // A new page comes cleared.
        return PageOverwrite(tx, f, page, data);
    }
    std::memset(data, 0, PageSize);
    return 0;
}

int FreePage(Transaction* tx, StoreFile* f, uint32_t page)
{
    FileHeader* h;
    int rc = HeaderForWrite(tx, f, h);
    if (rc)
        return rc;
    // Page 0 is refused, since freeing it would destroy the header and 0 cannot stand in the free
    // list.
    if (page == 0 || page >= h->count)
        return Fail(FileManagerError::OutOfRange, "page beyond the end of " + f->path);
    uint8_t* data;
    if ((rc = PageWrite(tx, f, page, data)) != 0)
        return rc;
    std::memset(data, 0, PageSize);
    data[0] = FreePageType;
    // A head of 0 or below means an empty list and is stored as -1, because AllocPage rejects a
    // link of 0 as damage.
    Put32(data + 4, uint32_t(h->freeHead <= 0 ? -1 : h->freeHead));
    h->freeHead = int32_t(page);
    return 0;
}

}   // namespace StoreAccess
