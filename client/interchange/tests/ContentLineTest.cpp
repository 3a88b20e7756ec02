// Content lines: unfolding, parameters, quoting, escapes and the three value encodings, and the
// errors of each state, read through KalImportVCal::ReadContentLine from bytes in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KalImportTexts.h"
#include "KalImportVCal.h"

namespace {

// One row of the table: the bytes to read and what the line must hold afterwards. In rows with an
// error, name, parameters and value are what had been read when the error came, so "SUMMARY:a\rb"
// expects the value "a" together with error 350.
struct LineCase {
    const char* label;
    std::string input;
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string value;
    // Compared through its text from KalImportText, since a line carries its error as text and not
    // as a number.
    int errorId;   // 0: no error
};

// Built from pointer and length because a value may hold 0 bytes. As a C string, the base64 row
// that decodes to 00 00 00 00 10 would compare as empty.
std::string Value(const ContentLine& line)
{
    return std::string(line.GetValueText(), line.GetValueLength());
}

const std::vector<LineCase>& Cases()
{
    // A std::string made from a plain literal stops at its first 0 byte, so a row that expects
    // zero bytes must give the length. There "AA AA" loses its blank and gives three zero bytes,
    // and "ABA=" after the fold gives 00 10, five bytes in all.
    static const std::vector<LineCase> cases = {
        {"empty value", "SUMMARY:\r\n", "SUMMARY", {}, "", 0},
        {"folded value", "SUMMARY:abc\r\n def\r\n", "SUMMARY", {}, "abcdef", 0},
        {"folded with tab in the name", "SUMM\r\n\tARY:x\r\n", "SUMMARY", {}, "x", 0},
        {"colon in the value is data", "URL:http://example.org:80/a\r\n", "URL", {}, "http://example.org:80/a", 0},
        {"blanks in the name are dropped", " DT START :x\r\n", "DTSTART", {}, "x", 0},
        {"parameters in order, twice the same name",
         "ATTENDEE;ROLE=CHAIR;X-A=1,2;ROLE=OPT:mailto:a@b\r\n",
         "ATTENDEE",
         {{"ROLE", "CHAIR"}, {"X-A", "1,2"}, {"ROLE", "OPT"}},
         "mailto:a@b",
         0},
        {"quoted parameter keeps ; : and blanks",
         "ORGANIZER;CN=\"Doe; Jane: Boss\";X=1:mailto:j@d\r\n",
         "ORGANIZER",
         {{"CN", "Doe; Jane: Boss"}, {"X", "1"}},
         "mailto:j@d",
         0},
        {"blank after a closing quote", "X;A=\"q\" :v\r\n", "X", {{"A", "q"}}, "v", 0},
        {"unquoted parameter value keeps blanks", "X;A=a b:v\r\n", "X", {{"A", "a b"}}, "v", 0},
        {"escapes", "DESCRIPTION:a\\,b\\;c\\\\d\\ne\\Nf\\x\r\n", "DESCRIPTION", {}, "a,b;c\\d\r\ne\r\nfx", 0},
        {"escape across a fold", "DESCRIPTION:a\\\r\n nb\r\n", "DESCRIPTION", {}, "a\r\nb", 0},
        {"backslash at the end of the line is kept",
         "DESCRIPTION:C:\\Temp\\\r\nX:y\r\n",
         "DESCRIPTION",
         {},
         "C:Temp\\",
         0},
        {"LF alone ends the line", "SUMMARY:a\nb\r\n", "SUMMARY", {}, "a", 0},
        {"LF alone folds", "SUMMARY:a\n b\r\n", "SUMMARY", {}, "ab", 0},
        {"end of file ends a text value", "SUMMARY:abc", "SUMMARY", {}, "abc", 0},
        {"quoted-printable",
         "SUMMARY;ENCODING=QUOTED-PRINTABLE:a=3Db=C3=BC\r\n",
         "SUMMARY",
         {{"ENCODING", "QUOTED-PRINTABLE"}},
         "a=b\xFC",
         0},   // UTF-8 made 8-bit
        {"quoted-printable soft line break without blank",
         "DESCRIPTION;ENCODING=QUOTED-PRINTABLE:first=\r\nsecond=0D=0Athird\r\n",
         "DESCRIPTION",
         {{"ENCODING", "QUOTED-PRINTABLE"}},
         "firstsecond\r\nthird",
         0},
        {"quoted-printable lower-case hex and encoding",
         "X;encoding=quoted-printable:=e4\r\n",
         "X",
         {{"encoding", "quoted-printable"}},
         "\xE4",
         0},
        {"base64 three bytes", "X;ENCODING=BASE64:TWFu\r\n", "X", {{"ENCODING", "BASE64"}}, "Man", 0},
        {"base64 two bytes", "X;ENCODING=BASE64:TWE=\r\n", "X", {{"ENCODING", "BASE64"}}, "Ma", 0},
        {"base64 one byte", "X;ENCODING=BASE64:TQ==\r\n", "X", {{"ENCODING", "BASE64"}}, "M", 0},
        {"base64 with blanks, folding and zero bytes",
         "X;ENCODING=BASE64:AA AA\r\n ABA=\r\n",
         "X",
         {{"ENCODING", "BASE64"}},
         std::string("\x00\x00\x00\x00\x10", 5),
         0},
        {"base64 = in the first places is ignored",
         "X;ENCODING=BASE64:=TWFu\r\n",
         "X",
         {{"ENCODING", "BASE64"}},
         "Man",
         0},
        // Errors, in the order of their ids.
        {"end of file in the name", "SUMMARY", "SUMMARY", {}, "", 349},
        {"nothing more to read", "", "", {}, "", 349},
        {"CR without LF", "SUMMARY:a\rb\r\n", "SUMMARY", {}, "a", 350},
        {"line ends in the name", "SUMMARY\r\nX:y\r\n", "SUMMARY", {}, "", 351},
        {"short vCalendar encoding without =", "SUMMARY;QUOTED-PRINTABLE:a=3D\r\n", "SUMMARY", {}, "", 351},
        {"quote inside an unquoted value", "X;A=a\"b\":v\r\n", "X", {}, "", 352},
        {"text after the closing quote", "X;A=\"q\"z:v\r\n", "X", {}, "", 353},
        {"end of file after a backslash", "SUMMARY:a\\", "SUMMARY", {}, "a", 354},
        {"bad quoted-printable",
         "X;ENCODING=QUOTED-PRINTABLE:a=G1\r\n",
         "X",
         {{"ENCODING", "QUOTED-PRINTABLE"}},
         "a",
         355},
        {"base64 ends within a group", "X;ENCODING=BASE64:TWF\r\nY:z\r\n", "X", {{"ENCODING", "BASE64"}}, "", 351},
    };
    return cases;
}

// Each row gets its own reader, so no read position or error carries over from the row before. The
// one call to ReadContentLine must take the whole input as far as the first line end that is no
// fold, or as far as the error.
TEST(ContentLineTest, TableOfLines)
{
    for (const LineCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        KalImportVCal reader(nullptr, 0);
        reader.OpenData(c.input.data(), c.input.size());
        ContentLinePtr line = reader.ReadContentLine();
        // Even with nothing left to read, a line object is expected, with the failure in its error
        // text. A null pointer ends the whole test here, because the next checks dereference it.
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(std::string(line->name.GetS(), line->name.Length()), c.name);
        EXPECT_EQ(Value(*line), c.value);
        EXPECT_STREQ(line->error.GetS(), c.errorId ? KalImportText(c.errorId) : "");
        // An error row with an empty parameter list leaves the parameters unchecked: for X;A=a"b"
        // the table does not settle whether the line already holds the parameter A. To have them
        // checked, an error row must list at least one.
        if (c.errorId == 0 || !c.parameters.empty()) {
            // The counts must agree before the loop, which uses the expected size as the index
            // range for GetParameterAt.
            ASSERT_EQ(line->GetParameterCount(), static_cast<int>(c.parameters.size()));
            for (size_t i = 0; i < c.parameters.size(); ++i) {
                EXPECT_STREQ(line->GetParameterAt(static_cast<int>(i)).first.GetS(), c.parameters[i].first.c_str());
                EXPECT_STREQ(line->GetParameterAt(static_cast<int>(i)).second.GetS(), c.parameters[i].second.c_str());
            }
        }
    }
}

// The three reads share one reader and each starts where the last one stopped, so their order is
// part of the test.
TEST(ContentLineTest, LinesFollowEachOtherAndTheLastReadFails)
{
    const std::string input = "A:1\r\nB;P=x:2\r\n\r\n";
    KalImportVCal reader(nullptr, 0);
    reader.OpenData(input.data(), input.size());
    auto a = reader.ReadContentLine();
    auto b = reader.ReadContentLine();
    EXPECT_STREQ(a->name.GetS(), "A");
    EXPECT_STREQ(a->GetValueText(), "1");
    EXPECT_STREQ(b->name.GetS(), "B");
    EXPECT_STREQ(b->GetParameter("p").GetS(), "x");   // names compare without letter case
    // A parameter that the line does not have reads as an empty text.
    EXPECT_STREQ(b->GetParameter("Q").GetS(), "");
    // An empty line ends in the name state.
    EXPECT_STREQ(reader.ReadContentLine()->error.GetS(), KalImportText(351));
}

// Reads a value of 3,000,000 bytes under the reader's default limits, which therefore have to
// admit a line of this length.
TEST(ContentLineTest, LongValueGrowsWithoutCopyingPerByte)
{
    std::string input = "DESCRIPTION:" + std::string(3000000, 'x') + "\r\n";
    KalImportVCal reader(nullptr, 0);
    reader.OpenData(input.data(), input.size());
    auto line = reader.ReadContentLine();
    EXPECT_EQ(line->GetValueLength(), 3000000u);
    // The byte after the value must be 0, so that GetValueText can also be used as a C string.
    // This terminator is not counted in the length but needs room, hence a capacity of at least
    // 3,000,001.
    EXPECT_EQ(line->GetValueText()[3000000], 0);
    EXPECT_GE(line->GetValueCapacity(), 3000001u);
}

// Follows one value through the buffer calls: "def", then "abcdef" after the prepend, then eight
// bytes once the other line's 0 and "g" are appended.
TEST(ContentLineTest, ValueBufferOperations)
{
    ContentLine line;
    EXPECT_EQ(line.GetValueCapacity(), 100u);
    line.AppendBytes("def", 3);
    line.PrependValue("abc");
    ContentLine other;
    other.AppendByte('\0');
    other.AppendByte('g');
    line.AppendValue(other);
    EXPECT_EQ(line.GetValueLength(), 8u);
    EXPECT_EQ(std::string(line.GetValueText(), 8), std::string("abcdef\0g", 8));
    // EXPECT_STREQ stops at the first 0 byte, so six of the eight bytes are compared here.
    EXPECT_STREQ(line.GetValueString().GetS(), "abcdef");
    EXPECT_FALSE(line.ValueIs("abcdef"));   // the 0 byte and g belong to the value
}

// An input that breaks one limit. Format and limit together make the expected error text through
// KalImportLimitText.
struct LimitCase {
    const char* label;
    std::string input;
    const char* format;
    unsigned long long limit;
};

// Each input goes over the limit its row names and stays below the others, so the error shows
// which check fired. The longest has 104 bytes, well under the 200 allowed for the file. When
// changing a limit or an input, keep them apart in this way.
TEST(ContentLineTest, LimitsEndTheLineWithTheirError)
{
    KalImportLimits small;
    small.maxLineBytes = 64;
    small.maxNameBytes = 8;
    small.maxParameterBytes = 8;
    small.maxParameters = 2;
    small.maxFileBytes = 200;
    // The folded row has 42 and 41 bytes before its line ends, each under 64. It fails because the
    // limit counts the content line across its folds. Parameter names share the limit and the text
    // of property names.
    const std::vector<LimitCase> cases = {
        {"line", "D:" + std::string(100, 'x') + "\r\n", KalTextLineTooLong, 64},
        {"folded line", "D:" + std::string(40, 'x') + "\r\n " + std::string(40, 'y') + "\r\n", KalTextLineTooLong, 64},
        {"name", "ABCDEFGHIJ:x\r\n", KalTextNameTooLong, 8},
        {"parameter name", "X;ABCDEFGHIJ=1:x\r\n", KalTextNameTooLong, 8},
        {"parameter value", "X;A=123456789:x\r\n", KalTextParameterTooLong, 8},
        {"quoted parameter value", "X;A=\"123456789\":x\r\n", KalTextParameterTooLong, 8},
        {"parameters", "X;A=1;B=2;C=3:x\r\n", KalTextTooManyParameters, 2},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.label);
        KalImportVCal reader(nullptr, 0);
        // Set before OpenData, so that the limits hold from the first byte read.
        reader.limits = small;
        reader.OpenData(c.input.data(), c.input.size());
        EXPECT_STREQ(reader.ReadContentLine()->error.GetS(), KalImportLimitText(c.format, c.limit).GetS());
    }
}

// The first line takes 54 bytes and the second 304, so the limit of 200 falls 146 bytes into the
// second.
TEST(ContentLineTest, FileLimitInTheMiddleOfALine)
{
    std::string input = "A:" + std::string(50, 'x') + "\r\nB:" + std::string(300, 'y') + "\r\n";
    KalImportVCal reader(nullptr, 0);
    reader.limits.maxFileBytes = 200;
    reader.OpenData(input.data(), input.size());
    // The data is larger than the limit as a whole, yet the first line must still be read without
    // an error: the limit takes effect when reading reaches it.
    EXPECT_STREQ(reader.ReadContentLine()->error.GetS(), "");
    EXPECT_STREQ(reader.ReadContentLine()->error.GetS(), KalImportLimitText(KalTextFileTooLarge, 200).GetS());
}

}   // namespace
