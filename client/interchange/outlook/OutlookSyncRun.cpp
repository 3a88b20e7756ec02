// The run of the Outlook synchronisation, the reconciliation of one pair, the references on
// both sides and the transfers in both directions.
#include "OutlookSync.h"

#include <cstdlib>
#include <cstring>

#include "EvalContextFunc.h"
#include "FileManager.h"
#include "KalObjectLine.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraKalender.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "OmbraWiederkehrend.h"
#include "OutlookScripts.h"
#include "TBed.h"

namespace {

// Texts of this implementation's own checks (no string of the program's table says them).
const char* const kBrokenReference =
    "The Outlook reference of the following object is damaged; the object was not synchronised:";
const char* const kItemNotRead =
    "The Outlook item of the following object could not be read; nothing was changed on either side:";
const char* const kObjectNotRead =
    "The calendar object named by an Outlook item could not be read; nothing was changed on either side:";
const char* const kItemNotSaved = "Couldn't save the outlook object!";
const char* const kNamedNotRead = "The Outlook folder could not be searched for items already linked.";

bool IsTaskKind(int kind)
{
    // Tasks lie in a folder and have scripts of their own; appointments and events share the
    // calendar folder.
    return kind == KalObjectAufgabe || kind == KalObjectAufgabeW;
}
const char* FolderOf(int kind)
{
    return IsTaskKind(kind) ? "taskfolder" : "calfolder";
}
int Family(int kind)
{
    // A kind and its recurring partner are numbered as a pair: 1 and 2 give 0, 3 and 4 give 1, 5
    // and 6 give 2. SyncObject goes back with family * 2 + 1, plus 1 for a series.
    return (kind - 1) / 2;
}

int UnitMinutes(int mode)
{
    // Mode 4 counts as 28 days (28 * 1440 = 40320), not as a calendar month. An unknown mode gives
    // 0, so callers that divide by the result must pass a mode from 0 to 4.
    switch (mode) {
    case 0: return 1;
    case 1: return 60;
    case 2: return 1440;
    case 3: return 10080;
    case 4: return 40320;
    default: return 0;
    }
}

// Minutes since midnight of a time (its milliseconds kept as a fraction, in ms).
int64_t Ms(const XTime& t)
{
    // The result is in milliseconds. The stored value is one higher than the milliseconds since
    // midnight, so 00:01 is held as 60001 and gives 60000. An invalid time counts as midnight.
    return t.IsValid() ? int64_t(t.GetValue()) - 1 : 0;
}

std::string ToCrLf(const std::string& in)
{
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        // A CR takes a following LF with it, so an existing CR LF is not doubled; a lone CR or a
        // lone LF becomes one CR LF.
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// The note up to the first line that begins with the section heading (no note: empty).
std::string BodyWithoutSection(const char* note, const char* heading)
{
    if (!note)
        return "";
    std::string text = note;
    size_t at = 0;
    const size_t n = std::strlen(heading);
    while (at < text.size()) {
        // The heading counts only at the start of a line, so the same words inside a line stay.
        // The line break before the heading is kept in the result.
        if (text.compare(at, n, heading) == 0)
            return text.substr(0, at);
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            break;
        // Jumps over a whole run of line breaks, so empty lines are passed and the next comparison
        // starts at the first character of a line with text.
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string::npos)
            break;
    }
    return text;
}

XDateTime Cut(XDateTime d)
{
    // SyncObject compares stamps in whole seconds; a fraction kept on one side only would
    // otherwise look like a later change.
    d.CutMS();
    return d;
}

OmbraWiederkehrend* Serie(OmbraObject* o)
{
    return o->GetWiederkehrend();
}

std::unique_ptr<OmbraObject> MakeOfClass(int kind)
{
    // Used when an object changes between the single and the recurring class of its family. A
    // number outside the six kinds gives null, so the caller must pass a valid one.
    switch (kind) {
    case KalObjectTermin: return std::make_unique<OmbraTermin>();
    case KalObjectTerminW: return std::make_unique<OmbraTerminW>();
    case KalObjectAufgabe: return std::make_unique<OmbraAufgabe>();
    case KalObjectAufgabeW: return std::make_unique<OmbraAufgabeW>();
    case KalObjectEreignis: return std::make_unique<OmbraEreignis>();
    case KalObjectEreignisW: return std::make_unique<OmbraEreignisW>();
    default: return nullptr;
    }
}

}   // namespace

std::string OutlookSync::ValueStart()
{
    // The item's property holds this text followed by the object's id in decimal. With the unique
    // id "K7", object 42 is written as "K7T42", and SyncOutlookItem cuts "K7T" off again. The
    // unique id keeps items that another installation linked from being taken for this one's.
    std::string id = m_kal ? m_kal->GetKalUniqueId().GetS() : "";
    return id + "T";
}

void OutlookSync::LogObject(const char* text, KalObjectType kind, const OmbraObject* object)
{
    AddLog(std::string(text));
    if (object) {
        AddLog(std::string(" ") + ObjectLine(kind, object, 1).GetS());
        AddLog(std::string(" ") + ObjectLine(kind, object, 0).GetS());
    }
}

void OutlookSync::LogStoreFailure(KalObjectType kind, const OmbraObject* object, int deletion)
{
    // Only written when a store or deletion failed with no problem list. Callers clear the
    // framework's error before the attempt, so the reason taken here belongs to this object and
    // not to an earlier step.
    AddLog(std::string(OutlookSyncText(deletion ? 716 : 717)));
    AddLog(std::string(" ") + ObjectLine(kind, object, 1).GetS());
    AddLog(std::string(" ") + ObjectLine(kind, object, 0).GetS());
    AddLog(std::string(OutlookSyncText(718)));
    auto e = FileManager::TakeError();
    AddLog(std::string(" ") + (e ? e->GetShortText() : std::string("the calendar data refused the object")));
}

std::string OutlookSync::ItemNaming(int32_t objectId, bool taskFolder)
{
    int f = taskFolder ? 1 : 0;
    if (!m_namingRead[f]) {
        // Set before the search runs, so a failed search is logged once per folder and not tried
        // again for each object. Run clears the flag, which makes the list a snapshot taken at the
        // first question of a run; items linked afterwards are not in it.
        m_namingRead[f] = true;
        SetText("valuestartswith", ValueStart());
        RunTemplate(OutlookScripts::NamedItems, {taskFolder ? "taskfolder" : "calfolder"});
        int32_t error = 1;
        std::string list;
        // The variable error starts at 1 and must be read back as 0, so a script that broke off
        // before setting it also counts as failed.
        if (GetLong("error", error) != 0 || error != 0 || GetText("namedlist", list) != 0) {
            AddLog(std::string(kNamedNotRead));
        } else {
            size_t at = 0;
            while (at < list.size()) {
                size_t nl = list.find('\n', at);
                if (nl == std::string::npos)
                    nl = list.size();
                std::string line = list.substr(at, nl - at);
                at = nl + 1;
                size_t sp = line.find(' ');
                // Each line is the object's id, a space and the EntryID. At most nine digits are
                // taken, which keeps atoi within 32 bits, as 999999999 is below 2147483647.
                if (sp == std::string::npos || sp == 0 || sp > 9)
                    continue;
                bool digits = true;
                for (size_t i = 0; i < sp; ++i)
                    digits = digits && line[i] >= '0' && line[i] <= '9';
                std::string entry = line.substr(sp + 1);
                // The entry later goes into a script template, so it has to pass the same check as
                // one read from a reference.
                if (digits && IsPlainEntryId(entry))
                    m_naming[f].emplace_back(std::atoi(line.substr(0, sp).c_str()), entry);
            }
        }
    }
    // When several items name the same object, the first in the list wins.
    for (const auto& [id, entry] : m_naming[f])
        if (id == objectId)
            return entry;
    return "";
}

