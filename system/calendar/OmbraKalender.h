#pragma once
// OmbraKalender: the calendar engine over one file set (file set 30): logins and rights,
// calendars, named settings, holidays, ids, and the calendar objects with all their parts:
// creation, loading, checked saving and deleting, the day lists and the visibility rules.
//
// ---- Threads, transactions, locks -----------------------------------------------------------
//   - An engine object belongs to one thread while that thread works with it (a pool hands
//     objects to threads one at a time). Two engine objects, in one process or in several,
//     work on the same data safely: every operation runs in a sub-transaction of the calling
//     thread (a reading one to read, a changing one to write), joined with the caller's when
//     one is open; the data store serialises the changing ones across threads and processes.
//   - LockTables(kind) opens a sub-transaction of the calling thread (kind 1 reading, 0
//     changing) and UnLockTables ends the latest one; the engine counts them, so an
//     UnLockTables without a LockTables does nothing. Everything between them is one
//     transaction. An engine destroyed with open locks drops their work. A caller that drops
//     the work itself (DataBase::TM->abortsubtransaction) still calls UnLockTables, which
//     then has nothing left to end and answers 0.
//   - Every operation that writes is one transaction: all its rows or none. Inside a
//     sub-transaction of the caller it is part of the caller's transaction; when it fails
//     there, its rows written so far stay in the caller's transaction, which the caller then
//     ends with DataBase::TM->abortsubtransaction (SaveObjectWithAll checks everything before
//     it writes, so it fails there only on a failure of the store itself).
//   - Failures: integer results 0 = success unless said otherwise, the store's error in the
//     error slot (FileManager::ep). No exception leaves the engine.
//
// ---- Ids and counters -----------------------------------------------------------------------
//   - GetNextId(kind) takes the next number of the counter row "NextId<kind>" of CounterTable
//     (14); every counter starts at 100 and never hands out a number twice, across threads
//     and processes. Logins, rights schemas, calendars, calendar selections, synchronisation
//     partners and calendar objects all take their ids from kind 1. 0 on failure.
//   - TakeNextPlatz: the workstation number of a program that has none: the value of the row
//     "NextPlatz" of CounterTable (0 when there is no row), which it raises by one in the same
//     changing transaction, so two programs starting at once never get the same number.
//   - GetKalUniqueId: the installation's identity text, 16 upper-case hexadecimal digits made
//     at random when the database is created (kept as the setting "KalUniqueId").
//
// ---- Settings --------------------------------------------------------------------------------
//   - GetSetting(name) gives the value, or the empty text for a name never set (or set to the
//     empty text: SetSetting with an empty value removes the row). Names are compared byte by
//     byte; a name is at most 120 characters and a value at most 32767 (SetSetting refuses
//     longer ones with an error; GetSetting gives "" for a longer name).
//
// ---- Logins and rights ------------------------------------------------------------------------
//   - Login(name, password[, stored]) logs in the login of exactly that name (byte by byte; a
//     null name is the empty name) when the password matches its stored hash (stored 1: the
//     text is the login's stored password record, OmbraLogin.h). It answers 1 and makes the
//     login's default calendar current when the calendar list has it; otherwise it answers 0
//     and no login is active afterwards. There is no login without a row: Login(null, null)
//     succeeds only for a login with the empty name and the empty password.
//   - SetAktLogin(login) makes a copy of the given login the active one (null: none).
//   - Without an active login no right holds: every visibility test answers 0 and a save that
//     checks rights is refused (problem code 3).
//   - Rights are the KalRechtMask of the active login on a calendar (OmbraLogin::GetKalRecht).
//     An administrator passes every view, change and confirmation rule; the private rules hold
//     for everybody: a private object needs the private bit of its family in the calendar.
//   - HasPrivateRightsInAll(object, &kal): 1 when the login has the private bit in every
//     calendar of the object's list; else 0 with the first calendar that lacks it in kal.
//     HasPrivateRightsAny(object, &kal): 1 when it has it in at least one (an object without
//     calendars: 1); else 0 with the object's first calendar in kal.
//
// ---- Visibility and display ----------------------------------------------------------------
//   - IsToShowTermin(a, cal, showDone): the appointment's box is shown in the calendar's
//     column: the calendar is in its list, it is not done or showDone is set, and the login
//     may view appointments there (0x1) or view empty appointments there (0x200). A private
//     appointment the login may not see in detail is shown as a box without details.
//   - IsToShowTerminDetail(a): some calendar of its list where the login may view
//     appointments (0x1), and, for a private one, has the private bit (0x400) there.
//   - CanSeeEreignis(e) / CanSeeAufgabe(t): the same with 0x2 / 0x800 and 0x4 / 0x1000.
//   - IsToShowEreignis(e, showDone) / IsToShowAufgabe(t, showDone): not done or showDone, and
//     some calendar of its list that is shown (OmbraBenutzer::GetShow) where the login may
//     see it (as CanSee...). IsToShowAufgabe(t, cal, showDone): not done or showDone,
//     that calendar is in its list and the login may see it there.
//   - GetBenutzerEreignis(e) / GetBenutzerAufgabe(t): the id of the calendar the object is
//     shown for: the first calendar of its list that is shown and where the login may see it;
//     else the first calendar of its list that the engine knows; else 0.
//     GetColorEreignis / GetColorAufgabe: that calendar's colour, white (0xFFFFFF) without one.
//   - Done marks are those of the object as listed: a recurring object's current occurrence.
//   - IsDue(task): the task is not done and its end lies before the engine's current date: a
//     single task's due day; a recurring task's current occurrence's last day, or without a
//     current occurrence the end of its first occurrence not done.
//
// ---- Creating objects ------------------------------------------------------------------------
//   Create...() gives a new object with a new id (GetNextId(1)), the current calendar (when
//   there is one) as its only calendar with no confirmation mark, and: an appointment on the
//   engine's current date from 09:00 to 10:00; an event and a task from and to the current date;
//   the recurring ones every day (kind 0, n 1) from the current date without end, a recurring
//   appointment from 09:00 to 10:00, a recurring event and task of one day.
//
// ---- Saving and deleting --------------------------------------------------------------------
//   - SaveTermin / SaveEreignis / SaveAufgabe (and SaveObject) store an object with all its
//     parts without checks. The stamps: when the object's content changed against its stored
//     row (any point of Compare but the external references and the import state) while it
//     carries the stored row's change sequence number and last-modified stamp, the engine
//     raises the number by 2 (the step in which the worker's clients follow a save) and sets
//     the stamp to now (whole seconds); a change sequence number or stamp that the caller set
//     is stored as it is, and so is a save that changes only references or the import state.
//     A new object without a last-modified stamp gets now. The object given receives the
//     stamps that were stored. An object without an id gets one (GetNextId(1)).
//   - DeleteTermin / DeleteEreignis / DeleteAufgabe (and DeleteObject) delete the stored
//     object with all its parts; its external references stay in ExternalRefTable (25).
//   - SaveObjectWithAll(kind, stored, neu, checkConflict, checkRights, store, distribute,
//     problems) stores neu over the stored object, or deletes the object of stored when neu is
//     null. kind is a KalObjectType 1..6; the objects' own classes decide their tables.
//       A new copy without an id takes the id of the stored copy (a new object without a
//       stored copy gets a new one).
//       checkConflict (1): when a stored copy with an id is given and the object is stored,
//         the stored object must still be the one the caller started from: its change sequence
//         number not greater than the copy's and no point of Compare but the import state
//         different; else problem 0 and nothing is stored. A copy whose calendar list holds
//         only some of the object's calendars (a calendar view of the object, as the web
//         pages keep it) compares on those: each of its entries must stand unchanged in the
//         stored list. A stored copy whose object was deleted meanwhile: a save gives problem
//         0, a delete has nothing left to do (result 1).
//       checkRights (1): the rules of the guarded save, judged against the object as it is
//         stored now (not the caller's copy). Without an active login: problem 3 (calendar 0)
//         and nothing else. The private rules for everybody: a private object (before or
//         after) needs the private bit of its family in each of its calendars (problem 5 with
//         the calendar). Then, unless the login is an administrator, for each calendar of
//         neu that the stored object has: the change right; or a confirmation mark this login
//         set whose state (open 1 or denied 3) neu keeps; or an accepted mark (2) of this
//         login that neu sets back to none or open; or a save that changes nothing of the
//         object but other calendars of the list and leaves this calendar's entry as it is
//         (else problem 1). For each calendar new in neu: the change right; or the
//         confirmation right and a mark in neu (problem 2 without the mark); else problem 1.
//         An appointment entering a new calendar while the stored one has calendars: the
//         view right in one of them (else problem 3 with its first calendar). For each
//         calendar the stored object loses (all of them on a delete): the change right or a
//         mark this login set there (problem 4). Every problem found is reported once per
//         code and calendar, in that order; any one refuses the save.
//       store (1): store (or delete); 0 only checks (the caller stores itself).
//       distribute (1): hand the change to the mail distribution (Distribute, below); its
//         failures come back as problem 6 and do not change the result.
//     Every check reads the stored object in the transaction that writes, so nothing can come
//     between the test and the store.
//     Result 1 when stored, deleted or (store 0) accepted; 0 when refused or failed. The
//     stamps of neu follow SaveTermin. The problems are appended to the list given.
//   - TerminChanged / EreignisChanged / AufgabeChanged (object): the change mask of the stored
//     object against the object (Compare, with the object's occurrence); a stored object whose
//     change sequence number is greater adds 0x200 (state) when nothing else differs; a
//     deleted object gives every bit (0xFFF).
//   - DeleteOlderThan(date) deletes every object that lies wholly before the date: single
//     objects whose last day, series whose last occurrence's last day is before it; open
//     series and tasks without due day stay. Several transactions of up to 200 objects.
//
// ---- Lists -------------------------------------------------------------------------------------
//   - GetTermine(date): the appointments of the date: single appointments of that day and one
//     copy of each recurring appointment with an occurrence that day, positioned on it
//     (SetDatumW) with that day as its date; ordered by start time, then id.
//   - GetEreignisse(date): the events that cover the date (first to last day), and each
//     recurring event with an occurrence covering it (positioned on the occurrence's first
//     day); ordered by first day (an occurrence's), then id.
//   - Every list asked for without a date (no XDatum) is the list of the engine's current date.
//   - GetAufgaben(showOverdue): the tasks of the engine's current date: single tasks whose
//     first day (when set) is not after it and whose due day (when set) is not before it,
//     recurring tasks with an occurrence covering it (positioned on it); with showOverdue
//     also every task with a part not done that ended before the date (a single task not done
//     with its due day before it; a recurring task with an occurrence not done that ended
//     before it, positioned on the first such occurrence unless it has one covering the
//     date). Each task once; ordered by due day (an occurrence's last day; none last), then id.
//   - Every list holds the objects of every calendar; the callers filter with the visibility
//     rules. The lists read through the span index (KalSpan.h): their cost grows with the
//     objects of the day and the series, not with the tables.
//   - UpdateTermine / UpdateEreignisse / UpdateAufgaben replace a list by the new one of the
//     date (no date: the current date); mode and calendar id name a linked calendar whose
//     objects to refresh, which this installation reads only through its connections, so they
//     do not change the result here.
//
// ---- Calendars --------------------------------------------------------------------------------
//   - The calendar list holds every calendar in the sort order (SetSortKals: the ids given
//     first, in that order, then the others by id). GetSortKals gives the order as set,
//     GetSortKalsOrigin the ids of the whole list in list order. LoadBenutzerKal reads the
//     list again, keeping the shown flags and the current calendar when they still exist.
//   - The current calendar: after Login the login's default calendar when the list has it,
//     else the first calendar; SetAktBenutzer with an id the list does not have changes
//     nothing (answer -1).
//   - SaveBenutzer stores a calendar with its working times and puts a new one into the list
//     (as a copy when the record is not one of the list's own). DeleteBenutzer(id) deletes the
//     calendar, its working times and the rights on it, takes it out of every object's
//     calendar list and deletes the objects left without any calendar, clears it as a login's
//     default calendar, and takes it out of the list (one transaction).
//
// ---- Holidays ------------------------------------------------------------------------------------
//   GetFeierTagName(date, zone, state): the name of the holiday on that date in that country
//   and state, empty on other days. A row of HolidayTable (13) for the date decides first:
//   field 3 = 1 a holiday named by field 2 (everywhere), 0 no holiday, 2 the default holiday
//   of the date (when there is one for zone and state) under the name of field 2. Otherwise
//   the first row of HolidayDateTable (27) for the country and the date that applies to the
//   state: field 7 = 99 applies everywhere but in the states of fields 10 to 12, else it
//   applies in the states of fields 7 to 9 (values of 50 and more name no state). The engine
//   keeps the holidays of each (country, state, year) it was asked for until
//   InvalidateFeierTageCache.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "KalLinkedConnections.h"
#include "KalObjectType.h"
#include "KalRechtMask.h"
#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraBenIdList.h"
#include "OmbraBenutzer.h"
#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraLogin.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "String.h"
#include "XDatum.h"
#include "XTime.h"

