/*
 * Reads, stores and deletes calendar selections and puts a selection into effect in the calendar
 * engine. A selection is one row of CalendarSelection plus one row of SelectionMember per
 * calendar, numbered by position. Changes to both tables share one transaction, and an error
 * returns before its Commit. ShowKalList works on the engine alone: it turns the placeholders into
 * real ids, then sets the current calendar, which calendars show and their order, and reports what
 * has to be loaded again. ApplyKalSelection joins the two halves by reading a record and handing
 * it to ShowKalList.
 */
#include "KalSelections.h"

#include <algorithm>
#include <memory>

#include "KalRows.h"
#include "KalSchema.h"
#include "OmbraBenIdList.h"
#include "OmbraKalender.h"
#include "OmbraLogin.h"

namespace {

namespace Sel {
enum : short { Id = 1, Name = 2, SavedFor = 3, Platz = 4, LoginId = 5, CurrentKal = 6 };
}
namespace Member {
enum : short { SelectionId = 1, Position = 2, KalId = 3, Flag = 4 };
}

// Placeholders in stored selections, resolved when a selection is shown: 0 stands for the current
// calendar and -1 for the default calendar of the login.
constexpr int32_t kCurrentCalendar = 0;
constexpr int32_t kDefaultCalendar = -1;

int32_t CurrentId(const OmbraKalender& engine)
{
    const OmbraBenutzer* current = engine.GetAktBenutzer();
    return current ? current->GetId() : 0;
}

int32_t DefaultCalendar(const OmbraKalender& engine)
{
    const OmbraLogin* login = engine.GetAktLogin();
    return login ? login->GetDefaultKal() : 0;
}

// Step 1: the calendar to make current.
int32_t ResolveCurrent(const OmbraKalender& engine, int32_t stored)
{
    const int32_t current = CurrentId(engine);
    // Without a login the default is 0, which the next test treats as keeping the current
    // calendar.
    const int32_t wanted = stored == kDefaultCalendar ? DefaultCalendar(engine) : stored;
    if (wanted == kCurrentCalendar)
        return current;
    // A calendar that is not found or is linked cannot become the current one; the present one
    // stays.
    const OmbraBenutzer* kal = engine.GetBenutzer(wanted);
    if (!kal || kal->IsLinked())
        return current;
    return wanted;
}

}   // namespace

// Replaces ids by the calendars really shown, without placeholders or duplicates. A 0 in the list
// means the calendar that becomes current here, not the one before: with default 9, an ordinary
// calendar, current -1 and ids 0, -1, 7, 7 the result is 9, 7.
KalSelectionReload ShowKalList(OmbraKalender& engine, int32_t current, std::vector<int32_t>& ids)
{
    const int32_t c = ResolveCurrent(engine, current);
    const int32_t defaultKal = DefaultCalendar(engine);
    std::vector<int32_t> resolved;
    for (int32_t id : ids) {
        if (id == kCurrentCalendar)
            id = c;
        else if (id == kDefaultCalendar)
            id = defaultKal;
        if (id > 0 && std::find(resolved.begin(), resolved.end(), id) == resolved.end())
            resolved.push_back(id);
    }
    // The current calendar is shown even if the selection does not list it; it then comes last.
    if (c > 0 && std::find(resolved.begin(), resolved.end(), c) == resolved.end())
        resolved.push_back(c);
    ids = resolved;

    if (c > 0 && c != CurrentId(engine))
        engine.SetAktBenutzer(c);

    KalSelectionReload reload;
    for (OmbraBenutzer* kal = engine.GetBenutzer(); kal; kal = kal->GetNext()) {
        const bool listed = std::find(ids.begin(), ids.end(), kal->GetId()) != ids.end();
        if (!listed) {
            kal->SetShow(0);
        } else if (!kal->GetShow()) {
            kal->SetShow(1);
            // Just linked calendars that were hidden until now ask for a reload. The first one is
            // reported by its id; a second one sets mode to 1, as a single id no longer covers
            // them.
            if (kal->IsLinked()) {
                if (reload.kalId == 0)
                    reload.kalId = kal->GetId();
                else
                    reload.mode = 1;
            }
        }
    }
    OmbraBenIdList order;
    for (int32_t id : ids)
        order.AddId(id);
    engine.SetSortKals(order);
    return reload;
}

// Clears the record first, so an id without a row leaves the defaults and still returns 0.
// Otherwise the result is -1 without a file set, or the transaction's error code.
int ReadKalSelection(FileSet* fs, int32_t id, KalSelectionRecord& record)
{
    record = KalSelectionRecord();
    if (!fs)
        return -1;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    {
        // The inner block ends the row and the select before the transaction is committed.
        KalRow row = KalRow::ByKey(fs, KalTable::CalendarSelection, KalKey().Long(id).Data());
        if (row && !row.IsNew()) {
            record.name = row.Text(Sel::Name);
            record.savedFor = row.Long(Sel::SavedFor);
            record.platz = row.Long(Sel::Platz);
            record.loginId = row.Long(Sel::LoginId);
            record.currentKal = row.Long(Sel::CurrentKal);
        }
        TBed condition(Member::SelectionId, TBed::Equal, long(id));
        // Sorting by position restores the order in which the calendars were stored.
        const long order[] = {Member::Position};
        std::unique_ptr<Select> select(fs->SelectTables(KalTable::SelectionMember, &condition, 0, 0, order, 1));
        for (long i = 0; select && i < select->GetCount(); ++i) {
            KalRow member(fs, select->GetTable(i));
            if (member)
                record.members.push_back(member.Long(Member::KalId));
        }
    }
    return tx.Commit();
}