int OutlookSync::WasDeleted(int32_t objectId)
{
    // SyncOutlookItem asks this only after the object could not be found without a read error.
    // Each failure gives -1 and not 0, because 0 would make the caller take the item as new.
    if (!m_kal || !m_kal->GetFileSet())
        return -1;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return -1;
    // The condition names the object and the Outlook kind but no workstation prefix, so a
    // reference left by another workstation also proves that the object was once stored.
    std::unique_ptr<TBed> cond(new TBed(new TBed(KalRefField::ObjectId, TBed::Equal, long(objectId)), TBed::And,
                                        new TBed(KalRefField::Kind, TBed::Equal, long(2))));
    KalSelect sel(m_kal->GetFileSet(), KalTable::ExternalRef, cond.get());
    if (!sel)
        return -1;
    long count = 0;
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (r && !r.IsNew())
            ++count;
    }
    tx.Commit();
    return count > 0;
}

// ---- the run -------------------------------------------------------------------------------

String OutlookSync::Run()
{
    // The first error text stops the run: progress does nothing once err is set, and the loops
    // below test it before each step. There is no early return, so CloseOutlook at the end is
    // reached in each case.
    std::string err;
    auto progress = [&](int id, int32_t workload, int32_t position) {
        if (err.empty() && Progress(OutlookSyncText(id), workload, position) != 0)
            err = OutlookSyncText(489);
    };
    // Items may have been changed, linked or deleted in Outlook since an earlier run, so the lists
    // that ItemNaming built then must not be used again.
    m_namingRead[0] = m_namingRead[1] = false;
    m_naming[0].clear();
    m_naming[1].clear();
    const XDatum rs = m_options.rangeStart, re = m_options.rangeEnd;
    const bool anySet = rs.IsValid() || re.IsValid();

    progress(488, 0, 0);
    if (err.empty())
        err = OpenOutlook().GetS();

    struct Pass {
        int getting, syncing;
        long table;
        int32_t on;
    } passes[] = {
        {490, 491, KalTable::Appointment, m_options.appointments},
        {492, 493, KalTable::Event, m_options.events},
        {494, 495, KalTable::Task, m_options.tasks},
    };
    // The calendar side goes first. The objects handled here store their references, so the later
    // walk over Outlook's items meets these pairs with equal stamps and has nothing to transfer
    // for them.
    for (const Pass& pass : passes) {
        progress(pass.getting, 0, 0);
        if (!err.empty() || !pass.on || !m_kal)
            continue;
        // The rows of the range, as ids (the selection is freed before anything is stored).
        std::vector<int32_t> ids;
        {
            KalTransaction tx(1);
            KalSelect sel(m_kal->GetFileSet(), pass.table, nullptr);
            for (long i = 0; i < sel.Count(); ++i) {
                KalRow r = sel.Row(i);
                if (!r || r.IsNew())
                    continue;
                uint32_t f2 = r.Date(KalObjectField::Datum1).GetValue(), f3 = r.Date(KalObjectField::Datum2).GetValue();
                // Events and tasks are taken when their span overlaps the range. For days 10 to
                // 20, a span from 5 to 12 passes, since 12 >= 10 and 5 <= 20, while 5 to 9 does
                // not. For a task, a date of 0 leaves that side open.
                bool take = true;
                // An appointment whose date is 0 is taken in each case: without a range start the
                // first test lets it through, with one the second test does. Whether a series
                // really falls into the range is settled below by its next occurrence.
                if (pass.table == KalTable::Appointment)
                    take = ((!rs.IsValid() || f2 >= rs.GetValue()) && (!re.IsValid() || f2 <= re.GetValue())) ||
                           (rs.IsValid() && f2 == 0);
                else if (pass.table == KalTable::Event)
                    take = !anySet ||
                           ((!rs.IsValid() || f3 >= rs.GetValue()) && (!re.IsValid() || f2 <= re.GetValue())) ||
                           f2 == 0;
                else
                    take = !anySet ||
                           ((!rs.IsValid() || f3 == 0 || f3 >= rs.GetValue()) &&
                            (!re.IsValid() || f2 == 0 || f2 <= re.GetValue())) ||
                           f2 == 1;
                if (take)
                    ids.push_back(r.Long(KalObjectField::Id));
            }
            tx.Commit();
        }
        for (size_t i = 0; i < ids.size() && err.empty(); ++i) {
            progress(pass.syncing, static_cast<int32_t>(ids.size()), static_cast<int32_t>(i));
            // The progress call may just have set err through an abort, so it is tested again
            // before the object is loaded.
            if (!err.empty())
                break;
            int32_t kind = 0;
            FileManager::ClearError();
            std::unique_ptr<OmbraObject> object = m_kal->GetObjectById(ids[i], &kind);
            // The ids were collected beforehand, so an object may no longer be there when its turn
            // comes; it is passed over without ending the run.
            if (!object)
                continue;
            // The selection covers the whole table, so objects that do not list the synchronised
            // calendar are dropped here.
            if (!object->GetIdList().IsIdIn(m_options.kalId))
                continue;
            if (object->GetPrivate() && !m_options.privateEntries)
                continue;
            if (kind == KalObjectAufgabeW)
                continue;
            if (OmbraWiederkehrend* w = Serie(object.get())) {
                // A series belongs to the range when its first occurrence from the range's start
                // is not after the range's end. A series that has run out gives an invalid date
                // and is left alone.
                XDatum next = w->GetNextDatumW(rs);
                if (!next.IsValid() || (re.IsValid() && next > re))
                    continue;
                w->SetDatumW(next, 1);
            }
            err = SyncCalendarObject(object.get(), static_cast<KalObjectType>(kind)).GetS();
        }
    }

    // The Outlook folders.
    for (int folder = 0; folder < 2; ++folder) {
        const bool cal = folder == 0;
        if (cal)
            progress(496, 0, 0);
        else if (err.empty())
            progress(501, 0, 0);
        // Appointments and events lie in one folder, so the calendar folder is walked when either
        // is wanted; the kind is sorted out per item.
        if (cal ? !(m_options.appointments || m_options.events) : !m_options.tasks)
            continue;
        if (m_openCount == 0)
            continue;
        CallProcedure(cal ? "SyncSynchronize1" : "SyncSynchronize2",
                      cal ? OutlookScripts::SyncSynchronize1 : OutlookScripts::SyncSynchronize2);
        int32_t error = 1, itemcount = 0;
        // A missing variable counts as failure, just like error 1. An error text already set is
        // kept, so the caller learns the first cause.
        if ((GetLong("error", error) != 0 || error == 1 || GetLong("itemcount", itemcount) != 0) && err.empty())
            err = OutlookSyncText(cal ? 498 : 500);
        // Outlook counts items from 1. The count is used for the progress only: the walk ends when
        // the script can no longer fetch an item at the index, because deletions during the walk
        // make the count too high.
        for (int32_t index = 1; err.empty();) {
            progress(cal ? 497 : 502, itemcount, index);
            if (!err.empty())
                break;
            RunTemplate(cal ? OutlookScripts::AppointmentItem : OutlookScripts::TaskItem, {std::to_string(index)});
            int32_t isrecurring = 0;
            if (GetLong("error", error) != 0 || error == 1 || GetLong("isrecurring", isrecurring) != 0)
                break;
            // Cleared here because SyncOutlookItem is not called for each item. A flag left over
            // from the item before would keep the index from moving on.
            m_itemRemoved = false;
            if (cal) {
                int32_t allday = 0, duration = 0;
                if (GetLong("alldayevent", allday) != 0 || GetLong("duration", duration) != 0)
                    break;
                bool inRange = false;
                if (isrecurring == 0) {
                    XDateTime start = GetDateVariable("start");
                    // A single unreadable date does not end the run: its raw text is logged, and
                    // the index is raised by hand because continue skips the step at the end of
                    // the loop.
                    if (!start.IsValid()) {
                        std::string raw;
                        GetText("start", raw);
                        AddLog(std::string(OutlookSyncText(499)));
                        AddLog(raw);
                        ++index;
                        continue;
                    }
                    XDatum d = start.GetDatum();
                    inRange = (!rs.IsValid() || d >= rs) && (!re.IsValid() || d <= re);
                } else {
                    // The pattern is read into a temporary recurrence, only to find the next
                    // occurrence; the object itself is filled later by CopyFromOutlook. A pattern
                    // that cannot be read ends the run.
                    OmbraWiederkehrend w;
                    String message = ReadSerie(&w);
                    if (message.Length() > 0) {
                        err = message.GetS();
                        break;
                    }
                    XDatum next = w.GetNextDatumW(rs);
                    inRange = next.IsValid() && (!re.IsValid() || next <= re);
                }
                if (inRange) {
                    // A length of whole days counts as all-day even when the flag is not set: 1440
                    // leaves no remainder, 90 does. The kind handed on is the single one;
                    // SyncOutlookItem raises it for a series.
                    bool isAllDay = allday != 0 || duration % 1440 == 0;
                    if (isAllDay && m_options.events)
                        err = SyncOutlookItem(KalObjectEreignis).GetS();
                    else if (!isAllDay && m_options.appointments)
                        err = SyncOutlookItem(KalObjectTermin).GetS();
                }
            } else if (isrecurring == 0) {
                XDateTime start = GetDateVariable("start"), due = GetDateVariable("ende");
                // A task is skipped when it starts after the range or is due before it. A missing
                // date excludes nothing, so a task without dates is taken.
                bool skip = (start.IsValid() && re.IsValid() && start.GetDatum() > re) ||
                            (due.IsValid() && rs.IsValid() && due.GetDatum() < rs);
                if (!skip)
                    err = SyncOutlookItem(KalObjectAufgabe).GetS();
            }
            // A deleted item moved the later ones up: the same index names the next one.
            if (!m_itemRemoved)
                ++index;
        }
        CallProcedure(cal ? "SyncDeleteObjectItems" : "DeleteItemsObject",
                      cal ? OutlookScripts::SyncDeleteObjectItems : OutlookScripts::DeleteItemsObject);
    }
    CloseOutlook();
    return String(err.c_str());
}

