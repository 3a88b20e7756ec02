#pragma once
// SyncPartnerManager: the synchronisation of this installation's calendars with another
// installation's, reached through a RemoteCalendar connection. Portable: the questions and the
// progress go through a SyncUserInterface.
//
// ---- References ----------------------------------------------------------------------------------
// The only record of what was synchronised with what: an object synchronised with another
// installation carries one external reference of type 7 whose text is that installation's
// unique identity text, "#" and the counterpart's id in decimal, with the counterpart's
// last-modified date, time and change sequence number at the last synchronisation. Both sides
// hold such references. The prefix of a reference is the identity text and "#"; only the first
// type-7 reference with the prefix counts, and the number 0 counts as none. Writing a reference
// also gives the object that receives it the counterpart's stamp, so after a synchronisation
// both copies and both references carry the same stamp. An object is changed since the last
// synchronisation when, against the reference's stamp, its change sequence number is greater,
// or its date is later, or the date is equal and its time later.
//
// ---- Interrupted runs -----------------------------------------------------------------------------
// A run can end between storing an object on one side and writing the reference on the other
// (a crash, a killed process, a lost connection). Such a pair is recovered by the next run:
//   - A new counterpart on the other side: before it is stored, the local object gets the
//     reference to the counterpart's id (known beforehand on the linked kinds, whose
//     CreateObject hands out the id) with an empty stamp (no date, no time, number 0). The
//     empty stamp marks a reference whose counterpart was not confirmed; a real stamp is never
//     empty, since every stored object has a last-modified date. The next run finds such a
//     reference and, when the counterpart exists and names this local object back, takes the
//     pair as synchronised (changed here when the local object is changed against the stamp
//     the counterpart carries); when it does not exist, or names another object, the reference
//     counts as none (the object is created on the other side again, never removed here).
//   - A new counterpart stored by a batch kind (CanMultiOperation; its ids are given by the
//     other side when the batch is carried out, so no reference can be written beforehand):
//     a transfer is marked open in the local setting "SyncOpenTransfer " + the other
//     installation's identity text until its references are written. A run that finds the mark
//     scans the other side first (RecoverTransfer): every counterpart whose back reference
//     names a local object that has no reference of this prefix gives that object the
//     reference without a stamp, which the scan then treats as above. The reference format
//     stays as it is. The scan relies on the other side having finished the batch of the run
//     that ended: the worker carries a begun batch out to its end even when its client has
//     gone, and its reads of objects wait while a batch runs, so a scan that begins during that
//     batch sees all of it (otherwise the counterparts it stores after the scan would be
//     created a second time by this run and copied here as new objects by the next); a batch
//     whose client has gone before it began is left undone.
//   - A new local copy whose counterpart's back reference was not written: a local reference
//     whose counterpart names no local object at all (no back reference) pairs the two, and
//     the back reference is written even when neither side changed. (Only a counterpart that
//     names another local object, a copy made with its references, gets a new counterpart.)
//   - A pair whose two references disagree: after a complete synchronisation both objects and
//     both references carry one stamp, so the local reference records the counterpart's stamp
//     and the counterpart's back reference the local object's stamp at the last
//     synchronisation. A run that ended between the write on one side and the write of the
//     reference on the other leaves one record behind: a change copied here whose back
//     reference was not written there, or a change written there whose local reference was not
//     updated. When the counterpart names this local object back, an object counts as changed
//     only when it is changed against both records (so the side that received the change is
//     not taken for a second change, which would be a false conflict and double the object);
//     when neither changed, a back reference whose stamp is not the local object's is written
//     again (with the counterpart), and a local reference whose stamp is not the counterpart's
//     takes the counterpart's stamp. The reference format is the same as ever: nothing but the
//     two references records a run.
//
// ---- Decisions of this implementation ------------------------------------------------------------
//   - The objects of the scans are loaded again by id (all their parts, the way they are
//     stored) before they are compared or saved: a search hit of a recurring object is
//     positioned on an occurrence and is not the stored object.
//   - A local object made for a new remote one (CreateLocal) is saved as new (no stored copy).
//   - UnLockTables after the pass over local events ends the lock the pass took itself: the
//     pass brackets nothing in LockTables, so the call ends nothing (the engine ignores an
//     UnLockTables without LockTables). The references are updated under LockTables(0).
//   - The date range's end (field 15) leaves out objects whose first day lies after it.
//   - Every pass starts its search at the range's start again (a search moves its position to
//     each hit it gives).
//   - An administrator needs the stored rights on a paired calendar like every login: the run
//     checks the masks as they are stored.
//   - Calendar pairs by identical names: local calendars in the engine's list order, each with
//     the first calendar of that name on the other side; by table 31: in the key order.
//   - "Use the current user" (field 7 = 0) logs in with the local login's name and the password
//     typed at this session's login (SetSessionPassword, kept in memory only); the stored
//     password record never leaves this installation. Without a session password the login
//     question is asked with the local name filled in.
//   - An object that cannot be read (a failure of the store, not a missing object) ends the run
//     with an error: it is never taken for a deletion.
//   - Cancelling the login question ends the run with "Abort by user" (nothing is tried with an
//     empty name and password).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OmbraKalender.h"
#include "RemoteCalendar.h"
#include "String.h"
#include "SyncOperationList.h"
#include "SyncUserInterface.h"

