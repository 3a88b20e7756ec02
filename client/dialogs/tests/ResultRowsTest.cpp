// The rows of the result and confirmation lists: texts, flags and keys of the examples, the
// icons in their order and their layout in a cell.
#include <gtest/gtest.h>

#include "DateTimeTexts.h"
#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "ResultRows.h"
#include "ResultTexts.h"

namespace {

// Fixed formats keep the expected strings independent of the machine's locale.
const DateTimeTexts kTexts("d.M.yyyy", "HH:mm");

// Every day from the first, positioned on the occurrence of the given day.
void Daily(OmbraWiederkehrend& series, XDatum first, XDatum shown)
{
    // Type, interval and first day come before the positioning, because SetDatumW looks for an
    // occurrence of the series they describe.
    series.SetTypW(0);
    series.SetParamW(0, 1);
    series.SetBeginW(first);
    // ASSERT leaves only this helper, not the test that called it, but the test is still marked as
    // failed.
    ASSERT_EQ(series.SetDatumW(shown, 0), 1);
}

}   // namespace

TEST(ResultRows, EventsShowTheirDaysWhetherRecurringOrSingle)
{
    OmbraEreignisW recurring;
    recurring.SetId(11, 0);
    recurring.SetText("Fair");
    recurring.SetBis(XDatum());
    // In a recurring event this value is a length in days and not a date, so a plain 3 is put into
    // an XDatum.
    recurring.SetBis([] {
        XDatum d;
        d.SetValue(3);
        return d;
    }());
    Daily(recurring, XDatum(1, 5, 2026), XDatum(2, 5, 2026));
    OmbraEreignis single;
    single.SetId(12, 0);
    single.SetText("Trip");
    single.SetVon(XDatum(5, 5, 2026));
    single.SetBis(XDatum(7, 5, 2026));

    std::vector<std::string> a = ResultRowOf(kResultEvents, recurring, kTexts);
    std::vector<std::string> b = ResultRowOf(kResultEvents, single, kTexts);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0], "2.5.2026");
    EXPECT_EQ(a[1], "3");
    EXPECT_EQ(a[2], "Fair");
    // The fourth digit marks a recurring object.
    EXPECT_EQ(a[3], "0001000");
    // The key is a digit for recurring, the id, x, the number of the shown day, y and the linked
    // id. Here 1 and 11 run together as 111; the day is the occurrence, not the start of the
    // series.
    EXPECT_EQ(a[4], "111x" + std::to_string(XDatum(2, 5, 2026).GetValue()) + "y0");
    EXPECT_EQ(b[0], "5.5.2026");
    // 5 May to 7 May counts both ends and gives 3 days, the same as the recurring event's stored
    // length.
    EXPECT_EQ(b[1], "3");
    EXPECT_EQ(b[4], "012x" + std::to_string(XDatum(5, 5, 2026).GetValue()) + "y0");
}

TEST(ResultRows, TaskRangesAndTheQuestionTypeDigit)
{
    OmbraAufgabeW recurring;
    recurring.SetId(21, 0);
    recurring.SetText("Report");
    XDatum two;
    // For a recurring task the value is added to the shown day: 10 June + 2 gives 12 June. For an
    // event, 3 means three days in all.
    two.SetValue(2);
    recurring.SetBis(two);
    Daily(recurring, XDatum(1, 6, 2026), XDatum(10, 6, 2026));
    EXPECT_EQ(ResultRowOf(kResultTasks, recurring, kTexts)[1], "10.6.2026-12.6.2026");

    OmbraAufgabe due;
    due.SetId(22, 7);
    due.SetText("Taxes");
    due.SetBis(XDatum(30, 6, 2026));
    due.SetTyp(2);   // Question
    due.SetErledigt(1);
    std::vector<std::string> row = ResultRowOf(kResultTasks, due, kTexts);
    ASSERT_EQ(row.size(), 5u);
    // The first cell of a task holds the byte 1 and then X for completed.
    EXPECT_EQ(row[0], "\x01X");
    EXPECT_EQ(row[1], "-30.6.2026");
    // Type 2 appears as 3, because tasks have no Bold and their types above Normal move up by one
    // to share the digits of the other kinds.
    EXPECT_EQ(row[3][0], '3');
    // Without a begin date the key takes the end date.
    EXPECT_EQ(row[4], "022x" + std::to_string(XDatum(30, 6, 2026).GetValue()) + "y7");

    OmbraAufgabe begun, none;
    begun.SetVon(XDatum(1, 6, 2026));
    EXPECT_EQ(TaskRangeText(begun, kTexts), "1.6.2026-");
    EXPECT_EQ(TaskRangeText(none, kTexts), "");
    // With neither date nor id the key keeps its form, with zeros in each place.
    EXPECT_EQ(ResultRowOf(kResultTasks, none, kTexts)[4], "00x0y0");
}

