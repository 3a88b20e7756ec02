// MemoryImportEngine: the calendar engine of the import held in memory (see MemoryImportEngine.h).
#include "MemoryImportEngine.h"

#include <cstdio>
#include <cstring>

#include "KalImportVCal.h"
#include "KalObjectFactory.h"
#include "OmbraTermin.h"
#include "RecordingReader.h"

// Plays the calendar engine for an import, with maps and vectors as its store. Stored objects are
// copies the engine owns, and the lookups hand out fresh copies, so a caller's edits reach the
// store through Put, SaveObject or SaveObjectWithAll, which share Store. Objects of linked
// calendars lie apart in their own maps, and the public switches make single calls refuse or fail.
// The functions at the end run a reader over a file and turn its outcome and the store into text
// that can be compared.
MemoryImportEngine::MemoryImportEngine() : uniqueId("A1B2C3D4") {}

// Duplicate ids are not refused: GetCalendar then answers with the calendar added first, while
// GetCalendars gives both.
void MemoryImportEngine::AddCalendar(int32_t id, const char* serverName, int show)
{
    KalImportCalendar calendar;
    calendar.id = id;
    calendar.serverName = serverName;
    calendar.show = show;
    calendars.push_back(calendar);
}

// The entry is allocated on its own, so the returned reference stays good when more linked
// calendars are added and the vector moves its pointers.
MemoryImportEngine::LinkedCalendar& MemoryImportEngine::AddLinkedCalendar(int32_t id, const char* externalUniqueId,
                                                                          int32_t externalKalId)
{
    AddCalendar(id, "other-office");
    auto entry = std::make_unique<LinkedCalendar>();
    entry->calendarId = id;
    entry->externalUniqueId = externalUniqueId;
    entry->externalKalId = externalKalId;
    linked.push_back(std::move(entry));
    return *linked.back();
}

// Null means the id was not added with AddLinkedCalendar; the Connection methods turn that into an
// empty string, 0 or null.
MemoryImportEngine::LinkedCalendar* MemoryImportEngine::Linked(int32_t calendarId)
{
    for (auto& entry : linked)
        if (entry->calendarId == calendarId)
            return entry.get();
    return nullptr;
}

// A new id is also written into the caller's object. With nextId at 1001, the first object without
// an id becomes 1001 and the next 1002.
int32_t MemoryImportEngine::Store(OmbraObject& object)
{
    if (object.GetId() <= 0)
        object.SetId(nextId++, 0);
    // An object already held under this id is destroyed here, and with it any pointer Find gave
    // out for it.
    objects[object.GetId()] = object.GetCopy();
    return object.GetId();
}

// Store may write an id into its argument, so a const object goes in through a copy; the return
// value tells the caller the id.
int32_t MemoryImportEngine::Put(const OmbraObject& object)
{
    std::unique_ptr<OmbraObject> copy = object.GetCopy();
    return Store(*copy);
}

// The store keeps ownership; the pointer lasts until the object is stored again or deleted.
const OmbraObject* MemoryImportEngine::Find(int32_t id) const
{
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second.get();
}

// There are three outcomes: 0 when refused, 1 with stored untouched when it merely checks, and 1
// with stored set to 1 when the object was kept. The caller must set stored to 0 beforehand.
int MemoryImportEngine::SaveObjectWithAll(KalObjectType kind, OmbraObject& object, int& stored)
{
    if (refuseSaveWithAll) {
        log.push_back("refused " + std::to_string(int(kind)));
        return 0;
    }
    if (!saveWithAllStores)
        return 1;
    stored = 1;
    Store(object);
    // Logged after Store, so that a new object appears with the id it has just received.
    log.push_back("save " + std::to_string(object.GetId()));
    return 1;
}

// The deleted object wins when both are given. The answer is 1 even with failures, which are
// appended to the caller's list. Object 1001 deleted with distFrom "x" logs "dist 1001 deleted
// from x".
int MemoryImportEngine::DistObject(KalObjectType, const OmbraObject* deleted, const OmbraObject* changed,
                                   const char* distFrom, std::vector<KalDistFailure>& failures)
{
    const OmbraObject* object = deleted ? deleted : changed;
    std::string entry = "dist " + std::to_string(object ? object->GetId() : 0) + (deleted ? " deleted" : "");
    if (distFrom)
        entry += std::string(" from ") + distFrom;
    log.push_back(entry);
    failures.insert(failures.end(), distFailures.begin(), distFailures.end());
    return 1;
}

// The index counts from 0: with two addresses, 0 and 1 succeed and 2 answers 0, leaving address as
// it was.
int MemoryImportEngine::GetCalendarEMail(int32_t calendarId, int index, String& address)
{
    auto it = addresses.find(calendarId);
    if (it == addresses.end() || index < 0 || size_t(index) >= it->second.size())
        return 0;
    address = it->second[size_t(index)].c_str();
    return 1;
}

