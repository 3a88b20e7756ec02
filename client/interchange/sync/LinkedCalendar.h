#pragma once
// LinkedCalendar: a RemoteCalendar that attaches the other installation's calendar data (its
// file set 30) as a linked file set of this program's database (numbers 101 to 125, from the
// manager) and works on it with a calendar engine of its own. Kinds:
//   ServerCalendar (kind 0, "Tidora Database Server over TCP/IP"): connection string
//     "address:port", attached through the database server (DataBase::AddLinkedIpFileSet).
//   SharedFolderCalendar (kind 1, "Tidora using filesharing"): the folder of the database
//     files, ending in "\" (or ":"), attached directly (DataBase::AddLinkedFileSet).
// The connection pages of the partner wizard are Windows dialogs (ServerCalendarPage.h).
//
// Rules of this implementation:
//   - Login fails when the name and password are refused; no further login is tried. A login
//     whose records could not be read (the server gone) answers "Can't connect!".
//   - A save or delete there that the store could not carry out (no problem reported, the
//     connection lost or the commit unanswered) ends the run with "The object could not be
//     stored in the other Tidora."; refusals and changes meanwhile stay warnings.
//   - A scan hands out the stored objects of its hits: a recurring hit (positioned on an
//     occurrence) is loaded again by id; StartSearch reads those of all the scan's recurring
//     hits together, in the same moment as the search finds them (over the database server in
//     a few round trips instead of several per object). A single hit is the stored object as
//     the engine reads it (its row and parts, placed on nothing) and is handed out as it is.
//   - The database-server kind fetches the objects of the local scan in a batch
//     (CanGetObjects 1): the request pass notes the ids, GetObjects reads them together, and
//     GetObjectById hands each fetched object out once; an object the run saves or deletes
//     there is read anew when it is asked for again. The shared-folder kind reads each object
//     when it is asked for (its reads cost no round trip).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KalSearch.h"
#include "RemoteCalendar.h"

class FileSet;

// The data of source into target (objects of one KalObjectType), the target keeping its id,
// calendar list, external references and member assignment; the confirmation states and the
// import status are cleared. 0 when the kinds differ (nothing copied), else 1.
int SyncCopyObjectData(OmbraObject* target, const OmbraObject* source);

// What the connection pages of the two kinds make of their texts (the dialogs use these):
//   SplitServerConnection: field 6 of a database-server partner into the address (the text
//     before the first ":", at most 99 characters) and the port (the text after it, at most 10);
//     a text without a colon is all address, with the port "1970".
//   ServerConnectionString: address (at most 99), ":", port (at most 10).
//   CompleteShareFolder: the folder text (at most 299 characters) with a "\" appended unless
//     it is empty or ends in ":" or "\".
//   FolderOfPickedFile: a file's path cut before its last ":" or "\" (dropped); empty without.
void SplitServerConnection(const char* connection, std::string& address, std::string& port);
std::string ServerConnectionString(const std::string& address, const std::string& port);
std::string CompleteShareFolder(const std::string& folder);
std::string FolderOfPickedFile(const std::string& path);

class LinkedCalendar : public RemoteCalendar {
public:
    explicit LinkedCalendar(SyncPartnerManager* manager);
    ~LinkedCalendar() override;

    void Close() override;
    OmbraBenutzer* GetFirstBenutzer() override;
    String GetUniqueId() override;
    int CheckKalRights(int32_t kalId, int32_t options, String& warnings) override;
    String Login(const char* name, const char* password, int stored) override;
    String CreateObject(int kind, std::unique_ptr<OmbraObject>& object, String& warnings) override;
    String CopyObject(int kind, OmbraObject* target, const OmbraObject* source, int& ok, String& warnings) override;
    String DeleteObject(int kind, OmbraObject* stored, int& ok, String& warnings) override;
    String SaveObject(int kind, OmbraObject* stored, OmbraObject* neu, int& ok, String& warnings) override;
    String GetObjectById(int kind, int32_t id, std::unique_ptr<OmbraObject>& object,
                         const OmbraObject* localCounterpart, int& missing, String& warnings) override;
    String StartSearch(KalSearch& search, OmbraKalender* localEngine, long& count, String& warnings) override;
    String WeiterSuchen(std::unique_ptr<OmbraObject>& object, String& warnings, long& position) override;
    void EndSearch() override;
    int CanGetObjects() override { return 0; }
    int CanMultiOperation() override { return 0; }
    String AddObjectRequest(int kind, int32_t id) override;
    String ClearObjectRequests() override;
    String GetObjects() override;
    String MultiOperation(SyncOperationList&, String&) override { return ""; }

    OmbraKalender* GetEngine() const { return Engine.get(); }
    // Every Open attaches under this number (0: the manager's next number, as ever).
    void UseFileSetNumber(long number) { FixedNumber = number; }

protected:
    long NextNumber();
    long FixedNumber = 0;
    // Makes the engine on the set attached under the number; the error text when it fails.
    String StartEngine(long number);
    // Reads the objects of the ids (of the kinds, where known) together into the map by id; the
    // run's error text when the store fails.
    String ReadTogether(const std::vector<int32_t>& ids, const std::vector<int32_t>& kinds,
                        std::map<int32_t, std::unique_ptr<OmbraObject>>& into);

    FileSet* Set = nullptr;
    int SetNumber = 0;
    std::unique_ptr<OmbraKalender> Engine;
    String LocalUniqueId;
    String UniqueId;   // the other installation's, read when the connection opened
    KalSearch* Search = nullptr;
    int RightsWarned = 0;
    // The stored objects of the running scan's hits, by id (StartSearch).
    std::map<int32_t, std::unique_ptr<OmbraObject>> SearchStored;
    // The ids the request pass noted, and the objects GetObjects fetched, by id.
    std::vector<int32_t> Requested, RequestedKinds;
    std::map<int32_t, std::unique_ptr<OmbraObject>> Fetched;
};

class ServerCalendar : public LinkedCalendar {
public:
    using LinkedCalendar::LinkedCalendar;
    String GetKindName() override { return "Tidora Database Server over TCP/IP"; }
    int GetKind() override { return 0; }
    SyncWindowHandle CreatePage(SyncWindowHandle parent) override;
    String Open(const char* connection) override;
    int CanGetObjects() override { return 1; }
};

class SharedFolderCalendar : public LinkedCalendar {
public:
    using LinkedCalendar::LinkedCalendar;
    String GetKindName() override { return "Tidora using filesharing"; }
    int GetKind() override { return 1; }
    SyncWindowHandle CreatePage(SyncWindowHandle parent) override;
    String Open(const char* connection) override;
};