class FileSet;
class XDateTime;
class KalSearch;

// One problem of SaveObjectWithAll.
struct KalSaveProblem {
    enum Code : int32_t {
        Changed = 0,            // the stored object was changed by someone else meanwhile
        NoRights = 1,           // no rights for the calendar
        NeedsAsk = 2,           // the calendar takes the object only with a confirmation mark
        NoRightsOriginal = 3,   // no view rights in the calendars the appointment is in
        NoRightsRemove = 4,     // no right to take the object out of the calendar
        NoPrivateRights = 5,    // no rights on private objects of the calendar
        MailFailed = 6,         // the mail to the calendar's address number extra failed
    };
    int32_t code = 0;
    int32_t kalId = 0;
    int32_t extra = 0;
};

// One entry of a reminder list: the stored reminder (id, object id, addresses, dialog flag)
// with Datum and Zeit set to the moment the entry falls due.
struct KalReminderEntry {
    OmbraErinnerung reminder;
    int32_t kind = 0;      // the KalObjectType of the object
    XDatum occurrence;     // a recurring object: the first day of the occurrence reminded of
    OmbraBenIdList kals;   // the object's calendars, as stored
};
using KalReminderList = std::vector<KalReminderEntry>;

using KalTerminList = std::vector<std::unique_ptr<OmbraTermin>>;
using KalEreignisList = std::vector<std::unique_ptr<OmbraEreignis>>;
using KalAufgabeList = std::vector<std::unique_ptr<OmbraAufgabe>>;

