/*
 * Holds the events and appointments of one week by weekday, decides which of them are shown, and
 * keeps the selection and the box layout in step with them. ReloadDays replaces the lists through
 * m_source, then clamps the event scrolling, drops the cached layout, repairs the selection and
 * moves m_reference. m_reference marks the loaded week while the selected day comes from the
 * engine's current date, so a date change has to pass through DateChanged or ReloadDays. The raw
 * pointers handed out refer to entries of these lists and should not be kept across a reload.
 */
#include "KalWeekModel.h"

#include <algorithm>

// The target day always comes last, with its flag set. The own date precedes it only when it is
// another day of the same week: from Monday to Wednesday gives two entries, from one week to the
// next just the target.
std::vector<KalWeekPasteReload> KalWeekPasteReloads(XDatum ownDate, XDatum targetDate)
{
    std::vector<KalWeekPasteReload> days;
    if (ownDate.IsValid() && ownDate != targetDate && KalSameWeek(ownDate, targetDate))
        days.push_back({ownDate, false});
    days.push_back({targetDate, true});
    return days;
}

// The calendar engine is used without a null test and must outlive the model. m_source starts out
// pointing at the model's own m_engineSource.
KalWeekModel::KalWeekModel(OmbraKalender* kalender)
    : m_kalender(kalender), m_engineSource(kalender), m_source(&m_engineSource)
{
    selection.kind = KalDaySelection::kBand;
}

int KalWeekModel::SelectedDay() const
{
    int day = m_kalender->GetDatum().GetDayOfWeek();
    // A negative weekday becomes Monday, so the result can index the day arrays.
    return day < 0 ? 0 : day;
}

// The order of the engine's list is the order of the columns. ColumnNumber and ColumnCalendar walk
// the same list with the same test and must stay in step with this.
std::vector<OmbraBenutzer*> KalWeekModel::ShownCalendars() const
{
    std::vector<OmbraBenutzer*> shown;
    for (OmbraBenutzer* kal = m_kalender->GetBenutzer(); kal; kal = kal->GetNext())
        if (kal->GetShow())
            shown.push_back(kal);
    return shown;
}

// Columns count from 1 and hidden calendars take no number: with the second of three hidden, the
// third is column 2. 0 means hidden or unknown.
int KalWeekModel::ColumnNumber(int32_t kalId) const
{
    int k = 0;
    for (OmbraBenutzer* kal = m_kalender->GetBenutzer(); kal; kal = kal->GetNext())
        if (kal->GetShow()) {
            ++k;
            if (kal->GetId() == kalId)
                return k;
        }
    return 0;
}

OmbraBenutzer* KalWeekModel::ColumnCalendar(int column) const
{
    int k = 0;
    // The counter rises only for shown calendars, because && skips the increment for the others.
    for (OmbraBenutzer* kal = m_kalender->GetBenutzer(); kal; kal = kal->GetNext())
        if (kal->GetShow() && ++k == column)
            return kal;
    return nullptr;
}

// Uses the same test as ShownEreignisse, so this count is also the end of the valid indexes into
// that list.
int KalWeekModel::CountShownEreignisse(int day) const
{
    if (day < 0 || day > 6)
        return 0;
    int n = 0;
    for (const auto& e : m_ereignisse[day])
        if (m_kalender->IsToShowEreignis(e.get(), ShowDone()))
            ++n;
    return n;
}

std::vector<OmbraEreignis*> KalWeekModel::ShownEreignisse(int day) const
{
    std::vector<OmbraEreignis*> shown;
    if (day < 0 || day > 6)
        return shown;
    for (const auto& e : m_ereignisse[day])
        if (m_kalender->IsToShowEreignis(e.get(), ShowDone()))
            shown.push_back(e.get());
    return shown;
}

std::vector<OmbraTermin*> KalWeekModel::ShownTermine(int day, const OmbraBenutzer* kal) const
{
    std::vector<OmbraTermin*> shown;
    if (day < 0 || day > 6 || !kal)
        return shown;
    for (const auto& t : m_termine[day])
        if (m_kalender->IsToShowTermin(t.get(), kal, ShowDone()))
            shown.push_back(t.get());
    return shown;
}

bool KalWeekModel::HasEntries(int day) const
{
    if (CountShownEreignisse(day) > 0)
        return true;
    for (OmbraBenutzer* kal : ShownCalendars())
        if (!ShownTermine(day, kal).empty())
            return true;
    return false;
}

// The id and the linked calendar identify an appointment together. The show filter is not applied,
// so a hidden appointment can be returned.
OmbraTermin* KalWeekModel::FindTermin(int day, int32_t id, int32_t linked) const
{
    if (day < 0 || day > 6)
        return nullptr;
    for (const auto& t : m_termine[day])
        if (t->GetId() == id && t->GetLinkedKalId() == linked)
            return t.get();
    return nullptr;
}

OmbraTermin* KalWeekModel::SelectedTermin() const
{
    if (!selection.IsAppointment())
        return nullptr;
    return FindTermin(SelectedDay(), selection.objectId, selection.linkedKalId);
}

