// The readers of date and time texts, the parameter numbers, and the checks that a posted
// browser form belongs to the object being edited.
#include "ApiSessionValue.h"
#include "EditChecks.h"
#include "FormValues.h"
#include "OmbraAufgabe.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "WebTexts.h"

#include <gtest/gtest.h>

namespace {

// Holds the readers of form texts and the edit checks to fixed results. The reader tests walk
// tables of texts, each row starting from a preset date or time, so a refused text can be seen to
// leave the old value alone. The edit check tests let EditAppointment put an object into a fresh
// WebSessionState and Form build the posted fields, then call the check and compare both its
// result and EditErrorText. A refusal is thus proved by its message as well as by its return
// value.
TEST(FormValuesTest, ParseDateAcceptsDayMonthYearWithPointsAndMonthDayYearWithSlashes)
{
    struct Case {
        const char* text;
        int ok;
        int d = 0, m = 0, y = 0;
    };
    // The first separator decides the order: "31.12.1999" is day first, "12/31/1999" month first,
    // and "1/2.2005" is January 2 although a point follows. So "12.31.1999" fails on month 31 and
    // "29/2/2000" on month 29. Years run from 1940 to 10000, and blanks are accepted behind the
    // date but not before it.
    const Case cases[] = {
        {"31.12.1999", 1, 31, 12, 1999},
        {"12/31/1999", 1, 31, 12, 1999},
        {"12.31.1999", 0},
        {"29/2/2000", 0},
        {"2/29/2000", 1, 29, 2, 2000},
        {"2/29/2001", 0},
        {"1/1/1939", 0},
        {"1/1/1940", 1, 1, 1, 1940},
        {"12/31/10000", 1, 31, 12, 10000},
        {"1/1/10001", 0},
        {"1/2/2005 \t ", 1, 2, 1, 2005},
        {" 1/2/2005", 0},
        {"1/2/2005x", 0},
        {"1-2-2005", 0},
        {"1/2.2005", 1, 2, 1, 2005},
        {"1/2/05", 0},
        {"0.1.2000", 0},
        {"31.4.2000", 0},
        {"", 0},
        {"..2000", 0},
        {"1.1.", 0},
        {"99999999999.1.2000", 0},
    };
    for (const Case& c : cases) {
        // A preset date that no row of the table uses, so a reader that wrote parts of a refused
        // text would be noticed.
        XDatum date(5, 5, 2005);
        EXPECT_EQ(ParseDate(c.text, date), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(date, XDatum(c.d, c.m, c.y)) << c.text;
        else
            EXPECT_EQ(date, XDatum(5, 5, 2005)) << "unchanged: " << c.text;
    }
    XDatum date;
    EXPECT_EQ(ParseDate(nullptr, date), 0);
}

TEST(FormValuesTest, ParseTimeReadsHoursMinutesAndAnAmPmLetter)
{
    struct Case {
        const char* text;
        int ok;
        int h = 0, m = 0;
    };
    // A PM letter adds twelve hours only below 12, so "13:00 PM" stays 13:00, and "12:15 AM"
    // becomes 0:15. Missing digits count as 0, which makes ":" midnight, but the colon itself is
    // required. 24:00 is the last time accepted.
    const Case cases[] = {
        {"9:30", 1, 9, 30},
        {"9:30 PM", 1, 21, 30},
        {"12:15 AM", 1, 0, 15},
        {"12:15 PM", 1, 12, 15},
        {"13:00 PM", 1, 13, 0},
        {"24:00", 1, 24, 0},
        {"24:01", 0},
        {"9.30", 0},
        {"9:30pm", 1, 21, 30},
        {"9:30 a whatever", 1, 9, 30},
        {":", 1, 0, 0},
        {"9:60", 0},
        {"25:00", 0},
        {"9:30 x", 0},
        {"9", 0},
        {"9:30\t", 1, 9, 30},
    };
    for (const Case& c : cases) {
        XTime time(7, 7);
        EXPECT_EQ(ParseTime(c.text, time), c.ok) << c.text;
        EXPECT_EQ(time, c.ok ? XTime(c.h, c.m) : XTime(7, 7)) << c.text;
    }
}

TEST(FormValuesTest, NumbersAreReadAsAtolReadsThem)
{
    // Leading blanks and a sign are read, and the first character that is no digit ends the
    // number. A text without a number gives 0, so callers cannot tell it from a posted "0".
    EXPECT_EQ(ParseDecimal("  -42x"), -42);
    EXPECT_EQ(ParseDecimal("+7"), 7);
    EXPECT_EQ(ParseDecimal("abc"), 0);
    EXPECT_EQ(ParseDecimal(nullptr), 0);
    // A number beyond 32 bits stops at the nearest limit instead of wrapping round.
    EXPECT_EQ(ParseDecimal("99999999999999"), INT32_MAX);
    EXPECT_EQ(ParseDecimal("-99999999999999"), INT32_MIN);
}

TEST(FormValuesTest, GrantedVersionIsClampedToOneToThree)
{
    // A missing or unreadable text reads as 0 and is then raised to 1, so a caller that sends
    // nothing gets version 1; "7" is lowered to 3.
    const std::pair<const char*, int> cases[] = {{"7", 3},  {"3", 3}, {"2", 2}, {"0", 1},
                                                 {"-4", 1}, {"x", 1}, {"", 1},  {nullptr, 1}};
    for (auto [text, version] : cases)
        EXPECT_EQ(ApiGrantedVersion(text), version) << (text ? text : "(none)");
}

IServerRequest Form(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    IServerRequest r;
    for (auto [name, value] : fields) {
        RequestField f;
        f.name = name;
        // A null value makes a field that is present but has no value, which the checks must tell
        // from a field with an empty text.
        f.hasValue = value != nullptr;
        f.value = value ? value : "";
        r.parameters.push_back(f);
    }
    return r;
}

// The browser opened appointment 12 in calendar 3.
void EditAppointment(WebSessionState& state, bool recurring = false)
{
    std::unique_ptr<OmbraObject> object;
    if (recurring)
        object = std::make_unique<OmbraTerminW>();
    else
        object = std::make_unique<OmbraTermin>();
    object->SetId(12, 0);
    state.EditObject = std::move(object);
    // The type has to fit the object made above, since CheckObjectIds goes by EditType when it
    // chooses the pair of ids to compare.
    state.EditType = recurring ? KalObjectTerminW : KalObjectTermin;
    state.EditKal = 3;
    // A mark that shows whether a check touched the text: a passed check must leave it, a refused
    // one must replace it.
    state.EditErrorText = "earlier";
}

TEST(EditChecksTest, AFormPassesOnlyForTheObjectBeingEdited)
{
    struct Case {
        const char* what;
        int (*check)(WebSessionState&, const IServerRequest&);
        IServerRequest form;
        int ok;
        int text;
    };
    // The numbers are compared as values, so " 3" passes for 3, and the parameter names match in
    // any case. A task or event form with the same numbers 3 and 12 is still refused, because the
    // edited object is an appointment. The check by kind answers with text 26, the special ones
    // with 23 to 25.
    const Case cases[] = {
        {"appointment pair", CheckTerminIds, Form({{"TerminKalId", " 3"}, {"TerminId", "12"}}), 1, 0},
        {"other id", CheckTerminIds, Form({{"TerminKalId", "3"}, {"TerminId", "13"}}), 0, 23},
        {"other calendar", CheckTerminIds, Form({{"TerminKalId", "4"}, {"TerminId", "12"}}), 0, 23},
        {"no value", CheckTerminIds, Form({{"TerminKalId", nullptr}, {"TerminId", "12"}}), 0, 23},
        {"task form for the appointment", CheckAufgabeIds, Form({{"AufgabeKalId", "3"}, {"AufgabeId", "12"}}), 0, 25},
        {"event form for the appointment", CheckEreignisIds, Form({{"EreignisKalId", "3"}, {"EreignisId", "12"}}), 0,
         24},
        {"object check, appointment pair", CheckObjectIds, Form({{"terminkalid", "3"}, {"terminid", "12"}}), 1, 0},
        {"object check, task pair", CheckObjectIds, Form({{"AufgabeKalId", "3"}, {"AufgabeId", "12"}}), 0, 26},
    };
    for (const Case& c : cases) {
        // Each row needs its own state, because a refusal overwrites the error text.
        WebSessionState state;
        EditAppointment(state);
        EXPECT_EQ(c.check(state, c.form), c.ok) << c.what;
        EXPECT_STREQ(state.EditErrorText.GetS(), c.ok ? "earlier" : WebText(c.text)) << c.what;
    }
    // Without an edited object nothing passes; a kind outside 1..6 passes without parameters.
    WebSessionState none;
    EXPECT_EQ(CheckObjectIds(none, Form({})), 0);
    WebSessionState odd;
    EditAppointment(odd);
    odd.EditType = 9;
    EXPECT_EQ(CheckObjectIds(odd, Form({})), 1);
}

TEST(EditChecksTest, GetEditSerieNeedsARecurringObject)
{
    IServerRequest form = Form({{"TerminKalId", "3"}, {"TerminId", "12"}});
    WebSessionState series;
    EditAppointment(series, true);
    EXPECT_NE(GetEditSerie(series, form), nullptr);
    WebSessionState single;
    EditAppointment(single);
    EXPECT_EQ(GetEditSerie(single, form), nullptr);
    // The ids match here, so the refusal comes from the kind of the object alone. Text 27 keeps it
    // apart from the id mismatch below, which gives 26.
    EXPECT_STREQ(single.EditErrorText.GetS(), WebText(27));
    WebSessionState stale;
    EditAppointment(stale, true);
    EXPECT_EQ(GetEditSerie(stale, Form({{"TerminKalId", "3"}, {"TerminId", "1"}})), nullptr);
    EXPECT_STREQ(stale.EditErrorText.GetS(), WebText(26));
}

}   // namespace
