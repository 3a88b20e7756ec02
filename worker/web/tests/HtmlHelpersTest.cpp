// HTML helpers, the sorted set, the byte append and the tag dispatcher.
#include "HtmlHelpers.h"
#include "SortedLongSet.h"
#include "TagDispatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the length from the String, so that the comparison covers all its characters and does not
// depend on a terminating zero.
std::string S(const String& s)
{
    return std::string(s.GetS(), size_t(s.Length()));
}

TEST(HtmlHelpers, DatesTimesAndColours)
{
    // XDatum takes day, month, year, while the text puts the month first and adds no leading
    // zeros.
    EXPECT_EQ(S(HtmlDate(XDatum(9, 4, 2008))), "4/9/2008");
    EXPECT_EQ(S(HtmlDate(XDatum(31, 12, 1999))), "12/31/1999");
    struct Case {
        int hour, minute;
        const char* text;
    };
    // The hour has two digits and runs from 12 through 01 to 11: 0 becomes 12 AM, 12 stays 12 PM
    // and 13 becomes 01 PM. Hour 24 is accepted and gives 12:00 PM.
    const Case times[] = {{0, 5, "12:05 AM"},  {9, 30, "09:30 AM"},  {11, 59, "11:59 AM"}, {12, 0, "12:00 PM"},
                          {13, 7, "01:07 PM"}, {23, 59, "11:59 PM"}, {24, 0, "12:00 PM"}};
    for (const Case& c : times)
        EXPECT_EQ(S(HtmlTime(XTime(c.hour, c.minute))), c.text) << c.hour << ":" << c.minute;
    EXPECT_EQ(S(HtmlColor(0xFF8000)), "#0080FF");   // red 0, green 128, blue 255
    EXPECT_EQ(S(HtmlColor(0x0000FF)), "#FF0000");
    // The highest byte has no place in the six digits and must not show up in them.
    EXPECT_EQ(S(HtmlColor(0xFFFFFFFF)), "#FFFFFF");
}

