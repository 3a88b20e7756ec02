// String: construction, editing, failure paths, numbers.
#include "String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Copies by length rather than up to the first zero, so that zero bytes inside the text take part
// in comparisons.
std::string Text(const String& s)
{
    return std::string(s.GetS(), s.Length());
}

// The zero-termination promise: the byte behind the text is 0 (the buffer may be longer).
void ExpectTerminated(const String& s)
{
    EXPECT_EQ(s.GetS()[s.Length()], 0);
}

}   // namespace

TEST(StringBasics, EmptyStringsHaveNoBufferAndReadAsEmptyText)
{
    String s;
    // Compares addresses, not characters: a string without text points at the shared
    // String::Empty, and GetS still gives a readable pointer.
    EXPECT_EQ(s.GetS(), String::Empty);
    EXPECT_EQ(s.Length(), 0);
    // The cast selects the constructor that takes a const char pointer.
    String fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.GetS(), String::Empty);
    String fromEmpty("");
    EXPECT_EQ(fromEmpty.GetS(), String::Empty);
    // Index 0 is already outside an empty text and must give 0.
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s == fromEmpty, 1);
}

TEST(StringBasics, SetTakesAtMostNCharactersAndNeverReadsBeyond)
{
    // Five bytes and no terminator: reading a sixth would be caught by the sanitizer build.
    std::unique_ptr<char[]> raw(new char[5]);
    std::memcpy(raw.get(), "abcde", 5);
    String s;
    // The limit alone must end the copy here, since no zero byte follows the five characters.
    EXPECT_EQ(s.Set(raw.get(), 5), 0);
    EXPECT_EQ(Text(s), "abcde");
    ExpectTerminated(s);

    // A limit below the length cuts the text, while one above it has no effect because the
    // terminator comes first.
    EXPECT_EQ(s.Set("abcdef", 3), 0);
    EXPECT_EQ(Text(s), "abc");
    EXPECT_EQ(s.Set("ab", 30), 0);
    EXPECT_EQ(Text(s), "ab");
}

TEST(StringBasics, SetWithoutLimitStopsAt10000Characters)
{
    std::string big(12000, 'x');
    // Zero and negative limits both mean "no limit given", and the text is then cut at 10000
    // characters.
    for (short n : {short(0), short(-3)}) {
        String s;
        EXPECT_EQ(s.Set(big.c_str(), n), 0);
        EXPECT_EQ(s.Length(), 10000) << n;
        ExpectTerminated(s);
    }
    String limited;
    // An explicit limit may go beyond 10000: of the 12000 characters 11000 are taken.
    EXPECT_EQ(limited.Set(big.c_str(), 11000), 0);
    EXPECT_EQ(limited.Length(), 11000);
}

TEST(StringBasics, CopyMoveAndAssignKeepTheBytes)
{
    String a("x\0y", 3);   // Set stops at the terminator
    EXPECT_EQ(Text(a), "x");
    // Adding single characters puts a zero byte inside the text, which Set cannot do. The copies
    // below must therefore work by length, or they would stop after the x.
    a.Add('\0');
    a.Add('y');
    EXPECT_EQ(a.Length(), 3);
    String b(a);
    EXPECT_EQ(b == a, 1);
    // Each copy owns its own buffer, so editing one cannot change the other.
    EXPECT_NE(b.GetS(), a.GetS());
    String c;
    EXPECT_EQ(c.Assign(b), 0);
    EXPECT_EQ(c == a, 1);
    // Moving leaves the source as a usable empty string that points at String::Empty again.
    String d(std::move(c));
    EXPECT_EQ(d == a, 1);
    EXPECT_EQ(c.Length(), 0);
    EXPECT_EQ(c.GetS(), String::Empty);
    d = d;   // self-assignment keeps the text
    EXPECT_EQ(d == a, 1);
    d = "other";
    EXPECT_EQ(Text(d), "other");
    // The second pair shares a beginning but differs in length, so comparing only the common part
    // would wrongly find it equal.
    EXPECT_EQ(String("abc") == String("abd"), 0);
    EXPECT_EQ(String("abc") == String("ab"), 0);
    EXPECT_EQ(String("abc") != String("abc"), 0);
}

