// KalFreeTime: one step of a free-time search (rules in KalFreeTime.h).
#include "KalFreeTime.h"

#include "KalRechtMask.h"
#include "KalSearch.h"
#include "OmbraKalender.h"

#include <algorithm>
#include <vector>

namespace {

struct Range {
    int32_t a, b;   // minutes [a, b)
};
using Ranges = std::vector<Range>;

// The value is one more than the milliseconds of the day, hence the minus one. Rounding up adds
// 59999 first: one millisecond past 08:00 gives 481, rounding down gives 480. A time that is not
// valid gives 0, so callers for whom a missing time means the end of the day must test IsValid
// first.
int32_t Minutes(XTime t, int roundUp)
{
    if (!t.IsValid())
        return 0;
    if (t.GetValue() >= XTime::EndOfDay)
        return 1440;
    int32_t ms = t.GetValue() - 1;
    int32_t m = roundUp ? (ms + 59999) / 60000 : ms / 60000;
    return std::clamp(m, 0, 1440);
}

Ranges Intersect(const Ranges& x, const Ranges& y)
{
    Ranges out;
    for (const Range& p : x)
        for (const Range& q : y) {
            // Ranges that only touch give a == b and are dropped: [480, 720) with [720, 1440)
            // leaves nothing.
            int32_t a = std::max(p.a, q.a), b = std::min(p.b, q.b);
            if (a < b)
                out.push_back({a, b});
        }
    std::sort(out.begin(), out.end(), [](const Range& l, const Range& r) { return l.a < r.a; });
    return out;
}

// Moves a left edge through each open range and emits the gap before a busy range. Sorting by
// start makes one pass enough, even with overlaps: [480, 1020) less [540, 600) and [570, 660)
// emits [480, 540), moves the edge to 600, then 660, and ends with [660, 1020). busy comes by
// value because it is sorted here.
Ranges Subtract(const Ranges& x, Ranges busy)
{
    std::sort(busy.begin(), busy.end(), [](const Range& l, const Range& r) { return l.a < r.a; });
    Ranges out;
    for (const Range& p : x) {
        int32_t a = p.a;
        for (const Range& q : busy) {
            if (q.b <= a || q.a >= p.b)
                continue;
            if (q.a > a)
                out.push_back({a, q.a});
            a = std::max(a, q.b);
            if (a >= p.b)
                break;
        }
        if (a < p.b)
            out.push_back({a, p.b});
    }
    return out;
}

int HasAnyWorkingTime(const OmbraBenutzer& cal)
{
    for (const auto& b : cal.GetBereiche())
        for (const auto& day : b.times)
            if (day[0].IsValid())
                return 1;
    return 0;
}

// The working hours of the calendar on the date.
Ranges WorkingHours(OmbraKalender& k, const OmbraBenutzer& cal, XDatum d)
{
    if (!HasAnyWorkingTime(cal))
        return {{0, 1440}};
    XTime b1, e1, b2, e2;
    if (!cal.GetArbeitszeit(d, b1, e1, b2, e2, &k))
        return {};
    Ranges out;
    auto add = [&](XTime b, XTime e) {
        if (!b.IsValid())
            return;
        // Unlike a busy end, a working end rounds down, so a slot cannot run past it.
        int32_t a = Minutes(b, 0), z = e.IsValid() ? Minutes(e, 0) : 1440;
        if (a < z)
            out.push_back({a, z});
    };
    add(b1, e1);
    add(b2, e2);
    std::sort(out.begin(), out.end(), [](const Range& l, const Range& r) { return l.a < r.a; });
    return out;
}

// 1440 must become EndOfDay, which Minutes turns back into 1440; a position at the end of a day
// then makes the next step skip that day.
XTime TimeOf(int32_t minutes)
{
    XTime t;
    if (minutes >= 1440)
        t.SetValue(XTime::EndOfDay);
    else
        t.Set(minutes / 60, minutes % 60);
    return t;
}

}   // namespace