// The fields of a partner row (table 30) that a run reads.
struct SyncPartnerSettings {
    int32_t Id = 0;
    String Name;               // field 2
    int Kind = 0;              // field 3
    int32_t Platz = 0;         // field 4: 0 every workstation, else this workstation key
    int32_t LoginId = 0;       // field 5: 0 every login, else this login's id
    String Connection;         // field 6
    int UserChoice = 0;        // field 7: 0 the current user, 1 the name of field 8
    String UserName;           // field 8
    String Password;           // field 9, readable
    int KalChoice = 0;         // field 10: 0 identical names, 1 the pairs of table 31
    String UniqueId;           // field 11: the other installation's identity text
    int32_t Options = 511;     // field 12
    int DateRange = 0;         // field 13: 0 from today, 1 complete, 2 fields 14 to 15
    uint32_t StartDatum = 0;   // field 14 (XDatum value, 0 none)
    uint32_t EndDatum = 0;     // field 15
};

// A calendar pair: field 3 (local) and field 4 (remote) of a row of table 31.
struct SyncCalendarPair {
    int32_t LocalKal = 0;
    int32_t RemoteKal = 0;
};
using SyncCalendarPairs = std::vector<SyncCalendarPair>;

// The option bits of field 12.
enum SyncOption : int32_t {
    SyncAppointments = 0x1,
    SyncEvents = 0x2,
    SyncTasks = 0x4,
    SyncPrivate = 0x8,
    SyncCreateLocal = 0x10,
    SyncCreateRemote = 0x20,
    SyncDeleteLocal = 0x40,
    SyncDeleteRemote = 0x80,
    SyncConflictDouble = 0x100,
    SyncConflictLastChange = 0x200,
    SyncConflictLocal = 0x400,
    SyncConflictRemote = 0x800,
    SyncConflictAsk = 0x1000,
    SyncConflictIgnore = 0x2000,
};

// A reference as read from an object.
struct SyncReference {
    int32_t Id = 0;   // 0: none
    XDatum Datum;
    XTime Zeit;
    int32_t SeqNo = 0;
    int IsPending() const { return Id != 0 && !Datum.IsValid() && !Zeit.IsValid() && SeqNo == 0; }
};

class SyncPartnerManager {
public:
    static constexpr int FirstLinkedFileSet = 101;
    static constexpr int LastLinkedFileSet = 125;

    SyncPartnerManager(OmbraKalender* engine, SyncUserInterface* ui);
    ~SyncPartnerManager();
    SyncPartnerManager(const SyncPartnerManager&) = delete;
    SyncPartnerManager& operator=(const SyncPartnerManager&) = delete;

