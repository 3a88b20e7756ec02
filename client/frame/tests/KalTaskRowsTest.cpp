// The task pane's portable rules: rows of the shown tasks, check texts, symbols and their
// places, the calendar the Delete key takes a task out of.
#include "KalTaskRows.h"
#include "KalWindowSettings.h"
#include "OmbraAufgabeW.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The id and the link number together identify a task, so the link defaults to 0 and only a test
// that needs a linked calendar's task passes one. The caller owns the returned task.
std::unique_ptr<OmbraAufgabe> Task(int32_t id, int done, int32_t link = 0)
{
    auto t = std::make_unique<OmbraAufgabe>();
    t->SetId(id, link);
    t->SetErledigt(done);
    return t;
}

TEST(KalTaskRows, RowsNameTheShownTasksInListOrderWithHiddenCompletedTasksSkipped)
{
    std::vector<std::unique_ptr<OmbraAufgabe>> list;
    list.push_back(Task(11, 0));
    list.push_back(Task(12, 1));
    list.push_back(Task(13, 0, 7));
    list.push_back(Task(14, 1));
    list.push_back(Task(15, 0));
    KalTaskRows rows;
    // The predicate chooses the shown tasks: 12 and 14 are completed and drop out, so 11, 13 and
    // 15 take rows 1 to 3. Row 0 is the header, which puts the new-task row at Count() + 1 = 4.
    rows.Build(list, [](const OmbraAufgabe* t) { return !t->GetErledigt(); });
    ASSERT_EQ(rows.Count(), 3);
    EXPECT_EQ(rows.TaskOfRow(0), nullptr);   // the header
    EXPECT_EQ(rows.TaskOfRow(1)->GetId(), 11);
    EXPECT_EQ(rows.TaskOfRow(2)->GetId(), 13);
    EXPECT_EQ(rows.TaskOfRow(3)->GetId(), 15);
    EXPECT_EQ(rows.TaskOfRow(4), nullptr);   // the new-task row
    EXPECT_EQ(rows.NewTaskRow(), 4);
    // Both numbers have to match. RowOf answers 0, the header's row, for a task that has no row,
    // so 0 must be read as "not found".
    EXPECT_EQ(rows.RowOf(13, 7), 2);
    EXPECT_EQ(rows.RowOf(13, 0), 0);   // the same id of another linked calendar is another task
    EXPECT_EQ(rows.RowOf(12, 0), 0);   // hidden

    // Building again replaces the earlier rows instead of adding to them: the count is 5 and not 3
    // + 5. Task 14 now takes row 4, which was the new-task row before.
    rows.Build(list, [](const OmbraAufgabe*) { return 1; });
    EXPECT_EQ(rows.Count(), 5);
    EXPECT_EQ(rows.RowOf(14, 0), 4);
}

TEST(KalTaskRows, CheckTextsAreByteOneAndAnXOrABlank)
{
    EXPECT_EQ(KalTaskCheckText(1), std::string("\x01X"));
    EXPECT_EQ(KalTaskCheckText(0), std::string("\x01 "));
    // A text counts as done only with the leading byte 1 as well as the X; a bare "X" and an empty
    // text both read as not done.
    EXPECT_EQ(KalTaskCheckTextDone("\x01X"), 1);
    EXPECT_EQ(KalTaskCheckTextDone("\x01 "), 0);
    EXPECT_EQ(KalTaskCheckTextDone("X"), 0);
    EXPECT_EQ(KalTaskCheckTextDone(""), 0);
}

TEST(KalTaskRows, SymbolsFollowTheirOrderTheirSettingsAndTheRowsSize)
{
    OmbraAufgabeW task;   // recurring
    task.SetPrioritaet(3);
    task.GetIdList().AddId(5);
    // The ask entry belongs to calendar 5, the same calendar that is passed to KalTaskSymbols
    // below.
    task.GetIdList().SetAsk(5, 1, 1);
    task.SetMnr(42, 1);
    task.GetErinnerung().SetValid(1);
    task.SetNotiz("note");
    task.SetTyp(2);
    task.SetPrivate(1);
    KalTaskPaneOptions all;
    // The last two arguments are the size (1 for large) and the selection. Each property set above
    // adds one pair, eight in all, and the vectors are compared in order.
    const std::vector<KalSymbolIds> large = KalTaskSymbols(task, all, 5, 1, 0);
    const std::vector<KalSymbolIds> expectedLarge = {{216, 215}, {174, 173}, {114, 115}, {116, 117},
                                                     {126, 127}, {144, 145}, {121, 120}, {199, 200}};
    EXPECT_EQ(large, expectedLarge);
    const std::vector<KalSymbolIds> smallSelected = KalTaskSymbols(task, all, 5, 0, 1);
    const std::vector<KalSymbolIds> expectedSmall = {{213, 214}, {165, 172}, {143, 135}, {128, 129},
                                                     {151, 138}, {150, 146}, {137, 136}, {201, 202}};
    EXPECT_EQ(smallSelected, expectedSmall);

    KalTaskPaneOptions none;
    none.showPrioritaet = none.showAsk = none.showMnr = none.showAlarm = none.showWied = none.showNotiz =
        none.showPrivat = 0;
    const std::vector<KalSymbolIds> typeOnly = KalTaskSymbols(task, none, 5, 1, 0);
    ASSERT_EQ(typeOnly.size(), 1u);   // the type is always shown
    EXPECT_EQ(typeOnly[0], (KalSymbolIds{121, 120}));

    OmbraAufgabe plain;
    plain.SetTyp(7);   // a type without a picture still takes its place
    // An unknown type keeps an entry with bitmap 0, while type 0 below adds no entry at all.
    const std::vector<KalSymbolIds> unknownType = KalTaskSymbols(plain, all, 0, 0, 0);
    ASSERT_EQ(unknownType.size(), 1u);
    EXPECT_EQ(unknownType[0].bitmap, 0);
    plain.SetTyp(0);
    EXPECT_TRUE(KalTaskSymbols(plain, all, 0, 0, 0).empty());
}

