#pragma once
// OmbraWiederkehrend: the recurrence part of the recurring classes (OmbraTerminW, OmbraAufgabeW,
// OmbraEreignisW), their second base class.
//
// A recurring object can be handed out as its recurrence part and deleted through it: the
// destructor is virtual.
//
// Fields (all 0 initially): TypW (recurrence kind 0 to 6), ParamW 0..2, BeginW (first date of
// the series), EndW (last date; no date = open), MaxZahlW (number of occurrences; 0 =
// unlimited). Kinds and parameters:
//   0 every n days                         ParamW 0 = n
//   1 every working day (Monday to Friday)
//   2 every n weeks on marked weekdays     ParamW 0 = n, ParamW 1 = weekday bits (Monday 1,
//                                          Tuesday 2, ... Saturday 32, Sunday 64)
//   3 day d of every n months              ParamW 0 = d, ParamW 1 = n
//   4 k-th weekday of every n months       ParamW 0 = k - 1, ParamW 1 = weekday (0 Monday ..
//                                          6 Sunday), ParamW 2 = n
//   5 yearly on day d of month m           ParamW 0 = d, ParamW 1 = m - 1
//   6 yearly on the k-th weekday of month m ParamW 0 = k - 1, ParamW 1 = weekday, ParamW 2 = m - 1
// GetParamW answers 0 for an index outside 0..2 and SetParamW ignores such an index.
//
// The desktop adds the recurrence's id (IdW) and the id of the object it belongs to
// (ObjectIdW). When the object gets another object id (SetId), the recurring classes clear
// IdW and set ObjectIdW to the new id: a stored recurrence belongs to one object only.
//
// Stream: block 4 (KalObjectStream.h).
//
// ---- Which dates are occurrences: the rules of the series -----------------------------------
// Every rule below holds for every operation alike (GetNextDatumW, SetDatumW, the count).
// Fields are stored as given; the rules only decide how they are read.
//
//  1. Range. Occurrences lie from 2 January 1900 to 31 December 9999 (the dates a day number
//     keeps through every conversion). A series without an end stops there; nothing beyond it
//     is an occurrence.
//  2. Begin. BeginW is the first date of the series. BeginW itself is an occurrence only when it
//     matches the pattern; otherwise the series starts with the first matching date after it
//     (a weekly series on Fridays begun on a Wednesday starts on that week's Friday).
//     A series without a BeginW (no date) has no occurrences.
//  3. Periods count from BeginW:
//       kind 0: BeginW, BeginW + n, BeginW + 2n, ... days;
//       kinds 1, 2: weeks run from Monday to Sunday, and the every-n-weeks rhythm counts from
//         the week that holds BeginW (week of BeginW, week + n, ...; WKST=MO);
//       kinds 3, 4: the month of BeginW, then every n-th month after it;
//       kinds 5, 6: every year, from the year of BeginW (yearly kinds have no interval).
//  4. Interval. An interval (n of kinds 0, 2, 3, 4) below 1, 0 included, counts as 1, as the
//     recurrence pages show it.
//  5. Weekday mask (kind 2). Bits above Sunday (64) are ignored. An empty mask means the weekday
//     of BeginW, so the series keeps its every-n-weeks rhythm on the day it began instead of
//     vanishing.
//  6. Working days (kind 1): Monday to Friday of every week; the parameters play no part and
//     holidays are not left out.
//  7. Day of the month (kinds 3, 5): a day beyond the month's length falls on the month's last
//     day. Day 31 gives 30 April, 28 or 29 February, 31 May; day 30 gives the last day of
//     February; "yearly on 29 February" gives 28 February in common years. So every active
//     month (kind 3) and every year (kind 5) has exactly one occurrence, and no day/month pair
//     (31 February included) makes a series vanish. This is the month arithmetic of the whole
//     system (31 March minus one month is the last day of February).
//  8. k-th weekday (kinds 4, 6): index 0 to 3 is the first to fourth such weekday, which every
//     month has; index 4 is the last such weekday of the month (the fourth or the fifth).
//  9. Parameters out of range are taken as the nearest valid value: a day of the month below 1
//     as 1 and above 31 as 31; a month index below 0 as January (0) and above 11 as December
//     (11); a weekday below 0 as Monday (0) and above 6 as Sunday (6); an index below 0 as the
//     first (0) and above 4 as the last (4).
// 10. A TypW outside 0..6 has no occurrences.
// 11. End date. EndW is the last date on which an occurrence may begin (inclusive). An EndW
//     before BeginW is read as no end date: the series stays open rather than disappearing
//     from every view while its faulty end is still shown for correction.
// 12. Count. MaxZahlW above 0 is the number of occurrences, counting the occurrences on or after
//     BeginW as rule 2 defines them (BeginW only when it matches). When that many have passed,
//     the series has ended: GetNextDatumW answers no date and SetDatumW 0. MaxZahlW of 0 or
//     below means no count. When EndW applies (a valid date on or after BeginW), MaxZahlW plays
//     no part: the end date wins, as on the recurrence page and in every export of a series.
//
// ---- The current occurrence ---------------------------------------------------------------------
// SetDatumW positions the series on one occurrence (the "instance" that a view lists or a form
// edits); GetSetDatumW gives its first day. The current occurrence is not part of the rule: it
// is not compared, does not travel in the stream (a read recurrence stands on none), is copied
// by CopyFrom, and stays as it is when a field changes (callers position again).
//
// ---- Done marks of a recurring object -----------------------------------------------------------
// LastErledigtWied of the recurring classes means "every occurrence up to this date is done".
// On a current occurrence their GetErledigt answers 1 when that occurrence lies on or before
// LastErledigtWied; SetErledigt(1) raises LastErledigtWied to the current occurrence (never
// lowers it); SetErledigt(0) on a done occurrence lowers it to the occurrence before (no date
// when there is none), so the earlier occurrences stay done. Without a current occurrence both
// work on the object's own done mark, as for a single object.
//
// Cost: every operation is a fixed number of calendar conversions (RecurrenceRule.h): a daily
// series begun in 1900 answers a question about 2030 at once, with or without a count. No
// operation loops over days, weeks, months or occurrences.
#include <cstdint>