int MemoryImportEngine::GetCalendar(int32_t calendarId, KalImportCalendar& calendar)
{
    for (const KalImportCalendar& c : calendars) {
        if (c.id == calendarId) {
            calendar = c;
            return 1;
        }
    }
    return 0;
}

String MemoryImportEngine::ConnectionGetExternalUniqueId(int32_t calendarId)
{
    LinkedCalendar* entry = Linked(calendarId);
    return entry ? entry->externalUniqueId : String();
}

int32_t MemoryImportEngine::ConnectionGetExternalKalId(int32_t calendarId)
{
    LinkedCalendar* entry = Linked(calendarId);
    return entry ? entry->externalKalId : 0;
}

std::unique_ptr<OmbraObject> MemoryImportEngine::ConnectionGetExternalObject(int32_t objectId, int32_t calendarId,
                                                                             KalObjectType& kind)
{
    LinkedCalendar* entry = Linked(calendarId);
    if (!entry)
        return nullptr;
    auto it = entry->objects.find(objectId);
    if (it == entry->objects.end())
        return nullptr;
    std::unique_ptr<OmbraObject> copy = it->second->GetCopy();
    // The copy is given the local calendar along with its id; ConnectionSaveObject later finds the
    // linked calendar by asking the object for it.
    copy->SetId(objectId, calendarId);
    kind = copy->GetKalObjectType();
    return copy;
}

std::unique_ptr<OmbraObject> MemoryImportEngine::GetObjectById(int32_t objectId, KalObjectType& kind)
{
    auto it = objects.find(objectId);
    if (it == objects.end())
        return nullptr;
    kind = it->second->GetKalObjectType();
    return it->second->GetCopy();
}

// Objects are searched in id order, so the lowest id wins when several carry the same reference.
// An empty text finds nothing.
std::unique_ptr<OmbraObject> MemoryImportEngine::GetObjectByExtRef(const char* text, int32_t refKind,
                                                                   KalObjectType& kind)
{
    if (!text || !*text)
        return nullptr;
    for (const auto& [id, object] : objects) {
        OmbraObject::ExternalRef ref;
        // Whatever the object's own search accepts, the text must also agree exactly, upper and
        // lower case included.
        if (object->GetExternalRef(text, refKind, ref) && std::strcmp(ref.Text, text) == 0) {
            kind = object->GetKalObjectType();
            return object->GetCopy();
        }
    }
    return nullptr;
}

// The new object is not stored yet and gets its id on the first save. A defaultCalendar of 0 or
// less leaves its calendar list alone.
std::unique_ptr<OmbraObject> MemoryImportEngine::CreateObject(KalObjectType kind)
{
    std::unique_ptr<OmbraObject> object = KalObjectFactory::Create(kind);
    if (object && defaultCalendar > 0)
        object->GetIdList().AddId(defaultCalendar);
    return object;
}

// Sets the given id at once, so a later save stores under it instead of drawing a new one; no
// default calendar is added.
std::unique_ptr<OmbraObject> MemoryImportEngine::RecreateObject(KalObjectType kind, int32_t objectId)
{
    std::unique_ptr<OmbraObject> object = KalObjectFactory::Create(kind);
    if (object)
        object->SetId(objectId, 0);
    return object;
}

// Adds to the caller's list without clearing it. Series are left out, and the cast drops the other
// kinds, since one map holds them all.
void MemoryImportEngine::GetTermine(XDatum date, std::vector<std::unique_ptr<OmbraObject>>& appointments)
{
    for (const auto& [id, object] : objects) {
        const OmbraTermin* appointment = dynamic_cast<const OmbraTermin*>(object.get());
        if (appointment && !object->IsWiederkehrend() && appointment->GetDatum() == date)
            appointments.push_back(object->GetCopy());
    }
}

int MemoryImportEngine::SaveObject(KalObjectType, OmbraObject& object)
{
    if (failSave) {
        log.push_back("save failed");
        return 0;
    }
    Store(object);
    log.push_back("save " + std::to_string(object.GetId()));
    return 1;
}

int MemoryImportEngine::DeleteObject(KalObjectType, OmbraObject& object)
{
    // Logged before the erase, so an attempt on an unknown id shows in the log too, though it
    // answers 0.
    log.push_back("delete " + std::to_string(object.GetId()));
    return objects.erase(object.GetId()) ? 1 : 0;
}

