// LinkedCalendar, ServerCalendar, SharedFolderCalendar: see the header.
#include "LinkedCalendar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DataBase.h"
#include "FileManager.h"
#include "KalObjectLine.h"
#include "OmbraKalender.h"
#include "SyncPartnerManager.h"
#include "SyncRights.h"

namespace {
// Works on another installation's calendars by attaching its files as a linked file set and
// running a second calendar engine on it. Open attaches the set and StartEngine builds the engine;
// Login comes next, then single reads and saves, a batch of requested objects, or a search.
// Returned texts report a failed connection, login or store, while the outcome for one object
// travels through ok, missing and warnings. FileManager's error state is shared, so it is cleared
// just before calls whose failure must be told apart from a refusal. Close drops the engine, the
// set and the objects kept from reads.
const char InvalidUser[] = "Invalid user on remote Tidora!";
// A save or delete there that the store could not carry out (the connection to the server
// lost, a commit without answer): the run ends with it rather than taking it for a refusal.
const char StoreFailed[] = "The object could not be stored in the other Tidora.";
const char ReadFailed[] = "The object could not be read from the other Tidora.";

// The object kept under the id, taken out (each is handed out once); null when none is kept.
std::unique_ptr<OmbraObject> TakeKept(std::map<int32_t, std::unique_ptr<OmbraObject>>& kept, int32_t id)
{
    auto it = kept.find(id);
    if (it == kept.end())
        return nullptr;
    std::unique_ptr<OmbraObject> o = std::move(it->second);
    kept.erase(it);
    return o;
}
}   // namespace

LinkedCalendar::LinkedCalendar(SyncPartnerManager* manager) : RemoteCalendar(manager) {}

LinkedCalendar::~LinkedCalendar()
{
    // Named with its class because virtual dispatch no longer reaches a derived class here; it
    // also releases a set that is still attached.
    LinkedCalendar::Close();
}

void LinkedCalendar::Close()
{
    Search = nullptr;
    SearchStored.clear();
    Requested.clear();
    RequestedKinds.clear();
    Fetched.clear();
    UniqueId = String();
    // The engine was built on the set, so it has to end before the set is removed. Running Close
    // again is harmless, since Set is null by then.
    Engine.reset();
    if (Set)
        DataBase::RemovedLinkedFileSet(SetNumber);
    Set = nullptr;
    SetNumber = 0;
}

long LinkedCalendar::NextNumber()
{
    // A fixed number wins over the manager. Without either, the first linked number is used, so
    // two such connections open together would ask for the same one.
    if (FixedNumber)
        return FixedNumber;
    return Manager ? Manager->NextLinkedFileSet() : SyncPartnerManager::FirstLinkedFileSet;
}

String LinkedCalendar::StartEngine(long number)
{
    SetNumber = int(number);
    Set = DataBase::GetFileset(number);
    if (Set)
        Engine = std::make_unique<OmbraKalender>(Set);
    // The first test guards the second: Engine exists only when the set was found.
    if (!Set || !Engine->IsReady()) {
        Close();
        return "Can't connect!";
    }
    // The identity text of the other installation's database, read once per connection: the
    // run asks for it at every object.
    UniqueId = Engine->GetKalUniqueId();
    return "";
}

OmbraBenutzer* LinkedCalendar::GetFirstBenutzer()
{
    return Engine ? Engine->GetBenutzer() : nullptr;
}

String LinkedCalendar::GetUniqueId()
{
    return Engine ? UniqueId : String();
}

int LinkedCalendar::CheckKalRights(int32_t kalId, int32_t options, String& warnings)
{
    if (!Engine)
        return 0;
    OmbraBenutzer* cal = Engine->GetBenutzer(kalId);
    if (!cal)
        return 0;
    // Without a login the rights count as 0, so whatever the options require is reported as
    // missing.
    int32_t r = Engine->GetAktLogin() ? Engine->GetAktLogin()->GetKalRecht(kalId) : 0;
    const String missing = MissingSyncRights(r, options);
    if (missing.Length()) {
        AddMissingRightsWarning(warnings, cal->GetText(), missing);
        return 0;
    }
    if (cal->GetServerName().Length()) {
        warnings.Add("The following remote calendar is a external calendar and can't be synchronized: ");
        warnings.Add(cal->GetText());
        warnings.Add("\r\n");
        return 0;
    }
    return 1;
}