class OmbraKalender {
public:
    // The engine of a file set of the started database; the tables are defined when missing,
    // and the calendar list is read. IsReady tells whether that worked.
    explicit OmbraKalender(int fileset = 30);
    explicit OmbraKalender(FileSet* fs);
    virtual ~OmbraKalender();
    OmbraKalender(const OmbraKalender&) = delete;
    OmbraKalender& operator=(const OmbraKalender&) = delete;

    int IsReady() const { return m_ready; }
    FileSet* GetFileSet() const { return m_fs; }

    // ---- database -------------------------------------------------------------------------------
    // Makes the calendar data of an empty file set: every table, one calendar (calendarName,
    // or "Calendar" when null) and one administrator login with the given name and password
    // (not empty) that has every right on it, web access and the calendar as its default. The
    // ids made come back when asked for. Refused (FileExists) when the file set has a login.
    static int CreateDatabase(FileSet* fs, const char* adminName, const char* adminPassword,
                              const char* calendarName = nullptr, int32_t* adminId = nullptr,
                              int32_t* calendarId = nullptr);
    // The workstation number for a program without one (see above); -1 on failure.
    static long TakeNextPlatz(FileSet* fs);
    static int32_t NextId(FileSet* fs, int kind);

    // ---- settings, ids ------------------------------------------------------------------------
    String GetSetting(const char* name);
    int SetSetting(const char* name, const char* value);
    int32_t GetNextId(int kind) { return NextId(m_fs, kind); }
    String GetKalUniqueId();

