// The overlap check after an appointment was stored, and its message (see GuardedSave.h).
//
// OverlapCheck(edited, previous), with the check switched on:
//   - skipped when previous is given and nothing that places the appointment changed: the same
//     start and end time, no calendar that previous lacks, and the same date (single) or the
//     same recurrence rule (recurring; a changed rule alone runs the check);
//   - a single appointment is compared with the appointments of its day (GetTermine);
//   - a recurring one, occurrence by occurrence from the window's date d up to the days of
//     the setting ahead (exclusive), with the single appointments of those days, read once
//     ordered by date, and with every recurring appointment; both read in one reading
//     sub-transaction under the table lock with the message loop off, the messages shown
//     after. A day count of 0 or less checks no occurrence, and the days never reach past
//     the last date a date holds.
// Two appointments overlap when the other starts before this one ends and ends after it
// starts (touching is no overlap); each calendar of edited (in its order) that the other is
// also in gives one message, and a No stops every further message.
#include "GuardedSave.h"

#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "KalSchema.h"
#include "SaveTexts.h"
#include "Select.h"
#include "TBed.h"
#include "Table.h"

#include <algorithm>
#include <vector>

namespace {

bool Overlaps(const OmbraTermin& a, const OmbraTermin& b)
{
    return b.GetVon() < a.GetBis() && b.GetBis() > a.GetVon();
}

// Every calendar of edited is one that previous has too.
bool NoNewCalendar(const OmbraTermin& edited, const OmbraTermin& previous)
{
    const OmbraBenIdList& list = edited.GetIdList();
    for (int i = 0; i < list.GetCount(); ++i)
        if (!previous.GetIdList().IsIdIn(list[i]))
            return false;
    return true;
}

bool SameRule(const OmbraTermin& a, const OmbraTermin& b)
{
    const OmbraWiederkehrend* ra = a.GetWiederkehrend();
    const OmbraWiederkehrend* rb = b.GetWiederkehrend();
    return ra && rb && ra->Compare(*rb) == 0;
}

// The rows of table 5 that meet the condition, ordered by date, loaded as objects of T.
template <class T>
std::vector<std::unique_ptr<T>> LoadSelected(FileSet* fs, TBed* condition)
{
    std::vector<std::unique_ptr<T>> out;
    std::unique_ptr<TBed> own(condition);
    const long order[] = {KalObjectField::Datum1};
    std::unique_ptr<Select> sel(fs->SelectTables(KalTable::Appointment, condition, 0, 0, order, 1));
    if (!sel)
        return out;
    for (long i = 0; i < sel->GetCount(); ++i) {
        Table* row = sel->GetTable(i);
        if (!row)
            continue;
        auto object = std::make_unique<T>();
        if (!row->isnew() && object->Load(fs, row) == 0)
            out.push_back(std::move(object));
        fs->FreeTable(row);
    }
    return out;
}

// The date of an appointment as listed: a recurring one's current occurrence.
XDatum ListedDate(const OmbraTermin& a)
{
    if (const OmbraWiederkehrend* rule = a.GetWiederkehrend())
        return rule->GetSetDatumW();
    return a.GetDatum();
}

}   // namespace

int GuardedSave::OverlapMessage(const OmbraTermin& other, const OmbraBenutzer& calendar)
{
    std::string text = FormatSaveText(160, {DateText(ListedDate(other)), calendar.GetText().GetS()});
    const std::string times = " " + TimeText(other.GetVon()) + "-" + TimeText(other.GetBis());
    if (m_engine.IsToShowTerminDetail(&other))
        text += times + ": " + other.GetText().GetS();
    else if (m_engine.IsToShowTermin(&other, &calendar, 1))
        text += times + SaveText(161);
    else
        text += SaveText(162);
    text += SaveText(163);
    return m_questions.Ask(text, SaveText(164), kStyleYesNo) == kAnswerYes ? 1 : 0;
}

void GuardedSave::OverlapCheck(const OmbraTermin& edited, const OmbraTermin* previous)
{
    if (!m_overlapOn)
        return;
    const bool recurring = edited.IsWiederkehrend() != 0;
    if (previous && edited.GetVon() == previous->GetVon() && edited.GetBis() == previous->GetBis() &&
        NoNewCalendar(edited, *previous) &&
        (recurring ? SameRule(edited, *previous) : edited.GetDatum() == previous->GetDatum()))
        return;

    bool go = true;
    auto compare = [&](const OmbraTermin& other) {
        if (other.GetId() == edited.GetId() || !Overlaps(edited, other))
            return;
        const OmbraBenIdList& list = edited.GetIdList();
        for (int i = 0; i < list.GetCount() && go; ++i) {
            const int32_t kal = list[i];
            const OmbraBenutzer* calendar = kal > 0 ? m_engine.GetBenutzer(kal) : nullptr;
            if (calendar && other.GetIdList().IsIdIn(kal))
                go = OverlapMessage(other, *calendar) != 0;
        }
    };

    if (!recurring) {
        KalTerminList day = m_engine.GetTermine(edited.GetDatum());
        for (size_t i = 0; i < day.size() && go; ++i)
            compare(*day[i]);
        return;
    }

    const XDatum d = m_engine.GetDatum();
    if (m_overlapDays <= 0 || !d.IsValid())
        return;
    const int64_t room = XDatum(31, 12, 9999) - d + 1;
    if (room <= 0)
        return;
    const XDatum end = d + int(std::min<int64_t>(m_overlapDays, room));

    std::unique_ptr<OmbraObject> series = edited.GetCopy();
    series->Load(m_engine.GetFileSet(), edited.GetId());
    const OmbraWiederkehrend* rule = series->GetWiederkehrend();
    if (!rule)
        return;

    std::vector<std::unique_ptr<OmbraTermin>> singles;
    std::vector<std::unique_ptr<OmbraTerminW>> others;
    {
        const int loop = FileManager::SwitchMessageLoop(0);
        if (DataBase::beginsubtransaction(1, 0) == 0) {
            m_engine.LockTables(1);
            FileSet* fs = m_engine.GetFileSet();
            singles =
                LoadSelected<OmbraTermin>(fs, new TBed(new TBed(KalObjectField::Datum1, TBed::GreaterEqual, d),
                                                       TBed::And, new TBed(KalObjectField::Datum1, TBed::Less, end)));
            others = LoadSelected<OmbraTerminW>(fs, new TBed(KalObjectField::Datum1, TBed::Equal, long(0)));
            m_engine.UnLockTables();
            DataBase::endsubtransaction(nullptr, 0);
        }
        FileManager::SwitchMessageLoop(loop);
    }

    // Against the single appointments: walked together with the occurrences.
    size_t next = 0;
    for (XDatum o = d; o < end && go && next < singles.size(); o += 1) {
        o = rule->GetNextDatumW(o);
        if (!o.IsValid() || o >= end)
            break;
        while (next < singles.size() && singles[next]->GetDatum() < o)
            ++next;
        for (size_t i = next; i < singles.size() && singles[i]->GetDatum() == o && go; ++i)
            compare(*singles[i]);
    }
    // Against the recurring appointments.
    for (XDatum o = d; o < end && go; o += 1) {
        o = rule->GetNextDatumW(o);
        if (!o.IsValid() || o >= end)
            break;
        for (size_t i = 0; i < others.size() && go; ++i)
            if (others[i]->GetId() != edited.GetId() && others[i]->SetDatumW(o, 1))
                compare(*others[i]);
    }
}
