// Recurrence rules: the mapping of RRULE values onto the seven kinds, with the exact texts of
// the warnings added and of the errors returned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KalImportVCal.h"
#include "OmbraTerminW.h"

namespace {

// The W texts are expected in reader.warnings, the E texts as the return value of
// ReadRecurrenceRule. Both are compared character by character, so spelling and punctuation here
// must match the reader exactly. This one accompanies HOURLY, MINUTELY and SECONDLY, which are
// read as daily rules with the interval kept: HOURLY with INTERVAL=4 gives kind 0 with parameter
// 4.
const char* const W362 = "Tidora does not allow seconds, minutes or hours in recurring-rules. The recurring rule has "
                         "been set to a day-rule!";
// Expected for an interval of 0 as well as for a negative one.
const char* const W364 = "Invalid interval-value in recurring rule. Interval has been set to 1";
// UNTIL=2003-12-31 leads here, while 20031231 and 20031231T235959 are both accepted and give the
// same end date.
const char* const W365 = "Invalid time-value in UNTIL! End-date of the recurring rule has been ignored!";
// The count is dropped as soon as UNTIL and COUNT are both present, even if the UNTIL value was
// rejected. UNTIL=2003-12-31;COUNT=10 therefore gives W365, then W366, and neither an end date nor
// a count.
const char* const W366 = "A end-date and a maximum occuring count has been specified for a recurring-rule. The "
                         "occuring count has been ignored!";
const char* const W367 = "BYSECOND value in recurring-rule has been ignored!";
const char* const W368 = "Tidora doesn't support the BYMONTHDAY value in daily recurring rules. The recurring rule has "
                         "not been imported correctly!";
const char* const W369 = "Tidora doesn't support the BYYEARDAY value in daily recurring rules. The recurring rule has "
                         "not been imported correctly!";
const char* const W370 = "Tidora doesn't support the BYWEEKNO value in daily recurring rules. The recurring rule has "
                         "not been imported correctly!";
const char* const W371 = "Tidora doesn't support the BYMONTH value in daily recurring rules. The recurring rule has "
                         "not been imported correctly!";
const char* const W372 = "Tidora doesn't support the BYSETPOS value in daily recurring rules. The recurring rule has "
                         "not been imported correctly!";
// The five working days may come in any order, but a sixth day or an ordinal such as 1MO brings
// this warning, and the rule falls back to kind 0 with its interval.
const char* const W373 = "Tidora doesn't support a BYDAY value other than MO,TU,WE,TH,FR (each working day) in daily "
                         "recurring rules. The recurring rule has not been imported correctly!";
const char* const W374 = "Tidora doesn't support the BYMONTHDAY value in weekly recurring rules. The recurring rule "
                         "has not been imported correctly!";
const char* const W375 = "Tidora doesn't support the BYYEARDAY value in weekly recurring rules. The recurring rule has "
                         "not been imported correctly!";
const char* const W376 = "Tidora doesn't support the BYWEEKNO value in weekly recurring rules. The recurring rule has "
                         "not been imported correctly!";
const char* const W377 = "Tidora doesn't support the BYMONTH value in weekly recurring rules. The recurring rule has "
                         "not been imported correctly!";
const char* const W378 = "Tidora doesn't support the BYSETPOS value in weekly recurring rules. The recurring rule has "
                         "not been imported correctly!";
// Only the ordinal is dropped, the weekday stays: 1MO,TU still selects Monday and Tuesday.
const char* const W379 = "In a weekly recurring rule the BYDAY value +- has been ignored! The recurring rule has not "
                         "been imported correctly!";
// E380 stands for a BYDAY without a usable weekday, E381 for a missing BYDAY when there is no
// begin date to take the weekday from. Their texts are equal, so the tests cannot tell one from
// the other.
const char* const E380 = "Tidora requires the BYDAY value in weekly recurring rules.";
const char* const E381 = "Tidora requires the BYDAY value in weekly recurring rules.";
const char* const W382 = "Tidora doesn't support the BYYEARDAY value in monthly recurring rules. The recurring rule "
                         "has not been imported correctly!";
const char* const W383 = "Tidora doesn't support the BYWEEKNO value in monthly recurring rules. The recurring rule has "
                         "not been imported correctly!";
const char* const W384 = "Tidora doesn't support the BYMONTH value in monthly recurring rules. The recurring rule has "
                         "not been imported correctly!";
const char* const W385 = "Tidora doesn't support the BYSETPOS value in monthly recurring rules. The recurring rule has "
                         "not been imported correctly!";
// The day of the month wins over the weekday: BYMONTHDAY=5 together with BYDAY=MO gives kind 3
// with day 5.
const char* const W386 = "Tidora doesn't support the BYMONTHDAY and BYDAY values in monthly recurring rules. The BYDAY "
                         "value has been ignored. The recurring rule has not been imported correctly!";
// The first value is used, so BYMONTHDAY=1,15 becomes day 1.
const char* const W387 = "Tidora doesn't support multiple BYMONTHDAY values in a recurring rule. The recurring rule "
                         "has not been imported correctly!";
// Returned for -1 and 32. The monthly kind and the interval are already stored by then, which is
// why those rows expect kind 3 with parameters 0, 1, 0 in spite of the error.
const char* const E388 = "Invalid BYMONTHDAY value!";
const char* const E389 = "BYDAY value is invalid!";
const char* const W391 =
    "Tidora doesn't support multiple values in the BYSETPOS value. The recurring rule has not been imported correctly!";
// Covers an ordinal out of range, as in 5FR, and a weekday with no ordinal at all. The rule is
// still imported, with 0 as its first parameter, the same value that a valid first weekday gives.
const char* const W392 = "Invalid value in BYDAY or BYSETPOS! The recurring rule has not been imported correctly!";
const char* const E394 = "Tidora doesn't support the BYMONTHDAY or BYDAY values in monthly recurring rules!";
const char* const W395 = "Tidora doesn't support the BYYEARDAY value in yearly recurring rules. The recurring rule has "
                         "not been imported correctly!";
const char* const W396 = "Tidora doesn't support the BYWEEKNO value in yearly recurring rules. The recurring rule has "
                         "not been imported correctly!";
// Same text as W401. A yearly rule with BYMONTHDAY and BYSETPOS expects both, so the sentence
// appears twice in its warnings; with BYDAY and BYSETPOS only this one is expected.
const char* const W397 = "Tidora doesn't support the BYSETPOS value in yearly recurring rules. The recurring rule has "
                         "not been imported correctly!";
// Needs a missing BYMONTH and an invalid begin date; with a valid one the month comes from there.
const char* const E398 = "Tidora needs the BYMONTH-value in yearly recurring rules!";
const char* const W399 =
    "Tidora doesn't support mutliple values in the BYMONTH tag! The recurring rule has not been imported correctly!";
const char* const E400 = "Invalid month value in BYMONTH!";
const char* const W401 = "Tidora doesn't support the BYSETPOS value in yearly recurring rules. The recurring rule has "
                         "not been imported correctly!";
const char* const W402 = "Tidora doesn't support the BYMONTHDAY and the BYDAY values in yearly recurring rules. The "
                         "BYDAY-value has been ignored. The recurring rule has not been imported correctly!";
const char* const W403 =
    "Tidora doesn't support multiple values in the BYMONTHDAY tag. The recurring rule has not been imported correctly!";
// Unlike the monthly E388, this error leaves the kind unset.
const char* const E404 = "Invalid value in BYMONTHDAY!";
const char* const E405 = "BYDAY value is invalid!";
const char* const W407 =
    "Tidora doesn't support multiple BYSETPOS values. The recurring rule has not been imported correctly!";
const char* const W408 = "Invalid value in BYDAY or BYSETPOS! The recurring rule has not been imported correctly!";
const char* const E410 = "Tidora requires the BYMONTHDAY or BYDAY value in yearly recurring rules!";
// A blank inside a name ("FRE Q=DAILY") or the form "D1 #10" ends here, whereas "W1" and an empty
// rule get as far as the FREQ check and give E363.
const char* const E361 = "Invalid structure in recurring-rule!";
const char* const E363 = "Invalid FREQ value in recurring rule!";

// One row of the table: a rule and everything expected after reading it. An error does not imply
// kind -1, since some monthly rules fail after their kind has been stored.
struct RuleCase {
    const char* rule;
    const char* error;   // "" on success
    int kind;            // -1: not set (0 as left by the object)
    int p0, p1, p2;
    std::vector<const char*> warnings;
    // endYear alone decides whether an end date is expected, so a row that gives an end must fill
    // in all three numbers.
    int endDay = 0, endMonth = 0, endYear = 0;   // 0: no end date
    int count = 0;
};

// Puts CR LF between the texts but not after the last one, and gives "" for no warnings, which is
// the form expected of reader.warnings.
std::string Join(const std::vector<const char*>& lines)
{
    std::string s;
    for (const char* line : lines) {
        if (!s.empty())
            s += "\r\n";
        s += line;
    }
    return s;
}

// The parameters depend on the kind. Kind 0 holds the interval, kind 1 (working days) nothing.
// Kind 2 holds the interval and a weekday mask with Monday as 1: MO,WE,FR is 1 + 4 + 16 = 21. Kind
// 3 holds day and interval. Kind 4 holds ordinal, weekday and interval, kind 6 ordinal, weekday
// and month. Kind 5 holds day and month. Ordinals, weekdays and months count from 0, and ordinal 4
// means the last: -1FR is 4, 4, and December is 11.
const std::vector<RuleCase>& Cases()
{
    // Built once, on the first call. Warnings must be listed in the order in which the reader adds
    // them. Some rows pin down less obvious reading: an unknown weekday ends the BYDAY list, so
    // MO,XX,FR keeps only Monday (mask 1), and names and values are accepted in lower case.
    static const std::vector<RuleCase> cases = {
        // Daily.
        {"FREQ=DAILY;INTERVAL=3", "", 0, 3, 0, 0, {}},
        {"FREQ=DAILY", "", 0, 1, 0, 0, {}},
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "", 1, 0, 0, 0, {}},
        {"FREQ=DAILY;INTERVAL=2;BYDAY=FR,TH,WE,TU,MO", "", 1, 0, 0, 0, {}},
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR,SA", "", 0, 1, 0, 0, {W373}},
        {"FREQ=DAILY;BYDAY=1MO,TU,WE,TH,FR", "", 0, 1, 0, 0, {W373}},
        {"FREQ=DAILY;BYMONTHDAY=1;BYYEARDAY=2;BYWEEKNO=3;BYMONTH=4;BYSETPOS=5",
         "",
         0,
         1,
         0,
         0,
         {W368, W369, W370, W371, W372}},
        {"FREQ=HOURLY;INTERVAL=4", "", 0, 4, 0, 0, {W362}},
        {"FREQ=MINUTELY", "", 0, 1, 0, 0, {W362}},
        {"FREQ=SECONDLY;BYSECOND=5", "", 0, 1, 0, 0, {W362, W367}},
        {"FREQ=DAILY;INTERVAL=0", "", 0, 1, 0, 0, {W364}},
        {"FREQ=DAILY;INTERVAL=-2", "", 0, 1, 0, 0, {W364}},
        {"freq=daily;interval=2", "", 0, 2, 0, 0, {}},
        {" FREQ = DAILY; INTERVAL= 5 ;", "", 0, 5, 0, 0, {}},
        {"FREQ=DAILY ;INTERVAL=5", E363, -1, 0, 0, 0, {}},   // trailing blanks stay in a value
        {"FREQ=DAILY;X-EMPTY=;=5", "", 0, 1, 0, 0, {}},
        // End and count.
        {"FREQ=DAILY;UNTIL=20031231", "", 0, 1, 0, 0, {}, 31, 12, 2003},
        {"FREQ=DAILY;UNTIL=20031231T235959;COUNT=10", "", 0, 1, 0, 0, {W366}, 31, 12, 2003},
        {"FREQ=DAILY;COUNT=10", "", 0, 1, 0, 0, {}, 0, 0, 0, 10},
        {"FREQ=DAILY;UNTIL=2003-12-31;COUNT=10", "", 0, 1, 0, 0, {W365, W366}},
        // Weekly.
        {"FREQ=WEEKLY;BYDAY=MO,WE,FR", "", 2, 1, 21, 0, {}},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,SA", "", 2, 2, 96, 0, {}},
        {"FREQ=WEEKLY;BYDAY=1MO,TU", "", 2, 1, 3, 0, {W379}},
        {"FREQ=WEEKLY;BYDAY=MO,XX,FR", "", 2, 1, 1, 0, {}},
        {"FREQ=WEEKLY;BYDAY=TU;BYMONTHDAY=1;BYYEARDAY=1;BYWEEKNO=1;BYMONTH=1;BYSETPOS=1",
         "",
         2,
         1,
         2,
         0,
         {W374, W375, W376, W377, W378}},
        // Without BYDAY the weekday of the first occurrence (4 March 2024, a Monday).
        {"FREQ=WEEKLY", "", 2, 1, 1, 0, {}},
        {"FREQ=WEEKLY;INTERVAL=2;COUNT=6", "", 2, 2, 1, 0, {}, 0, 0, 0, 6},
        {"FREQ=WEEKLY;BYDAY=XX", E380, -1, 0, 0, 0, {}},
        // Monthly.
        {"FREQ=MONTHLY;BYMONTHDAY=15;INTERVAL=2", "", 3, 15, 2, 0, {}},
        {"FREQ=MONTHLY;BYMONTHDAY=-1", E388, 3, 0, 1, 0, {}},
        {"FREQ=MONTHLY;BYMONTHDAY=32", E388, 3, 0, 1, 0, {}},
        {"FREQ=MONTHLY;BYMONTHDAY=1,15", "", 3, 1, 1, 0, {W387}},
        {"FREQ=MONTHLY;BYMONTHDAY=5;BYSETPOS=1;BYDAY=MO;BYYEARDAY=1;BYWEEKNO=2;BYMONTH=3",
         "",
         3,
         5,
         1,
         0,
         {W382, W383, W384, W385, W386}},
        {"FREQ=MONTHLY;BYDAY=-1FR", "", 4, 4, 4, 1, {}},
        {"FREQ=MONTHLY;BYDAY=FR;BYSETPOS=2", "", 4, 1, 4, 1, {}},
        {"FREQ=MONTHLY;INTERVAL=3;BYDAY=2TU", "", 4, 1, 1, 3, {}},
        {"FREQ=MONTHLY;BYDAY=SU,1MO", "", 4, 0, 0, 1, {}},   // Monday comes first
        {"FREQ=MONTHLY;BYDAY=5FR", "", 4, 0, 4, 1, {W392}},
        {"FREQ=MONTHLY;BYDAY=FR", "", 4, 0, 4, 1, {W392}},   // no ordinal at all
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=-1,1", "", 4, 4, 0, 1, {W391}},
        {"FREQ=MONTHLY;BYDAY=XX", E389, 4, 0, 0, 1, {}},
        // Neither BYMONTHDAY nor BYDAY: the day of the first occurrence.
        {"FREQ=MONTHLY", "", 3, 4, 1, 0, {}},
        {"FREQ=MONTHLY;INTERVAL=6", "", 3, 4, 6, 0, {}},
        // Yearly.
        {"FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=24", "", 5, 24, 11, 0, {}},
        {"FREQ=YEARLY;INTERVAL=2;BYMONTH=1;BYMONTHDAY=1", "", 5, 1, 0, 0, {}},
        {"FREQ=YEARLY;BYMONTH=0", E400, -1, 0, 0, 0, {}},
        {"FREQ=YEARLY;BYMONTH=13", E400, -1, 0, 0, 0, {}},
        // Without BYMONTH the month of the first occurrence; without a day its day.
        {"FREQ=YEARLY;BYMONTHDAY=24", "", 5, 24, 2, 0, {}},
        {"FREQ=YEARLY", "", 5, 4, 2, 0, {}},
        {"FREQ=YEARLY;BYDAY=-1SU", "", 6, 4, 6, 2, {}},
        {"FREQ=YEARLY;BYMONTH=3,4;BYMONTHDAY=1,2", "", 5, 1, 2, 0, {W399, W403}},
        {"FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=1;BYDAY=MO;BYSETPOS=1;BYYEARDAY=1;BYWEEKNO=1",
         "",
         5,
         1,
         2,
         0,
         {W395, W396, W397, W401, W402}},
        {"FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=0", E404, -1, 0, 0, 0, {}},
        {"FREQ=YEARLY;BYMONTH=5;BYDAY=-1MO", "", 6, 4, 0, 4, {}},
        {"FREQ=YEARLY;BYMONTH=11;BYDAY=TH;BYSETPOS=4", "", 6, 3, 3, 10, {W397}},
        {"FREQ=YEARLY;BYMONTH=11;BYDAY=TH;BYSETPOS=4,1", "", 6, 3, 3, 10, {W397, W407}},
        {"FREQ=YEARLY;BYMONTH=11;BYDAY=6TH", "", 6, 0, 3, 10, {W408}},
        {"FREQ=YEARLY;BYMONTH=11;BYDAY=X", E405, -1, 0, 0, 0, {}},
        {"FREQ=YEARLY;BYMONTH=11", "", 5, 4, 10, 0, {}},
        // Structure and frequency.
        {"FRE Q=DAILY", E361, -1, 0, 0, 0, {}},
        {"FREQ=DAILY more", E363, -1, 0, 0, 0, {}},
        {"D1 #10", E361, -1, 0, 0, 0, {}},   // the vCalendar 1.0 form
        {"W1", E363, -1, 0, 0, 0, {}},
        {"", E363, -1, 0, 0, 0, {}},
        {"FREQ=FORTNIGHTLY", E363, -1, 0, 0, 0, {}},
        {"FREQ=DAILY,", E363, -1, 0, 0, 0, {}},
    };
    return cases;
}