    // ---- logins ----------------------------------------------------------------------------------
    int Login(const char* name, const char* password, int stored = 0);
    int IsLoggedIn() const { return m_login != nullptr; }
    OmbraLogin* GetAktLogin() const { return m_login.get(); }
    void SetAktLogin(const OmbraLogin* login);
    void Logout() { m_login.reset(); }
    // The stored mask of the active login on the calendar (0 without a login).
    int32_t GetKalRecht(int32_t kalId) const;
    int IsAdmin() const { return m_login && m_login->GetAdmin(); }
    int HasPrivateRightsInAll(const OmbraObject* object, int32_t* kalId) const;
    int HasPrivateRightsAny(const OmbraObject* object, int32_t* kalId) const;

    // ---- calendars -------------------------------------------------------------------------------
    int LoadBenutzerKal();
    OmbraBenutzer* GetBenutzer() const { return m_first; }
    OmbraBenutzer* GetBenutzer(int32_t id) const;
    OmbraBenutzer* GetLastBenutzer() const { return m_last; }
    OmbraBenutzer* GetAktBenutzer() const { return m_akt; }
    int SetAktBenutzer(int32_t id);
    int SetAktBenutzer(const OmbraBenutzer* calendar) { return SetAktBenutzer(calendar ? calendar->GetId() : 0); }
    int SaveBenutzer(OmbraBenutzer* calendar);
    int DeleteBenutzer(int32_t id);
    void SetSortKals(const OmbraBenIdList& order);
    const OmbraBenIdList& GetSortKals() const { return m_sortKals; }
    void GetSortKalsOrigin(OmbraBenIdList& out) const;

