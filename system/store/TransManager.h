#pragma once
// TransManager: the framework's transaction manager (DataBase::TM). Every program reaches
// the database through it, in one of three modes (DataBase::UseTransManager):
//   0  multi:   the data folder directly, shared with other processes on it
//   1  single:  the data folder directly (the same protocol; the database server uses it)
//   2  network: through the database server; the client side of its protocol implements
//               this interface (see DataBase::SetNetworkFactory)
// LocalTransManager implements modes 0 and 1.
//
// The interface has the roles that the database server hands on from its clients (record
// operations on registered files, transactions, table operations by primary key, selections)
// and the operations that the maintenance and backup tools use. The classes FileSet, Table,
// TableInfo and Select do all their work through it, so that they run unchanged in every mode.
//
// Record pointers: getrecord and getrecordex hand out a buffer whose first data byte the
// pointer addresses; the record's status byte lies just before it (bit 0: deleted). Every
// pointer handed out is given back exactly once with releaserecord. Results follow each
// operation's comment; failures also leave an error in the caller's error slot.
#include <cstdint>
#include <vector>

class Transaction;
class TableInfo;
class FileSet;
class Select;
class TBed;
class File;

class TransManager {
public:
    virtual ~TransManager() = default;

    // --- threads and sub-transactions
    virtual void ThreadStart() = 0;
    virtual void ThreadEnd() = 0;
    // kind 0 changing, 1 reading. Nested calls only count; the outermost end commits.
    virtual int beginsubtransaction(int kind) = 0;
    // 0 when the outermost sub-transaction committed (or the nesting just went down).
    virtual int endsubtransaction() = 0;
    // Ends a sub-transaction after a failure: the outermost one drops its work; a nested one
    // only counts down.
    virtual void abortsubtransaction() = 0;
    virtual int GetSubtransactionDepth() = 0;
    // The id of the open transaction that the thread's calls work in now (its current
    // transaction, else its open sub-transaction); 0 when each call would be a transaction of
    // its own. Ids are not reused within a process, so equal ids mean the same transaction.
    virtual int32_t GetWorkingTransactionId() = 0;

    // --- transactions as objects (the database server keeps one per client transaction)
    virtual Transaction* begintransaction(int kind) = 0;
    // Commits and deletes the transaction: 0 committed, otherwise an error code (nothing of
    // it stays). An aborted transaction ends with 0 and no change.
    virtual short endtransaction(Transaction* t) = 0;
    // Drops what the transaction changed and its locks; the object stays until endtransaction.
    virtual void aborttransaction(Transaction* t) = 0;
    // The transaction that the calling thread's next operations belong to (null: none).
    virtual void makecurrent(Transaction* t) = 0;
    virtual void settransreadonly(Transaction* t) = 0;
    // Nonzero when t is read-only and a committer waits for it to end (the wait flag).
    virtual int checkreadonly(Transaction* t) = 0;
    // Ends any wait of the transaction with that id (its lock request fails).
    virtual void releasewaiting(int32_t id) = 0;
    // The two clean-ups of a client that goes: first abort, then end and delete.
    virtual void cleanupabort(Transaction* t) = 0;
    virtual void cleanupend(Transaction* t) = 0;
    // The id of the transaction that the one with this id waits for; 0 none, -1 a
    // transaction of another process.
    virtual int32_t GetWaitingTrans(int32_t id) = 0;

    // --- files and records
    // A number for one file of a table: kind 0 the table file, 1 the primary index, n + 1
    // the secondary index n. recordLength is the table's record length (0: take it from the
    // table's description). Returns the file number, or -1.
    virtual int32_t registerfile(int fileset, int32_t table, int version, int kind, int32_t recordLength) = 0;
    // The files of every table version of the file set (see FileSet): count entries of 14
    // bytes (i32 table, u8 version, u8 kind, i32 record length, i32 file number) into a new
    // buffer that the caller frees with delete[]. Returns the count, or -1.
    virtual int32_t registerallfilesfromfileset(int fileset, char** entries) = 0;
    virtual int32_t getrecnumber(int fileset, int32_t file) = 0;   // record count, -1
    virtual int32_t getnewrecord(int fileset, int32_t file) = 0;   // record number, -1
    // 0 locked (the writer lock of the file's folder is held by the current transaction),
    // otherwise a FileManagerError code: LockTimeout, Deadlock, Cancelled, OutOfRange (no such
    // record).
    virtual short lockrecord(int fileset, int32_t file, int32_t record) = 0;
    virtual char* getrecord(int fileset, int32_t file, int32_t record) = 0;
    // status: 0 a live record, 1 deleted, 2 a memo continuation record, 3 beyond the end.
    virtual char* getrecordex(int fileset, int32_t file, int32_t record, short* status) = 0;
    virtual int writechanged(char* record) = 0;   // 0 or an error code
    virtual int writemarked(char* record) = 0;    // deletes the record (free list); 0 or code
    virtual void releaserecord(char* record) = 0;
    virtual int32_t getreclen(int fileset, int32_t file) = 0;   // record length (data)
    // The record with its status byte into buffer (size bytes): the bytes copied, 0 when
    // there is no record.
    virtual int32_t backuprecord(int fileset, int32_t file, int32_t record, char* buffer, int32_t size) = 0;

