/*
 * Lets a synchronisation run work against objects held in a map by id and against prepared
 * answers, and leaves what happened readable in public fields. Saves, single or in a list, go
 * through Store, which keeps its own copy; lookups and searches hand out copies too, so a run
 * alters the map only by a write. A search gathers ids in StartSearch and then yields objects one
 * by one through WeiterSuchen. Tests fill the map with Put, edit it with Change, and set fields
 * such as DieAtWrite or ConflictAnswer before the run.
 */
#pragma once
// The synchronisation tests' helpers: a RemoteCalendar in memory (FakeRemote) that stores
// objects as they are handed to it, can collect operations in batches, and can end a run at a
// chosen save as a killed program would; a scripted SyncUserInterface; object text helpers.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KalSearch.h"
#include "LinkedCalendar.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "SyncPartnerManager.h"

// A null pointer, or an object of some other type, fails all three casts and gives an empty text.
inline String TextOf(const OmbraObject* o)
{
    if (auto t = dynamic_cast<const OmbraTermin*>(o))
        return t->GetText();
    if (auto e = dynamic_cast<const OmbraEreignis*>(o))
        return e->GetText();
    if (auto a = dynamic_cast<const OmbraAufgabe*>(o))
        return a->GetText();
    return "";
}

inline void SetTextOf(OmbraObject* o, const char* text)
{
    if (auto t = dynamic_cast<OmbraTermin*>(o))
        t->SetText(text);
    else if (auto e = dynamic_cast<OmbraEreignis*>(o))
        e->SetText(text);
    else if (auto a = dynamic_cast<OmbraAufgabe*>(o))
        a->SetText(text);
}

// Kinds up to 2 give 0, 3 and 4 give 2, and 5 upwards gives 1, so the result does not rise with
// the kind. StartSearch compares it with search.What.
inline int FamilyOf(int kind)
{
    return kind <= 2 ? 0 : kind <= 4 ? 2 : 1;   // KalSearch::What
}

// Writes counts over the object's whole life, and a write is carried out before DieAtWrite is
// compared, so the object that meets the limit is already stored or erased. The comparison is for
// equality: with DieAtWrite 2 the second write returns "killed", while a later third one would go
// through.
class FakeRemote : public RemoteCalendar {
public:
    explicit FakeRemote(const char* uniqueId, int batch = 0) : RemoteCalendar(nullptr), Unique(uniqueId), Batch(batch)
    {
    }

