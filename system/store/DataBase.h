#pragma once
// DataBase: the framework's database as every program starts it (after FileManager and
// MemVerwalt). All members are static: one database per process; the object's life brackets
// the use (its destructor closes every file set and data folder).
//
// Start: set the transaction manager mode (UseTransManager: 0 multi, 1 single, 2 network),
// then InitTM. The data folder is FileManager's path of kind 0 (index files: kind 1).
// Threads: every thread other than the one that called InitTM calls ThreadStart before its
// first database call and ThreadEnd after its last (a thread that forgets is registered on its
// first call; ThreadEnd drops what a forgotten sub-transaction left open).
// Sub-transactions: beginsubtransaction (0 changing, 1 reading) and endsubtransaction bracket
// a group of calls; the outermost end commits. Calls outside any bracket are each a
// transaction of their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TransManager;
class LinkedTransManager;
class FileSet;
class Transaction;
struct HostLink;

class DataBase {
public:
    DataBase();
    ~DataBase();
    DataBase(const DataBase&) = delete;
    DataBase& operator=(const DataBase&) = delete;

    static TransManager* TM;
    static int UseTransManager;   // 0 multi, 1 single, 2 network
    static int DbServerPort;
    static int MaxFiles;   // kept; the data store opens what it needs
    static int MaxBuffers;
    static int MaxLocks;
    static int MaxConnections;
    static void SetDbServerIp(const char* address);
    static const char* GetDbServerIp();

    // The host's error callback: a line of text and SysVerwaltData.
    static void (*SysVerwaltCallBackFunc)(const char* text, void* data);
    static void* SysVerwaltData;

    // start 1 starts the transaction manager (0: nothing happens); quiet 1 for programs
    // without a user interface (no message pumping while the database waits). 0 or an error.
    static int InitTM(int start, int quiet);
    static int IsStarted();

    static FileSet* GetFileset(long number);
    // The mode of a file set (0 multi, 1 single); kept for the file set's description.
    static int EnterFSMode(long fileset, int mode);

    static void ThreadStart();
    static void ThreadEnd();
    // 0 or an error code.
    static int beginsubtransaction(int kind, int unused = 0);
    static int endsubtransaction(void* unused = nullptr, int unused2 = 0);

    static Transaction* begintransaction(int kind, int unused = 100, int unused2 = 0);
    static void aborttransaction(Transaction* t);
    static short endtransaction(Transaction* t);
    static long GetWaitingTrans(long id);

    // Converts a value between field types (see FieldTypes.h): 0 done, 1 done but cut or not
    // readable, -1 refused.
    static int ms_transform(short srcType, const void* src, long srcLen, short dstType, void* dst, long dstLen);

    // Repairs a table: the installed repair (the maintenance library's tmrepair) when there
    // is one, else the framework's own: the indices are rebuilt from the table file and
    // checked. 1 repaired, 0 failed.
    using RepairFunc = int (*)(TransManager* tm, long fileset, long table, short version, void* a, void* b);
    static void SetRepairFunc(RepairFunc f);
    static int repair(long fileset, long table, short info, void* a, void* b);

    // The database error handler (the maintenance library's tmsysverwalt), called by the
    // local transaction manager when an operation meets a damaged or foreign file (kind 1) or
    // cannot use the transaction log (kind 0). The description names the table; the handler's
    // result (0 repaired, 1 handled) does not change the failed operation's result: the caller
    // sees the error and may try again. Without a handler errors go only to the error slot.
#pragma pack(push, 1)
    struct FileDescription {
        uint8_t reserved;
        int32_t table;
        int16_t version;
        int16_t repair;   // the value DataBase::repair takes (the version)
        int16_t index;
    };
#pragma pack(pop)
    using ErrorHandler = short (*)(TransManager* tm, void* error, short kind, short number, uint8_t fileset,
                                   const FileDescription* file, short opened, short shouldBeExclusive,
                                   short isExclusive, short lockedRecords);
    static void SetErrorHandler(ErrorHandler handler);
    // The installed handler; else, when the program asked for the maintenance library's
    // (UseErrorLibrary), its tmsysverwalt, loaded by name on the first error (a library that
    // cannot be loaded leaves the error to the slot alone, and the slot's error is kept).
    static ErrorHandler GetErrorHandler();
    // 1: database errors go to the maintenance library's handler (dialogs, or the host's
    // callback and the program's end; see SysVerwaltCallBackFunc). Off by default. The old
    // setting.
    static int UseErrorLibrary(int on);

    // Another installation's database: in a directory (its file set remote), or through a
    // database server (needs the network client, see SetLinkedIpFactory). Nonzero on success.
    static int AddLinkedFileSet(long number, long remote, int mode, long a, long b, long c, const char* directory);
    static int AddLinkedIpFileSet(long number, long remote, const char* address, int port, long a, long b);
    static void RemovedLinkedFileSet(long number);

    // Seams for the network client (not part of this library): the transaction manager of
    // mode 2, and the manager of a file set reached through another database server (its
    // file set remote attached under the local number; null when the server cannot be
    // reached). A program that attaches such sets installs the linked factory before InitTM:
    // its manager then routes each file set's calls (RoutingTransManager.h).
    using NetworkFactory = std::function<std::unique_ptr<TransManager>(const char* address, int port)>;
    static void SetNetworkFactory(NetworkFactory f);
    using LinkedIpFactory =
        std::function<std::unique_ptr<LinkedTransManager>(long number, long remote, const char* address, int port)>;
    static void SetLinkedIpFactory(LinkedIpFactory f);

    // Script files and the interactive script console belong to the script engine, which
    // installs them here. Without it both answer -1.
    using ExecFileFunc = int (*)(const char* file, void* a, void* b, void* c, void* d, void* e);
    using ExecInteractiveFunc = int (*)();
    static void SetScriptHooks(ExecFileFunc file, ExecInteractiveFunc interactive);
    static int execfile(const char* file, void* a = nullptr, void* b = nullptr, void* c = nullptr, void* d = nullptr,
                        void* e = nullptr);
    static int execinteraktiv();

    // A library loaded by name carries its own copy of the framework (see MaintenanceLibrary.h);
    // AttachHost makes that copy work on its host program's database: TM, GetFileset, the
    // paths, the data store's step aside for direct file changes and the error callback are
    // then the host's. A link to this very copy (a library linked into the program) does
    // nothing. Errors cross through the link: PullHostError moves an error of the host's slot
    // into this copy's empty slot (after a call into the host failed), PushErrorToHost hands
    // this copy's error to the host's slot (before a library's export returns).
    static void AttachHost(const HostLink* link);
    static const HostLink* GetHost();
    static const void* Identity();
    static void PullHostError();
    static void PushErrorToHost();
    // The error callback of the program (the host's when attached).
    static void GetErrorCallback(void (**function)(const char*, void*), void** data);

    // Settings of the local data store.
    static void SetLockTimeout(int milliseconds);
    static void SetCacheSize(long bytes);
    // Page memory a changing transaction may hold; beyond it, its changed pages go to the
    // transaction log ahead of the commit (at least 256 KB; 64 MB unless set).
    static void SetTransactionMemory(long bytes);
};