// A null object means deletion of oldCopy. The call is logged before the calendar is looked up, so
// one for an unknown calendar leaves a trace as well.
int MemoryImportEngine::ConnectionSaveObject(KalObjectType, const OmbraObject* oldCopy, OmbraObject* object)
{
    const OmbraObject* any = object ? object : oldCopy;
    int32_t calendarId = any ? any->GetLinkedKalId() : 0;
    LinkedCalendar* entry = Linked(calendarId);
    log.push_back(std::string("connection ") + (object ? "save " : "delete ") + std::to_string(any ? any->GetId() : 0) +
                  " in " + std::to_string(calendarId));
    if (!entry)
        return 0;
    // With another saveResult the linked objects stay as they were, as if the other side had
    // refused.
    if (entry->saveResult == 1) {
        if (object)
            entry->objects[object->GetId()] = object->GetCopy();
        else if (oldCopy)
            entry->objects.erase(oldCopy->GetId());
    }
    return entry->saveResult;
}

String MemoryImportEngine::GetConnectionErrorString(int32_t calendarId)
{
    LinkedCalendar* entry = Linked(calendarId);
    return entry ? entry->errorText : String();
}

namespace {

// Gives "2024-05-03" for 3 May 2024 and "-" for an invalid date.
std::string DateText(const XDatum& d)
{
    if (!d.IsValid())
        return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.GetYear(), d.GetMonth(), d.GetDay());
    return buffer;
}

std::string TimeText(const XTime& t)
{
    if (!t.IsValid())
        return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.GetHour(), t.GetMinute(), t.GetSecond());
    return buffer;
}

}   // namespace

std::string DescribeStoredObject(int32_t id, const OmbraObject& o)
{
    std::string s = "stored " + std::to_string(id) + ": " + DescribeObject(o);
    s += "  calendars:";
    const OmbraBenIdList& list = o.GetIdList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const OmbraBenIdList::Entry& e = list.GetEntry(i);
        s += " " + std::to_string(e.id) + " (ask " + std::to_string(e.ask) + ")";
    }
    s += "\n";
    const OmbraErinnerung& r = o.GetErinnerung();
    if (r.GetValid()) {
        char buffer[200];
        // The temporary strings behind c_str() live until this call ends, so they must be built
        // inside it.
        std::snprintf(buffer, sizeof buffer, "  reminder: %s, %d of unit %d, due %s %s\n",
                      r.GetTyp() ? "fixed" : "relative", r.GetParam(), r.GetMode(), DateText(r.GetDatum()).c_str(),
                      TimeText(r.GetZeit()).c_str());
        s += buffer;
    }
    s += "  revision: sequence " + std::to_string(o.GetSeqNoChange()) + ", modified " +
         DateText(o.GetLastModifiedDate()) + " " + TimeText(o.GetLastModifiedTime()) + ", imported " +
         std::to_string(o.GetStatusImport()) + "\n";
    OmbraObject::ExternalRef ref;
    // The references are numbered from 0, and the first index without one ends the loop.
    for (int i = 0; o.GetExternalRef(i, ref); ++i)
        s += "  reference: kind " + std::to_string(ref.Kind) + " " + ref.Text + ", sequence " +
             std::to_string(ref.SeqNo) + ", " + DateText(ref.Datum) + " " + TimeText(ref.Zeit) + "\n";
    return s;
}

// The map is ordered by id, so equal stores give equal text whatever the order of saving.
std::string DescribeStore(const MemoryImportEngine& engine)
{
    std::string s;
    for (const auto& [id, object] : engine.objects)
        s += DescribeStoredObject(id, *object);
    return s;
}

std::string ImportIntoStore(KalImportEngine& engine, const char* path, const StoreImportOptions& options, bool* failed)
{
    KalImportVCal reader(&engine, options.importKal);
    reader.deleteMode = options.deleteMode;
    reader.askAlways = options.askAlways;
    reader.askOnOverlap = options.askOnOverlap;
    if (options.readAheadAlways)
        reader.readAheadMinBytes = 1;
    String result = reader.ImportFile(path);
    // The reader reports success as an empty result, so any text counts as an error.
    if (failed)
        *failed = result.Length() != 0;
    std::string s = std::string("result: ") + (result.Length() ? result.GetS() : "ok") + "\n";
    if (reader.warnings.Length()) {
        s += "warnings:\n";
        std::string w = reader.warnings.GetS();
        size_t pos = 0;
        // Splits at CR LF: "a\r\nb" gives two indented lines, and a text that ends in CR LF gives
        // one more line holding just the indent.
        for (;;) {
            size_t crlf = w.find("\r\n", pos);
            s += "  " + w.substr(pos, crlf == std::string::npos ? std::string::npos : crlf - pos) + "\n";
            if (crlf == std::string::npos)
                break;
            pos = crlf + 2;
        }
    }
    return s;
}