OmbraEreignis* KalWeekModel::SelectedEreignis() const
{
    if (!selection.IsBand())
        return nullptr;
    std::vector<OmbraEreignis*> shown = ShownEreignisse(SelectedDay());
    // The index may equal the number of shown events, as RepairSelection allows the empty row
    // after the last one; there is no event there.
    if (selection.first < 0 || selection.first >= int(shown.size()))
        return nullptr;
    return shown[size_t(selection.first)];
}

void KalWeekModel::ClampEventRow(int day)
{
    // Leaves one empty row after the last event: 5 events in 2 rows give a maximum of 4, showing
    // the last event and the empty row.
    int maximum = CountShownEreignisse(day) + 1 - geometry.eventRows;
    if (firstEventRow[day] > maximum)
        firstEventRow[day] = maximum;
    // Must follow the upper limit, which is negative when the events take fewer rows than there
    // are.
    if (firstEventRow[day] < 0)
        firstEventRow[day] = 0;
}

KalWeekReloadResult KalWeekModel::ReloadDays(XDatum date, bool repair, int mode, int32_t kalId)
{
    KalWeekReloadResult result;
    // A day outside the loaded week has no list here, so the request turns into a reload of the
    // whole week.
    if (date.IsValid() && !KalSameWeek(date, m_reference))
        date = XDatum();
    // Only a load with mode 0 and no single calendar locks the tables; one lock then covers both
    // events and appointments, for the whole week if need be.
    bool lock = mode == 0 && kalId == 0;
    if (date.IsValid()) {
        int day = date.GetDayOfWeek();
        if (lock)
            m_source->LockTables(1);
        // The old list is moved into the source and replaced by what comes back.
        m_ereignisse[day] = m_source->UpdateEreignisse(std::move(m_ereignisse[day]), mode, kalId, date);
        m_termine[day] = m_source->UpdateTermine(std::move(m_termine[day]), mode, kalId, date);
        if (lock)
            m_source->UnLockTables();
        // Lets LayoutDay notice that this day's list has changed.
        ++m_generation[day];
        ClampEventRow(day);
        result.day = day;
    } else {
        if (lock)
            m_source->LockTables(1);
        for (int i = 0; i < 7; ++i) {
            XDatum d = DateOf(i);
            m_ereignisse[i] = m_source->UpdateEreignisse(std::move(m_ereignisse[i]), mode, kalId, d);
            m_termine[i] = m_source->UpdateTermine(std::move(m_termine[i]), mode, kalId, d);
            ++m_generation[i];
        }
        if (lock)
            m_source->UnLockTables();
        for (int i = 0; i < 7; ++i)
            ClampEventRow(i);
        result.wholeWeek = true;
    }
    // The cached boxes point at appointments of the replaced lists, so they are dropped before
    // anything can ask for them.
    m_layoutValid = false;
    // Comes after loading because the repair looks up the selected object in the new lists.
    if (repair)
        RepairSelection();
    if (date.IsValid()) {
        // The previous reference day is reported before m_reference moves to the reloaded date.
        result.referenceDay = m_reference.GetDayOfWeek();
        m_reference = date;
    } else {
        m_reference = m_kalender->GetDatum();
    }
    return result;
}

bool KalWeekModel::DateChanged()
{
    XDatum now = m_kalender->GetDatum();
    // False means the new date lies outside the loaded week: nothing has been changed, and the
    // lists do not cover that date.
    if (!KalSameWeek(now, m_reference))
        return false;
    RepairSelection();
    m_reference = now;
    return true;
}

void KalWeekModel::RepairSelection()
{
    KalDaySelection& s = selection;
    // The fallback of 30 keeps the row calculations below from dividing by zero.
    int mpr = geometry.minutesPerRow > 0 ? geometry.minutesPerRow : 30;
    int day = SelectedDay();
    if (s.IsBand()) {
        int shown = CountShownEreignisse(day);
        // A position equal to the count is kept: it is the empty row after the last event.
        if (s.first > shown)
            s.first = shown;
        if (s.first < 0)
            s.first = 0;
        s.last = s.first;
        s.startQuarter = s.endQuarter = 0;
    } else if (s.IsAppointment()) {
        OmbraBenutzer* kal = ColumnNumber(s.kalId) ? m_kalender->GetBenutzer(s.kalId) : nullptr;
        OmbraTermin* termin = FindTermin(day, s.objectId, s.linkedKalId);
        // An appointment that is still loaded and shown in a shown calendar keeps its selection
        // untouched.
        if (kal && termin && m_kalender->IsToShowTermin(termin, kal, ShowDone()))
            return;
        int column = std::max(1, ColumnNumber(s.kalId));
        // A lost appointment leaves the selection on the row where it started: minute 570 with
        // 30-minute rows gives row 19.
        int row = KalTimeMinute(s.start) / mpr;
        if (row > geometry.LastRow())
            row = geometry.LastRow();
        s.SelectRow(column, row);
        // Read back from the column, since a hidden calendar has been replaced by column 1; 0 when
        // no calendar is shown.
        s.kalId = ColumnCalendar(column) ? ColumnCalendar(column)->GetId() : 0;
    } else {
        // A column past the shown calendars (one was hidden) becomes the last one.
        int shown = int(ShownCalendars().size());
        if (s.kind > shown)
            s.kind = std::max(1, shown);
        // The column stays and the calendar id follows it, because hiding or showing a calendar
        // shifts the ones behind it.
        if (OmbraBenutzer* kal = ColumnCalendar(s.kind))
            s.kalId = kal->GetId();
        // A coarser row height in minutes can push a row past midnight: row 47 is valid at 30
        // minutes, but at 60 it would start at minute 2820.
        if (s.first * mpr >= 1440) {
            s.first = geometry.ScrollRow();
            s.startQuarter = 0;
        }
        // A range that ends before its start or past midnight shrinks to its first row.
        if (s.last < s.first || s.last * mpr >= 1440) {
            s.last = s.first;
            s.endQuarter = 0;
        }
    }
}

