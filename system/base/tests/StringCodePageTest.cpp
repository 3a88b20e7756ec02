// String code-page conversions: DOS <-> Windows, DOS -> UTF-16, UTF-16 -> system code page.
#include "String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

// Byte c ends up at index c - from, which the callers rely on when they look up s[c - 1]. The
// counter is an int, so the loop can pass 255 and end; an eight-bit counter would wrap.
String AllBytes(int from, int to)
{
    String s;
    for (int c = from; c <= to; ++c)
        s.Add(static_cast<char>(c));
    return s;
}

// Converts through a buffer two units longer than the text and filled with 0x7777. The unit after
// the text must become the terminator and the last one must keep its filling, so an overrun by
// even one unit shows up. The result is built with an explicit length and would keep a zero unit
// inside the text.
std::u16string Unicode(const String& s)
{
    std::vector<char16_t> out(s.Length() + 2, 0x7777);
    s.ToUnicode(out.data());
    EXPECT_EQ(out[s.Length()], 0);
    EXPECT_EQ(out[s.Length() + 1], 0x7777) << "wrote beyond length + 1 units";
    return std::u16string(out.data(), s.Length());
}

}   // namespace

TEST(StringCodePage, ToWindowsMapsExactlyTheDosLetters)
{
    String s = AllBytes(1, 255);
    s.ToWindows();
    // Byte c stands at index c - 1 because the string starts with byte 1.
    for (int c = 1; c <= 255; ++c) {
        // Bytes that have no case below must come through unchanged, so the loop also catches
        // mappings that should not exist.
        int expected = c;
        switch (c) {
        // Two DOS bytes share one Windows byte here, so this mapping cannot be undone from the
        // result alone.
        case 0x15:
        case 0xF5: expected = 0xA7; break;
        case 0x81: expected = 0xFC; break;
        case 0x84: expected = 0xE4; break;
        case 0x8E: expected = 0xC4; break;
        case 0x94: expected = 0xF6; break;
        case 0x99: expected = 0xD6; break;
        case 0x9A: expected = 0xDC; break;
        case 0xE1: expected = 0xDF; break;
        }
        // Plain char may be signed: without the cast 0xFC could read as -4 and never equal 252.
        EXPECT_EQ(static_cast<unsigned char>(s[c - 1]), expected) << std::hex << c;
    }
}

TEST(StringCodePage, FromWindowsMapsSevenLettersAndNotTheSectionSign)
{
    String s = AllBytes(1, 255);
    s.FromWindows();
    for (int c = 1; c <= 255; ++c) {
        int expected = c;
        // 0xA7 has no case, so it must stay 0xA7. ToWindows produces that byte from 0x15 and 0xF5,
        // which makes the two conversions inverse for the seven letters only.
        switch (c) {
        case 0xC4: expected = 0x8E; break;
        case 0xD6: expected = 0x99; break;
        case 0xDC: expected = 0x9A; break;
        case 0xDF: expected = 0xE1; break;
        case 0xE4: expected = 0x84; break;
        case 0xF6: expected = 0x94; break;
        case 0xFC: expected = 0x81; break;
        }
        EXPECT_EQ(static_cast<unsigned char>(s[c - 1]), expected) << std::hex << c;
    }
}

TEST(StringCodePage, ToUnicodeLowHalfIsIdentityExceptTheSectionSign)
{
    // Bytes 1 to 0x7F hold the one control code that becomes a printable character: 0x15 gives
    // U+00A7, while its neighbours 0x14 and 0x16 keep their values.
    std::u16string u = Unicode(AllBytes(1, 0x7F));
    for (int c = 1; c <= 0x7F; ++c)
        EXPECT_EQ(u[c - 1], c == 0x15 ? 0x00A7 : c) << std::hex << c;
}

TEST(StringCodePage, ToUnicodeHighHalfGolden)
{
    // Every byte 0x80..0xFF, row by row (sixteen bytes a row).
    const char16_t golden[128] = {
        0x20AC, 0x00FC, 0x0020, 0x0020, 0x00E4, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
        0x0020, 0x00C4, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x00F6, 0x0020, 0x0020, 0x0020, 0x0020, 0x00D6,
        0x00DC, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
        0x0020, 0x0020, 0x250C, 0x2510, 0x00BD, 0x00BC, 0x0020, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
        0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
        0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
        0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
        0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0020, 0x00DF, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
        0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x00B1, 0x2265, 0x2264, 0x0020,
        0x00A7, 0x00F7, 0x0020, 0x0020, 0x0095, 0x00B7, 0x0020, 0x0020, 0x00B2, 0x0020, 0x0020,
    };
    // Entry i of the table belongs to byte 0x80 + i: byte 0x81 is entry 1 and gives U+00FC. An
    // entry of 0x0020 means that the byte comes out as a blank.
    std::u16string u = Unicode(AllBytes(0x80, 0xFF));
    // Stops the test on a wrong size, because the loop below indexes up to 127.
    ASSERT_EQ(u.size(), 128u);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(u[i], golden[i]) << std::hex << "byte 0x" << (0x80 + i);
}