String LinkedCalendar::Login(const char* name, const char* password, int stored)
{
    if (!Engine)
        return InvalidUser;
    // An error left by an earlier call would otherwise turn a plain refusal into "Can't connect!"
    // below.
    FileManager::ClearError();
    if (stored)
        Engine->Login(name, password, 1);
    else
        Engine->Login(name, password);
    if (Engine->IsLoggedIn())
        return "";
    // A login whose records could not be read (the server gone) is no refused login.
    if (FileManager::HasError())
        return "Can't connect!";
    return InvalidUser;
}

String LinkedCalendar::CreateObject(int kind, std::unique_ptr<OmbraObject>& object, String&)
{
    object = Engine ? Engine->CreateObject(kind) : nullptr;
    // The new object starts in no calendar, so the caller has to enter the ones it belongs to. A
    // kind the engine can't make leaves object null, with no error text.
    if (object)
        object->GetIdList().ClearList();
    return "";
}

String LinkedCalendar::CopyObject(int, OmbraObject* target, const OmbraObject* source, int& ok, String&)
{
    ok = SyncCopyObjectData(target, source);
    return "";
}

int SyncCopyObjectData(OmbraObject* target, const OmbraObject* source)
{
    // CopyFrom overwrites the target's own identity too, so a copy is taken first and the kept
    // parts are put back from it. With target id 7 and source id 12, the result has the source's
    // data under id 7.
    std::unique_ptr<OmbraObject> keep = target->GetCopy();
    // The kind's own CopyFrom copies the base part and the kind's fields (and the recurrence).
    if (source->GetKalObjectType() != target->GetKalObjectType())
        return 0;
    switch (target->GetKalObjectType()) {
    case KalObjectTermin: static_cast<OmbraTermin*>(target)->CopyFrom(*static_cast<const OmbraTermin*>(source)); break;
    case KalObjectTerminW:
        static_cast<OmbraTerminW*>(target)->CopyFrom(*static_cast<const OmbraTerminW*>(source));
        break;
    case KalObjectAufgabe:
        static_cast<OmbraAufgabe*>(target)->CopyFrom(*static_cast<const OmbraAufgabe*>(source));
        break;
    case KalObjectAufgabeW:
        static_cast<OmbraAufgabeW*>(target)->CopyFrom(*static_cast<const OmbraAufgabeW*>(source));
        break;
    case KalObjectEreignis:
        static_cast<OmbraEreignis*>(target)->CopyFrom(*static_cast<const OmbraEreignis*>(source));
        break;
    case KalObjectEreignisW:
        static_cast<OmbraEreignisW*>(target)->CopyFrom(*static_cast<const OmbraEreignisW*>(source));
        break;
    default: return 0;
    }
    target->SetId(keep->GetId(), 0);
    target->GetIdList().CopyFrom(keep->GetIdList());
    // Drops the references that came from the source before the target's own are added again;
    // otherwise both sets would be mixed.
    target->ClearExtRef();
    OmbraObject::ExternalRef ref;
    for (int i = 0; keep->GetExternalRef(i, ref); ++i)
        target->AddExternalRef(ref);
    target->SetMnr(keep->GetMnr(), keep->GetFendral());
    target->ClearStatus();
    return 1;
}

String LinkedCalendar::DeleteObject(int kind, OmbraObject* stored, int& ok, String& warnings)
{
    // Having nothing to delete counts as success, so ok turns 0 only when the engine refuses or
    // fails.
    ok = 1;
    if (!Engine || !stored)
        return "";
    Fetched.erase(stored->GetId());
    std::vector<KalSaveProblem> problems;
    FileManager::ClearError();
    if (!Engine->SaveObjectWithAll(kind, stored, nullptr, 1, 1, 1, 1, problems))
        ok = 0;
    // Reported problems become warnings and the returned text stays empty. Only a failure without
    // problems but with a store error returns StoreFailed; a failure with neither shows in ok
    // alone.
    if (!problems.empty())
        AppendSyncSaveReport(warnings, *Engine, kind, stored, 1, problems, 0);
    else if (!ok && FileManager::HasError())
        return StoreFailed;
    return "";
}

String LinkedCalendar::ReadTogether(const std::vector<int32_t>& ids, const std::vector<int32_t>& kinds,
                                    std::map<int32_t, std::unique_ptr<OmbraObject>>& into)
{
    std::vector<std::unique_ptr<OmbraObject>> objects;
    FileManager::ClearError();
    // The caller must have checked Engine. A failed batch returns before anything is put into the
    // map, so no partial result is kept.
    if (Engine->GetObjectsById(ids, kinds, objects) != 0)
        return ReadFailed;
    // Results are matched to ids by position. An empty slot gets no map entry, so a later lookup
    // doesn't find that id and falls back to a single read.
    for (size_t i = 0; i < objects.size() && i < ids.size(); ++i)
        if (objects[i])
            into[ids[i]] = std::move(objects[i]);
    return "";
}

