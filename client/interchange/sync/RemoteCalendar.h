#pragma once
// RemoteCalendar: the connection through which a synchronisation run reads and writes the
// calendar objects of another installation. The kinds: ServerCalendar (that installation's
// database server), SharedFolderCalendar (its database files in a folder), both built on
// LinkedCalendar (LinkedCalendar.h), and the internet kind over the worker's client interface.
//
// Conventions:
//   - kind is a KalObjectType (1 appointment .. 6 recurring event).
//   - A String result is an error text: empty on success; any other text ends the run.
//   - A warnings text (String&) receives whole lines, each ending in "\r\n"; warnings never
//     end the run.
//   - Objects handed out through an out-parameter belong to the caller; objects handed in stay
//     the caller's.
// The virtual operations are in slot order (the destructor first); all but the destructor are
// pure here.
#include <cstdint>
#include <memory>

#include "OmbraObject.h"
#include "String.h"

class KalSearch;
class OmbraBenutzer;
class OmbraKalender;
class SyncOperationList;
class SyncPartnerManager;

// A window handle of the kind's connection page (a HWND in the Windows build).
using SyncWindowHandle = void*;

class RemoteCalendar {
public:
    explicit RemoteCalendar(SyncPartnerManager* manager) : Manager(manager) {}
    RemoteCalendar(const RemoteCalendar&) = delete;
    RemoteCalendar& operator=(const RemoteCalendar&) = delete;

    // 0: closes the connection.
    virtual ~RemoteCalendar() = default;
    // 1: the kind's name in the partner wizard's connection list.
    virtual String GetKindName() = 0;
    // 2: 0 database server, 1 file share, 2 internet (field 3 of the partner row).
    virtual int GetKind() = 0;
    // 3: the kind's modeless connection page, a child of the wizard.
    virtual SyncWindowHandle CreatePage(SyncWindowHandle parent) = 0;
    // 4: ends the connection; nothing on a closed one.
    virtual void Close() = 0;
    // 5: the other installation's first calendar (the rest through GetNext); null while closed.
    virtual OmbraBenutzer* GetFirstBenutzer() = 0;
    // 6: the unique identity text of the other installation; empty while closed.
    virtual String GetUniqueId() = 0;
    // 7: 1 when the login may synchronise the kinds of the options with that calendar; 0 with
    //    the reason in the warnings.
    virtual int CheckKalRights(int32_t kalId, int32_t options, String& warnings) = 0;
    // 8: closes, then connects with the connection string (field 6 of the partner row).
    virtual String Open(const char* connection) = 0;
    // 9: logs in; stored 1 when the password is a stored password record.
    virtual String Login(const char* name, const char* password, int stored) = 0;
    // 10: a new empty object of the kind for the other side, with an empty calendar list.
    virtual String CreateObject(int kind, std::unique_ptr<OmbraObject>& object, String& warnings) = 0;
    // 11: the source's data into the target, which keeps its id, calendar list, external
    //     references and member assignment; ok 1 when copied.
    virtual String CopyObject(int kind, OmbraObject* target, const OmbraObject* source, int& ok, String& warnings) = 0;
    // 12: deletes the stored object on the other side; ok 0 when refused.
    virtual String DeleteObject(int kind, OmbraObject* stored, int& ok, String& warnings) = 0;
    // 13: stores neu over stored (a new object when stored is null); ok 0 when refused. neu
    //     receives the id and stamps that were stored.
    virtual String SaveObject(int kind, OmbraObject* stored, OmbraObject* neu, int& ok, String& warnings) = 0;
    // 14: the object of the id or null; missing 1 when it no longer exists (or is in no
    //     calendar), 0 when it exists, also when the login may not see it.
    virtual String GetObjectById(int kind, int32_t id, std::unique_ptr<OmbraObject>& object,
                                 const OmbraObject* localCounterpart, int& missing, String& warnings) = 0;
    // 15: starts the search on the other side; count is the number of objects it will visit.
    virtual String StartSearch(KalSearch& search, OmbraKalender* localEngine, long& count, String& warnings) = 0;
    // 16: the next object the login may see, null at the end.
    virtual String WeiterSuchen(std::unique_ptr<OmbraObject>& object, String& warnings, long& position) = 0;
    // 17: ends the running search.
    virtual void EndSearch() = 0;
    // 18: 1 when objects are requested ahead and fetched in a batch before GetObjectById.
    virtual int CanGetObjects() = 0;
    // 19: 1 when saves and deletes go through the run's operation list and MultiOperation.
    virtual int CanMultiOperation() = 0;
    // 20: notes an object for the next GetObjects.
    virtual String AddObjectRequest(int kind, int32_t id) = 0;
    // 21: forgets every request and fetched object.
    virtual String ClearObjectRequests() = 0;
    // 22: fetches every requested object.
    virtual String GetObjects() = 0;
    // 23: carries out the list's operations, marks each one done, and leaves the id the other
    //     side gave a new object in its entry's new copy.
    virtual String MultiOperation(SyncOperationList& list, String& warnings) = 0;

    SyncPartnerManager* Manager = nullptr;
    RemoteCalendar* Next = nullptr;
    RemoteCalendar* Previous = nullptr;
};
