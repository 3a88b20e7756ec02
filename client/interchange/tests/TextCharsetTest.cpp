// The character set of imported text: UTF-8 values become the system's 8-bit text, 8-bit text
// stays as it is; and lines that end in LF alone.
#include <gtest/gtest.h>

#include <string>

#include "KalImportVCal.h"
#include "RecordingReader.h"
#include "TextCharset.h"

namespace {

std::string Convert(const std::string& in)
{
    std::string s = in;
    s.resize(Utf8ToWindows1252(s.data(), s.size()));
    return s;
}

TEST(TextCharsetTest, Utf8BecomesWindows1252)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"Caf\xC3\xA9", "Caf\xE9"},
        {"M\xC3\xBCller \xC3\x9F", "M\xFCller \xDF"},
        {"\xE2\x82\xAC 5", "\x80 5"},                         // euro sign
        {"\xE2\x80\x9Equote\xE2\x80\x9C", "\x84quote\x93"},   // German quotes
        {"\xE2\x80\x93 \xE2\x80\xA6 \xC5\x93 \xC5\xB8", "\x96 \x85 \x9C \x9F"},
        {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},
        {"\xC2\x81", "?"},                    // a C1 control the code page lacks
        {"\xE4\xB8\xAD\xE6\x96\x87", "??"},   // outside the code page
        {"\xF0\x9F\x98\x80!", "?!"},          // four bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Convert(c.in), c.out);
    }
}

TEST(TextCharsetTest, WhenAValueIsReadAsUtf8)
{
    const struct {
        const char* charset;
        const char* bytes;
        int utf8;
    } cases[] = {
        {nullptr, "ascii only", 0},
        {nullptr, "Caf\xC3\xA9", 1},
        {nullptr, "Caf\xE9", 0},   // 8-bit text
        {nullptr,
         "Stra\xDF"
         "e \xC3\xA9",
         0},                                // mixed: not UTF-8 throughout
        {nullptr, "\xC0\xAF", 0},           // overlong
        {nullptr, "\xED\xA0\x80", 0},       // surrogate
        {nullptr, "\xF4\x90\x80\x80", 0},   // beyond U+10FFFF
        {nullptr, "\xE2\x82", 0},           // cut short
        {"UTF-8", "M\xC3\xBCller", 1},
        {"utf-8", "M\xC3\xBCller", 1},
        {"ISO-8859-1", "M\xC3\xBCller", 0},   // the file says 8-bit
        {"WINDOWS-1252", "B\xFCro", 0},
        {"UTF-8", "B\xFCro", 0},   // says UTF-8, but is not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DecideUtf8(c.charset, c.bytes, std::string(c.bytes).size()), c.utf8);
    }
}

std::string ReadSummary(const std::string& data)
{
    RecordingReader reader;
    String result = reader.ImportData(data.data(), data.size());
    EXPECT_STREQ(result.GetS(), "");
    if (reader.objects.empty())
        return "(none)";
    const OmbraObject& o = *reader.objects[0].object;
    std::string s = DescribeObject(o);
    return s;
}

TEST(TextCharsetTest, ValuesOfAFile)
{
    const std::string head = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:c1\r\nDTSTART:20240501T120000\r\n";
    const std::string tail = "END:VEVENT\r\nEND:VCALENDAR\r\n";
    // iCalendar text in UTF-8, escapes and folding inside a character.
    std::string s = ReadSummary(head + "SUMMARY:Caf\xC3\r\n \xA9\\, M\xC3\xBCller\r\n" + tail);
    EXPECT_NE(s.find("text: Caf\xE9, M\xFCller\n"), std::string::npos) << s;
    // vCalendar quoted-printable with its CHARSET.
    s = ReadSummary(head + "SUMMARY;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCller=E2=82=AC\r\n" + tail);
    EXPECT_NE(s.find("text: M\xFCller\x80\n"), std::string::npos) << s;
    // 8-bit text stays as it is, with or without a CHARSET.
    s = ReadSummary(head +
                    "SUMMARY;CHARSET=ISO-8859-1:B\xFCro\r\nLOCATION:Stra\xDF"
                    "e\r\n" +
                    tail);
    EXPECT_NE(s.find("text: B\xFCro\n"), std::string::npos) << s;
    EXPECT_NE(s.find("note: Ort: Stra\xDF"
                     "e\n"),
              std::string::npos)
        << s;
    // BASE64 values are bytes, not text: never converted.
    s = ReadSummary(head + "DESCRIPTION;ENCODING=BASE64:w6k=\r\n" + tail);
    EXPECT_NE(s.find("note: \xC3\xA9\n"), std::string::npos) << s;
}

TEST(TextCharsetTest, LinesEndingInLfAlone)
{
    RecordingReader reader;
    const std::string data =
        "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:lf\nDTSTART:20240101T100000\n"
        "DTEND:20240101T110000\nSUMMARY:folded\n  text\nDESCRIPTION;ENCODING=QUOTED-PRINTABLE:a=\nb=0D=0Ac\n"
        "END:VEVENT\nEND:VCALENDAR\n";
    String result = reader.ImportData(data.data(), data.size());
    EXPECT_STREQ(result.GetS(), "");
    ASSERT_EQ(reader.objects.size(), 1u);
    std::string s = DescribeObject(*reader.objects[0].object);
    EXPECT_NE(s.find("text: folded text\n"), std::string::npos) << s;
    EXPECT_NE(s.find("note: ab\\r\\nc\n"), std::string::npos) << s;
    EXPECT_EQ(reader.version, 2);

    // Mixed line ends, and a last line without any.
    RecordingReader mixed;
    const std::string data2 = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\nUID:m\r\nSUMMARY:x\nEND:VTODO\r\nEND:VCALENDAR";
    EXPECT_STREQ(mixed.ImportData(data2.data(), data2.size()).GetS(), "");
    EXPECT_EQ(mixed.objects.size(), 1u);

    // A CR alone is still no line end.
    RecordingReader cr;
    const std::string data3 = "BEGIN:VCALENDAR\rEND:VCALENDAR\r";
    EXPECT_STREQ(cr.ImportData(data3.data(), data3.size()).GetS(), "Invalid end of line!");
}

}   // namespace