TEST(StringBasics, IndexOutsideTheTextGivesZero)
{
    String s("abc");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s[2], 'c');
    // Index 3 equals the length and is the first one outside the text. Negative and far indexes
    // give 0 as well.
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[-1], 0);
    EXPECT_EQ(s[200], 0);
}

// One editing step on a start text: the result code and the text afterwards.
struct EditCase {
    const char* name;
    const char* start;
    int (*op)(String&);
    int result;
    const char* after;
};

TEST(StringEdit, Operations)
{
    // A refused operation must leave the text as it was. Ins and Del accept a position equal to
    // the length and refuse one beyond it. Ovr never lengthens: "XY" three times from position 2
    // would end at 8, past the 6 characters. Del clips its count, so Del(4, 100) removes two
    // characters. Abbreviate(5) keeps three characters and adds two dots.
    const EditCase cases[] = {
        {"Add", "ab", [](String& s) { return s.Add("cd"); }, 0, "abcd"},
        {"Add three times", "ab", [](String& s) { return s.Add("cd", 3); }, 0, "abcdcdcd"},
        {"Add String twice", "ab", [](String& s) { return s.Add(String("x"), 2); }, 0, "abxx"},
        {"Add n 0 fails", "ab", [](String& s) { return s.Add("cd", 0); }, -1, "ab"},
        {"Add n -2 fails", "ab", [](String& s) { return s.Add(String("cd"), -2); }, -1, "ab"},
        {"Add null fails", "ab", [](String& s) { return s.Add(static_cast<const char*>(nullptr)); }, -1, "ab"},
        {"Add char", "ab", [](String& s) { return s.Add('!'); }, 0, "ab!"},
        {"Add empty", "ab", [](String& s) { return s.Add(""); }, 0, "ab"},
        {"Ins front", "abc", [](String& s) { return s.Ins("XY", 0); }, 0, "XYabc"},
        {"Ins middle twice", "abc", [](String& s) { return s.Ins("X", 1, 2); }, 0, "aXXbc"},
        {"Ins at end", "abc", [](String& s) { return s.Ins(String("Z"), 3); }, 0, "abcZ"},
        {"Ins beyond end fails", "abc", [](String& s) { return s.Ins("Z", 4); }, -1, "abc"},
        {"Ins negative fails", "abc", [](String& s) { return s.Ins("Z", -1); }, -1, "abc"},
        {"Ins n 0 fails", "abc", [](String& s) { return s.Ins("Z", 1, 0); }, -1, "abc"},
        {"Ovr middle", "abcdef", [](String& s) { return s.Ovr("XY", 2); }, 0, "abXYef"},
        {"Ovr twice to the end", "abcdef", [](String& s) { return s.Ovr("XY", 2, 2); }, 0, "abXYXY"},
        {"Ovr past end fails", "abcdef", [](String& s) { return s.Ovr("XYZ", 4); }, -1, "abcdef"},
        {"Ovr repeat past end fails", "abcdef", [](String& s) { return s.Ovr(String("XY"), 2, 3); }, -1, "abcdef"},
        {"Ovr negative fails", "abcdef", [](String& s) { return s.Ovr("X", -1); }, -1, "abcdef"},
        {"Del middle", "abcdef", [](String& s) { return s.Del(1, 2); }, 0, "adef"},
        {"Del clipped to the end", "abcdef", [](String& s) { return s.Del(4, 100); }, 0, "abcd"},
        {"Del at the end", "abcdef", [](String& s) { return s.Del(6, 1); }, 0, "abcdef"},
        {"Del beyond end fails", "abcdef", [](String& s) { return s.Del(7, 1); }, -1, "abcdef"},
        {"Del negative position fails", "abcdef", [](String& s) { return s.Del(-1, 1); }, -1, "abcdef"},
        {"Del negative count fails", "abcdef", [](String& s) { return s.Del(1, -1); }, -1, "abcdef"},
        {"TrimRight", "  ab  \0",
         [](String& s) {
             // The start literal is read only up to its first zero, so the zero byte is added here
             // by hand. TrimRight must remove a mixed tail of blanks and zeros, yet keep the
             // blanks in front.
             s.Add('\0');
             s.Add(' ');
             s.TrimRight();
             return 0;
         },
         0, "  ab"},
        {"TrimLeft", "  ab  ",
         [](String& s) {
             s.TrimLeft();
             return 0;
         },
         0, "ab  "},
        {"Blanks", "  a b  ", [](String& s) { return s.Blanks(); }, 0, "a b"},
        {"Blanks of blanks", "     ", [](String& s) { return s.Blanks(); }, 0, ""},
        {"Clear", "abc",
         [](String& s) {
             s.Clear();
             return 0;
         },
         0, ""},
        {"SetLength pads", "ab", [](String& s) { return s.SetLength(5); }, 0, "ab   "},
        {"SetLength cuts", "abcdef", [](String& s) { return s.SetLength(2); }, 0, "ab"},
        {"SetLength negative fails", "ab", [](String& s) { return s.SetLength(-1); }, -1, "ab"},
        {"Abbreviate 12 to 5", "abcdefghijkl", [](String& s) { return s.Abbreviate(5); }, 0, "abc.."},
        {"Abbreviate trims first", "abc     ", [](String& s) { return s.Abbreviate(5); }, 0, "abc"},
        {"Abbreviate n 2 only trims", "abcdef  ", [](String& s) { return s.Abbreviate(2); }, 0, "abcdef"},
        {"Abbreviate exact fit", "abcde", [](String& s) { return s.Abbreviate(5); }, 0, "abcde"},
        {"Abbreviate 3", "abcdef", [](String& s) { return s.Abbreviate(3); }, 0, "a.."},
        {"Resize shorter cuts", "abcdef", [](String& s) { return s.Resize(3); }, 0, "abc"},
        {"Resize longer keeps", "abc", [](String& s) { return s.Resize(40); }, 0, "abc"},
        {"Resize negative fails", "abc", [](String& s) { return s.Resize(-1); }, -1, "abc"},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh string, so an entry can be added or moved without
        // affecting the others.
        String s(c.start);
        EXPECT_EQ(c.op(s), c.result) << c.name;
        EXPECT_EQ(Text(s), c.after) << c.name;
        ExpectTerminated(s);
    }
}