TEST(StringCodePage, BoxDrawingRangeAgreesWithThePlatformsCodePage437)
{
    // 0xB0..0xDF against the platform's own code page 437 conversion.
    String s = AllBytes(0xB0, 0xDF);
    // The range has 0xDF - 0xB0 + 1 = 48 bytes, and each gives one UTF-16 unit; the constant 48
    // below is this count.
    std::u16string ours = Unicode(s);
    std::u16string platform(48, 0);
#ifdef _WIN32
    // The code page is named explicitly, so the result doesn't depend on the system's settings. A
    // return value other than 48 skips the test instead of failing it.
    int n = MultiByteToWideChar(437, 0, s.GetS(), 48, reinterpret_cast<wchar_t*>(&platform[0]), 48);
    if (n != 48)
        GTEST_SKIP() << "code page 437 not available";
#else
    // Naming the byte order keeps iconv from writing a byte order mark, which would shift the
    // units, and fixes the low byte first for the assembly below.
    iconv_t cd = iconv_open("UTF-16LE", "CP437");
    if (cd == iconv_t(-1))
        GTEST_SKIP() << "no CP437 converter";
    std::vector<char> in(s.GetS(), s.GetS() + 48);
    std::vector<char> out(96);
    // iconv moves the pointers and lowers the counts as it works, so it gets copies and the
    // vectors are still read from their start.
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), size_t(-1));
    iconv_close(cd);
    // Joins two bytes into a unit: 0x91 followed by 0x25 gives 0x2591. The uint8_t casts prevent
    // sign extension of bytes from 0x80 up.
    for (int i = 0; i < 48; ++i)
        platform[i] = char16_t(uint8_t(out[2 * i]) | (uint8_t(out[2 * i + 1]) << 8));
#endif
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(ours[i], platform[i]) << std::hex << "byte 0x" << (0xB0 + i);
}

TEST(StringCodePage, GermanLettersSurviveFromEitherCodePage)
{
    // The same text written in the Windows code page and in the DOS code page.
    const char windowsForm[] = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF \xA7";
    const char dosForm[] = "\x8E\x99\x9A\x84\x94\x81\xE1 \x15";
    const std::u16string letters = u"\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF ";

    String w(windowsForm);
    // FromWindows turns the seven letters into DOS bytes but leaves 0xA7 alone, and ToUnicode has
    // only a blank for byte 0xA7.
    w.FromWindows();
    std::u16string wu = Unicode(w);
    EXPECT_EQ(wu.substr(0, 8), letters);
    EXPECT_EQ(wu[8], u' ');   // a section sign in Windows form is lost

    String d(dosForm);
    // The DOS bytes used here are not among those FromWindows changes, so calling it on text
    // already in DOS form does no harm.
    d.FromWindows();
    std::u16string du = Unicode(d);
    EXPECT_EQ(du.substr(0, 8), letters);
    EXPECT_EQ(du[8], u'\u00A7');   // and survives in DOS form
}

TEST(StringCodePage, ToWindowsThenFromWindowsRestoresTheDosLetters)
{
    // Only the seven letters are used, since they map one to one. A byte such as 0xF5 would become
    // 0xA7 and stay so.
    String s("\x8E\x99\x9A\x84\x94\x81\xE1");
    String original(s);
    s.ToWindows();
    EXPECT_EQ(std::string(s.GetS()), "\xC4\xD6\xDC\xE4\xF6\xFC\xDF");
    s.FromWindows();
    EXPECT_EQ(s == original, 1);
}