    // The connection kinds, in the list (owned): the constructor lists the database server,
    // the shared folder and the internet kind; AddKind appends a kind, or puts it in the place
    // of the listed kind of the same number (GetKind).
    void AddKind(std::unique_ptr<RemoteCalendar> kind);
    RemoteCalendar* GetFirstKind() const { return m_first; }
    OmbraKalender* GetEngine() const { return m_engine; }
    RemoteCalendar* FindKind(int kind) const;
    int NextLinkedFileSet();

    // The password typed at this session's login (memory only), for "use the current user".
    void SetSessionPassword(const char* password) { m_sessionPassword = password ? password : ""; }
    // A new press of "&Synchronize": forgets the choice for all conflicts.
    void NewPress() { m_conflictForAll = 0; }

    // ---- the partner rows (table 30) and their calendar pairs (table 31) ----------------------
    // The password is stored protected (SecretProtection) in the setting
    // "SyncPartnerPassword<id>", since field 9 is too short for the protected form; field 9
    // then holds the protected form's prefix "TDP1:" alone. Any other value of field 9 (a
    // plain password stored before, or a protected value that fits) is read as it stands. ReadPartner: 1 with the row, 0 when there is none.
    // SavePartner: "" or the error; a password that cannot be protected is not stored.
    // SavePairs keeps the pairs under the keys (partner, 0 .. n-1) and deletes the partner's
    // rows from n on. DeletePartner deletes the row and its pairs.
    int ReadPartner(int32_t id, SyncPartnerSettings& partner);
    String SavePartner(const SyncPartnerSettings& partner);
    void ReadPairs(int32_t id, SyncCalendarPairs& pairs);
    String SavePairs(int32_t id, const SyncCalendarPairs& pairs);
    String DeletePartner(int32_t id);
    // A row is listed for a workstation and login when field 4 is 0 or the workstation key and
    // field 5 is 0 or the login's id; only an administrator changes a row stored for all.
    static int IsPartnerVisible(const SyncPartnerSettings& partner, int32_t platz, int32_t loginId);
    static int MayChangePartner(const SyncPartnerSettings& partner, int isAdmin);

    // The run of a stored partner (its row and, with KalChoice 1, its pairs); "Internal Error"
    // for a partner that no longer exists.
    String Run(int32_t partnerId, String& warnings);

    // One partner's run: the error text (empty on success); warnings collect the rest.
    // tablePairs: the partner's rows of table 31 (used with KalChoice 1).
    String Run(const SyncPartnerSettings& partner, const SyncCalendarPairs& tablePairs, String& warnings);

    // ---- reconciliation ----------------------------------------------------------------------
    String SyncLocalObject(int kind, OmbraObject* local, RemoteCalendar* connection, int32_t options,
                           const SyncCalendarPairs& pairs, String& warnings, int requestMode);
    String SyncRemoteObject(int kind, OmbraObject* remote, RemoteCalendar* connection, int32_t options,
                            const SyncCalendarPairs& pairs, String& warnings);
    String ExecuteOperations(RemoteCalendar* connection, int32_t options, String& warnings);
    int AskConflict(int kind, const OmbraObject* local, const OmbraObject* remote);
    SyncOperationList& Operations() { return *m_operations; }
    void ResetOperations() { m_operations = std::make_unique<SyncOperationList>(); }