TEST(HtmlHelpers, EscapeByteByByte)
{
    struct Case {
        std::string in;
        int keepBr;
        std::string out;
    };
    // CR and LF together give one <br>, not two. With keepBr set only the lower-case <br> passes
    // through; <BR> is escaped like any other text. Control characters, the tab among them, and
    // the bytes 80 to A0 vanish without a replacement.
    const Case cases[] = {
        {"a<b & c>d", 0, "a&lt;b &amp; c&gt;d"},
        {"line\r\nnext", 0, "line<br>next"},
        {"x<br>y", 1, "x<br>y"},
        {"x<br>y", 0, "x&lt;br&gt;y"},
        {"x<BR>y", 1, "x&lt;BR&gt;y"},
        {"say \"hi\" it's", 0, "say &quot;hi&quot; it&#39;s"},   // safe inside attributes too
        {"\x01\x1F\x7F\x80\x9F\xA0", 0, ""},
        {"\xA1\xE9\xFF", 0, "&iexcl;&eacute;&yuml;"},
        {"\xD7\xF7\xDF\xC6", 0, "&times;&divide;&szlig;&AElig;"},
        {"tab\there", 0, "tabhere"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(HtmlEscape(c.in.c_str(), c.keepBr)), c.out) << c.in;
    // Every byte from 161 on has an entity.
    for (int b = 161; b <= 255; ++b) {
        // The closing zero makes the single byte a C string for HtmlEscape.
        char text[2] = {char(b), 0};
        std::string out = S(HtmlEscape(text, 0));
        EXPECT_EQ(out.front(), '&');
        EXPECT_EQ(out.back(), ';');
    }
    // A String of its own (with its length) and a result too long for a String.
    EXPECT_EQ(S(HtmlEscape(String("a&b"), 0)), "a&amp;b");
    // Each & grows to five characters, so the full result would have 50000. At most 6553 whole
    // entities, 32765 characters, fit into 32767.
    std::string big(10000, '&');
    String cut = HtmlEscape(big.c_str(), 0);
    EXPECT_LE(cut.Length(), 32767);
    // The cut text has to end with a complete entity; a cut at exactly 32767 would leave "&a" at
    // the end.
    EXPECT_EQ(S(cut).substr(S(cut).size() - 5), "&amp;");
}

// A stand-alone source of facts for the symbol row: each test sets plain numbers and the overrides
// hand them on.
class Facts : public ObjectSymbolFacts {
public:
    int states[4] = {0, 0, 0, 0};   // how many calendars have state 0..3
    int own = 0;
    int reminder = 0, recurring = 0, note = 0, isPrivate = 0;
    int HasAnyAsk(int state) const override
    {
        // A negative state asks for any of the states 1 to 3; calendars in state 0 do not count.
        // Other values index the array directly and must be 0 to 3.
        if (state < 0)
            return states[1] + states[2] + states[3] > 0;
        return states[state] > 0;
    }
    int GetAsk(long) const override { return own; }
    int HasValidReminder() const override { return reminder; }
    int IsWiederkehrend() const override { return recurring; }
    int HasNotiz() const override { return note; }
    int GetPrivate() const override { return isPrivate; }
};

// Builds the expected row from image names, so that the cases below depend on the order of the
// images; the markup of one image is checked on its own.
std::string Images(std::initializer_list<const char*> names)
{
    std::string row;
    for (const char* n : names)
        row += HtmlSymbolImage(n);
    return row;
}

TEST(HtmlHelpers, SymbolRowInItsOrder)
{
    EXPECT_EQ(HtmlSymbolImage("alarm"),
              "<img border=\"0\" src=\"alarm.gif\" align=\"absmiddle\" width=\"16\" "
              "height=\"16\"><img border=\"0\" src=\"pixtrans.gif\" height=\"1\" width=\"3\">");
    Facts all;
    all.states[1] = 1;
    all.own = 1;
    all.reminder = all.recurring = all.note = all.isPrivate = 1;
    // The order of the names is part of the expectation: here the priority comes first and the
    // private sign last.
    EXPECT_EQ(S(HtmlObjectSymbols(all, 5, 63, 3, 7)),
              Images({"priority7", "askset", "alarm", "serie", "notice", "question", "private"}));
    EXPECT_EQ(S(HtmlObjectSymbols(all, 5, 0, 1, 7)), "");
    EXPECT_EQ(S(HtmlObjectSymbols(all, 5, 31, 5, 11)),
              Images({"askset", "alarm", "serie", "notice", "stop", "private"}));

    struct AskCase {
        int own;
        int s1, s2, s3;
        const char* image;
    };
    // The counts include the user's own calendar: own 1 with one calendar in state 1 is plain
    // "askset". A further calendar in state 3 changes that to "asksetotherno". With own 0 the
    // image comes from the counts alone.
    const AskCase asks[] = {
        {1, 1, 0, 0, "askset"},           {1, 1, 0, 1, "asksetotherno"}, {2, 0, 1, 0, "asksetyes"},
        {2, 0, 1, 1, "asksetyesotherno"}, {3, 0, 0, 1, "asksetno"},      {0, 0, 0, 1, "askotherno"},
        {0, 1, 0, 0, "askother"},         {0, 0, 2, 0, "askotheryes"},
    };
    for (const AskCase& a : asks) {
        Facts f;
        f.own = a.own;
        f.states[1] = a.s1;
        f.states[2] = a.s2;
        f.states[3] = a.s3;
        EXPECT_EQ(S(HtmlObjectSymbols(f, 1, 1, 0, 0)), Images({a.image})) << a.image;
    }
    Facts none;
    EXPECT_EQ(S(HtmlObjectSymbols(none, 1, 1, 2, 0)), Images({"info"}));   // no state: no symbol
    // With 0 as third argument the image chosen by the fourth still appears.
    EXPECT_EQ(S(HtmlObjectSymbols(none, 1, 0, 4, 0)), Images({"exclamation"}));
}

TEST(HtmlHelpers, SortedLongSetAndAppendBytes)
{
    SortedLongSet set;
    EXPECT_EQ(set.Count(), 0);
    // A new set has allocated nothing; the first Insert fetches the array.
    EXPECT_EQ(set.Data(), nullptr);
    // The second 5 is dropped, so four inserts leave three numbers.
    for (int v : {5, 3, 5, 9})
        set.Insert(v);
    ASSERT_EQ(set.Count(), 3);
    EXPECT_EQ(set[0], 3);
    EXPECT_EQ(set[1], 5);
    EXPECT_EQ(set[2], 9);
    EXPECT_EQ(set.Capacity(), 30);
    // The numbers 100 down to 61 arrive in descending order, so each one lands at index 3 and
    // shifts all the larger ones. These 40 make 43 in all, which passes the first capacity of 30
    // and needs one growth to 60.
    for (int v = 100; v > 60; --v)
        set.Insert(v);
    EXPECT_EQ(set.Count(), 43);
    EXPECT_EQ(set.Capacity(), 60);
    for (int i = 1; i < set.Count(); ++i)
        EXPECT_LT(set[i - 1], set[i]);
    // 61 stands at index 3 behind 3, 5 and 9, so 77 is 16 places further, at 19.
    EXPECT_EQ(set.Find(77), 3 + (77 - 61));
    EXPECT_EQ(set.Find(4), -1);
    set.Free();
    EXPECT_EQ(set.Count(), 0);

    std::unique_ptr<char[]> data;
    int capacity = 0, length = 0;
    ASSERT_EQ(AppendBytes("abc", 3, data, capacity, length), 0);
    // Growth adds the new bytes and 1000 spare ones to the old capacity: 0 + 3 + 1000.
    EXPECT_EQ(capacity, 1003);
    EXPECT_EQ(length, 3);
    std::string big(1500, 'z');
    ASSERT_EQ(AppendBytes(big.data(), 1500, data, capacity, length), 0);
    // 3 + 1500 bytes do not fit into 1003, so the array grows again, to 3503, and the first three
    // bytes have to survive the move.
    EXPECT_EQ(capacity, 1003 + 1500 + 1000);
    EXPECT_EQ(std::string(data.get(), size_t(length)), "abc" + big);
}

TEST(TagDispatcher, KeywordsArePrefixesInTableOrder)
{
    // The keywords of the browser pages, in their order.
    const char* keywords[] = {"CurrentDate",    "Calendar",         "Tasks",
                              "Events",         "Appointments",     "ProcessFormParameters",
                              "EditTerminForm", "EditEreignisForm", "EditAufgabeForm",
                              "EditErrorText",  "SearchInfoText",   "OptionsForm",
                              "SearchForm",     "SearchResult",     "SearchFreeForm"};
    TagDispatcher tags;
    std::string called;
    for (const char* k : keywords) {
        // The lambda keeps its own copy of the name but refers to the shared variable, so each
        // generator reports itself in the same place.
        std::string name = k;
        tags.Add(k, [&called, name](const char*, IServerConnection*, IServerRequest*, OutputBuffer*) {
            called = name;
            return 1;
        });
    }
    auto fallback = [&called](const char*, IServerConnection*, IServerRequest*, OutputBuffer*) {
        called = "base";
        // Generators and fallback return the same 1, so only the recorded name tells which of them
        // ran.
        return 1;
    };
    struct Case {
        const char* tag;
        const char* generator;
    };
    // The tag must contain the whole keyword: "Current" is too short for "CurrentDate", and the
    // empty tag matches nothing. Text after the keyword does not matter. "SearchForm" and
    // "SearchFreeForm" share their beginning, but neither is a prefix of the other, so their order
    // is harmless.
    const Case cases[] = {
        {"CURRENTDATE", "CurrentDate"},
        {"CurrentDate-1", "CurrentDate"},
        {"calendarX", "Calendar"},
        {"Tasks#/page.xtm#3", "Tasks"},
        {"SearchFreeForm", "SearchFreeForm"},
        {"SearchForm", "SearchForm"},
        {"searchresult", "SearchResult"},
        {"Nothing", "base"},
        {"", "base"},
        {"Current", "base"},
    };
    for (const Case& c : cases) {
        // Without this a name left from the case before could pass for a call that never happened.
        called.clear();
        EXPECT_EQ(tags.Dispatch(c.tag, nullptr, nullptr, nullptr, fallback), 1);
        EXPECT_EQ(called, c.generator) << c.tag;
    }
}

}   // namespace