std::unique_ptr<OmbraTermin> KalFindFreeTime(OmbraKalender& k, KalSearch& s)
{
    const int32_t duration = std::clamp(s.FreeDuration, 1, 1440);
    const int days = s.DaysPerStep > 0 ? s.DaysPerStep : 30;
    if (!s.From.IsValid())
        s.From.SetLocal();

    // The calendars searched.
    std::vector<const OmbraBenutzer*> cals;
    const OmbraLogin* login = k.GetAktLogin();
    for (int i = 0; login && i < s.Kals.GetCount(); ++i) {
        const OmbraBenutzer* cal = k.GetBenutzer(s.Kals.GetEntry(i).id);
        if (!cal || cal->IsLinked())
            continue;
        if (!k.IsAdmin() && !(k.GetKalRecht(cal->GetId()) & (KalRechtViewTermin | KalRechtViewEmptyTermin)))
            continue;
        cals.push_back(cal);
    }

    // The hours of the day that the guidelines keep.
    Ranges guide{{0, 1440}};
    int morning = s.FreeFlags & 0x1, afternoon = s.FreeFlags & 0x2;
    if (morning && !afternoon)
        guide = Intersect(guide, {{0, 720}});
    else if (afternoon && !morning)
        guide = Intersect(guide, {{720, 1440}});
    if (s.FreeBetweenStart.IsValid() || s.FreeBetweenEnd.IsValid()) {
        int32_t a = s.FreeBetweenStart.IsValid() ? Minutes(s.FreeBetweenStart, 0) : 0;
        int32_t b = s.FreeBetweenEnd.IsValid() ? Minutes(s.FreeBetweenEnd, 0) : 1440;
        guide = a < b ? Intersect(guide, {{a, b}}) : Ranges{};
    }

    // Without a calendar nothing would cut the open hours and whole days would look free, so the
    // loop is skipped; the position still moves on by days.
    for (int i = 0; i < days && !cals.empty(); ++i) {
        XDatum d = s.From + i;
        ++s.Progress;
        // Only the first day starts at FromTime; rounding up keeps a slot from beginning before
        // it.
        int32_t from = i == 0 ? Minutes(s.FromTime, 1) : 0;
        if (from >= 1440)
            continue;
        if (s.FreeFlags & 0x200) {
            int dow = d.GetDayOfWeek();
            if (dow < 0 || !(s.FreeFlags & (0x4 << dow)))
                continue;
        }
        if (k.GetFeierTagName(d, s.Zone, s.Bundesland).Length() > 0)
            continue;
        Ranges open = Intersect(guide, {{from, 1440}});
        for (const OmbraBenutzer* cal : cals) {
            if (open.empty())
                break;
            open = Intersect(open, WorkingHours(k, *cal, d));
        }
        if (open.empty())
            continue;
        Ranges busy;
        for (const auto& t : k.GetTermine(d)) {
            int inOne = 0;
            // One busy calendar blocks the time for all, since the slot is entered in each of
            // them.
            for (const OmbraBenutzer* cal : cals)
                inOne |= t->GetIdList().IsIdIn(cal->GetId());
            if (!inOne)
                continue;
            int32_t a = t->GetVon().IsValid() ? Minutes(t->GetVon(), 0) : 0;
            int32_t b = t->GetVon().IsValid() && t->GetBis().IsValid() ? Minutes(t->GetBis(), 1) : 1440;
            // An appointment from 22:00 to 01:00 gives a = 1320 and b = 60 and so blocks 1320 to
            // 1440.
            if (b <= a)
                b = 1440;
            busy.push_back({a, b});
        }
        for (const Range& r : Subtract(open, busy)) {
            if (r.b - r.a < duration)
                continue;
            auto slot = std::make_unique<OmbraTermin>();
            slot->SetDatum(d);
            slot->SetVon(TimeOf(r.a));
            slot->SetBis(TimeOf(r.a + duration));
            for (const OmbraBenutzer* cal : cals)
                slot->GetIdList().AddId(cal->GetId());
            s.From = d;
            // The position jumps to the end of the free range, not of the slot: with 540 to 720
            // free and a duration of 60, 09:00 to 10:00 is offered and the next step starts at
            // 12:00.
            s.FromTime = TimeOf(r.b);
            s.FromPos = 0;
            s.DaysSearched = i + 1;
            return slot;
        }
    }
    s.From = s.From + days;
    s.FromTime = XTime();
    s.FromPos = 0;
    s.DaysSearched = days;
    return nullptr;
}