// Keeps the layout of one day and calendar at a time. The returned reference is to that single
// cache, so the next call with other arguments overwrites it.
const std::vector<KalWeekBox>& KalWeekModel::LayoutDay(int day, const OmbraBenutzer* kal, int x, int w)
{
    int32_t kalId = kal ? kal->GetId() : 0;
    // The week's Monday goes into the comparison, so moving the reference within the week does not
    // discard the layout.
    uint32_t week = KalWeekDate(m_reference, 0).GetValue();
    if (day >= 0 && day <= 6 && m_layoutValid && m_layoutKal == kalId && m_layoutDay == day && m_layoutX == x &&
        m_layoutW == w && m_layoutWeek == week && m_layoutGeneration == m_generation[day])
        return m_layout;
    m_layout.clear();
    // Reset before the day is tested, so a day out of range leaves an empty layout that is not
    // taken for a valid one.
    m_layoutValid = false;
    if (day < 0 || day > 6)
        return m_layout;
    std::vector<OmbraTermin*> shown = ShownTermine(day, kal);
    std::vector<KalMinuteSpan> spans;
    spans.reserve(shown.size());
    for (OmbraTermin* t : shown)
        spans.push_back({KalTimeMinute(t->GetVon()), KalTimeMinute(t->GetBis())});
    std::vector<KalColumnBox> boxes = KalWeekLayoutDay(spans, x, w);
    m_layout.reserve(boxes.size());
    // Box i is paired with appointment i, so the column assignment has to keep the order of the
    // spans.
    for (size_t i = 0; i < boxes.size(); ++i)
        m_layout.push_back({shown[i], boxes[i].left, boxes[i].right});
    m_layoutValid = true;
    m_layoutKal = kalId;
    m_layoutDay = day;
    m_layoutX = x;
    m_layoutW = w;
    m_layoutWeek = week;
    m_layoutGeneration = m_generation[day];
    ++m_layoutBuilds;
    return m_layout;
}

// False, with rect untouched, when the calendar is hidden or scrolled off to the left, or when the
// appointment is not among the day's shown ones.
bool KalWeekModel::TerminRect(int day, const OmbraBenutzer* kal, const OmbraTermin* termin, KalWeekRect& rect,
                              bool clip)
{
    const KalWeekGeometry& g = geometry;
    int column = kal ? ColumnNumber(kal->GetId()) : 0;
    if (column == 0 || column - 1 < g.firstKalColumn)
        return false;
    // Columns count from 1 but visible indexes from 0: column 3 with one calendar skipped has
    // index 1.
    int x = g.KalLeft(day, column - 1 - g.firstKalColumn);
    int band = g.BandOf(day);
    // Walks the shared cache directly, so the loop must not call LayoutDay for anything else.
    for (const KalWeekBox& box : LayoutDay(day, kal, x, g.kalWidth)) {
        if (box.termin != termin)
            continue;
        rect.left = box.left;
        rect.right = box.right;
        rect.top = g.MinuteY(band, KalTimeMinute(termin->GetVon()));
        rect.bottom = g.MinuteY(band, KalTimeMinute(termin->GetBis()));
        if (clip) {
            KalWeekRect d = g.DayRect(day);
            int dayRight = g.DayLeft(day) + g.CellWidth();
            // Calendar columns can run past the day's cell. A box wholly beyond it ends up with
            // both edges on the cell's right side and no width.
            rect.left = std::min(rect.left, dayRight);
            rect.right = std::min(rect.right, dayRight);
            // std::clamp needs its lower bound not above its upper one. The max keeps that true
            // when the band is too low to reach its time area.
            rect.top = std::clamp(rect.top, g.TimeTop(band), std::max(g.TimeTop(band), d.bottom));
            rect.bottom = std::clamp(rect.bottom, g.TimeTop(band), std::max(g.TimeTop(band), d.bottom));
        }
        return true;
    }
    return false;
}