String OutlookSync::SyncCalendarObject(OmbraObject* object, KalObjectType kind)
{
    const char* folder = FolderOf(kind);
    const std::string prefix = m_prefix.GetS();
    std::string entry;
    bool found = false;
    OmbraObject::ExternalRef ref;
    // The first Outlook reference of this workstation counts. With the prefix "P3P", the text
    // "P3P00A1" yields the entry "00A1". The closing P of the prefix keeps "P1P" from matching a
    // reference that begins with "P12P".
    for (int i = 0; object->GetExternalRef(i, ref); ++i)
        if (ref.Kind == 2 && std::strncmp(ref.Text, prefix.c_str(), prefix.size()) == 0) {
            entry = ref.Text + prefix.size();
            found = true;
            break;
        }
    String result;
    int32_t error = 1, deleted = 0, notfound = 0;
    if (!found) {
        // An item that already names the object (a run ended between the item's save and the
        // object's) is linked again, not copied.
        std::string named = ItemNaming(object->GetId(), IsTaskKind(kind));
        if (!named.empty()) {
            RunTemplate(OutlookScripts::FindItem, {named, folder, folder});
            // The link is used again only when the item was found and lies in its folder.
            // Otherwise the object goes on to the branch for new items.
            if (GetLong("error", error) == 0 && error == 0 && GetLong("deleted", deleted) == 0 && deleted == 0) {
                result = CopyToOutlook(object, kind);
                CallProcedure("SyncDeleteObject", OutlookScripts::SyncDeleteObject);
                return result;
            }
        }
        if (m_options.createOutlook) {
            RunTemplate(OutlookScripts::NewItem, {folder});
            if (GetLong("error", error) != 0 || error == 1)
                result = OutlookSyncText(484);
            else
                result = CopyToOutlook(object, kind);
        }
    } else if (!IsPlainEntryId(entry)) {
        // Tested before the entry reaches a template. The result stays empty, so the run goes on
        // with the next object.
        LogObject(kBrokenReference, kind, object);
    } else {
        RunTemplate(OutlookScripts::FindItem, {entry, folder, folder});
        // Tells "the script reported" from "the variable is missing". Without a report neither
        // branch below applies, so a broken script cannot lead to a deletion.
        bool haveError = GetLong("error", error) == 0;
        GetLong("deleted", deleted);
        GetLong("notfound", notfound);
        if (haveError && error == 0 && deleted == 0) {
            result = SyncObject(object, kind);
        } else if ((haveError && error == 1 && notfound == 1) || (haveError && error == 0 && deleted == 1)) {
            // Deleting takes precedence when both options are on. With neither on, the object
            // stays as it is and keeps its reference.
            if (m_options.deleteTidora) {
                std::vector<KalSaveProblem> problems;
                FileManager::ClearError();
                // An old object without a new one asks for a deletion; CopyFromOutlook passes them
                // the other way round to store. A refusal is logged and the run goes on.
                if (!m_kal->SaveObjectWithAll(kind, object, nullptr, 0, 0, 1, 1, problems) && problems.empty())
                    LogStoreFailure(kind, object, 1);
                ReportSaveErrors(kind, object, 1, problems);
            } else if (m_options.createOutlook) {
                // With error 1 the item is gone and a new one is made. Otherwise it still exists
                // in another folder, and SyncObject decides; it makes a new item only if the
                // calendar side has changed.
                if (error == 1) {
                    RunTemplate(OutlookScripts::NewItem, {folder});
                    if (GetLong("error", error) != 0 || error == 1)
                        result = OutlookSyncText(485);
                    else
                        result = CopyToOutlook(object, kind);
                } else {
                    result = SyncObject(object, kind);
                }
            }
        } else {
            // Any other failure says nothing about the item: nothing is deleted or made.
            LogObject(kItemNotRead, kind, object);
        }
    }
    CallProcedure("SyncDeleteObject", OutlookScripts::SyncDeleteObject);
    return result;
}