    String GetKindName() override { return "fake"; }
    int GetKind() override { return 7; }
    SyncWindowHandle CreatePage(SyncWindowHandle) override { return nullptr; }
    void Close() override {}
    OmbraBenutzer* GetFirstBenutzer() override { return nullptr; }
    String GetUniqueId() override { return Unique.c_str(); }
    int CheckKalRights(int32_t, int32_t, String&) override { return 1; }
    String Open(const char*) override { return ""; }
    String Login(const char* name, const char* password, int stored) override
    {
        // The attempt is recorded before the name is judged, so a refused login is counted and its
        // data kept as well.
        ++Logins;
        LoginName = name ? name : "";
        LoginPassword = password ? password : "";
        LoginStored = stored;
        return LoginName == RefusedName ? String("Invalid user on remote Tidora!") : String();
    }
    String CreateObject(int kind, std::unique_ptr<OmbraObject>& object, String&) override
    {
        object = SyncPartnerManager::NewObjectOfKind(kind);
        // Without batches a new object has its id at once. With batches it keeps the id it was
        // made with, and Store numbers it if that is still 0.
        if (!Batch)
            object->SetId(NextId++, 0);
        return "";
    }
    String CopyObject(int, OmbraObject* target, const OmbraObject* source, int& ok, String&) override
    {
        ok = SyncCopyObjectData(target, source);
        return "";
    }
    String DeleteObject(int, OmbraObject* stored, int& ok, String&) override
    {
        ok = 1;
        ++Writes;
        // A delete without a stored object erases nothing but has still counted as a write.
        if (stored)
            Objects.erase(stored->GetId());
        if (DieAtWrite && Writes == DieAtWrite)
            return "killed";
        return "";
    }
    String SaveObject(int, OmbraObject*, OmbraObject* neu, int& ok, String&) override
    {
        ok = 1;
        Store(neu);
        if (DieAtWrite && Writes == DieAtWrite)
            return "killed";
        return "";
    }
    String GetObjectById(int, int32_t id, std::unique_ptr<OmbraObject>& object, const OmbraObject*, int& missing,
                         String&) override
    {
        object.reset();
        auto it = Objects.find(id);
        // An object that is in no calendar any more counts as missing, even though the map still
        // holds it. This is reported through the flag; the returned error text stays empty.
        missing = it == Objects.end() || it->second->GetIdList().GetCount() == 0;
        if (!missing)
            object = it->second->GetCopy();
        return "";
    }
    String StartSearch(KalSearch& search, OmbraKalender*, long& count, String&) override
    {
        Hits.clear();
        for (auto& [id, o] : Objects) {
            if (FamilyOf(o->GetKalObjectType()) != search.What)
                continue;
            for (int i = 0; i < search.Kals.GetCount(); ++i)
                if (o->GetIdList().IsIdIn(search.Kals[i])) {
                    // One matching calendar is enough; the break keeps an object that is in two of
                    // the searched calendars from being listed twice.
                    Hits.push_back(id);
                    break;
                }
        }
        count = long(Hits.size());
        return "";
    }
    String WeiterSuchen(std::unique_ptr<OmbraObject>& object, String&, long&) override
    {
        object.reset();
        // Ids whose objects were deleted since StartSearch are skipped. With hits 5000 and 5001
        // and 5000 erased meanwhile, the first call gives 5001 and the next leaves the object
        // null, which marks the end.
        while (!Hits.empty()) {
            int32_t id = Hits.front();
            Hits.erase(Hits.begin());
            auto it = Objects.find(id);
            if (it != Objects.end()) {
                object = it->second->GetCopy();
                break;
            }
        }
        return "";
    }
    void EndSearch() override { Hits.clear(); }
    int CanGetObjects() override { return 0; }
    int CanMultiOperation() override { return Batch; }
    String AddObjectRequest(int, int32_t) override { return ""; }
    String ClearObjectRequests() override { return ""; }
    String GetObjects() override { return ""; }
    String MultiOperation(SyncOperationList& list, String&) override
    {
        for (int i = 0; i < list.GetCount(); ++i) {
            if (list.GetOperation(i) == SyncOperationList::Delete) {
                ++Writes;
                if (list.GetObjectA(i))
                    Objects.erase(list.GetObjectA(i)->GetId());
            } else {
                Store(list.GetObjectB(i));
            }
            // The check stands before SetDone, so the operation that ends the run is carried out
            // but not marked. From a fresh count, DieAtWrite 2 on three operations leaves the
            // first done, the second written yet unmarked and the third untouched.
            if (DieAtWrite && Writes == DieAtWrite)
                return "killed";
            list.SetDone(i);
        }
        return "";
    }

    // A new object of the other side, in the calendar given, as that side's engine stores it.
    OmbraObject* Put(std::unique_ptr<OmbraObject> o, int32_t kal, const char* text)
    {
        o->SetId(NextId++, 0);
        o->GetIdList().ClearList();
        o->GetIdList().AddId(kal);
        SetTextOf(o.get(), text);
        if (o->IsWiederkehrend()) {
            // made by an engine: its recurrence and dates as made
        } else if (auto t = dynamic_cast<OmbraTermin*>(o.get())) {
            t->SetDatum(XDatum(3, 6, 2024));
            t->SetVon(XTime(9, 0));
            t->SetBis(XTime(10, 0));
        } else if (auto e = dynamic_cast<OmbraEreignis*>(o.get())) {
            e->SetVon(XDatum(3, 6, 2024));
            e->SetBis(XDatum(4, 6, 2024));
        } else if (auto a = dynamic_cast<OmbraAufgabe*>(o.get())) {
            a->SetVon(XDatum(3, 6, 2024));
            a->SetBis(XDatum(5, 6, 2024));
        }
        o->SetLastModified(XDatum(1, 6, 2024), XTime(8, 0));
        o->SetSeqNoChange(1);
        // The map owns the object. The pointer handed back is good only until a save under the
        // same id replaces the object or a delete erases it.
        OmbraObject* raw = o.get();
        Objects[raw->GetId()] = std::move(o);
        return raw;
    }
    // A change made on the other side: a new text and the next change number.
    void Change(int32_t id, const char* text, int seqStep = 2)
    {
        // An unknown id throws from at() rather than adding an empty entry. An object fresh from
        // Put has change number 1, so the default step takes it to 3; the last-modified time is
        // left alone.
        OmbraObject* o = Objects.at(id).get();
        SetTextOf(o, text);
        o->SetSeqNoChange(o->GetSeqNoChange() + seqStep);
    }