    // ---- the working date -------------------------------------------------------------------------
    XDatum GetDatum() const { return m_datum; }
    void SetDatum(XDatum date) { m_datum = date; }

    // ---- holidays ------------------------------------------------------------------------------------
    String GetFeierTagName(XDatum date, int zone, int state);
    void InvalidateFeierTageCache() { m_holidays.clear(); }

    // ---- locks -----------------------------------------------------------------------------------------
    int LockTables(int kind);
    int UnLockTables();
    int GetLockDepth() const { return int(m_locks.size()); }

    // ---- objects ----------------------------------------------------------------------------------------
    std::unique_ptr<OmbraTermin> CreateTermin();
    std::unique_ptr<OmbraTerminW> CreateTerminW();
    std::unique_ptr<OmbraEreignis> CreateEreignis();
    std::unique_ptr<OmbraEreignisW> CreateEreignisW();
    std::unique_ptr<OmbraAufgabe> CreateAufgabe();
    std::unique_ptr<OmbraAufgabeW> CreateAufgabeW();
    // A new object of a KalObjectType as the Create... above; null for another value.
    std::unique_ptr<OmbraObject> CreateObject(int32_t kind);

    // The stored object with all its parts, its KalObjectType in kind; null when there is
    // none (or on an error: the slot says which).
    std::unique_ptr<OmbraObject> GetObjectById(int32_t id, int32_t* kind = nullptr);
    // The stored objects of these ids, each as GetObjectById gives it (null for an id that
    // holds none), read together: over the network in a few round trips instead of several per
    // object. kinds: empty, or the KalObjectType each id is expected to have (0 unknown), which
    // only decides where it is looked for first. 0 or an error code (out then holds nothing).
    int GetObjectsById(const std::vector<int32_t>& ids, const std::vector<int32_t>& kinds,
                       std::vector<std::unique_ptr<OmbraObject>>& out);
    // The live object that holds an external reference of that kind with exactly that text.
    std::unique_ptr<OmbraObject> GetObjectByExtRef(const char* text, int32_t refKind, int32_t* kind = nullptr);

    int SaveTermin(OmbraTermin* object) { return SaveObject(object); }
    int SaveEreignis(OmbraEreignis* object) { return SaveObject(object); }
    int SaveAufgabe(OmbraAufgabe* object) { return SaveObject(object); }
    int DeleteTermin(const OmbraTermin* object) { return DeleteObject(object); }
    int DeleteEreignis(const OmbraEreignis* object) { return DeleteObject(object); }
    int DeleteAufgabe(const OmbraAufgabe* object) { return DeleteObject(object); }
    int SaveObject(OmbraObject* object);
    int DeleteObject(const OmbraObject* object);