String OutlookSync::StoreNew(OmbraObject*, KalObjectType kind)
{
    std::unique_ptr<OmbraObject> fresh = m_kal->CreateObject(kind);
    if (!fresh)
        return String(OutlookSyncText(487));
    // The current user is taken off the new object's list, and CopyFromOutlook then enters the
    // synchronised calendar, which may belong to somebody else.
    if (const OmbraBenutzer* akt = m_kal->GetAktBenutzer())
        fresh->GetIdList().RemoveId(akt->GetId());
    return CopyFromOutlook(fresh.get(), kind);
}

String OutlookSync::SyncOutlookItem(KalObjectType kind)
{
    m_itemRemoved = false;
    String result;
    CallProcedure("SyncObjectOutlook1", OutlookScripts::SyncObjectOutlook1);
    int32_t error = 1, recurrencestate = 0, isrecurring = 0;
    if (GetLong("error", error) != 0 || error == 1 || GetLong("recurrencestate", recurrencestate) != 0 ||
        GetLong("isrecurring", isrecurring) != 0)
        return String(OutlookSyncText(486));
    // Outlook's state is 0 for a single item, 1 for the master of a series, and 2 and 3 for an
    // occurrence and an exception. The last two are passed over, since the series is transferred
    // through its master.
    if ((kind == KalObjectTermin || kind == KalObjectEreignis) && recurrencestate > 1) {
        CallProcedure("SyncDeleteUpUps", OutlookScripts::SyncDeleteUpUps);
        return result;
    }
    // The recurring kind directly follows its single kind, so 1 becomes 2 and 5 becomes 6.
    if (isrecurring != 0)
        kind = static_cast<KalObjectType>(kind + 1);
    const std::string start = ValueStart();
    int32_t id = 0;
    // Walks the item's user properties from 1 until the script fails, which is how the end of the
    // list shows. The search stops earlier once a property yields a usable id.
    for (int index = 1;; ++index) {
        RunTemplate(OutlookScripts::UserProperty, {std::to_string(index)});
        std::string name, value;
        if (GetLong("error", error) != 0 || error == 1 || GetText("name", name) != 0 || GetText("value", value) != 0)
            break;
        if (name.compare(0, 6, "Tidora") == 0 && value.size() > start.size() &&
            value.compare(0, start.size(), start) == 0) {
            const char* digits = value.c_str() + start.size();
            int64_t v = 0;
            // The limit stops the loop long before 64 bits overflow, and the test below rejects
            // whatever does not fit a positive 32-bit id. Reading ends at the first character that
            // is no digit. A value that gives no usable id lets the search go on.
            for (const char* c = digits; *c >= '0' && *c <= '9' && v < 100000000000LL; ++c)
                v = v * 10 + (*c - '0');
            if (v > 0 && v <= 0x7FFFFFFF) {
                id = static_cast<int32_t>(v);
                break;
            }
        }
    }
    if (id == 0) {
        if (m_options.createTidora)
            result = StoreNew(nullptr, kind);
    } else {
        int32_t found = 0;
        // An empty result can mean an absent object or a failed read. Clearing the error first
        // lets the TakeError below tell the two apart, and a failed read is only logged, so that
        // no item is deleted because of it.
        FileManager::ClearError();
        std::unique_ptr<OmbraObject> object = m_kal->GetObjectById(id, &found);
        // SyncObject gets the kind of the stored object, not that of the item. A series that
        // became a single item in Outlook, or the reverse, thus arrives there as a change of kind
        // within the family.
        if (object) {
            if (Family(found) != Family(kind))
                result = OutlookSyncText(487);
            else if (!(object->GetPrivate() && !m_options.privateEntries))
                result = SyncObject(object.get(), static_cast<KalObjectType>(found));
        } else if (FileManager::TakeError()) {
            LogObject(kObjectNotRead, kind, nullptr);
        } else if (int deleted = WasDeleted(id); deleted < 0) {
            LogObject(kObjectNotRead, kind, nullptr);
        } else if (deleted) {
            if (m_options.deleteOutlook) {
                // The item goes only when the calendar data prove the deletion and the option
                // allows it; if just createTidora is on, the item becomes a new calendar object
                // instead.
                CallProcedure("SyncDeleteOutlook", OutlookScripts::SyncDeleteOutlook);
                m_itemRemoved = true;
            } else if (m_options.createTidora) {
                result = StoreNew(nullptr, kind);
            }
        } else if (m_options.createTidora) {
            // The object never reached the calendar data (a run ended before it was stored).
            result = StoreNew(nullptr, kind);
        }
    }
    CallProcedure("SyncDeleteUpUps", OutlookScripts::SyncDeleteUpUps);
    return result;
}

// ---- references --------------------------------------------------------------------------

String OutlookSync::StoreOutlookRef(OmbraObject* object, int touch)
{
    // Has to run after the item's Save, since Outlook assigns a new item's EntryID and sets its
    // change time on saving. Touch is 1 when the calendar object was filled from the item and 0
    // when it was the source.
    CallProcedure("SyncGetEntryIdModified", OutlookScripts::SyncGetEntryIdModified);
    // Raised before the reference copies it, so both hold the same number and SyncObject sees no
    // calendar change in the next run.
    object->SetSeqNoChange(object->GetSeqNoChange() + (touch == 1 ? 1 : 0));
    OmbraObject::ExternalRef ref;
    XDateTime lm = GetDateVariable("lastmodified");
    // The item's own change time is the reference's stamp, so the next comparison finds the item
    // unchanged. If it cannot be read, the present time stands in.
    if (lm.IsValid()) {
        ref.Datum = lm.GetDatum();
        ref.Zeit = lm.GetTime();
    } else {
        ref.Datum.SetLocal();
        ref.Zeit.SetCurrent();
    }
    ref.SeqNo = object->GetSeqNoChange();
    ref.Kind = 2;
    // After a transfer to the calendar the object gets the reference's stamp too, so it is not
    // later than the reference and is not sent back to Outlook.
    if (touch == 1)
        object->SetLastModified(ref.Datum, ref.Zeit);
    std::string entry;
    // The new reference is complete and checked before the old ones are removed, so a failure
    // leaves the object's links as they were.
    if (GetText("entryid", entry) != 0 || !IsPlainEntryId(entry) ||
        ref.SetText((std::string(m_prefix.GetS()) + entry).c_str()) != 0)
        return String(OutlookSyncText(527));
    // Removes only this workstation's Outlook references, so that one remains after the new one is
    // added. Those under other prefixes stay.
    object->DeleteExternalRefsPrefix(m_prefix.GetS(), 2);
    object->AddExternalRef(ref);
    return String();
}

String OutlookSync::StoreTidoraRef(OmbraObject* object)
{
    // Both transfers do this first. The item thus names the object before it is saved, and a run
    // that breaks off later leaves a trace that ItemNaming or WasDeleted can use. An object made
    // by StoreNew has its id written here before it is stored itself.
    SetText("valuestartswith", ValueStart());
    SetText("newvalue", ValueStart() + std::to_string(object->GetId()));
    CallProcedure("SyncTransTidoraIdToOut", OutlookScripts::SyncTransTidoraIdToOut);
    int32_t error = 1;
    if (GetLong("error", error) != 0 || error == 1)
        return String(OutlookSyncText(528));
    return String();
}

// ---- reconciliation ------------------------------------------------------------------------