    std::string Unique;
    int Batch = 0;
    int32_t NextId = 5000;
    std::map<int32_t, std::unique_ptr<OmbraObject>> Objects;
    std::vector<int32_t> Hits;
    int Writes = 0;       // saves and deletes carried out
    int DieAtWrite = 0;   // the run ends with "killed" right after this write (0: never)
    std::string LoginName, LoginPassword, RefusedName = "nobody";
    int LoginStored = -1, Logins = 0;

private:
    void Store(const OmbraObject* neu)
    {
        ++Writes;
        std::unique_ptr<OmbraObject> copy = neu->GetCopy();
        if (copy->GetId() == 0) {
            copy->SetId(NextId++, 0);
            // The new id is written back into the caller's object despite the const, so that the
            // caller learns it and a second save replaces this entry instead of adding another.
            const_cast<OmbraObject*>(neu)->SetId(copy->GetId(), 0);
        }
        Objects[copy->GetId()] = std::move(copy);
    }
};

// An abort, once set, stays set, and the update count is not reset either, so a run that should
// not be aborted needs a new object.
class ScriptedUi : public SyncUserInterface {
public:
    void ProgressStart(const String& title, const char* message) override
    {
        Title = title.GetS();
        // The opening message is recorded but not compared with AbortAtMessage; only
        // ProgressMessage does that.
        Messages.push_back(message);
    }
    void ProgressMessage(const char* message) override
    {
        Messages.push_back(message);
        if (AbortAtMessage == message)
            aborted = 1;
    }
    void ProgressWorkload(long) override {}
    void ProgressUpdate(long) override
    {
        // Updates are counted only while a limit is set; with a limit of 3 the third call raises
        // the abort.
        if (AbortAfterUpdates && ++updates >= AbortAfterUpdates)
            aborted = 1;
    }
    int ShallAbort() override { return aborted; }
    void ProgressEnd() override { Ended = 1; }
    int AskLogin(const char* prompt, String& name, String& password) override
    {
        ++LoginQuestions;
        Prompt = prompt;
        // A declined login leaves name and password as the caller had them, but the question is
        // counted and its prompt kept.
        if (!LoginAnswer)
            return 0;
        name = LoginName.c_str();
        password = LoginPassword.c_str();
        return 1;
    }
    int AskConflict(int, const OmbraObject*, const OmbraObject*, int& lastChoice, int& forAll) override
    {
        ++Conflicts;
        forAll = ForAll;
        // An answer of 0 leaves lastChoice untouched. Otherwise 0x100, 0x400 and 0x800 become 0, 1
        // and 2, and any other value becomes 3.
        if (ConflictAnswer)
            lastChoice = ConflictAnswer == 0x100 ? 0 : ConflictAnswer == 0x400 ? 1 : ConflictAnswer == 0x800 ? 2 : 3;
        return ConflictAnswer;
    }

    std::string Title, Prompt, AbortAtMessage;
    std::vector<std::string> Messages;
    int Ended = 0, Conflicts = 0, ConflictAnswer = 0, ForAll = 0, LoginQuestions = 0, LoginAnswer = 1;
    int AbortAfterUpdates = 0;
    std::string LoginName = "remote", LoginPassword = "secret";

private:
    int aborted = 0;
    int updates = 0;
};