TEST(ResultRows, FlagsAndConfirmationDigits)
{
    OmbraTermin t;
    t.SetId(5, 0);
    t.SetTyp(3);
    t.SetMnr(4, 1);
    t.GetErinnerung().SetValid(1);
    t.SetNotiz("minutes");
    t.SetPrivate(1);
    t.GetIdList().AddId(1);
    t.GetIdList().AddId(2);
    // The first digit is the type. The last is the confirmation state and stays 0 while no
    // calendar carries a mark.
    EXPECT_EQ(ResultRowFlagsOf(t), "3110110");
    // SetAsk takes calendar, state and login. The states are 1 open, 2 accepted and 3 denied, but
    // the digit counts the other way: 1 denied, 2 accepted, 3 open. One open or denied mark
    // outweighs an accepted one.
    t.GetIdList().SetAsk(1, 2, 9);
    EXPECT_EQ(ResultRowFlagsOf(t).back(), '2');   // every mark accepted
    t.GetIdList().SetAsk(2, 1, 9);
    EXPECT_EQ(ResultRowFlagsOf(t).back(), '3');   // one still open
    t.GetIdList().SetAsk(2, 3, 9);
    EXPECT_EQ(ResultRowFlagsOf(t).back(), '1');   // one denied
}

TEST(ResultRows, AppointmentRowsAndTheConfirmationListsColumns)
{
    OmbraTerminW weekly;
    weekly.SetId(31, 0);
    weekly.SetText("Stand-up");
    weekly.SetVon(XTime(9, 0));
    weekly.SetBis(XTime(10, 30));
    Daily(weekly, XDatum(1, 4, 2026), XDatum(5, 4, 2026));
    // Overlapping appointments use the appointment columns: date, from, to, text, flags and key.
    std::vector<std::string> row = ResultRowOf(kResultOverlapping, weekly, kTexts);
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[0], "5.4.2026");
    EXPECT_EQ(row[1], "09:00");
    EXPECT_EQ(row[2], "10:30");
    EXPECT_EQ(row[3], "Stand-up");

    // Confirmations of all kinds share one list, so date and times are merged into one cell and a
    // last cell names the kind: 1 for an appointment, 3 for a task.
    std::vector<std::string> c = ConfirmationRowOf(weekly, kTexts);
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0], "Stand-up");
    EXPECT_EQ(c[1], "5.4.2026 09:00-10:30");
    EXPECT_EQ(c[3], "131x" + std::to_string(XDatum(5, 4, 2026).GetValue()) + "y0");
    EXPECT_EQ(c[4], "1");

    OmbraAufgabe task;
    task.SetTyp(1);   // Information
    EXPECT_EQ(ConfirmationRowOf(task, kTexts)[4], "3");
    EXPECT_EQ(ConfirmationRowOf(task, kTexts)[2][0], '2');
    EXPECT_TRUE(ResultRowOf(kResultEvents, weekly, kTexts).empty());   // not the kind searched
}

