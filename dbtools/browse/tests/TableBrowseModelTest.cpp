// The table browse window's data side over a real database: the grid's layout, cell texts on
// demand, edits found by key, new rows, deletion by "X", and the refusals.
#include "TableBrowseModel.h"

#include "BrowseTestDatabase.h"
#include "GridUser.h"
#include "StoreBrowseRecords.h"

#include "FileSet.h"
#include "Select.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class Browse {
public:
    Browse(FileSet* fs, Select* selection, long table) : records(fs, selection, table), model(records, grid)
    {
        model.Fill();
    }

    std::string Cell(int column, int row) { return user.Cell(column, row); }
    int Edit(int column, int row, const std::string& text) { return user.Edit(column, row, text); }
    // Shows every cell of a row (as scrolling there does).
    void ShowRow(int row)
    {
        for (int c = 0; c < grid.model.Columns(); ++c)
            Cell(c, row);
    }

    StoreBrowseRecords records;
    GridModelBrowseGrid grid;
    TableBrowseModel model;
    GridUser<TableBrowseModel> user{model, grid};
};

long CountRows(FileSet* fs, long table)
{
    std::unique_ptr<Select> all(fs->SelectTables(table, static_cast<TBed*>(nullptr)));
    return all ? all->GetCount() : -1;
}

TEST(TableBrowseModel, FillsHeadersAndWidthsFromTheLayout)
{
    BrowseTestDatabase db;
    db.AddAllTypes(1, "one");
    Browse b(db.fs, nullptr, 40);
    const GridModel& g = b.grid.model;
    EXPECT_EQ(g.Columns(), 15);
    EXPECT_EQ(g.Rows(), 3);   // header, one record, the new row
    EXPECT_EQ(g.HeaderColumns(), 1);
    EXPECT_EQ(g.HeaderRows(), 1);
    EXPECT_EQ(g.GetText(1, 0), "Del");
    EXPECT_EQ(g.GetText(2, 0), "32767 / INT\nMemoMark");
    EXPECT_EQ(g.GetText(3, 0), "1 / LONG\nId");
    EXPECT_EQ(g.GetText(4, 0), "2 / STRING\nText");
    EXPECT_EQ(g.GetText(9, 0), "7 / DATEF\nDate32");
    EXPECT_EQ(g.CursorColumn(), 1);
    EXPECT_EQ(g.CursorRow(), 1);
    struct {
        int column;
        int width;
    } widths[] = {
        {0, 60},   {1, 30},   {2, 200},    // INT 60, but the header "32767 / INT\nMemoMark" has 20 characters
        {3, 110},                          // LONG 80 < 11 characters of header
        {4, 150},                          // STRING 12: 120 < 15 characters
        {5, 130},                          // CHAR
        {7, 150},                          // FLOAT
        {8, 150},                          // DATE
        {9, 160},                          // DATEF (the 32-bit date): 150 < 16 characters
        {12, 200}, {13, 200}, {14, 200},   // MEMO, TEXT, CALC
    };
    for (auto w : widths)
        EXPECT_EQ(g.ColumnWidth(w.column), w.width) << w.column;
}

TEST(TableBrowseModel, CellTextsOnDemand)
{
    BrowseTestDatabase db;
    db.AddAllTypes(7, "seven");
    Browse b(db.fs, nullptr, 40);
    EXPECT_FALSE(b.grid.model.HasText(4, 1));   // nothing read before the grid asks
    EXPECT_EQ(b.Cell(0, 1), "1");
    EXPECT_EQ(b.Cell(0, 2), "New");
    EXPECT_EQ(b.Cell(1, 1), "\x01 ");
    EXPECT_EQ(b.Cell(1, 2), "\x01 ");
    EXPECT_EQ(b.Cell(3, 1), "7");
    EXPECT_EQ(b.Cell(4, 1), "seven");
    EXPECT_EQ(b.Cell(8, 1), "24.12.2026");
    EXPECT_EQ(b.Cell(10, 1), "09:30");
    EXPECT_EQ(b.Cell(4, 2), "");
    EXPECT_EQ(b.model.MayEdit(1, 2), 0);   // the new row's mark
    EXPECT_EQ(b.model.MayEdit(1, 1), 1);
    EXPECT_EQ(b.model.MayEdit(4, 2), 1);
    EXPECT_EQ(b.model.MayEdit(2, 1), 0);   // the memo mark
    EXPECT_EQ(b.model.MayEdit(2, 2), 0);
}