TEST(StringEdit, ShrinkingZeroesTheBytesBehindTheText)
{
    // Shrinking keeps the buffer, so the old bytes still lie inside it and must be 0 now.
    String s("abcdefghij");
    // Remembers the buffer to read behind the new end later. Each assertion that the pointer is
    // unchanged comes before those reads, since a replaced buffer might no longer exist.
    const char* buf = s.GetS();
    ASSERT_EQ(s.Del(2, 5), 0);
    ASSERT_EQ(s.GetS(), buf);
    EXPECT_EQ(Text(s), "abhij");
    // Five of ten characters remain, so indexes 5 to 9 held old text and index 10 the old
    // terminator.
    for (int i = 5; i <= 10; ++i)
        EXPECT_EQ(buf[i], 0) << i;

    String t("ab    ");
    const char* tb = t.GetS();
    t.TrimRight();
    ASSERT_EQ(t.GetS(), tb);
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ(tb[i], 0) << i;

    String r("abcdef");
    // Growing must zero the added room too. The pointer is fetched again in the loop, since a
    // larger buffer may lie elsewhere.
    ASSERT_EQ(r.Resize(10), 0);
    for (int i = 6; i <= 10; ++i)
        EXPECT_EQ(r.GetS()[i], 0) << i;
}

TEST(StringEdit, SourceInsideTheStringItself)
{
    String s("abc");
    // The source grows while it is being added. Both repeats must use the original three
    // characters, which gives nine in all.
    EXPECT_EQ(s.Add(s, 2), 0);
    EXPECT_EQ(Text(s), "abcabcabc");

    String t("abcdef");
    EXPECT_EQ(t.Ins(t.GetS() + 3, 1), 0);   // "def" into itself, the tail moves over it
    EXPECT_EQ(Text(t), "adefbcdef");

    String u("abcdef");
    // Source "cdef" and target overlap by two characters. The first four places take the source
    // and the last two keep "ef".
    EXPECT_EQ(u.Ovr(u.GetS() + 2, 0), 0);
    EXPECT_EQ(Text(u), "cdefef");

    String v("abcdef");
    // The source lies in the very buffer that is being replaced, so its characters must be taken
    // before the old text is lost.
    EXPECT_EQ(v.Set(v.GetS() + 2), 0);
    EXPECT_EQ(Text(v), "cdef");

    String w("abcdef");
    // Source and destination are the same object, so clearing the destination first would destroy
    // the part to be copied.
    EXPECT_EQ(w.Get(w, 1, 3), 0);
    EXPECT_EQ(Text(w), "bcd");
}