String LinkedCalendar::AddObjectRequest(int kind, int32_t id)
{
    // The two lists must grow together, because ReadTogether pairs them by index. Ids of 0 or
    // below name no stored object and are skipped.
    if (id > 0) {
        Requested.push_back(id);
        RequestedKinds.push_back(kind);
    }
    return "";
}

String LinkedCalendar::ClearObjectRequests()
{
    Requested.clear();
    RequestedKinds.clear();
    Fetched.clear();
    return "";
}

String LinkedCalendar::GetObjects()
{
    Fetched.clear();
    if (!Engine || Requested.empty())
        return "";
    String error = ReadTogether(Requested, RequestedKinds, Fetched);
    // On failure the requests stay noted, so another call would read the same ids again; they are
    // cleared only after success.
    if (error.Length())
        return error;
    Requested.clear();
    RequestedKinds.clear();
    return "";
}

String LinkedCalendar::SaveObject(int kind, OmbraObject* stored, OmbraObject* neu, int& ok, String& warnings)
{
    ok = 1;
    if (!Engine)
        return "";
    // What this run writes there is read anew when it is asked for again.
    if (stored)
        Fetched.erase(stored->GetId());
    if (neu)
        Fetched.erase(neu->GetId());
    // An object without an id or without calendars doesn't count as stored there. It is passed as
    // null and the flag after neu becomes 0, so neu is saved as a new object.
    if (stored && (stored->GetId() == 0 || stored->GetIdList().GetCount() == 0))
        stored = nullptr;
    std::vector<KalSaveProblem> problems;
    FileManager::ClearError();
    if (!Engine->SaveObjectWithAll(kind, stored, neu, stored ? 1 : 0, 1, 1, 1, problems))
        ok = 0;
    if (!problems.empty())
        AppendSyncSaveReport(warnings, *Engine, kind, neu, 0, problems, 0);
    else if (!ok && FileManager::HasError())
        return StoreFailed;
    return "";
}

String LinkedCalendar::GetObjectById(int kind, int32_t id, std::unique_ptr<OmbraObject>& object, const OmbraObject*,
                                     int& missing, String& warnings)
{
    object.reset();
    missing = 1;
    if (!Engine)
        return "";
    // The stored object of whatever kind it is now; a failure of the store ends the run and is
    // never taken for a deletion.
    std::unique_ptr<OmbraObject> o = TakeKept(Fetched, id);
    if (!o) {
        FileManager::ClearError();
        o = Engine->GetObjectById(id);
        if (!o && FileManager::HasError())
            return ReadFailed;
    }
    // Here missing stays 1: an object that is in no calendar any more is treated like one that is
    // gone.
    if (!o || o->GetIdList().GetCount() == 0)
        return "";
    // From here on the object exists. If it may not be seen, the caller gets missing 0 with a null
    // object and a warning, which keeps a lack of rights apart from a deletion.
    missing = 0;
    if (Engine->CanSeeObject(o.get())) {
        object = std::move(o);
        return "";
    }
    warnings.Add("Not enough user-rights for the external object which stands for the following local object (the "
                 "synchronisation won't take place):");
    warnings.Add("\n ");
    warnings.Add(ObjectLine(kind, o.get(), 0));
    warnings.Add("\n ");
    warnings.Add(ObjectLine(kind, o.get(), 1));
    warnings.Add("\r\n");
    return "";
}

String LinkedCalendar::StartSearch(KalSearch& search, OmbraKalender* localEngine, long& count, String&)
{
    count = 0;
    if (!Engine)
        return "";
    Engine->StartSearch(search);
    count = Engine->GetMaxSearchCount(search);
    LocalUniqueId = localEngine ? localEngine->GetKalUniqueId() : String();
    // Only the address is kept, so the caller's search must live until EndSearch or Close.
    Search = &search;
    RightsWarned = 0;
    // The stored objects of the visible recurring hits, read together now.
    SearchStored.clear();
    std::vector<int32_t> ids, kinds;
    // The engine's StartSearch has to run first, since Pending holds its hits. Hits that are not
    // recurring need no second read and are left out: of three visible hits with one recurring,
    // one id is read.
    for (const std::unique_ptr<OmbraObject>& hit : search.Pending)
        if (hit && hit->IsWiederkehrend() && Engine->CanSeeObject(hit.get())) {
            ids.push_back(hit->GetId());
            kinds.push_back(hit->GetKalObjectType());
        }
    return ids.empty() ? String() : ReadTogether(ids, kinds, SearchStored);
}