TEST(RecurrenceRuleTest, TableOfRules)
{
    // Day, month, year. Rows without a day or month take them from this date, a Monday:
    // FREQ=WEEKLY expects mask 1, FREQ=MONTHLY day 4, FREQ=YEARLY day 4 and month 2 (March counted
    // from 0). Another date would change those rows.
    const XDatum begin(4, 3, 2024);
    for (const RuleCase& c : Cases()) {
        SCOPED_TRACE(c.rule);
        // A new reader and a new object for each row, so that warnings, kind, end and count cannot
        // carry over from the previous rule.
        KalImportVCal reader(nullptr, 0);
        OmbraTerminW object;
        OmbraWiederkehrend& w = object;
        String error = reader.ReadRecurrenceRule(w, begin, c.rule);
        EXPECT_STREQ(error.GetS(), c.error);
        // Checked for failing rules too; the error rows list no warnings, so an error must come
        // back without one.
        EXPECT_EQ(reader.warnings.GetS(), Join(c.warnings));
        // Holds for each row, including those with an error: the begin date has to be stored even
        // when the rule is rejected.
        EXPECT_TRUE(w.GetBeginW() == begin);
        // An unset kind reads as 0, the same number as the daily kind, so only the error text
        // separates a rejected rule from a daily one.
        EXPECT_EQ(w.GetTypW(), c.kind < 0 ? 0 : c.kind);
        // Parameters are compared only where the row names a kind; for -1 they are left open.
        if (c.kind >= 0) {
            EXPECT_EQ(w.GetParamW(0), c.p0);
            EXPECT_EQ(w.GetParamW(1), c.p1);
            EXPECT_EQ(w.GetParamW(2), c.p2);
        }
        // A default date stands for no end, so rows without one check that the reader left the end
        // unset.
        XDatum end;
        if (c.endYear)
            end.Set(c.endDay, c.endMonth, c.endYear);
        EXPECT_TRUE(w.GetEndW() == end);
        EXPECT_EQ(w.GetMaxZahlW(), c.count);
    }
}

// Rules that take their day from the first occurrence cannot be read without one.
TEST(RecurrenceRuleTest, RulesWithoutADayNeedABeginDate)
{
    // The yearly pair shows the order of the checks: without BYMONTH the missing month is reported
    // first (E398), and only with BYMONTH=11 does the missing day come up (E410).
    const struct {
        const char* rule;
        const char* error;
    } cases[] = {
        {"FREQ=WEEKLY", E381},
        {"FREQ=MONTHLY", E394},
        {"FREQ=YEARLY", E398},
        {"FREQ=YEARLY;BYMONTH=11", E410},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        KalImportVCal reader(nullptr, 0);
        OmbraTerminW object;
        // XDatum() supplies no usable date, so the fallback to the first occurrence fails. The
        // same rules succeed in the table above, where a begin date is given.
        EXPECT_STREQ(reader.ReadRecurrenceRule(object, XDatum(), c.rule).GetS(), c.error);
    }
}

}   // namespace