TEST(KalTaskRows, SymbolsWrapIntoColumnsAndASingleRowIsCentred)
{
    struct Case {
        int count, cellHeight, rowHeight;
        int size, rows, columns, offset, shift;
    };
    // Columns are the count divided by the rows, rounded up. The text shift is columns * size + 1:
    // 3 small symbols in 2 rows need 2 columns, so 2 * 8 + 1 = 17. Without symbols the shift is 0,
    // not 1.
    const Case cases[] = {
        {3, 16, 16, 8, 2, 2, 0, 17},    // below 17: small symbols, two rows of them
        {3, 17, 17, 16, 1, 3, 0, 49},   // from 17: large, one row, (17 - 16 - 1) / 2 = 0
        {2, 22, 24, 16, 1, 2, 3, 33},   // one row centred: (24 - 16 - 1) / 2 = 3
        {5, 16, 16, 8, 2, 3, 0, 25},    // 5 symbols in 2 rows: 3 columns
        {1, 4, 12, 8, 1, 1, 1, 9},      // a short cell still holds one row
        {0, 18, 18, 16, 1, 0, 0, 0},    // nothing drawn, the text stays
    };
    for (const Case& c : cases) {
        const KalSymbolLayout l = KalTaskSymbolLayout(c.count, c.cellHeight, c.rowHeight);
        EXPECT_EQ(l.size, c.size) << c.count << "/" << c.cellHeight;
        EXPECT_EQ(l.rows, c.rows) << c.count << "/" << c.cellHeight;
        EXPECT_EQ(l.columns, c.columns) << c.count << "/" << c.cellHeight;
        EXPECT_EQ(l.offset, c.offset) << c.count << "/" << c.cellHeight;
        EXPECT_EQ(l.TextShift(), c.shift) << c.count << "/" << c.cellHeight;
    }
    // Places fill row by row: symbols 0 to 2 stand at x 0, 8 and 16, and symbol 3 starts the
    // second row at x 0, y 8.
    const KalSymbolLayout l = KalTaskSymbolLayout(5, 16, 16);   // 3 columns, 2 rows of 8
    EXPECT_EQ(l.X(0), 0);
    EXPECT_EQ(l.X(2), 16);
    EXPECT_EQ(l.X(3), 0);
    EXPECT_EQ(l.Y(3), 8);
}

TEST(KalTaskRows, DeleteTakesTheTaskOutOfTheCurrentCalendarElseOutOfItsFirst)
{
    OmbraBenIdList list;
    list.AddId(4);
    list.AddId(9);
    // A current calendar that the task is not in (3), or none (0), falls back to the first id of
    // the list; an empty list gives 0.
    EXPECT_EQ(KalTaskCalendarToLeave(list, 9), 9);
    EXPECT_EQ(KalTaskCalendarToLeave(list, 3), 4);
    EXPECT_EQ(KalTaskCalendarToLeave(list, 0), 4);
    EXPECT_EQ(KalTaskCalendarToLeave(OmbraBenIdList(), 9), 0);
}

TEST(KalTaskRows, OptionsComeFromTheWindowsSettings)
{
    KalWindowSettings settings;
    const KalTaskPaneOptions defaults = KalTaskPaneOptions::FromSettings(settings);
    EXPECT_EQ(defaults.fontHeight, 12);
    EXPECT_EQ(defaults.confirmDelete, 1);
    EXPECT_EQ(defaults.confirmTyping, 0);
    EXPECT_EQ(defaults.showOverdue, 1);
    EXPECT_EQ(defaults.erledigtDisplay, 0);
    settings.SetOption("AufErledigtDisplay", 2);
    settings.SetOption("AufFontHeight", 20);
    settings.SetOption("AufShowNotiz", 0);
    // The options are returned by value, so they are read again after the settings have changed.
    const KalTaskPaneOptions read = KalTaskPaneOptions::FromSettings(settings);
    EXPECT_EQ(read.erledigtDisplay, 2);
    EXPECT_FALSE(read.ShowsDone());
    EXPECT_EQ(read.fontHeight, 20);
    EXPECT_EQ(read.showNotiz, 0);
}

}   // namespace