String OutlookSync::SyncObject(OmbraObject* object, KalObjectType kind)
{
    // Works on the item the scripts currently hold as object, so the caller must have fetched it.
    // Decides which side has changed, then calls one of the transfers or returns empty when
    // nothing is to be done.
    const char* folder = FolderOf(kind);
    RunTemplate(OutlookScripts::ItemState, {folder});
    int32_t isrecurring = 0, deleted = 0;
    std::string entry, lmText;
    if (GetLong("isrecurring", isrecurring) != 0 || GetText("entryid", entry) != 0 ||
        GetText("lastmodified", lmText) != 0 || GetLong("deleted", deleted) != 0)
        return String(OutlookSyncText(520));
    XDateTime lm = GetDateVariable("lastmodified");
    if (!lm.IsValid())
        return String(OutlookSyncText(521));
    const std::string prefix = m_prefix.GetS();
    OmbraObject::ExternalRef ref;
    bool found = false, anyOwn = false;
    // Two things are looked for: a reference to exactly this item, and any reference of this
    // workstation at all. An object linked to a different item has the second without the first.
    for (int i = 0; object->GetExternalRef(i, ref); ++i)
        if (ref.Kind == 2 && std::strncmp(ref.Text, prefix.c_str(), prefix.size()) == 0) {
            anyOwn = true;
            if (entry == ref.Text + prefix.size()) {
                found = true;
                break;
            }
        }
    bool calChanged = false, outChanged = false, newObject = false;
    XDateTime objStamp = Cut(XDateTime(object->GetLastModifiedDate(), object->GetLastModifiedTime()));
    XDateTime itemStamp = Cut(lm);
    if (found) {
        // Both sides are measured against the last transfer. With a reference stamp of 10:00:00,
        // an object changed at 10:05:00 counts as changed, while an item still at 10:00:00 does
        // not.
        XDateTime refStamp = Cut(XDateTime(ref.Datum, ref.Zeit));
        // A change in the same second as the last transfer still raised the sequence number.
        calChanged = objStamp > refStamp || object->GetSeqNoChange() > ref.SeqNo;
        outChanged = itemStamp > refStamp;
    } else if (!anyOwn && deleted == 0) {
        // The item names the object while the object names no item: the pair was left
        // half-linked by a run that ended between the two saves. Link it again.
        calChanged = true;
    } else {
        // The object is linked to another item, as happens with a copy made in Outlook that took
        // the property along, or the item lies elsewhere and the object has no link. The item then
        // becomes a calendar object of its own and leaves this object untouched.
        outChanged = true;
        deleted = 0;
        newObject = true;
    }
    if (calChanged && outChanged) {
        int side = 2;   // 0 calendar, 1 Outlook, 2 neither
        switch (m_options.conflictOption) {
        case 0:
            // The later stamp wins, and equal stamps go to the calendar: 10:00:05 on both sides
            // sends the object to Outlook.
            side = objStamp.GetDatum() > itemStamp.GetDatum() ||
                           (objStamp.GetDatum() == itemStamp.GetDatum() && objStamp.GetTime() >= itemStamp.GetTime())
                       ? 0
                       : 1;
            break;
        case 1: side = 1; break;
        case 2: side = 0; break;
        case 3: {
            int answer = ResolveConflict(object, kind);
            if (answer == 3)
                return String(OutlookSyncText(523));
            // The answer 2 clears both flags below, so neither transfer runs and the reference
            // keeps its old stamp; the conflict is therefore found again in the next run.
            side = answer == 0 ? 0 : answer == 1 ? 1 : 2;
            break;
        }
        default: side = 2; break;
        }
        calChanged = side == 0;
        outChanged = side == 1;
    }
    if (calChanged && !outChanged) {
        // The item lies in another folder. The object gives up its references to it, and a new
        // item is made in the proper folder, which CopyToOutlook then fills and links.
        if (deleted == 1) {
            object->DeleteExternalRefsPrefix(m_prefix.GetS(), 2);
            SetText("valuestartswith", ValueStart());
            CallProcedure("SyncObjects1", OutlookScripts::SyncObjects1);
            int32_t error = 1;
            if (GetLong("error", error) != 0 || error == 1)
                return String(OutlookSyncText(524));
            CallProcedure("SyncDeleteObjectUpUps", OutlookScripts::SyncDeleteObjectUpUps);
            RunTemplate(OutlookScripts::NewItem, {folder});
            if (GetLong("error", error) != 0 || error == 1)
                return String(OutlookSyncText(525));
        }
        return CopyToOutlook(object, kind);
    }
    if (outChanged && !calChanged && deleted == 0) {
        bool changedFamily = false;
        int family = Family(kind);
        if (!IsTaskKind(kind)) {
            CallProcedure("SyncGetAllDayEvent", OutlookScripts::SyncGetAllDayEvent);
            int32_t allday = 0, duration = 0;
            if (GetLong("alldayevent", allday) != 0 || GetLong("duration", duration) != 0)
                return String(OutlookSyncText(526));
            bool isAllDay = allday != 0 || duration % 1440 == 0;
            bool isEvent = kind == KalObjectEreignis || kind == KalObjectEreignisW;
            // Appointments and events are different classes in different tables, so a change
            // between them cannot be made in place: the old object is deleted and the item stored
            // as a new one. Deleting comes first, and if it fails nothing is stored, so the entry
            // does not stand in the calendar twice.
            if (isAllDay != isEvent && !newObject) {
                std::vector<KalSaveProblem> problems;
                FileManager::ClearError();
                int removed = m_kal->SaveObjectWithAll(kind, object, nullptr, 0, 0, 1, 1, problems);
                ReportSaveErrors(kind, object, 1, problems);
                if (!problems.empty())
                    return String();
                if (!removed) {
                    LogStoreFailure(kind, object, 1);
                    return String();
                }
                changedFamily = true;
            }
            if (isAllDay != isEvent)
                family = isAllDay ? 2 : 0;
        }
        // Puts family and recurrence together again: family 2 with a recurring item gives 2 * 2 +
        // 1 + 1 = 6, family 0 with a single one gives 1.
        int newKind = family * 2 + 1 + (isrecurring != 0 ? 1 : 0);
        if (!changedFamily && !newObject) {
            std::unique_ptr<OmbraObject> loaded;
            // The transfer works on a copy, so an item that cannot be read or stored leaves the
            // caller's object as it was.
            if (newKind == kind) {
                loaded = object->GetCopy();
            } else {
                loaded = MakeOfClass(newKind);
                // The qualified call copies the part common to the classes, because the source is
                // of another class than the target. CopyFromOutlook then fills the text, dates and
                // pattern from the item.
                loaded->OmbraObject::CopyFrom(*object);
            }
            return CopyFromOutlook(loaded.get(), static_cast<KalObjectType>(newKind));
        }
        return StoreNew(nullptr, static_cast<KalObjectType>(newKind));
    }
    return String();
}

// ---- transfers -----------------------------------------------------------------------------

