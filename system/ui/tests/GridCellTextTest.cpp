/*
 * Pins down the string conventions of grid cells through plain function calls with no window or
 * shared state, so each test stands alone. A cell's leading byte selects its kind, and the other
 * tests cover display forms, tab-separated clipboard text and colours written as decimal triples.
 * Tables of cases print the failing input.
 */
#include "GridCellText.h"

#include <gtest/gtest.h>

using namespace gridtext;

TEST(GridCellText, CheckAndPictureCells)
{
    EXPECT_EQ(KindOf("\x01X"), CellKind::Check);
    EXPECT_EQ(KindOf("\x01 "), CellKind::Check);
    EXPECT_EQ(KindOf("\x02"), CellKind::Picture);
    EXPECT_EQ(KindOf("Tasks"), CellKind::Text);
    EXPECT_EQ(KindOf(""), CellKind::Text);
    EXPECT_TRUE(IsChecked("\x01X"));
    EXPECT_FALSE(IsChecked("\x01 "));
    EXPECT_FALSE(IsChecked("\x01x"));   // only a capital X ticks
    EXPECT_FALSE(IsChecked("\x01"));
    EXPECT_EQ(ToggledCheck("\x01X"), std::string("\x01 "));
    EXPECT_EQ(ToggledCheck("\x01 "), std::string("\x01X"));
    // A marker byte with no state after it counts as unticked, so toggling ticks it.
    EXPECT_EQ(ToggledCheck("\x01"), std::string("\x01X"));
}

TEST(GridCellText, ShownForms)
{
    EXPECT_EQ(PasswordMask("secret"), "******");
    // CR and LF each become a space, hence two spaces after "a".
    EXPECT_EQ(SingleLine("a\r\nb\tc"), "a  b c");
    auto lines = HeaderLines("Color\nDouble-Click for Dialog");
    // Must stop the test on failure, since lines[1] is read next.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Double-Click for Dialog");
    EXPECT_EQ(HeaderLines("").size(), 1u);
}

TEST(GridCellText, ClipboardTables)
{
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a\tb\nc", {{"a", "b"}, {"c"}}},     // LF lines, no final line end
        {"x\r\r\ny", {{"x"}, {""}, {"y"}}},   // lone CR ends a line
        {"\t\r\n", {{"", ""}}},               // empty cells count
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseClipboardTable(c.text), c.rows) << c.text;
    std::vector<std::vector<std::string>> rows = {{"a", "b\tc"}, {"", "d"}};
    // A tab inside a cell becomes a space; kept, it would split the cell in two when parsed back.
    EXPECT_EQ(BuildClipboardTable(rows), "a\tb c\r\n\td\r\n");
    EXPECT_EQ(ParseClipboardTable(BuildClipboardTable({{"1", "2"}, {"3", ""}})),
              (std::vector<std::vector<std::string>>{{"1", "2"}, {"3", ""}}));
}

TEST(GridCellText, Colors)
{
    // Red sits in the low byte: 255,128,0 gives 0xFF + (0x80 << 8) = 0x0080FF.
    struct Case {
        const char* text;
        unsigned long color;
    } cases[] = {
        {"255,128,0", 0x0080FFul},
        {" 0 , 128 ,255", 0xFF8000ul},
        {"300,0,0", 0x0000FFul},   // limited to 255
        {"10", 0x00000Aul},        // missing numbers count as 0
        {"a,b,c", 0ul},
        {"", 0ul},
        {"1,2,3,4", 0x030201ul},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorFromString(c.text), c.color) << c.text;
    EXPECT_EQ(ColorToString(0x0080FFul), "255,128,0");
    EXPECT_EQ(ContrastTextColor(0x010000ul), 0xFFFFFFul);   // near black: white text
    EXPECT_EQ(ContrastTextColor(0xC0C0C0ul), 0ul);
    EXPECT_EQ(ContrastTextColor(0x808080ul), 0ul);
    EXPECT_EQ(LeadingNumber("12abc"), 12);
    EXPECT_EQ(LeadingNumber(" 7"), 7);
    EXPECT_EQ(LeadingNumber("abc"), -1);
    // Too large for a 32-bit int, so it gives the same -1 as text without a number.
    EXPECT_EQ(LeadingNumber("99999999999"), -1);
}