TEST(TableBrowseModel, EditIsStoredAndShownAsStored)
{
    BrowseTestDatabase db;
    db.AddAllTypes(1, "one");
    Browse b(db.fs, nullptr, 40);
    b.ShowRow(1);
    EXPECT_EQ(b.Edit(4, 1, "uno"), 0);
    EXPECT_EQ(b.Cell(4, 1), "uno");
    EXPECT_EQ(b.Edit(6, 1, "12x"), 0);   // INT: the number as stored
    EXPECT_EQ(b.Cell(6, 1), "12");
    EXPECT_EQ(b.Edit(4, 1, "a text longer than twelve"), 0);
    EXPECT_EQ(b.Cell(4, 1), "a text longe");
    EXPECT_TRUE(b.grid.messages.empty());

    int32_t key = 1;
    Table* row = db.fs->GetTable(40, &key);
    std::string text;
    long number = 0;
    (*row)(2) >> text;
    (*row)(4) >> number;
    db.fs->FreeTable(row);
    EXPECT_EQ(text, "a text longe");
    EXPECT_EQ(number, 12);
}

TEST(TableBrowseModel, NewRowIsSavedOnLeavingIt)
{
    BrowseTestDatabase db;
    Browse b(db.fs, nullptr, 40);
    EXPECT_EQ(b.grid.model.Rows(), 2);   // header and new row only
    EXPECT_EQ(b.Cell(0, 1), "New");

    b.model.LeaveRow(1);   // nothing typed: nothing saved
    EXPECT_EQ(CountRows(db.fs, 40), 0);

    EXPECT_EQ(b.Edit(3, 1, "5"), 1);
    EXPECT_EQ(b.Edit(4, 1, "five"), 1);
    b.model.LeaveRow(1);
    EXPECT_EQ(CountRows(db.fs, 40), 1);
    EXPECT_EQ(b.model.Count(), 1);
    EXPECT_EQ(b.grid.model.Rows(), 3);
    EXPECT_EQ(b.Cell(0, 1), "1");
    EXPECT_EQ(b.Cell(0, 2), "New");
    EXPECT_EQ(b.Cell(1, 1), "\x01 ");
    EXPECT_EQ(b.Cell(5, 1), "0");   // the empty CHAR as stored
    EXPECT_EQ(b.grid.model.CursorRow(), 2);
    EXPECT_EQ(b.grid.model.CursorColumn(), 2);

    // A second row with the same key is refused; its texts stay.
    EXPECT_EQ(b.Edit(3, 2, "5"), 1);
    EXPECT_EQ(b.Edit(4, 2, "again"), 1);
    b.model.LeaveRow(2);
    ASSERT_EQ(b.grid.messages.size(), 1u);
    EXPECT_EQ(b.grid.messages[0], "Another entry with the same primary exists! Record has not been written!");
    EXPECT_EQ(b.grid.GetText(4, 2), "again");
    EXPECT_EQ(CountRows(db.fs, 40), 1);
    EXPECT_EQ(b.model.Count(), 1);

    // Refresh reads the table anew.
    db.AddAllTypes(9, "nine");
    b.model.Fill();
    EXPECT_EQ(b.model.Count(), 2);
    EXPECT_EQ(b.Cell(4, 2), "nine");
    EXPECT_EQ(b.Cell(0, 3), "New");
}