TEST(StringEdit, LengthCannotPass32767)
{
    String s;
    EXPECT_EQ(s.SetLength(32767), 0);
    EXPECT_EQ(s.Length(), 32767);
    ExpectTerminated(s);
    // At full length even one more character is refused, both at the end and at the front.
    EXPECT_EQ(s.Add('x'), -1);
    EXPECT_EQ(s.Ins("x", 0), -1);
    EXPECT_EQ(s.Length(), 32767);

    String t("abcdefghij");          // 10 characters
    // The new length is 10 + 10 * 3300 = 33010, which is over the limit, so nothing at all is
    // added. With 3275 repeats it is 32760 and fits.
    EXPECT_EQ(t.Add(t, 3300), -1);   // 33010 characters
    EXPECT_EQ(Text(t), "abcdefghij");
    EXPECT_EQ(t.Add(t, 3275), 0);   // 32760 characters
    EXPECT_EQ(t.Length(), 32760);

    String r;
    // Resize changes the room, not the text: the length stays 0 even at the largest size.
    EXPECT_EQ(r.Resize(32767), 0);
    EXPECT_EQ(r.Length(), 0);
}

TEST(StringEdit, GetCopiesAClippedPart)
{
    // A count past the end is clipped, and a negative one gives an empty part with success.
    // Position 6, equal to the length, is allowed; 7 and -1 fail. Failure empties the destination,
    // unlike the editing operations, which keep their text.
    struct Case {
        short position, n;
        int result;
        const char* expected;
    } cases[] = {
        {1, 3, 0, "bcd"}, {4, 10, 0, "ef"}, {0, 6, 0, "abcdef"}, {6, 2, 0, ""},
        {2, -1, 0, ""},   {7, 1, -1, ""},   {-1, 2, -1, ""},
    };
    String s("abcdef");
    for (const auto& c : cases) {
        String dest("old");
        EXPECT_EQ(s.Get(dest, c.position, c.n), c.result) << c.position << "," << c.n;
        EXPECT_EQ(Text(dest), c.expected) << c.position << "," << c.n;
    }
}

TEST(StringEdit, OutCopiesAndFillsTheBuffer)
{
    String s("abcde");
    // With n of 0 or less the buffer size is unknown, so just the text and its terminator are
    // written. With a positive n the terminator goes in only if there is room, and one zero at
    // most is certain to be checked by the X bytes around it: n = 6 leaves two X, while n = 5 has
    // no room for a zero.
    struct Case {
        short n;
        int result;
        const char bytes[9];   // the 8 bytes of the buffer afterwards (it starts as 'X')
    } cases[] = {
        {0, 0, {'a', 'b', 'c', 'd', 'e', 0, 'X', 'X'}},    {-1, 0, {'a', 'b', 'c', 'd', 'e', 0, 'X', 'X'}},
        {8, 0, {'a', 'b', 'c', 'd', 'e', 0, 0, 0}},        {6, 0, {'a', 'b', 'c', 'd', 'e', 0, 'X', 'X'}},
        {5, 0, {'a', 'b', 'c', 'd', 'e', 'X', 'X', 'X'}},    // exactly n: no terminator
        {3, -1, {'a', 'b', 'c', 'X', 'X', 'X', 'X', 'X'}},   // cut: reported, still filled
    };
    for (const auto& c : cases) {
        char buf[8];
        std::memset(buf, 'X', sizeof buf);
        EXPECT_EQ(s.Out(buf, c.n), c.result) << c.n;
        EXPECT_EQ(std::memcmp(buf, c.bytes, 8), 0) << c.n;
    }
    EXPECT_EQ(s.Out(nullptr, 3), -1);
    // An empty string still writes its terminator, so even this call needs one byte.
    char one[1] = {'X'};
    EXPECT_EQ(String().Out(one, 0), 0);
    EXPECT_EQ(one[0], 0);
}