    // Pieces, public for the run and the tests.
    static SyncReference FindReference(const OmbraObject* object, const String& prefix);
    static int IsChanged(const OmbraObject* object, const SyncReference& stamp);
    static int IsSameStamp(const SyncReference& stamp, const OmbraObject* object);
    static int IsInPairs(const OmbraObject* local, const SyncCalendarPairs& pairs);
    static int MapRemoteToLocal(OmbraObject* target, const OmbraObject* source, const SyncCalendarPairs& pairs);
    static int MapLocalToRemote(const OmbraObject* source, OmbraObject* target, const SyncCalendarPairs& pairs);
    static void SetLocalReference(OmbraObject* target, const OmbraObject* source, const String& prefix);
    void SetRemoteReference(const OmbraObject* source, OmbraObject* target);
    String LocalPrefix();
    static std::unique_ptr<OmbraObject> NewObjectOfKind(int kind);

private:
    struct Context {
        RemoteCalendar* connection;
        int32_t options;
        String prefix;   // the remote prefix
        const SyncCalendarPairs* pairs;
        String* warnings;
    };
    String CreateRemote(int kind, OmbraObject* local, Context& c);
    String CreateLocal(int kind, OmbraObject* remote, Context& c);
    String CopyLocalToRemote(int kind, OmbraObject* local, OmbraObject* remote, Context& c);
    String CopyRemoteToLocal(int kind, OmbraObject* local, OmbraObject* remote, Context& c);
    String SaveLocal(int kind, OmbraObject* stored, OmbraObject* neu, Context& c, int& ok);
    String SaveRemote(int kind, OmbraObject* stored, OmbraObject* neu, Context& c, int& ok);
    String Double(int kind, OmbraObject* local, OmbraObject* remote, Context& c);
    // force: MergeWriteRemote writes the counterpart (its back reference) even when no
    // membership changed; MergeLocalReference then only updates the local reference.
    enum { MergeWriteRemote = 1, MergeLocalReference = 2 };
    String Merge(int kind, OmbraObject* local, OmbraObject* remote, Context& c, int force);
    String RemoveLocally(int kind, OmbraObject* local, Context& c);
    String RemoveRemote(int kind, OmbraObject* remote, Context& c);
    String Choice(int kind, const OmbraObject* local, const OmbraObject* remote, int32_t options, int32_t& choice);
    // Reloads the local object of the id under the table lock and, when it still has a
    // calendar and (seqNo >= 0) the change number seqNo, sets or drops its reference.
    void UpdateLocalReference(int32_t id, int32_t seqNo, const OmbraObject* source, const String& prefix,
                              int pending = 0, int32_t pendingId = 0);

    // Run steps.
    String LogIn(const SyncPartnerSettings& partner, RemoteCalendar* connection);
    void MakePairs(const SyncPartnerSettings& partner, const SyncCalendarPairs& tablePairs, RemoteCalendar* connection,
                   SyncCalendarPairs& pairs);
    void CheckPairs(int32_t options, RemoteCalendar* connection, SyncCalendarPairs& pairs, String& warnings);
    String LocalPhase(KalSearch& search, RemoteCalendar* connection, int32_t options, XDatum end,
                      const SyncCalendarPairs& pairs, String& warnings);
    String RemotePhase(KalSearch& search, RemoteCalendar* connection, int32_t options, XDatum end,
                       const SyncCalendarPairs& pairs, String& warnings);
    String Transfer(RemoteCalendar* connection, int32_t options, String& warnings);
    // After a run that ended inside a transfer of a batch kind: the local objects whose new
    // counterparts were stored get their (unconfirmed) references back.
    String RecoverTransfer(KalSearch& search, RemoteCalendar* connection, int32_t options,
                           const SyncCalendarPairs& pairs, String& warnings);
    String OpenTransferSetting(RemoteCalendar* connection);

    OmbraKalender* m_engine;
    SyncUserInterface* m_ui;
    RemoteCalendar* m_first = nullptr;
    RemoteCalendar* m_last = nullptr;
    std::vector<std::unique_ptr<RemoteCalendar>> m_kinds;
    int m_nextLinked = FirstLinkedFileSet;
    std::unique_ptr<SyncOperationList> m_operations;
    int m_lastChoice = 0;   // radio button of the conflict question chosen last
    int32_t m_conflictForAll = 0;
    std::string m_sessionPassword;
    XDatum m_searchFrom;   // the start of the running search's date range
};

// The lines that a refused or reported save or delete adds to the warnings (the problems of
// SaveObjectWithAll); local selects the local wording of code 0. engine names the calendars.
void AppendSyncSaveReport(String& warnings, OmbraKalender& engine, int kind, const OmbraObject* object, int deleting,
                          const std::vector<KalSaveProblem>& problems, int local);

// The three texts of the conflict question: each side's date line and text joined by "\r\n"
// ("Deleted" for a missing side) and the points in which they differ.
void SyncConflictTexts(int kind, const OmbraObject* local, const OmbraObject* remote, String& localText,
                       String& remoteText, String& difference);