TEST(StringCodePage, FromUnicodeConvertsAndTerminates)
{
    // The old text is longer than the eight new characters, so leftovers of it would show in the
    // length or the bytes.
    String s("previous text");
    const char16_t text[] = u"Gr\u00FC\u00DFe A\u00E9";
    ASSERT_EQ(s.FromUnicode(text), 0);
#ifdef _WIN32
    // On Windows the target is the system code page, so the expected bytes hold only where that is
    // 1252.
    if (GetACP() != 1252)
        GTEST_SKIP() << "system code page " << GetACP();
#endif
    // The literal is split because a hex escape takes every hex digit that follows: "\xDFe" would
    // be read as one escape.
    EXPECT_EQ(std::string(s.GetS(), s.Length()), "Gr\xFC\xDF"
                                                 "e A\xE9");
    EXPECT_EQ(s.GetS()[s.Length()], 0);

    // Empty text is valid input and clears the string; a null pointer is an error and leaves the
    // old text alone.
    EXPECT_EQ(s.FromUnicode(u""), 0);
    EXPECT_EQ(s.Length(), 0);
    String kept("kept");
    EXPECT_EQ(kept.FromUnicode(nullptr), -1);
    EXPECT_EQ(std::string(kept.GetS()), "kept");
}

TEST(StringCodePage, FromUnicodeRefusesTextsLongerThan32767)
{
    std::u16string longText(40000, u'a');
    String s("kept");
    EXPECT_EQ(s.FromUnicode(longText.c_str()), -1);
    EXPECT_EQ(std::string(s.GetS()), "kept");
    // The longest accepted text has 32767 units, the largest value of a signed 16-bit length.
    std::u16string maxText(32767, u'b');
    EXPECT_EQ(s.FromUnicode(maxText.c_str()), 0);
    EXPECT_EQ(s.Length(), 32767);
}

TEST(StringCodePage, FromUnicodeSpecialCharactersOfCp1252)
{
#ifdef _WIN32
    if (GetACP() != 1252)
        GTEST_SKIP() << "system code page " << GetACP();
#endif
    String s;
    // U+20AC, U+201E, U+2122, U+0178 and U+017D have the bytes 0x80, 0x84, 0x99, 0x9F and 0x8E.
    // The Cyrillic U+0416 has none and becomes a question mark.
    ASSERT_EQ(s.FromUnicode(u"\u20AC\u201E\u2122\u0178\u017D a\u0416b"), 0);
    EXPECT_EQ(std::string(s.GetS(), s.Length()), "\x80\x84\x99\x9F\x8E a?b");
}

#ifndef _WIN32
TEST(StringCodePage, FromUnicodeAgreesWithTheCp1252TableForTheWholeBasicPlane)
{
    // Each UTF-16 unit outside the surrogates against iconv's Windows-1252; what iconv cannot
    // convert must come out as '?'. The five bytes that the code page leaves undefined hold
    // the C1 controls of the same number, as on Windows.
    iconv_t cd = iconv_open("CP1252", "UTF-16LE");
    if (cd == iconv_t(-1))
        GTEST_SKIP() << "no CP1252 converter";
    int mismatches = 0;
    // A 32-bit counter can reach 0x10000 and end the loop; a 16-bit one would wrap to 0.
    for (uint32_t cp = 1; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        // Low byte first, to match the UTF-16LE named in iconv_open.
        char in[2] = {char(cp & 0xFF), char(cp >> 8)};
        char out[4] = {0};
        char* ip = in;
        char* op = out;
        size_t il = 2, ol = sizeof out;
        // Resets the converter, so that a unit that failed cannot influence the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char expected = iconv(cd, &ip, &il, &op, &ol) == size_t(-1) ? '?' : out[0];
        if (cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D)
            expected = char(cp);
        const char16_t text[2] = {char16_t(cp), 0};
        String s;
        ASSERT_EQ(s.FromUnicode(text), 0);
        ASSERT_EQ(s.Length(), 1);
        // Counts every mismatch but reports only the first nine, so a wrong table doesn't flood
        // the output.
        if (s[0] != expected && ++mismatches < 10)
            ADD_FAILURE() << std::hex << "U+" << cp << ": got " << int(uint8_t(s[0])) << " expected "
                          << int(uint8_t(expected));
    }
    iconv_close(cd);
    EXPECT_EQ(mismatches, 0);
}

TEST(StringCodePage, FromUnicodeSurrogatesBecomeOneQuestionMarkPerCharacter)
{
    String s;
    // The literal has five units: a, a surrogate pair, b and a lone high surrogate. The pair
    // counts as one character, so four bytes come out.
    ASSERT_EQ(s.FromUnicode(u"a\U0001F600b\xD800"), 0);
    EXPECT_EQ(std::string(s.GetS(), s.Length()), "a?b?");
}
#endif