TEST(StringSearch, InFindsTheFirstOccurrenceAtOrAfterStart)
{
    String s("abcabc");
    // A negative start counts as 0, and a start past the end finds nothing. Searching for empty
    // text gives -1 rather than a match at the start.
    struct Case {
        const char* text;
        short start;
        short expected;
    } cases[] = {
        {"bc", 0, 1},       {"bc", 1, 1}, {"bc", 2, 4}, {"bc", 5, -1}, {"abcabc", 0, 0},
        {"abcabcd", 0, -1}, {"x", 0, -1}, {"", 0, -1},  {"c", -5, 2},  {"c", 100, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.In(c.text, c.start), c.expected) << c.text << " from " << c.start;
        // Runs the same table through the overload that takes a String, so that both must agree.
        EXPECT_EQ(s.In(String(c.text), c.start), c.expected) << c.text << " from " << c.start;
    }
    EXPECT_EQ(s.In(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(String().In("a"), -1);

    String withZero("a");
    withZero.Add('\0');
    withZero.Add("b");
    EXPECT_EQ(withZero.In("b"), 2);   // the search runs over the whole length
}

TEST(StringNumbers, IntegerReading)
{
    // Reading skips blanks in front and between sign and digits, stops at the first other
    // character and gives 0 if no digit was found. Values out of range end at the nearest limit
    // instead of wrapping.
    struct Case {
        const char* text;
        int64_t expected;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"123", 123},
        {"-123", -123},
        {"  42", 42},
        {"-  5", -5},
        {"+7", 7},
        {"12ab", 12},
        {"ab12", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"99999999999999999999999", INT64_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.text).ZLLWrite(), c.expected) << c.text;
        // ZLWrite must clamp to 32 bits: 9223372036854775807 reads as 2147483647. The expected
        // value is derived from the 64-bit one, so the table needs one column.
        int64_t clamped = c.expected > INT32_MAX ? INT32_MAX : c.expected < INT32_MIN ? INT32_MIN : c.expected;
        EXPECT_EQ(String(c.text).ZLWrite(), clamped) << c.text;
    }
}