TEST(TableBrowseModel, OnlyXDeletesAndDeletedRowsAreRefused)
{
    BrowseTestDatabase db;
    db.AddAllTypes(1, "one");
    db.AddAllTypes(2, "two");
    Browse b(db.fs, nullptr, 40);
    b.ShowRow(1);
    b.ShowRow(2);
    for (const char* other : {"\x01 ", "Y", "x", "\x01Y", "XX"}) {
        EXPECT_EQ(b.Edit(1, 1, other), 0) << other;
        EXPECT_EQ(CountRows(db.fs, 40), 2) << other;
        EXPECT_EQ(b.grid.GetText(1, 1), "\x01 ") << other;
    }
    EXPECT_EQ(b.Edit(1, 1, "\x01X"), 0);
    EXPECT_EQ(CountRows(db.fs, 40), 1);
    EXPECT_EQ(b.grid.GetText(1, 1), "\x01X");

    EXPECT_EQ(b.Edit(4, 1, "changed"), 0);
    ASSERT_EQ(b.grid.messages.size(), 1u);
    EXPECT_EQ(b.grid.messages[0], "Deleted records cant be changed!");
    EXPECT_EQ(b.grid.GetText(4, 1), "one");

    // A new browse shows the record as deleted, with empty fields.
    Browse again(db.fs, nullptr, 40);
    EXPECT_EQ(again.Cell(1, 1), "\x01X");
    EXPECT_EQ(again.Cell(4, 1), "");
    EXPECT_EQ(again.Cell(4, 2), "two");
}

TEST(TableBrowseModel, AKeyThatFindsNoRecordChangesNothing)
{
    BrowseTestDatabase db;
    db.AddAllTypes(1, "one");
    Browse b(db.fs, nullptr, 40);
    b.ShowRow(1);
    // The record goes behind the window's back.
    int32_t key = 1;
    Table* row = db.fs->GetTable(40, &key);
    row->makeempty();
    ASSERT_EQ(row->save(), 0);
    db.fs->FreeTable(row);

    EXPECT_EQ(b.Edit(4, 1, "stray"), 0);
    EXPECT_EQ(b.Edit(1, 1, "\x01X"), 0);
    ASSERT_EQ(b.grid.messages.size(), 2u);
    EXPECT_EQ(b.grid.messages[0].rfind("No record has the primary key", 0), 0u);
    EXPECT_EQ(CountRows(db.fs, 40), 0);   // no stray record was made

    // A key longer than a cell shows: the cut key finds nothing.
    std::string code(50, 'k');
    Table* keyed = db.fs->GetTable(41, code.c_str());
    (*keyed)(2) << long(10);
    ASSERT_EQ(keyed->save(), 0);
    db.fs->FreeTable(keyed);
    Browse k(db.fs, nullptr, 41);
    EXPECT_EQ(k.Cell(2, 1), std::string(43, 'k'));
    EXPECT_EQ(k.Edit(3, 1, "20"), 0);
    ASSERT_EQ(k.grid.messages.size(), 1u);
    EXPECT_EQ(CountRows(db.fs, 41), 1);
    keyed = db.fs->GetTable(41, code.c_str());
    long amount = 0;
    (*keyed)(2) >> amount;
    db.fs->FreeTable(keyed);
    EXPECT_EQ(amount, 10);
}

TEST(TableBrowseModel, SelectionRowsAndItsUses)
{
    BrowseTestDatabase db;
    for (long id = 1; id <= 5; ++id)
        db.AddAllTypes(id, "r" + std::to_string(id));
    TBed condition(1, TBed::GreaterEqual, long(3));
    Select* selection = db.fs->SelectTables(40, &condition);
    ASSERT_NE(selection, nullptr);
    ASSERT_EQ(selection->GetCount(), 3);
    selection->usecount = 1;   // the caller's own use
    {
        Browse first(db.fs, selection, 999);   // the table argument is ignored
        Browse second(db.fs, selection, 0);
        EXPECT_EQ(selection->usecount, 3);
        EXPECT_EQ(first.model.Count(), 3);
        EXPECT_EQ(first.Cell(4, 1), "r3");
        EXPECT_EQ(second.Cell(4, 3), "r5");

        int32_t key = 4;
        Table* row = db.fs->GetTable(40, &key);
        row->makeempty();
        ASSERT_EQ(row->save(), 0);
        db.fs->FreeTable(row);
        EXPECT_EQ(second.Cell(1, 2), "\x01X");   // a selected row deleted since
    }
    EXPECT_EQ(selection->usecount, 1);   // the caller's use is left; it deletes the selection
    delete selection;
}

}   // namespace