String LinkedCalendar::WeiterSuchen(std::unique_ptr<OmbraObject>& object, String& warnings, long&)
{
    object.reset();
    if (!Engine || !Search)
        return "";
    // Passes over hits that can't be handed out until one can, so a null object means the search
    // is at its end and not that one hit was skipped.
    for (;;) {
        std::unique_ptr<OmbraObject> hit = Engine->WeiterSuchen(*Search);
        if (!hit)
            return "";
        if (Engine->CanSeeObject(hit.get())) {
            // A single object's hit is the stored object (the search reads its row and parts
            // and places it on nothing).
            if (!hit->IsWiederkehrend()) {
                if (hit->GetIdList().GetCount() == 0)
                    continue;
                object = std::move(hit);
                return "";
            }
            // The stored object, not the occurrence the search positioned.
            if (std::unique_ptr<OmbraObject> known = TakeKept(SearchStored, hit->GetId());
                known && known->GetKalObjectType() == hit->GetKalObjectType()) {
                if (known->GetIdList().GetCount() == 0)
                    continue;
                object = std::move(known);
                return "";
            }
            std::unique_ptr<OmbraObject> stored = SyncPartnerManager::NewObjectOfKind(hit->GetKalObjectType());
            // Load answers 0 on success. An object that has since gone, or lost its last calendar,
            // is passed over without a warning.
            if (stored && stored->Load(Set, hit->GetId()) == 0 && stored->GetIdList().GetCount() > 0) {
                object = std::move(stored);
                return "";
            }
            continue;
        }
        // Hits the login may not see are skipped, and the warning is given once per scan, because
        // StartSearch resets the flag.
        if (!RightsWarned) {
            warnings.Add("Not for all objects in the external calendar sufficied user rights exist to correctly "
                         "synchronize all objects.\r\n");
            RightsWarned = 1;
        }
    }
}

void LinkedCalendar::EndSearch()
{
    SearchStored.clear();
    if (Engine && Search) {
        // Starting the search again with Ende set is how the engine is told to finish it. The flag
        // is then reset in the caller's object.
        Search->Ende = 1;
        Engine->StartSearch(*Search);
        Search->Ende = 0;
    }
    Search = nullptr;
}

String ServerCalendar::Open(const char* connection)
{
    const char* colon = connection ? std::strchr(connection, ':') : nullptr;
    // Tested before Close, so a text without a colon leaves an existing connection open.
    if (!colon)
        return "Can't connect!";
    Close();
    long number = NextNumber();
    std::string address(connection, size_t(colon - connection));
    // Reads the leading digits only: "host:1970" gives 1970, and "host:" gives 0.
    int port = std::atoi(colon + 1);
    if (!DataBase::AddLinkedIpFileSet(number, 30, address.c_str(), port, 100, 10))
        return "Can't connect!";
    return StartEngine(number);
}

String SharedFolderCalendar::Open(const char* connection)
{
    Close();
    long number = NextNumber();
    if (!connection || !DataBase::AddLinkedFileSet(number, 30, 0, 50, 1000, 300, connection))
        return "Couldn't find the Tidora database-files in the specified directory!";
    String error = StartEngine(number);
    // Whatever StartEngine reports, the user gets the message about the folder.
    return error.Length() ? String("Couldn't find the Tidora database-files in the specified directory!") : error;
}

void SplitServerConnection(const char* connection, std::string& address, std::string& port)
{
    std::string text = connection ? connection : "";
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        address = text.substr(0, 99);
        port = "1970";
        return;
    }
    // Only the first colon separates: "srv:2000:x" gives the address "srv" and the port "2000:x".
    address = text.substr(0, std::min<size_t>(colon, 99));
    port = text.substr(colon + 1, 10);
}

std::string ServerConnectionString(const std::string& address, const std::string& port)
{
    return address.substr(0, 99) + ":" + port.substr(0, 10);
}

std::string CompleteShareFolder(const std::string& folder)
{
    // One character is left for the separator, so the result has at most 300. "C:\data" becomes
    // "C:\data\", while "D:" stays as it is.
    std::string text = folder.substr(0, 299);
    if (!text.empty() && text.back() != ':' && text.back() != '\\')
        text += '\\';
    return text;
}

std::string FolderOfPickedFile(const std::string& path)
{
    // Finds the last of either character: "C:\data\a.dat" gives "C:\data", to which
    // CompleteShareFolder adds the separator again.
    size_t cut = path.find_last_of(":\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}