    int SaveObjectWithAll(int32_t kind, OmbraObject* stored, OmbraObject* neu, int checkConflict, int checkRights,
                          int store, int distribute, std::vector<KalSaveProblem>& problems);

    int32_t TerminChanged(const OmbraTermin* object) { return ObjectChanged(object); }
    int32_t EreignisChanged(const OmbraEreignis* object) { return ObjectChanged(object); }
    int32_t AufgabeChanged(const OmbraAufgabe* object) { return ObjectChanged(object); }
    int32_t ObjectChanged(const OmbraObject* object);

    int DeleteOlderThan(XDatum date);

    // ---- lists --------------------------------------------------------------------------------------------
    KalTerminList GetTermine(XDatum date);
    KalEreignisList GetEreignisse(XDatum date);
    KalEreignisList GetEreignisse() { return GetEreignisse(m_datum); }
    KalAufgabeList GetAufgaben(int showOverdue) { return GetAufgaben(m_datum, showOverdue); }
    KalAufgabeList GetAufgaben(XDatum date, int showOverdue);
    KalTerminList UpdateTermine(KalTerminList old, int reload, int mode, int32_t kalId, XDatum date);
    KalEreignisList UpdateEreignisse(KalEreignisList old, int reload, int mode, int32_t kalId, XDatum date);
    KalAufgabeList UpdateAufgaben(KalAufgabeList old, int reload, int mode, int32_t kalId, int showOverdue);

    // ---- visibility and display --------------------------------------------------------------------
    int IsToShowTermin(const OmbraTermin* a, const OmbraBenutzer* cal, int showDone) const;
    int IsToShowTerminDetail(const OmbraTermin* a) const;
    int IsToShowEreignis(const OmbraEreignis* e, int showDone) const;
    int IsToShowAufgabe(const OmbraAufgabe* t, int showDone) const;
    int IsToShowAufgabe(const OmbraAufgabe* t, const OmbraBenutzer* cal, int showDone) const;
    int CanSeeEreignis(const OmbraEreignis* e) const;
    int CanSeeAufgabe(const OmbraAufgabe* t) const;
    int32_t GetBenutzerEreignis(const OmbraEreignis* e) const { return ShownCalendarOf(e); }
    int32_t GetBenutzerAufgabe(const OmbraAufgabe* t) const { return ShownCalendarOf(t); }
    int32_t GetColorEreignis(const OmbraEreignis* e) const { return ColourOf(e); }
    int32_t GetColorAufgabe(const OmbraAufgabe* t) const { return ColourOf(t); }
    int IsDue(const OmbraAufgabe* t) const;
    // May the login see the object at all (the test by kind: IsToShowTerminDetail,
    // CanSeeEreignis, CanSeeAufgabe).
    int CanSeeObject(const OmbraObject* object) const;