    // --- table operations (the database server runs them for its clients)
    // 1 found (record and recno filled), 0 not found, -1 error.
    virtual int32_t readprim(TableInfo* info, const char* key, char* record, int32_t* recno) = 0;
    // Hints that the calling thread's open reading transaction is about to read these rows (by
    // primary key, as readprim takes them) or records (as getrecordex): a manager that pays a
    // round trip per call (the network's) asks for them all at once and answers the calls of
    // the same transaction from what it received, until the transaction changes anything or
    // ends. Outside a reading transaction, and for the local managers, nothing happens. What
    // the calls answer is the same either way.
    virtual void prefetchprim(TableInfo*, const std::vector<const char*>&) {}
    virtual void prefetchrecords(int, int32_t, const std::vector<int32_t>&) {}
    // Stores the record: a the record number it was read as (-1 new: by its primary key),
    // b 1 to delete the record a, c the positions of the memo fields whose descriptors the
    // record brings (bit n for the n-th memo field; the others keep what is stored), d 0.
    // Returns the record number, or -1.
    virtual int32_t savetable(TableInfo* info, char* record, int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    // 1 deleted, 0 not found, -1 error.
    virtual int32_t deltable(TableInfo* info, const char* key) = 0;
    // Locks the row with that key for the transaction (null: the current one). Nonzero when
    // locked; q: 0 locked, 1 no such row, FileManagerError::LockTimeout or
    // FileManagerError::Deadlock (their numbers travel on the wire).
    virtual int32_t lockprim(TableInfo* info, const char* key, short* q, Transaction* t) = 0;
    virtual Select* select(FileSet* fs, int32_t table, const TBed* condition, short a, short b, const int32_t* values,
                           short n) = 0;
    // The memo value of a field position of a record (as stored in its descriptor).
    virtual int readmemo(TableInfo* info, int position, const char* descriptor, char** data, int32_t* length) = 0;
    virtual int writememo(TableInfo* info, int position, const char* data, int32_t length, char* descriptor) = 0;

    // --- maintenance and backup
    virtual int deleteallbuffersandfiles() = 0;   // closes files, drops caches; 0
    virtual int lockallnetids() = 0;              // nonzero when nobody else uses the data
    virtual void releasenetids() = 0;
    virtual void tmcrit_enter() = 0;   // the critical section of the maintenance
    virtual void tmcrit_leave() = 0;
    // Mode: save (getmode), bulk (setmode(0, -1)), back (setmode(saved)); endbulk commits
    // what the bulk mode wrote and answers 1.
    virtual void getmode(short* a, short* b) = 0;
    virtual void setmode(short a, short b) = 0;
    virtual int endbulk() = 0;
    // Brings the files of the file set up to date for a direct read (backup): 0 or code.
    virtual int preparefileset(int fileset) = 0;
    // Opens a table for reading (backup in network mode): a file number, or -1.
    virtual int32_t opentable(int fileset, int32_t table, int version, int kind, int32_t recordLength) = 0;
    // Deletes the files of a table version (kind -1: all, else that kind).
    virtual int deletefiles(int fileset, int32_t table, int version, int kind) = 0;
    // Builds the indices of the table (version) anew from its table file: 1 done, 0 failed.
    virtual int rebuildindices(int fileset, int32_t table, int version) = 0;
    // Builds one index (0 primary, n the n-th secondary) anew from the table file: 1 done, 0
    // failed. The table file's index marker stays as it is.
    virtual int rebuildindex(int fileset, int32_t table, int version, int index) = 0;
    // A table's file for direct work (the maintenance tool): a handle (the file number), the
    // File on it (FileTM; null when the manager cannot give files, as over the network), and
    // the end of that use.
    virtual int32_t registertablefile(int fileset, int32_t table, int version, int kind) = 0;
    virtual File* fileofhandle(int32_t handle) = 0;
    virtual void releasehandle(int32_t handle) = 0;

    virtual int IsNetwork() const = 0;
    // The manager that serves the file set (another one only for a set attached through
    // another installation's database server, see RoutingTransManager).
    virtual TransManager* ForFileset(int) { return this; }
    // Loads every index of the table (version) from entries its caller gathered while writing
    // the table file as it now is, instead of reading the file again: entries[i] holds index
    // i's entries (the normalized key, then the record number as IndexTree encodes it), sorted
    // as IndexEntrySort sorts them. 1 done, 0 failed, -1 when this manager cannot (the caller
    // then rebuilds the indices from the file).
    virtual int loadindices(int, int32_t, int, const std::vector<std::vector<uint8_t>>&) { return -1; }
};