TEST(StringNumbers, FloatingReading)
{
    // The words inf and nan count as text without a number and give 0, although strtod would
    // accept them. Blanks after the sign are skipped, as with integers.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0.0},   {"1.5", 1.5},     {"-2.25", -2.25}, {"-  2.25", -2.25}, {" 3e2", 300.0}, {".5", 0.5},
        {"7.", 7.0}, {"12.5kg", 12.5}, {"abc", 0.0},     {"inf", 0.0},       {"nan", 0.0},    {"0.1", 0.1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(String(c.text).ZWrite(), c.expected) << c.text;
    // A number too large for a double becomes infinity, and one too small becomes 0.
    EXPECT_TRUE(std::isinf(String("1e999").ZWrite()));
    EXPECT_EQ(String("1e-999").ZWrite(), 0.0);
}

TEST(StringNumbers, IntegerWriting)
{
    // The width is a minimum and pads between sign and digits: -5 in width 4 is the sign, two
    // blanks and the digit. A longer number is never cut, and a negative width acts like 0.
    struct Case {
        long value;
        short width;
        const char* expected;
    } cases[] = {
        {-5, 4, "-  5"}, {5, 4, "   5"},  {12345, 3, "12345"}, {0, 0, "0"},
        {-12, 0, "-12"}, {-12, 3, "-12"}, {7, -2, "7"},        {2147483647, 0, "2147483647"},
    };
    for (const auto& c : cases) {
        String s("old");
        EXPECT_EQ(s.ZSet(c.value, 0, c.width), 0);
        EXPECT_EQ(Text(s), c.expected) << c.value << "/" << c.width;
        String a("x=");
        EXPECT_EQ(a.ZAdd(c.value, 0, c.width), 0);
        EXPECT_EQ(Text(a), std::string("x=") + c.expected);
        // Works for the padded forms because reading skips the blanks after the sign.
        EXPECT_EQ(s.ZLWrite(), c.value) << "read back " << c.expected;
    }
}

TEST(StringNumbers, IntegerWritingForEveryIntegerType)
{
    String s;
    EXPECT_EQ(s.ZSet(-5, 0, 4), 0);   // a plain int literal
    EXPECT_EQ(std::string(s.GetS()), "-  5");
    EXPECT_EQ(s.ZSet(static_cast<short>(42)), 0);
    EXPECT_EQ(std::string(s.GetS()), "42");
    // The smallest 64-bit value has no positive counterpart in its own type, so simply negating it
    // before writing the digits would overflow.
    EXPECT_EQ(s.ZSet(INT64_MIN), 0);
    EXPECT_EQ(std::string(s.GetS()), "-9223372036854775808");
    EXPECT_EQ(s.ZLLWrite(), INT64_MIN);
    // The number has 20 digits, so width 22 puts two blanks in front.
    EXPECT_EQ(s.ZSet(UINT64_MAX, 0, 22), 0);
    EXPECT_EQ(std::string(s.GetS()), "  18446744073709551615");
    EXPECT_EQ(s.ZSet(uint32_t(4000000000u)), 0);
    EXPECT_EQ(std::string(s.GetS()), "4000000000");
    // Appends to the "4000000000" above. The 7 joins those digits, then -8 in width 3 follows as
    // "- 8".
    EXPECT_EQ(s.ZAdd(size_t(7)), 0);
    EXPECT_EQ(s.ZAdd(int64_t(-8), 0, 3), 0);
    EXPECT_EQ(std::string(s.GetS()), "40000000007- 8");
}

TEST(StringNumbers, FloatingWriting)
{
    // A negative number of digits acts like 0, and surplus decimals are rounded: 1234.5678 with
    // one digit gives 1234.6. The width counts sign and point, so -0.5 in width 8 is the sign,
    // three blanks and "0.50".
    struct Case {
        double value;
        short digits, width;
        const char* expected;
    } cases[] = {
        {3.14159, 2, 0, "3.14"}, {0.5, 2, 0, "0.50"},     {-0.5, 2, 0, "-0.50"},       {-0.5, 2, 8, "-   0.50"},
        {12.0, 0, 0, "12"},      {2.5, 3, 8, "   2.500"}, {1234.5678, 1, 0, "1234.6"}, {0.0, 2, 0, "0.00"},
        {-3.0, -1, 3, "- 3"},    {0.004, 2, 0, "0.00"},
    };
    for (const auto& c : cases) {
        String s("old");
        EXPECT_EQ(s.ZSet(c.value, c.digits, c.width), 0) << c.expected;
        EXPECT_EQ(Text(s), c.expected);
        String a("v:");
        EXPECT_EQ(a.ZAdd(c.value, c.digits, c.width), 0);
        EXPECT_EQ(Text(a), std::string("v:") + c.expected);
    }
    String s("kept");
    // NaN, infinities and 101 digits are refused, and the old text stays for both writing and
    // appending.
    EXPECT_EQ(s.ZSet(NAN, 2, 0), -1);
    EXPECT_EQ(s.ZSet(INFINITY, 2, 0), -1);
    EXPECT_EQ(s.ZSet(1.0, 101, 0), -1);
    EXPECT_EQ(s.ZAdd(-INFINITY, 2, 0), -1);
    EXPECT_EQ(Text(s), "kept");
    EXPECT_EQ(s.ZSet(1e300, 2, 0), 0);
    // 1e300 has 301 digits before the point; the point and two decimals make 304 characters.
    EXPECT_EQ(s.Length(), 304);
    EXPECT_DOUBLE_EQ(s.ZWrite(), 1e300);
}

TEST(StringResource, MissingResourceGivesAnEmptyString)
{
    // A constructor has no result code, so a resource that isn't found shows only as an empty
    // text.
    String s(0xFFF0u, nullptr);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.GetS()[0], 0);
}
