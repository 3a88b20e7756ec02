// The command window's output area: 80-character lines, the pending line, breaks, TAB and the
// line limit, and the text written into an output file.
#include "OutputLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(OutputLines, PendingLineShowsOnlyAfterFlush)
{
    MemoryOutputSurface area;
    OutputLines out;
    // Write answers false while the text just extends the pending line; the next test shows true
    // once lines are completed.
    EXPECT_FALSE(out.Write(area, "abc"));
    EXPECT_FALSE(out.Write(area, "abc"));
    EXPECT_EQ(area.Lines(), Lines{""});   // the old last line until the flush
    EXPECT_EQ(out.PendingLine(), "abcabc");
    out.Flush(area);
    EXPECT_EQ(area.Lines(), Lines{"abcabc"});
    EXPECT_FALSE(out.IsPending());
    // The next text goes on with the shown line.
    out.Write(area, "d\n");
    EXPECT_EQ(area.Lines(), (Lines{"abcabcd", ""}));
}

TEST(OutputLines, LongTextBreaksIntoLinesOf80)
{
    MemoryOutputSurface area;
    OutputLines out;
    // 170 characters make two full lines of 80 and a rest of 10. The letters at 0, 80 and 160 mark
    // the line starts, so a break one place off would be noticed.
    std::string text(170, 'x');
    text[0] = 'a';
    text[80] = 'b';
    text[160] = 'c';
    EXPECT_TRUE(out.Write(area, text.c_str()));
    ASSERT_EQ(area.LineCount(), 3);
    EXPECT_EQ(area.Lines()[0], text.substr(0, 80));
    EXPECT_EQ(area.Lines()[1], text.substr(80, 80));
    // The rest is still pending, so the area ends with an empty line until a flush.
    EXPECT_EQ(area.Lines()[2], "");
    EXPECT_EQ(out.PendingLine(), text.substr(160));
}

TEST(OutputLines, BreaksAndTabs)
{
    // Two break characters in a row, in any mix of CR and LF, count as one break, so three LF give
    // two. A TAB drops what the current line holds, whether pending or already shown: "abc" and
    // "x\ty" leave "y".
    struct Case {
        const char* name;
        std::vector<const char*> writes;
        Lines shown;
    } cases[] = {
        {"double LF is one break", {"a\n\nb"}, {"a", "b"}},
        {"CR LF is one break", {"a\r\nb"}, {"a", "b"}},
        {"LF CR is one break", {"a\n\rb"}, {"a", "b"}},
        {"three LF are two breaks", {"a\n\n\nb"}, {"a", "", "b"}},
        {"TAB erases the pending line", {"abc", "x\ty"}, {"y"}},
        {"TAB erases the shown line", {"abc", "", "\t"}, {""}},
        {"break after exactly 80 characters makes an empty line",
         {"0123456789012345678901234567890123456789012345678901234567890123456789012345678\n"},
         {"0123456789012345678901234567890123456789012345678901234567890123456789012345678", ""}},
    };
    for (const Case& c : cases) {
        MemoryOutputSurface area;
        OutputLines out;
        for (size_t i = 0; i < c.writes.size(); ++i) {
            // An empty text in the list stands for a flush between two writes.
            if (*c.writes[i] == 0)
                out.Flush(area);
            else
                out.Write(area, c.writes[i]);
        }
        out.Flush(area);
        EXPECT_EQ(area.Lines(), c.shown) << c.name;
    }
}

TEST(OutputLines, KeepsTheLineLimit)
{
    MemoryOutputSurface area;
    OutputLines out;
    for (int i = 1; i <= 300; ++i)
        out.Write(area, ("line " + std::to_string(i) + "\n").c_str());
    ASSERT_EQ(area.LineCount(), 200);
    // The empty last line counts towards the limit of 200. That leaves 199 texts, from 300 - 199 +
    // 1 = 102 to 300.
    EXPECT_EQ(area.Lines().front(), "line 102");
    EXPECT_EQ(area.Lines()[198], "line 300");
    EXPECT_EQ(area.Lines().back(), "");

    // A limit of 10 is refused and the old one stays; 11 is accepted.
    EXPECT_FALSE(out.SetLineLimit(10));
    EXPECT_EQ(out.GetLineLimit(), 200);
    EXPECT_TRUE(out.SetLineLimit(11));
    // SetLineLimit does not get the area, so the surplus lines go with the next write. Of the 11
    // lines left the last is empty, which puts "more" at index 9.
    out.Write(area, "more\n");
    EXPECT_EQ(area.LineCount(), 11);
    EXPECT_EQ(area.Lines()[9], "more");
}

TEST(OutputLines, FileOutputWritesCrLfAndAnyLength)
{
    EXPECT_EQ(FileOutputText("a\nb"), "a\r\nb");
    // Pairs of break characters become one CR LF here as well, including "\r\r" and "\n\n".
    EXPECT_EQ(FileOutputText("a\r\nb\n\rc\r\rd\n\ne\n"), "a\r\nb\r\nc\r\nd\r\ne\r\n");
    std::string big(5000, 'z');
    big[2500] = '\n';
    std::string written = FileOutputText(big.c_str());
    // The single LF grows to CR LF, so 5000 characters become 5001, with no break added at 80.
    EXPECT_EQ(written.size(), 5001u);
    EXPECT_EQ(written.substr(2500, 2), "\r\n");
    EXPECT_EQ(FileOutputText(nullptr), "");
}

}   // namespace