KalSelectionReload ApplyKalSelection(OmbraKalender& engine, int32_t id)
{
    KalSelectionRecord record;
    ReadKalSelection(engine.GetFileSet(), id, record);
    return ShowKalList(engine, record.currentKal, record.members);
}

// Place and login are left out, as they describe who is at the dialog and not an edit. The order
// of members counts: 3, 5 against 5, 3 is a change.
bool KalSelectionChanged(const KalSelectionRecord& stored, const KalSelectionRecord& shown)
{
    return stored.name != shown.name || stored.savedFor != shown.savedFor || stored.currentKal != shown.currentKal ||
           stored.members != shown.members;
}

namespace {

// Runs inside the caller's transaction, so an error part way leaves the decision to the caller,
// which returns without committing. A selection without members gives 0.
int DeleteMembers(FileSet* fs, int32_t id)
{
    TBed condition(Member::SelectionId, TBed::Equal, long(id));
    KalSelect select(fs, KalTable::SelectionMember, &condition);
    if (!select)
        return KalErrorCode(-1);
    for (long i = 0; i < select.Count(); ++i) {
        KalRow member = select.Row(i);
        if (!member)
            return KalErrorCode(-1);
        if (int rc = member.Delete())
            return rc;
    }
    return 0;
}

}   // namespace

int StoreKalSelection(FileSet* fs, int32_t id, const KalSelectionRecord& shown)
{
    if (!fs || id <= 0)
        return -1;
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    {
        KalRow row = KalRow::ByKey(fs, KalTable::CalendarSelection, KalKey().Long(id).Data());
        if (!row)
            return KalErrorCode(-1);
        row.SetText(Sel::Name, shown.name);
        row.Set(Sel::SavedFor, shown.savedFor);
        row.Set(Sel::Platz, shown.platz);
        row.Set(Sel::LoginId, shown.loginId);
        row.Set(Sel::CurrentKal, shown.currentKal);
        if (int rc = row.Save())
            return rc;
    }
    // The old members go first, because writing by position would leave the tail of a longer list
    // behind: with five stored and three new ones, positions 3 and 4 would remain.
    if (int rc = DeleteMembers(fs, id))
        return rc;
    for (size_t position = 0; position < shown.members.size(); ++position) {
        KalRow member = KalRow::ByKey(fs, KalTable::SelectionMember, KalKey().Long(id).Long(int32_t(position)).Data());
        if (!member)
            return KalErrorCode(-1);
        member.Set(Member::KalId, shown.members[position]);
        member.Set(Member::Flag, 1);
        if (int rc = member.Save())
            return rc;
    }
    return tx.Commit();
}

int DeleteKalSelection(FileSet* fs, int32_t id)
{
    if (!fs || id <= 0)
        return -1;
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    {
        KalRow row = KalRow::ByKey(fs, KalTable::CalendarSelection, KalKey().Long(id).Data());
        if (!row)
            return KalErrorCode(-1);
        if (int rc = row.Delete())
            return rc;
    }
    if (int rc = DeleteMembers(fs, id))
        return rc;
    return tx.Commit();
}

// An empty result can also mean that there is no file set or that the transaction did not begin;
// the caller is not told which.
std::vector<KalSelectionRow> ReadKalSelectionRows(FileSet* fs)
{
    std::vector<KalSelectionRow> rows;
    if (!fs)
        return rows;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return rows;
    {
        KalSelect select(fs, KalTable::CalendarSelection, nullptr);
        for (long i = 0; i < select.Count(); ++i) {
            KalRow row = select.Row(i);
            if (!row)
                continue;
            KalSelectionRow r;
            r.id = row.Long(Sel::Id);
            r.name = row.Text(Sel::Name);
            r.kind = row.Long(Sel::SavedFor);
            r.platz = row.Long(Sel::Platz);
            r.loginId = row.Long(Sel::LoginId);
            rows.push_back(std::move(r));
        }
    }
    tx.Commit();
    return rows;
}

// An administrator sees every selection. For others kind 2 is hidden whoever stored it, and
// SelectionBelongs decides on the rest by place and login.
bool KalSelectionListed(const KalSelectionRow& row, bool admin, int32_t platzKey, bool loginActive, int32_t loginId)
{
    if (admin)
        return true;
    return row.kind != 2 && KalCalendarMenu::SelectionBelongs(row, platzKey, loginActive, loginId);
}
