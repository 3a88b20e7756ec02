#pragma once
// StoreAccess: pages, headers and records of table and index files as one transaction sees
// them: its own changed pages first, the committed pages otherwise. Every function takes the
// lock that the transaction needs for the file's folder on its first use (see Transaction).
// Results are 0 or a FileManagerError code, with the error slot set.
#include "PageCache.h"
#include "StoreFormat.h"

#include <cstdint>

class Transaction;
class StoreFile;
class StoreFolder;
struct FolderTx;
struct HeaderState;

namespace StoreAccess {

int Enter(Transaction* tx, StoreFolder* folder, bool write, FolderTx*& out);

int PageRead(Transaction* tx, StoreFile* f, uint32_t page, const uint8_t*& data, PagePtr& keep);
int PageWrite(Transaction* tx, StoreFile* f, uint32_t page, uint8_t*& data);
// As PageWrite, for a page that the caller writes over whole: its old content is not checked
// and the page comes zeroed.
int PageOverwrite(Transaction* tx, StoreFile* f, uint32_t page, uint8_t*& data);
int ReadBytes(Transaction* tx, StoreFile* f, uint64_t offset, size_t n, uint8_t* out);
int WriteBytes(Transaction* tx, StoreFile* f, uint64_t offset, size_t n, const uint8_t* in);

int Header(Transaction* tx, StoreFile* f, StoreFormat::FileHeader& out);
int HeaderForWrite(Transaction* tx, StoreFile* f, StoreFormat::FileHeader*& out);
// The changing transaction's state of a file's header (taken for writing, not marked changed),
// for the notes an index tree keeps beside it.
int WriterState(Transaction* tx, StoreFile* f, HeaderState*& out);
// The same when the transaction has one (it has changed or looked at the file's header for
// writing), otherwise null.
int FindWriterState(Transaction* tx, StoreFile* f, const HeaderState*& out);

// Table files: records of recordSize bytes, the status byte first.
int RecordCount(Transaction* tx, StoreFile* f, uint32_t& count);
int ReadRecord(Transaction* tx, StoreFile* f, uint32_t recno, uint8_t* buffer);
int WriteRecord(Transaction* tx, StoreFile* f, uint32_t recno, const uint8_t* buffer);
// A record for new data (a free one or a new one at the end): content (record size bytes,
// status byte first) or, without it, zeros with status 0.
int NewRecord(Transaction* tx, StoreFile* f, uint32_t& recno, const uint8_t* content = nullptr);
// Marks the record deleted and puts it on the free list.
int FreeRecord(Transaction* tx, StoreFile* f, uint32_t recno);

// Index files: pages of 4096 bytes, page 0 the header.
int AllocPage(Transaction* tx, StoreFile* f, uint32_t& page);
int FreePage(Transaction* tx, StoreFile* f, uint32_t page);

}   // namespace StoreAccess