TEST(ResultRows, ColumnsByKind)
{
    ResultColumns a = ResultColumnsOf(kResultAppointments), e = ResultColumnsOf(kResultEvents),
                  t = ResultColumnsOf(kResultTasks), c = ResultColumnsOf(kResultConfirmations);
    // shown counts the visible columns only. The flags and the key lie behind them at 4 and 5.
    EXPECT_EQ(a.shown.size(), 4u);
    EXPECT_EQ(a.textColumn, 3);
    EXPECT_EQ(a.flagsColumn, 4);
    EXPECT_EQ(a.keyColumn, 5);
    EXPECT_EQ(e.shown[2].width, 330);
    EXPECT_EQ(e.textColumn, 2);
    // The tick column of the tasks has no title text, hence the id 0.
    EXPECT_EQ(t.shown[0].titleId, 0);
    EXPECT_EQ(t.shown[1].width, 160);
    EXPECT_EQ(c.textColumn, 0);
    EXPECT_EQ(c.kindColumn, 4);
    EXPECT_EQ(c.cellColumns, 5);
    // A kind without a list gives empty columns instead of those of another kind.
    EXPECT_TRUE(ResultColumnsOf(10).shown.empty());
}

TEST(ResultRows, KeysReadBackAndDamagedKeysAreRefused)
{
    // The first digit is the recurring mark and not part of the id, so 1123 reads as recurring
    // with id 123.
    ResultRowKey k = ParseResultRowKey("1123x46000y7");
    EXPECT_TRUE(k.valid);
    EXPECT_EQ(k.id, 123);
    EXPECT_EQ(k.date.GetValue(), 46000u);
    EXPECT_EQ(k.linkedKalId, 7);
    EXPECT_FALSE(ParseResultRowKey("").valid);
    // A key needs both the x and the y part; with either of them absent it is refused as a whole.
    EXPECT_FALSE(ParseResultRowKey("0123").valid);
    EXPECT_FALSE(ParseResultRowKey("0123x5").valid);
}

TEST(ResultRows, IconsInTheirOrderAndTheirLayoutInACell)
{
    // private, recurring, with a note, denied: recurring, note, denied, private.
    std::vector<ResultIcon> icons = ResultRowIcons("0001111", false);
    ASSERT_EQ(icons.size(), 4u);
    EXPECT_EQ(icons[0].bitmap, 126);
    EXPECT_EQ(icons[1].bitmap, 144);
    EXPECT_EQ(icons[2].bitmap, 181);
    EXPECT_EQ(icons[3].bitmap, 199);
    // A selected row uses other bitmaps for the same flags: recurring is 149 instead of 126, and a
    // note 140 instead of 144.
    std::vector<ResultIcon> selected = ResultRowIcons("5111103", true);
    ASSERT_EQ(selected.size(), 6u);
    EXPECT_EQ(selected[0].bitmap, 142);
    EXPECT_EQ(selected[1].bitmap, 116);
    EXPECT_EQ(selected[2].bitmap, 148);
    EXPECT_EQ(selected[3].bitmap, 149);
    EXPECT_EQ(selected[4].bitmap, 140);
    EXPECT_EQ(selected[5].bitmap, 171);
    EXPECT_TRUE(ResultRowIcons("1000000", false).empty());   // Bold has no icon
    EXPECT_TRUE(ResultRowIcons("", false).empty());

    // Five icons in two rows need three columns, rounded up from 2.5, and the text starts behind
    // them at 49. A height of 12 still gives one row, and no icons give no offset.
    ResultIconLayout five = ResultIconLayoutOf(5, 40);
    EXPECT_EQ(five.rows, 2);
    EXPECT_EQ(five.columns, 3);
    EXPECT_EQ(five.textOffset, 49);
    ResultIconLayout low = ResultIconLayoutOf(2, 12);
    EXPECT_EQ(low.rows, 1);
    EXPECT_EQ(low.columns, 2);
    EXPECT_EQ(ResultIconLayoutOf(0, 40).textOffset, 0);
}