String OutlookSync::CopyToOutlook(OmbraObject* object, KalObjectType kind)
{
    String message = StoreTidoraRef(object);
    if (message.Length() > 0)
        return message;
    std::string& s = m_script;
    // The script sets error back to 0 only behind Save, so one that stops at any line before
    // leaves 1 and the transfer counts as failed.
    s = "error:=1\n";
    // The value is written into the script as it stands, so it has to be a number, a quoted date
    // or the name of a variable. Subject and note are given by variable name.
    auto prop = [&](const char* name, const std::string& value) {
        s += std::string("call propset,object,\"") + name + "\"," + value + "\n";
    };
    auto num = [&](const char* name, int value) { prop(name, std::to_string(value)); };
    auto date = [&](const char* name, const XDatum& d, const XTime& t) {
        // An invalid time is sent as 00:00, so a date without a time still gives a complete
        // moment.
        prop(name, std::string("\"") + OleDateText(XDateTime(d, t.IsValid() ? t : XTime(0, 0)), 0).GetS() + "\"");
    };
    auto method = [&](const char* name) { s += std::string("call invoke,object,\"") + name + "\"\n"; };
    const int32_t ask = object->GetIdList().GetAsk(m_options.kalId);
    OmbraErinnerung& r = object->GetErinnerung();
    const XTime midnight(0, 0);

    if (!IsTaskKind(kind)) {
        SetText("newbody", BodyWithoutSection(object->GetNotiz(), OutlookSyncText(529)));
        prop("Body", "newbody");
        // Outlook's response status is 5 for not responded, 3 for accepted and 4 for declined.
        // CopyFromOutlook turns them back into 1, 2 and 3. Another value sets only the request
        // flag and leaves the item's status alone.
        switch (ask) {
        case 0:
            num("ResponseRequested", 0);
            num("ResponseStatus", 0);
            break;
        case 1:
            num("ResponseRequested", 1);
            num("ResponseStatus", 5);
            break;
        case 2:
            num("ResponseRequested", 1);
            num("ResponseStatus", 3);
            break;
        case 3:
            num("ResponseRequested", 1);
            num("ResponseStatus", 4);
            break;
        default: num("ResponseRequested", 1); break;
        }
        bool on = false;
        int64_t minutes = 0;
        if (r.GetValid()) {
            if (r.GetTyp() == 0) {
                // A reminder of type 0 is a lead time in units: parameter 2 in mode 1 gives 2 * 60
                // = 120 minutes. It works for a series as well, because it names no date.
                minutes = int64_t(r.GetParam()) * UnitMinutes(r.GetMode());
                on = true;
            } else if (kind == KalObjectTermin) {
                auto* t = static_cast<OmbraTermin*>(object);
                if (r.GetDatum() > t->GetDatum()) {
                    AddLog(std::string(OutlookSyncText(530)));
                } else if (r.GetDatum() == t->GetDatum() && r.GetZeitEntered() > t->GetVon()) {
                    AddLog(std::string(OutlookSyncText(531)));
                } else {
                    // For an appointment at 09:00 and a reminder at 18:00 the day before, this is
                    // 1440 + (540 - 1080) = 900 minutes. The two tests above have ruled out a
                    // reminder after the start.
                    minutes =
                        (t->GetDatum() - r.GetDatum()) * 1440 + (Ms(t->GetVon()) - Ms(r.GetZeitEntered())) / 60000;
                    on = true;
                }
            } else if (kind == KalObjectEreignis) {
                auto* e = static_cast<OmbraEreignis*>(object);
                if (r.GetDatum() > e->GetVon()) {
                    AddLog(std::string(OutlookSyncText(532)));
                } else if (r.GetDatum() == e->GetVon()) {
                    AddLog(std::string(OutlookSyncText(533)));
                } else {
                    // An event starts at 00:00, so a reminder at 18:00 the day before gives 1440 -
                    // 1080 = 360 minutes. One on the first day itself cannot lie before that
                    // start, so it is logged above instead.
                    minutes = (e->GetVon() - r.GetDatum()) * 1440 - Ms(r.GetZeitEntered()) / 60000;
                    on = true;
                }
            }
            // A fixed reminder of a series names one moment, not a lead time: Outlook gets no
            // reminder for it (the calendar object keeps it).
        }
        // Outlook takes the lead time as a 32-bit number, so one outside that range is not sent.
        // ReminderSet 0 is written explicitly because the item may still carry a reminder from an
        // earlier transfer.
        if (on && minutes >= 0 && minutes <= 0x7FFFFFFF) {
            num("ReminderSet", 1);
            num("ReminderMinutesBeforeStart", static_cast<int>(minutes));
        } else {
            num("ReminderSet", 0);
        }
    }
    if (kind == KalObjectTermin || kind == KalObjectTerminW) {
        auto* t = static_cast<OmbraTermin*>(object);
        SetText("newsubject", t->GetText().GetS());
        prop("Subject", "newsubject");
        // An end less than a minute after the start (as an item that ended before it began
        // arrives) goes out one minute after it: an item of no length counts as all-day.
        XTime bis = t->GetBis();
        // The last test keeps the end within the day: a start at 23:59 plus one minute would be
        // 24:00, so that end is left as it is. Both values carry the same offset of one, so adding
        // 60000 to the stored value is exactly a minute.
        if (t->GetVon().IsValid() && Ms(bis) - Ms(t->GetVon()) < 60000 && Ms(t->GetVon()) + 60000 < 86400000)
            bis.SetValue(t->GetVon().GetValue() + 60000);
        if (kind == KalObjectTermin) {
            date("Start", t->GetDatum(), t->GetVon());
            date("End", t->GetDatum(), bis);
            // The item may have been a series before; without this its old pattern would remain
            // beside the new dates.
            method("ClearRecurrencePattern");
        } else {
            // The first occurrence gives the item its date and times, and the pattern is written
            // on top of it.
            XDatum begin = Serie(object)->GetBeginW();
            date("Start", begin, t->GetVon());
            date("End", begin, bis);
            WriteSerie(Serie(object), t->GetVon(), bis, 0);
        }
    } else if (kind == KalObjectEreignis || kind == KalObjectEreignisW) {
        auto* e = static_cast<OmbraEreignis*>(object);
        SetText("newsubject", e->GetText().GetS());
        prop("Subject", "newsubject");
        num("AllDayEvent", 1);
        if (kind == KalObjectEreignis) {
            date("Start", e->GetVon(), midnight);
            // Outlook's end is the midnight after the last day: an event from the 3rd to the 5th
            // ends on the 6th at 00:00. CopyFromOutlook takes the day off again.
            date("End", e->GetBis() + 1, midnight);
            method("ClearRecurrencePattern");
        } else {
            XDatum begin = Serie(object)->GetBeginW();
            // In a recurring event this field holds the length in days, not a date. A length of 3
            // gives an end three days after the begin and a duration of 4320 minutes; less than 1
            // counts as 1.
            int n = static_cast<int>(e->GetBis().GetValue());
            if (n < 1)
                n = 1;
            date("Start", begin, midnight);
            date("End", begin + n, midnight);
            // The all-day flag and the dates are run as a script of their own, so they are in the
            // item before the pattern. The text then starts over with error at 1 for the pattern
            // and Save.
            s += "error:=0\nquit\n";
            RunScript(s);
            s = "error:=1\n";
            WriteSerie(Serie(object), XTime(), XTime(), n * 1440);
        }
    } else {
        auto* a = static_cast<OmbraAufgabe*>(object);
        // A task's note goes out whole, because CopyFromOutlook adds no section about place,
        // resources and organizer to tasks.
        SetText("newbody", object->GetNotiz() ? object->GetNotiz() : "");
        prop("Body", "newbody");
        if (ask >= 0 && ask <= 3)
            num("ResponseState", ask);
        if (r.GetValid()) {
            num("ReminderSet", 1);
            // A task's reminder is a moment of its own and not a lead time, so no minutes are
            // worked out here.
            date("ReminderTime", r.GetDatum(), r.GetZeit());
        } else {
            num("ReminderSet", 0);
        }
        SetText("newsubject", a->GetText().GetS());
        prop("Subject", "newsubject");
        if (kind == KalObjectAufgabe) {
            const bool von = a->GetVon().IsValid(), bis = a->GetBis().IsValid();
            // With only one of the two dates set, neither is written: the item keeps the dates it
            // has, and the log says so.
            if (von != bis) {
                AddLog(std::string(OutlookSyncText(534)));
            } else {
                // Outlook uses 1 January 4501 for "no date", so this clears a date the item still
                // has.
                XDatum noDate(1, 1, 4501);
                date("StartDate", von ? a->GetVon() : noDate, midnight);
                date("DueDate", bis ? a->GetBis() : noDate, midnight);
            }
            num("Complete", a->GetErledigt() ? 1 : 0);
            int p = a->GetPrioritaet();
            // Outlook knows 0 low, 1 normal and 2 high. Priority 0 goes out as normal, 1 to 5 as
            // low and above 5 as high. CopyFromOutlook returns 0, 1 or 10, so a priority of 7
            // comes back as 10 after a change in Outlook.
            num("Importance", p == 0 ? 1 : p > 5 ? 2 : 0);
        } else {
            AddLog(std::string(OutlookSyncText(535)));
        }
    }
    method("Save");
    s += "error:=0\nquit\n";
    RunScript(s);
    int32_t error = 1;
    if (GetLong("error", error) != 0 || error != 0)
        return String(kItemNotSaved);
    // Touch 0: the object was the source, so its own stamp and sequence number stay, and only the
    // reference is renewed.
    message = StoreOutlookRef(object, 0);
    if (message.Length() > 0)
        return message;
    // The reference lives in the object, so it has to be stored for the link to last. If the run
    // ends before this line, the item already names the object, and the next run joins the two
    // through ItemNaming.
    object->Save(m_kal->GetFileSet());
    return String();
}