    // ---- calendars of other installations ---------------------------------------------------------
    // A calendar with a server name (OmbraBenutzer::IsLinked) is a calendar of another
    // installation. The calls below reach it through the program's KalLinkedConnections
    // (KalLinkedConnections.h, installed with SetLinkedConnections; the client installs one at
    // its start). Without one installed every linked calendar counts as unreachable.
    //   - GetConnectionErrorCode(cal): 0 for a calendar of this installation (and for none);
    //     for a linked one KalConnectionUnavailable while no connections are installed or while
    //     the last connection call for that calendar failed, else 0 (also before the first
    //     call: the code tells what the last attempt found, it makes no attempt of its own).
    //     GetConnectionErrorString gives the text of that failure ("" for 0).
    //   - ConnectionSaveTermin / ConnectionSaveEreignis / ConnectionSaveAufgabe (previous,
    //     edited, overwrite): the save there (KalLinkedConnections::Save) in the linked
    //     calendar of the objects (previous's external-calendar number, else the first linked
    //     calendar of previous's, then of edited's list): 1 stored, 0 connection failure, 2 no
    //     rights there, 3 changed there meanwhile; 0 also for objects of no linked calendar.
    //   - ConnectionGetExternalObject(id, cal, kind): the object of that id in the linked
    //     calendar, as this installation shows it (its external-calendar number is cal's id),
    //     or none; kind gets its KalObjectType (0 for none).
    //   - ConnectionGetExternalUniqueId(cal) / ConnectionGetExternalKalId(cal): the identity
    //     under which the calendar's objects leave this program (the exports and mails of
    //     single objects name an object by installation and calendar). For a calendar of this
    //     installation the installation's GetKalUniqueId and the calendar's own id; for a
    //     linked calendar the other installation's identity text and the calendar's id there;
    //     "" and 0 when they cannot be had (and for no calendar), so the callers send nothing.
    //   - LogoutAllConnections ends the connections; ResetExternalArbeitszeit and
    //     ResetExternalIds: nothing to do.
    static void SetLinkedConnections(KalLinkedConnections* connections);
    static KalLinkedConnections* GetLinkedConnections();
    static constexpr int KalConnectionUnavailable = 1;
    int GetConnectionErrorCode(const OmbraBenutzer* cal) const;
    String GetConnectionErrorString(const OmbraBenutzer* cal) const;
    int ConnectionSaveTermin(const OmbraTermin* previous, OmbraTermin* edited, int overwrite);
    int ConnectionSaveEreignis(const OmbraEreignis* previous, OmbraEreignis* edited, int overwrite);
    int ConnectionSaveAufgabe(const OmbraAufgabe* previous, OmbraAufgabe* edited, int overwrite);
    std::unique_ptr<OmbraObject> ConnectionGetExternalObject(int32_t objectId, const OmbraBenutzer* cal,
                                                             int32_t* kind = nullptr);
    String ConnectionGetExternalUniqueId(const OmbraBenutzer* cal);
    int32_t ConnectionGetExternalKalId(const OmbraBenutzer* cal);
    void LogoutAllConnections();
    void ResetExternalArbeitszeit() {}
    void ResetExternalIds() {}

    // ---- reminders ----------------------------------------------------------------------------------
    // GetErinnerungByDay(date, list): every valid reminder that falls due on that date, of
    // every calendar (no login needed), ordered by time, then object id, then occurrence:
    //   - a single object's reminder at its stored moment (the moment its editor or a "remind
    //     again" set), or, when a relative reminder was stored without a date, at the moment
    //     CalculateDatum gives from the object's start (a task's due day with AlarmBis); a
    //     fixed reminder (Typ 1) of a recurring object at its stored moment too;
    //   - a relative reminder (Typ 0) of a recurring object once for each occurrence whose
    //     reminder (OmbraErinnerung::CalculateDatum from the occurrence) falls on the date: an
    //     appointment's from the occurrence's day and start time, an event's from its first
    //     day, a task's from its first day, or its last day when the reminder refers to the end
    //     (AlarmBis). Reminders minutes or months before an occurrence reach across midnight
    //     and month ends into the date's list.
    // 0, or an error code (the list is then empty).
    // GetErinnerungen(fromDate, fromTime, nowDate, nowTime, list, kalId): the reminders due in
    // the window from `from` (inclusive) to `now` (exclusive), day after day, that the active
    // login may see (CanSeeObject) and, with a kalId other than 0, whose object lies in that
    // calendar. Without a login the list is empty. A window longer than MaxReminderDays days is
    // refused (InvalidArgument) and so is one without a valid start or end.
    static constexpr int MaxReminderDays = 3660;
    int GetErinnerungByDay(XDatum date, KalReminderList& list);
    int GetErinnerungen(XDatum fromDate, XTime fromTime, XDatum nowDate, XTime nowTime, KalReminderList& list,
                        int32_t kalId = 0);

    // ---- mail distribution ----------------------------------------------------------------------
    // DistObject(kind, deleted, changed, mask, sender, failures): queues the mails of a stored
    // change in the outbox (OutboxMailTable 21, OutboxBodyTable 22, OutboxAttachmentTable 23)
    // for the e-mail addresses of the owners of the object's calendars. kind is a
    // KalObjectType 1..6; deleted is the object as it was before the change (null for a new
    // object), changed the object as it is now (null when it was deleted); mask is the change
    // mask (it does not limit the mails). sender (null or empty: none) is the address the change
    // came from: a partner with that address gets no mail. Every mail that could not be queued
    // is appended to failures as a problem of code 6 (KalSaveProblem::MailFailed) with the
    // calendar id and the number of that calendar's address (the mails themselves are
    // described in OmbraKalenderMail.cpp). Result 0 when every mail was queued (or there was none to
    // queue), else the number of failures appended. SaveObjectWithAll's distribution
    // (Distribute) is this call with no sender.
    int DistObject(int32_t kind, const OmbraObject* deleted, const OmbraObject* changed, int32_t mask,
                   const char* sender, std::vector<KalSaveProblem>& failures);