#include "RecurrenceRule.h"
#include "XDatum.h"

class KalStreamReader;
class KalStreamWriter;

class OmbraWiederkehrend {
public:
    OmbraWiederkehrend() = default;
    virtual ~OmbraWiederkehrend() = default;

    virtual void SetIdW(int32_t id) { m_idW = id; }
    virtual int32_t GetIdW() const { return m_idW; }
    virtual void ClearIdW() { m_idW = 0; }
    virtual int32_t GetObjectIdW() const { return m_objectIdW; }
    virtual void SetObjectIdW(int32_t id) { m_objectIdW = id; }

    virtual int GetTypW() const { return m_typW; }
    virtual void SetTypW(int value);
    virtual int GetParamW(int index) const;
    virtual void SetParamW(int index, int value);
    virtual XDatum GetBeginW() const { return m_beginW; }
    virtual void SetBeginW(XDatum value);
    virtual XDatum GetEndW() const { return m_endW; }
    virtual void SetEndW(XDatum value);
    virtual int GetMaxZahlW() const { return m_maxZahlW; }
    virtual void SetMaxZahlW(int value);

    // Positions the series on the occurrence at date. flag 0: date must be the first day of an
    // occurrence. flag not 0: date may be any day of an occurrence, which lasts
    // GetOccurrenceDays() days from its first day (with overlapping occurrences the one that
    // began last). Answers 1 and makes that occurrence's first day the current date; else
    // answers 0 and the series stands on no occurrence (GetSetDatumW gives no date).
    virtual int SetDatumW(XDatum date, int flag);
    // The first day of the current occurrence; no date when the series stands on none.
    virtual XDatum GetSetDatumW() const { return m_setDatumW; }
    // The first occurrence on or after date (no date asks for the first occurrence of all);
    // no date when there is none. Leaves the current occurrence as it is.
    virtual XDatum GetNextDatumW(XDatum date) const;
    // How many days one occurrence lasts: 1 here and for appointments; the recurring event and
    // task keep their length in Bis (at least 1).
    virtual int64_t GetOccurrenceDays() const { return 1; }

    // The last occurrence on or before date; no date when there is none.
    XDatum GetPrevDatumW(XDatum date) const;
    // The last occurrence of a series with an end date or a count; no date for an open series
    // and for one without occurrences.
    XDatum GetLastDatumW() const;
    // The number of occurrences before date (the first occurrence has number 0).
    int64_t CountOccurrencesBefore(XDatum date) const;

    // Done marks on the current occurrence (see above): whether it is done by lastDone, and the
    // lastDone that marks it done (done not 0) or open. Without a current occurrence: 0 and
    // lastDone unchanged.
    int IsCurrentDone(XDatum lastDone) const;
    XDatum MarkCurrentDone(XDatum lastDone, int done) const;

    // The rule as the operations read it (RecurrenceRule.h).
    const RecurrenceRule& GetRule() const { return m_rule; }

    // Copies every field, the ids and the current occurrence included.
    void CopyFrom(const OmbraWiederkehrend& other);
    // 0 when the two rules are equal (TypW, the three parameters, BeginW, EndW, MaxZahlW),
    // else 1; the ids and the current occurrence are not compared.
    int Compare(const OmbraWiederkehrend& other) const;

    // Block 4 of the stream: 43 bytes.
    static constexpr int64_t StreamSize = 43;
    void FillRecurrence(KalStreamWriter& writer) const;
    bool ReadRecurrence(KalStreamReader& reader);

protected:
    OmbraWiederkehrend(const OmbraWiederkehrend&) = default;
    OmbraWiederkehrend& operator=(const OmbraWiederkehrend&) = default;

private:
    void RebuildRule();

    int32_t m_typW = 0;
    int32_t m_paramW[3] = {0, 0, 0};
    XDatum m_beginW;
    XDatum m_endW;
    int32_t m_maxZahlW = 0;
    int32_t m_idW = 0;
    int32_t m_objectIdW = 0;

    XDatum m_setDatumW;      // the current occurrence
    RecurrenceRule m_rule;   // rebuilt by every setter of the fields above
};