String OutlookSync::CopyFromOutlook(OmbraObject* object, KalObjectType kind)
{
    String message = StoreTidoraRef(object);
    int32_t error = 1;
    if (message.Length() == 0) {
        // Writing the property changes the item, so it is saved before its change time is read. In
        // the other order the reference would hold an older time, and the next run would take the
        // item as changed.
        CallProcedure("SyncSaveObject", OutlookScripts::SyncSaveObject);
        if (GetLong("error", error) != 0 || error != 0)
            message = kItemNotSaved;
    }
    if (message.Length() == 0) {
        if (IsTaskKind(kind))
            CallProcedure("SyncTidoraFromOutlook2", OutlookScripts::SyncTidoraFromOutlook2);
        else
            CallProcedure("SyncTidoraFromOutlook1", OutlookScripts::SyncTidoraFromOutlook1);
        // Done before the object is filled and stored, so the new reference goes into the calendar
        // data in the same store as the contents.
        message = StoreOutlookRef(object, 1);
    }
    if (message.Length() > 0) {
        CallProcedure("SyncDeleteRecPattern", OutlookScripts::SyncDeleteRecPattern);
        return message;
    }
    auto text = [&](const char* name) {
        std::string t;
        GetText(name, t);
        return t;
    };
    auto number = [&](const char* name, int32_t& v) { return GetLong(name, v) == 0; };
    OmbraErinnerung& r = object->GetErinnerung();
    const int32_t kalId = m_options.kalId;
    // Keeps the dates as Outlook gave them, so the error text can show what could not be read.
    std::string raws = text("start") + "\r\n" + text("ende");
    XDateTime start = GetDateVariable("start"), ende = GetDateVariable("ende");
    std::vector<KalSaveProblem> problems;
    bool store = true;
    std::string result;

    if (!IsTaskKind(kind)) {
        std::string note = text("body");
        std::string location = text("location"), resources = text("resource"), organizer = text("organizer");
        // The calendar object has no fields of its own for these three here, so they are added to
        // the note as a section, and a line is written only for one that is filled.
        if (!location.empty() || !resources.empty() || !organizer.empty()) {
            if (!note.empty())
                note += "\r\n";
            note += OutlookSyncText(506);
            if (!location.empty())
                note += std::string("\r\n") + OutlookSyncText(507) + location;
            if (!resources.empty())
                note += std::string("\r\n") + OutlookSyncText(508) + resources;
            if (!organizer.empty())
                note += std::string("\r\n") + OutlookSyncText(509) + organizer;
        }
        object->SetNotiz(ToCrLf(note).c_str());
        int32_t requested = 0, status = 0, state = 0;
        number("responserequested", requested);
        number("responsestatus", status);
        // The reverse of the switch in CopyToOutlook: 3 gives 2, 4 gives 3, and 1, 2 and 5 give 1.
        // Without a requested response the state is 0.
        if (requested != 0)
            state = status == 3 ? 2 : status == 4 ? 3 : (status == 1 || status == 2 || status == 5) ? 1 : 0;
        object->GetIdList().AddId(kalId);
        object->GetIdList().SetAsk(kalId, state, 0);

        int32_t reminderset = 0, m = 0;
        bool reminder = number("reminderset", reminderset) && number("reminderminutes", m) && reminderset != 0;
        const bool isEvent = kind == KalObjectEreignis || kind == KalObjectEreignisW;
        if (!isEvent) {
            auto* t = static_cast<OmbraTermin*>(object);
            std::string subject = ToCrLf(text("subject"));
            t->SetText(String(subject.c_str()));
            if (start.IsValid() && ende.IsValid()) {
                // An appointment has one date and two times, so of an item that runs over midnight
                // only the first day is kept, and the log names it.
                if (start.GetDatum() != ende.GetDatum()) {
                    if (kind == KalObjectTermin)
                        AddLog(OutlookSyncText(511) + subject + OutlookSyncText(512) + text("start") +
                               OutlookSyncText(513));
                    else
                        AddLog(OutlookSyncText(515) + subject + OutlookSyncText(516));
                }
                // A recurring appointment gets no date of its own; its days come from the pattern
                // read below.
                t->SetDatum(kind == KalObjectTermin ? start.GetDatum() : XDatum());
                t->SetVon(start.GetTime());
                XTime bis = ende.GetTime();
                if (bis <= start.GetTime()) {
                    // Keeps the end after the start. An item from 22:00 to 02:00 the next day ends
                    // up as 22:00 plus one millisecond, which CopyToOutlook stretches to a minute
                    // when it goes back.
                    bis.SetValue(start.GetTime().GetValue() + 1);
                }
                t->SetBis(bis);
                if (kind == KalObjectTerminW) {
                    String serie = ReadSerie(Serie(object));
                    if (serie.Length() > 0) {
                        result = serie.GetS();
                        // The object is not stored and the text ends the run, but the method goes
                        // on to its end so that the pattern's cleanup still runs.
                        store = false;
                    }
                }
            } else {
                result = OutlookSyncText(kind == KalObjectTermin ? 510 : 514) + std::string("\r\n") + raws;
                store = false;
            }
            if (reminder) {
                r.SetValid(1);
                r.SetTyp(0);
                r.SetZeitEntered(XTime(0, 0));
                // The largest unit that divides the minutes wins: 120 gives mode 1 with 2, and 90
                // stays mode 0 with 90. Zero is divisible by each unit and becomes mode 4 with 0,
                // still a reminder at the start.
                int mode = m % 40320 == 0 ? 4 : m % 10080 == 0 ? 3 : m % 1440 == 0 ? 2 : m % 60 == 0 ? 1 : 0;
                r.SetMode(mode);
                r.SetParam(m / UnitMinutes(mode));
                if (kind == KalObjectTermin)
                    r.CalculateDatum(object->GetBaseDate(), object->GetBaseTime());
            } else {
                r.SetValid(0);
            }
        } else {
            auto* e = static_cast<OmbraEreignis*>(object);
            e->SetText(String(ToCrLf(text("subject")).c_str()));
            if (start.IsValid() && ende.IsValid()) {
                XDatum s = start.GetDatum(), en = ende.GetDatum();
                if (kind == KalObjectEreignis) {
                    // Outlook's end day is exclusive, so the 3rd to the 6th is stored as the 3rd
                    // to the 5th. Equal dates give an event of one day, and dates in reverse order
                    // are swapped first.
                    if (s < en) {
                        e->SetVon(s);
                        e->SetBis(en - 1);
                    } else if (s == en) {
                        e->SetVon(s);
                        e->SetBis(s);
                    } else {
                        e->SetVon(en);
                        e->SetBis(s - 1);
                    }
                } else {
                    // A recurring event stores its length in days where a single one has its last
                    // day: the 3rd to the 6th gives 3. The sign is dropped and 1 is the least.
                    int64_t n = en - s;
                    if (n < 0)
                        n = -n;
                    if (n < 1)
                        n = 1;
                    XDatum length;
                    length.SetValue(static_cast<uint32_t>(n));
                    e->SetVon(XDatum());
                    e->SetBis(length);
                    String serie = ReadSerie(Serie(object));
                    if (serie.Length() > 0) {
                        result = serie.GetS();
                        store = false;
                    }
                }
            } else {
                result = OutlookSyncText(517) + std::string("\r\n") + raws;
                store = false;
            }
            if (reminder) {
                r.SetValid(1);
                // Only lead times of whole days stay relative for an event. Others become a fixed
                // reminder with a date and a time, worked out below.
                if (m % 40320 == 0 || m % 10080 == 0 || m % 1440 == 0) {
                    int mode = m % 40320 == 0 ? 4 : m % 10080 == 0 ? 3 : 2;
                    r.SetTyp(0);
                    r.SetMode(mode);
                    r.SetParam(m / UnitMinutes(mode));
                    r.SetZeitEntered(XTime(0, 0));
                } else {
                    // A fixed reminder m minutes before the day's 00:00.
                    // (m is not negative and not a multiple of 1440 here.)
                    int64_t lead = m < 0 ? 0 : m;
                    // The days are rounded up and the rest is the time on that day. 900 minutes
                    // give 1 day and 1440 - 900 = 540, so 09:00 the day before; 1500 give 2 days
                    // and 1380, so 23:00 two days before.
                    int days = static_cast<int>((lead + 1439) / 1440);
                    int rest = static_cast<int>(int64_t(days) * 1440 - lead);
                    XTime at(rest / 60, rest % 60);
                    r.SetTyp(1);
                    r.SetMode(0);
                    r.SetParam(0);
                    XDatum base = object->GetBaseDate();
                    // A series may have no base date to count back from, in which case the
                    // reminder gets none and only its time is kept.
                    r.SetDatum(base.IsValid() ? base - days : XDatum());
                    r.SetZeit(at);
                    r.SetZeitEntered(at);
                }
                if (kind == KalObjectEreignis)
                    r.CalculateDatum(object->GetBaseDate(), object->GetBaseTime());
            } else {
                r.SetValid(0);
            }
        }
    } else {
        auto* a = static_cast<OmbraAufgabe*>(object);
        int32_t importance = 1, status = 0, reminderset = 0, complete = 0;
        number("importance", importance);
        // Low becomes 1, high 10 and normal 0, which CopyToOutlook turns back into the same three
        // steps.
        a->SetPrioritaet(importance == 0 ? 1 : importance == 2 ? 10 : 0);
        object->SetNotiz(ToCrLf(text("body")).c_str());
        number("responsestatus", status);
        object->GetIdList().AddId(kalId);
        object->GetIdList().SetAsk(kalId, status >= 1 && status <= 3 ? status : 0, 0);
        if (number("reminderset", reminderset) && reminderset != 0 && m_context->GetVariable("remindertime")) {
            XDateTime at = GetDateVariable("remindertime");
            if (!at.IsValid()) {
                // The reminder the object already has is left as it is, since the item says there
                // is one but not when.
                AddLog(std::string(OutlookSyncText(518)));
            } else {
                r.SetValid(1);
                r.SetTyp(1);
                r.SetMode(0);
                r.SetParam(0);
                r.SetDatum(at.GetDatum());
                r.SetZeit(at.GetTime());
                r.SetZeitEntered(at.GetTime());
                if (kind == KalObjectAufgabe)
                    r.CalculateDatum(object->GetBaseDate(), object->GetBaseTime());
            }
        } else if (m_context->GetVariable("reminderset") && reminderset == 0) {
            // Removed only when the item really reported that it has no reminder; a property that
            // was not read leaves the object's reminder alone.
            r.SetValid(0);
        }
        a->SetText(String(ToCrLf(text("subject")).c_str()));
        if (kind == KalObjectAufgabe) {
            // The object may be a copy with dates from before. Clearing them first makes a date
            // removed in Outlook disappear here as well.
            a->SetVon(XDatum());
            a->SetBis(XDatum());
            if (start.IsValid() && ende.IsValid()) {
                // The earlier date becomes the begin even if Outlook gives the two in reverse
                // order.
                a->SetVon(start.GetDatum() <= ende.GetDatum() ? start.GetDatum() : ende.GetDatum());
                a->SetBis(start.GetDatum() <= ende.GetDatum() ? ende.GetDatum() : start.GetDatum());
            } else if (start.IsValid()) {
                a->SetVon(start.GetDatum());
            } else if (ende.IsValid()) {
                a->SetBis(ende.GetDatum());
            }
            number("complete", complete);
            a->SetErledigt(complete != 0 ? 1 : 0);
        } else {
            AddLog(std::string(OutlookSyncText(519)));
            // A recurring task is logged and not stored, and the result stays empty, so the run
            // goes on.
            store = false;
        }
    }
    if (store) {
        FileManager::ClearError();
        // No old object and the filled one as the new one means store. A refusal is logged, either
        // from the problem list or with the framework's reason, and does not end the run, since
        // result stays empty.
        int stored = m_kal->SaveObjectWithAll(kind, nullptr, object, 0, 0, 1, 1, problems);
        ReportSaveErrors(kind, object, 0, problems);
        if (!stored && problems.empty())
            LogStoreFailure(kind, object, 0);
    }
    CallProcedure("SyncDeleteRecPattern", OutlookScripts::SyncDeleteRecPattern);
    return String(result.c_str());
}