    // ---- search (OmbraKalenderSearch.cpp; rules in KalSearch.h and KalFreeTime.h) ---------------
    // StartSearch(search): starts the search from search.From (a free-time search from the
    //   beginning of that day); with search.Ende set it only releases the search. 0, or the
    //   store's error code.
    // GetMaxSearchCount(search): the objects (free time: days per step) the search looks at.
    // WeiterSuchen(search): the next hit as a new object the caller owns, or null at the end
    //   (free time: null when the step of search.DaysPerStep days held no free time; the next
    //   call goes on behind it). A search not started (both progress counters 0, no pending
    //   hits) starts itself from its position.
    int StartSearch(KalSearch& search);
    long GetMaxSearchCount(KalSearch& search);
    std::unique_ptr<OmbraObject> WeiterSuchen(KalSearch& search);

protected:
    // The mail distribution of a stored change (kind, the object before or null, after or
    // null, change mask); failures are appended as problems of code 6. Nothing is sent by
    // this engine yet: the outbox belongs to the distribution.
    virtual int Distribute(int32_t kind, const OmbraObject* before, const OmbraObject* after, int32_t mask,
                           std::vector<KalSaveProblem>& problems);
    // The DTSTAMP of the attachments of the mails queued: 0 leaves the writer's own (the moment
    // the mail is made); 1 with a fixed moment (UTC) in utc.
    virtual int GetDistStamp(XDateTime& utc) const;

private:
    struct HolidayYear;
    int Init();
    void Relink();
    int SeeIn(const OmbraObject* o, int32_t kalId) const;
    int ViewIn(int32_t kalId, int32_t viewBit) const;
    int32_t ShownCalendarOf(const OmbraObject* o) const;
    int32_t ColourOf(const OmbraObject* o) const;
    void FillNew(OmbraObject& o);
    // The stored object of the id for a save (rc -1: none). A new object's id (FillNew) that no
    // save or delete has taken since is not looked for: no row can hold it.
    std::unique_ptr<OmbraObject> ReadForStore(int32_t id, int& rc);
    // looked: storedRow is what KalObjectDb::Read gave in the caller's open sub-transaction
    // (null: no object of the id is stored).
    int StoreWithStamps(OmbraObject& object, const OmbraObject* storedRow, bool looked = false);
    void CheckRights(const OmbraObject* row, const OmbraObject* neu, std::vector<KalSaveProblem>& problems) const;
    const HolidayYear& Holidays(int zone, int state, int year);

    FileSet* m_fs = nullptr;
    int m_ready = 0;
    std::unique_ptr<OmbraLogin> m_login;
    std::vector<std::unique_ptr<OmbraBenutzer>> m_calendars;
    OmbraBenutzer* m_first = nullptr;
    OmbraBenutzer* m_last = nullptr;
    OmbraBenutzer* m_akt = nullptr;
    OmbraBenIdList m_sortKals;
    XDatum m_datum;
    std::vector<int> m_locks;   // the sub-transaction depth each LockTables reached
    std::map<std::tuple<int, int, int>, std::shared_ptr<HolidayYear>> m_holidays;
    String m_distSender;   // the sender DistObject hands to Distribute for the call's length
    std::map<int32_t, std::string> m_connectionErrors;   // linked calendar id: the last failure
    const OmbraBenutzer* LinkedCalendarOf(const OmbraObject* previous, const OmbraObject* edited) const;
    int ConnectionSave(const OmbraObject* previous, OmbraObject* edited, int overwrite);
    void NoteConnection(const OmbraBenutzer& cal, const String& error);
};
