#include "GridModel.h"

#include <gtest/gtest.h>

using namespace sysgrid;

namespace {
GridModel TaskList(int rows)
{
    GridModel m;
    m.SetMaxExtents(2, 100);
    m.SetHeader(0, 1);
    m.SetExtents(2, rows);
    return m;
}
}   // namespace

TEST(GridModel, CellsLiveInsideTheRoomIncludingHiddenColumns)
{
    GridModel m;
    ASSERT_EQ(m.SetMaxExtents(10, 5), 0);
    ASSERT_EQ(m.SetExtents(9, 5), 0);
    // Column 9 lies beyond the shown extents but inside the maximum: a hidden value.
    EXPECT_EQ(m.SetText(9, 4, "42"), 0);
    EXPECT_EQ(m.GetText(9, 4), "42");
    EXPECT_FALSE(m.IsShown(9, 4));
    // Outside the room every write is refused and nothing is stored.
    EXPECT_EQ(m.SetText(10, 0, "x"), -1);
    EXPECT_EQ(m.SetText(0, 5, "x"), -1);
    EXPECT_EQ(m.SetText(-1, 0, "x"), -1);
    EXPECT_FALSE(m.HasText(10, 0));
    // A cell that was never written has no text but reads as empty.
    EXPECT_FALSE(m.HasText(1, 1));
    EXPECT_EQ(m.GetText(1, 1), "");
    ASSERT_EQ(m.SetText(1, 1, ""), 0);
    EXPECT_TRUE(m.HasText(1, 1));
}

TEST(GridModel, ExtentsBeyondTheMaximumRaiseItAndBadValuesAreRefused)
{
    GridModel m = TaskList(2);
    // The list grows past the 100 rows it asked for: the grid lets it.
    ASSERT_EQ(m.SetExtents(-1, 250), 0);
    EXPECT_EQ(m.Columns(), 2);
    EXPECT_EQ(m.Rows(), 250);
    EXPECT_EQ(m.MaxRows(), 250);
    EXPECT_EQ(m.SetText(1, 249, "last"), 0);

    struct Case {
        int columns, rows;
    } refused[] = {{-2, 5}, {5, -2}, {kMaxColumns + 1, 1}, {1, kMaxRows + 1}};
    for (const auto& c : refused) {
        EXPECT_EQ(m.SetExtents(c.columns, c.rows), -1) << c.columns << "," << c.rows;
        EXPECT_EQ(m.SetMaxExtents(c.columns < 0 ? c.columns : c.columns, c.rows), -1);
    }
    EXPECT_EQ(m.Rows(), 250);
    EXPECT_EQ(m.GetText(1, 249), "last");
}

TEST(GridModel, StorageFollowsTheCellsNotTheExtents)
{
    GridModel m;
    m.SetHeader(1, 1);
    ASSERT_EQ(m.SetExtents(20, 10000000), 0);
    m.SetText(3, 17, "a");
    EXPECT_EQ(m.StoredRows(), 18);
    // Shrinking the maximum below stored rows drops them.
    ASSERT_EQ(m.SetMaxExtents(20, 10), 0);
    EXPECT_EQ(m.Rows(), 10);
    EXPECT_FALSE(m.HasText(3, 17));
}

TEST(GridModel, InsertAndDeleteRowsMoveCellsControlsCursorAndInputCell)
{
    GridModel m = TaskList(5);
    for (int r = 1; r < 5; ++r)
        m.SetText(1, r, "t" + std::to_string(r));
    m.SetControl(0, 3, 7);
    m.SetCursor(1, 3);
    m.SetInputCell(1, 4);

    ASSERT_EQ(m.InsertRows(2, 2), 0);
    EXPECT_EQ(m.Rows(), 7);
    EXPECT_EQ(m.GetText(1, 1), "t1");
    EXPECT_FALSE(m.HasText(1, 2));
    EXPECT_FALSE(m.HasText(1, 3));
    EXPECT_EQ(m.GetText(1, 4), "t2");
    EXPECT_EQ(m.GetControl(0, 5), 7);
    EXPECT_EQ(m.CursorRow(), 5);
    EXPECT_EQ(m.InputRow(), 6);

    ASSERT_EQ(m.DeleteRows(1, 3), 0);
    EXPECT_EQ(m.Rows(), 4);
    EXPECT_EQ(m.GetText(1, 1), "t2");
    EXPECT_EQ(m.GetControl(0, 2), 7);
    EXPECT_EQ(m.GetText(1, 3), "t4");
    EXPECT_EQ(m.CursorRow(), 2);

    // Deleting more rows than exist stops at the end; bad positions are refused.
    ASSERT_EQ(m.DeleteRows(2, 100), 0);
    EXPECT_EQ(m.Rows(), 2);
    EXPECT_EQ(m.CursorRow(), 1);
    EXPECT_EQ(m.DeleteRows(5, 1), -1);
    EXPECT_EQ(m.InsertRows(3, 1), -1);
    EXPECT_EQ(m.InsertRows(0, -1), -1);
}

TEST(GridModel, CursorStaysOnDataCells)
{
    GridModel m;
    m.SetHeader(1, 1);
    m.SetExtents(4, 4);
    EXPECT_EQ(m.SetCursor(0, 2), -1);   // header column
    EXPECT_EQ(m.SetCursor(2, 0), -1);   // header row
    EXPECT_EQ(m.SetCursor(4, 1), -1);   // beyond the extents
    ASSERT_EQ(m.SetCursor(3, 3), 0);
    m.SetExtents(2, 2);   // shrinking pulls the cursor in
    EXPECT_EQ(m.CursorColumn(), 1);
    EXPECT_EQ(m.CursorRow(), 1);
    m.SetHeader(0, 0);
    m.SetExtents(3, 3);
    ASSERT_EQ(m.SetCursor(0, 0), 0);
    m.SetHeader(1, 2);   // more header rows push it down
    EXPECT_EQ(m.CursorColumn(), 1);
    EXPECT_EQ(m.CursorRow(), 2);
}

TEST(GridModel, LineSelectionIsOrderedAndKeptInsideTheDataRows)
{
    GridModel m = TaskList(6);
    m.SetLineSelection(4, 2);
    EXPECT_EQ(m.LineSelectFrom(), 2);
    EXPECT_EQ(m.LineSelectTo(), 4);
    EXPECT_TRUE(m.IsLineSelected(3));
    m.SetLineSelection(0, 1);   // the header row is not a line
    EXPECT_EQ(m.LineSelectFrom(), 1);
    m.SetLineSelection(3, 5);
    m.SetExtents(-1, 4);   // rows 4 and 5 go away
    EXPECT_EQ(m.LineSelectTo(), 3);
    m.SetExtents(-1, 3);
    EXPECT_FALSE(m.HasLineSelection());
}

TEST(GridModel, OptionsHaveDefaultsAndTheRowHeightIsChecked)
{
    GridModel m;
    EXPECT_EQ(m.GetOption(kOptShowCursorAlways), 1);
    EXPECT_EQ(m.GetOption(kOptDlgCode), 0x81);
    EXPECT_EQ(m.GetOption(kOptAskColor), 0);
    EXPECT_EQ(m.SetOption(kOptRowHeight, 18), 0);
    EXPECT_EQ(m.GetOption(kOptRowHeight), 18);
    EXPECT_EQ(m.SetOption(kOptRowHeight, -1), -1);
    EXPECT_EQ(m.SetOption(kOptRowHeight, 5000), -1);
    EXPECT_EQ(m.GetOption(kOptRowHeight), 18);
    EXPECT_EQ(m.SetOption(-3, 1), -1);
}
